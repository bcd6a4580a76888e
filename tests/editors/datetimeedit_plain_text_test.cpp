// The date-time editor without an edit format reads and writes the locale's own date-time text,
// and a painted copy (a grid's row) shows the field in the display format of the kind.
#include <gtest/gtest.h>

#include "datetimeedit_fixture.h"
#include "framework/rtl/DateUtils.h"
#include "framework/rtl/SysUtils.h"

using namespace editorstest;
using namespace editors;
using rtl::Variant;

namespace {

// One datetime field "at" holds 5 March 2024 14:30, so there is a time part for the custom and
// date-time kinds to show.
class DatePlainTextTest : public DateTimeEditorTest {
protected:
    DatePlainTextTest()
        : DateTimeEditorTest({{u"at", store::mdtDateTime, 8}}, {{Variant::FromDate(Moment(2024, 3, 5, 14, 30))}}) {}
};

TEST_F(DatePlainTextTest, WithoutAnEditFormatTheLocalesDateTimeTextIsReadAndWritten) {
    Bind("at");
    // An empty edit format switches the kind to dtkCustomEh and drops the mask. The text is then
    // free, in the locale's DateTimeToStr form.
    Edit->SetEditFormat("");
    EXPECT_EQ(Edit->Kind(), dtkCustomEh);
    EXPECT_EQ(Edit->EditMask(), "");
    EXPECT_EQ(Edit->EditText(), rtl::DateTimeToStr(Moment(2024, 3, 5, 14, 30)));

    Focus(Edit);
    Edit->SelectAll();
    Type("06.03.2024 9:15");
    EXPECT_EQ(Edit->Value(), Variant::FromDate(Moment(2024, 3, 6, 9, 15)));
    // A trailing "x" makes the text unreadable, so the Value goes null without raising. Backspace
    // removes it, and the field gets the earlier value.
    Type("x");
    EXPECT_TRUE(Edit->Value().IsNull()) << "typing never raises";
    Key(ui::VK_BACK, '\b');
    Focus(Other);
    EXPECT_EQ(Data.F("at")->AsDateTime(), Moment(2024, 3, 6, 9, 15));

    // A text set by code, unlike typed text, raises when it cannot be read, and the field keeps
    // its value.
    EXPECT_THROW(Edit->SetText("nonsense"), rtl::Exception);
    EXPECT_EQ(Data.F("at")->AsDateTime(), Moment(2024, 3, 6, 9, 15));
}

TEST_F(DatePlainTextTest, APaintedCopyShowsTheFieldInTheKindsDisplayFormat) {
    Bind("at");
    ui::TControlState state = Edit->ControlState();
    Edit->SetControlState(state.Include(ui::csPaintCopy));
    // The default kind paints the date alone. dtkDateTimeEh adds seconds, an empty format falls
    // back to DateTimeToStr, and a cleared field paints an empty text.
    EXPECT_EQ(Edit->PaintCopyText(), "05.03.2024");
    Edit->SetKind(dtkDateTimeEh);
    EXPECT_EQ(Edit->PaintCopyText(), "05.03.2024 14:30:00");
    Edit->SetEditFormat("");
    EXPECT_EQ(Edit->PaintCopyText(), rtl::DateTimeToStr(Moment(2024, 3, 5, 14, 30)));
    Data.DS->Edit();
    Data.F("at")->Clear();
    EXPECT_EQ(Edit->PaintCopyText(), "");
    Edit->SetControlState(state.Exclude(ui::csPaintCopy));
}

}  // namespace
