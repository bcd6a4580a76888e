// The edit on the form, over a dataset of a few people: id integer, name string(20), born date,
// note string(10).
#pragma once

#include <string>
#include <vector>

#include "controls/editors/DBCtrlsEh.h"
#include "tests/support/editorform_fixture.h"
#include "framework/rtl/DateUtils.h"

namespace editorstest {

inline std::vector<memdstest::TCol> EditCols() {
    using namespace store;
    return {{u"id", mdtInt32, 4}, {u"name", mdtString, 21, 20}, {u"born", mdtDate, 8}, {u"note", mdtString, 11, 10}};
}

inline std::vector<std::vector<Variant>> EditRows() {
    return {{Variant(10), Variant(AnsiString("Anna")), Variant::FromDate(rtl::EncodeDate(1990, 3, 4)), Variant::Null()},
            {Variant(20), Variant(AnsiString("Boris")), Variant::Null(), Variant(AnsiString("x"))}};
}

class DBEditTest : public BoundEditorTest<editors::TDBEditEh> {
protected:
    DBEditTest() : BoundEditorTest(EditCols(), EditRows()) {}
    void SetUp() override {
        BoundEditorTest::SetUp();
        SetUpForm(CreateEditor("Edit"));
    }
    void FocusEdit() { Focus(Edit); }
    void FocusOther() { Focus(Other); }
    db::TField* F(const char* Name) const { return Data.F(Name); }
    // The control that shows the editor's button I.
    editors::TEditButtonControlEh* Control(editors::TCustomDBEditEh* E, int I) {
        return E->ButtonControls()[static_cast<size_t>(I)].EditButtonControl;
    }
    // A click in the middle of the control.
    void Click(ui::TControl* C) {
        ui::MouseInput(ui::WM_LBUTTONDOWN, At(C, C->Width() / 2, C->Height() / 2));
        Pump();
        ui::MouseInput(ui::WM_LBUTTONUP, At(C, C->Width() / 2, C->Height() / 2));
        Pump();
        ui::ResetDoubleClick();
    }
};

}  // namespace editorstest
