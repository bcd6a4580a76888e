// The special row of a drop-down list shows in its owner's font and colour until the user gives
// it its own.
#include <gtest/gtest.h>

#include "controls/editors/ToolCtrlsEh.h"
#include "framework/rtl/Ownership.h"
#include "framework/ui/StdCtrls.h"

namespace {

using namespace editors;

TEST(SpecRowOwner, AControlOwnerLendsItsFontAndColourUntilTheUserSetsThem) {
    rtl::TOwnedPtr<ui::TEdit> owner(rtl::Create<ui::TEdit>(nullptr));
    owner->Font()->SetSize(14);
    owner->Font()->SetColor(ui::clMaroon);
    owner->SetColor(ui::clYellow);
    TSpecRowEh row(owner.get());
    int changes = 0;
    row.OnChanged = [&](rtl::TObject*) { ++changes; };

    EXPECT_EQ(row.Color(), ui::clYellow);
    EXPECT_EQ(row.Font()->Size(), 14);
    EXPECT_EQ(row.Font()->Color(), ui::clMaroon);

    // The owner's later changes reach the row as long as the row has nothing of its own.
    owner->Font()->SetName("Liberation Serif");
    owner->SetColor(ui::clAqua);
    EXPECT_EQ(row.Font()->Name(), "Liberation Serif");
    EXPECT_EQ(row.Color(), ui::clAqua);
    EXPECT_FALSE(row.FontAssigned());
    EXPECT_FALSE(row.ColorAssigned());
    EXPECT_EQ(changes, 0) << "taking the owner's is no change of the row";

    row.Font()->SetStyle(ui::TFontStyles{ui::fsBold});
    row.SetColor(ui::clRed);
    owner->Font()->SetSize(20);
    owner->SetColor(ui::clLime);
    EXPECT_EQ(row.Font()->Size(), 14) << "the user's font no longer follows the owner";
    EXPECT_TRUE(row.Font()->Style().Contains(ui::fsBold));
    EXPECT_EQ(row.Color(), ui::clRed);
    EXPECT_EQ(changes, 2);

    // A copy takes the owner's colour as its own colour; the source's borrowed font stays behind.
    TSpecRowEh fresh(owner.get()), copy;
    copy.Assign(&fresh);
    EXPECT_EQ(copy.Color(), ui::clLime);
    EXPECT_TRUE(copy.ColorAssigned());
    EXPECT_FALSE(copy.FontAssigned());
    EXPECT_EQ(copy.Font()->Name(), ui::DefaultFontName);
}

}  // namespace
