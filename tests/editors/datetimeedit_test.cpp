// The date-time editor: the edit format each kind gets, typing and completion on leaving, Text
// writes, stepping elements, the calendar drop-down, and what a date editor keeps of a field's
// time of day.
#include <gtest/gtest.h>

#include "framework/rtl/DateUtils.h"
#include "framework/rtl/Filer.h"
#include "framework/rtl/Streams.h"
#include "framework/rtl/SysUtils.h"
#include "controls/editors/DBCtrlsEh_Editors.h"
#include "datetimeedit_fixture.h"
#include "holder_fixture.h"
#include "tests/support/editorform_fixture.h"

using namespace editorstest;
using namespace editors;
using rtl::EncodeDate;
using rtl::EncodeTime;
using rtl::Variant;

namespace {

// The first point of the calendar's client area that hits Day; X is -1 where none does.
ui::TPoint DayPoint(TPopupMonthCalendarEh* Calendar, rtl::TDateTime Day) {
    // Scans the client area row by row, left to right, so the point returned is the first date
    // cell in reading order. The hit code is masked before it is compared with MCHT_CALENDARDATE,
    // so a code that differs only in bits 8 to 15 still counts as a date cell.
    for (int y = 0; y < Calendar->ClientHeight(); ++y)
        for (int x = 0; x < Calendar->ClientWidth(); ++x) {
            // Reset for each point, so a point that is no date cell is not judged by a day that
            // HitTest wrote for an earlier point.
            rtl::TDateTime d = 0;
            if ((Calendar->HitTest({x, y}, &d) & 0xFFFF00FF) == ui::MCHT_CALENDARDATE && d == Day) return {x, y};
        }
    // Callers assert that X is at least 0 before they use the point.
    return {-1, -1};
}

std::vector<memdstest::TCol> DateCols() {
    using namespace store;
    // born holds only a date and at holds a date with a time of day, so the tests can bind the
    // editor to either kind of field.
    return {{u"born", mdtDate, 8}, {u"at", mdtDateTime, 8}};
}

class DateTimeEditTest : public BoundEditorTest<TDBDateTimeEditEh> {
protected:
    // One record: born is 04.03.1990 and at is 05.03.2024 14:30. The Bind tests below expect
    // exactly these values.
    DateTimeEditTest() : BoundEditorTest(DateCols(), {{DateV(1990, 3, 4), DateV(2024, 3, 5, 14, 30)}}) {}
    void SetUp() override {
        BoundEditorTest::SetUp();
        // The clock is fixed at noon on 20.05.2026 (+0.5 is half a day). Completion, the
        // calendar's today and the two-digit year window all follow from it: typed "15" completes
        // to 15.05.2026.
        Clock.SetNow(EncodeDate(2026, 5, 20) + 0.5);
        SetUpForm(CreateEditor("Date"));
    }
    // Types into the emptied editor from its first position.
    void TypeFresh(const std::string& Keys) {
        // Select-all and Delete empty every slot of the mask, and the caret goes back to 0, so
        // keys always fill from the first element wherever focusing left the caret.
        Focus(Edit);
        Edit->SelectAll();
        Key(ui::VK_DELETE);
        Edit->SetSelStart(0);
        Type(Keys);
    }
};

TEST_F(DateTimeEditTest, EachKindHasItsEditFormatAndABadCustomFormatChangesNothing) {
    // The mask follows the format: each digit slot becomes 9 and each separator stays, so
    // DD/MM/YYYY gives !99/99/9999.
    EXPECT_EQ(Edit->EditFormat(), "DD/MM/YYYY");
    EXPECT_EQ(Edit->EditMask(), "!99/99/9999;1; ");
    Edit->SetKind(dtkDateTimeEh);
    EXPECT_EQ(Edit->EditFormat(), "DD/MM/YYYY HH:NN:SS");
    Edit->SetKind(dtkTimeEh);
    EXPECT_EQ(Edit->EditFormat(), "HH:NN:SS");
    Edit->SetEditFormat("MM/YYYY");
    EXPECT_EQ(Edit->Kind(), dtkCustomEh);
    // The rejected "D/MM" leaves the earlier custom format and its mask in place, as the next two
    // checks show.
    EXPECT_THROW(Edit->SetEditFormat("D/MM"), rtl::Exception);
    EXPECT_EQ(Edit->EditFormat(), "MM/YYYY");
    EXPECT_EQ(Edit->EditMask(), "!99/9999;1; ");

    rtl::TScopedFormatSettings fs;
    rtl::FormatSettings().ShortDateFormat = "dd.MM.yy";
    Edit->SetKind(dtkDateEh);
    Focus(Edit);
    // SetKind alone does not pick up the locale's two-digit year; the layout is worked out again
    // only when the editor is entered.
    EXPECT_EQ(Edit->EditFormat(), "DD/MM/YY") << "entering looks at the locale's year digits again";
}

// Entering an editor after the locale's year digits changed lays the value out anew: neither the
// value nor the field takes the year cut to two digits.
TEST_F(DateTimeEditTest, ANewYearLayoutOnEnteringShowsTheSameValue) {
    Bind("at");
    rtl::TScopedFormatSettings fs;
    const struct {
        const char* ShortDate;
        const char* Text;
    } cases[] = {{"dd.MM.yy", "05.03.24"}, {"dd.MM.yyyy", "05.03.2024"}};
    for (const auto& c : cases) {
        rtl::FormatSettings().ShortDateFormat = c.ShortDate;
        Focus(Edit);
        EXPECT_EQ(Edit->EditText(), c.Text);
        EXPECT_EQ(Edit->Value(), DateV(2024, 3, 5, 14, 30)) << c.ShortDate;
        Focus(Other);
        // Browse after leaving shows the new layout marked nothing as modified, so the field was
        // never written with a year cut to two digits.
        EXPECT_EQ(Data.DS->State(), db::dsBrowse) << c.ShortDate;
        EXPECT_EQ(Data.F("at")->AsDateTime(), Moment(2024, 3, 5, 14, 30)) << c.ShortDate;
    }
}

// A form written into a stream keeps a custom edit format; the other kinds take theirs from the
// locale where the form is read again.
TEST_F(DateTimeEditTest, OnlyACustomEditFormatGoesWithTheFormAndABadOneChangesNothing) {
    const auto written = [this] {
        rtl::TMemoryStream s;
        rtl::WriteComponentToStream(Form, s);
        // The stream's bytes are copied into a string so that the test can search the stored form
        // and alter it.
        return std::string(static_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
    };
    const auto readBack = [this](const std::string& Data) {
        rtl::TMemoryStream s;
        s.WriteBuffer(Data.data(), static_cast<int64_t>(Data.size()));
        // WriteBuffer leaves the position at the end, so it must be rewound or the reader would
        // start past the data.
        s.SetPosition(0);
        rtl::ReadComponentFromStream(Form, s);
    };
    // A form with a default kind holds no EditFormat at all.
    EXPECT_EQ(written().find("EditFormat"), std::string::npos);
    Edit->SetEditFormat("MM/YYYY HH:NN");
    const AnsiString mask = Edit->EditMask();
    const std::string custom = written();
    // The kind is changed before reading, so the custom kind, format and mask seen afterwards can
    // only come from the stream.
    Edit->SetKind(dtkTimeEh);
    readBack(custom);
    EXPECT_EQ(Edit->Kind(), dtkCustomEh);
    EXPECT_EQ(Edit->EditFormat(), "MM/YYYY HH:NN");
    EXPECT_EQ(Edit->EditMask(), mask);

    std::string bad = custom;
    // The replacement is also 13 characters long, so only the text of the format changes; its
    // single D makes the format bad, as "D/MM" was above.
    bad.replace(bad.find("MM/YYYY HH:NN"), 13, "D/MM/YY HH:NN");
    Edit->SetKind(dtkDateEh);
    EXPECT_THROW(readBack(bad), rtl::Exception);
    // After the failed read the editor still has the date kind it had before, and that kind's
    // format.
    EXPECT_EQ(Edit->Kind(), dtkDateEh);
    EXPECT_EQ(Edit->EditFormat(), "DD/MM/YYYY");
}

TEST_F(DateTimeEditTest, TypedInputIsNullUntilLeavingCompletesIt) {
    struct TCase {
        TDateTimeKindEh Kind;
        const char* Custom;
        const char* Keys;
        Variant Typed;
        Variant Left;
    } cases[] = {
        {dtkDateEh, "", "05032024", DateV(2024, 3, 5), DateV(2024, 3, 5)},
        {dtkDateEh, "", "15", Variant::Null(), DateV(2026, 5, 15)},
        {dtkDateEh, "", "0503", Variant::Null(), DateV(2026, 3, 5)},
        {dtkDateEh, "", "", Variant::Null(), Variant::Null()},
        {dtkDateTimeEh, "", "050320241230", Variant::Null(), DateV(2024, 3, 5, 12, 30)},
        {dtkCustomEh, "YYYY/MM/DD", "20231231", DateV(2023, 12, 31), DateV(2023, 12, 31)},
    };
    for (const auto& c : cases) {
        if (c.Kind == dtkCustomEh)
            Edit->SetEditFormat(c.Custom);
        else
            Edit->SetKind(c.Kind);
        // Each case starts from Null, so no case can inherit a value from the one before.
        Edit->SetValue(Variant::Null());
        TypeFresh(c.Keys);
        EXPECT_EQ(Edit->Value(), c.Typed) << c.Keys << " while typing: " << Edit->EditText();
        Focus(Other);
        EXPECT_EQ(Edit->Value(), c.Left) << c.Keys << " after leaving: " << Edit->EditText();
        // The editor is unbound, so the data link's unbound value must carry what leaving
        // produced.
        EXPECT_EQ(Edit->DataLink()->UnboundValue(), c.Left) << c.Keys;
    }
}

// Formats with a literal backslash, and with a month after an hour that literals and a day part
// from it, show the value in their slots and read it back whole.
TEST_F(DateTimeEditTest, CustomFormatsShowAndReadBackTheirElements) {
    Bind("at");  // 05.03.2024 14:30
    const struct {
        const char* Format;
        const char* Text;
    } cases[] = {
        {"\\\\DD.MM.YYYY", "\\05.03.2024"},
        {"HH DD/MM/YYYY", "14 05.03.2024"},
        {"HH:NN DD/MM/YYYY", "14:30 05.03.2024"},
    };
    rtl::TScopedFormatSettings fs;
    // With '.' as the date separator, each '/' in a format is shown as '.', e.g. "HH DD/MM/YYYY"
    // gives "14 05.03.2024".
    rtl::FormatSettings().DateSeparator = '.';
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Format);
        // The editor is left before the format changes, so that entering it lays the value out in
        // the new format.
        Focus(Other);
        Edit->SetEditFormat(c.Format);
        Focus(Edit);
        EXPECT_EQ(Edit->EditText(), c.Text);
        // Marking the editor modified forces its text to be read back on leaving. Only the date
        // part is compared, because some formats hold no minutes or seconds.
        Edit->SetModified(true);
        Focus(Other);
        EXPECT_EQ(rtl::DateOf(Data.F("at")->AsDateTime()), EncodeDate(2024, 3, 5));
    }
}

TEST_F(DateTimeEditTest, ATimeEditorComposesOntoTheValuesDateAndAnEmptyOneOnTheFirstOfJanuary1900) {
    Edit->SetKind(dtkTimeEh);
    EXPECT_EQ(Edit->EditMask(), "!99:99:99;1; ");
    TypeFresh("083005");
    // An empty value has no date to compose onto, so the typed time lands on 01.01.1900.
    EXPECT_EQ(Edit->Value(), DateV(1900, 1, 1, 8, 30, 5));
    Focus(Other);
    Bind("at");
    Focus(Edit);
    Edit->SetSelStart(0);
    // Only the hour and minute slots are overtyped; the seconds slot already shows 00, so the text
    // becomes 09:30:00.
    Type("0930");
    EXPECT_EQ(Edit->EditText(), "09:30:00");
    Focus(Other);
    EXPECT_EQ(Data.F("at")->AsDateTime(), EncodeDate(2024, 3, 5) + EncodeTime(9, 30, 0, 0)) << "the date kept";
}

TEST_F(DateTimeEditTest, TwoDigitYearsFallInTheHundredYearsFromSixtyBeforeToday) {
    rtl::TScopedFormatSettings fs;
    rtl::FormatSettings().ShortDateFormat = "dd.MM.yy";
    Focus(Edit);
    // The cases type six digits for DD/MM/YY, so they are meaningless unless that layout was
    // taken.
    ASSERT_EQ(Edit->EditFormat(), "DD/MM/YY");
    struct TCase {
        const char* Keys;
        int Year;
    } cases[] = {{"010225", 2025}, {"010265", 2065}, {"010266", 1966}, {"010299", 1999}, {"010200", 2000}};
    for (const auto& c : cases) {
        TypeFresh(c.Keys);
        Focus(Other);
        ASSERT_FALSE(Edit->Value().IsNull()) << c.Keys;
        EXPECT_EQ(rtl::YearOf(Edit->Value().AsDateTime()), c.Year) << c.Keys;
    }
}

TEST_F(DateTimeEditTest, ATextWriteThatIsNoDateRaisesAndKeepsTheField) {
    Bind("born");
    try {
        Edit->SetText("31.02.2024");
        FAIL() << "no error";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(std::string(e.Message()), "Invalid datetime: \"31.02.2024\"");
    }
    EXPECT_EQ(Data.F("born")->AsDateTime(), EncodeDate(1990, 3, 4));
    EXPECT_EQ(Edit->EditText(), "04.03.1990");
    // A valid Text write goes straight to the field, without leaving the editor.
    Edit->SetText("01.02.2003");
    EXPECT_EQ(Data.F("born")->AsDateTime(), EncodeDate(2003, 2, 1));
}

TEST_F(DateTimeEditTest, ArrowsWheelAndSeparatorsStepAndSelectElements) {
    Edit->SetKind(dtkDateTimeEh);
    Edit->SetValue(DateV(2024, 12, 31, 0, 59, 0));
    // Each case steps the element under the caret and selects that element: SelStart at its first
    // digit, SelLength 2.
    ASSERT_EQ(Edit->EditText(), "31.12.2024 00:59:00");
    Focus(Edit);
    struct TCase {
        int Caret;
        uint16_t Key;
        const char* Text;
        int SelStart, SelLength;
    } cases[] = {
        {0, ui::VK_UP, "01.12.2024 00:59:00", 0, 2},     {3, ui::VK_UP, "01.01.2024 00:59:00", 3, 2},
        {11, ui::VK_DOWN, "01.01.2024 23:59:00", 11, 2}, {2, ui::VK_DOWN, "01.12.2024 23:59:00", 3, 2},
        {14, ui::VK_UP, "01.12.2024 23:00:00", 14, 2},
    };
    for (const auto& c : cases) {
        Edit->SetSelStart(c.Caret);
        Key(c.Key);
        EXPECT_EQ(Edit->EditText(), c.Text) << c.Caret;
        EXPECT_EQ(Edit->SelStart(), c.SelStart) << c.Caret;
        EXPECT_EQ(Edit->SelLength(), c.SelLength) << c.Caret;
    }
    // After all five steps the value is 01.12.2024 23:00:00, so it followed each step.
    EXPECT_EQ(Edit->Value(), DateV(2024, 12, 1, 23, 0, 0)) << "the value follows every step";

    Edit->SetSelStart(6);
    // Wheel 120 with the caret in the year, at position 6, steps the year up by one: 2024 becomes
    // 2025.
    ui::MouseWheelInput(120, At(Edit, 5, 5));
    Pump();
    EXPECT_EQ(Edit->EditText(), "01.12.2025 23:00:00");

    Edit->SetSelStart(0);
    Type(".");
    EXPECT_EQ(Edit->SelStart(), 3) << "a typed separator selects the month";
    EXPECT_EQ(Edit->SelLength(), 2);
    EXPECT_EQ(Edit->EditText(), "01.12.2025 23:00:00") << "and is not inserted";
}

// Up and Down, and Left and Right over a selection, go to OnKeyDown and then to the holder before
// the editor steps an element or moves the caret; either may take the key, and each hears it once.
TEST_F(DateTimeEditTest, ArrowsReachOnKeyDownAndTheHolderBeforeTheEditorActs) {
    auto* holder = rtl::Create<TTestHolder>(Form);
    holder->SetBounds(0, 100, 300, 100);
    holder->SetParent(Form);
    Edit->SetParent(holder);
    Edit->SetInplaceEditHolder(holder);
    Edit->SetValue(DateV(2024, 12, 31));
    holder->SetFocus();
    Edit->SetEditorBounds(ui::Rect(10, 10, 150, 34));
    Pump();
    // Focusing the holder must put the focus in the in-place editor, or the keys below would never
    // reach it.
    ASSERT_EQ(ui::GetFocus(), Edit->Handle());
    uint16_t eat = 0;
    int selLengthSeen = -1;
    // The handler logs the key, records the selection length it sees, and takes the key by setting
    // it to 0 when it matches eat.
    Edit->OnKeyDown = [&](rtl::TObject*, uint16_t& K, ui::TShiftState) {
        holder->Keys.push_back("onkeydown:" + std::to_string(K));
        selLengthSeen = Edit->SelLength();
        if (K == eat) K = 0;
    };
    const std::string up = std::to_string(ui::VK_UP);
    const struct TCase {
        uint16_t OnKeyDownEats, HolderEats;
        std::vector<std::string> Heard;
        const char* Text;
    } cases[] = {
        {0, 0, {"onkeydown:" + up, "down:" + up}, "01.12.2024"},
        {ui::VK_UP, 0, {"onkeydown:" + up}, "31.12.2024"},
        {0, ui::VK_UP, {"onkeydown:" + up, "down:" + up}, "31.12.2024"},
    };
    for (const auto& c : cases) {
        // Value and caret are reset, so each case steps the day from 31.
        Edit->SetValue(DateV(2024, 12, 31));
        Edit->SetSelStart(0);
        holder->Keys.clear();
        eat = c.OnKeyDownEats;
        holder->EatKey = c.HolderEats;
        Key(ui::VK_UP);
        EXPECT_EQ(holder->Keys, c.Heard) << c.Text;
        EXPECT_EQ(Edit->EditText(), c.Text);
    }

    // Left over a selection: heard with the selection still there; taken, it moves nothing.
    eat = ui::VK_LEFT;
    holder->EatKey = 0;
    Edit->SetSelStart(3);
    Edit->SetSelLength(2);
    Key(ui::VK_LEFT);
    // A seen length of 2 proves OnKeyDown ran before the selection collapsed.
    EXPECT_EQ(selLengthSeen, 2);
    EXPECT_EQ(Edit->SelStart(), 3);
    EXPECT_EQ(Edit->SelLength(), 2);
    // Not taken, the caret goes to the selection's start and the edit's own Left follows.
    eat = 0;
    Key(ui::VK_LEFT);
    EXPECT_EQ(Edit->SelLength(), 0);
    // Left collapses the selection to its start, 3, and then the edit's own Left moves the caret
    // to 2.
    EXPECT_EQ(Edit->SelStart(), 2);
    Edit->SetSelStart(3);
    Edit->SetSelLength(2);
    Key(ui::VK_RIGHT);
    EXPECT_EQ(Edit->SelLength(), 0);
    EXPECT_EQ(Edit->SelStart(), 5) << "after the selection's last character";
    Edit->SetInplaceEditHolder(nullptr);
}

TEST_F(DateTimeEditTest, ADateEditorKeepsTheFieldsTimeOfDay) {
    Bind("at");
    EXPECT_EQ(Edit->EditText(), "05.03.2024");
    TypeFresh("06032024");
    Focus(Other);
    // The date editor replaces only the date part of the field; 14:30 stays.
    EXPECT_EQ(Data.F("at")->AsDateTime(), EncodeDate(2024, 3, 6) + EncodeTime(14, 30, 0, 0));
    TypeFresh("");
    Focus(Other);
    EXPECT_TRUE(Data.F("at")->IsNull()) << "an emptied editor stores Null";
}

TEST_F(DateTimeEditTest, TheCalendarChoosesADayKeepingTheTimeAndEscLeavesTheValue) {
    Bind("at");
    Focus(Edit);
    Edit->DropDown();
    Pump();
    ASSERT_TRUE(Edit->CalendarOpen());
    EXPECT_EQ(Edit->Calendar()->Date(), EncodeDate(2024, 3, 5));
    Key(ui::VK_RIGHT);  // goes to the calendar: the next day
    // The calendar holds the next day, but the editor's text and value do not change until Enter
    // accepts.
    EXPECT_EQ(Edit->EditText(), "05.03.2024");
    Key(ui::VK_RETURN, '\r');
    EXPECT_FALSE(Edit->CalendarOpen());
    // Accepting composes the chosen day with the value's time of day, 14:30.
    EXPECT_EQ(Edit->Value(), DateV(2024, 3, 6, 14, 30));
    Focus(Other);
    EXPECT_EQ(Data.F("at")->AsDateTime(), EncodeDate(2024, 3, 6) + EncodeTime(14, 30, 0, 0));

    Edit->SetValue(Variant::Null());
    Focus(Edit);
    Edit->DropDown();
    Pump();
    // With no value the calendar opens on the clock's day, 20.05.2026.
    EXPECT_EQ(Edit->Calendar()->Date(), EncodeDate(2026, 5, 20)) << "an empty value opens on today";
    Key(ui::VK_ESCAPE, '\x1B');
    EXPECT_FALSE(Edit->CalendarOpen());
    EXPECT_TRUE(Edit->Value().IsNull());
}

// Before 30.12.1899 a date-time counts its time of day away from zero: the calendar must open on
// the value's own day and an accepted day must keep the time of day, not slide to another day.
TEST_F(DateTimeEditTest, TheCalendarKeepsDayAndTimeOfValuesBefore1900) {
    const rtl::TDateTime before = rtl::EncodeDateTime(1850, 5, 5, 14, 30, 0, 0);
    const rtl::TDateTime nextDay = rtl::EncodeDateTime(1850, 5, 6, 14, 30, 0, 0);
    // Guards that the value really lies in the negative range this test is about.
    ASSERT_LT(before, 0);
    Bind("at");
    for (TDateTimeKindEh kind : {dtkDateEh, dtkDateTimeEh}) {
        SCOPED_TRACE(static_cast<int>(kind));
        // The field is reset each round, because the round before posted the next day.
        Data.DS->Edit();
        Data.F("at")->SetAsDateTime(before);
        Data.DS->Post();
        Edit->SetKind(kind);
        Focus(Edit);
        Edit->DropDown();
        Pump();
        EXPECT_EQ(Edit->Calendar()->Date(), EncodeDate(1850, 5, 5));
        Key(ui::VK_RETURN, '\r');
        ASSERT_FALSE(Edit->CalendarOpen());
        EXPECT_EQ(Edit->Value(), Variant::FromDate(before)) << "the same day accepted changes nothing";

        Edit->DropDown();
        Pump();
        Key(ui::VK_RIGHT);
        Key(ui::VK_RETURN, '\r');
        EXPECT_EQ(Edit->Value(), Variant::FromDate(nextDay));
        Focus(Other);
        EXPECT_EQ(Data.F("at")->AsDateTime(), nextDay);
    }
}

// The recent-values list matches what was typed so far without the mask's blanks and separators,
// and a chosen entry becomes the value.
TEST_F(DateTimeEditTest, TheRecentDatesListMatchesTheTypedElementsAndAChoiceIsTheValue) {
    Edit->MRUList()->SetActive(true);
    for (const char* s : {"05.03.2024", "06.04.2025", "05.11.2023"}) Edit->MRUList()->Items()->Add(s);
    // Typing "05" keeps the two entries whose day is 05. Adding "1" makes "05.1" once the
    // separator is skipped, and that leaves only 05.11.2023.
    TypeFresh("05");
    ASSERT_TRUE(Edit->MRUList()->DroppedDown());
    rtl::TStrings* shown = Edit->MRUListbox()->Items();
    ASSERT_EQ(shown->Count(), 2);
    EXPECT_EQ(shown->Strings(0), "05.03.2024");
    EXPECT_EQ(shown->Strings(1), "05.11.2023");
    Type("1");
    ASSERT_EQ(shown->Count(), 1) << "the separator after the day is no obstacle";
    EXPECT_EQ(shown->Strings(0), "05.11.2023");
    Key(ui::VK_DOWN);
    Key(ui::VK_RETURN, '\r');
    EXPECT_FALSE(Edit->MRUList()->DroppedDown());
    EXPECT_EQ(Edit->Value(), DateV(2023, 11, 5));
    EXPECT_EQ(Edit->EditText(), "05.11.2023");
}

TEST_F(DateTimeEditTest, TheCalendarShowsOnTheScreenRightUnderTheEditor) {
    // The form's bounds give the editor a known place on the screen for ExpectShownUnder to
    // measure against.
    Form->SetBounds(100, 100, 400, 300);
    Focus(Edit);
    Edit->DropDown();
    Pump();
    TPopupMonthCalendarEh* cal = Edit->Calendar();
    ExpectShownUnder(Edit, cal);
    EXPECT_TRUE(Edit->Focused()) << "the editor keeps the focus";
    Key(ui::VK_ESCAPE, '\x1B');
    EXPECT_FALSE(cal->IsWindowVisible());
}

TEST_F(DateTimeEditTest, ADragFromTheButtonOrAClickInTheOpenCalendarChoosesTheDay) {
    Edit->SetValue(DateV(2024, 3, 5));
    Focus(Edit);
    TEditButtonControlEh* button = Edit->ButtonControls().front().EditButtonControl;
    // The press on the button opens the calendar while the button still holds the mouse.
    ui::MouseInput(ui::WM_LBUTTONDOWN, At(button, button->Width() / 2, button->Height() / 2));
    Pump();
    ASSERT_TRUE(Edit->CalendarOpen());
    EXPECT_TRUE(button->MouseCapture()) << "the pressed button keeps the mouse";
    TPopupMonthCalendarEh* cal = Edit->Calendar();
    const ui::TPoint day = DayPoint(cal, EncodeDate(2024, 3, 20));
    ASSERT_GE(day.X, 0);
    // Moving over a day cell with the button still down passes the drag to the calendar, and the
    // release there chooses the day.
    ui::MouseInput(ui::WM_MOUSEMOVE, At(cal, day.X, day.Y));
    Pump();
    EXPECT_FALSE(button->MouseCapture()) << "the calendar took the drag over";
    ui::MouseInput(ui::WM_LBUTTONUP, At(cal, day.X, day.Y));
    Pump();
    EXPECT_FALSE(Edit->CalendarOpen());
    EXPECT_EQ(Edit->Value(), DateV(2024, 3, 20));

    // A plain click on a day of the open calendar chooses it and the editor has the focus after.
    ui::ResetDoubleClick();
    // cal from the first opening is used again here, so this part relies on the editor reusing the
    // same calendar object.
    Edit->DropDown();
    Pump();
    const ui::TPoint other = DayPoint(cal, EncodeDate(2024, 3, 12));
    ASSERT_GE(other.X, 0);
    ui::MouseInput(ui::WM_LBUTTONDOWN, At(cal, other.X, other.Y));
    Pump();
    ui::MouseInput(ui::WM_LBUTTONUP, At(cal, other.X, other.Y));
    Pump();
    EXPECT_FALSE(Edit->CalendarOpen());
    EXPECT_EQ(Edit->Value(), DateV(2024, 3, 12));
    EXPECT_TRUE(Edit->Focused());
    EXPECT_EQ(ui::GetActiveWindow(), Form->Handle());
}

TEST_F(DateTimeEditTest, TheWheelMovesTheOpenCalendarNotTheValue) {
    Edit->SetValue(DateV(2024, 3, 5));
    Focus(Edit);
    Edit->DropDown();
    Pump();
    // While the calendar is open, wheel -120 moves the calendar's date on one day, from the 5th to
    // the 6th. The value keeps 05.03.2024 until Enter accepts.
    ui::MouseWheelInput(-120, At(Edit, 5, 5));
    Pump();
    EXPECT_EQ(Edit->Calendar()->Date(), EncodeDate(2024, 3, 6));
    EXPECT_EQ(Edit->Value(), DateV(2024, 3, 5));
    Key(ui::VK_RETURN, '\r');
    EXPECT_EQ(Edit->Value(), DateV(2024, 3, 6));
}

}  // namespace
