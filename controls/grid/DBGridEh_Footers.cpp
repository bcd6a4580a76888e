// Column footers, the grid's sum list and the painting and texts of footer cells.
#include <cmath>

#include "controls/grid/DBGridEh_PaintPrims.h"
#include "controls/grid/DBGridEh_Setup.h"
#include "framework/rtl/Ownership.h"
#include "framework/rtl/SysUtils.h"

namespace grid {

// ---------------------------------------------------------------------------------------------
// TColumnFooterEh

TColumnFooterEh::TColumnFooterEh(rtl::TCollection* Collection)
    : rtl::TCollectionItem(Collection), FFont(rtl::Create<ui::TFont>()) {
    if (auto* footers = dynamic_cast<TColumnFootersEh*>(Collection)) FColumn = footers->Column();
}

TColumnFooterEh::TColumnFooterEh(TColumnEh* Column)
    : rtl::TCollectionItem(nullptr), FColumn(Column), FFont(rtl::Create<ui::TFont>()) {}

// The font copy runs with FCopyingFont set, and TryFinally clears the flag even when Assign
// throws.
void TColumnFooterEh::AfterConstruction() {
    rtl::TCollectionItem::AfterConstruction();
    if (ui::TFont* def = DefaultFont()) {
        FCopyingFont = true;
        rtl::TryFinally([&] { FFont->Assign(def); }, [&] { FCopyingFont = false; });
    }
    // Any font change not made by a default copy makes the font the footer's own and is reported
    // as a change to all items.
    FFont->OnChange = [this](rtl::TObject*) {
        if (FCopyingFont) return;
        FFontAssigned = true;
        ReportChanged(true);
    };
    // Only a footer held in a collection repaints the grid's footer here; a footer built by the
    // column-only constructor has no collection.
    if (Collection())
        if (TCustomDBGridEh* g = Grid()) g->InvalidateFooter();
}

// Code that knows nothing of the footers may clear or replace the list's sums.
TDBSum* TColumnFooterEh::DBSum() const {
    // A negative ID means no sum is bound. The sum is looked up by ID on each call instead of
    // being kept as a pointer, so a sum removed elsewhere is simply not found.
    if (FDBSumID < 0) return nullptr;
    TCustomDBGridEh* g = Grid();
    if (!g || !g->SumList()) return nullptr;
    return static_cast<TDBSum*>(g->SumList()->SumCollection()->FindItemID(FDBSumID));
}

TColumnFooterEh::~TColumnFooterEh() {
    // A footer frees the sum bound to it, so the sum list stops computing an aggregate that
    // nothing shows.
    if (TDBSum* s = DBSum()) s->Free();
    if (Collection() && FColumn)
        if (TCustomDBGridEh* g = Grid(); g && !g->ComponentState().Contains(rtl::csDestroying)) g->InvalidateFooter();
}

// A font given equal to the one followed is still the footer's own from now on.
void TColumnFooterEh::SetFont(ui::TFont* Value) {
    // When Assign raises OnChange, the handler has already set FFontAssigned and reported the
    // change, so the branch below only runs for an assign that reported nothing.
    FFont->Assign(Value);
    if (!FFontAssigned) {
        FFontAssigned = true;
        ReportChanged(true);
    }
}

TCustomDBGridEh* TColumnFooterEh::Grid() const { return FColumn ? FColumn->Grid() : nullptr; }

ui::TFont* TColumnFooterEh::DefaultFont() const {
    // The grid's footer font comes first; the column's font is used only when the column has no
    // grid.
    if (TCustomDBGridEh* g = Grid()) return g->FooterFont();
    return FColumn ? FColumn->Font() : nullptr;
}

void TColumnFooterEh::ReportChanged(bool AllItems) {
    if (FColumn) FColumn->Changed(AllItems);
}

TAlignment TColumnFooterEh::Alignment() const {
    // An alignment never set follows the column's field, and is left-justified when there is no
    // field.
    if (FAlignmentAssigned) return FAlignment;
    db::TField* f = FColumn ? FColumn->Field() : nullptr;
    return f ? f->Alignment() : db::taLeftJustify;
}

void TColumnFooterEh::SetAlignment(TAlignment Value) {
    if (FAlignmentAssigned && FAlignment == Value) return;
    FAlignment = Value;
    FAlignmentAssigned = true;
    ReportChanged(false);
}

ui::TColor TColumnFooterEh::Color() const {
    if (FColorAssigned) return FColor;
    TCustomDBGridEh* g = Grid();
    return g ? g->FooterColor() : ui::clWindow;
}

void TColumnFooterEh::SetColor(ui::TColor Value) {
    if (FColorAssigned && FColor == Value) return;
    FColor = Value;
    FColorAssigned = true;
    ReportChanged(false);
}

ui::TFont* TColumnFooterEh::Font() {
    ui::TFont* def = DefaultFont();
    // A font never set is copied from the default whenever they differ, so a new grid footer font
    // shows on the next read. Colour is compared apart from Data(), and FCopyingFont keeps the
    // copy from marking the font as assigned.
    if (!FFontAssigned && def && (!(FFont->Data() == def->Data()) || FFont->Color() != def->Color())) {
        FCopyingFont = true;
        rtl::TryFinally([&] { FFont->Assign(def); }, [&] { FCopyingFont = false; });
    }
    return FFont.get();
}

bool TColumnFooterEh::ToolTips() const {
    if (FToolTipsAssigned) return FToolTips;
    TCustomDBGridEh* g = Grid();
    // The default comes from the grid's column default values; without a grid it is false.
    return g && g->ColumnDefValues()->Footer()->ToolTips();
}

void TColumnFooterEh::SetToolTips(bool Value) {
    // Unlike the other setters, this one reports no change, so nothing is repainted.
    if (FToolTipsAssigned && FToolTips == Value) return;
    FToolTips = Value;
    FToolTipsAssigned = true;
}

void TColumnFooterEh::SetDisplayFormat(const AnsiString& Value) {
    if (FDisplayFormat == Value) return;
    FDisplayFormat = Value;
    ReportChanged(false);
}

void TColumnFooterEh::SetEndEllipsis(bool Value) {
    // EndEllipsis, Value and WordWrap report a change even when the value is the same.
    FEndEllipsis = Value;
    ReportChanged(false);
}

void TColumnFooterEh::SetValue(const AnsiString& Value) {
    FValue = Value;
    ReportChanged(false);
}

void TColumnFooterEh::SetWordWrap(bool Value) {
    FWordWrap = Value;
    ReportChanged(false);
}

void TColumnFooterEh::SetFieldName(const WideString& Value) {
    FFieldName = Value;
    // A new field name rebinds the sums of every footer of the column, not only this one.
    if (FColumn) FColumn->UpdateFooterSums();
    ReportChanged(false);
}

void TColumnFooterEh::SetValueType(TFooterValueType Value) {
    if (FValueType == Value) return;
    FValueType = Value;
    if (FColumn) FColumn->UpdateFooterSums();
    ReportChanged(false);
}

// BindSum keeps one sum list item per aggregate footer. For example, fvtSum with an empty
// FFieldName on a column bound to "Price" gives goSum over "Price"; a later switch to fvtAvg
// reuses the same item with goAvg.
void TColumnFooterEh::BindSum() {
    TCustomDBGridEh* g = Grid();
    if (!g || !g->SumList()) return;
    TDBSum* sum = DBSum();
    // Any other value type drops the sum, and resets the ID first so DBSum() no longer finds it.
    if (FValueType != fvtSum && FValueType != fvtAvg && FValueType != fvtCount) {
        FDBSumID = -1;
        if (sum) sum->Free();
        return;
    }
    const TGroupOperation operation = FValueType == fvtCount ? goCount : FValueType == fvtSum ? goSum : goAvg;
    // FColumn is not null here, because Grid() returned a grid only through the column. Count sums
    // always carry an empty field name.
    const WideString name = FValueType == fvtCount ? WideString()
                            : FFieldName.empty()   ? FColumn->FieldName()
                                                   : FFieldName;
    // The same aggregate again: nothing to count anew.
    if (sum && sum->GroupOperation() == operation && sum->FieldName() == name) return;
    TDBSumCollection* sums = g->SumList()->SumCollection();
    // The bracket makes the collection report the add and both settings once, and EndUpdate runs
    // even if a setter throws.
    sums->BeginUpdate();
    rtl::TryFinally(
        [&] {
            // An existing item is retuned in place, so its ID, and so the binding, stays the same.
            if (!sum) {
                sum = sums->Add();
                FDBSumID = sum->ID();
            }
            sum->SetGroupOperation(operation);
            sum->SetFieldName(name);
        },
        [&] { sums->EndUpdate(); });
}

void TColumnFooterEh::RestoreDefaults() {
    // The font change is reported to all items only when the footer had its own font before.
    const bool fontWasAssigned = FFontAssigned;
    // With the flags cleared, later reads of Font() keep following the default again.
    FAlignmentAssigned = FColorAssigned = FFontAssigned = FToolTipsAssigned = false;
    if (ui::TFont* def = DefaultFont()) {
        FCopyingFont = true;
        rtl::TryFinally([&] { FFont->Assign(def); }, [&] { FCopyingFont = false; });
    }
    ReportChanged(fontWasAssigned);
}

void TColumnFooterEh::Assign(rtl::TPersistent* Source) {
    auto* src = dynamic_cast<TColumnFooterEh*>(Source);
    if (!src) {
        rtl::TCollectionItem::Assign(Source);
        return;
    }
    // Only properties the source set itself are copied; for the others the target keeps its own
    // state.
    if (src->FAlignmentAssigned) SetAlignment(src->FAlignment);
    if (src->FColorAssigned) SetColor(src->FColor);
    if (src->FFontAssigned) SetFont(src->FFont.get());
    SetEndEllipsis(src->FEndEllipsis);
    // SetValueType before SetFieldName: each of them rebinds the column's sums, so the final
    // binding sees both new values.
    SetValueType(src->FValueType);
    SetFieldName(src->FFieldName);
    SetValue(src->FValue);
    SetWordWrap(src->FWordWrap);
    SetDisplayFormat(src->FDisplayFormat);
    // The source's resolved value is copied, so the target's tool-tip setting always becomes
    // assigned.
    SetToolTips(src->ToolTips());
}

TColumnFootersEh::TColumnFootersEh(TColumnEh* Column)
    : rtl::TCollection(TColumnFooterEh::StaticClass()), FColumn(Column) {}

rtl::TPersistent* TColumnFootersEh::GetOwner() { return FColumn; }

void TColumnFootersEh::Update(rtl::TCollectionItem*) {
    // Any item update is reported to the column as a change of this item only, not of all items.
    if (FColumn) FColumn->Changed(false);
}

// ---------------------------------------------------------------------------------------------
// The column's side

TColumnFooterEh* TColumnEh::FooterForIndex(int Index) const {
    // When there is no footers collection or the index is out of range, the single footer is used.
    // For example, with 2 footers, index 3 gives FFooter.
    if (FFooters && Index >= 0 && Index < FFooters->Count()) return FFooters->Items(Index);
    return FFooter.get();
}

void TColumnEh::UpdateFooterSums() {
    // Both the single footer and every item of the footers collection bind their sums.
    if (FFooter) FFooter->BindSum();
    if (FFooters)
        for (int i = 0; i < FFooters->Count(); ++i) FFooters->Items(i)->BindSum();
}

// ---------------------------------------------------------------------------------------------
// The grid's sum list

TDBGridEhSumList::TDBGridEhSumList(TCustomDBGridEh* Grid) : TDBSumListProducer(Grid), FGrid(Grid) {
    // The list works at design time, but it starts inactive.
    SetWorksAtDesignTime(true);
    SetActive(false);
}

void TDBGridEhSumList::HookDataSetEvents() {
    // At design time only the hooked flag is set and no dataset events are hooked;
    // UnhookDataSetEvents mirrors this.
    if (FGrid && FGrid->ComponentState().Contains(rtl::csDesigning))
        SetEventsHooked(true);
    else
        TDBSumListProducer::HookDataSetEvents();
}

void TDBGridEhSumList::UnhookDataSetEvents() {
    if (FGrid && FGrid->ComponentState().Contains(rtl::csDesigning))
        SetEventsHooked(false);
    else
        TDBSumListProducer::UnhookDataSetEvents();
}

// ---------------------------------------------------------------------------------------------
// Footer texts and painting

namespace {
bool IsIntegerField(db::TFieldType T) {
    return T == db::ftSmallint || T == db::ftInteger || T == db::ftWord || T == db::ftAutoInc || T == db::ftLargeint;
}

AnsiString FieldDisplayFormat(db::TField* Field) {
    auto* n = dynamic_cast<db::TNumericField*>(Field);
    return n ? n->DisplayFormat() : AnsiString();
}

// An aggregate as the field's kind of number shows it.
AnsiString FormatAggregate(db::TField* Field, const AnsiString& FooterFormat, rtl::Currency Value) {
    // Value.Value holds the amount times Scale. A Value.Value of 3 * Scale + Scale / 2 gives v
    // 3.5, while the integer branch below shows it as 3.
    const double v = static_cast<double>(Value.Value) / static_cast<double>(rtl::Currency::Scale);
    const db::TFieldType t = Field->DataType();
    const AnsiString fieldFormat = FieldDisplayFormat(Field);
    // In every numeric kind, the footer's format wins over the field's format, and the field's
    // format wins over the kind's default text.
    if (IsIntegerField(t)) {
        if (!FooterFormat.empty()) return rtl::FormatFloat(FooterFormat, v);
        if (!fieldFormat.empty()) return rtl::FormatFloat(fieldFormat, v);
        return rtl::IntToStr(static_cast<int64_t>(Value.Value / rtl::Currency::Scale));
    }
    if (t == db::ftFloat || t == db::ftCurrency) {
        if (!FooterFormat.empty()) return rtl::FormatFloat(FooterFormat, v);
        if (!fieldFormat.empty()) return rtl::FormatFloat(fieldFormat, v);
        auto* f = dynamic_cast<db::TFloatField*>(Field);
        if (f && f->Currency())
            return rtl::FloatToStrF(v, rtl::ffCurrency, f->Precision(), rtl::FormatSettings().CurrencyDecimals);
        // Without a TFloatField, the general format uses 15 digits of precision.
        return rtl::FloatToStrF(v, rtl::ffGeneral, f ? f->Precision() : 15, 0);
    }
    if (t == db::ftBCD || t == db::ftFMTBcd) {
        if (!FooterFormat.empty()) return rtl::FormatFloat(FooterFormat, v);
        // The field's format is applied to the exact Currency value, while a footer format goes
        // through the double.
        if (!fieldFormat.empty()) return rtl::FormatCurr(fieldFormat, Value);
        auto* f = dynamic_cast<db::TBCDField*>(Field);
        if (f && f->Currency()) return rtl::CurrToStrF(Value, rtl::ffCurrency, rtl::FormatSettings().CurrencyDecimals);
        return rtl::CurrToStrF(Value, rtl::ffGeneral, 0);
    }
    // Fields that are not integer, float, currency or BCD show "0".
    return "0";
}
}  // namespace

AnsiString TCustomDBGridEh::GetFooterValueText(int FooterIndex, TColumnEh* Column) {
    TColumnFooterEh* footer = Column ? Column->FooterForIndex(FooterIndex) : nullptr;
    if (!footer) return {};
    db::TDataSet* ds = DataSet();
    switch (footer->ValueType()) {
        case fvtNon: return {};
        case fvtSum:
        case fvtAvg: {
            // An empty footer field name falls back to the column's field.
            const WideString name = footer->FieldName().empty() ? Column->FieldName() : footer->FieldName();
            db::TField* field = ds ? ds->FindField(name) : nullptr;
            if (!field) return "0";
            // The sum is found by operation and field name, not by the footer's ID, so footers
            // with the same aggregate show the same item. A missing sum formats as a zero
            // Currency.
            TDBSum* sum = FSumList->SumCollection()->FindSum(footer->ValueType() == fvtSum ? goSum : goAvg, name);
            return FormatAggregate(field, footer->DisplayFormat(), sum ? sum->SumValue : rtl::Currency{});
        }
        case fvtCount: {
            TDBSum* sum = FSumList->SumCollection()->FindSum(goCount, WideString());
            // Only the whole part of the count is kept.
            const int64_t n = sum ? sum->SumValue.Value / rtl::Currency::Scale : 0;
            if (!footer->DisplayFormat().empty())
                return rtl::FormatFloat(footer->DisplayFormat(), static_cast<double>(n));
            return rtl::IntToStr(n);
        }
        case fvtFieldValue: {
            // The text is the field's value in the dataset's current record; an inactive dataset
            // or an empty field name shows nothing.
            if (!ds || !ds->Active() || footer->FieldName().empty()) return {};
            // A field the dataset lacks shows nothing: an error here would come back with every paint.
            db::TField* field = ds->FindField(footer->FieldName());
            if (!field) return {};
            // The footer format is applied only to a non-null numeric field; every other field
            // shows its own display text.
            if (!footer->DisplayFormat().empty() && dynamic_cast<db::TNumericField*>(field) && !field->IsNull())
                return rtl::FormatFloat(footer->DisplayFormat(), field->AsFloat());
            return field->DisplayText();
        }
        case fvtStaticText: return footer->Value();
    }
    return {};
}

void TCustomDBGridEh::InvalidateFooter() {
    // Without a window handle or without footer rows there is nothing to repaint.
    if (!HandleAllocated() || FFooterRowCount <= 0) return;
    // The footers are the contra rows, after the last data row.
    for (int r = RowCount(); r < FullRowCount(); ++r) InvalidateRow(r);
}

void TCustomDBGridEh::DrawFooterCell(int ACol, int ARow, const TCellAreaEh& Area, TGridDrawState State,
                                     const TRect& ARect) {
    ui::TCanvas* C = Canvas();
    // A cell outside the columns is left unpainted.
    if (Area.DataCol < 0 || Area.DataCol >= FColumns->Count()) return;
    TColumnEh* column = FColumns->Items(Area.DataCol);
    TColumnFooterEh* footer = column->FooterForIndex(Area.DataRow);
    C->SetFont(footer->Font());
    C->Brush()->SetColor(footer->Color());
    const bool is3D = IsCellDrawn3D(ACol, ARow, State);
    const bool themed = IsCellThemed(ACol, ARow, is3D);
    const TRect inner = paint::InnerCellRect(ARect, themed, is3D, Flat());
    // DX is 3 for a themed 3D cell, 1 for a plain 3D cell and 2 otherwise; DY is one less in Flat
    // mode, so a flat plain cell writes at DX 2, DY 1.
    const int DX = is3D ? (themed ? 3 : 1) : 2;
    const int DY = Flat() ? DX - 1 : DX;
    ui::TColor background = C->Brush()->Color();
    TAlignment alignment = footer->Alignment();
    AnsiString text = GetFooterValueText(Area.DataRow, column);
    // The handler may change the font, background, alignment and text before the selection colours
    // are applied over them.
    GetFooterParams(Area.DataCol, Area.DataRow, column, C->Font(), background, alignment, State, text);
    const bool highlighted =
        GetSelectedFixedCellColors(ACol, ARow, C->Font(), background, IsCellSelected(ACol, ARow, Area.DataCol), Area);
    C->Brush()->SetColor(background);
    const bool flatThemed = Flat() && editors::ThemesActive();
    // With default drawing off, neither background nor text is drawn; only the frame and the event
    // run.
    if (FDefaultDrawing) {
        const bool framed = is3D && (themed || flatThemed);
        // A framed cell fills its own background, so WriteCellText is told not to fill it again.
        if (framed) FillCellBackground(themed, ARect, is3D, TRect{}, highlighted, false);
        grid::WriteCellText(C, inner, !framed, DX, DY, text, alignment, column->Layout(),
                            footer->WordWrap() && FRowFitsMoreThanOneLine, footer->EndEllipsis(), 0, 0, false);
    }
    if (is3D && !themed) DrawCellFrame(ARect, !flatThemed, true, highlighted, false);
    // The event runs last, after the text and the frame, so it can paint over both.
    if (OnDrawFooterCell) OnDrawFooterCell(this, Area.DataCol, Area.DataRow, column, ARect, State);
}

}  // namespace grid
