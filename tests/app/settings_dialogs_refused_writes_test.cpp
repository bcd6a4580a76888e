// The users and vocabularies dialogs over a database that refuses a write: the error is shown,
// the row stays as it was being edited and the dialog stays open; the stored rows are untouched.

#include "app/settings/UsersFormUnit.h"
#include "app/settings/VocabFormUnit.h"
#include "card_fixture.h"
#include "controls/editors/DBCtrlsEh_Editors.h"

namespace apptest {
namespace {

// Fixture for both tests: each one starts logged in as user 1, an administrator, with the kinds
// dataset zDocKind closed.
class SettingsRefusedTest : public CardFixture {
public:
    void SetUp() override {
        CardFixture::SetUp();
        LogInAs(1, u8"Администратор", alAdministrator);
        DBMod->zDocKind->Close();
    }
};

TEST_F(SettingsRefusedTest, UsersDialogKeepsTheEditOnARefusedSaveOrDelete) {
    // These triggers make every UPDATE or DELETE on v_user abort with "users refused", so both the
    // save and the remove below must fail in the database.
    Raw(u8"CREATE TRIGGER no_update BEFORE UPDATE ON v_user BEGIN SELECT RAISE(ABORT, 'users refused'); END;"
        "CREATE TRIGGER no_delete BEFORE DELETE ON v_user BEGIN SELECT RAISE(ABORT, 'users refused'); END;");
    // q is the users dataset the dialog edits; locating user 2 first makes that row the one the
    // dialog edits.
    VUdeVizov* q = DBMod->zUsers.get();
    ASSERT_TRUE(q->Locate(u"user_id", rtl::Variant(2), {}));
    {
        // The error with this text is expected to be reported while the scope lasts.
        testsupport::TExpectError refused("users refused");
        // RunModal plays the steps in order while the dialog is modal: type a new name, press OK,
        // then check the state the refusal left.
        EXPECT_EQ(RunModal(UsersForm, {[this] { TypeInto(UsersForm, "edUserName", A(u8"Петрова")); },
                                       [] { Click(UsersForm->btnOk); },
                                       [q] {
                                           // After the refused save, the dialog is still open, the
                                           // row is still in dsEdit and the edit still holds the
                                           // typed name. Closing then returns mrCancel.
                                           EXPECT_TRUE(UsersForm->Visible());
                                           EXPECT_EQ(q->State(), db::dsEdit);
                                           EXPECT_EQ(UsersForm->edUserName->Text(), A(u8"Петрова"));
                                           Click(UsersForm->btnClose);
                                       }}),
                  ui::mrCancel);
    }
    // The refused UPDATE left the stored name as it was.
    EXPECT_EQ(Sql("SELECT user_name FROM v_user WHERE user_id = 2"), U(u8"Иванова"));
    // User 2 is located again so that btnRemove acts on that row.
    ASSERT_TRUE(q->Locate(u"user_id", rtl::Variant(2), {}));
    {
        testsupport::TExpectError refused("users refused");
        // The queued IDYES answers the delete confirmation.
        Answers = {ui::IDYES};
        EXPECT_EQ(RunModal(UsersForm, {[] { Click(UsersForm->btnRemove); },
                                       [q] {
                                           EXPECT_TRUE(UsersForm->Visible());
                                           EXPECT_EQ(q->FieldByName("user_id")->AsInteger(), 2);
                                           Click(UsersForm->btnClose);
                                       }}),
                  ui::mrCancel);
    }
    // The refused DELETE kept both users.
    EXPECT_EQ(Sql("SELECT count(*) FROM v_user"), "2");
}

// Inserts into v_dockind and deletes from v_epmk are refused, each with its own message.
TEST_F(SettingsRefusedTest, VocabDialogKeepsTheNewRowOnARefusedPost) {
    Raw(u8"CREATE TRIGGER no_kind BEFORE INSERT ON v_dockind BEGIN SELECT RAISE(ABORT, 'kinds refused'); END;"
        "CREATE TRIGGER no_epmk BEFORE DELETE ON v_epmk BEGIN SELECT RAISE(ABORT, 'commissions refused'); END;");
    {
        testsupport::TExpectError refused("kinds refused");
        EXPECT_EQ(RunModal(VocabForm, {[] { Click(VocabForm->btnAdd); },
                                       [] {
                                           Type(A(u8"Акты"));
                                           Key(ui::VK_TAB);
                                       },
                                       [] {
                                           // After the typed name and Tab, the new kind is still
                                           // an unposted insert when OK is pressed.
                                           EXPECT_EQ(DBMod->zDocKind->State(), db::dsInsert);
                                           EXPECT_EQ(VocabForm->edDocKind->Text(), A(u8"Акты"));
                                           Click(VocabForm->btnOk);
                                       },
                                       [] {
                                           EXPECT_TRUE(VocabForm->Visible());
                                           Click(VocabForm->btnClose);
                                       }}),
                  ui::mrCancel);
    }
    // Only the one kind stored before remains.
    EXPECT_EQ(Sql("SELECT count(*) FROM v_dockind"), "1");
    {
        testsupport::TExpectError refused("commissions refused");
        Answers = {ui::IDYES};
        // Page 1 is where btnRemove deletes from v_epmk, which the trigger refuses.
        RunModal(VocabForm, {[] {
                                 VocabForm->PageControl1->SetActivePageIndex(1);
                                 Click(VocabForm->btnRemove);
                             },
                             [] { Click(VocabForm->btnClose); }});
    }
    // Both the table and the dataset still hold the single commission.
    EXPECT_EQ(Sql("SELECT count(*) FROM v_epmk"), "1");
    EXPECT_EQ(DBMod->zEPMK->RecordCount(), 1);
}

}  // namespace
}  // namespace apptest
