// The whole program beside another program that holds the database's write lock for as long as
// the test runs (a transaction open, not committing): the file stays readable, so the program
// starts, logs in and shows every journal, card and list at once, waiting for nothing and telling
// the user nothing.
#include <optional>

#include "app/cards/OpisFormUnit.h"
#include "app/cards/OrgFormUnit.h"
#include "app/pickers/BranchSelectionFormUnit.h"
#include "app/pickers/SourceSelectFormUnit.h"
#include "app/settings/VocabFormUnit.h"
#include "journals_fixture.h"
#include "lock_holder.h"

namespace apptest {
namespace {

class ProgramBesideWriteLockTest : public JournalsFixture {
public:
    void BeforeStart() override {
        // A files row no entry uses: start-up's clean-up would delete it.
        Raw(u8"INSERT INTO files (id, file_name) VALUES (9, 'left.txt');");
        Lock.emplace(TLockHolder::Write);
        ASSERT_TRUE(Lock->Held());
    }
    void TearDown() override {
        if (DBMod) DBMod->OnBusyRetry = nullptr;
        Lock.reset();
        JournalsFixture::TearDown();
    }
    void ShowAndClose(ui::TForm* Form) {
        Step([Form] { Form->SetModalResult(ui::mrCancel); });
        Form->ShowModal();
    }
    std::optional<TLockHolder> Lock;
};

TEST_F(ProgramBesideWriteLockTest, StartsAndReadsEverythingAtOnce) {
    EXPECT_EQ(CurrentUser.Id, 3);
    int retries = 0;
    DBMod->OnBusyRetry = [&](int) { ++retries; };
    for (ui::TAction* a : MainForm->JournalActions()) {
        SCOPED_TRACE(rtl::AnsiToUTF8(a->Caption()));
        Choose(a);
    }
    Choose(MainForm->actOpisi);
    ClickTab(MainForm->OpisListFrame1->tcKinds, 1);
    DBMod->SetYear(ThisYear - 1);
    DBMod->SetYear(ThisYear);
    ClickTab(MainForm->OpisListFrame1->tcKinds, 0);
    ASSERT_FALSE(DBMod->zOpisi->IsEmpty());
    ShowAndClose(OpisForm);
    Choose(MainForm->actSources);
    ASSERT_EQ(DBMod->zSources->FieldByName("sourcekind_id")->AsInteger(), 1);
    ShowAndClose(OrgForm);
    DBMod->zSources->Close();
    ShowAndClose(SourceSelectForm);
    ShowAndClose(BranchSelectionForm);
    DBMod->zDocKind->Close();
    DBMod->zEPMK->Close();
    ShowAndClose(VocabForm);
    EXPECT_EQ(retries, 0);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{});
    EXPECT_TRUE(Lock->Release());
    // What start-up put off while the lock was held stays for a later start.
    EXPECT_EQ(Sql("SELECT file_name FROM files"), "left.txt");
}

}  // namespace
}  // namespace apptest
