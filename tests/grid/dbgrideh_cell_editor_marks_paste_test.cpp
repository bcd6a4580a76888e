// The cell editor's required mark and its column handler, pasting into a lookup cell, and a
// dropped list closed by a cancel-mode notice from another control.
#include <gtest/gtest.h>

#include "framework/ui/Clipbrd.h"
#include "framework/ui/ImgList.h"
#include "framework/ui/Messages.h"
#include "framework/ui/StdCtrls.h"
#include "tests/grid/grid_user_input.h"

namespace gridtest {
namespace {

using ui::TDrawOp;
using ui::TDrawRecord;

// Each test opens the in-place editor with F2 on a column reached by GoTo and drives it with
// simulated keys and mouse input, then reads what the editor shows or what the People data set
// holds.
class CellEditorTest : public DBGridTypingTest {
protected:
    ui::TRecordingSurface* Surface() { return static_cast<ui::TRecordingSurface*>(Form->Surface()); }
    // Red dotted lines drawn inside the editor's window.
    int RequiredMarks(TDBGridInplaceEdit* E) {
        // Clearing first means only the records of this one forced paint are counted; UpdateWindow
        // paints at once instead of waiting for the queue.
        Surface()->Clear();
        E->Invalidate();
        Pump();
        E->UpdateWindow();
        // The recording surface is the form's, so the editor's bounds are moved into form
        // coordinates before the drawn points are tested against them.
        const TPoint o = E->ClientToParent(TPoint{0, 0}, Form);
        const TRect box{o.X, o.Y, o.X + E->Width(), o.Y + E->Height()};
        int n = 0;
        for (const TDrawRecord* r : Surface()->OfKind(TDrawOp::PolyPolyline)) {
            // Both colours go through ColorToRGB so a system colour that resolves to red also
            // matches; a record counts only if its first point lies inside the editor's box.
            if (ui::TColor(ui::ColorToRGB(r->Pen.Color)) != ui::TColor(ui::ColorToRGB(ui::clRed)) ||
                r->Pen.Style != ui::psDot || r->Points.empty())
                continue;
            const TPoint p = r->Points.front();
            n += p.X >= box.Left && p.X < box.Right && p.Y >= box.Top && p.Y < box.Bottom;
        }
        return n;
    }
    void Paste() {
        ui::KeyInput(ui::VK_CONTROL, true);
        // The key press carries character 22, the control code of Ctrl+V ('V' is 86, 86 - 65 + 1 =
        // 22).
        ui::KeyPressInput('V', 22);
        ui::KeyInput(ui::VK_CONTROL, false);
        Pump();
    }
    TDBGridInplaceEdit* OpenCity() {
        ShowFocused({u"id", u"city"});
        GoTo(1);
        Key(ui::VK_F2);
        return Editor();
    }
    // Returns "null" for an empty key, so a missing value and the number zero compare apart.
    std::string Cid() { return F("cid")->IsNull() ? "null" : std::to_string(F("cid")->AsInteger()); }
};

TEST_F(CellEditorTest, TheColumnsHandlerDecidesTheEditorsRequiredMarkEitherWay) {
    ShowFocused({u"id", u"name"});
    GoTo(1);
    Key(ui::VK_F2);
    TDBGridInplaceEdit* e = Editor();
    ASSERT_NE(e, nullptr);
    F("name")->SetRequired(true);
    People.DS->Edit();
    F("name")->Clear();
    Col(1)->SetHighlightRequired(true);
    // The mark needs all three at once: a required field, a null value in edit state, and the
    // column's HighlightRequired.
    EXPECT_EQ(RequiredMarks(e), 1);

    // The handler hears the editor and its text, and may put the mark where the column would not.
    Col(1)->SetHighlightRequired(false);
    EXPECT_EQ(RequiredMarks(e), 0);
    rtl::TObject* sender = nullptr;
    bool want = true;
    Col(1)->OnCheckDrawRequiredState = [&](rtl::TObject* Sender, const AnsiString&, bool& DrawState) {
        sender = Sender;
        DrawState = want;
    };
    // With want set, the handler draws the mark although the column has HighlightRequired off, and
    // the sender it hears is the editor, not the column.
    EXPECT_EQ(RequiredMarks(e), 1);
    EXPECT_EQ(sender, e);
    Col(1)->SetHighlightRequired(true);
    want = false;
    // The reverse case: the handler's false wins over the column's HighlightRequired.
    EXPECT_EQ(RequiredMarks(e), 0);
    // Restores the field's required flag.
    F("name")->SetRequired(false);
}

TEST_F(CellEditorTest, PastingIntoALookupCellCompletesFromTheListOrTakesANewTextOnlyWhenAllowed) {
    TDBGridInplaceEdit* e = OpenCity();
    ASSERT_EQ(e->EditStyle(), cesDataList);
    ui::Clipboard()->SetAsText(Cyr("ту"));
    e->SelectAll();
    Paste();
    // Two pasted letters complete to the four-letter list entry, and the completed tail is left
    // selected: SelStart 2, SelLength 2.
    EXPECT_EQ(e->Text(), Cyr("Тула"));
    EXPECT_EQ(e->SelStart(), 2);
    EXPECT_EQ(e->SelLength(), 2);
    Key(ui::VK_RETURN);
    EXPECT_EQ(Cid(), "1");

    // Not in the list: refused without OnNotInList.
    Key(ui::VK_F2);
    ASSERT_TRUE(e->EditVisible());
    ui::Clipboard()->SetAsText("xyz");
    e->SelectAll();
    Paste();
    // With no OnNotInList handler the pasted text is refused, so both the text and the stored key
    // stay.
    EXPECT_EQ(e->Text(), Cyr("Тула"));
    EXPECT_EQ(Cid(), "1");

    // An empty handler is enough for the new text to stand; with no list entry behind it the edit
    // value is null.
    Col(1)->OnNotInList = [](rtl::TObject*, const AnsiString&, bool&) {};
    e->SelectAll();
    Paste();
    EXPECT_EQ(e->Text(), "xyz");
    EXPECT_TRUE(Grid->EditValue().IsNull());
}

TEST_F(CellEditorTest, ACancelModeFromAnotherControlClosesTheDroppedListWithoutTakingItsRow) {
    auto* other = rtl::Create<ui::TButton>(Form);
    other->SetBounds(10, 170, 60, 20);
    other->SetParent(Form);
    TDBGridInplaceEdit* e = OpenCity();
    // Ctrl+Enter drops the lookup list here; the Down key then moves to the next list row.
    ui::KeyInput(ui::VK_CONTROL, true);
    ui::KeyPressInput(ui::VK_RETURN, '\n');
    ui::KeyInput(ui::VK_CONTROL, false);
    Pump();
    ASSERT_TRUE(e->ListVisible());
    Key(ui::VK_DOWN);
    // From the list itself the notice changes nothing.
    e->Perform(ui::CM_CANCELMODE, 0, reinterpret_cast<ui::LPARAM>(e->ActiveList()));
    EXPECT_TRUE(e->ListVisible());
    e->Perform(ui::CM_CANCELMODE, 0, reinterpret_cast<ui::LPARAM>(other));
    EXPECT_FALSE(e->ListVisible());
    // The text keeps the row the Down key reached, and the later Enter writes that row's key, 2.
    EXPECT_EQ(e->Text(), Cyr("Орёл"));
    Key(ui::VK_RETURN);
    EXPECT_EQ(Cid(), "2");
}


// The flag column as a key list: Yes, No, Maybe for 1, 0, 2.
class KeyListEditorTest : public CellEditorTest {
protected:
    // The pick list and key list pair up by position: Yes is stored as 1, No as 0, Maybe as 2.
    TDBGridInplaceEdit* OpenFlag() {
        ShowFocused({u"id", u"flag"});
        Col(1)->PickList()->SetCommaText("Yes,No,Maybe");
        Col(1)->KeyList()->SetCommaText("1,0,2");
        GoTo(1);
        Key(ui::VK_F2);
        return Editor();
    }
    std::string Flag() { return F("flag")->IsNull() ? "null" : std::string(F("flag")->AsString()); }
    // A press and release on the upper or lower half of the editor's main button.
    void PressMainButton(TDBGridInplaceEdit* E, bool Bottom) {
        // The press lands mid-width, one pixel below the top or two above the bottom;
        // ResetDoubleClick keeps two presses in a row from being taken as a double click.
        editors::TEditButtonControlEh* b = E->ButtonControls().front().Button;
        const TPoint p = b->ClientToScreen(TPoint{b->Width() / 2, Bottom ? b->Height() - 2 : 1});
        ui::ResetDoubleClick();
        ui::MouseInput(ui::WM_LBUTTONDOWN, p);
        Pump();
        ui::MouseInput(ui::WM_LBUTTONUP, p);
        Pump();
    }
};

TEST_F(KeyListEditorTest, WithOnNotInListBackspaceAndDeleteEditTheTextAndTheOpenListFollows) {
    std::vector<AnsiString> asked;
    TDBGridInplaceEdit* e = OpenFlag();
    Col(1)->OnNotInList = [&](rtl::TObject*, const AnsiString& Text, bool&) { asked.push_back(Text); };
    ASSERT_EQ(e->Text(), "Yes");
    AltKey(ui::VK_DOWN);
    ASSERT_TRUE(e->ListVisible());
    ASSERT_EQ(e->PickListBox()->ItemIndex(), 0);
    e->SetSel(3, 3);
    // Backspace at the end drops the "s", puts the data set into edit, and clears the list's
    // selection, since "Ye" is no whole entry.
    ui::KeyPressInput(ui::VK_BACK, '\b');
    Pump();
    EXPECT_EQ(e->Text(), "Ye");
    EXPECT_EQ(e->CaretPos(), 2);
    EXPECT_EQ(People.DS->State(), db::dsEdit);
    EXPECT_EQ(Grid->FEditText, "Ye");
    EXPECT_EQ(e->PickListBox()->ItemIndex(), -1);
    // Typing completes again, and the list selects the entry.
    Type("s");
    EXPECT_EQ(e->Text(), "Yes");
    EXPECT_EQ(e->PickListBox()->ItemIndex(), 0);
    // Delete takes the character after the caret.
    e->SetSel(0, 0);
    Key(ui::VK_DELETE);
    EXPECT_EQ(e->Text(), "es");
    EXPECT_EQ(e->CaretPos(), 0);
    Key(ui::VK_ESCAPE);
    Key(ui::VK_RETURN);
    // The handler is asked once, with the text left at Enter; it leaves the flag it receives as it
    // came, and the field ends null.
    EXPECT_EQ(asked, (std::vector<AnsiString>{"es"}));
    EXPECT_EQ(Flag(), "null");
}

TEST_F(KeyListEditorTest, TheLowerUpDownButtonStepsForwardThroughAListButDownThroughNumbers) {
    TDBGridInplaceEdit* e = OpenFlag();
    Col(1)->SetButtonStyle(cbsUpDown);
    Grid->InvalidateEditor();
    Pump();
    ASSERT_EQ(e->EditStyle(), cesUpDown);
    // On a list the lower half steps forward from Yes to No, giving key 0; the upper half steps
    // back to Yes, giving key 1.
    PressMainButton(e, true);
    EXPECT_EQ(Flag(), "0");
    PressMainButton(e, false);
    EXPECT_EQ(Flag(), "1");
    Key(ui::VK_ESCAPE);
    Key(ui::VK_ESCAPE);

    // A number typed before the step is written first, then stepped.
    Col(0)->SetButtonStyle(cbsUpDown);
    GoTo(0);
    Key(ui::VK_F2);
    ASSERT_EQ(e->EditStyle(), cesUpDown);
    e->SelectAll();
    Type("41");
    // The typed 41 is written first, so the upper half gives 42 and two lower presses then give
    // 40.
    PressMainButton(e, false);
    EXPECT_EQ(F("id")->AsInteger(), 42);
    PressMainButton(e, true);
    PressMainButton(e, true);
    EXPECT_EQ(F("id")->AsInteger(), 40);
}

TEST_F(CellEditorTest, CtrlEnterClicksTheEllipsisButtonAndTypesNothing) {
    ShowFocused({u"id", u"name"});
    Col(1)->SetButtonStyle(cbsEllipsis);
    int clicks = 0;
    Grid->OnEditButtonClick = [&](rtl::TObject*) { ++clicks; };
    GoTo(1);
    Key(ui::VK_F2);
    TDBGridInplaceEdit* e = Editor();
    ASSERT_EQ(e->EditStyle(), cesEllipsis);
    ui::KeyInput(ui::VK_CONTROL, true);
    ui::KeyPressInput(ui::VK_RETURN, '\n');
    ui::KeyInput(ui::VK_CONTROL, false);
    Pump();
    // Exactly one click and an unchanged text: the Ctrl+Enter keystroke is not typed into the
    // cell, and the data set stays in browse.
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(e->Text(), Cyr("Анна"));
    EXPECT_EQ(People.DS->State(), db::dsBrowse);
}

TEST_F(CellEditorTest, AnImageBesideTheTextIsKeptOutOfTheTextAndShowsTheArrow) {
    ShowFocused({u"id", u"name"});
    auto* images = ui::TCustomImageList::CreateSize(16, 16, Form);
    Col(0)->SetImageList(images);
    Col(0)->SetShowImageAndText(true);
    GoTo(0);
    Key(ui::VK_F2);
    TDBGridInplaceEdit* e = Editor();
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->Text(), "10");
    // The text starts past the 16-pixel image plus its margins: 2 + 16 + 5 = 23.
    EXPECT_EQ(e->EditRect().Left, 2 + 16 + 5);
    // The image index follows the id value 10 shown in the cell.
    EXPECT_EQ(e->ImageIndex(), 10);

    // Over the image the arrow shows and a press leaves the caret where it was.
    auto at = [&](int X) { return e->ClientToScreen(TPoint{X, e->Height() / 2}); };
    // At x 40 the pointer is over the text and shows the I-beam; x 6 lies over the image, left of
    // 23.
    ui::MouseInput(ui::WM_MOUSEMOVE, at(40));
    Pump();
    EXPECT_EQ(ui::GetCursorShape(), ui::crIBeam);
    ui::MouseInput(ui::WM_MOUSEMOVE, at(6));
    Pump();
    EXPECT_EQ(ui::GetCursorShape(), ui::crArrow);
    e->SetSel(2, 2);
    ui::ResetDoubleClick();
    ui::MouseInput(ui::WM_LBUTTONDOWN, at(6));
    ui::MouseInput(ui::WM_LBUTTONUP, at(6));
    Pump();
    EXPECT_EQ(e->CaretPos(), 2);
    EXPECT_EQ(e->SelLength(), 0);
}

TEST_F(KeyListEditorTest, ACellTheParametersMakeReadOnlyKeepsItsValueAgainstDeleteBackspaceAndPaste) {
    ShowFocused({u"id", u"flag", u"city"});
    Col(1)->PickList()->SetCommaText("Yes,No,Maybe");
    Col(1)->KeyList()->SetCommaText("1,0,2");
    for (int i : {1, 2}) {
        // The OnNotInList handlers would otherwise let a non-list text stand, so only the
        // read-only parameter is left to refuse the changes.
        Col(i)->OnNotInList = [](rtl::TObject*, const AnsiString&, bool&) {};
        Col(i)->SetOnGetCellParams([](TColumnEh*, bool EditMode, TColCellParamsEh* P) {
            if (EditMode) P->ReadOnly = true;
        });
    }
    ui::Clipboard()->SetAsText("zzz");
    for (int i : {1, 2}) {
        SCOPED_TRACE(i);
        GoTo(i);
        Key(ui::VK_F2);
        TDBGridInplaceEdit* e = Editor();
        ASSERT_TRUE(e->ReadOnly());
        const AnsiString before = e->Text();
        e->SelectAll();
        Key(ui::VK_DELETE);
        EXPECT_EQ(e->Text(), before);
        e->SelectAll();
        Paste();
        EXPECT_EQ(e->Text(), before);
        e->SetSel(1, 1);
        Key(ui::VK_DELETE);
        ui::KeyPressInput(ui::VK_BACK, '\b');
        Pump();
        EXPECT_EQ(e->Text(), before);
        // None of the keys started an edit, so the data set is still in browse.
        EXPECT_EQ(People.DS->State(), db::dsBrowse);
        Key(ui::VK_ESCAPE);
    }
    EXPECT_EQ(Flag(), "1");
    EXPECT_EQ(F("cid")->AsInteger(), 2);
}

}  // namespace
}  // namespace gridtest
