// Scaling a window and its children by M / D: placements, fonts of their own, fonts taken from the
// parent, and what a control being loaded scales.
#include <gtest/gtest.h>

#include "framework/ui/ExtCtrls.h"
#include "framework/ui/StdCtrls.h"
#include "tests/support/ui_fixture.h"

namespace uitest {
namespace {

// Each test starts from a panel at (10,20) sized 100 x 60 with font size 10, holding Own, an edit
// with a font of its own, and Inherits, an edit that keeps the panel's font.
class ScaleTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        Panel = rtl::Create<TPanel>(Form);
        Panel->SetBounds(10, 20, 100, 60);
        Panel->SetParent(Form);
        Panel->Font()->SetSize(10);
        Own = rtl::Create<TEdit>(Form);
        Own->SetBounds(4, 6, 50, 20);
        Own->SetParent(Panel);
        // Setting the size clears Own's ParentFont, which the first test asserts.
        Own->Font()->SetSize(8);
        Inherits = rtl::Create<TEdit>(Form);
        Inherits->SetBounds(4, 30, 50, 20);
        Inherits->SetParent(Panel);
    }
    static TRect BoundsOf(TControl* C) { return C->BoundsRect(); }
    TPanel* Panel = nullptr;
    TEdit* Own = nullptr;
    TEdit* Inherits = nullptr;
};

TEST_F(ScaleTest, AWindowScalesItsChildrenTheirPlacesAndTheirOwnFonts) {
    ASSERT_FALSE(Own->ParentFont());
    ASSERT_TRUE(Inherits->ParentFont());
    // Every value is scaled by 3/2: 10,20,100,60 becomes 15,30,150,90, and the edits' 4,6,50,20
    // become 6,9,75,30.
    Panel->ScaleBy(3, 2);
    EXPECT_EQ(BoundsOf(Panel), Bounds(15, 30, 150, 90));
    EXPECT_EQ(BoundsOf(Own), Bounds(6, 9, 75, 30));
    EXPECT_EQ(BoundsOf(Inherits), Bounds(6, 45, 75, 30));
    EXPECT_EQ(Panel->Font()->Size(), 15);
    EXPECT_EQ(Own->Font()->Size(), 12);
    // Inherits takes the panel's new size, 15; scaling it again on its own would give 22.
    EXPECT_EQ(Inherits->Font()->Size(), 15) << "the parent's font, scaled once";
    EXPECT_TRUE(Inherits->ParentFont());
    // The same resolution changes nothing.
    Panel->ScaleBy(2, 2);
    EXPECT_EQ(BoundsOf(Own), Bounds(6, 9, 75, 30));
    EXPECT_EQ(Own->Font()->Size(), 12);
}

TEST_F(ScaleTest, AControlBeingLoadedScalesOnlyWhatItsFlagsHold) {
    Own->SetComponentStateFlag(rtl::csLoading, true);
    Own->SetScalingFlags(TScalingFlags{sfWidth, sfHeight});
    // Only width and height double, 50 x 20 to 100 x 40; position and font stay as they were.
    Panel->ScaleBy(2, 1);
    EXPECT_EQ(BoundsOf(Own), Bounds(4, 6, 100, 40));
    EXPECT_EQ(Own->Font()->Size(), 8);
    Own->SetComponentStateFlag(rtl::csLoading, false);
    // Loaded, it scales whole again.
    Panel->ScaleBy(1, 2);
    EXPECT_EQ(BoundsOf(Own), Bounds(2, 3, 50, 20));
    EXPECT_EQ(Own->Font()->Size(), 4);
}

}  // namespace
}  // namespace uitest
