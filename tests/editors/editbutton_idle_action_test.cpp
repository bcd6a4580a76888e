// The application's idle pass brings an editor's buttons up to date with their actions, wherever
// the action list lives (here on a module that is no form), and leaves a hidden editor alone.
#include <gtest/gtest.h>

#include "controls/editors/DBCtrlsEh_Editors.h"
#include "dbedit_fixture.h"
#include "framework/ui/ActnList.h"

using namespace editorstest;
using namespace editors;

namespace {

class EditButtonIdleAction : public DBEditTest {
protected:
    void SetUp() override {
        DBEditTest::SetUp();
        Module.reset(rtl::Create<rtl::TComponent>(nullptr));
        auto* list = rtl::Create<ui::TCustomActionList>(Module.get());
        Action = rtl::Create<ui::TAction>(Module.get());
        Action->SetActionList(list);
        Action->OnExecute = [](rtl::TObject*) {};
        Action->OnUpdate = [this](rtl::TObject*) { Action->SetEnabled(Allow); };
    }
    // The queue is empty after a pump, so the next message step is the idle pass.
    void Idle() {
        Pump();
        ui::Application()->HandleMessage();
    }
    rtl::TOwnedPtr<rtl::TComponent> Module;
    ui::TAction* Action = nullptr;
    bool Allow = true;
};

TEST_F(EditButtonIdleAction, TheMainAndExtraButtonsFollowTheirActionOnIdle) {
    Bind("name");
    Edit->EditButton()->SetAction(Action);
    Edit->EditButton()->SetVisible(true);
    TEditButtonEh* item = Edit->EditButtons()->Add();
    item->SetAction(Action);
    Pump();
    ASSERT_TRUE(Edit->EditButton()->Enabled());
    ASSERT_TRUE(item->Enabled());

    Allow = false;
    Idle();
    EXPECT_FALSE(Edit->EditButton()->Enabled());
    EXPECT_FALSE(item->Enabled());

    Allow = true;
    Idle();
    EXPECT_TRUE(Edit->EditButton()->Enabled());
    EXPECT_TRUE(item->Enabled());

    // A hidden editor is not asked.
    Edit->Hide();
    Allow = false;
    Idle();
    EXPECT_TRUE(item->Enabled());
}

}  // namespace
