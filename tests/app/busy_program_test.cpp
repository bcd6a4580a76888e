// The program's own commands beside other programs that write the database and one that holds it
// exclusively now and then, as in the middle of its commits: whatever the user is told is in the
// program's words, no list is left closed, and nothing speaks of saving where nothing was saved.
#include <poll.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/cards/OrgFormUnit.h"
#include "app/journals/JournalFrame.h"
#include "data/access/DBAccess_Error.h"
#include "journals_fixture.h"
#include "lock_holder.h"

namespace apptest {
namespace {

const std::string ReadRefused =
    U(u8"База данных занята другой программой, и данные не удалось прочитать. Подождите, пока она закончит работу с "
      u8"базой, и повторите действие.");

// Whether a text holds a Cyrillic letter (two UTF-8 bytes led by 0xD0 or 0xD1).
bool HasCyrillic(const std::string& Text) {
    return std::any_of(Text.begin(), Text.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b == 0xD0 || b == 0xD1;
    });
}

class BusyProgramTest : public JournalsFixture {
public:
    void SetUp() override {
        JournalsFixture::SetUp();
        Raw(u8"INSERT INTO organisations (source_id, director) VALUES (1, 'Иванов'), (2, 'Петров'), (6, 'Сидоров');"
            u8"INSERT INTO renames (source_id, shortname) VALUES (1, 'а'), (2, 'б');");
    }
    // A large journal, read block by block.
    void SeedLargeJournal() {
        const std::string n = std::to_string(TJournalFrame::FirstRows + 2 * TJournalFrame::BlockRows);
        Raw(reinterpret_cast<const char8_t*>(
            ("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + n +
             ") INSERT INTO nomenclature (id, num, source_id, result_id, year_of) SELECT 100 + i, i, 1, 1, " +
             std::to_string(Y) + " FROM n;")
                .c_str()));
    }
    void ShowOrgCard() {
        Step([] {
            OrgForm->PageControl1->SetActivePageIndex(6);
            OrgForm->PageControl1Change(nullptr);
        });
        Step([] { OrgForm->SetModalResult(ui::mrCancel); });
        OrgForm->ShowModal();
    }
};

// A block of a journal the engine refuses is read again once the lock is gone; one it refuses for
// good is told in the program's words, and the journal, short of rows, closes.
TEST_F(BusyProgramTest, AJournalBlockWaitsOutARefusalAndTellsOneLeftInWords) {
    SeedLargeJournal();
    TJournalFrame* frame = MainForm->NomenclatureListFrame1;
    VUdeVizov* q = DBMod->zNomenclature.get();
    for (bool forGood : {false, true}) {
        SCOPED_TRACE(forGood ? "for good" : "once");
        Choose(MainForm->actNomenclature);
        ASSERT_TRUE(frame->Reading());
        const auto gate = q->BeforeFetch;
        int refused = 0;
        q->BeforeFetch = [&](daccess::TCustomDADataSet* D, bool& Cancel) {
            if (forGood || refused == 0) {
                ++refused;
                throw daccess::EDAError(5, "database is locked");
            }
            if (gate) gate(D, Cancel);
        };
        Messages.clear();
        std::optional<TExpectError> told;
        if (forGood) told.emplace("данные не удалось прочитать");
        frame->ReadBlock();
        told.reset();
        q->BeforeFetch = gate;
        if (forGood) {
            EXPECT_EQ(refused, 41);
            EXPECT_EQ(MessageTexts(), std::vector<std::string>{ReadRefused});
            EXPECT_FALSE(q->Active());
        } else {
            EXPECT_EQ(refused, 1);
            EXPECT_EQ(MessageTexts(), std::vector<std::string>{});
            EXPECT_EQ(q->RecordCount(), TJournalFrame::FirstRows + TJournalFrame::BlockRows);
        }
    }
}

TEST_F(BusyProgramTest, CommandsBesideWritersAndAHolderSpeakTheProgramsWords) {
    SeedLargeJournal();
    constexpr int Writers = 4, Writes = 15, Holds = 12, Rounds = 3;
    TPipe ready, go, stop;
    std::vector<std::unique_ptr<TProgram>> programs;
    for (int p = 0; p < Writers; ++p)
        programs.push_back(std::make_unique<TProgram>([&, p] {
            ready.CloseRead();
            go.CloseWrite();
            FakeServices services;
            TDBMod writer(&services);
            writer.DataModuleCreate();
            writer.SetYear(0);
            writer.zLosses->Open();
            ready.Put(1);
            int32_t any;
            go.Get(any);
            for (int i = 0; i < Writes; ++i) {
                try {
                    writer.NewLoss(1);
                    writer.zLosses->Post();
                    writer.WithBusyRetry([&] {
                        writer.zServer->ExecSQL("UPDATE organisations SET director = director || '" +
                                                std::to_string(p) + "' WHERE source_id = " + std::to_string(1 + i % 2));
                    });
                } catch (const rtl::Exception&) {
                    if (IsEditing(writer.zLosses.get())) writer.zLosses->Cancel();
                }
            }
            return true;
        }));
    // The holder takes the file exclusively again and again, about a third of a second each time,
    // until the test ends.
    programs.push_back(std::make_unique<TProgram>([&] {
        ready.CloseRead();
        go.CloseWrite();
        stop.CloseWrite();
        sqlite3* db = nullptr;
        sqlite3_open("velmorat.sdb", &db);
        sqlite3_busy_timeout(db, 2000);
        ready.Put(1);
        int32_t any;
        go.Get(any);
        for (int i = 0; i < Holds && !stop.Closed(); ++i) {
            if (!RawRun(db, "BEGIN EXCLUSIVE")) continue;
            pollfd p{-1, 0, 0};
            ::poll(&p, 0, 300);
            RawRun(db, "COMMIT");
            ::poll(&p, 0, 100);
        }
        sqlite3_close(db);
        return true;
    }));
    ready.CloseWrite();
    go.CloseRead();
    stop.CloseRead();
    for (size_t p = 0; p < programs.size(); ++p) {
        int32_t one = 0;
        ASSERT_TRUE(ready.Get(one));
    }
    go.CloseWrite();
    Messages.clear();
    for (int round = 0; round < Rounds; ++round) {
        for (ui::TAction* a : MainForm->JournalActions()) {
            Choose(a);
            if (a != MainForm->actSources) continue;
            // The sources: an organisation's card, then moves in the list under it.
            VUdeVizov* sources = DBMod->zSources.get();
            ASSERT_TRUE(sources->Active());
            ASSERT_TRUE(sources->Locate(u"id", rtl::Variant(1), {}));
            ShowOrgCard();
            for (sources->First(); !sources->Eof(); sources->Next()) Pump();
            for (VUdeVizov* q : {sources, DBMod->zOrgs.get(), DBMod->zRenames.get()})
                EXPECT_TRUE(q->Active()) << rtl::AnsiToUTF8(q->SQL());
        }
        // A journal read to its end beside the writers.
        Choose(MainForm->actNomenclature);
        ASSERT_TRUE(DBMod->zNomenclature->Active());
        DBMod->zNomenclature->Last();
        Pump();
    }
    stop.CloseWrite();
    for (auto& p : programs) EXPECT_TRUE(p->Wait());
    for (const std::string& m : MessageTexts()) {
        EXPECT_TRUE(HasCyrillic(m)) << m;
        EXPECT_EQ(m.find(U(u8"не сохранен")), std::string::npos) << m;
    }
    EXPECT_TRUE(DBMod->zNomenclature->Active());
}

}  // namespace
}  // namespace apptest
