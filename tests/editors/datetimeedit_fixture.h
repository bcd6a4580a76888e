// The date-time editor "Date" on the form, over one empty date "born" unless a suite gives a
// dataset of its own.
#pragma once

#include <utility>
#include <vector>

#include "controls/editors/DBCtrlsEh_Editors.h"
#include "framework/rtl/DateUtils.h"
#include "tests/support/editorform_fixture.h"

namespace editorstest {

inline rtl::TDateTime Moment(int Y, int M, int D, int H = 0, int N = 0, int S = 0) {
    return rtl::EncodeDate(Y, M, D) + rtl::EncodeTime(H, N, S, 0);
}
inline Variant DateV(int Y, int M, int D, int H = 0, int N = 0, int S = 0) {
    return Variant::FromDate(Moment(Y, M, D, H, N, S));
}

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
