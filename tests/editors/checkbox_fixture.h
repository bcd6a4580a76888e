// The check box "Box" captioned "&Done" on the form, over a flag column whose "1" is checked and
// "0" unchecked; each suite gives its rows and binds the box where its tests need it bound.
#pragma once

#include <utility>
#include <vector>

#include "controls/editors/DBCtrlsEh_Editors.h"
#include "tests/support/editorform_fixture.h"

namespace editorstest {

class CheckBoxFlagTest : public BoundEditorTest<editors::TDBCheckBoxEh> {
protected:
    explicit CheckBoxFlagTest(std::vector<std::vector<Variant>> Rows = {{Variant(AnsiString("1"))}})
        : BoundEditorTest({{u"flag", store::mdtString, 6, 5}}, std::move(Rows)) {}
    void SetUp() override {
        BoundEditorTest::SetUp();
        CreateEditor("Box")->SetCaption("&Done");
        SetUpForm(Edit, 120, 20);
        Edit->SetValueChecked("1");
        Edit->SetValueUnchecked("0");
    }
};

}  // namespace editorstest
