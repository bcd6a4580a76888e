// A list drop-down cut to the room beside its anchor keeps whole rows, so it may end up shorter
// than the room; it must still touch the anchor.
#include <gtest/gtest.h>

#include <string>

#include "controls/editors/ToolCtrlsEh_Draw.h"
#include "controls/editors/ToolCtrlsEh_DropDown.h"
#include "tests/support/ui_fixture.h"

namespace {

using namespace ui;
using editors::TPopupListboxEh;

class PlacementWholeRows : public uitest::UiTest {
protected:
    void SetUp() override {
        uitest::UiTest::SetUp();
        Screen()->SetMonitors({TMonitor{Rect(0, 0, 1280, 1024), Rect(0, 0, 1280, 984), true}});
        List = rtl::Create<TPopupListboxEh>(Form);
        List->SetItemHeight(16);
        for (int i = 0; i < 60; ++i) List->Items()->Add("item" + std::to_string(i));
    }
    TPopupListboxEh* List = nullptr;
};

TEST_F(PlacementWholeRows, ACutListTouchesItsAnchorOnEitherSide) {
    const int frame = List->FrameHeight();
    struct {
        TRect Anchor;
        bool Above;
        int Rows;
    } cases[] = {
        // 510 pixels above, 454 below: above, 31 rows (500 pixels), so it starts 10 pixels down.
        {Rect(100, 510, 220, 530), true, 31},
        // 400 above, 559 below: below, 34 rows.
        {Rect(100, 400, 220, 425), false, 34},
        // Room for exactly 20 rows above.
        {Rect(100, 20 * 16 + 4, 220, 700), true, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Anchor.Top));
        List->SetRowCount(40);
        const TPoint p = editors::PlaceDropDownAtRect(c.Anchor, List, editors::daLeft);
        List->SetBounds(p.X, p.Y, List->Width(), List->Height());
        EXPECT_EQ(List->RowCount(), c.Rows);
        EXPECT_EQ(List->Height(), frame + c.Rows * 16);
        if (c.Above)
            EXPECT_EQ(List->Top() + List->Height(), c.Anchor.Top);
        else
            EXPECT_EQ(List->Top(), c.Anchor.Bottom);
        EXPECT_GE(List->Top(), 0);
        EXPECT_LE(List->Top() + List->Height(), 984);
        // The grip goes to the corner away from the anchor.
        EXPECT_EQ(List->SizeGrip()->Corner(), c.Above ? 1 : 2);
    }
}

}  // namespace
