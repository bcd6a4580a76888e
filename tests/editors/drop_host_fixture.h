// Stand-ins for the editor that opened a drop-down: they record the CloseUp calls they receive.
#pragma once

#include <vector>

#include "controls/editors/ToolCtrlsEh_DropDown.h"
#include "framework/ui/Forms.h"

namespace editorstest {

// A form as the host, for drop-downs that only need someone to tell they closed.
class TClosingHostForm : public ui::TForm, public editors::IDropDownHostEh {
    RTL_CLASS(TClosingHostForm, ui::TForm)
public:
    explicit TClosingHostForm(rtl::TComponent* Owner) : ui::TForm(Owner) {}
    void CloseUp(bool Accept) override { Closes.push_back(Accept); }
    std::vector<bool> Closes;
};

// A focusable control as the host; like an editor it hides its drop-down when told it closed.
class TDropHostControl : public ui::TCustomControl, public editors::IDropDownHostEh {
    RTL_CLASS(TDropHostControl, ui::TCustomControl)
public:
    explicit TDropHostControl(rtl::TComponent* Owner) : ui::TCustomControl(Owner) {
        SetTabStop(true);
        SetBounds(20, 20, 120, 22);
    }
    void CloseUp(bool Accept) override {
        Closes.push_back(Accept);
        if (DropDown) DropDown->Hide();
    }
    std::vector<bool> Closes;
    ui::TWinControl* DropDown = nullptr;
};

}  // namespace editorstest
