// A grid resized while it holds its updates back: the layout waits for the lock, but an external
// horizontal bar shows the new page at once.
#include <gtest/gtest.h>

#include "tests/grid/dbgrid_fixture.h"

namespace gridtest {
namespace {

class GridLockedResizeBarTest : public DBGridTest {};

TEST_F(GridLockedResizeBarTest, AnExternalBarFollowsASizeTheLayoutStillWaitsFor) {
    ShowFocused({u"id", u"name", u"born", u"cid", u"flag"});
    for (int i = 0; i < Grid->Columns()->Count(); ++i) Col(i)->SetWidth(90);
    auto* bar = rtl::Create<ui::TScrollBar>(Form);
    bar->SetParent(Form);
    Grid->HorzScrollBar()->SetExtScrollBar(bar);
    Grid->UpdateExtHorzScrollBar();
    ASSERT_EQ(bar->Max(), 127) << "the columns do not all fit";

    Grid->LockUpdates();
    Grid->SetBounds(10, 10, 600, 400);
    EXPECT_EQ(bar->Max(), 0) << "every column in view: nothing to scroll";
    Grid->UnlockUpdates();
    Grid->LinkLayoutChanged();
    Pump();
    EXPECT_EQ(bar->Max(), 0);
    Grid->HorzScrollBar()->SetExtScrollBar(nullptr);
}

}  // namespace
}  // namespace gridtest
