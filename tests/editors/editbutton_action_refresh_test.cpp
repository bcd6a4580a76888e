// An edit button asked to refresh from its action gets what the action's list decides, as the
// form's idle pass would.
#include <gtest/gtest.h>

#include "controls/editors/ToolCtrlsEh_Buttons.h"
#include "framework/ui/ActnList.h"

namespace {

using namespace editors;

TEST(EditButtonActionRefresh, TheListDecidesBeforeTheAction) {
    rtl::TOwnedPtr<ui::TCustomActionList> list(rtl::Create<ui::TCustomActionList>(nullptr));
    rtl::TOwnedPtr<ui::TAction> action(rtl::Create<ui::TAction>(nullptr));
    action->SetActionList(list.get());
    action->OnExecute = [](rtl::TObject*) {};
    int actionUpdates = 0;
    action->OnUpdate = [&](rtl::TObject*) { ++actionUpdates; };
    bool allow = false;
    list->OnUpdate = [&](ui::TBasicAction* A, bool& Handled) {
        static_cast<ui::TAction*>(A)->SetEnabled(allow);
        Handled = true;
    };

    TEditButtonsEh buttons(nullptr, TVisibleEditButtonEh::StaticClass());
    TEditButtonEh* b = buttons.Add();
    b->SetAction(action.get());
    ASSERT_TRUE(b->Enabled());
    b->RefreshActionState();
    EXPECT_FALSE(b->Enabled());
    allow = true;
    b->RefreshActionState();
    EXPECT_TRUE(b->Enabled());
    EXPECT_EQ(actionUpdates, 0) << "the list took the update";

    list->OnUpdate = nullptr;
    b->RefreshActionState();
    EXPECT_EQ(actionUpdates, 1);

    // Nothing to run it: the action, and the button with it, are disabled.
    action->OnExecute = nullptr;
    action->OnUpdate = nullptr;
    b->RefreshActionState();
    EXPECT_FALSE(b->Enabled());
}

}  // namespace
