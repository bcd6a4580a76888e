// A form kept on top stays above every form that is not, whichever was brought to the front
// last; put back to normal it is one of them again.
#include "framework/ui/Forms.h"
#include "tests/support/ui_fixture.h"

using namespace ui;
using namespace uitest;

namespace {

class StayOnTopTest : public UiTest {
protected:
    // The form under the screen point.
    static TCustomForm* FormAt(TPoint P) {
        TWinControl* w = FindControl(WindowFromPoint(P));
        return w ? GetParentForm(w) : nullptr;
    }
};

TEST_F(StayOnTopTest, AFormKeptOnTopStaysAboveFormsBroughtToTheFrontAfterIt) {
    Form->Show();
    TForm* tool = MakeForm("Tool");
    tool->SetFormStyle(fsStayOnTop);
    tool->Show();
    TForm* later = MakeForm("Later");
    later->SetBounds(250, 250, 300, 200);
    later->Show();
    Pump();
    const TPoint shared{350, 350};  // inside all three
    EXPECT_NE(tool->WindowExStyle() & WS_EX_TOPMOST, 0u);
    EXPECT_EQ(FormAt(shared), tool) << "a form shown after it stays below";
    Form->BringToFront();
    Form->SetFocus();
    Pump();
    EXPECT_EQ(FormAt(shared), tool) << "a form brought to the front stays below";

    // Back to normal, it is one of the others: the next form brought up covers it.
    tool->SetFormStyle(fsNormal);
    EXPECT_EQ(tool->WindowExStyle() & WS_EX_TOPMOST, 0u);
    EXPECT_EQ(FormAt(shared), tool) << "it keeps its place until another comes up";
    later->BringToFront();
    EXPECT_EQ(FormAt(shared), later);

    // Made kept on top again while hidden, it comes back above the others when shown.
    tool->Hide();
    tool->SetFormStyle(fsStayOnTop);
    tool->Show();
    Form->BringToFront();
    Pump();
    EXPECT_EQ(FormAt(shared), tool);
}

}  // namespace
