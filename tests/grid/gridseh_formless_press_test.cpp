// A grid that no form holds, only a window: a press still gives it the focus and works the cell.
#include <gtest/gtest.h>

#include "framework/ui/ExtCtrls.h"
#include "grid_fixture.h"

using namespace gridtest;

namespace {

class GridFormless : public GridTest {
protected:
    // Shows the form with an edit holding the focus, and hosts Control in the form's window at
    // screen point (300, 300), outside any form.
    ui::TEdit* HostOutsideTheForm(ui::TWinControl* Control) {
        auto* edit = AddOther();
        Form->Show();
        Pump();
        edit->SetFocus();
        Pump();
        Control->SetParentWindow(Form->Handle());
        Control->SetBounds(300, 300, 320, 120);
        Control->HandleNeeded();
        Control->ShowWindow(ui::SW_SHOWNA);
        Pump();
        return edit;
    }
};

TEST_F(GridFormless, APressGivesAHostedGridTheFocusAndMakesTheCellCurrent) {
    ui::TEdit* edit = HostOutsideTheForm(Grid);
    ASSERT_EQ(ui::GetParentForm(Grid), nullptr);
    ASSERT_TRUE(edit->Focused());
    const TPoint p = Inside(3, 2);
    Click(p.X, p.Y);
    EXPECT_TRUE(Grid->Focused());
    EXPECT_EQ(Grid->Current(), (TGridCoord{3, 2}));
}

TEST_F(GridFormless, AGridInsideAHostedPanelTakesTheFocusWithoutAnError) {
    auto* panel = rtl::Create<ui::TPanel>(Form);
    HostOutsideTheForm(panel);
    Grid->SetBounds(0, 0, 300, 100);
    Grid->SetParent(panel);
    Pump();
    const TPoint p = Inside(2, 3);
    Click(p.X, p.Y);
    EXPECT_TRUE(Grid->Focused());
    EXPECT_EQ(Grid->Current(), (TGridCoord{2, 3}));
}

}  // namespace
