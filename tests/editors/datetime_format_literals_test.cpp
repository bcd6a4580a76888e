// Characters an edit format takes literally show in the edit as they show in the formatted value:
// the masked edit must not read them as its own separators or blanks, nor the formatter read the
// month after them as minutes.
#include <gtest/gtest.h>

#include "controls/editors/DBCtrlsEh.h"
#include "datetimeedit_fixture.h"
#include "framework/rtl/DateUtils.h"
#include "framework/rtl/SysUtils.h"
#include "framework/ui/Mask.h"

using namespace editors;
using namespace editorstest;

namespace {

TEST(DateTimeEditFormatLiterals, EditTextMatchesTheFormattedValueAndParsesBack) {
    rtl::TScopedFormatSettings keep;
    rtl::FormatSettings().DateSeparator = '.';
    rtl::FormatSettings().TimeSeparator = '-';
    const double value = rtl::EncodeDateTime(2026, 3, 5, 7, 8, 0, 0);
    const struct {
        const char* Format;
        const char* Shown;
    } cases[] = {
        {"DD\\/MM\\/YYYY", "05/03/2026"},  // a slash, not the locale's date separator
        {"HH\\:NN", "07:08"},              // a colon, not the locale's time separator
        {"DD_MM_YYYY", "05_03_2026"},      // an underscore, not a blank
        {"DD/MM/YYYY HH:NN", "05.03.2026 07-08"},
    };
    for (const auto& c : cases) {
        AnsiString mask;
        TDateTimeElementsEh elements;
        CompileDateTimeEditFormat(c.Format, mask, elements);
        const AnsiString formatted = rtl::FormatDateTime(DateTimeEditDisplayFormat(c.Format), value);
        EXPECT_EQ(formatted, c.Shown) << c.Format;
        EXPECT_EQ(ui::FormatMaskText(mask, formatted), c.Shown) << c.Format << " with mask " << mask;

        TDateTimeValuesEh values{};
        ParseDateTimeText(ui::FormatMaskText(mask, formatted), elements, values);
        rtl::Variant composed = rtl::Variant::Null();
        ASSERT_TRUE(ComposeDateTimeValues(values, elements, composed, false)) << c.Format;
        EXPECT_EQ(rtl::FormatDateTime(DateTimeEditDisplayFormat(c.Format), composed.AsDateTime()), c.Shown) << c.Format;
    }
}

// In the editor: the value shows with the slashes the format asks for, and typed digits fill the
// elements around them.
TEST_F(DateTimeEditorTest, AnEscapedSlashShowsAndTypesAsASlash) {
    Edit->SetEditFormat("DD\\/MM\\/YYYY");
    Edit->SetValue(DateV(2026, 3, 5));
    EXPECT_EQ(Edit->EditText(), "05/03/2026");
    EXPECT_EQ(Edit->Text(), "05/03/2026");
    Focus(Edit);
    Edit->SelectAll();
    Key(ui::VK_DELETE);
    Edit->SetSelStart(0);
    Type("07042025");
    EXPECT_EQ(Edit->EditText(), "07/04/2025");
    EXPECT_EQ(Edit->Value(), DateV(2025, 4, 7));
}

// The formatter reads "MM" after an hour as minutes ("hh:mm"); in an edit format it is the month
// whatever stands between, and editing the hour leaves the month as it was.
class MonthAfterHourTest : public DateTimeEditorTest {
protected:
    MonthAfterHourTest() : DateTimeEditorTest({{u"at", store::mdtDateTime, 8}}, {{DateV(2026, 3, 5, 7, 8)}}) {}
};

TEST_F(MonthAfterHourTest, AMonthAfterAnHourShowsAndKeepsTheMonth) {
    Bind("at");
    const struct {
        const char* Format;
        const char* Shown;
    } cases[] = {
        {"HH MM/DD/YYYY", "07 03.05.2026"},
        {"HHMMDD", "070305"},
        {"YYYY HH\\h MM DD", "2026 07h 03 05"},
        {"HH:NN MM/DD", "07:08 03.05"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Format);
        Data.DS->First();
        Data.DS->Edit();
        Data.F("at")->SetAsDateTime(Moment(2026, 3, 5, 7, 8));
        Data.DS->Post();
        Edit->SetEditFormat(c.Format);
        EXPECT_EQ(Edit->EditText(), c.Shown);
        Focus(Edit);
        const AnsiString format = c.Format;
        Edit->SetSelStart(static_cast<int>(format.find('H')));
        Type("09");
        Focus(Other);
        EXPECT_EQ(Data.F("at")->AsDateTime(), Moment(2026, 3, 5, 9, 8));
    }
}

}  // namespace
