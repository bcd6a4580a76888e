// The password of a login is compared with the stored one byte for byte, whatever the users table
// declares for its text and whatever characters another tool stored there.

#include "dbmod_fixture.h"

namespace apptest {
namespace {

// Stored passwords the program's code page cannot show arrive as '?', and a table may compare its
// passwords without regard to case: neither lets in a password that is not the stored one.
TEST_F(DBModFixture, PasswordMatchesTheStoredBytesOnly) {
    Raw(u8R"(DROP TABLE v_user;
             CREATE TABLE v_user (user_id INTEGER PRIMARY KEY, user_name VARCHAR(100),
               password VARCHAR(50) COLLATE NOCASE, access SMALLINT, active SMALLINT, position VARCHAR(100));
             INSERT INTO v_user (user_id, user_name, password, access, active) VALUES
               (1, 'Ключ', 'ключ✓', 3, 1), (2, 'Латиница', 'Pw', 2, 1), (3, 'Кириллица', 'Пароль', 2, 1),
               (4, 'Пусто', NULL, 1, 1), (5, 'Число', 1234, 1, 1);)");
    struct Case {
        const char8_t* Name;
        const char8_t* Password;
        bool Ok;
        const char* Why;
    } cases[] = {
        {u8"Ключ", u8"ключ?", false, "the shown form of a character outside the code page"},
        {u8"Ключ", u8"ключ", false, "a character short"},
        {u8"Латиница", u8"pw", false, "the table's rule for case does not reach the password"},
        {u8"Латиница", u8"Pw", true, "as stored"},
        {u8"Кириллица", u8"пароль", false, "Cyrillic case"},
        {u8"Кириллица", u8"Пароль", true, "as stored"},
        {u8"Пусто", u8"", true, "no password stored: the empty one"},
        {u8"Пусто", u8"NULL", false, "not the word"},
        {u8"Число", u8"1234", true, "written as a number by another tool"},
        {u8"Число", u8"1234.0", false, "not the number's other spelling"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(U(c.Name) + " / " + U(c.Password) + ": " + c.Why);
        CurrentUser = TUser{};
        EXPECT_EQ(Mod->CheckLogin(A(c.Name), A(c.Password)), c.Ok);
        EXPECT_EQ(CurrentUser.Name, c.Ok ? A(c.Name) : AnsiString());
    }
}

}  // namespace
}  // namespace apptest
