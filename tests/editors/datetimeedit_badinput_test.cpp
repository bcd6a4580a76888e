// A typed date that no calendar holds (a day past the month's end, month 13, hour 25) is refused
// with the editor's error when the user leaves or the record is posted: the focus stays on the
// text to mend and the field keeps its value. Blanks left in the text are still completed.
#include <gtest/gtest.h>

#include "controls/editors/DBCtrlsEh_Editors.h"
#include "framework/rtl/DateUtils.h"
#include "tests/support/editorform_fixture.h"

using namespace editorstest;
using namespace editors;
using rtl::EncodeDate;
using rtl::EncodeTime;
using rtl::Variant;
using testsupport::TExpectError;

namespace {

std::vector<memdstest::TCol> BornCols() {
    using namespace store;
    return {{u"born", mdtDateTime, 8}};
}

class DateBadInputTest : public BoundEditorTest<TDBDateTimeEditEh> {
protected:
    DateBadInputTest()
        : BoundEditorTest(BornCols(), {{Variant::FromDate(EncodeDate(1990, 3, 4) + EncodeTime(8, 15, 0, 0))}}) {}
    void SetUp() override {
        BoundEditorTest::SetUp();
        Clock.SetNow(EncodeDate(2026, 6, 30) + 0.5);
        SetUpForm(CreateEditor("Date"));
        Bind("born");
    }
    // Types Keys over the whole text from its first position.
    void TypeOver(const std::string& Keys) {
        Focus(Edit);
        Edit->SelectAll();
        Key(ui::VK_DELETE);
        Edit->SetSelStart(0);
        Type(Keys);
    }
    rtl::TDateTime Stored() const { return Data.F("born")->AsDateTime(); }
    const rtl::TDateTime Before = EncodeDate(1990, 3, 4) + EncodeTime(8, 15, 0, 0);
};

TEST_F(DateBadInputTest, LeavingWithADateNoCalendarHoldsIsRefusedAndStoresNothing) {
    const struct {
        TDateTimeKindEh Kind;
        const char* Keys;
        const char* Shown;
    } cases[] = {
        {dtkDateEh, "31022024", "31.02.2024"},
        {dtkDateEh, "29022023", "29.02.2023"},
        {dtkDateEh, "01132024", "01.13.2024"},
        {dtkDateEh, "00032024", "00.03.2024"},
        {dtkDateEh, "32", "32.  .    "},
        {dtkDateEh, "0100", "01.00.    "},
        {dtkDateTimeEh, "050320242530", "05.03.2024 25:30:  "},
        {dtkDateTimeEh, "050320241261", "05.03.2024 12:61:  "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Keys);
        Edit->SetKind(c.Kind);
        TypeOver(c.Keys);
        ASSERT_EQ(Edit->EditText(), c.Shown);
        {
            TExpectError refused(std::string("Invalid datetime: \"") + c.Shown + "\"");
            Key(ui::VK_TAB);
        }
        EXPECT_EQ(ui::GetFocus(), Edit->Handle()) << "the focus stays to mend the text";
        EXPECT_EQ(Edit->EditText(), c.Shown) << "the typed text is not changed";
        EXPECT_EQ(Stored(), Before);
        Key(ui::VK_ESCAPE);  // the field's value comes back
        Focus(Other);
        EXPECT_EQ(Stored(), Before);
    }
}

TEST_F(DateBadInputTest, PostingARecordWithAnImpossibleTypedDateFailsAndKeepsTheField) {
    TypeOver("30022024");
    {
        TExpectError refused("Invalid datetime: \"30.02.2024\"", false);
        EXPECT_THROW(Data.DS->Post(), rtl::Exception);
    }
    EXPECT_EQ(Stored(), Before);
    EXPECT_EQ(Edit->EditText(), "30.02.2024");
    // Mended, the same editor writes it.
    Edit->SetSelStart(0);
    Type("28");
    Key(ui::VK_TAB);
    EXPECT_EQ(Stored(), EncodeDate(2024, 2, 28) + EncodeTime(8, 15, 0, 0));
}

// Blanks are not a wrong date: they take today's parts, a day today has past the typed month's end
// being its last day.
TEST_F(DateBadInputTest, BlanksAreCompletedFromTodayOnLeaving) {
    const struct {
        int Caret;
        const char* Keys;
        rtl::TDateTime Day;
    } cases[] = {
        {0, "15", EncodeDate(2026, 6, 15)},
        {0, "3101", EncodeDate(2026, 1, 31)},
        {3, "02", EncodeDate(2026, 2, 28)},
        {6, "2024", EncodeDate(2024, 6, 30)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Keys);
        TypeOver("");
        Edit->SetSelStart(c.Caret);
        Type(c.Keys);
        Key(ui::VK_TAB);
        EXPECT_EQ(ui::GetFocus(), Other->Handle());
        EXPECT_EQ(Stored(), c.Day + EncodeTime(8, 15, 0, 0));
    }
}

}  // namespace
