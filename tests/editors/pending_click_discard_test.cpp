// The click that closes a drop-down must not reopen it: a waiting press aimed at a control is taken
// out of the queue, a press elsewhere or behind a release stays.
#include <gtest/gtest.h>

#include "controls/editors/ToolCtrlsEh_Draw.h"
#include "framework/ui/ExtCtrls.h"
#include "framework/ui/Forms.h"
#include "framework/ui/Messages.h"

namespace {

using namespace ui;
using namespace editors;

class PendingClickDiscard : public ::testing::Test {
protected:
    void SetUp() override {
        ClearMessageQueue();
        Form = rtl::Create<TForm>(nullptr);
        Form->SetBounds(0, 0, 300, 200);
        Shape = rtl::Create<TShape>(Form);
        Shape->SetParent(Form);
        Shape->SetBounds(20, 30, 40, 20);
        Form->HandleNeeded();
    }
    void TearDown() override {
        ClearMessageQueue();
        Form->Free();
    }
    void Post(UINT Msg, int X, int Y) { PostMessage(Form->Handle(), Msg, 0, PointToLParam(X, Y)); }
    TForm* Form = nullptr;
    TShape* Shape = nullptr;
};

// A control without a window of its own is looked up in its parent's window, disabled or not.
TEST_F(PendingClickDiscard, APressOnAControlWithoutAWindowIsFoundThroughItsParent) {
    Shape->SetEnabled(false);
    for (auto discard : {&DiscardPendingClickInClient, &DiscardPendingClickOnControl}) {
        Post(WM_LBUTTONDOWN, 25, 35);
        EXPECT_TRUE(discard(Shape));
        EXPECT_EQ(QueuedMessageCount(), 0);

        Post(WM_LBUTTONDOWN, 100, 35);
        EXPECT_FALSE(discard(Shape)) << "a press beside the control stays";
        EXPECT_EQ(QueuedMessageCount(), 1);
        ClearMessageQueue();
    }
}

TEST_F(PendingClickDiscard, APressBehindAWaitingReleaseStays) {
    Post(WM_LBUTTONUP, 25, 35);
    Post(WM_LBUTTONDOWN, 25, 35);
    EXPECT_FALSE(DiscardPendingClickInClient(Shape));
    EXPECT_FALSE(DiscardPendingClickOnControl(Shape));
    EXPECT_EQ(QueuedMessageCount(), 2);
}

}  // namespace
