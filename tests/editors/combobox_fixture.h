// The combo box editor on the form, over a dataset each suite gives; Fill sets its items and
// their keys.
#pragma once

#include <initializer_list>

#include "controls/editors/DBCtrlsEh_Editors.h"
#include "tests/support/editorform_fixture.h"

namespace editorstest {

class ComboBoxEditorTest : public BoundEditorTest<editors::TDBComboBoxEh> {
protected:
    using BoundEditorTest::BoundEditorTest;
    void SetUp() override {
        BoundEditorTest::SetUp();
        SetUpForm(CreateEditor("Combo"));
    }
    void Fill(std::initializer_list<const char*> Items, std::initializer_list<const char*> Keys = {}) {
        Edit->Items()->Clear();
        for (const char* s : Items) Edit->Items()->Add(s);
        Edit->KeyItems()->Clear();
        for (const char* s : Keys) Edit->KeyItems()->Add(s);
    }
};

}  // namespace editorstest
