// The date-time editor "Date" on the form, over one empty date "born" unless a suite gives a
// dataset of its own.
#pragma once

#include <utility>
#include <vector>

#include "controls/editors/DBCtrlsEh_Editors.h"
#include "tests/support/editorform_fixture.h"

namespace editorstest {

class DateTimeEditorTest : public BoundEditorTest<editors::TDBDateTimeEditEh> {
protected:
    explicit DateTimeEditorTest(std::vector<memdstest::TCol> Cols = {{u"born", store::mdtDate, 8}},
                                std::vector<std::vector<Variant>> Rows = {{Variant::Null()}})
        : BoundEditorTest(std::move(Cols), std::move(Rows)) {}
    void SetUp() override {
        BoundEditorTest::SetUp();
        SetUpForm(CreateEditor("Date"));
    }
};

}  // namespace editorstest
