// The grid's clipboard keys and edit actions: which key runs which command, what EditActions and
// the command's own test allow, what the keys do while the cell editor is open, and actions of
// one edit kind never running another.
#include <gtest/gtest.h>

#include "controls/grid/DBGridEhImpExp.h"
#include "controls/grid/DBGridEh_Setup.h"
#include "controls/grid/DBLookupGridsEh.h"
#include "framework/ui/ActnList.h"
#include "framework/ui/Clipbrd.h"
#include "framework/ui/Messages.h"
#include "tests/grid/dbgrid_fixture.h"

namespace gridtest {

// Stand-ins for the platform's standard edit actions, told apart by class name.
class TEditCopy : public ui::TAction {
    RTL_CLASS(TEditCopy, ui::TAction)
public:
    using ui::TAction::TAction;
};
class TEditPaste : public ui::TAction {
    RTL_CLASS(TEditPaste, ui::TAction)
public:
    using ui::TAction::TAction;
};
class TEditSelectAll : public ui::TAction {
    RTL_CLASS(TEditSelectAll, ui::TAction)
public:
    using ui::TAction::TAction;
};

namespace {

// Every edit kind the grid knows. The tests subtract a single member from this set, so exactly one
// kind is left out while all the others stay offered.
const TDBGridEhEditActions AllEditActions{geaCutEh, geaCopyEh, geaPasteEh, geaDeleteEh, geaSelectAllEh};

// Each test starts with an empty clipboard. Message boxes are answered OK and their texts are
// recorded in Boxes, so a confirmation such as "Clear selected cells?" becomes data to compare
// instead of a dialog that blocks the run.
class GridEditActionsTest : public DBGridTest {
protected:
    void SetUp() override {
        DBGridTest::SetUp();
        ui::Clipboard()->Clear();
        ui::Application()->MessageBoxHandler = [this](const AnsiString& Text, const AnsiString&, unsigned) {
            Boxes.push_back(Text);
            return ui::IDOK;
        };
    }
    void TearDown() override {
        // The handler captures this, so it is removed before the fixture's base teardown; a later
        // box would otherwise call into a destroyed test object.
        ui::Application()->MessageBoxHandler = nullptr;
        DBGridTest::TearDown();
    }
    // The name cells of the first two records as a rectangle; the first record stays current.
    void SelectTwoNames() {
        db::TDataSet* ds = People.DS.get();
        ds->First();
        const db::TBookmark first = ds->Bookmark();
        ds->Next();
        // Column 0 is name, since ShowFocused lists name first. The call with false starts the
        // rectangle at the first record, and the call with true extends it down to the second.
        Grid->Selection()->Rect()->Select(0, first, false);
        Grid->Selection()->Rect()->Select(0, ds->Bookmark(), true);
        // Going back to the first record keeps it current, which the paste checks rely on: a paste
        // writes "Zoe" into the first name.
        ds->SetBookmark(first);
        ASSERT_EQ(Grid->SelectionType(), gstRectangle);
    }
    AnsiString ClipText() { return ui::Clipboard()->HasFormat(ui::CF_TEXT) ? ui::Clipboard()->AsText() : "<none>"; }
    std::vector<AnsiString> Names() {
        std::vector<AnsiString> r;
        // Names walks every record from the first and then returns to the saved bookmark, so
        // checking the names never moves the current record; a null name is reported as "null".
        const db::TBookmark saved = People.DS->Bookmark();
        for (People.DS->First(); !People.DS->Eof(); People.DS->Next())
            r.push_back(F("name")->IsNull() ? AnsiString("null") : F("name")->AsString());
        People.DS->SetBookmark(saved);
        return r;
    }
    std::vector<AnsiString> Boxes;
};

// Each clipboard key runs twice: once with its own action removed from EditActions and once with
// every action offered.
TEST_F(GridEditActionsTest, EachClipboardKeyRunsItsCommandOnlyWhenOffered) {
    struct TCase {
        const char* Name;
        std::vector<int> Mods;
        uint16_t Key;
        TDBGridEhEditAction Action;
    };
    const TCase cases[] = {
        {"Ctrl+C", {ui::VK_CONTROL}, 'C', geaCopyEh},      {"Ctrl+Ins", {ui::VK_CONTROL}, ui::VK_INSERT, geaCopyEh},
        {"Ctrl+X", {ui::VK_CONTROL}, 'X', geaCutEh},       {"Shift+Del", {ui::VK_SHIFT}, ui::VK_DELETE, geaCutEh},
        {"Ctrl+V", {ui::VK_CONTROL}, 'V', geaPasteEh},     {"Shift+Ins", {ui::VK_SHIFT}, ui::VK_INSERT, geaPasteEh},
        {"Ctrl+A", {ui::VK_CONTROL}, 'A', geaSelectAllEh},
    };
    // The names expected when nothing changed: the loop writes the first two before each key, and
    // the third record's name stays null.
    const std::vector<AnsiString> names{Cyr("Анна"), Cyr("Борис"), "null"};
    ShowFocused({u"name", u"flag"});
    for (const TCase& c : cases) {
        for (bool offered : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (offered ? " offered" : " not offered"));
            // The names are rewritten on every pass because a cut or paste in an earlier pass
            // changed them.
            People.DS->First();
            People.DS->Edit();
            F("name")->SetAsString(Cyr("Анна"));
            People.DS->Next();
            People.DS->Edit();
            F("name")->SetAsString(Cyr("Борис"));
            People.DS->Post();
            Grid->ClearGridSelection();
            SelectTwoNames();
            ui::Clipboard()->SetAsText("Zoe");
            Boxes.clear();
            // Every action but this one is offered, so only the key's own command can act.
            Grid->SetEditActions(offered ? AllEditActions : AllEditActions - TDBGridEhEditActions{c.Action});
            KeyWith(c.Mods, c.Key);
            // The copied text is the field name as a header line, then one line per selected cell,
            // joined by CRLF.
            const bool copied = ClipText() == Cyr("name\r\nАнна\r\nБорис");
            // The third name is already null, so all three being null means the two selected cells
            // were cleared.
            const bool cleared = Names() == std::vector<AnsiString>{"null", "null", "null"};
            const bool pasted = Names().front() == "Zoe";
            const bool all = Grid->SelectionType() == gstAll;
            const bool cut = c.Action == geaCutEh, paste = c.Action == geaPasteEh;
            // A cut also copies, so copied is expected for the cut keys as well as the copy keys.
            EXPECT_EQ(copied, offered && (c.Action == geaCopyEh || cut));
            EXPECT_EQ(cleared, offered && cut);
            EXPECT_EQ(pasted, offered && paste);
            EXPECT_EQ(all, offered && c.Action == geaSelectAllEh);
            // Only a cut asks for confirmation; paste, copy and select all show no box.
            const std::vector<AnsiString> asked =
                offered && cut ? std::vector<AnsiString>{"Clear selected cells?"} : std::vector<AnsiString>{};
            EXPECT_EQ(Boxes, asked);
            // Names are checked unchanged whenever neither cut nor paste ran, including every pass
            // where the action was not offered.
            if (!offered || !(cut || paste)) {
                EXPECT_EQ(Names(), names);
            }
            EXPECT_EQ(People.DS->RecordCount(), 3);  // a cleared rectangle deletes no record
        }
    }
}

// With delete offered and a selection, Ctrl+Del clears the cells. Without delete it deletes the
// current record (3 records become 2), even though a rectangle is selected.
TEST_F(GridEditActionsTest, CtrlDelClearsAnOfferedSelectionElseDeletesTheRecord) {
    ShowFocused({u"name", u"flag"});
    Grid->SetEditActions(AllEditActions);
    SelectTwoNames();
    KeyWith({ui::VK_CONTROL}, ui::VK_DELETE);
    EXPECT_EQ(Names(), (std::vector<AnsiString>{"null", "null", "null"}));
    EXPECT_EQ(People.DS->RecordCount(), 3);
    People.DS->Cancel();
    // Not offered: the record delete of old, selection or not.
    Grid->SetEditActions(AllEditActions - TDBGridEhEditActions{geaDeleteEh});
    SelectTwoNames();
    KeyWith({ui::VK_CONTROL}, ui::VK_DELETE);
    EXPECT_EQ(People.DS->RecordCount(), 2);
    // Boxes is cleared only in SetUp, so it holds both prompts in order: first the clear, then the
    // record delete.
    EXPECT_EQ(Boxes, (std::vector<AnsiString>{"Clear selected cells?", "Delete record?"}));
}

TEST_F(GridEditActionsTest, CommandsThatCannotRunNowDoNothing) {
    ShowFocused({u"name", u"flag"});
    Grid->SetEditActions(AllEditActions);
    // No selection: nothing to copy or cut, so Ctrl+Del falls back to deleting the record.
    ui::Clipboard()->SetAsText("Zoe");
    KeyWith({ui::VK_CONTROL}, 'C');
    KeyWith({ui::VK_CONTROL}, 'X');
    // The clipboard still holding "Zoe" shows that neither Ctrl+C nor Ctrl+X wrote anything
    // without a selection.
    EXPECT_EQ(ClipText(), "Zoe");
    EXPECT_EQ(Names().front(), Cyr("Анна"));
    // A read-only grid pastes nothing and clears nothing, but still copies.
    Grid->SetReadOnly(true);
    SelectTwoNames();
    KeyWith({ui::VK_CONTROL}, 'V');
    KeyWith({ui::VK_SHIFT}, ui::VK_DELETE);
    // Read-only: Ctrl+V and the Shift+Del cut leave both selected names as written, and the third
    // stays null.
    EXPECT_EQ(Names(), (std::vector<AnsiString>{Cyr("Анна"), Cyr("Борис"), "null"}));
    KeyWith({ui::VK_CONTROL}, ui::VK_INSERT);
    EXPECT_EQ(ClipText(), Cyr("name\r\nАнна\r\nБорис"));
    // No box appears, because the cut never ran and so never asked.
    EXPECT_TRUE(Boxes.empty());
    // Select all needs gstAll among the allowed selections.
    Grid->SetAllowedSelections(TDBGridEhAllowedSelections{gstRecordBookmarks, gstRectangle});
    // Without gstAll among the allowed selections, Ctrl+A leaves the rectangle selection in place.
    KeyWith({ui::VK_CONTROL}, 'A');
    EXPECT_EQ(Grid->SelectionType(), gstRectangle);
}

TEST_F(GridEditActionsTest, PasteTakesTheGridsOwnFormatWithoutText) {
    ShowFocused({u"name", u"flag"});
    Grid->SetEditActions(AllEditActions);
    SelectTwoNames();
    // Paste is enabled by the grid's own clipboard format alone. After the clipboard is cleared it
    // is disabled; putting back only the copied format bytes, with no CF_TEXT, enables it again.
    GridClipboardCopy(Grid, false);
    const rtl::TBytes own = ui::Clipboard()->GetData(CF_VCLDBIF());
    ui::Clipboard()->Clear();
    EXPECT_FALSE(Grid->EditActionEnabled(geaPasteEh));
    ui::Clipboard()->SetData(CF_VCLDBIF(), own);
    EXPECT_TRUE(Grid->EditActionEnabled(geaPasteEh));
}

TEST_F(GridEditActionsTest, PasteKeysDuringIncrementalSearchExtendTheSearch) {
    ShowFocused({u"name", u"flag"});
    Grid->SetOptionsEh(Grid->OptionsEh() + TDBGridEhOptions{dghIncSearch});
    Grid->SetEditActions(AllEditActions);
    // With dghIncSearch, Ctrl+F starts an incremental search. The paste keys then append the
    // clipboard text to the search text instead of pasting into records.
    KeyWith({ui::VK_CONTROL}, 'F');
    ASSERT_TRUE(Grid->IncSearchActive());
    ui::Clipboard()->SetAsText(Cyr("Бо"));
    KeyWith({ui::VK_CONTROL}, 'V');
    EXPECT_EQ(Grid->IncSearchText(), Cyr("Бо"));
    // The search moves the current record to the first name matching the text, whose id is 20.
    EXPECT_EQ(F("id")->AsInteger(), 20);
    ui::Clipboard()->SetAsText(Cyr("р"));
    KeyWith({ui::VK_SHIFT}, ui::VK_INSERT);
    EXPECT_EQ(Grid->IncSearchText(), Cyr("Бор"));
    // Searching is not pasting: the records are as they were.
    EXPECT_EQ(Names(), (std::vector<AnsiString>{Cyr("Анна"), Cyr("Борис"), "null"}));
}

TEST_F(GridEditActionsTest, WhileTheEditorIsOpenTheKeysActOnItsText) {
    ShowFocused({u"name", u"flag"});
    Grid->SetEditActions(AllEditActions);
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgEditing});
    KeyWith({}, ui::VK_F2);
    TInplaceEdit* ed = Grid->InplaceEditor();
    ASSERT_TRUE(ed && ed->Focused());
    ui::Clipboard()->SetAsText("Zoe");
    // With the editor focused, Ctrl+A selects the whole editor text and makes no grid selection
    // (gstNon).
    KeyWith({ui::VK_CONTROL}, 'A');
    EXPECT_EQ(Grid->SelectionType(), gstNon);
    EXPECT_EQ(ed->SelLength(), static_cast<int>(Cyr("Анна").size()));
    KeyWith({ui::VK_CONTROL}, 'C');
    EXPECT_EQ(ClipText(), Cyr("Анна"));
    ui::Clipboard()->SetAsText("Zoe");
    // Shift+Ins replaces the selected editor text with the clipboard, so the editor shows only
    // "Zoe".
    KeyWith({ui::VK_SHIFT}, ui::VK_INSERT);
    EXPECT_EQ(ed->Text(), "Zoe");
    // Ctrl+Del is the grid's even here: without a selection it deletes the record.
    KeyWith({ui::VK_CONTROL}, ui::VK_DELETE);
    EXPECT_EQ(Boxes, std::vector<AnsiString>{"Delete record?"});
    EXPECT_EQ(People.DS->RecordCount(), 2);
}

// The flag column shows checkboxes with key values "1" and "0". Del on it sets the field to null,
// unless the field is Required.
TEST_F(GridEditActionsTest, DelEmptiesCheckBoxCellsUnlessRequired) {
    ShowFocused({u"id", u"flag"});
    Col(1)->SetCheckboxes(true);
    Col(1)->KeyList()->SetCommaText("1,0");
    Grid->SetCol(Grid->DataToGridCol(1));
    KeyWith({}, ui::VK_DELETE);
    EXPECT_TRUE(F("flag")->IsNull());
    // Cancel undoes the nulling so the Required case starts from the stored value.
    People.DS->Cancel();
    F("flag")->SetRequired(true);
    KeyWith({}, ui::VK_DELETE);
    // Required: Del leaves the stored "1" instead of emptying it.
    EXPECT_EQ(F("flag")->AsString(), "1");
    // A text column is left to the editor.
    F("flag")->SetRequired(false);
    Grid->SetCol(Grid->DataToGridCol(0));
    // On the id text column the grid does not empty the field: id stays 10 and the dataset never
    // leaves browse state.
    KeyWith({}, ui::VK_DELETE);
    EXPECT_EQ(F("id")->AsInteger(), 10);
    EXPECT_EQ(People.DS->State(), db::dsBrowse);
}

TEST_F(GridEditActionsTest, EachStandardActionRunsAndUpdatesItsOwnKindOnly) {
    ShowFocused({u"name", u"flag"});
    Grid->SetEditActions(AllEditActions);
    auto* copy = rtl::Create<TEditCopy>(Form);
    auto* paste = rtl::Create<TEditPaste>(Form);
    auto* selectAll = rtl::Create<TEditSelectAll>(Form);
    auto* other = rtl::Create<ui::TAction>(Form);
    // Copy is possible too (a selection exists), yet the paste action pastes.
    SelectTwoNames();
    ui::Clipboard()->SetAsText("Zoe");
    // ExecuteAction returns true for a kind the grid handles. A selection exists, so copy could
    // run, but the clipboard still holding "Zoe" afterwards shows only the paste ran.
    EXPECT_TRUE(Grid->ExecuteAction(paste));
    EXPECT_EQ(Names().front(), "Zoe");
    EXPECT_EQ(ClipText(), "Zoe");
    // A plain TAction matches no edit kind, so both Execute and Update return false for it.
    EXPECT_FALSE(Grid->ExecuteAction(other));
    EXPECT_FALSE(Grid->UpdateAction(other));
    // Update sets each action's Enabled from its own test.
    Grid->SetReadOnly(true);
    // In a read-only grid, Update still reports paste as handled, returning true, but sets its
    // Enabled to false while copy stays enabled.
    EXPECT_TRUE(Grid->UpdateAction(copy));
    EXPECT_TRUE(Grid->UpdateAction(paste));
    EXPECT_TRUE(copy->Enabled());
    EXPECT_FALSE(paste->Enabled());
    EXPECT_FALSE(Grid->ExecuteAction(paste));
    EXPECT_TRUE(Grid->ExecuteAction(copy));
    // The copied text shows the earlier paste: the first selected name is now "Zoe".
    EXPECT_EQ(ClipText(), "name\r\nZoe\r\n" + Cyr("Борис"));
    // A kind the grid does not offer is left to other targets.
    Grid->SetEditActions(AllEditActions - TDBGridEhEditActions{geaSelectAllEh});
    EXPECT_FALSE(Grid->UpdateAction(selectAll));
    EXPECT_FALSE(Grid->ExecuteAction(selectAll));
    // Without the focus the grid handles none.
    Grid->SetEditActions(AllEditActions);
    // Once focus moves to another control, the grid handles no action. The unchanged rectangle
    // selection shows that select all did not run.
    auto* otherControl = rtl::Create<ui::TEdit>(Form);
    otherControl->SetParent(Form);
    otherControl->SetFocus();
    Pump();
    EXPECT_FALSE(Grid->UpdateAction(copy));
    EXPECT_FALSE(Grid->ExecuteAction(selectAll));
    EXPECT_EQ(Grid->SelectionType(), gstRectangle);
}

// WasFocused stays true while focus sits in the grid's own editor, and turns false when focus
// moves on from the editor to another control.
TEST_F(GridEditActionsTest, FocusLeavingThroughTheEditorRepaintsTheGridAsUnfocused) {
    ShowFocused({u"name", u"flag"});
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgEditing});
    EXPECT_TRUE(Grid->WasFocused());
    KeyWith({}, ui::VK_F2);
    ASSERT_TRUE(Grid->InplaceEditor()->Focused());
    EXPECT_TRUE(Grid->WasFocused());
    auto* edit = rtl::Create<ui::TEdit>(Form);
    edit->SetParent(Form);
    edit->SetFocus();
    Pump();
    EXPECT_FALSE(Grid->WasFocused());
    Grid->InplaceEditor()->SetFocus();
    Pump();
    EXPECT_TRUE(Grid->WasFocused());
    // From the editor to its grid and on: the same, without the editor.
    Grid->SetFocus();
    Pump();
    EXPECT_TRUE(Grid->WasFocused());
    edit->SetFocus();
    Pump();
    EXPECT_FALSE(Grid->WasFocused());
}

}  // namespace
}  // namespace gridtest

namespace gridtest {
namespace {

class TRightToLeftGridEh : public TDBGridEh {
    RTL_CLASS(TRightToLeftGridEh, TDBGridEh)
public:
    using TDBGridEh::TDBGridEh;
    // The right-to-left answer is read from the public field below, so the test can switch it per
    // case.
    bool UsesRightToLeftAlignment() const override { return RightToLeft; }
    bool RightToLeft = true;
};

using GridMirroredButtonTest = DBGridTest;

TEST_F(GridMirroredButtonTest, ButtonFaceOfARightToLeftGridIsDrawnUnmirrored) {
    auto* g = rtl::Create<TRightToLeftGridEh>(Form);
    g->SetBounds(10, 10, 200, 100);
    g->SetParent(Form);
    Form->Show();
    Pump();
    auto* surface = static_cast<ui::TRecordingSurface*>(Form->Surface());
    ui::TCanvas* C = g->Canvas();
    const int w = g->ClientWidth();
    // The face in the grid's client coordinates, 17 by 17 pixels.
    const TRect face{20, 2, 37, 19};
    // The extent of everything the face drew, in the surface's pixels.
    auto drawn = [&] {
        // The box starts inverted and huge, so the first fill or blit record sets it. Only those
        // two drawing operations count toward the extent.
        TRect box{1 << 20, 1 << 20, -(1 << 20), -(1 << 20)};
        for (const ui::TDrawRecord& r : surface->Records()) {
            if (r.Op != ui::TDrawOp::FillRect && r.Op != ui::TDrawOp::Blit) continue;
            box = TRect{std::min(box.Left, r.Rect.Left), std::min(box.Top, r.Rect.Top),
                        std::max(box.Right, r.Rect.Right), std::max(box.Bottom, r.Rect.Bottom)};
        }
        return box;
    };
    // The grid's client origin in form coordinates, because the surface records its drawing in
    // form pixels.
    const TPoint o = g->ClientToParent(TPoint{0, 0}, Form);
    for (bool rtl : {false, true}) {
        SCOPED_TRACE(rtl);
        g->RightToLeft = rtl;
        g->MirrorCanvas(rtl);
        surface->Clear();
        g->DrawButtonFaceMirrored(C, face, ui::clBtnFace, editors::bfsDropDown, 0, false, false, true,
                                  editors::cbUnchecked);
        // Mirrored, a face at Left 20, Right 37 lands w - 37 from the left edge. If w were 180, it
        // would appear at 143..160 in client terms.
        const int left = rtl ? w - face.Right : face.Left;
        EXPECT_EQ(drawn(), (TRect{o.X + left, o.Y + face.Top, o.X + left + face.Width(), o.Y + face.Bottom}));
        // The grid's mapping is as it was.
        EXPECT_EQ(C->LPtoDP(TPoint{0, 0}).X, o.X + (rtl ? w : 0));
    }
    g->MirrorCanvas(false);
}

TEST_F(GridMirroredButtonTest, PopupDataGridReportsSpecialRowChanges) {
    auto* list = rtl::Create<TPopupDataGridEh>(Form);
    int changes = 0;
    // The handler receives the list itself and counts each change it reports.
    list->OnSpecRowChanged = [&](TPopupDataGridEh* L) {
        EXPECT_EQ(L, list);
        ++changes;
    };
    list->SpecRow()->SetCellsText("(none)");
    EXPECT_EQ(changes, 1);
    // An assignment is one change, however many settings it carries.
    rtl::TOwnedPtr<editors::TSpecRowEh> other(rtl::Create<editors::TSpecRowEh>());
    other->SetCellsText("(all)");
    other->SetVisible(true);
    other->SetValue(Variant(0));
    // SetSpecRow carries three settings from other, yet the count rises by one only. The list's
    // own SpecRow then reads "(all)".
    list->SetSpecRow(other.get());
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(list->SpecRow()->TextOfCell(0), "(all)");
}

}  // namespace
}  // namespace gridtest

namespace gridtest {
namespace {

// A read-only grid that copies its current record: Ctrl+C and Ctrl+Ins copy the selection, else
// the current row, with no edit action offered.
TEST_F(GridEditActionsTest, CopyingTheCurrentRecordWithoutASelection) {
    ShowFocused({u"name", u"flag"});
    // The grid is read-only with dgMultiSelect and no edit actions, so any copy below comes from
    // CopyCurrentRecord alone.
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgMultiSelect});
    Grid->SetReadOnly(true);
    Grid->SetEditActions({});
    struct TCase {
        const char* Name;
        bool Copies;
        bool Select;
        uint16_t Key;
        AnsiString Text;
    };
    const TCase cases[] = {
        {"not asked", false, false, 'C', "<none>"},
        {"Ctrl+C, no selection", true, false, 'C', Cyr("name\tflag\r\nБорис\t0")},
        {"Ctrl+Ins, no selection", true, false, ui::VK_INSERT, Cyr("name\tflag\r\nБорис\t0")},
        {"Ctrl+C, a selection", true, true, 'C', Cyr("name\r\nАнна\r\nБорис")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ui::Clipboard()->Clear();
        Grid->ClearGridSelection();
        Grid->SetCopyCurrentRecord(c.Copies);
        if (c.Select) {
            SelectTwoNames();
        } else {
            // The second record is made current, so the row copy is that record's line:
            // tab-separated values under a header of the field names.
            People.DS->First();
            People.DS->Next();
        }
        // With CopyCurrentRecord off, nothing is copied and the clipboard stays empty. With a
        // selection, the selected cells are copied instead of the row.
        KeyWith({ui::VK_CONTROL}, c.Key);
        EXPECT_EQ(ClipText(), c.Text);
        // The copy leaves the selection as it found it.
        EXPECT_EQ(Grid->SelectionType(), c.Select ? gstRectangle : gstNon);
    }
}

}  // namespace
}  // namespace gridtest
