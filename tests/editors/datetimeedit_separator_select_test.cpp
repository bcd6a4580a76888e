// A date or time separator typed into a date-time editor is not inserted: it selects the element
// that follows the next such separator in the editor's own layout, or the first element when
// none follows.
#include <gtest/gtest.h>

#include "controls/editors/DBCtrlsEh_Editors.h"
#include "framework/rtl/DateUtils.h"
#include "tests/support/editorform_fixture.h"

using namespace editorstest;
using namespace editors;
using rtl::Variant;

namespace {

// An unbound date-time editor, so each case sets its value directly.
class DateSeparatorTest : public EditorFormTest {
protected:
    void SetUp() override {
        EditorFormTest::SetUp();
        Edit = rtl::Create<TDBDateTimeEditEh>(Form);
        Edit->SetName("Date");
        SetUpForm(Edit, 200);
    }
    TDBDateTimeEditEh* Edit = nullptr;
};

TEST_F(DateSeparatorTest, TheElementAfterTheNextSeparatorIsSelected) {
    // Each case gives a kind (or a custom format when Kind is dtkCustomEh), the text that
    // 31.12.2024 10:59:00 must show, the caret, the separator typed and the selection expected.
    const struct {
        TDateTimeKindEh Kind;
        const char* Custom;
        const char* Text;
        int Caret;
        char Typed;
        int SelStart, SelLength;
    } cases[] = {
        {dtkDateEh, "", "31.12.2024", 0, '.', 3, 2},
        {dtkDateEh, "", "31.12.2024", 4, '.', 6, 4},
        {dtkDateEh, "", "31.12.2024", 7, '.', 0, 2},
        {dtkTimeEh, "", "10:59:00", 0, ':', 3, 2},
        {dtkTimeEh, "", "10:59:00", 3, ':', 6, 2},
        {dtkDateTimeEh, "", "31.12.2024 10:59:00", 11, ':', 14, 2},
        {dtkDateTimeEh, "", "31.12.2024 10:59:00", 0, ':', 14, 2},
        {dtkDateTimeEh, "", "31.12.2024 10:59:00", 15, ':', 17, 2},
        {dtkDateTimeEh, "", "31.12.2024 10:59:00", 18, ':', 0, 2},
        {dtkDateTimeEh, "", "31.12.2024 10:59:00", 4, '.', 6, 4},
        {dtkCustomEh, "YYYY/MM/DD", "2024.12.31", 0, '.', 5, 2},
        {dtkCustomEh, "YYYY/MM/DD", "2024.12.31", 5, '.', 8, 2},
        {dtkCustomEh, "YYYY/MM/DD", "2024.12.31", 8, '.', 0, 4},
    };
    // Worked cases: a '.' at caret 0 in "31.12.2024" selects the month (start 3, length 2). From
    // caret 7, inside the year, no '.' follows, so the day at 0 is selected. In date-time text, a
    // ':' at caret 0 skips the date to the minutes at 14. With "YYYY/MM/DD", a '.' in the day
    // wraps to the four-digit year.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Text) + " at " + std::to_string(c.Caret));
        // A custom format sets the kind through SetEditFormat. The other kinds are set directly.
        if (c.Kind == dtkCustomEh)
            Edit->SetEditFormat(c.Custom);
        else
            Edit->SetKind(c.Kind);
        Edit->SetValue(Variant::FromDate(rtl::EncodeDate(2024, 12, 31) + rtl::EncodeTime(10, 59, 0, 0)));
        Focus(Edit);
        // The caret positions and expected selections count on this exact text.
        ASSERT_EQ(Edit->EditText(), c.Text);
        Edit->SetSelStart(c.Caret);
        // Length zero means the typed key meets a caret, not a selection.
        Edit->SetSelLength(0);
        Type(std::string(1, c.Typed));
        EXPECT_EQ(Edit->SelStart(), c.SelStart);
        EXPECT_EQ(Edit->SelLength(), c.SelLength);
        EXPECT_EQ(Edit->EditText(), c.Text) << "the separator is not typed in";
        // Moving the focus away ends the edit before the next case changes the kind.
        Focus(Other);
    }
}

}  // namespace
