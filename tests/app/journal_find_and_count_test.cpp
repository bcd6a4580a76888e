// The journals as a user works them: Ctrl+F in any journal's list opens the grid's find dialog,
// and a source added on the sources journal is counted on the status bar.

#include "app/cards/CollectionFormUnit.h"
#include "app/cards/FundCardForm.h"
#include "controls/grid/DBGridEhFindDlgs.h"
#include "journals_fixture.h"

namespace apptest {
namespace {

class JournalFindAndCountTest : public JournalsFixture {};

TEST_F(JournalFindAndCountTest, CtrlFInEveryJournalOpensTheFindDialog) {
    grid::TDBGridEhFindDlg* dialog = grid::DBGridEhFindDlg();
    const std::vector<ui::TAction*> commands = MainForm->JournalActions();
    const std::vector<TJournalFrame*> frames = MainForm->JournalFrames();
    ASSERT_EQ(commands.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(frames[i]->Name());
        Choose(commands[i]);
        ASSERT_TRUE(frames[i]->Visible());
        frames[i]->Grid->SetFocus();
        Pump();
        ASSERT_FALSE(dialog->Visible());
        // The dialog is modal: it is looked at and closed from its own loop.
        bool shown = false;
        Step([&] {
            shown = dialog->Visible() && ui::Screen()->ActiveForm() == dialog;
            Key(ui::VK_ESCAPE);
        });
        ui::KeyInput(ui::VK_CONTROL, true);
        ui::KeyPressInput('F');
        ui::KeyInput(ui::VK_CONTROL, false);
        Pump();
        EXPECT_TRUE(shown);
        EXPECT_TRUE(Script.empty());
        Script.clear();
        EXPECT_FALSE(dialog->Visible());
    }
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{});
}

// The count on the status bar follows a source added on the sources journal.
TEST_F(JournalFindAndCountTest, ASourceAddedOnTheSourcesJournalIsCounted) {
    TSourceListFrame* frame = MainForm->SourceListFrame1;
    ClickTab(frame->tcKinds, 2);
    ASSERT_EQ(Panel(1), Count(1));
    const std::string before = Sql("SELECT count(*) FROM sources");
    Step([] {
        ASSERT_TRUE(CollectionForm->Visible());
        VUdeVizov* q = DBMod->zSources.get();
        q->FieldByName("source_name")->SetAsString(A(u8"Новое собрание"));
        q->FieldByName("source_fullname")->SetAsString(A(u8"Новое собрание писем"));
        q->FieldByName("form_recieve")->SetAsInteger(1);
        Click(CollectionForm->btnSave);
    });
    Click(frame->btnAdd);
    Pump();
    EXPECT_TRUE(Script.empty());
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{});
    EXPECT_EQ(std::stoi(Sql("SELECT count(*) FROM sources")), std::stoi(before) + 1);
    EXPECT_EQ(Panel(1), Count(2));
}

}  // namespace
}  // namespace apptest
