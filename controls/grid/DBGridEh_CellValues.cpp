// What a column shows in a data cell and how new values reach its field.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "controls/grid/DBGridEh.h"
#include "controls/grid/DBGridEh_PaintPrims.h"
#include "controls/grid/DBGridEh_Style.h"
#include "framework/db/DB_Error.h"
#include "framework/rtl/SysUtils.h"
#include "framework/rtl/Text.h"

namespace grid {

namespace {

// The field types a check box treats as numbers; ftWord is not among them, though
// IsIntegralOrNumericType below adds it for image indexes and value stepping.
bool IsNumericType(db::TFieldType T) {
    using namespace db;
    return T == ftSmallint || T == ftInteger || T == ftFloat || T == ftCurrency || T == ftBCD || T == ftFMTBcd;
}

bool IsIntegralOrNumericType(db::TFieldType T) { return IsNumericType(T) || T == db::ftWord; }

// Lookup fields are modified through their key fields.
bool KeyFieldsModifiable(db::TField* Field, db::TField*& FirstKey) {
    // FirstKey is cleared first so that it is null on every false return; it is set only when the
    // field names key fields, has a dataset, and every listed key field can be modified.
    FirstKey = nullptr;
    if (Field->KeyFields().empty() || !Field->DataSet()) return false;
    std::vector<db::TField*> keys;
    Field->DataSet()->GetFieldList(keys, Field->KeyFields());
    if (keys.empty()) return false;
    for (db::TField* k : keys)
        if (!k->CanModify()) return false;
    FirstKey = keys.front();
    return true;
}

// One entry of a check-box KeyList: semicolon-separated codes, blanks around each trimmed. An empty
// code (an empty entry, a trailing or doubled semicolon) stands for the empty text.
bool CheckboxEntryMatches(const AnsiString& Entry, const AnsiString& Text) {
    // Walks the codes one semicolon at a time and compares each, case-insensitively, with Text.
    // For Entry "Y; Yes" and Text "yes", the code "Y" fails, start moves past the semicolon, and
    // "Yes" matches.
    size_t start = 0;
    while (true) {
        const size_t semi = Entry.find(';', start);
        // With no semicolon left, substr with npos takes the rest of the entry as the last code.
        const AnsiString code = rtl::Trim(
            std::string_view(Entry).substr(start, semi == AnsiString::npos ? AnsiString::npos : semi - start));
        if (rtl::AnsiCompareText(code, Text) == 0) return true;
        if (semi == AnsiString::npos) return false;
        start = semi + 1;
    }
}

// The code written when a check box is set: only the first code of an entry, trimmed. For " T ;
// True" it is "T"; an entry without a semicolon is taken whole.
AnsiString FirstCode(const AnsiString& Entry) {
    const size_t semi = Entry.find(';');
    return rtl::Trim(std::string_view(Entry).substr(0, semi));
}

// Sets a field's text from a cell. A string field would cut a longer text to its size without a
// word; the user gets the field's error instead. An OnSetText handler judges the text itself.
void SetCellText(db::TField* F, const AnsiString& Text) {
    // Only data fields without an OnSetText handler are checked, and the text's byte length is
    // compared with Size. With Size 5, "abcdef" raises the field's invalid-value error instead of
    // being stored as "abcde".
    const db::TFieldType t = F->DataType();
    if (F->FieldKind() == db::fkData && !F->OnSetText &&
        (t == db::ftString || t == db::ftFixedChar || t == db::ftWideString) &&
        Text.size() > static_cast<size_t>(F->Size()))
        db::DatabaseErrorFmt(db::msg::SInvalidFieldValue, {F->DisplayNameA()}, F);
    F->SetEditText(Text);
}

// Whether an integral field of type T holds the whole number V: a step past either end of the
// range leaves the field instead of wrapping round.
bool IntegralFieldHolds(db::TFieldType T, double V) {
    // Smallint holds -32768..32767 and Word 0..65535; every other type passed here is held to the
    // 32-bit range. A Word field at 65535 stepped up gives 65536, which fails, so the field is not
    // written.
    switch (T) {
        case db::ftSmallint: return V >= INT16_MIN && V <= INT16_MAX;
        case db::ftWord: return V >= 0 && V <= UINT16_MAX;
        default: return V >= INT32_MIN && V <= INT32_MAX;
    }
}

// Forward, an unfound index (-1) or the last one goes to 0. Backward, an unfound or first index
// goes to the last. With Count 3, forward from 2 gives 0 and backward from -1 gives 2.
int StepIndex(int Index, int Count, bool Forward) {
    if (Forward) return (Index < 0 || Index >= Count - 1) ? 0 : Index + 1;
    return (Index <= 0) ? Count - 1 : Index - 1;
}

}  // namespace

// A limit of zero or less is no limit, and the maximum is tested before the minimum. With Max 200
// and Min 20, 250 gives 200 and 10 gives 20.
int TColumnEh::ClampWidth(int Value) const noexcept {
    if (FMaxWidth > 0 && FMaxWidth < Value) return FMaxWidth;
    if (FMinWidth > 0 && Value < FMinWidth) return FMinWidth;
    return Value;
}

// The tests run in order and the first match wins: a check box beats every other kind. An image
// list with a pick list but no key list still gives cckPickList, and an image list with
// FShowImageAndText falls through to the key-pick or text kinds.
TColumnCellKindEh TColumnEh::CellKind() {
    db::TField* f = Field();
    if (Checkboxes()) return cckCheckBox;
    TCustomDBGridEh* g = Grid();
    if (f && f->DataType() == db::ftGraphic && g && g->DrawGraphicData()) return cckGraphic;
    if (f && f->FieldKind() == db::fkLookup) return cckLookup;
    if (HasPickList() && !HasKeyList()) return cckPickList;
    if (FImageList && !FShowImageAndText) return cckImage;
    if (HasKeyList() && HasPickList()) return cckKeyPickList;
    return cckText;
}

// With a key list, the field's text is looked up among the codes and the pick-list entry at the
// same index is shown. An unmatched text shows the FNotInKeyListIndex entry, or nothing when that
// index is outside the pick list.
AnsiString TColumnEh::KeyListDisplayText() {
    db::TField* f = Field();
    if (!f || CellKind() == cckImage) return {};
    if (HasKeyList()) {
        const int i = FKeyList->IndexOf(f->Text());
        const int picks = FPickList ? FPickList->Count() : 0;
        if (i >= 0 && i < picks) return FPickList->Strings(i);
        if (FNotInKeyListIndex >= 0 && FNotInKeyListIndex < picks) return FPickList->Strings(FNotInKeyListIndex);
        return {};
    }
    TCustomDBGridEh* g = Grid();
    if (g && g->DrawMemoText() && (f->DataType() == db::ftMemo || f->DataType() == db::ftWideMemo))
        return f->AsString();
    if (FDropDownSpecRow && FDropDownSpecRow->Visible() && CellKind() == cckLookup) {
        bool special = false;
        if (f->DataSet() && !f->KeyFields().empty())
            special = FDropDownSpecRow->MatchesKey(f->DataSet()->FieldValues(f->KeyFields()));
        // Failing that, and with ShowIfNotInKeyList set, the row is also shown for a null field or
        // a lookup dataset that is missing or closed.
        if (!special && FDropDownSpecRow->ShowIfNotInKeyList()) {
            db::TDataSet* list = f->LookupDataSet();
            special = f->IsNull() || !list || !list->Active();
        }
        if (special) return FDropDownSpecRow->TextOfCell(0);
    }
    // A display format applies only to numeric and date-time fields; any other field type with a
    // format set shows no text, as does a null field.
    if (FDisplayFormat.empty()) return f->DisplayText();
    if (f->IsNull()) return {};
    if (dynamic_cast<db::TNumericField*>(f)) return rtl::FormatFloat(FDisplayFormat, f->AsFloat());
    if (dynamic_cast<db::TDateTimeField*>(f) || f->DataType() == db::ftTimeStamp)
        return rtl::FormatDateTime(FDisplayFormat, f->AsDateTime());
    return {};
}

// A boolean or numeric field without a key list is read by its value: null is grayed, and a
// numeric field is checked only when it equals exactly 1, so 2 is unchecked. Otherwise the field's
// text is matched against key-list entry 0 (checked), then entry 1 (unchecked), and anything else
// is grayed.
ui::TCheckBoxState TColumnEh::CheckboxState() {
    db::TField* f = Field();
    if (!f) return ui::cbUnchecked;
    if (!HasKeyList() && f->DataType() == db::ftBoolean) {
        if (f->IsNull()) return ui::cbGrayed;
        return f->AsBoolean() ? ui::cbChecked : ui::cbUnchecked;
    }
    if (!HasKeyList() && IsNumericType(f->DataType())) {
        if (f->IsNull()) return ui::cbGrayed;
        return f->AsFloat() == 1 ? ui::cbChecked : ui::cbUnchecked;
    }
    const AnsiString text = f->Text();
    const int n = FKeyList ? FKeyList->Count() : 0;
    if (n > 0 && CheckboxEntryMatches(FKeyList->Strings(0), text)) return ui::cbChecked;
    if (n >= 2 && CheckboxEntryMatches(FKeyList->Strings(1), text)) return ui::cbUnchecked;
    return ui::cbGrayed;
}

// Every branch goes through UpdateDataValue, so OnUpdateData sees each change. Grayed writes Null.
// On the key-list path the first code of entry 0 or 1 is written as text, and an empty code is
// used when that entry is missing.
void TColumnEh::SetCheckboxState(ui::TCheckBoxState Value) {
    db::TField* f = Field();
    if (!f) return;
    if (Value == ui::cbGrayed) {
        UpdateDataValue({}, Variant::Null(), false);
    } else if (f->DataType() == db::ftBoolean) {
        UpdateDataValue({}, Variant(Value == ui::cbChecked), false);
    } else if (IsNumericType(f->DataType())) {
        UpdateDataValue({}, Variant(Value == ui::cbChecked ? 1 : 0), false);
    } else {
        const int entry = Value == ui::cbChecked ? 0 : 1;
        const AnsiString code = FKeyList && entry < FKeyList->Count() ? FirstCode(FKeyList->Strings(entry)) : "";
        UpdateDataValue(code, Variant(code), true);
    }
}


// An unmatched text, or -1 from FieldValueAsInteger, is replaced by FNotInKeyListIndex. This
// includes an integer field that really holds -1.
int TColumnEh::CellImageIndex() {
    db::TField* f = Field();
    if (!f) return -1;
    int r = -1;
    if (HasKeyList())
        r = FKeyList->IndexOf(f->Text());
    else if (HasPickList())
        r = FPickList->IndexOf(f->Text());
    else if (IsIntegralOrNumericType(f->DataType()))
        r = FieldValueAsInteger(f, -1);
    return r == -1 ? FNotInKeyListIndex : r;
}

db::TDataSet* TColumnEh::FieldLookupDataSet() {
    db::TField* f = Field();
    return f ? f->LookupDataSet() : nullptr;
}

// Once the drop-down box has a list source, that source's dataset is returned even when it is
// null; the field's lookup dataset is used only when there is no source.
db::TDataSet* TColumnEh::LookupListDataSet() {
    if (db::TDataSource* source = FDropDownBox ? FDropDownBox->ListSource() : nullptr) return source->DataSet();
    return FieldLookupDataSet();
}

// Every refusal is decided before Edit is called, so a false result never puts the dataset into
// edit. Only with TryEdit is the record put into edit and flagged as modified, and true then also
// requires the data link to be editing.
bool TColumnEh::CanModifyField(bool TryEdit) {
    TCustomDBGridEh* g = Grid();
    // A grid with editing off only shows its cells: no path of it may change them.
    if (g &&
        (g->ReadOnly() || !g->Options().Contains(dgEditing) || !g->DataLink()->Active() || g->DataLink()->ReadOnly()))
        return false;
    if (ReadOnly()) return false;
    db::TField* f = Field();
    if (!f) return false;
    db::TField* checked = f;
    // For a lookup field, the checks below apply to its first key field in place of the field
    // itself.
    if (f->FieldKind() == db::fkLookup && !KeyFieldsModifiable(f, checked)) return false;
    if (!checked->CanModify()) return false;
    if (checked->IsBlob() && !checked->OnSetText &&
        !(g && g->DrawMemoText() && (checked->DataType() == db::ftMemo || checked->DataType() == db::ftWideMemo)))
        return false;
    if (g) {
        db::TDataSet* ds = g->DataSet();
        const auto ops = g->AllowedOperations();
        // Without update permission, a field can still be changed while the dataset is inserting.
        // An empty dataset also needs permission to insert or append.
        if (!ops.Contains(alopUpdateEh) && !(ds && ds->State() == db::dsInsert)) return false;
        if (ds && ds->IsEmpty() && !ops.Contains(alopInsertEh) && !ops.Contains(alopAppendEh)) return false;
        if (TryEdit) {
            g->DataLink()->Edit();
            if (!g->DataLink()->Editing()) return false;
            g->DataLink()->FlagModified();
        }
    }
    return true;
}

// Text, value and mode are copied so that OnUpdateData may change any of them, or set handled to
// stop the write. When a handler asks for text mode, it is the handler's text that is written and
// that the MRU list receives.
void TColumnEh::UpdateDataValue(const AnsiString& Text, const Variant& Value, bool UseText) {
    TCustomDBGridEh* g = Grid();
    if (!g) return;
    AnsiString text = Text;
    Variant value = Value;
    bool useText = UseText;
    bool handled = false;
    if (OnUpdateData) OnUpdateData(this, text, value, useText, handled);
    db::TField* f = Field();
    if (handled || !f) return;
    if (useText) {
        // Memo text is written with SetAsString and so skips SetCellText's length check.
        if (g->DrawMemoText() && (f->DataType() == db::ftMemo || f->DataType() == db::ftWideMemo))
            f->SetAsString(text);
        else
            SetCellText(f, text);
    } else if (f->FieldKind() == db::fkLookup && !f->KeyFields().empty() && f->DataSet()) {
        // A lookup field's value goes to its key fields, which is how the lookup result changes.
        f->DataSet()->SetFieldValues(f->KeyFields(), value);
    } else {
        f->SetValue(value);
    }
    if (FMRUList && FMRUList->AutoAdd() && FMRUList->Active() && g->InplaceEditor() &&
        g->InplaceEditor()->EditVisible())
        FMRUList->AddItem(text);
}

// Steps the field to the next (Step 1) or previous value of the column's check box, key list,
// pick list or lookup list. Does nothing on a column that may not modify its field; a value the
// dataset refuses leaves the field as it was.
void TColumnEh::SetNextFieldValue(double Step) {
    TCustomDBGridEh* g = Grid();
    if (!g || !CanModifyField(true)) return;
    db::TField* f = Field();
    // The editor's text is passed as the text argument, but the writes below use values, so only
    // OnUpdateData and the MRU list see it.
    const AnsiString current = g->EditorMode() && g->InplaceEditor() ? g->InplaceEditor()->Text() : f->Text();
    const TColumnCellKindEh kind = CellKind();
    if (kind == cckCheckBox) {
        // Grayed toggles to checked, like unchecked does.
        SetCheckboxState(CheckboxState() == ui::cbChecked ? ui::cbUnchecked : ui::cbChecked);
        return;
    }
    // Only the sign chooses the direction: the up-down buttons pass the column's Increment.
    const bool forward = Step > 0;
    if ((kind == cckKeyPickList || kind == cckImage) && HasKeyList()) {
        const int i = FKeyList->IndexOf(f->Text());
        const AnsiString code = FKeyList->Strings(StepIndex(i, FKeyList->Count(), forward));
        UpdateDataValue(current, Variant(code), false);
        return;
    }
    if (kind == cckPickList) {
        const int n = FPickList->Count();
        const int i = FPickList->IndexOf(f->Text());
        const int next = StepIndex(i, n, forward);
        // A wrap writes with SetCellText directly, skipping OnUpdateData and the MRU list. With 3
        // entries and the field at entry 2, forward gives 0 and takes this path.
        const bool wraps = forward ? (i < 0 || i >= n - 1) : (i <= 0);
        if (wraps)
            SetCellText(f, FPickList->Strings(next));
        else
            UpdateDataValue(FPickList->Strings(next), Variant(FPickList->Strings(next)), true);
        return;
    }
    if (kind == cckLookup) {
        db::TDataSet* list = LookupListDataSet();
        if (!list || !list->Active()) return;
        std::vector<db::TField*> keys;
        f->DataSet()->GetFieldList(keys, f->KeyFields());
        if (keys.empty()) return;
        // Several key fields are located together, as their values stand in the record.
        if (keys.front()->IsNull() ||
            !list->Locate(f->LookupKeyFields(), f->DataSet()->FieldValues(f->KeyFields()), {})) {
            list->First();
        } else if (forward) {
            list->Next();
            // Stepping past either end of the list wraps to the other end.
            if (list->Eof()) list->First();
        } else {
            list->Prior();
            if (list->Bof()) list->Last();
        }
        UpdateDataValue(current, list->FieldValues(f->LookupKeyFields()), false);
        // The field's text is then set from the list's result field for the located record.
        if (db::TField* result = list->FindField(f->LookupResultField())) f->SetEditText(result->Text());
        return;
    }
    // An image column without codes, and any integral field, steps the number itself.
    if (IsIntegralOrNumericType(f->DataType())) {
        // A null field starts from -Step, so that either direction gives 0: with Step -1, base is
        // 1 and the result is 0.
        const double base = f->IsNull() ? -Step : f->AsFloat();
        try {
            // Float-like types take the step unrounded. Integral types round the result and, when
            // it falls outside the type's range, silently write nothing.
            if (f->DataType() == db::ftFloat || f->DataType() == db::ftCurrency || f->DataType() == db::ftBCD ||
                f->DataType() == db::ftFMTBcd)
                UpdateDataValue(current, Variant(base + Step), false);
            else if (const double next = std::round(base + Step); IntegralFieldHolds(f->DataType(), next))
                UpdateDataValue(current, Variant(static_cast<int>(next)), false);
        } catch (const db::EDatabaseError&) {
            // A value the field refuses (out of its range) leaves it as it was.
        }
    }
}

// Without a field, every character is kept when OnUpdateData is set and none otherwise. A key-list
// column keeps every character, because the codes are free text.
AnsiString TColumnEh::FilterValidChars(const AnsiString& Text) {
    db::TField* f = Field();
    AnsiString r;
    for (char c : Text) {
        bool keep;
        if (!f)
            keep = static_cast<bool>(OnUpdateData);
        else if (HasKeyList())
            keep = true;
        else
            keep = f->IsValidChar(c);
        if (keep) r += c;
    }
    return r;
}

// The cell font handed to cell-parameter handlers: a copy, so that a handler's change of it
// never reaches the column's own font.
static ui::TFont* CellParamsFont() {
    // One font for the whole process, shared by every column; each FillColCellParams overwrites
    // it, so a Params filled earlier sees its font change with the next fill.
    static const rtl::TOwnedPtr<ui::TFont> font(rtl::Create<ui::TFont>());
    return font.get();
}

void TColumnEh::FillColCellParams(TColCellParamsEh* Params) {
    ui::TFont* font = CellParamsFont();
    font->Assign(Font());
    Params->Font = font;
    Params->Background = Color();
    Params->Alignment = Alignment();
    Params->ImageIndex = CellImageIndex();
    Params->Text = KeyListDisplayText();
    Params->CheckboxState = CheckboxState();
    Params->ReadOnly = ReadOnly();
    Params->TextEditing = TextEditing();
    // Col and Row start at -1 until a caller fills in a real cell.
    Params->Col = -1;
    Params->Row = -1;
    Params->BlankFixedCell = false;
    Params->KeepCurrentBackground = false;
}

bool TColumnEh::CellTextEditing() {
    TColCellParamsEh* params = CellParamsScratch();
    FillColCellParams(params);
    // The handlers run before TextEditing is read, so a handler may switch text editing on or off
    // for the current record.
    GetColCellParams(false, params);
    return params->TextEditing;
}

int TColumnEh::DataRowHeight() {
    TCustomDBGridEh* g = Grid();
    if (!g) return 0;
    const int standard = g->DefaultDataRowHeight();
    // With auto-fit off, or in tree view, every row takes the grid's standard height.
    if (!g->OptionsEh().Contains(dghAutoFitRowHeight) || g->TreeViewMode()) return standard;
    if (CellKind() == cckGraphic) {
        rtl::TOwnedPtr<ui::TBitmap> picture = paint::LoadFieldPicture(Field());
        const int pw = picture->Width(), ph = picture->Height();
        const int w = Width();
        // A picture wider than the column is scaled to its width: a 200x100 picture in a 100-wide
        // column needs 50.
        if (pw > w && pw > 0) return static_cast<int>(std::lround(static_cast<double>(ph) * w / pw));
        return ph;
    }
    // The text width loses 4 pixels of margin, the always-shown edit buttons, the tree indent on
    // the first displayed column and the image.
    int width = Width() - 4;
    if (AlwaysShowEditButton()) width -= EditButtonsWidth() + 4;
    if (g->DisplayedColumnList()->Count() > 0 && g->DisplayedColumnList()->Items(0) == this)
        width -= g->TreeIndentWidth();
    if (FShowImageAndText && FImageList) width -= FImageList->Width() + 4;
    const AnsiString text = KeyListDisplayText();
    int h = WordWrap() ? MeasureWrappedTextHeight(g, Font(), text, width) : MeasureText(g, Font(), text).cy;
    // A border, plus the grid line width when row lines are shown, is added only when the text is
    // taller than standard; a shorter text returns its own smaller height.
    if (h > standard) h += (g->Flat() ? 1 : 3) + (g->Options().Contains(dgRowLines) ? g->GridLineWidth() : 0);
    return h;
}

bool TColumnEh::FitsSeveralLines(int RowHeight) {
    TCustomDBGridEh* g = Grid();
    // Compares the margin (2 flat, 4 otherwise) plus external leading, height and internal leading
    // with RowHeight; without a grid, the font's fixed metrics are used.
    const int margin = g && g->Flat() ? 2 : 4;
    const ui::TTextMetric tm = g ? MeasureMetrics(g, Font()) : ui::FixedTextMetrics(Font()->Data());
    return margin + tm.tmExternalLeading + tm.tmHeight + tm.tmInternalLeading < RowHeight;
}

TColumnEditStyleEh TColumnEh::EditStyle() {
    // Only cbsAuto derives a style from the field; every other button style maps straight to its
    // edit style.
    switch (FButtonStyle) {
        case cbsEllipsis: return cesEllipsis;
        case cbsUpDown: return cesUpDown;
        case cbsDropDown: return cesDropDown;
        case cbsNone: return cesNone;
        case cbsAuto: break;
    }
    db::TField* f = Field();
    if (!f) return cesNone;
    TCustomDBGridEh* g = Grid();
    if (f->FieldKind() == db::fkLookup) {
        db::TField* first = nullptr;
        const bool designing = g && g->ComponentState().Contains(rtl::csDesigning);
        // At design time it is enough for key fields to be named; at run time they must be
        // modifiable.
        const bool keysOk = designing ? !f->KeyFields().empty() : KeyFieldsModifiable(f, first);
        const bool readOnlyAssigned = Assigned(cvReadOnly) && FReadOnly;
        if (keysOk && !readOnlyAssigned && g && !g->ReadOnly() && g->DataLink()->Active() && !g->DataLink()->ReadOnly())
            return cesDataList;
    }
    if (HasPickList() && !ReadOnly()) return cesPickList;
    const db::TFieldType t = f->DataType();
    if ((t == db::ftDate || t == db::ftDateTime || t == db::ftTimeStamp) && !ReadOnly()) return cesCalendar;
    return cesNone;
}

int TColumnEh::EditButtonsWidth() {
    TCustomDBGridEh* g = Grid();
    const bool flat = g && g->Flat();
    const int buttonWidth = flat ? editors::FlatButtonWidth() : ui::GetSystemMetrics(ui::SM_CXVSCROLL);
    int r = 0;
    // Flat buttons take one extra pixel each. A visible button with Width below 1 gets the
    // standard width, so an edit style plus one such button in a non-flat grid needs twice the
    // scroll-bar width.
    if (EditStyle() != cesNone) r += flat ? buttonWidth + 1 : buttonWidth;
    if (FEditButtons) {
        for (int i = 0; i < FEditButtons->Count(); ++i) {
            editors::TEditButtonEh* b = FEditButtons->Items(i);
            if (!b->Visible()) continue;
            r += (b->Width() < 1 ? buttonWidth : b->Width()) + (flat ? 1 : 0);
        }
    }
    return r;
}

}  // namespace grid
