// The find dialog's keys and buttons as a user presses them: Ctrl turning a click around, and
// Escape in the modal dialog.
#include <gtest/gtest.h>

#include "controls/grid/DBGridEhFindDlgs.h"
#include "tests/grid/find_dialog_fixture.h"

namespace gridtest {
namespace {

using namespace grid;

class FindDialogKeysTest : public IdNameFindDialogTest {
protected:
    int Id() { return F("id")->AsInteger(); }
};

TEST_F(FindDialogKeysTest, CtrlClickSearchesAgainstTheChosenDirection) {
    struct TCase {
        int Direction;  // 0 "Up", 1 "Down"
        bool Ctrl;
        int FoundId;  // from the middle record, in the id column
    };
    for (const TCase& c : {TCase{1, true, 10}, TCase{0, true, 30}, TCase{1, false, 30}, TCase{0, false, 10}}) {
        SCOPED_TRACE(testing::Message() << "direction " << c.Direction << " ctrl " << c.Ctrl);
        People.DS->Locate(u"id", Variant(20), {});
        Grid->SetCol(Grid->DataToGridCol(0));
        Dlg->Execute(Grid, "0", false);
        Pump();
        Dlg->cbFindDirection->SetItemIndex(c.Direction);
        if (c.Ctrl) ui::KeyInput(ui::VK_CONTROL, true);
        Dlg->bFind->Click();
        if (c.Ctrl) ui::KeyInput(ui::VK_CONTROL, false);
        Pump();
        EXPECT_EQ(Id(), c.FoundId);
        Dlg->Close();
        Pump();
    }
}

TEST_F(FindDialogKeysTest, EscapeInTheModalDialogIsTheCloseButtons) {
    bool shown = false;
    int cancels = 0;
    rtl::TNotifyEvent close = Dlg->bCancel->OnClick;
    Dlg->bCancel->OnClick = [&](rtl::TObject* S) {
        ++cancels;
        close(S);
    };
    // Pressed once the dialog is the active window, as a user would.
    Dlg->OnActivate = [&](rtl::TObject*) {
        if (shown) return;
        shown = true;
        ui::KeyPressInput(ui::VK_ESCAPE, 0);
    };
    // Whatever the key did, the dialog ends once it is released.
    Dlg->OnKeyUp = [&](rtl::TObject*, uint16_t&, ui::TShiftState) {
        if (Dlg->Visible()) ui::PostMessage(Dlg->Handle(), ui::WM_CLOSE);
    };
    Dlg->Execute(Grid, "x", true);
    Dlg->bCancel->OnClick = close;
    Dlg->OnActivate = nullptr;
    Dlg->OnKeyUp = nullptr;
    ASSERT_TRUE(shown);
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(Dlg->Visible());
    EXPECT_EQ(Dlg->ModalResult(), ui::mrCancel);
}

}  // namespace
}  // namespace gridtest
