// The edit base's MRU list as the user types, its tool-tips, and the editor hosted in a grid-like
// control.
#include <gtest/gtest.h>

#include "dbedit_fixture.h"
#include "holder_fixture.h"
#include "controls/editors/DBCtrlsEh_Editors.h"
#include "framework/ui/StdCtrls.h"

using namespace editorstest;
using namespace editors;

namespace {

// Copies each string of S into a vector, so a whole list compares in one EXPECT_EQ.
std::vector<std::string> Lines(const rtl::TStrings* S) {
    std::vector<std::string> v;
    for (int i = 0; i < S->Count(); ++i) v.push_back(S->Strings(i));
    return v;
}
using Strings = std::vector<std::string>;

// The MRU list is active and holds three names, the edit is bound to "name" and focused, and the
// form has a default button whose clicks are counted.
class DBEditMRU : public DBEditTest {
protected:
    void SetUp() override {
        DBEditTest::SetUp();
        Ok = rtl::Create<ui::TButton>(Form);
        Ok->SetParent(Form);
        Ok->SetBounds(200, 200, 60, 24);
        // As the default button, Ok would be clicked by an Enter that the editor lets through;
        // OkClicks shows whether Enter got there.
        Ok->SetDefault(true);
        Ok->OnClick = [this](rtl::TObject*) { ++OkClicks; };
        Mru()->SetActive(true);
        // The items are added as Moscow, Kazan, Murmansk; the shown list is sorted, so Kazan comes
        // first when all three show.
        for (const char* s : {"Moscow", "Kazan", "Murmansk"}) Mru()->Items()->Add(s);
        Bind("name");
        FocusEdit();
    }
    TMRUListEh* Mru() { return Edit->MRUList(); }
    bool Open() { return Mru()->DroppedDown(); }
    Strings Shown() { return Lines(Edit->MRUListbox()->Items()); }
    ui::TButton* Ok = nullptr;
    int OkClicks = 0;
};

TEST_F(DBEditMRU, TypingFiltersTheListAndBackspaceToEmptyShowsAll) {
    Type("m");
    ASSERT_TRUE(Open());
    EXPECT_EQ(Shown(), (Strings{"Moscow", "Murmansk"})) << "case-insensitive, sorted";
    EXPECT_TRUE(Edit->MRUListbox()->Visible());
    const ui::TRect r = Edit->MRUListbox()->BoundsRect();
    // The list's top edge equals the screen point of the edit's client bottom, so it opens just
    // below the text.
    EXPECT_EQ(r.Top, Edit->ClientToScreen(ui::Point(0, Edit->ClientHeight())).Y) << "under the text";
    EXPECT_EQ(Edit->MRUListbox()->Items()->Count(), 2);
    Type("o");
    EXPECT_EQ(Shown(), Strings{"Moscow"});
    // "mox" matches no item, so the list closes; one Backspace back to "mo" opens it again.
    Type("x");
    EXPECT_FALSE(Open()) << "nothing matches";
    Key(ui::VK_BACK);
    EXPECT_TRUE(Open());
    Key(ui::VK_BACK);
    Key(ui::VK_BACK);
    EXPECT_EQ(Edit->Text(), "");
    ASSERT_TRUE(Open()) << "a Backspace that empties the text shows every item";
    EXPECT_EQ(Shown(), (Strings{"Kazan", "Moscow", "Murmansk"}));
}

TEST_F(DBEditMRU, EnterTakesTheSelectedItemWithoutReachingTheDefaultButton) {
    Type("m");
    // Two Down presses leave item 1, Murmansk in the sorted pair, selected.
    Key(ui::VK_DOWN);
    Key(ui::VK_DOWN);
    EXPECT_EQ(Edit->MRUListbox()->ItemIndex(), 1);
    EXPECT_EQ(Edit->Text(), "m") << "list keys do not move the caret";
    // The list takes Enter: the text becomes Murmansk, its 8 characters are selected, and the
    // default button gets no click.
    Key(ui::VK_RETURN);
    EXPECT_FALSE(Open());
    EXPECT_FALSE(Edit->MRUListbox()->Visible());
    EXPECT_EQ(Edit->Text(), "Murmansk");
    EXPECT_EQ(OkClicks, 0);
    EXPECT_EQ(ui::GetFocus(), Edit->Handle());
    EXPECT_EQ(Edit->SelLength(), 8) << "the taken text is selected";
    FocusOther();
    EXPECT_EQ(F("name")->AsString(), "Murmansk");
}

TEST_F(DBEditMRU, EscClosesWithoutTakingAndKeepsTheTypedText) {
    Type("ka");
    ASSERT_TRUE(Open());
    Key(ui::VK_DOWN);
    // Esc after Down closes the list without taking the highlighted Kazan.
    Key(ui::VK_ESCAPE);
    EXPECT_FALSE(Open());
    EXPECT_EQ(Edit->Text(), "ka") << "the Esc the list took does not also reload the field";
    Key(ui::VK_ESCAPE);
    EXPECT_EQ(Edit->Text(), "Anna") << "the next Esc does";
}

// Codes that are list keys as key downs are ordinary characters too.
TEST_F(DBEditMRU, CharactersWithListKeyCodesAreTypedWhileTheListIsOpen) {
    Type("m");
    ASSERT_TRUE(Open());
    Type("(&!");
    EXPECT_EQ(Edit->Text(), "m(&!");
}

TEST_F(DBEditMRU, AKeyWaitingInTheQueueClosesTheListInsteadOfFillingIt) {
    Type("m");
    ASSERT_TRUE(Open());
    // A key down is posted to the edit's queue before the list is asked to open; finding it
    // waiting, OpenList closes the list instead.
    ui::PostMessage(Edit->Handle(), ui::WM_KEYDOWN, 'U', 1);
    Mru()->OpenList();
    EXPECT_FALSE(Open());
    // Pump delivers the posted key.
    Pump();
}

TEST_F(DBEditMRU, TheWrittenTextJoinsTheListAndLeavingClosesIt) {
    // "Omsk" matches no item, so no list opens; leaving the edit writes the text, and the list
    // appends it while AutoAdd is not switched off.
    Type("Omsk");
    EXPECT_FALSE(Open());
    FocusOther();
    EXPECT_EQ(Lines(Mru()->Items()).back(), "Omsk");

    FocusEdit();
    Type("k");
    ASSERT_TRUE(Open());
    FocusOther();
    EXPECT_FALSE(Open()) << "losing the focus closes it";
    // Leaving while the list was open still writes "k" to the field.
    EXPECT_EQ(F("name")->AsString(), "k");

    // With AutoAdd off, writing "Tver" leaves "k" as the last item.
    Mru()->SetAutoAdd(false);
    FocusEdit();
    Type("Tver");
    FocusOther();
    EXPECT_EQ(Lines(Mru()->Items()).back(), "k");
}

TEST_F(DBEditMRU, AClickInTheListTakesTheItemUnderIt) {
    Type("m");
    ASSERT_TRUE(Open());
    TMRUListboxEh* lb = Edit->MRUListbox();
    // Half an item height below the first row's bottom lies in the second row, Murmansk under the
    // filter "m".
    const int h = lb->ItemHeight();
    ui::MouseInput(ui::WM_LBUTTONDOWN, lb->ClientToScreen(ui::Point(5, h + h / 2)));
    Pump();
    ui::MouseInput(ui::WM_LBUTTONUP, lb->ClientToScreen(ui::Point(5, h + h / 2)));
    Pump();
    EXPECT_FALSE(Open());
    EXPECT_EQ(Edit->Text(), "Murmansk");
}

TEST_F(DBEditMRU, CancelModeFromElsewhereAndTheEditorsOwnDropDownCloseIt) {
    Type("m");
    ASSERT_TRUE(Open());
    // CM_CANCELMODE names the control that caused it in LPARAM; with the editor itself the list
    // stays open, with another control it closes.
    Edit->Perform(ui::CM_CANCELMODE, 0, reinterpret_cast<ui::LPARAM>(Edit));
    EXPECT_TRUE(Open()) << "the editor's own cancel mode keeps it";
    Edit->Perform(ui::CM_CANCELMODE, 0, reinterpret_cast<ui::LPARAM>(Other));
    EXPECT_FALSE(Open());
    Type("u");
    ASSERT_TRUE(Open());
    // Opening the editor's own drop-down closes the MRU list and keeps the typed "mu".
    Edit->DropDown();
    EXPECT_FALSE(Open());
    EXPECT_EQ(Edit->Text(), "mu");
}

// The editor's own filter: a case-sensitive list keeps only items that begin with the text as
// typed, and the filter event hears of each item from the editor.
TEST_F(DBEditMRU, TheEditorsFilterHonoursCaseAndNamesItselfToTheEvent) {
    // A lowercase "moscow" is added, so the case-sensitive filter has an item to leave out.
    Mru()->Items()->Add("moscow");
    Mru()->SetCaseSensitive(true);
    std::vector<rtl::TObject*> senders;
    Mru()->OnFilterItem = [&](rtl::TObject* Sender, bool& Accept) {
        senders.push_back(Sender);
        if (Accept && senders.size() == 1) Accept = false;  // the first match is refused
    };
    // "M" runs the filter over all four items; the event refuses only on its first call, which
    // falls on Moscow, and lowercase moscow fails the case-sensitive match, so only Murmansk is
    // left.
    Type("M");
    ASSERT_TRUE(Open());
    EXPECT_EQ(Shown(), Strings{"Murmansk"});
    ASSERT_EQ(senders.size(), 4u);
    EXPECT_EQ(senders.front(), Edit);
}

TEST_F(DBEditMRU, AnInactiveListNeverOpens) {
    Mru()->SetActive(false);
    Type("m");
    EXPECT_FALSE(Open());
}

// ---------------------------------------------------------------------------------------------
// Tool-tips

TEST_F(DBEditTest, TooltipsShowTheWholeTextOnlyWhenItDoesNotFit) {
    // With Tooltips on, the control's own ShowHint flag is set while the editor's ShowHint stays
    // false, keeping the user's setting apart.
    Edit->SetTooltips(true);
    EXPECT_TRUE(Edit->ui::TControl::ShowHint()) << "the control's own flag follows Tooltips";
    EXPECT_FALSE(Edit->ShowHint());
    auto ask = [&](ui::THintInfo& Info) {
        return Edit->Perform(ui::CM_HINTSHOW, 0, reinterpret_cast<ui::LPARAM>(&Info));
    };

    // 60 'w' characters are wider than the edit, so the hint takes the whole text in place of the
    // plain hint, sits at the edit's bottom-left on screen and carries the editor's font in
    // HintData.
    Edit->SetText(AnsiString(60, 'w'));
    ui::THintInfo info;
    info.HintStr = "plain hint";
    EXPECT_EQ(ask(info), 0);
    EXPECT_EQ(info.HintStr, AnsiString(60, 'w'));
    EXPECT_EQ(info.HintPos, Edit->ClientToScreen(ui::Point(0, Edit->Height())));
    EXPECT_EQ(info.HintData, Edit->Font());

    Edit->SetText("fits");
    ui::THintInfo small;
    // A nonzero result means no hint: the short text fits and the user's ShowHint is still off.
    EXPECT_NE(ask(small), 0) << "no hint without the user's ShowHint";
    Edit->SetShowHint(true);
    Edit->SetHint("plain hint");
    ui::THintInfo plain;
    plain.HintStr = "plain hint";
    // Once the user's ShowHint is on and the text fits, the plain hint passes unchanged.
    EXPECT_EQ(ask(plain), 0);
    EXPECT_EQ(plain.HintStr, "plain hint");

    Edit->SetShowHint(false);
    Edit->SetTooltips(false);
    EXPECT_FALSE(Edit->ui::TControl::ShowHint());
}

// Through the application's hints: a text that does not fit shows in the tool-tips window, which
// takes the editor's font to measure and draw it; the next plain hint shows in the plain window.
TEST_F(DBEditTest, ATooltipIsMeasuredAndDrawnInTheEditorsFont) {
    Edit->SetTooltips(true);
    // A height of -20 is not the other edit's font height, so the test can tell which font a hint
    // window took.
    Edit->Font()->SetHeight(-20);
    Edit->SetText(AnsiString(40, 'w'));
    Other->SetShowHint(true);
    Other->SetHint("other");
    const auto hintAt = [&](ui::TControl* C) {
        ui::MouseInput(ui::WM_MOUSEMOVE, At(C, 3, 3));
        Pump();
        // Advancing the test clock by the hint pause lets the hint show without real waiting.
        Clock.Advance(ui::Application()->HintPause());
        Pump();
        ui::THintWindow* hint = ui::Application()->HintWindow();
        EXPECT_TRUE(hint && hint->Active()) << C->Name();
        return hint;
    };
    ui::THintWindow* tip = hintAt(Edit);
    ASSERT_NE(tip, nullptr);
    EXPECT_STREQ(tip->ClassName(), "TToolTipsWindow");
    EXPECT_EQ(tip->Caption(), AnsiString(40, 'w'));
    EXPECT_EQ(tip->Font()->Height(), -20);
    EXPECT_GE(tip->ClientHeight(), tip->MeasureTextExtent("w").cy) << "measured in that font";
    EXPECT_EQ(tip->BoundsRect().TopLeft(), Edit->ClientToScreen(ui::Point(0, Edit->Height())));
    tip->Repaint();
    // The window's surface records its drawing; the last text operation shows the font the caption
    // was drawn in.
    auto* rec = static_cast<ui::TRecordingSurface*>(tip->Surface());
    ASSERT_NE(rec, nullptr);
    const auto texts = rec->OfKind(ui::TDrawOp::Text);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back()->Font.Height, -20) << "and drawn in it";

    // The tool-tip hangs over the other edit: it goes before the mouse moves there.
    ui::Application()->HideHint();
    ui::THintWindow* plain = hintAt(Other);
    ASSERT_NE(plain, nullptr);
    EXPECT_STREQ(plain->ClassName(), "THintWindow");
    EXPECT_NE(plain->Font()->Height(), -20);
    ui::Application()->HideHint();
}

// ---------------------------------------------------------------------------------------------
// Hosting

class DBEditHosted : public DBEditTest {
protected:
    // A holder control sits on the form with a second editor parented to and hosted by it; the
    // holder starts with the focus.
    void SetUp() override {
        DBEditTest::SetUp();
        Holder = rtl::Create<TTestHolder>(Form);
        Holder->SetBounds(10, 120, 300, 150);
        Holder->SetParent(Form);
        Hosted = rtl::Create<TDBEditEh>(Form);
        Hosted->SetParent(Holder);
        Hosted->SetInplaceEditHolder(Holder);
        Holder->SetFocus();
        Pump();
    }
    TTestHolder* Holder = nullptr;
    TDBEditEh* Hosted = nullptr;
};

// Only the host shows a hosted editor: made visible by its own property it stays hidden until the
// host places it in a cell.
TEST_F(DBEditHosted, VisibleSetOnAHostedEditorWaitsForTheHostToPlaceIt) {
    // Unhosting, hiding and hosting again leaves the editor hidden under its host before Visible
    // is set.
    Hosted->SetInplaceEditHolder(nullptr);
    Hosted->SetVisible(false);
    Hosted->SetInplaceEditHolder(Holder);
    Hosted->SetVisible(true);
    Pump();
    EXPECT_FALSE(Hosted->Visible());
    EXPECT_FALSE(Hosted->IsWindowVisible());

    // Giving bounds is the host placing it in a cell, which shows it at exactly those bounds.
    Hosted->SetEditorBounds(ui::Rect(20, 30, 120, 50));
    EXPECT_TRUE(Hosted->Visible());
    EXPECT_EQ(Hosted->BoundsRect(), ui::Rect(20, 30, 120, 50));
}

TEST_F(DBEditHosted, AHolderWithoutTheInterfaceIsRefused) {
    // A TEdit lacks the holder interface, so SetInplaceEditHolder throws with
    // InplaceEditHolderMismatch and the edit stays unhosted.
    auto* panel = rtl::Create<ui::TEdit>(Form);
    try {
        Edit->SetInplaceEditHolder(panel);
        // Reached only if no exception was thrown.
        FAIL();
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(std::string(e.Message()), InplaceEditHolderMismatch);
    }
    EXPECT_FALSE(Edit->Hosted());
}

TEST_F(DBEditHosted, PlacedInACellItTakesTheFocusFromItsHolderAndHandsItBackWhenHidden) {
    Hosted->SetEditorBounds(ui::Rect(20, 30, 120, 50));
    EXPECT_TRUE(Hosted->Visible());
    EXPECT_EQ(Hosted->BoundsRect(), ui::Rect(20, 30, 120, 50));
    EXPECT_EQ(ui::GetFocus(), Hosted->Handle()) << "the holder had the focus";
    EXPECT_EQ(Form->ActiveControl(), Holder) << "the form keeps the holder as its active control";

    // Empty bounds hide the editor and give the focus back to the holder.
    Hosted->SetEditorBounds(ui::TRect());
    EXPECT_FALSE(Hosted->Visible());
    EXPECT_EQ(ui::GetFocus(), Holder->Handle());

    Hosted->SetEditorBounds(ui::Rect(20, 60, 120, 80));
    Hosted->SetVisible(false);
    EXPECT_FALSE(Hosted->Visible());
    EXPECT_EQ(ui::GetFocus(), Holder->Handle());
    Hosted->SetFocus();
    EXPECT_EQ(ui::GetFocus(), Holder->Handle()) << "a hidden hosted editor does not take the focus";
}

TEST_F(DBEditHosted, AClickOnTheCellAndOneOnTheEditorMakeADoubleClick) {
    Hosted->SetEditorBounds(ui::Rect(20, 30, 120, 50));
    int dbl = 0;
    Hosted->OnDblClick = [&](rtl::TObject*) { ++dbl; };
    const ui::TPoint p = Hosted->ClientToScreen(ui::Point(10, 5));
    // The holder's last press is 2 pixels right and 1 up from the editor's, 100 ms earlier, within
    // the limits, so the editor's press counts as the second click.
    Holder->LastDown = ui::Point(p.X + 2, p.Y - 1);
    Holder->LastTime = static_cast<int>(rtl::GetTickCount());
    Clock.Advance(100);
    ui::MouseInput(ui::WM_LBUTTONDOWN, p);
    Pump();
    ui::MouseInput(ui::WM_LBUTTONUP, p);
    Pump();
    EXPECT_EQ(dbl, 1);

    ui::ResetDoubleClick();
    Holder->LastTime = static_cast<int>(rtl::GetTickCount());
    // One millisecond past the double-click time the presses no longer pair.
    Clock.Advance(ui::GetDoubleClickTime() + 1);
    ui::MouseInput(ui::WM_LBUTTONDOWN, p);
    Pump();
    ui::MouseInput(ui::WM_LBUTTONUP, p);
    Pump();
    EXPECT_EQ(dbl, 1) << "too late for a double click";
}

// The cell's press and the editor's press pair up within the system's double-click time and
// distance, the limits included.
TEST_F(DBEditHosted, TheDoubleClickPairKeepsToTheSystemLimits) {
    Hosted->SetEditorBounds(ui::Rect(20, 30, 120, 50));
    int dbl = 0;
    Hosted->OnDblClick = [&](rtl::TObject*) { ++dbl; };
    const ui::TPoint p = Hosted->ClientToScreen(ui::Point(10, 5));
    const int cx = ui::GetSystemMetrics(ui::SM_CXDOUBLECLK), cy = ui::GetSystemMetrics(ui::SM_CYDOUBLECLK);
    const int time = static_cast<int>(ui::GetDoubleClickTime());
    const struct {
        int Dx, Dy, Wait;
        bool Double;
    } cases[] = {{cx, -cy, time, true}, {cx + 1, 0, 10, false}, {0, -(cy + 1), 10, false}, {-cx, cy, 10, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Dx << ',' << c.Dy << " after " << c.Wait);
        ui::ResetDoubleClick();
        Holder->LastDown = ui::Point(p.X + c.Dx, p.Y + c.Dy);
        Holder->LastTime = static_cast<int>(rtl::GetTickCount());
        Clock.Advance(c.Wait);
        const int before = dbl;
        ui::MouseInput(ui::WM_LBUTTONDOWN, p);
        Pump();
        ui::MouseInput(ui::WM_LBUTTONUP, p);
        Pump();
        EXPECT_EQ(dbl - before, c.Double ? 1 : 0);
        // Waiting past the double-click time keeps one case's press from pairing with the next
        // case's.
        Clock.Advance(time + 1);
    }
}

// Moving to another cell closes the editor's own open list, as it closes its MRU list.
TEST_F(DBEditHosted, MovedToAnotherCellItsOwnListCloses) {
    auto* combo = rtl::Create<TDBComboBoxEh>(Form);
    combo->SetParent(Holder);
    for (const char* item : {"one", "two", "three"}) combo->Items()->Add(item);
    // The combo box is hosted by the same holder, placed in a cell and focused before its list
    // opens.
    combo->SetInplaceEditHolder(Holder);
    combo->SetEditorBounds(ui::Rect(20, 90, 120, 110));
    Focus(combo);
    combo->DropDown();
    Pump();
    ASSERT_TRUE(combo->ListOpen());
    // New bounds mean another cell: the list closes and its popup hides, while the combo keeps the
    // focus.
    combo->SetEditorBounds(ui::Rect(20, 60, 120, 80));
    EXPECT_FALSE(combo->ListOpen());
    EXPECT_FALSE(combo->PopupList()->IsWindowVisible());
    EXPECT_EQ(ui::GetFocus(), combo->Handle());
}

TEST_F(DBEditHosted, TheHolderSeesKeysFirstAndDecidesReadOnlyTabsAndEnter) {
    Hosted->SetEditorBounds(ui::Rect(20, 30, 120, 50));
    std::vector<uint16_t> own;
    Hosted->OnKeyDown = [&](rtl::TObject*, uint16_t& Key, ui::TShiftState) { own.push_back(Key); };
    // The holder consumes F2: both codes, 113 for F2 and 114 for F3, reach the holder first, and
    // only F3 goes on to the editor's OnKeyDown.
    Holder->EatKey = ui::VK_F2;
    Key(ui::VK_F2);
    Key(ui::VK_F3);
    EXPECT_EQ(Holder->Keys, (Strings{"down:113", "down:114"}));
    EXPECT_EQ(own, std::vector<uint16_t>{ui::VK_F3}) << "a consumed key stops at the holder";

    // With a field edit begun the window is writable; once the holder cannot modify,
    // UpdateControlReadOnly makes it read-only.
    Hosted->DataLink()->BeginFieldEdit();
    EXPECT_FALSE(Hosted->WindowReadOnly());
    Holder->CanModify = false;
    Hosted->UpdateControlReadOnly();
    EXPECT_TRUE(Hosted->WindowReadOnly());

    // WM_GETDLGCODE includes DLGC_WANTTAB only when the holder's DlgCode does.
    EXPECT_EQ(Hosted->Perform(ui::WM_GETDLGCODE) & ui::DLGC_WANTTAB, 0u);
    Holder->DlgCode = ui::DLGC_WANTTAB;
    EXPECT_NE(Hosted->Perform(ui::WM_GETDLGCODE) & ui::DLGC_WANTTAB, 0u);
    EXPECT_NE(Hosted->Perform(ui::CM_WANTSPECIALKEY, ui::VK_RETURN), 0) << "a hosted editor wants Enter";
    EXPECT_EQ(Edit->Perform(ui::CM_WANTSPECIALKEY, ui::VK_RETURN), 0);

    // Clearing the holder ends hosting.
    Hosted->SetInplaceEditHolder(nullptr);
    EXPECT_FALSE(Hosted->Hosted());
}

}  // namespace
