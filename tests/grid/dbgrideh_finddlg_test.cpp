// The find dialog: its direction table and option bits, and searching a grid as a user does.
#include <gtest/gtest.h>

#include "controls/grid/DBGridEhFindDlgs.h"
#include "controls/grid/DBGridEh_Setup.h"
#include "tests/grid/dbgrid_fixture.h"

namespace gridtest {
namespace {

using namespace grid;

TEST(FindDialog, DirectionByFirstSearchAndCtrl) {
    struct Case {
        int Index;
        bool Ctrl, First;
        TLocateTextDirectionEh Expected;
    } cases[] = {
        {0, false, true, ltdUpEh},   {1, false, true, ltdDownEh},  {2, false, true, ltdAllEh},
        {0, true, true, ltdDownEh},  {1, true, true, ltdUpEh},     {2, true, true, ltdUpEh},
        {0, false, false, ltdUpEh},  {1, false, false, ltdDownEh}, {2, false, false, ltdDownEh},
        {0, true, false, ltdDownEh}, {1, true, false, ltdUpEh},    {2, true, false, ltdUpEh},
    };
    for (const Case& k : cases)
        EXPECT_EQ(FindDialogDirection(k.Index, k.Ctrl, k.First), k.Expected) << k.Index << k.Ctrl << k.First;
}

TEST(FindDialog, OptionBits) {
    EXPECT_EQ(FindDialogOptions(false, true, false), 1u + 4u);
    EXPECT_EQ(FindDialogOptions(true, true, false), 4u);
    EXPECT_EQ(FindDialogOptions(true, false, true), 2u);
    EXPECT_EQ(FindDialogOptions(false, false, true), 3u);
}

class FindDialogTest : public DBGridTest {
protected:
    void SetUp() override {
        DBGridTest::SetUp();
        ShowFocused({u"id", u"name"});
        Dlg = DBGridEhFindDlg();
    }
    void TearDown() override {
        if (Dlg->Visible()) Dlg->Close();
        Pump();
        DBGridTest::TearDown();
    }
    // The dialog over the grid, from the given record and column, with one text typed.
    void Open(int Id, int DataCol, const AnsiString& Text) {
        People.DS->Locate(u"id", Variant(Id), {});
        Grid->SetCol(Grid->DataToGridCol(DataCol));
        Dlg->Execute(Grid, Text, false);
        Pump();
    }
    void Key(uint16_t K) {
        ui::KeyPressInput(K, 0);
        Pump();
    }
    int Id() { return F("id")->AsInteger(); }
    TDBGridEhFindDlg* Dlg = nullptr;
};

TEST_F(FindDialogTest, SearchesRestartFromTheTopForANewTextAndEnterFindsNext) {
    const AnsiString anna = Cyr("Анна"), boris = Cyr("Борис");
    struct TCase {
        const char* Name;
        int StartId, StartCol;
        AnsiString First;  // searched first with "Find next", Clicks times
        int Clicks;
        std::function<void()> Change;  // then changed by the user
        int FoundId;                   // where Enter lands
    };
    const TCase cases[] = {
        // "All" goes on downwards from a match: Анна above Борис is found only after a new text.
        {"new text", 20, 1, boris, 1, [&] { Dlg->cbText->SetText(anna); }, 10},
        {"new column", 10, 0, "0", 2, [&] { Dlg->cbFindIn->SetItemIndex(2); }, 10},
        // The whole table in every column: the first record's columns left of the focused one too.
        {"all columns", 30, 1, "10", 1, [&] { Dlg->cbFindIn->SetItemIndex(2); }, 10},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Open(c.StartId, c.StartCol, c.First);
        for (int i = 0; i < c.Clicks; ++i) Dlg->bFindClick(nullptr);
        c.Change();
        Dlg->cbText->SetFocus();
        Pump();
        Key(ui::VK_RETURN);
        EXPECT_EQ(Id(), c.FoundId);
        EXPECT_TRUE(Dlg->Visible());
        Dlg->Close();
        Pump();
    }
    // Enter goes on downwards from a match; Escape closes the modeless dialog.
    Open(10, 0, "0");
    Dlg->cbText->SetFocus();
    Pump();
    Key(ui::VK_RETURN);
    EXPECT_EQ(Id(), 10);
    Key(ui::VK_RETURN);
    EXPECT_EQ(Id(), 20);
    EXPECT_FALSE(Dlg->cbText->Modified());
    Key(ui::VK_ESCAPE);
    EXPECT_FALSE(Dlg->Visible());
}

TEST_F(FindDialogTest, TheGridUnitsStartUpInstallsCtrlFsDialog) {
    DoneGridUnits();
    EXPECT_FALSE(FindDialogHook);
    InitGridUnits();
    ASSERT_TRUE(FindDialogHook);
    FindDialogHook(Grid, "x", "", false);
    Pump();
    EXPECT_TRUE(Dlg->Visible());
    EXPECT_EQ(Dlg->cbText->Text(), "x");
}

}  // namespace
}  // namespace gridtest
