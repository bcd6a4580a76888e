// An action that logs where it runs and updates.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/db/DB.h"
#include "framework/ui/ActnList.h"

namespace editorstest {

// An action of the kind that works on a control or on a data source (as a dataset command does).
class TTargetAction : public ui::TAction {
    RTL_CLASS(TTargetAction, ui::TAction)
public:
    using ui::TAction::TAction;
    bool TakesControls = false;
    std::vector<std::string> Log;
    bool HandlesTarget(rtl::TObject* Target) override {
        return dynamic_cast<db::TDataSource*>(Target) || (TakesControls && dynamic_cast<ui::TControl*>(Target));
    }
    void ExecuteTarget(rtl::TObject* Target) override { Log.push_back("run:" + Kind(Target)); }
    void UpdateTarget(rtl::TObject* Target) override { Log.push_back("update:" + Kind(Target)); }

private:
    static std::string Kind(rtl::TObject* O) { return dynamic_cast<db::TDataSource*>(O) ? "source" : "control"; }
};

// Offered to the focused editor, bound: the action runs on the data source until it takes
// controls, and then on the editor first. The action is the owner's, for further checks.
inline TTargetAction* ExpectSourceThenControl(rtl::TComponent* Owner) {
    auto* action = rtl::Create<TTargetAction>(Owner);
    EXPECT_TRUE(action->Execute());
    EXPECT_EQ(action->Log, (std::vector<std::string>{"update:source", "run:source"}));
    action->Log.clear();
    action->TakesControls = true;
    EXPECT_TRUE(action->Execute());
    EXPECT_EQ(action->Log, (std::vector<std::string>{"update:control", "run:control"}));
    return action;
}

}  // namespace editorstest
