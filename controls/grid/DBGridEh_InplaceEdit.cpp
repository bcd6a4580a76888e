// The cell editor: loading it from the current column, its buttons, keys, completion and pasting,
// and moving the edited text back into the column's field.
#include <climits>
#include <cmath>
#include <utility>

#include "controls/editors/CalculatorEh.h"
#include "controls/grid/DBGridEh_Setup.h"
#include "controls/grid/DBGridEh_Style.h"
#include "controls/grid/DBLookupGridsEh.h"
#include "framework/rtl/Ownership.h"
#include "framework/rtl/Text.h"
#include "framework/ui/Messages.h"

#include "controls/grid/DBGridEh.h"

namespace grid {

namespace {

// The key of Text's pick-list entry; -1 when the text is not listed or its entry has no key.
int KeyIndexOf(TColumnEh* Column, const AnsiString& Text) {
    // Pick-list and key-list entries pair by position. With three pick entries and two keys, the
    // third entry's text gives -1.
    const int i = Column->PickList()->IndexOf(Text);
    return i >= 0 && i < Column->KeyList()->Count() ? i : -1;
}

}  // namespace

// Plain cells write the edited text as the value. Key pick lists and chosen lookup keys write
// FEditValue, with the text beside it.
void TCustomDBGridEh::WriteCellEditText() {
    TColumnEh* column = CurrentColumn();
    if (!column) return;
    // A column with no field takes the text as both text and value.
    if (!column->Field()) {
        column->UpdateDataValue(FEditText, Variant(FEditText), true);
        return;
    }
    switch (column->CellKind()) {
        case cckPickList:
            // Text outside the pick list is reported to OnNotInList, then written whatever the
            // handler answers.
            if (column->OnNotInList && column->PickList()->IndexOf(FEditText) < 0) {
                bool recheck = false;
                column->OnNotInList(column, FEditText, recheck);
            }
            column->UpdateDataValue(FEditText, Variant(FEditText), true);
            return;
        case cckKeyPickList: {
            // Unlisted non-empty text goes to OnNotInList. With recheck set the lookup is tried
            // again, and text still unlisted writes a null key. Empty text writes null. Unlisted
            // text with no handler leaves FEditValue as it was.
            int k = KeyIndexOf(column, FEditText);
            if (k < 0 && column->OnNotInList && !FEditText.empty()) {
                bool recheck = false;
                column->OnNotInList(column, FEditText, recheck);
                if (recheck) k = KeyIndexOf(column, FEditText);
                if (k < 0) FEditValue = Variant::Null();
            } else if (k < 0 && FEditText.empty()) {
                FEditValue = Variant::Null();
            }
            if (k >= 0) FEditValue = Variant(column->KeyList()->Strings(k));
            column->UpdateDataValue(FEditText, FEditValue, false);
            return;
        }
        case cckLookup: {
            // A key chosen in the list or by typing is written as the key: the list may be the drop-down
            // box's own dataset, where the field's lookup dataset would not find the text.
            db::TField* f = column->Field();
            // A known key is written only when every key field can be modified, and the dataset is
            // put into edit first.
            if (!FEditValue.IsNull() && !FEditValue.IsEmpty() && !f->KeyFields().empty() && LookupKeysModifiable(f)) {
                f->DataSet()->Edit();
                column->UpdateDataValue(FEditText, FEditValue, false);
                return;
            }
            // Without a usable key, a lookup field with key fields has its text resolved by
            // WriteLookupEditText; any other field takes the text.
            if (f->FieldKind() == db::fkLookup && !f->KeyFields().empty()) {
                WriteLookupEditText(column);
                return;
            }
            column->UpdateDataValue(FEditText, Variant(FEditText), true);
            return;
        }
        default: column->UpdateDataValue(FEditText, Variant(FEditText), true); return;
    }
}

}  // namespace grid

// ---------------------------------------------------------------------------------------------
// The grid's side of the editor contract


namespace grid {

namespace {

bool IsMemo(db::TField* F) { return F->DataType() == db::ftMemo || F->DataType() == db::ftWideMemo; }


// The first PickList entry that begins with Text, letter case ignored; -1 when none.
int PickListPrefixIndex(rtl::TStrings* List, const AnsiString& Text) {
    // With "Apple" and "Banana", "ba" gives 1; an empty Text matches the first entry.
    for (int i = 0; i < List->Count(); ++i) {
        const AnsiString& s = List->Strings(i);
        if (s.size() >= Text.size() && rtl::AnsiCompareText(s.substr(0, Text.size()), Text) == 0) return i;
    }
    return -1;
}

}  // namespace

// A CR goes before each LF that lacks one: "a\nb" becomes "a\r\nb", while "a\r\nb" stays as it is.
AnsiString TCustomDBGridEh::TextWithCRLF(const AnsiString& S) {
    AnsiString r;
    r.reserve(S.size());
    for (size_t i = 0; i < S.size(); ++i) {
        if (S[i] == '\n' && (i == 0 || S[i - 1] != '\r')) r += '\r';
        r += S[i];
    }
    return r;
}

// True only when the field has key fields and a dataset, and every key field found there can be
// modified. Finding no key field gives false.
bool LookupKeysModifiable(db::TField* F) {
    if (!F || F->KeyFields().empty() || !F->DataSet()) return false;
    std::vector<db::TField*> keys;
    F->DataSet()->GetFieldList(keys, F->KeyFields());
    if (keys.empty()) return false;
    for (db::TField* k : keys)
        if (!k->CanModify()) return false;
    return true;
}

TInplaceEdit* TCustomDBGridEh::CreateInplaceEditor() { return rtl::Create<TDBGridInplaceEdit>(this); }

// Null when there is no editor or it is not a TDBGridInplaceEdit.
TDBGridInplaceEdit* TCustomDBGridEh::DBInplaceEdit() const {
    return dynamic_cast<TDBGridInplaceEdit*>(InplaceEditor());
}

// Builds the editor's starting text and key. The text comes from the field, and the column's
// edit-mode parameters may change it last. An inactive link or no current column gives empty text
// and a null key.
AnsiString TCustomDBGridEh::GetCellEditText(int, int) {
    FEditValue = Variant::Null();
    FEditText.clear();
    TColumnEh* c = CurrentColumn();
    if (!DataLinkActive() || !c) return FEditText;
    AnsiString text;
    if (db::TField* f = c->Field()) {
        // A key-list column shows the pick-list entry at the position of the field's text in the
        // key list; a value not in the key list starts empty.
        if (c->HasKeyList()) {
            const int i = c->KeyList()->IndexOf(f->Text());
            if (i >= 0 && i < c->PickList()->Count()) text = c->PickList()->Strings(i);
        } else if (FDrawMemoText && IsMemo(f)) {
            text = TextWithCRLF(f->AsString());
        } else {
            text = f->Text();
        }
        // For a lookup field the grid keeps the key fields' values. When the special row stands
        // for the cell, it keeps that row's value and text instead.
        if (f->FieldKind() == db::fkLookup && !f->KeyFields().empty() && f->DataSet()) {
            const Variant key = f->DataSet()->FieldValues(f->KeyFields());
            editors::TSpecRowEh* spec = c->DropDownSpecRow();
            bool special = spec->Visible() && spec->MatchesKey(key);
            // The editor opens on what the cell shows: an empty key is in no list either.
            if (!special && spec->Visible() && spec->ShowIfNotInKeyList()) {
                db::TDataSet* list = c->LookupListDataSet();
                // The special row also stands for the cell when the key is null, the list dataset
                // is missing or closed, or the key is not in it.
                special = key.IsNull() || !list || !list->Active() || !list->Locate(f->LookupKeyFields(), key, {});
            }
            if (special) {
                FEditValue = spec->Value();
                text = spec->TextOfCell(0);
            } else {
                FEditValue = key;
            }
        }
    }
    TColCellParamsEh params;
    c->FillColCellParams(&params);
    params.Text = text;
    c->GetColCellParams(true, &params);
    FEditText = params.Text;
    return FEditText;
}

// The column's own mask comes first, then the field's. A key-list column gets no field mask, since
// its text is a pick-list entry.
AnsiString TCustomDBGridEh::GetCellEditMask(int, int) {
    TColumnEh* c = CurrentColumn();
    if (!DataLinkActive() || !c) return {};
    if (!c->EditMask().empty()) return c->EditMask();
    db::TField* f = c->Field();
    if (f && !c->HasKeyList()) return f->EditMaskPtr();
    return {};
}

// Only string fields limit the length, to their size. Key-list columns and other types give 0.
int TCustomDBGridEh::GetCellEditLimit() {
    TColumnEh* c = CurrentColumn();
    db::TField* f = c ? c->Field() : nullptr;
    if (!f || c->HasKeyList()) return 0;
    if (f->DataType() == db::ftString || f->DataType() == db::ftWideString || f->DataType() == db::ftFixedChar)
        return f->Size();
    return 0;
}

void TCustomDBGridEh::StoreEditText(int, int, const AnsiString& Value) { FEditText = Value; }

// A read-only state forced by the cell parameters decides alone. Without an open link or a field,
// only a forced writable editor takes keys. Key-list text is a pick entry, so any character goes;
// otherwise the field must accept the character.
bool TCustomDBGridEh::EditorAcceptsKey(char Key) {
    TDBGridInplaceEdit* e = DBInplaceEdit();
    const bool forced = e && e->ReadOnlyForced();
    TColumnEh* c = CurrentColumn();
    db::TField* f = c ? c->Field() : nullptr;
    if (!DataLinkActive() || !f) return forced && !e->ReadOnly();
    const bool allowed = forced ? !e->ReadOnly() : true;
    if (c->HasKeyList()) return allowed;
    return allowed && f->IsValidChar(Key);
}

// Without update permission, only a record being inserted can be edited. An empty dataset also
// needs insert or append permission.
bool TCustomDBGridEh::OperationsAllowEdit() {
    if (!DataLinkActive()) return false;
    db::TDataSet* ds = DataSet();
    if (!FAllowedOperations.Contains(alopUpdateEh) && ds->State() != db::dsInsert) return false;
    return !ds->IsEmpty() || FAllowedOperations.Contains(alopInsertEh) || FAllowedOperations.Contains(alopAppendEh);
}

// With a forced state this puts the link into edit and flags it modified, so it is called just
// before the cell changes. Otherwise the grid, the link, the column and its field must all allow
// the change, and the column's check may start editing.
bool TCustomDBGridEh::CanModifyCurrentCell() {
    if (TDBGridInplaceEdit* e = DBInplaceEdit(); e && e->ReadOnlyForced()) {
        if (e->ReadOnly() || !DataLinkActive()) return false;
        FDataLink->Edit();
        if (!FDataLink->Editing()) return false;
        FDataLink->FlagModified();
        return true;
    }
    TColumnEh* c = CurrentColumn();
    if (FReadOnly || !DataLinkActive() || FDataLink->ReadOnly() || !c || !c->Field()) return false;
    return c->CanModifyField(true);
}

// No cell change is allowed during incremental search or in check-box columns.
bool TCustomDBGridEh::CanModifyCell() {
    TColumnEh* c = CurrentColumn();
    if (FIncSearchActive || (c && c->CellKind() == cckCheckBox)) return false;
    return CanModifyCurrentCell();
}

bool TCustomDBGridEh::CanShowEditor() {
    if (LayoutLocked() || !TCustomGridEh::CanShowEditor()) return false;
    // The current cell's own say: its kind, text editing, the search and a block selection.
    const bool cellTakesEditor = [&] {
        if (FIncSearchActive) return false;
        TColumnEh* c = CurrentColumn();
        if (!c) return false;
        const TColumnCellKindEh kind = c->CellKind();
        if (kind == cckCheckBox || kind == cckImage || kind == cckGraphic) return false;
        TColCellParamsEh params;
        c->FillColCellParams(&params);
        c->GetColCellParams(false, &params);
        if (!params.TextEditing) return false;
        // While a selection stands, with the clear-selection option set and rectangle selections
        // allowed, the editor does not show.
        return !(FSelectionType != gstNon && FOptionsEh.Contains(dghClearSelection) &&
                 FAllowedSelections.Contains(gstRectangle));
    }();
    // An editor left over the cell before (one shown always) must not stay where none may be.
    if (!cellTakesEditor) HideEdit();
    return cellTakesEditor;
}

// Copies the current column's value from the record above into the current record, then opens the
// editor with its text selected.
void TCustomDBGridEh::CopyValueFromPreviousRecord() {
    TColumnEh* c = CurrentColumn();
    if (!DataLinkActive() || !c) return;
    // The previous record must be at hand: in the link's buffer, or in the record view.
    const int current = FMemTable ? FMemTable->ViewActiveRecord() : FDataLink->ActiveRecord();
    // The first record has none above it, and a column that cannot be changed copies nothing.
    if (current <= 0 || !c->CanModifyField(false)) return;
    db::TField* f = c->Field();
    Variant value;
    AnsiString text;
    // The finally part returns to the current record even when reading the field throws.
    SwitchToDataRow(current - 1);
    rtl::TryFinally(
        [&] {
            // A lookup copies its key fields' values, not the shown result. A null value copies as
            // empty text.
            if (f->FieldKind() == db::fkLookup && !f->KeyFields().empty())
                value = f->DataSet()->FieldValues(f->KeyFields());
            else
                value = f->Value();
            text = f->Value().IsNull() ? AnsiString() : f->AsString();
        },
        [&] { RestoreActiveRecord(); });
    ClearGridSelection();
    // The check that may start editing comes only once the current record is back.
    if (!c->CanModifyField(true)) return;
    c->UpdateDataValue(text, value, false);
    ShowEditor();
    if (InplaceEditor()) InplaceEditor()->SelectAll();
}

// ---------------------------------------------------------------------------------------------
// TDBGridInplaceEdit: loading, buttons, keys, completion, pasting, painting

TDBGridInplaceEdit::TDBGridInplaceEdit(rtl::TComponent* Owner) : TInplaceEdit(Owner) {
    // Owned by the editor; Notification clears the pointer if it is freed first.
    FDataSource = rtl::Create<db::TDataSource>(this);
}

TDBGridInplaceEdit::~TDBGridInplaceEdit() {
    // The data list is the column's: it must not call back into a freed editor.
    if (FDataList) {
        FDataList->OnCloseUpRequest = nullptr;
        FDataList->OnSpecRowChanged = nullptr;
        if (FListVisible) FDataList->SetVisible(false);
    }
}

TCustomDBGridEh* TDBGridInplaceEdit::DBGrid() const { return dynamic_cast<TCustomDBGridEh*>(FGrid); }

// The editor stores no column: each call asks the grid for its current one.
TColumnEh* TDBGridInplaceEdit::Column() const {
    TCustomDBGridEh* g = DBGrid();
    return g ? g->CurrentColumn() : nullptr;
}

// A wrapping editor drops horizontal auto-scroll, so lines break at its width. The style takes
// effect when the window is made, which is why LoadCellContents recreates it when wrapping
// changes.
void TDBGridInplaceEdit::CreateParams(ui::TCreateParams& Params) {
    TInplaceEdit::CreateParams(Params);
    if (FWordWrap) Params.Style &= ~uint32_t(ui::ES_AUTOHSCROLL);
}

// Loads the current cell: edit style, font, cell colours, image, read-only state, wrapping, mask,
// text and length limit. Without a DB grid or a column, the base loads it.
void TDBGridInplaceEdit::LoadCellContents() {
    TCustomDBGridEh* g = DBGrid();
    TColumnEh* c = Column();
    if (!g || !c) {
        TInplaceEdit::LoadCellContents();
        return;
    }
    SetEditStyle(c->EditStyle());
    Font()->Assign(c->Font());
    TColCellParamsEh* p = g->ColCellParams();
    c->FillColCellParams(p);
    p->Background = c->Color();
    p->Font = Font();
    p->State = TGridDrawState{gdFocused};
    p->Text = g->GetCellEditText(g->Col(), g->Row());
    // The text has been through the edit-mode event already; running it again here is for the
    // colours and the read-only state, and must not build the text a second time.
    const AnsiString text = p->Text;
    // The read-only state counts as forced only when the parameters changed it. A modifiable
    // column made read-only by the event gives FReadOnlyForced true and a read-only editor; an
    // unchanged flag leaves ReadOnly alone.
    const bool notModifiable = !c->CanModifyField(false);
    p->ReadOnly = notModifiable;
    g->GetCellParams(c, Font(), p->Background, p->State);
    c->GetColCellParams(true, p);
    SetColor(p->Background);
    FImageIndex = p->ImageIndex;
    FReadOnlyForced = p->ReadOnly != notModifiable;
    if (FReadOnlyForced) SetReadOnly(p->ReadOnly);
    // Wrapping needs the column's word wrap and a row tall enough for several lines.
    const bool wrap = c->WordWrap() && c->FitsSeveralLines(g->RowHeights(g->Row()));
    if (wrap != FWordWrap) {
        FWordWrap = wrap;
        if (HandleAllocated()) RecreateWnd();
    }
    // The limit is lifted and the text emptied before the new mask is set. The cell's own limit is
    // applied after its text is in.
    SetMaxLength(0);
    TCustomMaskEdit::SetText(AnsiString());
    SetEditMask(g->GetCellEditMask(g->Col(), g->Row()));
    TCustomMaskEdit::SetText(text);
    SetMaxLength(g->GetCellEditLimit());
    // Loading is not typing, so WndProc opens no MRU list for it.
    FTextChanged = false;
}

// FNoCloseUp is true only while the grid reloads the editor, and returns at the block's end. The
// caret then goes after the last character.
void TDBGridInplaceEdit::Reload() {
    {
        const rtl::TScopedValue<bool> noCloseUp(FNoCloseUp, true);
        FGrid->InvalidateEditor();
    }
    const int n = GetTextLen();
    SetSel(n, n);
}

namespace {
// A right-to-left column keeps its buttons, picture and tree area on the left of the text.
bool Mirrored(const TColumnEh* c) { return c && c->UsesRightToLeftAlignment(); }
}  // namespace

// For a non-flat editor 100 wide, with 17 pixels of buttons, a 16-pixel image and no tree: left =
// 2 + 21 = 23 and right = 98 - 17 = 81. Mirrored, left = 19 and right = 77.
TRect TDBGridInplaceEdit::GetTextRect() {
    TCustomDBGridEh* g = DBGrid();
    TRect r = g && g->Flat() ? TRect{2, 1, Width() - 2, Height() - 1} : TRect{2, 2, Width() - 2, Height()};
    // A rectangle shorter than one line gains a pixel at the bottom when the editor has room.
    if (r.Bottom - r.Top < LineHeight() && r.Bottom < Height()) ++r.Bottom;
    TColumnEh* c = Column();
    // Space taken at the buttons' side and at the opposite side.
    int buttonsSide = FButtonsWidth;
    int otherSide = 0;
    if (c && c->ImageList() && c->ShowImageAndText()) otherSide += c->ImageList()->Width() + 5;
    if (const int indent = TreeIndent()) otherSide += indent + 1;
    if (Mirrored(c)) std::swap(buttonsSide, otherSide);
    r.Right -= buttonsSide;
    r.Left += otherSide;
    return r;
}

// Only the first displayed column in tree view mode is indented; any other gives 0.
int TDBGridInplaceEdit::TreeIndent() const {
    TCustomDBGridEh* g = DBGrid();
    TColumnEh* c = Column();
    if (!g || !c || !g->TreeViewMode()) return 0;
    TColumnsEhList* shown = g->DisplayedColumnList();
    if (shown->Count() == 0 || shown->Items(0) != c) return 0;
    return g->TreeIndentWidth();
}

// Only the last TreeLevelWidth pixels before the indent's end take the press, counted from the
// right in a mirrored column. The point is passed to the grid in the grid's client coordinates.
bool TDBGridInplaceEdit::TreeAreaPress(int X, int Y) {
    const int indent = TreeIndent();
    if (Mirrored(Column())) X = ClientWidth() - 1 - X;
    if (indent == 0 || X < indent - TCustomDBGridEh::TreeLevelWidth || X >= indent) return false;
    TCustomDBGridEh* g = DBGrid();
    const TPoint p = g->ScreenToClient(ClientToScreen(TPoint{X, Y}));
    return g->TreeAreaMouseDown(p.X, p.Y);
}

// Pending WM_DROPDOWNCLOSEDEh messages for this editor are removed first. After the buttons are
// rebuilt, the edit control's format rectangle is set without a redraw, and the caret is scrolled
// into view.
void TDBGridInplaceEdit::UpdateEditRect() {
    if (!HandleAllocated()) return;
    ui::TMsg pending;
    while (
        ui::PeekMessage(pending, Handle(), editors::WM_DROPDOWNCLOSEDEh, editors::WM_DROPDOWNCLOSEDEh, ui::PM_REMOVE)) {
    }
    UpdateEditButtonControls();
    for (TButtonEntry& e : FButtons) {
        // A column button keeps the Enabled its item gives it: a disabled one must not click.
        if (e.Button->Tag() == 0) e.Button->SetEnabled(true);
        e.Button->SetActive(true);
        e.Separator->Pen()->SetColor(ui::clBtnFace);
    }
    TRect r = GetTextRect();
    Perform(ui::EM_SETRECTNP, 0, reinterpret_cast<ui::LPARAM>(&r));
    Perform(ui::EM_SCROLLCARET);
}

editors::TEditButtonControlEh* TDBGridInplaceEdit::CreateEditButtonControl() {
    auto* b = rtl::Create<editors::TEditButtonControlEh>(this);
    // These bounds are replaced when UpdateEditButtonControls places the button.
    b->SetBounds(0, 0, 10, 17);
    b->SetControlStyle(b->ControlStyle() + ui::TControlStyle{ui::csOpaque, ui::csReplicatable});
    b->SetParent(this);
    return b;
}

// Index 0 is the default button and index i is column item i - 1; -1 when Sender is neither.
int TDBGridInplaceEdit::ColumnButtonIndexOf(rtl::TObject* Sender) const {
    for (size_t i = 0; i < FButtons.size(); ++i)
        if (FButtons[i].Button == Sender) return static_cast<int>(i);
    return -1;
}

// Makes the editor's button controls match the column's edit buttons (the default one first),
// creating or freeing controls and sizing them to the row.
void TDBGridInplaceEdit::UpdateEditButtonControls() {
    TCustomDBGridEh* g = DBGrid();
    TColumnEh* c = Column();
    editors::TEditButtonsEh* items = c ? c->EditButtons() : nullptr;
    // One control for the default button plus one per column item. Extras are freed from the end
    // and missing ones appended.
    const size_t need = 1 + static_cast<size_t>(items ? items->Count() : 0);
    while (FButtons.size() > need) {
        TButtonEntry e = FButtons.back();
        FButtons.pop_back();
        e.Button->Free();
        e.Separator->Free();
    }
    while (FButtons.size() < need) {
        TButtonEntry e;
        e.Button = CreateEditButtonControl();
        e.Separator = rtl::Create<ui::TShape>(this);
        e.Separator->SetParent(this);
        FButtons.push_back(e);
    }
    const bool flat = g && g->Flat();
    const int defaultWidth = flat ? editors::FlatButtonWidth() : ui::GetSystemMetrics(ui::SM_CXVSCROLL);
    const int avail = ClientHeight();
    std::vector<int> widths(need);
    int h = INT_MAX;
    for (size_t i = 0; i < need; ++i) {
        editors::TEditButtonControlEh* b = FButtons[i].Button;
        bool visible;
        int w;
        if (i == 0) {
            // The default button shows unless the style is none. Ellipsis and up-down styles get
            // their faces, and every other style gets the drop-down face.
            visible = FEditStyle != cesNone;
            b->SetStyle(FEditStyle == cesEllipsis ? editors::ebsEllipsisEh
                        : FEditStyle == cesUpDown ? editors::ebsUpDownEh
                                                  : editors::ebsDropDownEh);
            b->SetGlyph(nullptr);
            b->SetHint(AnsiString());
            w = visible ? defaultWidth : 0;
            b->SetTag(0);
        } else {
            editors::TEditButtonEh* item = items->Items(static_cast<int>(i) - 1);
            visible = item->Visible();
            b->SetEnabled(item->Enabled());
            b->SetStyle(item->Style());
            b->SetGlyph(item->Glyph());
            b->SetNumGlyphs(item->NumGlyphs());
            b->SetHint(item->Hint());
            w = !visible ? 0 : item->Width() > 0 ? item->Width() : defaultWidth;
            // The item's pointer is read back from Tag by the mouse-down and click handlers.
            b->SetTag(reinterpret_cast<intptr_t>(item));
        }
        b->SetFlat(flat);
        b->SetVisible(visible);
        if (visible) {
            // A button whose height at 1.5 times its width fits the client height takes its height
            // from its width; otherwise it takes the client height. The lowest result holds for
            // all buttons. With w = 16 that is 24, so in a 20-pixel editor h = 20.
            const int r = static_cast<int>(std::nearbyint(w * 3 / 2.0));
            h = std::min(h, r < avail ? editors::EditButtonHeightForWidth(w, flat) : avail);
        }
        widths[i] = w;
        const bool line = visible && flat;
        FButtons[i].Separator->SetVisible(line);
        FButtons[i].Separator->SetWidth(line ? 1 : 0);
        // Handlers are set again on each update and capture this editor.
        b->SetOnDown([this](rtl::TObject* Sender, bool TopButton, bool& AutoRepeat, bool& Handled) {
            EditButtonMouseDown(static_cast<editors::TEditButtonControlEh*>(Sender), TopButton, AutoRepeat, Handled);
        });
        b->OnClick = [this](rtl::TObject* Sender) {
            EditButtonClick(static_cast<editors::TEditButtonControlEh*>(Sender));
        };
        b->OnMouseMove = [this](rtl::TObject* Sender, ui::TShiftState Shift, int X, int Y) {
            EditButtonMouseMove(static_cast<editors::TEditButtonControlEh*>(Sender), Shift, X, Y);
        };
        b->OnMouseUp = [this](rtl::TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y) {
            EditButtonMouseUp(static_cast<editors::TEditButtonControlEh*>(Sender), Button, Shift, X, Y);
        };
    }
    if (h == INT_MAX) h = avail;
    // Buttons are placed from the outer edge inwards, last item first, so the default button sits
    // next to the text. Each separator lies on the text side of its button. Mirrored, the run
    // starts at the left edge.
    if (Mirrored(c)) {
        int x = 0;
        for (size_t i = need; i-- > 0;) {
            const int w = widths[i];
            FButtons[i].Button->SetBounds(x, 0, w, h);
            x += w;
            const int lw = FButtons[i].Separator->Visible() ? 1 : 0;
            FButtons[i].Separator->SetBounds(x, 0, lw, h);
            x += lw;
        }
        // The group's width, separators included, is what GetTextRect takes off the text.
        FButtonsWidth = x;
        return;
    }
    int x = ClientWidth();
    for (size_t i = need; i-- > 0;) {
        const int w = widths[i];
        FButtons[i].Button->SetBounds(x - w, 0, w, h);
        x -= w;
        const int lw = FButtons[i].Separator->Visible() ? 1 : 0;
        FButtons[i].Separator->SetBounds(x - lw, 0, lw, h);
        x -= lw;
    }
    FButtonsWidth = ClientWidth() - x;
}

void TDBGridInplaceEdit::EditButtonMouseDown(editors::TEditButtonControlEh* Button, bool TopButton, bool& AutoRepeat,
                                             bool& Handled) {
    // A press on a button focuses the editor first.
    if (CanFocus() && !Focused()) SetFocus();
    Handled = false;
    const int index = ColumnButtonIndexOf(Button);
    TColumnEh* c = Column();
    if (index < 0 || !c) return;
    // The column's handler may take the default button's press; otherwise a press that is not on
    // the top half counts as a bottom press.
    if (index == 0) {
        if (c->OnEditButtonDown) c->OnEditButtonDown(Button, TopButton, AutoRepeat, Handled);
        if (!Handled) EditButtonDown(!TopButton);
        return;
    }
    auto* item = reinterpret_cast<editors::TEditButtonEh*>(Button->Tag());
    if (item->OnDown) item->OnDown(item, TopButton, AutoRepeat, Handled);
    // An unhandled column button with a drop-down menu pops the menu under its left or right
    // corner, by the menu's alignment. The pending click is discarded and a button-up sent, so the
    // press ends without a click.
    if (!Handled && item->DropdownMenu()) {
        const bool right = item->DropdownMenu()->Alignment() == ui::TPopupAlignment::paRight;
        const TPoint p = Button->ClientToScreen(TPoint{right ? Button->Width() : 0, Button->Height()});
        item->DropdownMenu()->Popup(p.X, p.Y);
        editors::DiscardPendingClickOnControl(Button);
        Button->Perform(ui::WM_LBUTTONUP, 0, 0);
    }
}

// FOpenedByPress tells EditButtonClick that the click ending this press must not close the list it
// opened.
void TDBGridInplaceEdit::EditButtonDown(bool Bottom) {
    if (FEditStyle == cesUpDown) {
        UpDownClick(Bottom);
    } else if (!FDroppingDown) {
        DropDown();
        FOpenedByPress = true;
    }
}

// The cell parameters may have made the cell read-only (or writable) whatever the column says;
// every change the editor makes past the edit control asks here.
bool TDBGridInplaceEdit::FieldModifiable(bool TryEdit) {
    TCustomDBGridEh* g = DBGrid();
    TColumnEh* c = Column();
    if (!g || !c) return false;
    // Without a forced state the column decides. With one, only the editor's ReadOnly counts, and
    // TryEdit also puts the link into edit.
    if (!FReadOnlyForced) return c->CanModifyField(TryEdit);
    if (ReadOnly()) return false;
    return TryEdit ? g->CanModifyCurrentCell() : g->DataLink()->Active();
}

void TDBGridInplaceEdit::UpDownClick(bool Bottom) {
    TCustomDBGridEh* g = DBGrid();
    TColumnEh* c = Column();
    if (!g || !c || !FieldModifiable(true)) return;
    // Typed text not yet written goes to the field first, so the step starts from it.
    if (g->GetCellEditText(g->Col(), g->Row()) != Text()) {
        g->SetEditText(Text());
        g->WriteEditText();
    }
    const double s = c->Increment();
    // In text cells the top button steps up; in other kinds the bottom button does.
    const bool up = c->CellKind() == cckText ? !Bottom : Bottom;
    c->SetNextFieldValue(up ? s : -s);
}

void TDBGridInplaceEdit::EditButtonClick(editors::TEditButtonControlEh* Button) {
    TCustomDBGridEh* g = DBGrid();
    TColumnEh* c = Column();
    const int index = ColumnButtonIndexOf(Button);
    if (!g || !c || index < 0) return;
    bool handled = false;
    // The grid hears the main button first; the column's own handler then still runs.
    if (index == 0 && (FEditStyle == cesEllipsis || (FEditStyle == cesDropDown && !FActiveList))) g->EditButtonClick();
    if (index == 0 && c->OnEditButtonClick) {
        c->OnEditButtonClick(Button, handled);
    } else if (index > 0) {
        auto* item = reinterpret_cast<editors::TEditButtonEh*>(Button->Tag());
        item->Click(item, handled);
    }
    // A default-button click closes an open list unless a handler took it or this same press
    // opened the list.
    if (!handled && FDroppingDown && !FOpenedByPress && index == 0) CloseUp(false);
    FOpenedByPress = false;
}

// Dragging from the default button into the open list hands the press to the list: the button's
// mode is cancelled and the list gets a button-down at that point.
void TDBGridInplaceEdit::EditButtonMouseMove(editors::TEditButtonControlEh* Button, ui::TShiftState, int X, int Y) {
    if (ColumnButtonIndexOf(Button) != 0 || !FListVisible || !FActiveList || ui::GetCaptureControl() != Button) return;
    const TPoint screen = Button->ClientToScreen(TPoint{X, Y});
    const TPoint p = FActiveList->ScreenToClient(screen);
    if (!ui::PtInRect(FActiveList->ClientRect(), p)) return;
    if (FActiveList == FDataList && FDataList) {
        // Only the lookup list's rows (its special row among them) take the dragged press.
        const int firstRow = FDataList->TitleRowCount() - (FDataList->SpecRow()->Visible() ? 1 : 0);
        if (FDataList->MouseCoord(p.X, p.Y).Y < firstRow) return;
    }
    Button->Perform(ui::WM_CANCELMODE, 0, 0);
    ui::SendMessage(FActiveList->Handle(), ui::WM_LBUTTONDOWN, 0, ui::PointToLParam(p.X, p.Y));
}

void TDBGridInplaceEdit::EditButtonMouseUp(editors::TEditButtonControlEh* Button, ui::TMouseButton, ui::TShiftState,
                                           int X, int Y) {
    // A release off the button is no click, so the flag is cleared and cannot spare a later click.
    if (!ui::PtInRect(Button->ClientRect(), TPoint{X, Y})) FOpenedByPress = false;
}

// The image follows the text's pick-list position or a numeric field's integer value, else the
// column's NotInKeyListIndex. The editor repaints only when the index changes.
void TDBGridInplaceEdit::UpdateImageIndex() {
    TColumnEh* c = Column();
    if (!c || !c->ImageList()) return;
    int i = -1;
    if (c->HasPickList()) {
        i = c->PickList()->IndexOf(Text());
    } else if (db::TField* f = c->Field()) {
        if (dynamic_cast<db::TNumericField*>(f)) i = FieldValueAsInteger(f, -1);
    }
    if (i == -1) i = c->NotInKeyListIndex();
    if (i != FImageIndex) {
        FImageIndex = i;
        Invalidate();
    }
}

void TDBGridInplaceEdit::TextChanged() {
    // WndProc reads this flag to update the MRU list after the current message.
    FTextChanged = true;
    UpdateImageIndex();
}

void TDBGridInplaceEdit::Change() {
    TInplaceEdit::Change();
    // Typing, pasting or deleting while a list is open is the user's text, which Esc keeps
    // (and with it the key it chose); only moving through the list is undone.
    if (FListVisible && !FListShowingItem) FTextBeforeDropDown = Text();
    TextChanged();
}

// A required field still empty in an edited or inserted record gets a red dotted line along the
// editor's bottom.
void TDBGridInplaceEdit::DrawRequiredState(ui::TCanvas* Canvas) {
    TCustomDBGridEh* g = DBGrid();
    TColumnEh* c = Column();
    if (!g || !c) return;
    bool draw = false;
    if (c->HighlightRequired() && g->DataLink()->Active()) {
        db::TField* f = c->Field();
        const db::TDataSetState state = g->DataSet()->State();
        draw = f && (state == db::dsEdit || state == db::dsInsert) && f->Required() && f->IsNull();
    }
    // The column's handler has the last word either way, as it has for the cells.
    if (c->OnCheckDrawRequiredState) c->OnCheckDrawRequiredState(this, Text(), draw);
    if (!draw) return;
    const TRect r = GetTextRect();
    Canvas->Pen()->SetColor(ui::clRed);
    Canvas->Pen()->SetStyle(ui::psDot);
    const int y = ClientHeight() - 1;
    Canvas->MoveTo(r.Left + 2, y);
    Canvas->LineTo(r.Right - 3, y);
}

// The tree indent is painted in the editor's colour, mapped to the right in a mirrored column, and
// the brush colour is restored afterwards. The required mark and the image follow.
void TDBGridInplaceEdit::PaintEdit(ui::TCanvas* DC) {
    TInplaceEdit::PaintEdit(DC);
    const int indent = TreeIndent();
    TColumnEh* c = Column();
    const bool mirrored = Mirrored(c);
    if (indent > 0) {
        ui::TBrush* brush = DC->Brush();
        const ui::TColor saved = brush->Color();
        brush->SetColor(Color());
        if (mirrored) MapCanvasRightToLeft(DC, true, ClientWidth(), ClientHeight());
        DBGrid()->DrawTreeIndent(DC, TRect{0, 0, indent, ClientHeight()}, 0);
        if (mirrored) MapCanvasRightToLeft(DC, false, ClientWidth(), ClientHeight());
        brush->SetColor(saved);
    }
    DrawRequiredState(DC);
    if (c && c->ImageList() && c->ShowImageAndText() && IsWindowVisible() && FImageIndex >= 0) {
        // The image starts two pixels past the indent, or two from the edge. Mirrored, it is
        // measured from the right: width 100, image 16 and no indent give x = 82.
        const int x = indent > 0 ? indent + 2 : 2;
        c->ImageList()->Draw(DC, mirrored ? ClientWidth() - x - c->ImageList()->Width() : x, 0, FImageIndex, true);
    }
}

// The text edited by Delete or Backspace: the grid's text and key follow it.
void TDBGridInplaceEdit::TextEditedByKey() {
    TCustomDBGridEh* g = DBGrid();
    TColumnEh* c = Column();
    // Nothing changes when the field cannot be modified.
    if (!g || !c || !FieldModifiable(true)) return;
    g->SetEditText(Text());
    if (FEditStyle != cesDataList) return;
    Variant key = Variant::Null();
    db::TField* f = c->Field();
    db::TDataSet* list = c->LookupListDataSet();
    // A data list looks the whole text up, case ignored; no match sets a null key.
    if (list && list->Active() && list->Locate(f->LookupResultField(), Variant(Text()), {db::loCaseInsensitive}))
        key = list->FieldValues(f->LookupKeyFields());
    g->SetEditValue(key);
}

// Expects a column with a field. Delete or Backspace over a lookup or key-list value clears the
// key (or the whole text) instead of one character; returns true when handled.
bool TDBGridInplaceEdit::DeleteInKeyColumn(bool Backspace) {
    TCustomDBGridEh* g = DBGrid();
    TColumnEh* c = Column();
    db::TField* f = c->Field();
    const int len = GetTextLen();
    // True only when the whole non-empty text is selected.
    const bool all = len > 0 && SelStart() == 0 && SelLength() == len;
    // Delete over the whole text clears it. A data list clears the key, the text and the open
    // list's key when the key fields can change, while a key pick list clears only the text.
    // Either way Delete is reported as handled.
    if (!Backspace && all && FieldModifiable(true)) {
        if (FEditStyle == cesDataList) {
            if (LookupKeysModifiable(f)) {
                f->DataSet()->Edit();
                g->DataLink()->FlagModified();
                g->SetEditValue(Variant::Null());
                g->SetEditText(AnsiString());
                TCustomMaskEdit::SetText(AnsiString());
                if (FDataList) FDataList->SetKeyValue(Variant::Null());
            }
        } else if (FEditStyle == cesPickList && c->CellKind() == cckKeyPickList) {
            TCustomMaskEdit::SetText(AnsiString());
            g->SetEditText(AnsiString());
        }
        return true;
    }
    // Without OnNotInList nothing else is deleted here, and false is returned.
    if (!c->OnNotInList) return false;
    AnsiString t = Text();
    int start = SelStart();
    int count = SelLength();
    // With no selection one character goes. For "Paris" with the caret at 3, Backspace removes
    // index 2 and gives "Pars". Backspace at 0 or Delete at the end removes nothing.
    if (count == 0) {
        if (Backspace) {
            if (start == 0) return true;
            --start;
        } else if (start >= len) {
            return true;
        }
        count = 1;
    }
    t.erase(static_cast<size_t>(start), static_cast<size_t>(count));
    if (!FieldModifiable(true)) return true;
    TCustomMaskEdit::SetText(t);
    SetSel(start, start);
    TextEditedByKey();
    // An open list follows: the data list to the new key, the pick list to the exact entry or -1.
    if (FListVisible && FActiveList == FDataList && FDataList)
        FDataList->SetKeyValue(g->EditValue());
    else if (FListVisible && FActiveList == FPickList && FPickList)
        FPickList->SetItemIndex(FPickList->Items()->IndexOf(t));
    return true;
}

// Puts Text in the editor and the grid. With SetKey, it also sets the key in the grid and the open
// data list. The selection runs from the end back to SelFrom: "Ba" completed to "Banana" selects
// "nana", which the next key replaces.
void TDBGridInplaceEdit::ShowCompletion(const AnsiString& Text, int SelFrom, const Variant& Key, bool SetKey) {
    TCustomDBGridEh* g = DBGrid();
    // The record is flagged modified only if the link did enter editing.
    g->DataLink()->Edit();
    if (g->DataLink()->Editing()) g->DataLink()->FlagModified();
    TCustomMaskEdit::SetText(Text);
    SetSel(static_cast<int>(Text.size()), SelFrom);
    g->SetEditText(Text);
    if (SetKey) {
        g->SetEditValue(Key);
        if (FDataList && FListVisible) FDataList->SetKeyValue(Key);
    }
}

// Returning true tells KeyPress to drop the key. Control characters other than Backspace are left
// alone. The candidate is the text before the caret plus the typed text; the selection and
// everything after it are dropped.
bool TDBGridInplaceEdit::ProcessTypedText(AnsiString& Typed) {
    TCustomDBGridEh* g = DBGrid();
    TColumnEh* c = Column();
    if (!g || !c || Typed.empty()) return false;
    const auto first = static_cast<unsigned char>(Typed[0]);
    const bool back = Typed.size() == 1 && first == '\b';
    if (Typed.size() == 1 && first < 32 && !back) return false;
    db::TField* f = c->Field();
    const AnsiString candidate = back ? AnsiString() : Text().substr(0, static_cast<size_t>(SelStart())) + Typed;
    // The first list entry starting with the candidate, case ignored, completes it with its key.
    // Unmatched text stays with a null key only under OnNotInList, and is swallowed otherwise.
    // Backspace is taken and changes nothing.
    if (FEditStyle == cesDataList && c->LookupListDataSet() && g->CanModifyCurrentCell() && g->OperationsAllowEdit()) {
        if (back) return true;
        db::TDataSet* list = c->LookupListDataSet();
        const int n = static_cast<int>(candidate.size());
        if (list->Locate(f->LookupResultField(), Variant(candidate), {db::loCaseInsensitive, db::loPartialKey}))
            ShowCompletion(list->FieldByName(f->LookupResultField())->Text(), n,
                           list->FieldValues(f->LookupKeyFields()), true);
        else if (c->OnNotInList)
            ShowCompletion(candidate, n, Variant::Null(), true);
        return true;
    }
    const bool keyList = c->CellKind() == cckKeyPickList;
    // Completes from the first pick entry starting with the candidate. Unmatched text is kept only
    // in a key list with OnNotInList. A key list swallows other unmatched keys and Backspace,
    // while a plain pick list lets them through.
    if ((keyList || FEditStyle == cesPickList) && g->CanModifyCurrentCell()) {
        if (back) return keyList;
        const int i = PickListPrefixIndex(c->PickList(), candidate);
        if (i >= 0) {
            ShowCompletion(c->PickList()->Strings(i), static_cast<int>(candidate.size()), Variant(), false);
            if (FPickList) FPickList->SetItemIndex(i);
            return true;
        }
        if (keyList && c->OnNotInList) {
            ShowCompletion(candidate, static_cast<int>(candidate.size()), Variant(), false);
            if (FPickList) FPickList->SetItemIndex(-1);
        }
        return keyList;
    }
    return false;
}

bool TDBGridInplaceEdit::MRUDroppedDown() const {
    TColumnEh* c = Column();
    return c && c->MRUList() && c->MRUList()->DroppedDown();
}

// The cell editor's keys: button shortcuts, steps through list values, deletion in key columns,
// then the base editor's keys. Sets Key to 0 for keys it used; field errors go on.
void TDBGridInplaceEdit::KeyDown(uint16_t& Key, ui::TShiftState Shift) {
    TCustomDBGridEh* g = DBGrid();
    TColumnEh* c = Column();
    if (!g || !c) {
        TInplaceEdit::KeyDown(Key, Shift);
        return;
    }
    const ui::TShortCut shortcut = ui::ShortCut(Key, Shift);
    // Ctrl+Enter in an ellipsis or drop-down cell runs the grid's button action. The character
    // queued for it is removed, so the edit control never sees it.
    if (Key == ui::VK_RETURN && Shift == ui::TShiftState{ui::ssCtrl} &&
        (FEditStyle == cesEllipsis || FEditStyle == cesDropDown)) {
        ui::TMsg pending;
        ui::PeekMessage(pending, Handle(), ui::WM_CHAR, ui::WM_CHAR, ui::PM_REMOVE);
        g->EditButtonClick();
        Key = 0;
        return;
    }
    const TColumnCellKindEh kind = c->CellKind();
    const bool keyColumn = kind == cckLookup || kind == cckKeyPickList;
    // Delete is used here only when the field can be modified; otherwise it goes on to the keys
    // below.
    if (Key == ui::VK_DELETE && Shift.Empty() && keyColumn && FieldModifiable(false)) {
        DeleteInKeyColumn(false);
        Key = 0;
        return;
    }
    if (Key == ui::VK_BACK && keyColumn) {
        if (c->OnNotInList) {
            DeleteInKeyColumn(true);
            Key = 0;
            return;
        }
        // Without OnNotInList, Backspace in a key column moves the caret left instead of deleting.
        Key = ui::VK_LEFT;
    }
    // In a wrapped editor Up and Down move between lines. On the first or last line, or with all
    // text selected, they go to the grid when the editor is always shown. Every other case goes to
    // the edit control, not the base editor.
    if ((Key == ui::VK_UP || Key == ui::VK_DOWN) && FWordWrap) {
        const int len = GetTextLen();
        const bool all = SelStart() == 0 && SelLength() == len;
        const int line = LineFromChar(CaretPos());
        const bool edge = Key == ui::VK_UP ? line == 0 : line >= LineCount() - 1;
        if (g->Options().Contains(dgAlwaysShowEditor) && (edge || all))
            SendToGrid(Key, Shift);
        else
            TCustomMaskEdit::KeyDown(Key, Shift);
        return;
    }
    // Enter moves on like Tab unless the MRU list is open.
    if (Key == ui::VK_RETURN && !MRUDroppedDown() && g->OptionsEh().Contains(dghEnterAsTab)) {
        SendToGrid(Key, Shift);
        return;
    }
    if (shortcut == CopyFromPreviousShortCut) {
        SendToGrid(Key, Shift);
        return;
    }
    if (shortcut == IncSearchShortCut && g->OptionsEh().Contains(dghIncSearch)) {
        // When the find dialog shares the search shortcut, a press during a search stops it and
        // opens the dialog with the selected text.
        if (g->IncSearchActive() && g->OptionsEh().Contains(dghDialogFind) && FindDialogShortCut == IncSearchShortCut) {
            g->IncSearchStop();
            g->OpenFindDialog(SelText(), "", g->FindDialogModal());
        } else {
            g->IncSearchAppend("", -1, ltdAllEh);
        }
        Key = 0;
        return;
    }
    if (shortcut == FindDialogShortCut && g->OptionsEh().Contains(dghDialogFind)) {
        g->OpenFindDialog(SelText(), "", g->FindDialogModal());
        Key = 0;
        return;
    }
    editors::TSpecRowEh* spec = c->DropDownSpecRow();
    // The special row's shortcut puts its text and value in the cell and the open list, with the
    // text selected. The key is taken even if the cell cannot change.
    if (FEditStyle == cesDataList && spec->Visible() && shortcut == spec->ShortCut()) {
        if (FieldModifiable(true)) {
            const AnsiString text = spec->TextOfCell(0);
            TCustomMaskEdit::SetText(text);
            g->SetEditText(text);
            g->SetEditValue(spec->Value());
            if (FDataList) FDataList->SetKeyValue(spec->Value());
            SelectAll();
        }
        Key = 0;
        return;
    }
    // The first column button with a matching nonzero shortcut gets its down event, as a bottom
    // press, then its click. What the down handler reports does not stop the click.
    if (editors::TEditButtonsEh* items = c->EditButtons()) {
        for (int i = 0; i < items->Count(); ++i) {
            editors::TEditButtonEh* item = items->Items(i);
            if (item->ShortCut() == 0 || item->ShortCut() != shortcut) continue;
            bool autoRepeat = false, handled = false;
            if (item->OnDown) item->OnDown(item, false, autoRepeat, handled);
            handled = false;
            item->Click(item, handled);
            Key = 0;
            return;
        }
    }
    TInplaceEdit::KeyDown(Key, Shift);
}

void TDBGridInplaceEdit::KeyPress(char& Key) {
    if (Key != 0 && Column()) {
        AnsiString typed(1, Key);
        if (ProcessTypedText(typed)) {
            Key = 0;
            return;
        }
    }
    // Ctrl+Enter arrives as a line-feed character, which a single-line editor drops.
    if (Key == '\n' && !FWordWrap && ui::GetKeyState(ui::VK_CONTROL) < 0) {
        Key = 0;
        return;
    }
    const bool backspace = Key == '\b';
    TInplaceEdit::KeyPress(Key);
    TColumnEh* c = Column();
    // A Backspace that empties the text shows the MRU list again.
    if (backspace && GetTextLen() == 0 && c && c->MRUList()->Active() && IsWindowVisible() && !FDroppingDown)
        UpdateMRUDropDown();
}

void TDBGridInplaceEdit::KeyUp(uint16_t& Key, ui::TShiftState Shift) {
    const uint16_t released = Key;
    TInplaceEdit::KeyUp(Key, Shift);
    // Releasing Ctrl is also passed to the open data list.
    if (released == ui::VK_CONTROL && FListVisible && FActiveList == FDataList && FDataList) {
        uint16_t k = released;
        FDataList->Perform(ui::WM_KEYUP, k, 0);
    }
}

// Pastes the clipboard's text into the editor, or (in key and data-list columns) looks it up and
// sets the key. Nothing happens when the column or grid forbids editing.
void TDBGridInplaceEdit::DoPaste() {
    TCustomDBGridEh* g = DBGrid();
    TColumnEh* c = Column();
    if (!g || !c) {
        TInplaceEdit::DoPaste();
        return;
    }
    if (!g->OperationsAllowEdit() || !FieldModifiable(false)) return;
    AnsiString clip;
    const bool hasText = ClipboardText(clip) && !clip.empty();
    const int start = SelStart();
    const AnsiString before = Text().substr(0, static_cast<size_t>(start));
    const AnsiString after = Text().substr(static_cast<size_t>(start + SelLength()));
    // In plain cells the clipboard's valid characters replace the selection. With no text, or when
    // CanModifyCell is false, the base editor pastes.
    if (FEditStyle != cesDataList && c->CellKind() != cckKeyPickList) {
        if (!hasText || !g->CanModifyCell()) {
            TInplaceEdit::DoPaste();
            return;
        }
        AnsiString part = c->FilterValidChars(clip);
        // Only what the field holds is pasted, as with typing: the cell shows what will be written.
        const int room = MaxLength() > 0 ? MaxLength() - static_cast<int>(before.size() + after.size()) : INT_MAX;
        if (static_cast<int>(part.size()) > room) {
            ui::MessageBeep();
            part.resize(static_cast<size_t>(std::max(room, 0)));
        }
        g->DataLink()->Edit();
        if (g->DataLink()->Editing()) g->DataLink()->FlagModified();
        TCustomMaskEdit::SetText(before + part + after);
        const int caret = start + static_cast<int>(part.size());
        SetSel(caret, caret);
        g->SetEditText(Text());
        return;
    }
    if (!hasText) return;
    // Key cells take the text around the selection, with the clipboard in it, as the candidate and
    // complete it like typing.
    const AnsiString candidate = before + clip + after;
    const int n = static_cast<int>(candidate.size());
    db::TField* f = c->Field();
    if (FEditStyle == cesDataList && c->LookupListDataSet()) {
        db::TDataSet* list = c->LookupListDataSet();
        if (list->Locate(f->LookupResultField(), Variant(candidate), {db::loCaseInsensitive, db::loPartialKey}))
            ShowCompletion(list->FieldByName(f->LookupResultField())->Text(), n,
                           list->FieldValues(f->LookupKeyFields()), true);
        else if (c->OnNotInList)
            ShowCompletion(candidate, n, Variant::Null(), true);
        return;
    }
    // The pick list is searched only when the cell can be modified; unmatched text stays only
    // under OnNotInList.
    const int i = g->CanModifyCurrentCell() ? PickListPrefixIndex(c->PickList(), candidate) : -1;
    if (i >= 0) {
        ShowCompletion(c->PickList()->Strings(i), n, Variant(), false);
        if (FPickList && FListVisible) FPickList->SetItemIndex(i);
    } else if (c->OnNotInList) {
        ShowCompletion(candidate, n, Variant(), false);
    }
}

void TDBGridInplaceEdit::MouseDown(ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y) {
    TInplaceEdit::MouseDown(Button, Shift, X, Y);
    TColumnEh* c = Column();
    // When the column asks for it, a double-click steps the value forward, or back with Shift.
    if (Button == ui::mbLeft && Shift.Contains(ui::ssDouble) && c && c->DblClickNextVal() && FieldModifiable(false))
        c->SetNextFieldValue(Shift.Contains(ui::ssShift) ? -1 : 1);
}

void TDBGridInplaceEdit::Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) {
    TInplaceEdit::Notification(AComponent, Operation);
    if (Operation != rtl::opRemove) return;
    // Freed components are forgotten. Losing the data list also drops the data-list style and the
    // active list.
    if (AComponent == FPickList) FPickList = nullptr;
    if (AComponent == FCalendar) FCalendar = nullptr;
    if (AComponent == FCalculator) FCalculator = nullptr;
    if (AComponent == FMRUListbox) FMRUListbox = nullptr;
    if (AComponent == FDataSource) FDataSource = nullptr;
    if (AComponent == FDataList) {
        FDataList = nullptr;
        if (FEditStyle == cesDataList) {
            FEditStyle = cesNone;
            FActiveList = nullptr;
        }
    }
    if (AComponent == FActiveList) FActiveList = nullptr;
}

// Lets the open drop-down take its keys and the mouse wheel, shows the arrow over the buttons,
// and tells the grid when the focus leaves; all other messages go to the base editor.
void TDBGridInplaceEdit::WndProc(ui::TMessage& Message) {
    switch (Message.Msg) {
        case ui::WM_KEYDOWN:
        case ui::WM_SYSKEYDOWN:
        case ui::WM_CHAR:
            // Keys go to the open list first; when ListKeyMessage takes one, handling ends here.
            if (ListKeyMessage(Message)) return;
            break;
        case ui::WM_MOUSEWHEEL:
            // The wheel does nothing while a list is open.
            if (FListVisible) return;
            break;
        case ui::WM_SETCURSOR:
            if (HandleAllocated()) {
                const TPoint p = ScreenToClient(ui::GetCursorPos());
                // Outside the text rectangle, over the buttons, image or tree indent, the arrow
                // cursor shows.
                if (!ui::PtInRect(GetTextRect(), p)) {
                    ui::SetCursorShape(ui::crArrow);
                    Message.Result = 1;
                    return;
                }
            }
            break;
        case ui::WM_LBUTTONDOWN:
        case ui::WM_LBUTTONDBLCLK: {
            const TPoint p = ui::LParamToPoint(Message.LParam);
            // A press the tree area takes ends here.
            if (TreeAreaPress(p.X, p.Y)) return;
            [[fallthrough]];
        }
        case ui::WM_LBUTTONUP:
        case ui::WM_RBUTTONDOWN:
        case ui::WM_RBUTTONUP:
        case ui::WM_MBUTTONDOWN:
        case ui::WM_MBUTTONUP:
            // Beside the text only the buttons take the mouse; the edit control does not.
            if (HandleAllocated() && ui::GetCapture() != Handle() &&
                !ui::PtInRect(GetTextRect(), ui::LParamToPoint(Message.LParam))) {
                // Unless the editor holds the capture, the message goes to the child controls
                // under the point.
                ui::TWMMouse m(Message);
                IsControlMouseMsg(m);
                return;
            }
            break;
        case ui::WM_KILLFOCUS: {
            const auto target = reinterpret_cast<ui::HWND>(Message.WParam);
            // True when the focus goes to W's own window or to a control inside W.
            auto inside = [&](ui::TWinControl* W) {
                if (!W || !W->HandleAllocated()) return false;
                ui::TWinControl* t = ui::FindControlOfWindow(target);
                return W->Handle() == target || (t && W->ContainsControl(t));
            };
            // Losing the focus to anything but the open list closes it; failing that, losing it to
            // anything but the MRU box closes that.
            if (FListVisible && !inside(FActiveList))
                CloseUp(false);
            else if (MRUDroppedDown() && !inside(FMRUListbox))
                CloseMRUList(false);
            break;
        }
        case ui::CM_CANCELMODE: {
            auto* sender = reinterpret_cast<ui::TControl*>(Message.LParam);
            auto from = [&](ui::TWinControl* W) { return W && (sender == W || W->ContainsControl(sender)); };
            // Cancel-mode from a control outside the editor closes each open list it did not come
            // from.
            if (sender != this && !ContainsControl(sender)) {
                if (FListVisible && !from(FActiveList)) CloseUp(false);
                if (MRUDroppedDown() && !from(FMRUListbox)) CloseMRUList(false);
            }
            break;
        }
        default: break;
    }
    TInplaceEdit::WndProc(Message);
    // The grid checks the focus after the base has handled the message. On losing the focus, the
    // window receiving it decides.
    if (TCustomDBGridEh* g = DBGrid()) {
        if (Message.Msg == ui::WM_SETFOCUS)
            g->CheckFocusChanged();
        else if (Message.Msg == ui::WM_KILLFOCUS)
            g->CheckFocusChanged(reinterpret_cast<ui::HWND>(Message.WParam));
    }
    // The edit control reports its changes through CN_COMMAND inside the message that made them:
    // the list follows once that message is handled. A text set by code opens no list.
    if (Message.Msg == ui::CM_TEXTCHANGED) FTextChanged = false;
    if (FTextChanged && Message.Msg != ui::CN_COMMAND) {
        FTextChanged = false;
        TColumnEh* c = Column();
        if (c && c->MRUList()->Active() && IsWindowVisible() && !FDroppingDown) {
            // With a mask, the empty text is what the mask shows for no input. An open MRU list
            // over such text closes; otherwise the list is updated.
            const AnsiString empty = IsMasked() ? Mask().TextOf(Mask().EditTextOf(AnsiString())) : AnsiString();
            if (MRUDroppedDown() && Text() == empty)
                CloseMRUList(false);
            else
                UpdateMRUDropDown();
        }
    }
}

}  // namespace grid
