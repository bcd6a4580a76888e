// A grid column: its field binding, its defaultable look (font, colour, alignment, width), its
// title and footers, and the column collection that keeps the grid's layout in step.
#include <algorithm>

#include "controls/grid/DBGridEh.h"
#include "controls/grid/DBGridEh_Setup.h"
#include "controls/grid/DBLookupGridsEh.h"
#include "framework/rtl/Ownership.h"
#include "framework/rtl/SysUtils.h"
#include "framework/rtl/Text.h"

namespace grid {

// Measures with the control's measuring surface when it has one, and otherwise with a fixed extent
// worked out from the font data alone, so widths can be computed before any surface exists.
ui::TSize MeasureText(const ui::TControl* Control, ui::TFont* Font, const AnsiString& Text) {
    if (ui::TSurface* s = Control->MeasureSurface()) return s->TextExtent(Text, Font->Data());
    return ui::FixedTextExtent(Text, Font->Data());
}

// Takes the same fallback path as MeasureText: the control's measuring surface when there is one,
// fixed metrics from the font data otherwise.
ui::TTextMetric MeasureMetrics(const ui::TControl* Control, ui::TFont* Font) {
    if (ui::TSurface* s = Control->MeasureSurface()) return s->TextMetrics(Font->Data());
    return ui::FixedTextMetrics(Font->Data());
}

// The change handler is taken off while Assign runs, so copying a followed font raises no
// OnChange. For columns and titles that handler marks the font as their own, so a plain copy would
// stop them following the grid. TryFinally puts the handler back even if Assign throws.
void CopyFontQuietly(ui::TFont* Dest, ui::TFont* Source) {
    rtl::TNotifyEvent saved = std::move(Dest->OnChange);
    Dest->OnChange = nullptr;
    rtl::TryFinally([&] { Dest->Assign(Source); }, [&] { Dest->OnChange = std::move(saved); });
}

namespace {

// Stores a changed value; false when it was the value already.
template <class T>
bool Replace(T& Store, const T& Value) {
    // Compares with operator== first, so callers can raise a change only when something really
    // changed.
    if (Store == Value) return false;
    Store = Value;
    return true;
}

// Runs Work with the grid's layout held, so the rebuild comes once Work is done: a rebuild
// halfway may drop a default column left without a field while Work still writes to it.
template <class Body>
void HoldingLayout(TCustomDBGridEh* Grid, Body&& Work) {
    // Without a grid there is no layout to hold, so Work just runs.
    if (!Grid) {
        Work();
        return;
    }
    // Open and close are paired through TryFinally, so an exception thrown by Work still closes
    // the bracket.
    Grid->OpenLayoutBracket();
    rtl::TryFinally(Work, [&] { Grid->CloseLayoutBracket(); });
}

// Only face and colour are compared. RefreshDefaultFont uses this to skip a copy when the fonts
// already agree.
bool SameFont(ui::TFont* A, ui::TFont* B) { return A->SameFace(*B) && A->Color() == B->Color(); }

// The drop-down's special row of a column shows in the column's font and colour until it has
// its own.
class TColumnSpecRowEh : public editors::TSpecRowEh {
    RTL_CLASS(TColumnSpecRowEh, editors::TSpecRowEh)
public:
    explicit TColumnSpecRowEh(TColumnEh* Column) : TSpecRowEh(Column), FColumn(Column) {}
    // The column's Font() follows the grid's font until the column gets its own, so the special
    // row follows that same chain.
    ui::TFont* FallbackFont() override { return FColumn->Font(); }
    ui::TColor DefaultColor() const override { return FColumn->Color(); }

private:
    // The column this special row was made for, passed in at construction.
    TColumnEh* FColumn;
};

// At design time a column's drop-down grid lists its lookup field's dataset, so that the list's
// columns can be set up without dropping it down. The source it reads through is the drop-down
// grid's own component and goes with it.
void ShowLookupListAtDesignTime(TColumnEh* Column, db::TField* Field) {
    TCustomDBGridEh* g = Column->Grid();
    // Nothing happens outside design time, without a grid, or without a field.
    if (!g || !Field || !g->ComponentState().Contains(rtl::csDesigning)) return;
    db::TDataSet* list = Field->LookupDataSet();
    // A plain field has no list: a drop-down grid is not made for nothing.
    if (!list && !Column->LookupGridMade()) return;
    // This point is reached when the field has a lookup dataset, or when a drop-down grid already
    // exists. In the second case a null list still flows on, so the existing list source is
    // emptied.
    TDBLookupGridEh* lookup = Column->LookupGrid();
    db::TDataSource* source = nullptr;
    // Reuses the first data source among the drop-down grid's components, so calling this again
    // does not pile up new sources.
    for (int i = 0; i < lookup->ComponentCount() && !source; ++i)
        source = dynamic_cast<db::TDataSource*>(lookup->Components(i));
    if (!source) source = rtl::Create<db::TDataSource>(lookup);
    source->SetDataSet(list);
    lookup->SetListSource(source);
    // The lookup key and display field names are wide strings and are converted for the drop-down
    // grid's setters.
    lookup->SetKeyField(rtl::WideToAnsi(Field->LookupKeyFields()));
    lookup->SetListField(rtl::WideToAnsi(Column->LookupDisplayFields()));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TColumnEh

TColumnEh::TColumnEh(rtl::TCollection* Collection) : rtl::TCollectionItem(Collection), FFont(rtl::Create<ui::TFont>()) {
    // The grid pointer is cached from the collection the column was created in.
    TakeGridOfCollection();
}

TColumnEh::~TColumnEh() = default;

void TColumnEh::TakeGridOfCollection() {
    // A collection that is not a TDBGridColumnsEh, or no collection at all, leaves FGrid null.
    // Every grid-dependent getter then falls back to its hard default.
    auto* columns = dynamic_cast<TDBGridColumnsEh*>(Collection());
    FGrid = columns ? columns->Grid() : nullptr;
}

// FGrid is a cached copy, so it has to be read again after every move between collections.
void TColumnEh::SetCollection(rtl::TCollection* Value) {
    // Whatever the move ends in (a refused class leaves the column where it was).
    rtl::TryFinally([&] { rtl::TCollectionItem::SetCollection(Value); }, [&] { TakeGridOfCollection(); });
}

// Null without a grid; callers then use their own fixed fallback.
TColumnDefValuesEh* TColumnEh::DefValues() const {
    TCustomDBGridEh* g = Grid();
    return g ? g->ColumnDefValues() : nullptr;
}

// The grid's layout is held for the whole setup, so adding a column causes a single rebuild once
// everything below exists.
void TColumnEh::AfterConstruction() {
    TCustomDBGridEh* grid = Grid();
    if (grid) grid->OpenLayoutBracket();
    rtl::TryFinally(
        [&] {
            // The grid font is copied before the change handler is hooked up on the next line, so
            // this first copy does not mark the font as the column's own.
            if (grid) CopyFontQuietly(FFont.get(), grid->Font());
            FFont->OnChange = [this](rtl::TObject*) { FontChanged(); };
            // The title's constructor reads DefaultFont, which without a grid is this column's
            // FFont. FFont is made in the member initialiser, so it already exists here.
            FTitle.reset(CreateTitle());
            FEditButtons.reset(CreateEditButtons());
            FDropDownSpecRow.reset(rtl::Create<TColumnSpecRowEh>(this));
            // Any change to the special row also reaches an existing drop-down grid, through
            // SpecRowChanged.
            FDropDownSpecRow->OnChanged = [this](rtl::TObject*) { SpecRowChanged(); };
            FMRUList.reset(rtl::Create<editors::TMRUListEh>(this));
            FSTFilter.reset(CreateColumnFilter());
            FDropDownBox.reset(rtl::Create<TColumnDropDownBoxEh>(this));
            FFooter.reset(CreateFooter());
            FFooters.reset(MakeFooters());
            // Repaints the grid whenever the image list it is registered with changes.
            // SetImageList only registers when this link exists, so image lists set before this
            // step are not tracked.
            FImageChangeLink.reset(rtl::Create<ui::TChangeLink>());
            FImageChangeLink->OnChange = [this](rtl::TObject*) { RepaintGrid(); };
            rtl::TCollectionItem::AfterConstruction();
            // Taken last, once the base class has finished; Width() here is the derived default
            // unless a width was already assigned.
            FFitWidth = Width();
        },
        [&] {
            if (grid) grid->CloseLayoutBracket();
        });
}

// Removes this column from the grid's lists before it goes, so those lists never hold a pointer to
// a destroyed column.
void TColumnEh::BeforeDestruction() {
    TCustomDBGridEh* g = Grid();
    if (g) {
        if (g->SortMarkedColumnList()) g->SortMarkedColumnList()->Remove(this);
        if (g->DisplayedColumnList()) g->DisplayedColumnList()->Remove(this);
        // Head-tree leaves keep their slot and only lose their column pointer.
        for (THeadTreeNode* leaf : g->FLeafFieldArr)
            if (leaf->LeafColumn == this) leaf->LeafColumn = nullptr;
    }
    rtl::TCollectionItem::BeforeDestruction();
    // Out of the collection now: the column selection lets go of it at once, even while column
    // updates hold the layout back.
    if (g && g->Selection()) g->Selection()->Columns()->Refresh();
}

editors::TEditButtonsEh* TColumnEh::CreateEditButtons() {
    auto* buttons = rtl::Create<editors::TEditButtonsEh>(this, editors::TVisibleEditButtonEh::StaticClass());
    // A change to the edit buttons counts as a change to this column only, not to the whole
    // collection.
    buttons->OnChange = [this](rtl::TCollectionItem*) { Changed(false); };
    return buttons;
}

TColumnFooterEh* TColumnEh::CreateFooter() { return rtl::Create<TColumnFooterEh>(this); }

TColumnFootersEh* TColumnEh::MakeFooters() { return rtl::Create<TColumnFootersEh>(this); }

TSTColumnFilterEh* TColumnEh::CreateColumnFilter() { return rtl::Create<TSTColumnFilterEh>(this); }

TColumnTitleEh* TColumnEh::CreateTitle() { return rtl::Create<TColumnTitleEh>(this); }

AnsiString TColumnEh::DisplayName() const {
    // The field name wins over the collection item's generic name whenever one is set.
    if (!FFieldName.empty()) return rtl::WideToAnsi(FFieldName);
    return rtl::TCollectionItem::DisplayName();
}

void TColumnEh::RepaintGrid() const {
    if (TCustomDBGridEh* g = Grid()) g->Invalidate();
}

// --- binding ---

db::TField* TColumnEh::Field() {
    // Resolves the field lazily from FFieldName and caches it; a cached field is returned straight
    // away.
    if (FField) return FField;
    TCustomDBGridEh* g = Grid();
    db::TDataSet* ds = g ? g->DataSet() : nullptr;
    // With no name or no dataset, no lookup is possible and the result is null.
    if (FFieldName.empty() || !ds) return FField;
    // An inactive dataset that uses default fields has no field objects to find. Null is returned
    // and nothing is cached, so a later call tries again.
    if (!ds->Active() && ds->DefaultFields()) return nullptr;
    db::TField* f = ds->FindField(FFieldName);
    if (f != FField) {
        FField = f;
        if (f) {
            // The stored name is replaced by the field's own name, which may differ from the one
            // typed.
            FFieldName = f->FieldName();
            // The grid is told when this field is freed.
            f->FreeNotification(g);
            ShowLookupListAtDesignTime(this, f);
        }
        // The sums were bound under the name as typed.
        UpdateFooterSums();
    }
    return FField;
}

void TColumnEh::ReleaseChanges() {
    // Only the outermost release acts. For example, SetFieldName holds (count 1) and calls
    // SetField, which holds (2) and releases back to 1 without firing; the outer release then
    // fires once. FHeldChange holds what was deferred: 0 for nothing, 2 for a full change, any
    // other value for a partial one. A release without a hold does nothing.
    if (FChangesHeld == 0 || --FChangesHeld > 0 || FHeldChange == 0) return;
    const bool all = FHeldChange == 2;
    FHeldChange = 0;
    rtl::TCollectionItem::Changed(all);
}

void TColumnEh::SetField(db::TField* Value) {
    if (Value == FField) return;
    // Changes are held, so the several Changed calls below, including those from RestoreDefaults,
    // come out as at most one.
    HoldChanges();
    rtl::TryFinally(
        [&] {
            FField = Value;
            if (Value) {
                FFieldName = Value->FieldName();
                if (TCustomDBGridEh* g = Grid()) Value->FreeNotification(g);
            }
            // A default column follows its field. A new field therefore drops every assigned
            // property, and losing the field also clears the name.
            if (IsDefaultColumn()) {
                if (!Value) FFieldName.clear();
                RestoreDefaults();
                // The fit width is taken again, because the default width now comes from the new
                // field.
                FFitWidth = Width();
            }
            ShowLookupListAtDesignTime(this, Value);
            UpdateFooterSums();
            Changed(false);
        },
        [&] { ReleaseChanges(); });
}

void TColumnEh::SetFieldName(const WideString& Value) {
    HoldChanges();
    rtl::TryFinally(
        [&] {
            db::TField* f = nullptr;
            TCustomDBGridEh* g = Grid();
            // While the grid is loading no lookup is done; Field() binds lazily by name later.
            if (g && g->DataSet() && !g->Loading() && !Value.empty()) f = g->DataSet()->FindField(Value);
            // The name is stored before SetField. SetField keeps it when no field is found, except
            // that a default column losing a field has its name cleared there.
            FFieldName = Value;
            SetField(f);
            // Without a dataset the field stays unknown, yet footers aggregate the column's field
            // by name.
            UpdateFooterSums();
            // With no field bound, Width() falls back to the grid's default column width.
            FFitWidth = Width();
            Changed(false);
        },
        [&] { ReleaseChanges(); });
}

void TColumnEh::SetIndex(int Value) {
    TCustomDBGridEh* g = Grid();
    // For a default column bound to an active data link, the field moves first, to the position of
    // the field now mapped at the target index; then the column itself moves.
    if (IsDefaultColumn() && g && g->DataLink()->Active() && Field()) {
        // The dataset's field order follows the grid's.
        if (db::TField* target = g->DataLink()->MappedField(Value)) FField->SetIndex(target->Index());
    }
    rtl::TCollectionItem::SetIndex(Value);
}

bool TColumnEh::WritesThroughToField() {
    TCustomDBGridEh* g = Grid();
    // Field() may bind lazily here. This is false for persistent columns and for a link that is
    // not active.
    return IsDefaultColumn() && g && g->DataLink()->Active() && Field();
}

// --- defaultable properties ---

TAlignment TColumnEh::Alignment() {
    // An assigned alignment wins; otherwise the field's alignment is used, and left justification
    // without a field.
    if (Assigned(cvAlignment)) return FAlignment;
    db::TField* f = Field();
    return f ? f->Alignment() : db::taLeftJustify;
}

void TColumnEh::SetAlignment(TAlignment Value) {
    // A default column never keeps an alignment of its own. The value goes into the bound field
    // when the link is active, and is dropped otherwise.
    if (IsDefaultColumn()) {
        if (WritesThroughToField()) FField->SetAlignment(Value);
        return;
    }
    if (StoreAssigned(cvAlignment, FAlignment, Value)) Changed(false);
}

bool TColumnEh::ReadOnly() {
    // An unassigned column is read-only when either the grid or the field is.
    if (Assigned(cvReadOnly)) return FReadOnly;
    TCustomDBGridEh* g = Grid();
    db::TField* f = Field();
    return (g && g->ReadOnly()) || (f && f->ReadOnly());
}

void TColumnEh::SetReadOnly(bool Value) {
    // Unlike SetAlignment, a default column that cannot write through stores the value as its own.
    if (WritesThroughToField()) {
        FField->SetReadOnly(Value);
        return;
    }
    if (StoreAssigned(cvReadOnly, FReadOnly, Value)) Changed(false);
}

ui::TColor TColumnEh::Color() const {
    // An unassigned colour follows the grid's colour, and clWindow without a grid.
    if (Assigned(cvColor)) return FColor;
    TCustomDBGridEh* g = Grid();
    return g ? g->Color() : ui::clWindow;
}

void TColumnEh::SetColor(ui::TColor Value) {
    if (StoreAssigned(cvColor, FColor, Value)) Changed(false);
}

// Store-and-notify and silent writers of the flags that default to ColumnDefValues.
#define GRID_DEFVALUE_FLAG(Name, Flag, Notify)                             \
    bool TColumnEh::Name() const {                                         \
        if (Assigned(Flag)) return F##Name;                                \
        TColumnDefValuesEh* d = DefValues();                               \
        return d ? d->Name() : false;                                      \
    }                                                                      \
    void TColumnEh::Set##Name(bool Value) {                                \
        if (StoreAssigned(Flag, F##Name, Value) && Notify) Changed(false); \
    }

// Each expansion gives a getter that falls back to ColumnDefValues and then to false, and a
// setter. The third argument decides whether a stored change calls Changed(false): only
// AlwaysShowEditButton and EndEllipsis do, the others store silently.
GRID_DEFVALUE_FLAG(AlwaysShowEditButton, cvAlwaysShowEditButton, true)
GRID_DEFVALUE_FLAG(EndEllipsis, cvEndEllipsis, true)
GRID_DEFVALUE_FLAG(AutoDropDown, cvAutoDropDown, false)
GRID_DEFVALUE_FLAG(DblClickNextVal, cvDblClickNextVal, false)
GRID_DEFVALUE_FLAG(DropDownShowTitles, cvDropDownShowTitles, false)
GRID_DEFVALUE_FLAG(DropDownSizing, cvDropDownSizing, false)
GRID_DEFVALUE_FLAG(ToolTips, cvToolTips, false)
#undef GRID_DEFVALUE_FLAG

bool TColumnEh::HighlightRequired() const {
    if (Assigned(cvHighlightRequired)) return FHighlightRequired;
    TColumnDefValuesEh* d = DefValues();
    return d ? d->HighlightRequired() : false;
}

void TColumnEh::SetHighlightRequired(bool Value) {
    if (StoreAssigned(cvHighlightRequired, FHighlightRequired, Value)) Changed(false);
}

TTextLayout TColumnEh::Layout() const {
    if (Assigned(cvLayout)) return FLayout;
    TColumnDefValuesEh* d = DefValues();
    // Without a grid there are no default values, so an unassigned layout is tlTop.
    return d ? d->Layout() : editors::tlTop;
}

void TColumnEh::SetLayout(TTextLayout Value) {
    if (StoreAssigned(cvLayout, FLayout, Value)) Changed(false);
}

bool TColumnEh::Checkboxes() {
    if (Assigned(cvCheckboxes)) return FCheckboxes;
    db::TField* f = Field();
    // By default only boolean fields are shown as check boxes; without a field there are none.
    return f && f->DataType() == db::ftBoolean;
}

void TColumnEh::SetCheckboxes(bool Value) {
    if (StoreAssigned(cvCheckboxes, FCheckboxes, Value)) Changed(false);
}

WideString TColumnEh::LookupDisplayFields() {
    if (Assigned(cvLookupDisplayFields)) return FLookupDisplayFields;
    db::TField* f = Field();
    // An unassigned value follows the field's lookup result field, and is empty without a field.
    return f ? f->LookupResultField() : WideString();
}

void TColumnEh::SetLookupDisplayFields(const WideString& Value) {
    // A value equal to the derived default on an unassigned column is not stored, so the column
    // keeps following the field. Once assigned, every later value is stored.
    if (Assigned(cvLookupDisplayFields) || Value != LookupDisplayFields()) {
        FLookupDisplayFields = Value;
        MarkAssigned(cvLookupDisplayFields);
        // Pushed only into a drop-down grid that already exists.
        if (FLookupGrid) FLookupGrid->SetListField(rtl::WideToAnsi(Value));
    }
    // Changed fires even when nothing was stored.
    Changed(false);
}

bool TColumnEh::TextEditing() {
    if (Assigned(cvTextEditing)) return FTextEditing;
    const TColumnCellKindEh kind = CellKind();
    // Image and check-box cells do not get text editing by default; every other cell kind does.
    return kind != cckImage && kind != cckCheckBox;
}

void TColumnEh::SetTextEditing(bool Value) {
    TCustomDBGridEh* g = Grid();
    // While loading, the streamed value is stored and marked even when it matches the default
    // derived at that moment, because that default may change once the field is bound.
    if (Assigned(cvTextEditing) || Value != TextEditing() || (g && g->Loading())) {
        FTextEditing = Value;
        MarkAssigned(cvTextEditing);
    }
    Changed(false);
}

bool TColumnEh::WordWrap() { return Assigned(cvWordWrap) ? FWordWrap : DefaultWordWrap(); }

bool TColumnEh::DefaultWordWrap() {
    // Without a grid no field is looked up, so word wrap defaults to off.
    db::TField* f = Grid() ? Field() : nullptr;
    if (!f) return false;
    switch (f->DataType()) {
        case db::ftString:
        case db::ftMemo:
        case db::ftFmtMemo:
        case db::ftWideString:
        // String and memo types, narrow or wide, wrap by default; all other types do not.
        case db::ftWideMemo: return true;
        default: return false;
    }
}

void TColumnEh::SetWordWrap(bool Value) {
    TCustomDBGridEh* g = Grid();
    // Follows the same rules as SetTextEditing: a value matching the derived default is only
    // stored when already assigned or while loading.
    if (Assigned(cvWordWrap) || Value != WordWrap() || (g && g->Loading())) {
        FWordWrap = Value;
        MarkAssigned(cvWordWrap);
    }
    Changed(false);
}

ui::TFont* TColumnEh::Font() {
    // An unassigned font is brought back in line with the grid's font on each read, so changes to
    // the grid font show up the next time it is asked for.
    if (!Assigned(cvFont)) RefreshDefaultFont();
    return FFont.get();
}

void TColumnEh::RefreshDefaultFont() {
    TCustomDBGridEh* g = Grid();
    // The quiet copy leaves cvFont unset, so the column keeps following the grid.
    if (g && !SameFont(FFont.get(), g->Font())) CopyFontQuietly(FFont.get(), g->Font());
}

// A font given equal to the one followed is still the column's own from now on.
void TColumnEh::SetFont(ui::TFont* Value) {
    FFont->Assign(Value);
    // If Assign changed anything, its OnChange has already called FontChanged. This explicit call
    // makes sure the font is marked as the column's own even when Assign raised no change.
    if (!Assigned(cvFont)) FontChanged();
}

void TColumnEh::FontChanged() {
    MarkAssigned(cvFont);
    // Without a grid the title's default font is this column's font, so the title must follow it.
    if (FTitle) FTitle->RefreshDefaultFont();
    Changed(false);
}

// --- width ---

int TColumnEh::DefaultWidth() {
    TCustomDBGridEh* g = Grid();
    // Without a grid there is nothing to measure with, so the width is a fixed 64.
    if (!g) return 64;
    if (db::TField* f = Field()) {
        ui::TFont* font = Font();
        const ui::TTextMetric tm = MeasureMetrics(g, font);
        // The width of one "0" times the field's display width, plus padding. For example, with
        // "0" 7 pixels wide, overhang 0 and display width 10, the result is 7 * 10 + 0 + 4 = 74.
        return (MeasureText(g, font, "0").cx - tm.tmOverhang) * f->DisplayWidth() + tm.tmOverhang + 4;
    }
    // Without a field the grid's default column width is used.
    return g->DefaultColWidth();
}

int TColumnEh::Width() { return Assigned(cvWidth) ? FWidth : DefaultWidth(); }

void TColumnEh::SetWidth(int Value) {
    TCustomDBGridEh* g = Grid();
    // For a default column the width is written back to the field as a display width, once the
    // grid has a handle.
    if (IsDefaultColumn() && g) {
        if (g->HandleAllocated() && Field()) {
            ui::TFont* font = Font();
            const ui::TTextMetric tm = MeasureMetrics(g, font);
            const int zeroWidth = MeasureText(g, font, "0").cx;
            // A font whose "0" has no width gives the field no display width to derive.
            if (zeroWidth > 0) FField->SetDisplayWidth((Value + tm.tmAveCharWidth / 2 - tm.tmOverhang - 3) / zeroWidth);
        }
        // During a data-link layout change, a default column without its own width keeps following
        // its default.
        if (g->InDataLinkLayoutChange() && !Assigned(cvWidth)) return;
    }
    // -1 is never stored, and a value equal to the default is only stored when a width is already
    // assigned; Changed still fires in every case.
    if ((Assigned(cvWidth) || Value != DefaultWidth()) && Value != -1) {
        int w = Value;
        // The maximum is applied before the minimum, so the minimum wins when they conflict: with
        // maximum 50 and minimum 80, the width becomes 80. A maximum of 0 or less means no limit.
        if (FMaxWidth > 0 && w > FMaxWidth) w = FMaxWidth;
        if (w < FMinWidth) w = FMinWidth;
        FWidth = w;
        MarkAssigned(cvWidth);
    }
    Changed(false);
}

void TColumnEh::SetMaxWidth(int Value) {
    FMaxWidth = Value;
    // A current width above the new maximum is pulled down through SetWidth, which also marks the
    // width as assigned.
    if (Value > 0 && Width() > Value) SetWidth(Value);
}

void TColumnEh::SetMinWidth(int Value) {
    FMinWidth = Value;
    // A current width below the new minimum is raised through SetWidth.
    if (Value > 0 && Width() < Value) SetWidth(Value);
}

void TColumnEh::SetAutoFitColWidth(bool Value) {
    if (Value == FAutoFitColWidth) return;
    FAutoFitColWidth = Value;
    TCustomDBGridEh* g = Grid();
    // At run time, in a grid that fits its column widths, switching this flag resets the width to
    // the stored fit width.
    if (g && g->AutoFitColWidths() && !g->Loading() && !g->ComponentState().Contains(rtl::csDesigning))
        SetWidth(FFitWidth);
    Changed(false);
}

// --- plain properties ---

void TColumnEh::SetButtonStyle(TColumnButtonStyleEh Value) {
    if (Replace(FButtonStyle, Value)) Changed(false);
}

void TColumnEh::SetDisplayFormat(const AnsiString& Value) {
    if (Replace(FDisplayFormat, Value)) Changed(false);
}

void TColumnEh::SetDropDownWidth(int Value) {
    if (Replace(FDropDownWidth, Value)) Changed(false);
}

void TColumnEh::SetEditMask(const AnsiString& Value) {
    if (Replace(FEditMask, Value)) Changed(false);
}

void TColumnEh::SetHideDuplicates(bool Value) {
    if (Replace(FHideDuplicates, Value)) Changed(false);
}

void TColumnEh::SetShowImageAndText(bool Value) {
    if (Replace(FShowImageAndText, Value)) Changed(false);
}

void TColumnEh::SetImageList(ui::TCustomImageList* Value) {
    // The old list is unregistered first, so its changes no longer repaint this grid.
    if (FImageList && FImageChangeLink) FImageList->UnRegisterChanges(FImageChangeLink.get());
    FImageList = Value;
    if (Value && FImageChangeLink) Value->RegisterChanges(FImageChangeLink.get());
    TCustomDBGridEh* g = Grid();
    // The grid is told when the new image list is freed.
    if (Value && g) Value->FreeNotification(g);
    RepaintGrid();
}

void TColumnEh::SetPopupMenu(ui::TPopupMenu* Value) {
    FPopupMenu = Value;
    TCustomDBGridEh* g = Grid();
    // Stored even when null; only a non-null menu is registered for free notification.
    if (Value && g) Value->FreeNotification(g);
}

void TColumnEh::SetNotInKeyListIndex(int Value) {
    // Only a repaint is needed, not a layout change.
    if (Replace(FNotInKeyListIndex, Value)) RepaintGrid();
}

void TColumnEh::SetVisible(bool Value) {
    // Visibility changes which columns are shown. Changed(true) reaches Update without an item,
    // the branch that rebuilds the whole layout.
    if (Replace(FVisible, Value)) Changed(true);
}

void TColumnEh::SetOnGetCellParams(TGetColCellParamsEventEh Value) {
    const bool had = static_cast<bool>(FOnGetCellParams);
    FOnGetCellParams = std::move(Value);
    // Repaints when a handler was set before or is set now, so removing a handler also repaints.
    if (had || FOnGetCellParams) RepaintGrid();
}

rtl::TStrings* TColumnEh::PickList() {
    // Created on first read; SetPickList(nullptr) frees it, and the next read makes a new, empty
    // list.
    if (!FPickList) FPickList.reset(rtl::Create<rtl::TStringList>());
    return FPickList.get();
}

rtl::TStrings* TColumnEh::KeyList() {
    if (!FKeyList) FKeyList.reset(rtl::Create<rtl::TStringList>());
    return FKeyList.get();
}

void TColumnEh::SetPickList(rtl::TStrings* Value) {
    if (!Value) {
        FPickList.reset();
        return;
    }
    // Copies the strings into this column's own list rather than keeping Value.
    PickList()->Assign(Value);
}

void TColumnEh::SetKeyList(rtl::TStrings* Value) {
    if (!Value)
        FKeyList.reset();
    else
        KeyList()->Assign(Value);
    // Unlike SetPickList, this repaints, including when the key list is removed.
    RepaintGrid();
}

void TColumnEh::SpecRowChanged() {
    Changed(false);
    // Re-sends the special row so an existing drop-down grid shows the change.
    if (FLookupGrid) FLookupGrid->SetSpecRow(FDropDownSpecRow.get());
}

void TColumnEh::OptimizeWidth() {
    TCustomDBGridEh* g = Grid();
    if (!g) return;
    // The one-column list is freed when this method returns.
    rtl::TOwnedPtr<TColumnsEhList> one(rtl::Create<TColumnsEhList>());
    one->Add(this);
    g->FitColumnsWidth(one.get());
}

void TColumnEh::GetColCellParams(bool EditMode, TColCellParamsEh* Params) {
    if (FOnGetCellParams) FOnGetCellParams(this, EditMode, Params);
}

void TColumnEh::RestoreDefaults() {
    // Read before the title and the column clear their flags. A full change is raised only when
    // the column had its own font.
    const bool fontAssigned = Assigned(cvFont);
    if (FTitle) FTitle->RestoreDefaults();
    // Clears every flag, so all defaultable getters derive their values again; stored values stay
    // but are ignored.
    FAssignedValues = TColumnEhValues{};
    // cvFont is now clear, so the grid's font is copied back in quietly.
    RefreshDefaultFont();
    FPickList.reset();
    FKeyList.reset();
    FButtonStyle = cbsAuto;
    Changed(fontAssigned);
}

// Copies another column's field binding and every property it has assigned, in one collection
// update; anything else goes to the collection item's Assign.
void TColumnEh::Assign(rtl::TPersistent* Source) {
    auto* src = dynamic_cast<TColumnEh*>(Source);
    if (!src) {
        rtl::TCollectionItem::Assign(Source);
        return;
    }
    rtl::TCollection* collection = Collection();
    // The collection update nests inside the held layout, so the many setter calls below lead to
    // one rebuild.
    HoldingLayout(Grid(), [&] {
        if (collection) collection->BeginUpdate();
        rtl::TryFinally(
            [&] {
                // Properties the source has not assigned must revert here, because the copies
                // below that are guarded by the source's flags leave them alone.
                RestoreDefaults();
                SetFieldName(src->FieldName());
                if (src->Assigned(cvColor)) SetColor(src->Color());
                // On a default column this writes the width through to the field's display width.
                if (src->Assigned(cvWidth)) SetWidth(src->Width());
                if (src->Assigned(cvFont)) SetFont(src->Font());
                if (src->Assigned(cvAlignment)) SetAlignment(src->Alignment());
                if (src->Assigned(cvReadOnly)) SetReadOnly(src->ReadOnly());
                FTitle->Assign(src->Title());
                SetDropDownRows(src->DropDownRows());
                SetButtonStyle(src->ButtonStyle());
                if (src->FPickList) SetPickList(src->FPickList.get());
                SetPopupMenu(src->PopupMenu());
                FFitWidth = src->FitWidth();
                SetAutoFitColWidth(src->AutoFitColWidth());
                // The source's raw value is copied first when it is assigned. The next line then
                // sets the derived value, which on an unassigned source is only stored if it
                // differs from this column's own derived default.
                if (src->Assigned(cvWordWrap)) SetWordWrap(src->FWordWrap);
                SetWordWrap(src->WordWrap());
                SetEndEllipsis(src->EndEllipsis());
                SetDropDownWidth(src->DropDownWidth());
                if (src->Assigned(cvLookupDisplayFields)) SetLookupDisplayFields(src->LookupDisplayFields());
                SetAutoDropDown(src->AutoDropDown());
                SetAlwaysShowEditButton(src->AlwaysShowEditButton());
                if (src->FKeyList) SetKeyList(src->FKeyList.get());
                if (src->Assigned(cvCheckboxes)) SetCheckboxes(src->Checkboxes());
                SetIncrement(src->Increment());
                SetToolTips(src->ToolTips());
                SetTag(src->Tag());
                SetVisible(src->Visible());
                SetImageList(src->ImageList());
                SetNotInKeyListIndex(src->NotInKeyListIndex());
                SetMinWidth(src->MinWidth());
                SetMaxWidth(src->MaxWidth());
                SetDblClickNextVal(src->DblClickNextVal());
                SetDropDownSizing(src->DropDownSizing());
                SetDropDownShowTitles(src->DropDownShowTitles());
                SetOnGetCellParams(src->OnGetCellParams());
                // Event handlers are copied as they are, with no notification.
                OnNotInList = src->OnNotInList;
                OnUpdateData = src->OnUpdateData;
                OnEditButtonClick = src->OnEditButtonClick;
                OnEditButtonDown = src->OnEditButtonDown;
                // Sub-objects are copied last, after the field binding and width have been
                // settled.
                FEditButtons->Assign(src->EditButtons());
                FDropDownBox->Assign(src->DropDownBox());
                FFooter->Assign(src->Footer());
                FFooters->Assign(src->Footers());
                FMRUList->Assign(src->MRUList());
                SetDisplayFormat(src->DisplayFormat());
                SetEditMask(src->EditMask());
                SetShowImageAndText(src->ShowImageAndText());
                SetHideDuplicates(src->HideDuplicates());
                SetLayout(src->Layout());
            },
            [&] {
                if (collection) collection->EndUpdate();
            });
    });
}

// ---------------------------------------------------------------------------------------------
// TDBGridColumnsEh

TDBGridColumnsEh::TDBGridColumnsEh(TCustomDBGridEh* Grid, const rtl::TCollectionItemClass& ColumnClass)
    : rtl::TCollection(ColumnClass), FGrid(Grid) {}

// The grid is given as this collection's owner.
rtl::TPersistent* TDBGridColumnsEh::GetOwner() { return FGrid; }

TColumnEh* TDBGridColumnsEh::AddDefaultColumn() {
    TColumnEh* c = Add();
    // A cleared FPersistent marks this column as one added by the grid for a field, not one set up
    // in the column editor.
    c->FPersistent = false;
    return c;
}

// Only the first item is checked.
bool TDBGridColumnsEh::HasPersistentColumns() const { return Count() > 0 && !Items(0)->IsDefaultColumn(); }

void TDBGridColumnsEh::ClearFieldReferences() {
    for (int i = 0; i < Count(); ++i) {
        // Drops each column's cached field and its filter value list.
        Items(i)->ClearFieldReference();
        Items(i)->SetFilterValueList(nullptr);
    }
}

void TDBGridColumnsEh::Update(rtl::TCollectionItem* Item) {
    TCustomDBGridEh* g = FGrid;
    // Nothing is done while the grid is loading or being destroyed, or before it has a column
    // collection.
    if (!g || g->Loading() || g->IsDestroying() || !g->Columns()) return;
    // The editor is reloaded below, possibly in another column: text typed into it goes first.
    if (TGridDataLinkEh* link = g->DataLink(); link && link->Active() && link->Modified()) link->UpdateRecord();
    if (auto* column = dynamic_cast<TColumnEh*>(Item)) {
        // Data columns come after the indicator columns. For example, with one indicator column,
        // column 0 is grid column 1.
        const int gridCol = column->Index() + g->IndicatorColCount();
        // Columns past the grid's current column count are not laid out yet and need no width
        // sync.
        if (gridCol < g->FullColCount()) {
            g->InvalidateColumn(gridCol);
            const int gridWidth = g->ColWidths(gridCol);
            // At design time, or when the grid does not fit its column widths, the grid's width
            // simply follows the column.
            if (!g->AutoFitColWidths() || g->ComponentState().Contains(rtl::csDesigning)) {
                if (gridWidth == column->Width()) {
                    // The width is unchanged, but a multi-level title may still depend on other
                    // changed properties.
                    if (g->UseMultiTitle()) g->LinkLayoutChanged();
                } else {
                    // Hidden columns get width -1 when column lines are drawn, and 0 otherwise.
                    const int hidden = g->Options().Contains(dgColLines) ? -1 : 0;
                    g->SetColWidths(gridCol, column->Visible() ? column->Width() : hidden);
                }
            } else if (gridWidth != -1) {
                // A hidden or zero-width column has no shown width to scale the fit width by.
                if (gridWidth > 0) {
                    const int oldFit = column->FitWidth();
                    // The fit width is scaled by the ratio of the new width to the shown one, and
                    // the next column gives up the difference, so the total fit width stays the
                    // same. For example, old fit 100, width 150, shown 120: the new fit is 125,
                    // and the next column loses 25, never going below 0.
                    const int newFit = MulDiv(oldFit, column->Width(), gridWidth);
                    column->SetFitWidth(newFit);
                    if (column->Index() < Count() - 1) {
                        TColumnEh* next = Items(column->Index() + 1);
                        next->SetFitWidth(std::max(next->FitWidth() + oldFit - newFit, 0));
                    }
                }
                g->LinkLayoutChanged();
            }
        }
    } else {
        // A change to the whole collection: the sort list and the layout are both rebuilt.
        g->RebuildSortMarkedColumnList();
        g->LinkLayoutChanged();
    }
    if (Count() > 0 && g->DisplayedColumnList()->Count() > 0) {
        TColumnEh* current = g->CurrentColumn();
        // If the current column has just been hidden, the cursor moves to the first displayed
        // column.
        if (current && !current->Visible()) g->SetCol(g->DataToGridCol(g->DisplayedColumnList()->Items(0)->Index()));
    }
    // The editor is left alone while the layout is locked.
    if (!g->LayoutLocked()) g->InvalidateEditor();
}

// ---------------------------------------------------------------------------------------------
// TColumnTitleEh

TColumnTitleEh::TColumnTitleEh(TColumnEh* Column) : FColumn(Column), FFont(rtl::Create<ui::TFont>()) {
    // The default font is copied before the handler is hooked up, as in the column, so the title
    // does not start with a font of its own.
    CopyFontQuietly(FFont.get(), DefaultFont());
    FFont->OnChange = [this](rtl::TObject*) { FontChanged(); };
}

TColumnTitleEh::~TColumnTitleEh() = default;

TCustomDBGridEh* TColumnTitleEh::Grid() const { return FColumn->Grid(); }

TColumnDefValuesEh* TColumnTitleEh::DefValues() const { return FColumn->DefValues(); }

ui::TFont* TColumnTitleEh::DefaultFont() const {
    TCustomDBGridEh* g = Grid();
    // Reads the column's font object directly, without Font()'s refresh.
    return g ? g->TitleFont() : FColumn->FFont.get();
}

void TColumnTitleEh::FontChanged() {
    FColumn->MarkAssigned(cvTitleFont);
    // A title font change raises a full change.
    FColumn->Changed(true);
}

void TColumnTitleEh::RefreshDefaultFont() {
    // An assigned title font is never overwritten.
    if (FColumn->Assigned(cvTitleFont)) return;
    ui::TFont* d = DefaultFont();
    if (!SameFont(FFont.get(), d)) CopyFontQuietly(FFont.get(), d);
}

ui::TFont* TColumnTitleEh::Font() {
    RefreshDefaultFont();
    return FFont.get();
}

// A font given equal to the one followed is still the title's own from now on.
void TColumnTitleEh::SetFont(ui::TFont* Value) {
    FFont->Assign(Value);
    if (!FColumn->Assigned(cvTitleFont)) FontChanged();
}

AnsiString TColumnTitleEh::Caption() const {
    if (FColumn->Assigned(cvTitleCaption)) return FCaption;
    // An unassigned caption is the field's display name, or the field name when no field is bound.
    if (db::TField* f = FColumn->Field()) return rtl::WideToAnsi(f->DisplayName());
    return rtl::WideToAnsi(FColumn->FieldName());
}

void TColumnTitleEh::SetCaption(const AnsiString& Value) {
    TCustomDBGridEh* g = Grid();
    // A default column bound to an active link keeps no caption of its own: the value goes to the
    // field's display label.
    if (FColumn->IsDefaultColumn() && g && g->DataLink()->Active() && FColumn->Field()) {
        FColumn->Field()->SetDisplayLabel(rtl::AnsiToWide(Value));
        return;
    }
    Store(cvTitleCaption, FCaption, Value);
}

template <class T, class Get>
T TColumnTitleEh::Defaulted(TColumnEhValue V, const T& Own, Get FromDefaults, const T& Fallback) const {
    // An assigned value wins, then the grid's title default values, then the given fallback when
    // there is no grid.
    if (FColumn->Assigned(V)) return Own;
    TColumnDefValuesEh* d = DefValues();
    return d ? FromDefaults(d->Title()) : Fallback;
}

template <class T>
void TColumnTitleEh::Store(TColumnEhValue V, T& Field, const T& Value) {
    // The column stores the value and flag; a partial change fires only when StoreAssigned reports
    // one.
    if (FColumn->StoreAssigned(V, Field, Value)) FColumn->Changed(false);
}

TAlignment TColumnTitleEh::Alignment() const {
    return Defaulted(
        cvTitleAlignment, FAlignment, [](auto* d) { return d->Alignment(); }, db::taLeftJustify);
}
void TColumnTitleEh::SetAlignment(TAlignment Value) { Store(cvTitleAlignment, FAlignment, Value); }

ui::TColor TColumnTitleEh::Color() const {
    return Defaulted(
        cvTitleColor, FColor, [](auto* d) { return d->Color(); }, ui::clBtnFace);
}
void TColumnTitleEh::SetColor(ui::TColor Value) { Store(cvTitleColor, FColor, Value); }

bool TColumnTitleEh::EndEllipsis() const {
    return Defaulted(
        cvTitleEndEllipsis, FEndEllipsis, [](auto* d) { return d->EndEllipsis(); }, false);
}
void TColumnTitleEh::SetEndEllipsis(bool Value) { Store(cvTitleEndEllipsis, FEndEllipsis, Value); }

TTextOrientationEh TColumnTitleEh::Orientation() const {
    return Defaulted(
        cvTitleOrientation, FOrientation, [](auto* d) { return d->Orientation(); }, tohHorizontal);
}
void TColumnTitleEh::SetOrientation(TTextOrientationEh Value) { Store(cvTitleOrientation, FOrientation, Value); }

bool TColumnTitleEh::TitleButton() const {
    return Defaulted(
        cvTitleButton, FTitleButton, [](auto* d) { return d->TitleButton(); }, false);
}
void TColumnTitleEh::SetTitleButton(bool Value) { Store(cvTitleButton, FTitleButton, Value); }

bool TColumnTitleEh::ToolTips() const {
    return Defaulted(
        cvTitleToolTips, FToolTips, [](auto* d) { return d->ToolTips(); }, false);
}
// Unlike the other title setters, this one raises no change.
void TColumnTitleEh::SetToolTips(bool Value) { FColumn->StoreAssigned(cvTitleToolTips, FToolTips, Value); }

void TColumnTitleEh::SetImageIndex(int Value) {
    FImageIndex = Value;
    // Relays out the grid on every call, even when the index is unchanged.
    if (TCustomDBGridEh* g = Grid()) g->LinkLayoutChanged();
}

void TColumnTitleEh::RestoreDefaults() {
    const bool fontAssigned = FColumn->Assigned(cvTitleFont);
    // Only the title's flags are removed; the column's own flags stay.
    FColumn->FAssignedValues = FColumn->FAssignedValues - ColumnEhTitleValues;
    FCaption.clear();
    RefreshDefaultFont();
    FColumn->Changed(fontAssigned);
}

void TColumnTitleEh::Assign(rtl::TPersistent* Source) {
    auto* src = dynamic_cast<TColumnTitleEh*>(Source);
    if (!src) {
        rtl::TPersistent::Assign(Source);
        return;
    }
    TColumnEh* sc = src->FColumn;
    // Defaultable values are copied only when the source has them assigned, so unassigned ones
    // keep following their defaults here.
    if (sc->Assigned(cvTitleAlignment)) SetAlignment(src->Alignment());
    if (sc->Assigned(cvTitleColor)) SetColor(src->Color());
    if (sc->Assigned(cvTitleCaption)) SetCaption(src->Caption());
    if (sc->Assigned(cvTitleFont)) SetFont(src->Font());
    SetHint(src->Hint());
    SetImageIndex(src->ImageIndex());
    SetOrientation(src->Orientation());
    SetSortIndex(src->SortIndex());
    SetSortMarker(src->SortMarker());
    SetTitleButton(src->TitleButton());
    SetEndEllipsis(src->EndEllipsis());
    SetToolTips(src->ToolTips());
}

// --- sort markers ---

void TColumnTitleEh::SetSortMarker(TSortMarkerEh Value) {
    if (Value == FSortMarker) return;
    FSortMarker = Value;
    TCustomDBGridEh* g = Grid();
    TDBGridColumnsEh* columns = g ? g->Columns() : nullptr;
    // During a collection update only the marker is stored; the sort index and the sort list are
    // left for a later rebuild.
    if (!columns || columns->UpdateCount() > 0) return;
    TColumnsEhList* list = g->SortMarkedColumnList();
    if (g->OptionsEh().Contains(dghMultiSortMarking)) {
        // In multi-sort mode a newly marked column gets the next number. For example, with columns
        // already at 1 and 2 it gets 3 and is appended. Changing the direction of a column that is
        // already numbered leaves its index alone.
        if (Value != smNoneEh && FSortIndex == 0) {
            int marked = 0;
            for (int i = 0; i < columns->Count(); ++i)
                if (columns->Items(i)->Title()->FSortIndex != 0) ++marked;
            FSortIndex = marked + 1;
            list->Add(FColumn);
        } else if (Value == smNoneEh && FSortIndex != 0) {
            for (int i = 0; i < columns->Count(); ++i) {
                TColumnTitleEh* t = columns->Items(i)->Title();
                // Removing a number closes the gap: unmarking 1 out of 1, 2, 3 leaves the others
                // at 1 and 2.
                if (t != this && t->FSortIndex > FSortIndex) --t->FSortIndex;
            }
            list->Remove(FColumn);
            FSortIndex = 0;
        }
    } else if (Value != smNoneEh) {
        for (int i = 0; i < columns->Count(); ++i) {
            TColumnTitleEh* t = columns->Items(i)->Title();
            // In single-sort mode every other marker is cleared first, each through this same
            // setter, which in this mode also empties the list.
            if (t != this && t->FSortMarker != smNoneEh) t->SetSortMarker(smNoneEh);
        }
        FSortIndex = 1;
        list->Clear();
        list->Add(FColumn);
    } else {
        FSortIndex = 0;
        list->Clear();
    }
    FColumn->Changed(false);
}

void TColumnTitleEh::SetSortIndex(int Value) {
    Value = std::max(Value, 0);
    if (Value == FSortIndex) return;
    TCustomDBGridEh* g = Grid();
    TDBGridColumnsEh* columns = g ? g->Columns() : nullptr;
    if (!columns || columns->UpdateCount() > 0) {
        FSortIndex = Value;
        return;
    }
    // An index is only applied to a marked column, and 0 is ignored here.
    if (FSortMarker == smNoneEh || Value == 0) return;
    for (int i = 0; i < columns->Count(); ++i) {
        TColumnTitleEh* t = columns->Items(i)->Title();
        // The change is carried out only by swapping with the title that already has that index;
        // if none has it, nothing changes. For example, with A at 1 and B at 2, setting A to 2
        // gives A 2 and B 1, and their list entries are exchanged.
        if (t == this || t->FSortIndex != Value) continue;
        t->FSortIndex = FSortIndex;
        FSortIndex = Value;
        TColumnsEhList* list = g->SortMarkedColumnList();
        const int a = list->IndexOf(FColumn), b = list->IndexOf(t->FColumn);
        if (a >= 0 && b >= 0) list->Exchange(a, b);
        FColumn->Changed(false);
        return;
    }
}

void TColumnTitleEh::CycleSortMarker(bool KeepOthers) {
    // Without KeepOthers, other markers are cleared so this column sorts alone.
    if (!KeepOthers) {
        if (TCustomDBGridEh* g = Grid()) {
            for (int i = 0; i < g->Columns()->Count(); ++i) {
                TColumnTitleEh* t = g->Columns()->Items(i)->Title();
                if (t != this && t->FSortMarker != smNoneEh) t->SetSortMarker(smNoneEh);
            }
        }
    }
    switch (FSortMarker) {
        case smNoneEh: SetSortMarker(smDownEh); break;
        case smDownEh: SetSortMarker(smUpEh); break;
        // None goes to down, then up. From up, KeepOthers drops the marker, while single sorting
        // starts again at down.
        case smUpEh: SetSortMarker(KeepOthers ? smNoneEh : smDownEh); break;
    }
}

int TColumnTitleEh::SortMarkerAreaWidth() {
    // An unsorted title needs no marker area.
    if (FSortIndex == 0) return 0;
    TCustomDBGridEh* g = Grid();
    int numberWidth = 0;
    // The sort number is shown only when at least two columns are sorted.
    if (g && g->SortMarkedColumnList()->Count() >= 2)
        numberWidth = MeasureText(g, SortMarkerFont(), rtl::IntToStr(FSortIndex)).cx;
    int w = 16 + numberWidth;
    const int room = FColumn->Width() - 4;
    // The area shrinks to fit the column, less 4 pixels: first by 14, then by the number's width
    // plus 2. For example, number width 7 and column width 20 give a room of 16, so 23 becomes 9.
    // With column width 8 the room is 4, so 23 becomes 9 and then 0.
    if (w > room) w -= 14;
    if (w > room) w -= numberWidth + 2;
    return w;
}

// ---------------------------------------------------------------------------------------------
// Column default values

TColumnDefValuesEh::TColumnDefValuesEh(TCustomDBGridEh* Grid)
    : FGrid(Grid),
      FTitle(rtl::Create<TColumnTitleDefValuesEh>(this)),
      FFooter(rtl::Create<TColumnFooterDefValuesEh>()) {}

TColumnDefValuesEh::~TColumnDefValuesEh() = default;

void TColumnDefValuesEh::Repaint() {
    // Without a grid there is nothing to repaint.
    if (FGrid) FGrid->Invalidate();
}

void TColumnDefValuesEh::SetAlwaysShowEditButton(bool Value) {
    if (Value == FAlwaysShowEditButton) return;
    FAlwaysShowEditButton = Value;
    Repaint();
}

void TColumnDefValuesEh::SetEndEllipsis(bool Value) {
    if (Value == FEndEllipsis) return;
    FEndEllipsis = Value;
    Repaint();
}

void TColumnDefValuesEh::SetHighlightRequired(bool Value) {
    if (Value == FHighlightRequired) return;
    FHighlightRequired = Value;
    Repaint();
}

void TColumnDefValuesEh::SetLayout(TTextLayout Value) {
    if (Value == FLayout) return;
    FLayout = Value;
    Repaint();
}

void TColumnDefValuesEh::Assign(rtl::TPersistent* Source) {
    auto* src = dynamic_cast<TColumnDefValuesEh*>(Source);
    if (!src) {
        rtl::TPersistent::Assign(Source);
        return;
    }
    FTitle->Assign(src->Title());
    // These two go through setters, which repaint; the fields below are copied straight across,
    // without a repaint.
    SetAlwaysShowEditButton(src->AlwaysShowEditButton());
    SetEndEllipsis(src->EndEllipsis());
    FAutoDropDown = src->FAutoDropDown;
    FDblClickNextVal = src->FDblClickNextVal;
    FToolTips = src->FToolTips;
    FDropDownSizing = src->FDropDownSizing;
    FDropDownShowTitles = src->FDropDownShowTitles;
}

TCustomDBGridEh* TColumnTitleDefValuesEh::Grid() const { return FOwner ? FOwner->Grid() : nullptr; }

TAlignment TColumnTitleDefValuesEh::Alignment() const {
    if (FAlignmentAssigned) return FAlignment;
    TCustomDBGridEh* g = Grid();
    // An unassigned title alignment is centred in a multi-level title and left-justified
    // otherwise.
    return g && g->UseMultiTitle() ? db::taCenter : db::taLeftJustify;
}

void TColumnTitleDefValuesEh::SetAlignment(TAlignment Value) {
    // An alignment is marked assigned even when it equals the derived default, so afterwards it no
    // longer follows the multi-title setting.
    if (FAlignmentAssigned && FAlignment == Value) return;
    FAlignment = Value;
    FAlignmentAssigned = true;
    if (TCustomDBGridEh* g = Grid()) g->LinkLayoutChanged();
}

ui::TColor TColumnTitleDefValuesEh::Color() const {
    if (FColorAssigned) return FColor;
    TCustomDBGridEh* g = Grid();
    // An unassigned title colour follows the grid's fixed colour, and clBtnFace without a grid.
    return g ? g->FixedColor() : ui::clBtnFace;
}

void TColumnTitleDefValuesEh::SetColor(ui::TColor Value) {
    if (FColorAssigned && FColor == Value) return;
    FColor = Value;
    FColorAssigned = true;
    if (TCustomDBGridEh* g = Grid()) g->Invalidate();
}

void TColumnTitleDefValuesEh::SetEndEllipsis(bool Value) {
    if (Value == FEndEllipsis) return;
    FEndEllipsis = Value;
    if (TCustomDBGridEh* g = Grid()) g->Invalidate();
}

void TColumnTitleDefValuesEh::SetOrientation(TTextOrientationEh Value) {
    if (Value == FOrientation) return;
    FOrientation = Value;
    if (TCustomDBGridEh* g = Grid()) g->LinkLayoutChanged();
}

void TColumnTitleDefValuesEh::Assign(rtl::TPersistent* Source) {
    auto* src = dynamic_cast<TColumnTitleDefValuesEh*>(Source);
    if (!src) {
        rtl::TPersistent::Assign(Source);
        return;
    }
    // Alignment and colour are copied only when the source has them assigned, so derived ones keep
    // following the grid.
    if (src->FAlignmentAssigned) SetAlignment(src->FAlignment);
    if (src->FColorAssigned) SetColor(src->FColor);
    SetEndEllipsis(src->EndEllipsis());
    FTitleButton = src->FTitleButton;
    FToolTips = src->FToolTips;
    SetOrientation(src->Orientation());
}

void TColumnFooterDefValuesEh::Assign(rtl::TPersistent* Source) {
    auto* src = dynamic_cast<TColumnFooterDefValuesEh*>(Source);
    if (!src) {
        rtl::TPersistent::Assign(Source);
        return;
    }
    // Only the tooltip flag is copied.
    FToolTips = src->FToolTips;
}

}  // namespace grid
