// A stored form keeps the date-time editor's kind, unless it is the default or custom (whose
// format is stored instead), and its value whole: a time editor read back is still a time editor
// and the value does not pass through the text of the locale in force.
#include <gtest/gtest.h>

#include <string>

#include "datetimeedit_fixture.h"
#include "form_stream_fixture.h"
#include "framework/rtl/DateUtils.h"
#include "framework/rtl/SysUtils.h"

using namespace editorstest;
using namespace editors;
using rtl::EncodeDate;
using rtl::EncodeTime;
using rtl::Variant;

namespace {

class DateStoredFormTest : public FormStreamTest<DateTimeEditorTest> {};

TEST_F(DateStoredFormTest, TheKindAndTheWholeValueComeBack) {
    const Variant at = Variant::FromDate(EncodeDate(2024, 3, 5) + EncodeTime(14, 30, 15, 250));
    const struct {
        TDateTimeKindEh Kind;
        bool KindStored;
    } cases[] = {{dtkDateEh, false}, {dtkTimeEh, true}, {dtkDateTimeEh, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Kind);
        Renew();
        Edit->SetKind(c.Kind);
        Edit->SetValue(at);
        const Variant before = Edit->Value();
        const std::string stored = Written();
        EXPECT_EQ(HasStored(stored, "Kind"), c.KindStored);
        Renew();
        {
            // Read where the locale writes dates otherwise.
            rtl::TScopedFormatSettings fs;
            rtl::FormatSettings().DateSeparator = '/';
            ReadBack(stored);
        }
        EXPECT_EQ(Edit->Kind(), c.Kind);
        EXPECT_EQ(Edit->Value(), before);
    }
    Edit->SetEditFormat("MM/YYYY");
    EXPECT_FALSE(HasStored(Written(), "Kind")) << "a custom editor stores its format instead";
}

}  // namespace
