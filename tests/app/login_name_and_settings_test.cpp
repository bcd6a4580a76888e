// The login beside its surroundings: a name compared as the database's users table compares its
// text, and a right name and password that log in although the settings file cannot take the
// name to remember.

#include "app/journals/SourceListFrame.h"
#include "app/shell/AuthFormUnit.h"
#include "framework/ui/ComCtrls.h"
#include "tests/support/error_watch.h"
#include "program_fixture.h"

namespace apptest {
namespace {

// A users table whose names compare without regard to the case of Latin letters (as a database
// made by another tool may declare it): the login follows the table, not a byte comparison of its
// own; two names equal under the table's comparison refuse both spellings.
TEST_F(DBModFixture, LoginNameComparedAsTheTableComparesIt) {
    Raw(u8R"(DROP TABLE v_user;
             CREATE TABLE v_user (user_id INTEGER PRIMARY KEY, user_name VARCHAR(100) COLLATE NOCASE,
               password VARCHAR(50), access SMALLINT, active SMALLINT, position VARCHAR(100));
             INSERT INTO v_user (user_id, user_name, password, access, active) VALUES
               (1, 'Admin', 'Pw', 3, 1), (2, 'Ivanova', 'k', 1, 1), (3, 'Twin', 't', 2, 1), (4, 'TWIN', 't', 2, 1);)");
    Mod->zUsers->Close();
    Mod->zUsers->Open();
    struct Case {
        const char* Name;
        const char* Password;
        int Id;  // 0: refused
    } cases[] = {
        {"admin", "Pw", 1},   // the table's comparison
        {"ADMIN", "Pw", 1},   // likewise
        {"admin", "pw", 0},   // the password stays byte for byte
        {"Admin ", "Pw", 0},  // no trimming
        {"ivanova", "k", 2},  // the table's comparison
        {"twin", "t", 0},     // two rows of one name under the table's comparison
        {"Twin", "t", 0},     // whichever spelling
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        CurrentUser = TUser{};
        EXPECT_EQ(Mod->CheckLogin(c.Name, c.Password), c.Id != 0);
        EXPECT_EQ(CurrentUser.Id, c.Id);
    }
    // The name kept is the stored one.
    ASSERT_TRUE(Mod->CheckLogin("ADMIN", "Pw"));
    EXPECT_EQ(CurrentUser.Name, "Admin");
    EXPECT_EQ(CurrentUser.Access, alAdministrator);
}

class LoginSettingsTest : public ProgramFixture {
public:
    void SetUp() override {
        ProgramFixture::SetUp();
        MakeDatabaseWithUsers(u8"Secret", u8"x");
    }
};

// The name is remembered after the login has succeeded: a settings file that cannot be written
// is told in the error box, and the user is in, the sources journal shown.
TEST_F(LoginSettingsTest, ASettingsFileThatCannotBeWrittenDoesNotKeepTheUserOut) {
    Start();
    std::unique_ptr<testsupport::TExpectError> watch;
    Step([&] {
        // Where the settings file should be, a folder: nothing can be written there.
        std::filesystem::remove(Dir / "setup.ini");
        std::filesystem::create_directory(Dir / "setup.ini");
        watch = std::make_unique<testsupport::TExpectError>("setup.ini");
        AuthForm->cbUsername->SetFocus();
        AuthForm->cbUsername->SelectAll();
        Type(A(u8"Петров"));
        Key(ui::VK_TAB);
    });
    Step([] {
        Type("x");
        Key(ui::VK_RETURN);
    });
    Step([&] {
        watch.reset();
        EXPECT_FALSE(AuthForm->Visible());
        EXPECT_EQ(CurrentUser.Id, 3);
        EXPECT_TRUE(MainForm->SourceListFrame1->Visible()) << "the sources journal after login";
        EXPECT_EQ(MainForm->sbStatus->Panels()->Items(2)->Text(), A(u8"Пользователь: Петров"));
        AltKey(ui::VK_F4);
    });
    ShowMain();
    RunLoop();
    EXPECT_TRUE(Script.empty());
    EXPECT_TRUE(std::filesystem::is_directory(Dir / "setup.ini"));
}

}  // namespace
}  // namespace apptest
