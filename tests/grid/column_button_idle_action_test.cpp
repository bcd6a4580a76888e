// A column's extra button follows its action on the application's idle pass, as an editor's does.
#include <gtest/gtest.h>

#include "framework/ui/ActnList.h"
#include "tests/grid/dbgrid_fixture.h"

namespace gridtest {
namespace {

using ColumnButtonIdleActionTest = DBGridTest;

// The action's OnUpdate copies allow into its Enabled flag, and the column's extra button is tied
// to that action.
TEST_F(ColumnButtonIdleActionTest, TheButtonTakesWhatTheActionDecides) {
    rtl::TOwnedPtr<rtl::TComponent> module(rtl::Create<rtl::TComponent>(nullptr));
    auto* list = rtl::Create<ui::TCustomActionList>(module.get());
    auto* action = rtl::Create<ui::TAction>(module.get());
    action->SetActionList(list);
    // The action is given an empty OnExecute handler.
    action->OnExecute = [](rtl::TObject*) {};
    bool allow = true;
    action->OnUpdate = [&](rtl::TObject*) { action->SetEnabled(allow); };

    ShowFocused({u"id", u"name", u"city"});
    editors::TEditButtonEh* b = Col(2)->EditButtons()->Add();
    b->SetAction(action);
    // Pumping runs an idle pass, which enables the button while allow is true.
    Pump();
    ASSERT_TRUE(b->Enabled());

    allow = false;
    // A single handled message with its idle pass runs OnUpdate again, so the button turns
    // disabled.
    ui::Application()->HandleMessage();
    EXPECT_FALSE(b->Enabled());
    allow = true;
    // With allow back to true, the next pass enables the button again.
    Pump();
    ui::Application()->HandleMessage();
    EXPECT_TRUE(b->Enabled());
}

}  // namespace
}  // namespace gridtest
