// The combo box editor on the form, over a dataset each suite gives; Fill sets its items and
// their keys.
#pragma once

#include <initializer_list>
#include <vector>

#include "controls/editors/DBCtrlsEh_Editors.h"
#include "tests/support/editorform_fixture.h"

namespace editorstest {

inline std::vector<memdstest::TCol> OptCols() {
    using namespace store;
    return {{u"opt", mdtString, 6, 5}};
}

inline std::vector<memdstest::TCol> NameOptCols() {
    using namespace store;
    return {{u"name", mdtString, 21, 20}, {u"opt", mdtString, 6, 5}};
}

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

// The combo box over one row: name "Anna", opt "1".
class ComboNameOptTest : public ComboBoxEditorTest {
protected:
    ComboNameOptTest() : ComboBoxEditorTest(NameOptCols(), {{Variant(AnsiString("Anna")), Variant(AnsiString("1"))}}) {}
};

}  // namespace editorstest
