// The find dialog left open beside the grid stays above the grid's form; shown modally it is an
// ordinary form of its own.
#include <gtest/gtest.h>

#include "controls/grid/DBGridEhFindDlgs.h"
#include "tests/grid/find_dialog_fixture.h"

namespace gridtest {
namespace {

using namespace grid;

class FindDialogOnTopTest : public IdNameFindDialogTest {
protected:
    // The form under the middle of the dialog, once the grid's form is laid over the dialog and
    // brought to the front, as a click on it would.
    ui::TCustomForm* FormOverTheDialog() {
        const ui::TRect d = Dlg->WindowRectOnScreen();
        Form->SetBounds(d.Left - 20, d.Top - 20, d.Width() + 40, d.Height() + 40);
        Form->BringToFront();
        Pump();
        ui::TWinControl* hit = ui::FindControl(ui::WindowFromPoint({(d.Left + d.Right) / 2, (d.Top + d.Bottom) / 2}));
        return hit ? ui::GetParentForm(hit) : nullptr;
    }
};

TEST_F(FindDialogOnTopTest, TheModelessDialogStaysAboveTheGridsFormAndTheModalOneDoesNot) {
    Dlg->Execute(Grid, "x", false);
    Pump();
    ASSERT_TRUE(Dlg->Visible());
    EXPECT_EQ(Dlg->FormStyle(), ui::fsStayOnTop);
    EXPECT_EQ(ui::GetActiveWindow(), Dlg->Handle());
    EXPECT_EQ(FormOverTheDialog(), Dlg);
    Dlg->Close();
    Pump();

    bool shown = false;
    ui::TFormStyle style = ui::fsStayOnTop;
    uint32_t exStyle = ui::WS_EX_TOPMOST;
    Dlg->OnShow = [&](rtl::TObject*) {
        shown = true;
        style = Dlg->FormStyle();
        exStyle = Dlg->WindowExStyle();
        ui::PostMessage(Dlg->Handle(), ui::WM_CLOSE);
    };
    Dlg->Execute(Grid, "x", true);
    ASSERT_TRUE(shown);
    EXPECT_EQ(style, ui::fsNormal);
    EXPECT_EQ(exStyle & ui::WS_EX_TOPMOST, 0u);
    EXPECT_EQ(Dlg->ModalResult(), ui::mrCancel);

    // Left open again afterwards, it is back on top.
    Dlg->OnShow = nullptr;
    Dlg->Execute(Grid, "x", false);
    Pump();
    EXPECT_EQ(FormOverTheDialog(), Dlg);
}

}  // namespace
}  // namespace gridtest
