// A parent's hint flag reaches the children that follow it, through nested containers, and stops
// at a child that set its own.
#include "tests/support/ui_fixture.h"

#include "framework/ui/ExtCtrls.h"
#include "framework/ui/StdCtrls.h"

namespace uitest {
namespace {

using ParentShowHintTest = UiTest;

TEST_F(ParentShowHintTest, TheFormsFlagReachesFollowingChildrenThroughPanels) {
    auto* panel = rtl::Create<TPanel>(Form);
    panel->SetParent(Form);
    auto* inner = rtl::Create<TEdit>(Form);
    inner->SetParent(panel);
    auto* own = rtl::Create<TEdit>(Form);
    own->SetParent(panel);
    own->SetShowHint(false);

    Form->SetShowHint(true);
    EXPECT_TRUE(panel->ShowHint());
    EXPECT_TRUE(inner->ShowHint());
    EXPECT_FALSE(own->ShowHint());
    EXPECT_TRUE(inner->ParentShowHint());

    Form->SetShowHint(false);
    EXPECT_FALSE(inner->ShowHint());

    panel->SetShowHint(true);
    EXPECT_TRUE(inner->ShowHint()) << "the nearer parent decides";
    EXPECT_FALSE(panel->ParentShowHint());
    Form->SetShowHint(false);
    EXPECT_TRUE(inner->ShowHint());
}

}  // namespace
}  // namespace uitest
