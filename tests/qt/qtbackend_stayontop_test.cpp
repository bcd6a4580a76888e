// A form kept on top is kept there by the window manager too, and only while it is.
#include "qtbackend_fixture.h"

namespace qttest {
namespace {

TEST_F(BackendTest, AFormKeptOnTopAsksTheWindowManagerToKeepItThere) {
    rtl::TOwnedPtr<TForm> tool(rtl::Create<TForm>(nullptr));
    tool->SetBorderStyle(TFormBorderStyle::bsDialog);
    tool->SetBounds(150, 120, 200, 100);
    tool->SetFormStyle(fsStayOnTop);
    tool->Show();
    Pump();
    QWindow* w = Native(tool.get());
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->flags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(w->flags() & Qt::WindowType_Mask, Qt::Window) << "still a window of its own, not a drop-down";
    EXPECT_FALSE(Native(Form)->flags().testFlag(Qt::WindowStaysOnTopHint));

    tool->SetFormStyle(fsNormal);
    Pump();
    w = Native(tool.get());
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->flags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(w->isVisible());
    tool->Hide();
    Pump();
}

}  // namespace
}  // namespace qttest
