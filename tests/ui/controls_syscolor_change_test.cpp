// A change of the system colours told to a form reaches every control on it, nested ones too, as
// the message controls watch for it.
#include <algorithm>

#include "tests/support/ui_fixture.h"

#include "framework/ui/ExtCtrls.h"
#include "framework/ui/StdCtrls.h"

namespace uitest {
namespace {

using SysColorChangeTest = UiTest;

TEST_F(SysColorChangeTest, TheFormTellsEveryControlThroughPanels) {
    auto* panel = rtl::Create<TPanel>(Form);
    panel->SetParent(Form);
    auto* inner = rtl::Create<TEdit>(Form);
    inner->SetParent(panel);
    auto* direct = rtl::Create<TEdit>(Form);
    direct->SetParent(Form);
    Form->Show();
    Pump();

    std::vector<std::string> told;
    const auto watch = [&](TControl* C, const char* Name) {
        C->WindowProc = [C, Name, &told](TMessage& M) {
            if (M.Msg == CM_SYSCOLORCHANGE) told.emplace_back(Name);
            C->WndProc(M);
        };
    };
    watch(panel, "panel");
    watch(inner, "inner");
    watch(direct, "direct");
    SendMessage(Form->Handle(), WM_SYSCOLORCHANGE, 0, 0);
    std::sort(told.begin(), told.end());
    EXPECT_EQ(told, (std::vector<std::string>{"direct", "inner", "panel"}));
    for (TControl* c : {static_cast<TControl*>(panel), static_cast<TControl*>(inner), static_cast<TControl*>(direct)})
        c->WindowProc = nullptr;
}

}  // namespace
}  // namespace uitest
