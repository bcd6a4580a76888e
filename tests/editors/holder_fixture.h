// A grid-like host of an editor that records the keys its editor tells it and may eat one.
#pragma once

#include <string>
#include <vector>

#include "controls/editors/DBCtrlsEh.h"
#include "framework/ui/Controls.h"

namespace editorstest {

// A grid-like host that records what its editor tells it.
class TTestHolder : public ui::TCustomControl, public editors::IInplaceEditHolderEh {
    RTL_CLASS(TTestHolder, ui::TCustomControl)
public:
    explicit TTestHolder(rtl::TComponent* Owner) : ui::TCustomControl(Owner) { SetTabStop(true); }
    bool CanModify = true;
    ui::TPoint LastDown;
    int LastTime = -100000;
    uint16_t EatKey = 0;
    std::vector<std::string> Keys;
    bool CanEditorModify(ui::TWinControl*) override { return CanModify; }
    void GetLastMouseDown(ui::TPoint& Pos, int& Time) override {
        Pos = LastDown;
        Time = LastTime;
    }
    void EditorWndProc(ui::TWinControl*, ui::TMessage&) override {}
    void EditorKeyDown(ui::TWinControl*, uint16_t& Key, ui::TShiftState) override {
        Keys.push_back("down:" + std::to_string(Key));
        if (Key == EatKey) Key = 0;
    }
    void EditorKeyPress(ui::TWinControl*, char&) override {}
    void EditorKeyUp(ui::TWinControl*, uint16_t&, ui::TShiftState) override {}
    ui::LRESULT DlgCode = 0;

protected:
    void WMGetDlgCode(ui::TWMGetDlgCode& M) override { M.Result = DlgCode; }
};

}  // namespace editorstest
