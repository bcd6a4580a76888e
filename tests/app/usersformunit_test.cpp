// The users dialog on the cards' fixture: each action against the stored rows of v_user and the
// state of the list's query, every way of closing it, and the last active administrator kept.

#include <algorithm>

#include "app/settings/UsersFormUnit.h"
#include "card_fixture.h"
#include "controls/grid/DBGridEh.h"
#include "controls/editors/DBCtrlsEh_Editors.h"

namespace apptest {
namespace {

// Each test starts logged in as user 1 with administrator level. F and Q reach the dialog and its
// list query, while Row and Count read v_user straight from the database, so the checks do not
// rely on the query's cached rows.
class UsersFormTest : public CardFixture {
public:
    void SetUp() override {
        CardFixture::SetUp();
        LogInAs(1, u8"Администратор", alAdministrator);
    }
    static TUsersForm* F() { return UsersForm; }
    static VUdeVizov* Q() { return DBMod->zUsers.get(); }
    // The dialog edits whatever row the query is on when it is shown, so every test selects a row
    // first.
    static void Select(int Id) { ASSERT_TRUE(Q()->Locate(u"user_id", rtl::Variant(Id), {})); }
    // ifnull turns a NULL password or position into empty text, so NULL and '' read the same in
    // the joined row.
    std::string Row(int Id) {
        return Sql(
            "SELECT user_name || '|' || ifnull(password, '') || '|' || access || '|' || active || '|' || "
            "ifnull(position, '') FROM v_user WHERE user_id = " +
            std::to_string(Id));
    }
    // The fixture holds users 1 and 2. Passes that add a user delete ids above 2 again, so this
    // count returns to "2".
    std::string Count() { return Sql("SELECT count(*) FROM v_user"); }
};

// Each action of the dialog and what it leaves in v_user.
TEST_F(UsersFormTest, ActionsStoreTheRow) {
    // Name labels the trace and Select is the current row. Steps run while the dialog is modal,
    // and Query is then read and compared with Expected.
    struct Case {
        const char* Name;
        int Select;  // the row selected before the dialog is shown
        std::vector<std::function<void()>> Steps;
        const char* Query;  // over v_user
        std::u8string Expected;
    };
    // Added users get ids above 2, which the added cases' queries pick out. With no name typed, OK
    // stores "Новый пользователь" with access 1 and active 1.
    const Case cases[] = {
        {"added and saved",
         1,
         {[] { Click(F()->btnAdd); },
          [] {
              // Add moves the focus to the name editor, which is why the second case's Type lands
              // in the name.
              EXPECT_EQ(ui::Screen()->ActiveControl(), F()->edUserName) << "the name is to be typed";
              Click(F()->btnOk);
          }},
         "SELECT user_name || '|' || access || '|' || active FROM v_user WHERE user_id > 2",
         u8"Новый пользователь|1|1"},
        {"added, named and given a password",
         1,
         {[] { Click(F()->btnAdd); }, [] { Type(A(u8"Сидорова")); }, [] { TypeInto(F(), "edPassword", A(u8"пароль")); },
          [] { Click(F()->btnOk); }},
         "SELECT user_name || '|' || password FROM v_user WHERE user_id > 2",
         u8"Сидорова|пароль"},
        {"renamed",
         2,
         {[] { TypeInto(F(), "edUserName", A(u8"Иванова-Петрова")); },
          [] { TypeInto(F(), "edPosition", A(u8"Архивист")); }, [] { Click(F()->btnOk); }},
         "SELECT user_name || '|' || position FROM v_user WHERE user_id = 2",
         u8"Иванова-Петрова|Архивист"},
        {"\"Отключен\" ticked",
         2,
         {[] { Click(F()->chbActive); }, [] { Click(F()->btnOk); }},
         "SELECT active FROM v_user WHERE user_id = 2",
         u8"0"},
        {"the level chosen",
         2,
         {[] {
             // The level is chosen by its text rather than by a fixed index: "начальник отдела" is
             // stored as access 2.
             F()->cbAccess->SetItemIndex(F()->cbAccess->Items()->IndexOf(A(u8"начальник отдела")));
             Click(F()->btnOk);
         }},
         "SELECT access FROM v_user WHERE user_id = 2",
         u8"2"},
    };
    // Every case starts from the same rows. After its checks, the added users are deleted and user
    // 2 is restored, and Refresh makes the query see the restored values before the next Select.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Select(c.Select);
        EXPECT_EQ(RunModal(F(), c.Steps), ui::mrOk);
        // dsBrowse shows the dialog left no edit or insert open on the list's query.
        EXPECT_EQ(Q()->State(), db::dsBrowse);
        EXPECT_EQ(Sql(c.Query), U(c.Expected.c_str()));
        Raw(u8"DELETE FROM v_user WHERE user_id > 2;"
            "UPDATE v_user SET user_name = 'Иванова', password = '', access = 1, active = 1, position = NULL "
            "WHERE user_id = 2;");
        Q()->Refresh();
    }
    EXPECT_TRUE(Messages.empty());
    // Unticked again, the user is active: 1.
    Select(2);
    // The box is ticked and then unticked, which leaves the user active and stores active 1.
    RunModal(F(), {[] { Click(F()->chbActive); }, [] { Click(F()->chbActive); }, [] { Click(F()->btnOk); }});
    EXPECT_EQ(Sql("SELECT active FROM v_user WHERE user_id = 2"), "1");
}

// The controls show the selected row: the level by its text, "Отключен" ticked for active 0.
TEST_F(UsersFormTest, ControlsShowTheSelectedUser) {
    // User 2 is given active 0 and a password so both show up in the controls. Refresh is needed
    // before Select, because the query would otherwise keep the old values.
    Raw(u8"UPDATE v_user SET active = 0, password = 'abc' WHERE user_id = 2;");
    Q()->Refresh();
    Select(2);
    RunModal(F(), {[] {
                       EXPECT_EQ(F()->Caption(), A(u8"Пользователи"));
                       EXPECT_EQ(F()->edUserName->Text(), A(u8"Иванова"));
                       EXPECT_EQ(F()->cbAccess->Text(), A(u8"куратор"));
                       // The box is ticked for active 0, because ticking it means disabled.
                       EXPECT_TRUE(F()->chbActive->Checked());
                       EXPECT_EQ(F()->edPassword->Text(), "abc");
                       // On screen the password is stars only.
                       auto* surface = static_cast<ui::TRecordingSurface*>(F()->Surface());
                       surface->Clear();
                       F()->edPassword->Invalidate();
                       F()->edPassword->UpdateWindow();
                       const std::vector<std::string> drawn = surface->Texts();
                       EXPECT_NE(std::find(drawn.begin(), drawn.end(), "***"), drawn.end());
                       for (const std::string& t : drawn) EXPECT_EQ(t.find("abc"), std::string::npos) << t;
                       // Moving the query while the dialog is shown updates its controls. User 1,
                       // active and at administrator level, shows "администратор" with the box
                       // unticked.
                       Select(1);
                       EXPECT_EQ(F()->cbAccess->Text(), A(u8"администратор"));
                       EXPECT_FALSE(F()->chbActive->Checked());
                       EXPECT_EQ(F()->grUsers->Columns()->Count(), 1);
                       EXPECT_FALSE(F()->grUsers->Options().Contains(grid::dgTitles));
                       EXPECT_FALSE(F()->grUsers->Options().Contains(grid::dgIndicator));
                       EXPECT_TRUE(F()->grUsers->ReadOnly());
                   },
                   [] { Click(F()->btnClose); }});
}

// "Удалить" asks first; No keeps the user, Yes deletes the row.
TEST_F(UsersFormTest, RemoveAsksFirst) {
    // No runs first, so user 2 is still there for the Yes pass. Answers supplies the reply to the
    // single confirmation each pass expects.
    for (const int answer : {ui::IDNO, ui::IDYES}) {
        SCOPED_TRACE(answer);
        Messages.clear();
        Answers = {answer};
        Select(2);
        RunModal(F(), {[] { Click(F()->btnRemove); }, [] { Click(F()->btnClose); }});
        ASSERT_EQ(Messages.size(), 1u);
        EXPECT_EQ(Messages[0].Text, U(u8"Вы действительно хотите удалить пользователя?"));
        EXPECT_EQ(Messages[0].Caption, U(u8"Удаление пользователя"));
        // The flags are compared whole, so any extra button or icon bit fails the check.
        EXPECT_EQ(Messages[0].Flags, unsigned(ui::MB_YESNO | ui::MB_ICONWARNING));
        EXPECT_EQ(Sql("SELECT count(*) FROM v_user WHERE user_id = 2"), answer == ui::IDYES ? "0" : "1");
    }
}

// Every way out but "Сохранить" drops what was typed: nothing is posted now or by the next operation
// on the list.
TEST_F(UsersFormTest, EveryCloseButSaveCancels) {
    // Close is run once, or twice when Twice is set.
    struct Case {
        const char* Name;
        std::function<void()> Close;
        bool Twice = false;
    };
    const Case cases[] = {
        {"Закрыть", [] { Click(F()->btnClose); }},
        // The first Esc takes back what was typed into the name, the second closes.
        {"Esc", [] { Key(ui::VK_ESCAPE); }, true},
        {"close box", [] { ui::PostMessage(F()->Handle(), ui::WM_CLOSE); }},
    };
    // before is read once, and every pass must leave user 2 exactly as it was.
    const std::string before = Row(2);
    for (const Case& c : cases) {
        // With added set, the typed values go into a new row started by Add; without it, they edit
        // user 2.
        for (const bool added : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (added ? ", a new user" : ", an edited user"));
            Select(2);
            std::vector<std::function<void()>> steps;
            if (added) steps.push_back([] { Click(F()->btnAdd); });
            // Password, active box, level and name are all changed, so any one of them surviving
            // the close shows up in Row(2).
            steps.push_back([] {
                TypeInto(F(), "edPassword", "forgotten");
                Click(F()->chbActive);
                F()->cbAccess->SetItemIndex(2);
                TypeInto(F(), "edUserName", "X");
            });
            steps.push_back(c.Close);
            if (c.Twice) steps.push_back(c.Close);
            EXPECT_EQ(RunModal(F(), steps), ui::mrCancel);
            EXPECT_EQ(Q()->State(), db::dsBrowse);
            // The next operation on the list posts nothing left behind.
            DBMod->NewUser();
            Q()->Cancel();
            EXPECT_EQ(Row(2), before);
            EXPECT_EQ(Count(), "2");
        }
    }
}

// The last active administrator can be neither deleted nor disabled nor demoted: the refusal says
// why and the stored row stays. With another active administrator each is allowed; a disabled one
// does not count.
TEST_F(UsersFormTest, LastActiveAdministratorIsKept) {
    // Case holds its refusal by reference, so these strings must outlive the cases array built
    // below.
    const std::string refusedDelete =
        U(u8"Нельзя удалить последнего действующего администратора: без него никто не "
          u8"сможет управлять пользователями.");
    const std::string refusedChange =
        U(u8"Нельзя отключить последнего действующего администратора или понизить его "
          u8"уровень доступа: без него никто не сможет управлять пользователями.");
    // Saves is false for deleting, which never closes the dialog by itself, so a close step is
    // added even when the delete is allowed.
    struct Case {
        const char* Name;
        std::function<void()> Change;
        const std::string& Refusal;
        bool Saves = true;
    };
    const Case cases[] = {
        {"deleted",
         [this] {
             Answers = {ui::IDYES};
             Click(F()->btnRemove);
         },
         refusedDelete, false},
        {"disabled",
         [] {
             Click(F()->chbActive);
             Click(F()->btnOk);
         },
         refusedChange},
        {"demoted",
         [] {
             F()->cbAccess->SetItemIndex(1);
             Click(F()->btnOk);
         },
         refusedChange},
    };
    // The other user, id 3, is absent, disabled or an active administrator. Only the last lets any
    // of the three changes through.
    for (const char* other : {"none", "a disabled administrator", "an active administrator"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + " beside " + other);
            // INSERT OR REPLACE puts user 1 back as an active administrator with access 3 even
            // after an earlier pass deleted, disabled or demoted it.
            Raw(u8"DELETE FROM v_user WHERE user_id > 2;"
                "INSERT OR REPLACE INTO v_user (user_id, user_name, password, access, active) "
                "VALUES (1, 'Администратор', '', 3, 1);");
            if (std::string(other) != "none")
                Raw(std::string(other) == "an active administrator"
                        ? u8"INSERT INTO v_user (user_id, user_name, access, active) VALUES (3, 'Петров', 3, 1);"
                        : u8"INSERT INTO v_user (user_id, user_name, access, active) VALUES (3, 'Петров', 3, 0);");
            const bool allowed = std::string(other) == "an active administrator";
            Q()->Refresh();
            Select(1);
            const std::string before = Row(1);
            Messages.clear();
            // The change comes first. When it is refused, or is a delete, another step checks that
            // the dialog is still open with no mouse capture left and then closes it.
            std::vector<std::function<void()>> steps = {c.Change};
            // Saved, the dialog closes itself; refused, it stays open with the edit.
            if (!allowed || !c.Saves)
                steps.push_back([&] {
                    if (!allowed) {
                        EXPECT_TRUE(F()->Visible()) << "the dialog stays open";
                        EXPECT_EQ(ui::GetCapture(), ui::HWND{});
                    }
                    Click(F()->btnClose);
                });
            RunModal(F(), steps);
            EXPECT_EQ(Q()->State(), db::dsBrowse);
            if (allowed) {
                // When allowed, user 1's row must differ from before. No message may carry the
                // dialog's caption, which only the refusals use here.
                EXPECT_NE(Row(1), before);
                for (const auto& m : Messages) EXPECT_NE(m.Caption, U(u8"Пользователи"));
            } else {
                EXPECT_EQ(Row(1), before);
                ASSERT_FALSE(Messages.empty());
                EXPECT_EQ(Messages.back().Text, c.Refusal);
                EXPECT_EQ(Messages.back().Caption, U(u8"Пользователи"));
                // Masking with 0xF0 drops the button bits and keeps the icon bits, which must be
                // the warning icon.
                EXPECT_EQ(Messages.back().Flags & 0xF0, ui::MB_ICONWARNING);
            }
        }
    }
}

// The logged-in user can be deleted (another administrator remains); the program goes on as that
// user and the dialog works on.
TEST_F(UsersFormTest, DeletingTheLoggedInUserIsAllowed) {
    // A second active administrator is what allows user 1, the logged-in user, to be deleted.
    Raw(u8"INSERT INTO v_user (user_id, user_name, access, active) VALUES (3, 'Петров', 3, 1);");
    Q()->Refresh();
    Select(1);
    Answers = {ui::IDYES};
    // After the delete, Add and OK still store a new user, so the dialog works on without the
    // logged-in user's row.
    RunModal(F(), {[] { Click(F()->btnRemove); }, [] { Click(F()->btnAdd); }, [] { Click(F()->btnOk); }});
    EXPECT_EQ(Sql("SELECT count(*) FROM v_user WHERE user_id = 1"), "0");
    EXPECT_EQ(Sql("SELECT count(*) FROM v_user WHERE user_name = 'Новый пользователь'"), "1");
    // The session keeps user 1's id and name even though the row is gone.
    EXPECT_EQ(CurrentUser.Id, 1);
    EXPECT_EQ(CurrentUser.Name, A(u8"Администратор"));
}

}  // namespace
}  // namespace apptest
