// The main window's menu bar: its menus, their items in order with the lines between them, each
// command's caption, picture and shortcut as the item shows it, and an item picked runs its command.

#include "app/shell/Main.h"
#include "journals_fixture.h"
#include "framework/ui/Menus.h"

namespace apptest {
namespace {

class MainMenuTest : public JournalsFixture {};

TEST_F(MainMenuTest, MenusHoldTheirCommandsInOrder) {
    struct Item {
        ui::TAction* Command;  // null: a line
        const char8_t* Caption;
        int Image;
        ui::TShortCut Key;
    };
    const ui::TShortCut ctrl = ui::scCtrl;
    const struct {
        const char8_t* Caption;
        std::vector<Item> Items;
    } menus[] = {
        {u8"Журналы",
         {{MainForm->actSources, u8"Источники вельмората", -1, ui::TShortCut(ctrl | 'I')},
          {nullptr, u8"-", -1, 0},
          {MainForm->actOpisi, u8"Регистрация описей", 1, ui::TShortCut(ctrl | 'O')},
          {MainForm->actTransfer, u8"Приём документов", 2, ui::TShortCut(ctrl | 'P')},
          {MainForm->actLosses, u8"Утраты", 5, 0},
          {nullptr, u8"-", -1, 0},
          {MainForm->actNomenclature, u8"Номенклатура", -1, ui::TShortCut(ctrl | 'N')},
          {MainForm->actDocs, u8"Локально-нормативные акты", 4, 0},
          {MainForm->actEvents, u8"Мероприятия", 6, 0},
          {MainForm->actChanges, u8"Изменения в списке № &1", -1, 0},
          {MainForm->actOther, u8"Другие виды работ", -1, 0},
          {nullptr, u8"-", -1, 0},
          {MainForm->actExit, u8"Выход", -1, ui::TShortCut(ui::scAlt | ui::VK_F4)}}},
        {u8"Вид",
         {{MainForm->actFontLarger, u8"Шрифт больше", -1, 0}, {MainForm->actFontSmaller, u8"Шрифт меньше", -1, 0}}},
        {u8"Отчёты",
         {{MainForm->actSourceListReport, u8"Список по отраслям", -1, 0},
          {MainForm->actSummary, u8"Сводный паспорт", -1, 0}}},
        {u8"Настройка", {{MainForm->actUsers, u8"Пользователи", 3, 0}, {MainForm->actVocab, u8"Справочники", -1, 0}}},
        {u8"Справка", {{MainForm->actHelp, u8"Помощь", -1, ui::VK_F1}, {MainForm->actAbout, u8"О программе", -1, 0}}},
    };
    ui::TMenuItem* bar = MainForm->ActionMainMenuBar1->Items();
    ASSERT_EQ(bar->Count(), static_cast<int>(std::size(menus)));
    for (int m = 0; m < bar->Count(); ++m) {
        ui::TMenuItem* menu = bar->Items(m);
        SCOPED_TRACE(U(menus[m].Caption));
        EXPECT_EQ(menu->Caption(), A(menus[m].Caption));
        ASSERT_EQ(menu->Count(), static_cast<int>(menus[m].Items.size()));
        for (int i = 0; i < menu->Count(); ++i) {
            const Item& want = menus[m].Items[i];
            ui::TMenuItem* item = menu->Items(i);
            SCOPED_TRACE(U(want.Caption));
            EXPECT_EQ(item->Action(), want.Command);
            EXPECT_EQ(item->Caption(), A(want.Caption));
            EXPECT_EQ(item->ImageIndex(), want.Image);
            EXPECT_EQ(item->ShortCut(), want.Key);
        }
    }
    // The activity log is a command of the reports, in no menu.
    EXPECT_EQ(MainForm->actActivityLog->Category(), A(u8"Отчёты"));
    for (int m = 0; m < bar->Count(); ++m)
        for (int i = 0; i < bar->Items(m)->Count(); ++i)
            EXPECT_NE(bar->Items(m)->Items(i)->Action(), MainForm->actActivityLog);
    EXPECT_EQ(MainForm->ActionMainMenuBar1->Images(), MainForm->ImageList1);
}

// Picked in the menu, a journal's item shows its journal and ticks it alone; a shut command's item
// changes nothing.
TEST_F(MainMenuTest, AnItemPickedRunsItsCommand) {
    ui::TMenuItem* journals = MainForm->ActionMainMenuBar1->Items()->Items(0);
    journals->Items(9)->Click();
    Pump();
    EXPECT_EQ(MainForm->Caption(), A(u8"Изменения в списке № 1 — Вельморат"));
    EXPECT_EQ(Panel(0), U(u8"Журнал: Изменения в списке № 1"));
    EXPECT_TRUE(MainForm->ChangesListFrame1->Visible());
    for (ui::TAction* a : MainForm->JournalActions()) EXPECT_EQ(a->Checked(), a == MainForm->actChanges) << a->Name();
    // The loop's idle brings the items up to date with their commands.
    MainForm->UpdateActions();
    ui::TMenuItem* view = MainForm->ActionMainMenuBar1->Items()->Items(1);
    EXPECT_FALSE(view->Items(0)->Enabled());
    view->Items(0)->Click();
    Pump();
    EXPECT_EQ(MainForm->Caption(), A(u8"Изменения в списке № 1 — Вельморат"));
    EXPECT_TRUE(MainForm->ChangesListFrame1->Visible());
}

}  // namespace
}  // namespace apptest
