// The login when the database cannot answer: the error is shown, the dialog stays and what the
// user typed stays with it.

#include "app/shell/AuthFormUnit.h"
#include "tests/support/error_watch.h"
#include "program_fixture.h"

namespace apptest {
namespace {

using testsupport::TExpectError;

class LoginErrorsTest : public ProgramFixture {
public:
    void SetUp() override {
        ProgramFixture::SetUp();
        MakeDatabaseWithUsers(u8"Secret", u8"x");
    }
};

// The users' table gone while the dialog shows: OK shows the engine's error, the dialog stays
// with the name typed; once the table is back the same dialog logs in.
TEST_F(LoginErrorsTest, ADatabaseErrorKeepsTheDialogAndTheName) {
    Start();
    auto watch = std::make_unique<TExpectError>();
    Step([] {
        AuthForm->cbUsername->SetFocus();
        AuthForm->cbUsername->SelectAll();
        Type(A(u8"Петров"));
        Key(ui::VK_TAB);
    });
    Step([this] {
        Raw(u8"ALTER TABLE v_user RENAME TO v_user_away");
        Type("x");
        Key(ui::VK_RETURN);
    });
    Step([&] {
        watch.reset();
        EXPECT_TRUE(AuthForm->Visible());
        EXPECT_FALSE(ui::Application()->Terminated());
        EXPECT_EQ(AuthForm->cbUsername->Text(), A(u8"Петров"));
        Raw(u8"ALTER TABLE v_user_away RENAME TO v_user");
        AuthForm->edPassword->SetFocus();
        AuthForm->edPassword->SelectAll();
        Type("x");
        Key(ui::VK_RETURN);
    });
    ShowMain();
    EXPECT_FALSE(ui::Application()->Terminated());
    EXPECT_EQ(CurrentUser.Id, 3);
}

}  // namespace
}  // namespace apptest
