// The main window's menu driven from the keyboard alone: F10 enters the bar, Down drops the
// journals' menu and a digit picks the item it is the accelerator of.

#include "app/shell/Main.h"
#include "framework/ui/Menus.h"
#include "journals_fixture.h"

namespace apptest {
namespace {

class MainMenuKeyboardTest : public JournalsFixture {};

TEST_F(MainMenuKeyboardTest, TheDigitOfTheChangesItemShowsTheirJournal) {
    MainForm->actSources->Execute();
    Pump();
    ui::KeyPressInput(ui::VK_F10);
    ui::KeyPressInput(ui::VK_DOWN);
    Pump();
    ui::KeyPressInput('1', '1');
    Pump();
    EXPECT_EQ(Panel(0), U(u8"Журнал: Изменения в списке № 1"));
    EXPECT_TRUE(MainForm->ChangesListFrame1->Visible());
    EXPECT_TRUE(MainForm->actChanges->Checked());
    EXPECT_FALSE(MainForm->SourceListFrame1->Visible());
}

}  // namespace
}  // namespace apptest
