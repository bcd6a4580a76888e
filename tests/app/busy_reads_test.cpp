// Every read of the program waits out another program's lock through the data module's one
// routine: each road that reads (the journal commands, a kind tab, a card, the pickers, the
// vocabularies) is taken while another program holds the file exclusively, as in the middle of its
// commit, and lets go at the routine's first retry. A read that does not wait fails with the
// engine's English text, which the suite's watch takes for a failure.
#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>

#include "app/cards/OpisFormUnit.h"
#include "app/pickers/BranchSelectionFormUnit.h"
#include "app/pickers/OpisSelectFormUnit.h"
#include "app/pickers/SourceSelectFormUnit.h"
#include "app/settings/VocabFormUnit.h"
#include "journals_fixture.h"
#include "lock_holder.h"

namespace apptest {
namespace {

class BusyReadsTest : public JournalsFixture {
public:
    // Shows Form modally and closes it as soon as its loop is idle.
    void ShowAndClose(ui::TForm* Form) {
        Step([Form] { Form->SetModalResult(ui::mrCancel); });
        Form->ShowModal();
    }
};

TEST_F(BusyReadsTest, EveryRoadThatReadsWaitsOutAnotherProgramsLock) {
    struct Road {
        std::string Name;
        std::function<void()> Before;  // what the road needs, read before the lock
        std::function<void()> Go;
    };
    std::vector<Road> roads;
    for (ui::TAction* a : MainForm->JournalActions())
        roads.push_back({rtl::AnsiToUTF8(a->Caption()), [] {}, [a] { a->Execute(); }});
    roads.push_back(
        {"the kinds of other documents", [] { DBMod->zDocKind->Close(); }, [] { MainForm->actOther->Execute(); }});
    roads.push_back(
        {"a kind tab", [] { MainForm->actOpisi->Execute(); }, [] { ClickTab(MainForm->OpisListFrame1->tcKinds, 1); }});
    roads.push_back({"a year", [] { MainForm->actLosses->Execute(); }, [] { DBMod->SetYear(ThisYear - 1); }});
    roads.push_back({"an inventory's card",
                     [] {
                         MainForm->actOpisi->Execute();
                         ASSERT_FALSE(DBMod->zOpisi->IsEmpty());
                     },
                     [this] { ShowAndClose(OpisForm); }});
    roads.push_back(
        {"the source picker", [] { DBMod->zSources->Close(); }, [this] { ShowAndClose(SourceSelectForm); }});
    roads.push_back({"the rubric picker", [] {}, [this] { ShowAndClose(BranchSelectionForm); }});
    roads.push_back(
        {"the inventory picker", [] { OpisSelectForm->FSourceId = 1; }, [this] { ShowAndClose(OpisSelectForm); }});
    roads.push_back({"the vocabularies",
                     [] {
                         DBMod->zDocKind->Close();
                         DBMod->zEPMK->Close();
                     },
                     [this] { ShowAndClose(VocabForm); }});
    for (const Road& road : roads) {
        SCOPED_TRACE(road.Name);
        road.Before();
        TLockHolder lock(TLockHolder::Exclusive);
        ASSERT_TRUE(lock.Held());
        int retries = 0;
        DBMod->OnBusyRetry = [&](int) {
            if (++retries == 1) {
                EXPECT_TRUE(lock.Release());
            }
        };
        road.Go();
        DBMod->OnBusyRetry = nullptr;
        EXPECT_GE(retries, 1) << "the road read nothing while the lock was held";
        lock.Release();
    }
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{});
}

// The inventories command reads its technical-documentation list after its journal. Another
// program that comes to commit while the journal is read waits for that read to end (the file is
// the reader's meanwhile) and then holds every new reader off: the second read waits it out too,
// with nothing said.
TEST_F(BusyReadsTest, TheInventoryKindsWaitOutALockTakenAfterTheJournalsRead) {
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2((Dir / "velmorat.sdb").c_str(), &other, SQLITE_OPEN_READWRITE | SQLITE_OPEN_PRIVATECACHE,
                              nullptr),
              SQLITE_OK);
    bool committing = false;
    DBMod->zOpisi->AfterOpen = [&](db::TDataSet*) {
        if (committing) return;
        committing = true;
        // Its commit is refused while the journal's read holds the file; it keeps its claim on
        // the file, which lets no new reader in.
        EXPECT_TRUE(RawRun(other, "BEGIN IMMEDIATE"));
        EXPECT_TRUE(RawRun(other, "UPDATE sources SET note = 'x' WHERE id = 1"));
        EXPECT_FALSE(RawRun(other, "COMMIT"));
    };
    int retries = 0;
    DBMod->OnBusyRetry = [&](int) {
        if (++retries == 1) {
            EXPECT_TRUE(RawRun(other, "COMMIT"));
        }
    };
    MainForm->actOpisi->Execute();
    DBMod->OnBusyRetry = nullptr;
    DBMod->zOpisi->AfterOpen = nullptr;
    sqlite3_close(other);
    ASSERT_TRUE(committing);
    EXPECT_EQ(retries, 1);
    EXPECT_TRUE(DBMod->zVNTD->Active());
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{});
}

// Whether a text holds a Latin letter: the library's and the engine's words are English.
bool HasLatin(const std::string& Text) {
    return std::any_of(Text.begin(), Text.end(),
                       [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

// Five programs at once: four save losses with files as their cards do, while this one switches
// journals and opens the source picker again and again. No program tells its user anything, and
// nothing in English in any case.
TEST_F(BusyReadsTest, FiveProgramsReadingAndSavingAtOnceShowNoEnglish) {
    const std::string picked = (Dir / "scan.pdf").string();
    std::ofstream(picked) << "scan";
    constexpr int Savers = 4, Saves = 12, Rounds = 6;
    TPipe ready, go, told;
    std::vector<std::unique_ptr<TProgram>> savers;
    for (int p = 0; p < Savers; ++p)
        savers.push_back(std::make_unique<TProgram>([&] {
            ready.CloseRead();
            go.CloseWrite();
            told.CloseRead();
            FakeServices services;
            TDBMod saver(&services);
            saver.DataModuleCreate();
            saver.SetYear(0);
            saver.zLosses->Open();
            ready.Put(1);
            int32_t any;
            go.Get(any);
            for (int i = 0; i < Saves; ++i) {
                try {
                    saver.NewLoss(1);
                    services.Picks = {picked};
                    saver.AttachFile(saver.zLosses.get());
                    saver.zLosses->Post();
                } catch (const rtl::Exception& e) {
                    services.Messages.push_back(rtl::AnsiToUTF8(e.Message()));
                    if (IsEditing(saver.zLosses.get())) saver.zLosses->Cancel();
                }
            }
            for (const std::string& m : services.Messages) told.Put(HasLatin(m) ? 1 : 0);
            return services.Messages.empty();
        }));
    ready.CloseWrite();
    go.CloseRead();
    told.CloseWrite();
    for (int p = 0; p < Savers; ++p) {
        int32_t one = 0;
        ASSERT_TRUE(ready.Get(one));
    }
    go.CloseWrite();
    for (int round = 0; round < Rounds; ++round) {
        for (ui::TAction* a : MainForm->JournalActions()) {
            a->Execute();
            Pump();
        }
        DBMod->zSources->Close();
        ShowAndClose(SourceSelectForm);
    }
    int english = 0, messages = 0;
    for (int32_t latin; told.Get(latin);) {
        ++messages;
        english += latin;
    }
    for (auto& saver : savers) EXPECT_TRUE(saver->Wait());
    EXPECT_EQ(messages, 0);
    EXPECT_EQ(english, 0);
    for (const std::string& m : MessageTexts()) EXPECT_FALSE(HasLatin(m)) << m;
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{});
    EXPECT_EQ(Sql("SELECT count(*) FROM losses WHERE file_id > 0"), std::to_string(Savers * Saves));
}

}  // namespace
}  // namespace apptest
