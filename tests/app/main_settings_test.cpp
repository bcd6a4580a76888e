// The main window's settings commands after a real login: each level reaches the dialogs its
// access allows and no other, through the commands themselves.

#include "app/settings/UsersFormUnit.h"
#include "app/settings/VocabFormUnit.h"
#include "program_fixture.h"

namespace apptest {
namespace {

class MainSettingsTest : public ProgramFixture {
public:
    void SetUp() override {
        ProgramFixture::SetUp();
        MakeDatabaseWithUsers(u8"a", u8"b");
    }
};

TEST_F(MainSettingsTest, EachLevelReachesItsDialogs) {
    struct Case {
        const char8_t *Name, *Password;
        bool Users, Vocab;
    } cases[] = {
        {u8"Иванова", u8"a", false, false},
        {u8"Петров", u8"b", false, true},
        {u8"Администратор", u8"", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(U(c.Name));
        RestartAndLogIn(c.Name, c.Password);
        ASSERT_FALSE(ui::Application()->Terminated());
        std::vector<std::string> shown;
        const auto open = [&](ui::TAction* Command, ui::TForm* Dialog, bool Allowed) {
            Step([=, this, &shown] {
                EXPECT_EQ(Command->Enabled(), Allowed) << Command->Name();
                // A shut command does nothing; an open one shows its dialog modally, closed by Esc.
                if (Allowed)
                    Script.push_front([=, &shown] {
                        if (Dialog->Visible()) shown.push_back(rtl::AnsiToUTF8(Dialog->Caption()));
                        Key(ui::VK_ESCAPE);
                    });
                Command->Execute();
            });
        };
        open(MainForm->actUsers, UsersForm, c.Users);
        open(MainForm->actVocab, VocabForm, c.Vocab);
        Step([] { AltKey(ui::VK_F4); });
        RunLoop();
        std::vector<std::string> expected;
        if (c.Users) expected.push_back(U(u8"Пользователи"));
        if (c.Vocab) expected.push_back(U(u8"Справочники"));
        EXPECT_EQ(shown, expected);
        EXPECT_TRUE(Script.empty());
    }
}

}  // namespace
}  // namespace apptest
