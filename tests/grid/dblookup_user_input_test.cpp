// The lookup combo box driven as a user drives it: keys, characters, the clipboard, the wheel and
// the mouse go through the message queue; the drop-down's events, its closing when the focus or
// the mouse goes elsewhere, and its size grip.
#include <gtest/gtest.h>

#include <functional>

#include "controls/grid/DBLookupEh.h"
#include "controls/grid/DBLookupGridsEh.h"
#include "framework/ui/Clipbrd.h"
#include "framework/ui/ExtCtrls.h"
#include "tests/grid/lookup_combo_fixture.h"
#include "tests/support/editorform_fixture.h"

using namespace grid;
using rtl::AnsiString;
using rtl::Variant;

namespace {

class LookupUserInputTest : public gridtest::LookupComboFormTest {
protected:
    // Ctrl+V with Text on the clipboard.
    void Paste(const char* Text) {
        // The clipboard is filled before the keystrokes so the control reads the new text when it
        // handles Ctrl+V; 22 is the control character that Ctrl+V produces, sent along with the
        // virtual key.
        ui::Clipboard()->SetAsText(Text);
        ui::KeyInput(ui::VK_CONTROL, true);
        Key('V', 22);
        ui::KeyInput(ui::VK_CONTROL, false);
        Pump();
    }
    // Each half of the click is pumped on its own, so the control handles the press before the
    // release arrives. The press is what opens or closes the drop-down.
    void Click(ui::TControl* C, int X, int Y) {
        ui::MouseInput(ui::WM_LBUTTONDOWN, At(C, X, Y));
        Pump();
        ui::MouseInput(ui::WM_LBUTTONUP, At(C, X, Y));
        Pump();
    }
};

TEST_F(LookupUserInputTest, BackspaceInTheListStyleWidensTheSelectionAndNeverChangesTheKey) {
    Bind();
    Data.DS->Last();  // no key yet
    Focus(Combo);
    Type("a");
    ASSERT_EQ(Selected(), "lpha");
    struct TStep {
        const char* Name;
        const char* Selected;
    };
    // Each backspace in the list style only moves the start of the selection back one letter. From
    // "lpha" it grows to the whole "Alpha". Once everything is selected it starts over at the last
    // letter, "a", then grows to "ha". The text and key 1 stay the same throughout.
    for (const TStep s : {TStep{"one more letter towards the start", "Alpha"},
                          TStep{"all selected: only the last letter", "a"}, TStep{"and on", "ha"}}) {
        Key(ui::VK_BACK, '\b');
        EXPECT_EQ(Combo->EditText(), "Alpha") << s.Name;
        EXPECT_EQ(Selected(), s.Selected) << s.Name;
        EXPECT_EQ(Combo->KeyValue(), Variant(1)) << s.Name;
    }
}

TEST_F(LookupUserInputTest, FreeTextTypedIntoABoundComboCompletesFromTheList) {
    Bind();
    Combo->SetStyle(csDropDownEh);
    Data.DS->Last();
    Focus(Combo);
    // On a record with no key, "al" completes to Alpha, the first match, and selects the part not
    // typed.
    Type("al");
    EXPECT_EQ(Combo->EditText(), "Alpha");
    EXPECT_EQ(Selected(), "pha");
    EXPECT_EQ(Combo->KeyValue(), Variant(1));
    // The typed letters replace the selected completion: "alpi" matches only Alpine, so the key
    // moves to 2 with "ne" selected.
    Type("pi");
    EXPECT_EQ(Combo->EditText(), "Alpine");
    EXPECT_EQ(Selected(), "ne");
    EXPECT_EQ(Combo->KeyValue(), Variant(2));
    // Leaving the combo writes the picked key into the bound field src.
    Focus(Other);
    EXPECT_EQ(Data.F("src")->AsInteger(), 2);
}

TEST_F(LookupUserInputTest, PastingIntoTheListStyleSearchesTheClipboardText) {
    Bind();
    Data.DS->Last();
    Focus(Combo);
    // The pasted text is searched as typed text would be: "gam" finds Gamma, key 4.
    Paste("gam");
    EXPECT_EQ(Combo->EditText(), "Gamma");
    EXPECT_EQ(Combo->KeyValue(), Variant(4));
}

TEST_F(LookupUserInputTest, TheWheelOverTheClosedComboStepsThroughTheList) {
    Bind();
    Focus(Combo);
    ASSERT_EQ(Combo->EditText(), "Alpine");
    // A delta of -120 is one wheel notch down; the point lies inside the closed combo's text area.
    ui::MouseWheelInput(-120, At(Combo, 20, 10));
    Pump();
    EXPECT_EQ(Combo->EditText(), "Beta") << "wheel down: the next record";
    // From Beta it takes two notches up to pass Alpine and reach Alpha, which shows each notch
    // moves one record.
    ui::MouseWheelInput(120, At(Combo, 20, 10));
    ui::MouseWheelInput(120, At(Combo, 20, 10));
    Pump();
    EXPECT_EQ(Combo->EditText(), "Alpha") << "wheel up: the previous record";
    EXPECT_EQ(Combo->KeyValue(), Variant(1));
    // Once read-only, a further notch down must leave key 1 in place.
    Combo->SetReadOnly(true);
    ui::MouseWheelInput(-120, At(Combo, 20, 10));
    Pump();
    EXPECT_EQ(Combo->KeyValue(), Variant(1)) << "read-only: the wheel changes nothing";
}

TEST_F(LookupUserInputTest, AnUpDownButtonStepsThroughTheList) {
    Bind();
    Combo->EditButton()->SetStyle(editors::ebsUpDownEh);
    Pump();
    Focus(Combo);
    ASSERT_EQ(Combo->EditText(), "Alpine");
    ui::TControl* b = Combo->ButtonControls().front().EditButtonControl;
    // Height() - 2 lands in the button's lower half; the later y of 1 lands in its upper half.
    Click(b, b->Width() / 2, b->Height() - 2);
    EXPECT_EQ(Combo->EditText(), "Beta") << "the lower half: the next record";
    Click(b, b->Width() / 2, 1);
    Click(b, b->Width() / 2, 1);
    EXPECT_EQ(Combo->EditText(), "Alpha") << "the upper half: the previous record";
    // Stepping with the up-down button never opens the list.
    EXPECT_FALSE(Combo->ListVisible());
}

TEST_F(LookupUserInputTest, TheDropDownEventsFireAndLeavingTheComboClosesWithoutAccepting) {
    Bind();
    std::vector<std::string> events;
    Combo->OnDropDown = [&](rtl::TObject*) { events.push_back("drop"); };
    Combo->OnCloseUp = [&](rtl::TObject*, bool Accept) { events.push_back(Accept ? "accept" : "cancel"); };
    // The panel lies at x 200, outside the combo, and a panel takes no focus, so the press moves
    // the mouse away but not the focus.
    auto* panel = rtl::Create<ui::TPanel>(Form);
    panel->SetBounds(200, 10, 60, 25);
    panel->SetParent(Form);
    struct TCase {
        const char* Name;
        std::function<void()> Leave;
    };
    const TCase cases[] = {
        {"the focus moves on", [&] { Focus(Other); }},
        {"a press on a panel that takes no focus", [&] { Click(panel, 5, 5); }},
        {"a second click on the text",
         [&] {
             // The clock moves on so this click and the one that dropped the list are not read as
             // a double click.
             Clock.Advance(1000);
             Click(Combo, 20, 10);
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Clock.Advance(1000);  // no double click with the last case's
        events.clear();
        Focus(Combo);
        Click(Combo, 20, 10);
        ASSERT_TRUE(Combo->ListVisible()) << "the click that dropped the list leaves it open";
        // Down moves only the open list's highlight, to key 3, while the combo itself keeps key 2.
        Key(ui::VK_DOWN);
        EXPECT_EQ(Combo->DataList()->KeyValue(), Variant(3));
        c.Leave();
        EXPECT_FALSE(Combo->ListVisible());
        // Each way of leaving closes the list with Accept false, and the highlighted key 3 is
        // dropped.
        EXPECT_EQ(events, (std::vector<std::string>{"drop", "cancel"}));
        EXPECT_EQ(Combo->KeyValue(), Variant(2));
        EXPECT_EQ(Combo->EditText(), "Alpine");
    }
    events.clear();
    Focus(Combo);
    // The accepting path for contrast: Enter takes the highlighted row, and OnCloseUp reports
    // true.
    Combo->DropDown();
    Key(ui::VK_DOWN);
    Key(ui::VK_RETURN, '\r');
    EXPECT_EQ(events, (std::vector<std::string>{"drop", "accept"}));
    EXPECT_EQ(Combo->EditText(), "Beta");
    // The handlers capture the local vector by reference. Clearing them stops later events, such
    // as those at form teardown, from reaching it after it is gone.
    Combo->OnDropDown = nullptr;
    Combo->OnCloseUp = nullptr;
}

TEST_F(LookupUserInputTest, TheListStyleShowsTheArrowCursor) {
    Bind();
    // The cursor starts as the I-beam, so reading the arrow afterwards shows the mouse move over
    // the list style set it.
    ui::SetCursorShape(ui::crIBeam);
    ui::MouseInput(ui::WM_MOUSEMOVE, At(Combo, 20, 10));
    Pump();
    EXPECT_EQ(ui::GetCursorShape(), ui::crArrow);
}

TEST_F(LookupUserInputTest, ASizeGripDragIsKeptForTheNextDropDown) {
    // Sixteen more records make the list longer than both the seven rows first shown and the ten
    // it is dragged to, so the record count does not cap the new height.
    for (int i = 0; i < 16; ++i) {
        List.DS->Append();
        List.F("id")->SetAsInteger(100 + i);
        List.F("name")->SetAsString("Item" + std::to_string(i));
        List.DS->Post();
    }
    Bind();
    Combo->DropDownBox()->Sizable = true;
    Focus(Combo);
    Combo->DropDown();
    TPopupDataGridEh* g = Combo->DataList();
    ASSERT_EQ(g->ListRowCount(), 7);
    editors::TSizeGripEh* grip = g->SizeGrip();
    ASSERT_NE(grip, nullptr);
    ASSERT_TRUE(grip->IsWindowVisible());
    const int row = g->GetDataRowHeight();
    // The press lands three pixels inside the grip's lower right corner. The drag adds 60 pixels
    // of width and exactly three data rows of height, so 7 rows become 10.
    const ui::TPoint from = At(grip, grip->Width() - 3, grip->Height() - 3);
    const ui::TPoint to{from.X + 60, from.Y + 3 * row};
    ui::MouseInput(ui::WM_LBUTTONDOWN, from);
    Pump();
    ui::MouseInput(ui::WM_MOUSEMOVE, to);
    Pump();
    ui::MouseInput(ui::WM_LBUTTONUP, to);
    Pump();
    const int width = g->Width();
    EXPECT_GT(width, Combo->Width());
    // Escape closes without accepting, yet the dragged size is already stored in the box's Rows
    // and Width.
    Key(ui::VK_ESCAPE, '\x1B');
    ASSERT_FALSE(Combo->ListVisible());
    EXPECT_EQ(Combo->DropDownBox()->Rows, 10);
    EXPECT_EQ(Combo->DropDownBox()->Width, width);
    // The next drop-down opens at the stored size.
    Combo->DropDown();
    EXPECT_EQ(g->ListRowCount(), 10);
    EXPECT_EQ(g->Width(), width);
    Combo->CloseUp(false);
}

TEST_F(LookupUserInputTest, PressingTheButtonAndDraggingIntoTheListPicksTheRowReleasedOn) {
    Bind();
    Focus(Combo);
    ui::TControl* b = Combo->ButtonControls().front().EditButtonControl;
    // The list opens on the press alone, before any release.
    ui::MouseInput(ui::WM_LBUTTONDOWN, At(b, 4, 4));
    Pump();
    ASSERT_TRUE(Combo->ListVisible());
    TPopupDataGridEh* g = Combo->DataList();
    const int row = g->GetDataRowHeight();
    // 3 * row + row / 2 is the middle of the fourth data row counted from the grid's top. With no
    // titles, that row is Gamma, key 4.
    const ui::TPoint last = At(g, 20, 3 * row + row / 2);
    ui::MouseInput(ui::WM_MOUSEMOVE, last);
    Pump();
    ui::MouseInput(ui::WM_LBUTTONUP, last);
    Pump();
    EXPECT_FALSE(Combo->ListVisible());
    EXPECT_EQ(Combo->KeyValue(), Variant(4));
    EXPECT_EQ(Combo->EditText(), "Gamma");
}

// Over the titles the drag stays the control's; the row it then reaches is picked on release.
TEST_F(LookupUserInputTest, ADragIntoTheListPassesOverItsTitlesToTheRows) {
    BindUnbound();
    Combo->DropDownBox()->ShowTitles = true;
    Focus(Combo);
    const struct {
        const char* From;
        std::function<ui::TPoint()> Press;
    } cases[] = {{"the text", [&] { return At(Combo, 20, 10); }},
                 {"the button", [&] { return At(Combo->ButtonControls().front().EditButtonControl, 4, 4); }}};
    int key = 3;
    for (const auto& c : cases) {
        ui::MouseInput(ui::WM_LBUTTONDOWN, c.Press());
        Pump();
        ASSERT_TRUE(Combo->ListVisible()) << c.From;
        TPopupDataGridEh* g = Combo->DataList();
        // Row 0 is the title row, so the data rows start below its height.
        const int title = g->RowHeights(0);
        const int row = g->GetDataRowHeight();
        const Variant before = Combo->KeyValue();
        // Halfway over the titles the list stays open and the key is unchanged.
        ui::MouseInput(ui::WM_MOUSEMOVE, At(g, 20, title / 2));
        Pump();
        EXPECT_TRUE(Combo->ListVisible()) << c.From;
        EXPECT_EQ(Combo->KeyValue(), before) << c.From;
        // For key 3 this is the middle of the third data row below the titles; the next case aims
        // one row lower, at key 4.
        const ui::TPoint target = At(g, 20, title + (key - 1) * row + row / 2);
        ui::MouseInput(ui::WM_MOUSEMOVE, target);
        Pump();
        ui::MouseInput(ui::WM_LBUTTONUP, target);
        Pump();
        EXPECT_FALSE(Combo->ListVisible()) << c.From;
        EXPECT_EQ(Combo->KeyValue(), Variant(key)) << c.From;
        ++key;
    }
}

// The scroll message has room for 16 bits of the thumb's position: a list longer than that still
// reaches its end when the thumb is dragged to the bottom of the open list's bar.
TEST_F(LookupUserInputTest, TheListsThumbReachesRowsBeyondSixteenBits) {
    // Controls are disabled so the 40000 appends do not refresh attached views on each post, then
    // re-enabled after moving to the first record.
    List.DS->DisableControls();
    for (int i = 0; i < 40000; ++i) {
        List.DS->Append();
        List.DS->FieldByName("id")->SetAsInteger(100 + i);
        List.DS->FieldByName("name")->SetAsString("Row");
        List.DS->Post();
    }
    List.DS->First();
    List.DS->EnableControls();
    BindUnbound();
    Focus(Combo);
    Combo->DropDown();
    Pump();
    ASSERT_TRUE(Combo->ListVisible());
    TPopupDataGridEh* g = Combo->DataList();
    // The vertical bar lies just right of the client area. x is its middle, and y sits just below
    // the top arrow, on the thumb at the top.
    const int arrow = ui::GetSystemMetrics(ui::SM_CXVSCROLL);
    const int x = g->ClientWidth() + arrow / 2;
    // This keeps the press from pairing with an earlier click into a double click.
    ui::ResetDoubleClick();
    ui::MouseInput(ui::WM_LBUTTONDOWN, At(g, x, arrow + 2));
    Pump();
    // The drag ends far below the grid, which pushes the thumb to the bottom of the bar.
    ui::MouseInput(ui::WM_MOUSEMOVE, At(g, x, g->Height() + 100));
    Pump();
    ui::MouseInput(ui::WM_LBUTTONUP, At(g, x, g->Height() + 100));
    Pump();
    EXPECT_GT(List.DS->RecNo(), 32767);
}

TEST_F(LookupUserInputTest, TheOpenListTakesPageKeysAndCtrlHomeAndEnd) {
    Bind();
    Focus(Combo);
    Combo->DropDown();
    TPopupDataGridEh* g = Combo->DataList();
    struct TStep {
        const char* Name;
        uint16_t Key;
        bool Ctrl;
        int ListKey;
    };
    // From key 1, PgDn reaches the last key, 4, as Ctrl+End does; PgUp returns to 1 as Ctrl+Home
    // does.
    for (const TStep s : {TStep{"Ctrl+End", ui::VK_END, true, 4}, TStep{"Ctrl+Home", ui::VK_HOME, true, 1},
                          TStep{"PgDn", ui::VK_NEXT, false, 4}, TStep{"PgUp", ui::VK_PRIOR, false, 1}}) {
        if (s.Ctrl) ui::KeyInput(ui::VK_CONTROL, true);
        Key(s.Key);
        if (s.Ctrl) ui::KeyInput(ui::VK_CONTROL, false);
        Pump();
        EXPECT_TRUE(Combo->ListVisible()) << s.Name;
        EXPECT_EQ(g->KeyValue(), Variant(s.ListKey)) << s.Name;
        EXPECT_EQ(Combo->KeyValue(), Variant(2)) << s.Name << ": the key waits for Enter";
    }
    // Escape closes the list without taking the highlighted key.
    Key(ui::VK_ESCAPE, '\x1B');
}

TEST_F(LookupUserInputTest, AnApplicationTextPicksItsRecordAndAMissIsIgnoredInTheListStyle) {
    Combo->SetListSource(ListSrc);
    Combo->SetKeyField("id");
    Combo->SetListField("name");
    // The match ignores case: "beta" picks Beta, key 3, and the record's own spelling replaces the
    // text.
    Combo->SetText("beta");
    EXPECT_EQ(Combo->KeyValue(), Variant(3));
    EXPECT_EQ(Combo->EditText(), "Beta");
    // In the list style a text that matches no record is ignored: the key and text stay on Beta.
    Combo->SetText("Omega");
    EXPECT_EQ(Combo->KeyValue(), Variant(3));
    EXPECT_EQ(Combo->EditText(), "Beta");
    // In the free-text style the same miss keeps the text and clears the key to null.
    Combo->SetStyle(csDropDownEh);
    Combo->SetText("Omega");
    EXPECT_TRUE(Combo->KeyValue().IsNull());
    EXPECT_EQ(Combo->EditText(), "Omega");
}

TEST_F(LookupUserInputTest, TypingTellsOfAChangedTextOnceAndOfAChangedKey) {
    Bind();
    Data.DS->Last();
    int changes = 0;
    std::vector<Variant> keys;
    Combo->OnChange = [&](rtl::TObject*) { ++changes; };
    Combo->OnKeyValueChanged = [&](rtl::TObject*) { keys.push_back(Combo->KeyValue()); };
    Focus(Combo);
    struct TStep {
        const char* Typed;
        int Changes;
        std::vector<Variant> Keys;
    };
    // On a record with no key, the first letter completes Alpha, giving one text change and key 1
    // reported once.
    const TStep steps[] = {
        {"a", 1, {Variant(1)}},
        {"l", 0, {}},  // the text and the key stay
        {"z", 0, {}},  // no match
    };
    for (const TStep& s : steps) {
        changes = 0;
        keys.clear();
        Type(s.Typed);
        EXPECT_EQ(changes, s.Changes) << s.Typed;
        EXPECT_EQ(keys, s.Keys) << s.Typed;
    }
    changes = 0;
    keys.clear();
    // An empty selection at position 3, after "Alp", so the typed "i" searches "Alpi" and
    // completes Alpine.
    Combo->SetSel(3, 3);
    Type("i");
    EXPECT_EQ(Combo->EditText(), "Alpine");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(keys, std::vector<Variant>{Variant(2)});
    // The form's teardown changes the text again; the counters are gone by then.
    Combo->OnChange = nullptr;
    Combo->OnKeyValueChanged = nullptr;
}

TEST_F(LookupUserInputTest, AWidthOfMinusOneFitsTheDropDownToItsColumns) {
    Bind();
    // A display width of 40 makes the column wider than the combo, so fitting to the columns has
    // to widen the drop-down.
    List.F("name")->SetDisplayWidth(40);
    Combo->DropDownBox()->Width = -1;
    Focus(Combo);
    Combo->DropDown();
    TPopupDataGridEh* g = Combo->DataList();
    EXPECT_GT(g->Width(), Combo->Width());
    EXPECT_EQ(g->ClientWidth(), g->TotalColumnWidth());
    Combo->CloseUp(false);
}

TEST_F(LookupUserInputTest, AKeyWriteTheUpdateRefusesIsUndoneAndRaised) {
    Combo->SetListSource(ListSrc);
    Combo->SetKeyField("id");
    Combo->SetListField("name");
    Combo->SetKeyValue(Variant(3));
    ASSERT_EQ(Combo->EditText(), "Beta");
    // Any key write now raises from the update handler.
    Combo->OnUpdateData = [](rtl::TObject*, bool&) { throw rtl::Exception("refused"); };
    // The exception reaches the caller, and the key and text return to the values they had before
    // the write.
    EXPECT_THROW(Combo->SetKeyValue(Variant(4)), rtl::Exception);
    EXPECT_EQ(Combo->KeyValue(), Variant(3));
    EXPECT_EQ(Combo->EditText(), "Beta");
}

TEST_F(LookupUserInputTest, PasteAndDelOnABoundFreeTextComboStartTheEditAndSearch) {
    Bind();
    Combo->SetStyle(csDropDownEh);
    Data.DS->Last();
    Focus(Combo);
    // The dataset is still browsing, so the paste itself has to put the record into edit.
    ASSERT_EQ(Data.DS->State(), db::dsBrowse);
    Paste("Gamma");
    EXPECT_EQ(Combo->EditText(), "Gamma");
    EXPECT_EQ(Combo->KeyValue(), Variant(4));
    Focus(Other);
    EXPECT_EQ(Data.F("src")->AsInteger(), 4);

    Data.DS->First();  // Alpine
    Focus(Combo);
    ASSERT_EQ(Data.DS->State(), db::dsBrowse);
    // This selects the range from 5 to 6, the final "e" of "Alpine", so Delete leaves "Alpin".
    Combo->SetSel(6, 5);
    Key(ui::VK_DELETE);
    EXPECT_EQ(Combo->EditText(), "Alpin");
    EXPECT_TRUE(Combo->KeyValue().IsNull()) << "no record is called Alpin";
}

TEST_F(LookupUserInputTest, AReadOnlyComboShowsItsListButPicksNothing) {
    Bind();
    Combo->SetReadOnly(true);
    Focus(Combo);
    Click(Combo, 20, 10);
    ASSERT_TRUE(Combo->ListVisible());
    TPopupDataGridEh* g = Combo->DataList();
    const int row = g->GetDataRowHeight();
    // The click on the fourth row and the Enter after it each try to pick Gamma.
    Click(g, 20, 3 * row + row / 2);
    Key(ui::VK_RETURN, '\r');
    EXPECT_FALSE(Combo->ListVisible());
    // Read-only keeps key 2, though the list still opened and closed.
    EXPECT_EQ(Combo->KeyValue(), Variant(2));
    EXPECT_EQ(Combo->EditText(), "Alpine");
    // Down and Delete also leave the key alone and never start an edit of the bound record.
    Key(ui::VK_DOWN);
    Key(ui::VK_DELETE);
    EXPECT_EQ(Combo->KeyValue(), Variant(2));
    EXPECT_EQ(Data.DS->State(), db::dsBrowse);
}

}  // namespace
