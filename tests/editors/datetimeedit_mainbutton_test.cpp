// The date-time editor's main button as a user meets it: the halves of the up-down button step
// the element at the caret; the drop-down calendar reports its opening and closing, closes
// without accepting when the focus or a press goes elsewhere, and keeps the keys it takes from
// the form while it is open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datetimeedit_fixture.h"
#include "framework/rtl/DateUtils.h"

using namespace editorstest;
using namespace editors;
using rtl::EncodeDate;
using rtl::EncodeTime;
using rtl::Variant;

namespace {

class DateMainButtonTest : public DateTimeEditorTest {
protected:
    DateMainButtonTest() : DateTimeEditorTest({{u"at", store::mdtDateTime, 8}}, {{DateV(2024, 3, 5, 14, 30)}}) {}
    TEditButtonControlEh* MainButton() { return Edit->ButtonControls().front().EditButtonControl; }
    void ClickAt(ui::TControl* C, int X, int Y) {
        ui::MouseInput(ui::WM_LBUTTONDOWN, At(C, X, Y));
        Pump();
        ui::MouseInput(ui::WM_LBUTTONUP, At(C, X, Y));
        Pump();
        ui::ResetDoubleClick();
    }
    void Open() {
        Focus(Edit);
        Edit->DropDown();
        Pump();
        ASSERT_TRUE(Edit->CalendarOpen());
    }
};

TEST_F(DateMainButtonTest, TheUpperHalfOfTheUpDownButtonStepsUpAndTheLowerDown) {
    Bind("at");
    Edit->EditButton()->SetStyle(ebsUpDownEh);
    Pump();
    Focus(Edit);
    Edit->SetSelStart(3);
    ClickAt(MainButton(), MainButton()->Width() / 2, 2);
    EXPECT_EQ(Edit->EditText(), "05.04.2024");
    EXPECT_EQ(Edit->SelStart(), 3);
    EXPECT_EQ(Edit->SelLength(), 2);
    ClickAt(MainButton(), MainButton()->Width() / 2, MainButton()->Height() - 3);
    ClickAt(MainButton(), MainButton()->Width() / 2, MainButton()->Height() - 3);
    EXPECT_EQ(Edit->EditText(), "05.02.2024");
    EXPECT_FALSE(Edit->CalendarOpen());
    Focus(Other);
    EXPECT_EQ(Data.F("at")->AsDateTime(), EncodeDate(2024, 2, 5) + EncodeTime(14, 30, 0, 0));
}

// OnDropDown comes before the calendar is open, OnCloseUp after it is closed and the chosen day
// shown (selected in the focused editor); the editor is then told, through its queue, which
// button's drop-down closed.
TEST_F(DateMainButtonTest, TheCalendarReportsItsOpeningAndThenItsClosingLast) {
    Bind("at");
    std::vector<std::string> heard;
    Edit->OnDropDown = [&](rtl::TObject*) { heard.push_back(Edit->CalendarOpen() ? "drop:open" : "drop:closed"); };
    Edit->OnCloseUp = [&](rtl::TObject*, bool Accept) {
        heard.push_back(std::string(Accept ? "accept:" : "cancel:") + Edit->EditText() +
                        (Edit->CalendarOpen() ? ":open" : ":closed"));
    };
    MainButton()->SetTag(7);
    Open();
    ui::ClearMessageQueue();
    Key(ui::VK_RIGHT);
    Edit->CloseUp(true);
    int told = 0;
    ui::TMsg m;
    while (ui::PeekMessage(m, Edit->Handle(), WM_DROPDOWNCLOSEDEh, WM_DROPDOWNCLOSEDEh, ui::PM_REMOVE)) {
        ++told;
        EXPECT_EQ(m.wParam, 7u);
    }
    EXPECT_EQ(told, 1);
    EXPECT_EQ(Edit->SelStart(), 0);
    EXPECT_EQ(Edit->SelLength(), 10);
    EXPECT_EQ(heard, (std::vector<std::string>{"drop:closed", "accept:06.03.2024:closed"}));
}

TEST_F(DateMainButtonTest, TheFocusOrAPressElsewhereClosesTheCalendarWithoutAccepting) {
    Bind("at");
    std::vector<bool> closes;
    Edit->OnCloseUp = [&](rtl::TObject*, bool Accept) { closes.push_back(Accept); };
    Open();
    Key(ui::VK_RIGHT);
    Focus(Other);
    EXPECT_FALSE(Edit->CalendarOpen());
    EXPECT_FALSE(Edit->Calendar()->IsWindowVisible());
    EXPECT_EQ(closes, std::vector<bool>{false});
    EXPECT_EQ(Data.F("at")->AsDateTime(), EncodeDate(2024, 3, 5) + EncodeTime(14, 30, 0, 0));

    Open();
    Key(ui::VK_RIGHT);
    ClickAt(Form, Form->ClientWidth() - 10, Form->ClientHeight() - 10);  // clear of the calendar
    EXPECT_FALSE(Edit->CalendarOpen());
    EXPECT_EQ(closes, (std::vector<bool>{false, false}));
    EXPECT_EQ(Edit->Value(), DateV(2024, 3, 5, 14, 30));
}

// The calendar takes the page keys, and End and Home with Ctrl; without Ctrl they move the caret.
// Enter and Esc close it and go no further: neither the form's default nor its cancel button
// hears them.
TEST_F(DateMainButtonTest, TheOpenCalendarTakesItsKeysAndEnterAndEscStayWithIt) {
    auto* ok = rtl::Create<ui::TButton>(Form);
    ok->SetParent(Form);
    ok->SetBounds(300, 10, 60, 24);
    ok->SetDefault(true);
    ok->SetCancel(true);
    int clicks = 0;
    ok->OnClick = [&](rtl::TObject*) { ++clicks; };
    Edit->SetValue(DateV(2024, 3, 5));
    Open();
    Key(ui::VK_NEXT);
    EXPECT_EQ(Edit->Calendar()->Date(), EncodeDate(2024, 4, 5));
    Edit->SetSelStart(3);
    Key(ui::VK_END);
    EXPECT_EQ(Edit->Calendar()->Date(), EncodeDate(2024, 4, 5));
    EXPECT_EQ(Edit->SelStart(), 10);
    ui::KeyInput(ui::VK_CONTROL, true);
    Key(ui::VK_END);
    ui::KeyInput(ui::VK_CONTROL, false);
    Pump();
    EXPECT_EQ(Edit->Calendar()->Date(), EncodeDate(2024, 4, 30));
    EXPECT_EQ(Edit->EditText(), "05.03.2024") << "the value waits for the choice";
    Key(ui::VK_RETURN, '\r');
    EXPECT_FALSE(Edit->CalendarOpen());
    EXPECT_EQ(Edit->Value(), DateV(2024, 4, 30));

    Open();
    Key(ui::VK_PRIOR);
    Key(ui::VK_ESCAPE, '\x1B');
    EXPECT_FALSE(Edit->CalendarOpen());
    EXPECT_EQ(Edit->Value(), DateV(2024, 4, 30));
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(Edit->Focused());
}

TEST_F(DateMainButtonTest, AcceptingADayInAReadOnlyEditorChangesNothing) {
    Edit->SetValue(DateV(2024, 3, 5));
    Edit->SetReadOnly(true);
    std::vector<bool> closes;
    Edit->OnCloseUp = [&](rtl::TObject*, bool Accept) { closes.push_back(Accept); };
    Open();
    Key(ui::VK_RIGHT);
    Key(ui::VK_RETURN, '\r');
    EXPECT_FALSE(Edit->CalendarOpen());
    EXPECT_EQ(closes, std::vector<bool>{true});
    EXPECT_EQ(Edit->Value(), DateV(2024, 3, 5));
}

}  // namespace
