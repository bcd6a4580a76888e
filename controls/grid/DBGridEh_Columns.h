// The data-aware grid's columns and their collection: the cell parameters, the filter settings, the
// column defaults, titles and footers, the drop-down lookup settings and the column itself, each
// binding one field by name, with defaultable properties that follow the grid until assigned.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "controls/editors/DBCtrlsEh.h"
#include "controls/editors/DBCtrlsEh_Editors.h"
#include "controls/editors/ToolCtrlsEh.h"
#include "controls/editors/ToolCtrlsEh_Buttons.h"
#include "controls/editors/ToolCtrlsEh_Draw.h"
#include "controls/grid/DBGridEh_Options.h"
#include "controls/grid/DBSumLst.h"
#include "controls/grid/DbUtilsEh.h"
#include "controls/grid/GridsEh.h"
#include "framework/db/DB.h"
#include "framework/ui/ImgList.h"
#include "framework/ui/Menus.h"

namespace grid {

using db::TAlignment;
using editors::TTextLayout;
using rtl::Variant;
using rtl::WideString;

// ---------------------------------------------------------------------------------------------
// The grid's tool tips: the editors' window, with the hint font passed as data drawn in clWindowText.

class TToolTipsWindow : public editors::TToolTipsWindow {
    RTL_CLASS(TToolTipsWindow, editors::TToolTipsWindow)
public:
    using editors::TToolTipsWindow::TToolTipsWindow;
    ui::TRect CalcHintRect(int MaxWidth, const AnsiString& Hint, void* Data) override;
};

// ---------------------------------------------------------------------------------------------
// TColCellParamsEh: the parameters of one data cell, filled before it is painted or measured.

class TColCellParamsEh : public rtl::TObject {
    RTL_CLASS(TColCellParamsEh, rtl::TObject)
public:
    TColCellParamsEh();
    TAlignment Alignment = db::taLeftJustify;
    ui::TColor Background = ui::clWindow;
    bool BlankFixedCell = false;
    bool KeepCurrentBackground = false;
    ui::TCheckBoxState CheckboxState = ui::TCheckBoxState::cbUnchecked;
    int Col = -1;
    int Row = -1;
    ui::TFont* Font = nullptr;  // the canvas font while painting; not owned
    int ImageIndex = -1;
    bool ReadOnly = false;
    TGridDrawState State;
    AnsiString Text;
    bool TextEditing = true;
};

// The grid's cell events; a column relays its drop-down grid's own.
using TTitleEhClickEvent = std::function<void(rtl::TObject* Sender, int ACol, TColumnEh* Column)>;
using TCheckTitleEhBtnEvent = std::function<void(rtl::TObject* Sender, int ACol, TColumnEh* Column, bool& Enabled)>;
using TGetCellEhParamsEvent = std::function<void(rtl::TObject* Sender, TColumnEh* Column, ui::TFont* AFont,
                                                 ui::TColor& Background, TGridDrawState State)>;
using TDrawColumnEhCellEvent =
    std::function<void(rtl::TObject* Sender, const TRect& Rect, int DataCol, TColumnEh* Column, TGridDrawState State)>;
using TDBGridEhAdvDrawDataCellEvent =
    std::function<void(rtl::TObject* Sender, TGridCoord Cell, TGridCoord AreaCell, TColumnEh* Column,
                       const TRect& ARect, TColCellParamsEh& Params, bool& Processed)>;
using TDBGridEhAdvDrawColumnDataEvent = TDBGridEhAdvDrawDataCellEvent;

using TGetColCellParamsEventEh = std::function<void(TColumnEh* Sender, bool EditMode, TColCellParamsEh* Params)>;
using TColCellUpdateDataEventEh =
    std::function<void(TColumnEh* Sender, AnsiString& Text, Variant& Value, bool& UseText, bool& Handled)>;
using TOnColumnCheckDrawRequiredStateEventEh =
    std::function<void(rtl::TObject* Sender, const AnsiString& Text, bool& DrawState)>;

// What a data hint handler may change before a data cell's tool tip shows (client coordinates).
struct TDBGridEhDataHintParams {
    TPoint CursorPos;
    int HintMaxWidth = 0;
    TPoint HintPos;
    TRect CursorRect;
    ui::TFont* HintFont = nullptr;
    int HideTimeout = 0;
    int ReshowTimeout = 0;
    AnsiString HintStr;
};
using TDBGridEhDataHintShowEvent =
    std::function<void(rtl::TObject* Sender, TPoint CursorPos, TGridCoord Cell, TPoint InCellCursorPos,
                       TColumnEh* Column, TDBGridEhDataHintParams& Params, bool& Processed)>;
using TDBGridEhHintShowPauseEvent =
    std::function<void(rtl::TObject* Sender, TPoint CursorPos, TGridCoord Cell, TPoint InCellCursorPos,
                       TColumnEh* Column, int& HintPause, bool& Processed)>;

// ---------------------------------------------------------------------------------------------
// Filter settings

// What the user typed into one column's filter cell, parsed, and the key values it stands for
// when the column's values come from another dataset.
class TSTColumnFilterEh : public rtl::TPersistent {
    RTL_CLASS(TSTColumnFilterEh, rtl::TPersistent)
public:
    explicit TSTColumnFilterEh(TColumnEh* Column);
    ~TSTColumnFilterEh() override;
    void Assign(rtl::TPersistent* Source) override;

    TColumnEh* Column() const noexcept { return FColumn; }
    TCustomDBGridEh* Grid() const;
    const WideString& DataField() const noexcept { return FDataField; }
    void SetDataField(const WideString& Value) { FDataField = Value; }
    const WideString& KeyField() const noexcept { return FKeyField; }
    void SetKeyField(const WideString& Value) { FKeyField = Value; }
    const WideString& ListField() const noexcept { return FListField; }
    void SetListField(const WideString& Value) { FListField = Value; }
    db::TDataSource* ListSource() const noexcept { return FListLink->DataSource(); }
    void SetListSource(db::TDataSource* Value);
    bool Visible() const noexcept { return FVisible; }
    void SetVisible(bool Value);
    int DropDownWidth() const noexcept { return FDropDownWidth; }
    void SetDropDownWidth(int Value) noexcept { FDropDownWidth = Value; }
    int DropDownRows() const noexcept { return FDropDownRows; }
    void SetDropDownRows(int Value) noexcept { FDropDownRows = Value; }

    TSTFilterExpressionEh Expression() const { return FExpression; }
    const AnsiString& ExpressionStr() const noexcept { return FExpressionStr; }
    const Variant& KeyValues() const noexcept { return FKeyValues; }
    WideString KeyFieldName() const;
    db::TDataSet* ListDataSet() const;
    WideString ListFieldName() const;
    // A value list over the list dataset's list field; null when there is none.
    rtl::TOwnedPtr<editors::TDatasetFieldValueListEh> CreateValueList() const;

    void SetExpressionText(const AnsiString& Text);
    void SetFilterText(const AnsiString& Text);
    void SetFilterTextAndRefresh(const AnsiString& Text);
    void ClearFilter();

    // Virtual operations, in slot order.
    virtual AnsiString ExpressionText() const;
    virtual bool HasValueList() const;
    virtual void KeysFromPickList(TSTFilterExpressionEh& Expression) const;
    virtual WideString FilterFieldName() const;
    virtual Variant FirstOperandValue() const;
    virtual Variant SecondOperandValue() const;

private:
    db::TField* LookupField() const;

    TColumnEh* FColumn;
    WideString FDataField;
    WideString FKeyField;
    WideString FListField;
    rtl::TOwnedPtr<editors::TFieldDataLinkEh> FListLink;
    bool FVisible = true;
    TSTFilterExpressionEh FExpression;
    AnsiString FExpressionStr;
    Variant FKeyValues = Variant::Null();
    int FDropDownWidth = 0;
    int FDropDownRows = 0;
};

// The grid-wide switches of the filter row.
class TSTDBGridEhFilter : public rtl::TPersistent {
    RTL_CLASS(TSTDBGridEhFilter, rtl::TPersistent)
public:
    explicit TSTDBGridEhFilter(TCustomDBGridEh* Grid) : FGrid(Grid) {}
    void Assign(rtl::TPersistent* Source) override;

    TCustomDBGridEh* Grid() const noexcept { return FGrid; }
    bool Local() const noexcept { return FLocal; }
    void SetLocal(bool Value) noexcept { FLocal = Value; }
    bool Visible() const noexcept { return FVisible; }
    void SetVisible(bool Value);
    void BeginUpdate() noexcept { ++FUpdateCount; }
    void EndUpdate() noexcept {
        if (FUpdateCount > 0) --FUpdateCount;
    }
    int UpdateCount() const noexcept { return FUpdateCount; }

private:
    TCustomDBGridEh* FGrid;
    bool FLocal = false;
    bool FVisible = false;
    int FUpdateCount = 0;
};

// ---------------------------------------------------------------------------------------------
// Column default values

class TColumnDefValuesEh;

class TColumnTitleDefValuesEh : public rtl::TPersistent {
    RTL_CLASS(TColumnTitleDefValuesEh, rtl::TPersistent)
public:
    explicit TColumnTitleDefValuesEh(TColumnDefValuesEh* Owner) : FOwner(Owner) {}
    void Assign(rtl::TPersistent* Source) override;

    TAlignment Alignment() const;
    void SetAlignment(TAlignment Value);
    bool AlignmentAssigned() const noexcept { return FAlignmentAssigned; }
    ui::TColor Color() const;
    void SetColor(ui::TColor Value);
    bool ColorAssigned() const noexcept { return FColorAssigned; }
    bool EndEllipsis() const noexcept { return FEndEllipsis; }
    void SetEndEllipsis(bool Value);
    TTextOrientationEh Orientation() const noexcept { return FOrientation; }
    void SetOrientation(TTextOrientationEh Value);
    bool TitleButton() const noexcept { return FTitleButton; }
    void SetTitleButton(bool Value) noexcept { FTitleButton = Value; }
    bool ToolTips() const noexcept { return FToolTips; }
    void SetToolTips(bool Value) noexcept { FToolTips = Value; }

private:
    TCustomDBGridEh* Grid() const;
    TColumnDefValuesEh* FOwner;
    TAlignment FAlignment = db::taLeftJustify;
    bool FAlignmentAssigned = false;
    ui::TColor FColor = ui::clBtnFace;
    bool FColorAssigned = false;
    bool FEndEllipsis = false;
    TTextOrientationEh FOrientation = tohHorizontal;
    bool FTitleButton = false;
    bool FToolTips = false;
};

class TColumnFooterDefValuesEh : public rtl::TPersistent {
    RTL_CLASS(TColumnFooterDefValuesEh, rtl::TPersistent)
public:
    void Assign(rtl::TPersistent* Source) override;
    bool ToolTips() const noexcept { return FToolTips; }
    void SetToolTips(bool Value) noexcept { FToolTips = Value; }

private:
    bool FToolTips = false;
};

class TColumnDefValuesEh : public rtl::TPersistent {
    RTL_CLASS(TColumnDefValuesEh, rtl::TPersistent)
public:
    explicit TColumnDefValuesEh(TCustomDBGridEh* Grid);
    ~TColumnDefValuesEh() override;
    void Assign(rtl::TPersistent* Source) override;

    TCustomDBGridEh* Grid() const noexcept { return FGrid; }
    bool AlwaysShowEditButton() const noexcept { return FAlwaysShowEditButton; }
    void SetAlwaysShowEditButton(bool Value);
    bool AutoDropDown() const noexcept { return FAutoDropDown; }
    void SetAutoDropDown(bool Value) noexcept { FAutoDropDown = Value; }
    bool DblClickNextVal() const noexcept { return FDblClickNextVal; }
    void SetDblClickNextVal(bool Value) noexcept { FDblClickNextVal = Value; }
    bool DropDownShowTitles() const noexcept { return FDropDownShowTitles; }
    void SetDropDownShowTitles(bool Value) noexcept { FDropDownShowTitles = Value; }
    bool DropDownSizing() const noexcept { return FDropDownSizing; }
    void SetDropDownSizing(bool Value) noexcept { FDropDownSizing = Value; }
    bool EndEllipsis() const noexcept { return FEndEllipsis; }
    void SetEndEllipsis(bool Value);
    TColumnFooterDefValuesEh* Footer() const noexcept { return FFooter.get(); }
    void SetFooter(TColumnFooterDefValuesEh* Value) { FFooter->Assign(Value); }
    bool HighlightRequired() const noexcept { return FHighlightRequired; }
    void SetHighlightRequired(bool Value);
    TTextLayout Layout() const noexcept { return FLayout; }
    void SetLayout(TTextLayout Value);
    TColumnTitleDefValuesEh* Title() const noexcept { return FTitle.get(); }
    void SetTitle(TColumnTitleDefValuesEh* Value) { FTitle->Assign(Value); }
    bool ToolTips() const noexcept { return FToolTips; }
    void SetToolTips(bool Value) noexcept { FToolTips = Value; }

private:
    void Repaint();
    TCustomDBGridEh* FGrid;
    rtl::TOwnedPtr<TColumnTitleDefValuesEh> FTitle;
    rtl::TOwnedPtr<TColumnFooterDefValuesEh> FFooter;
    bool FAlwaysShowEditButton = false;
    bool FAutoDropDown = false;
    bool FDblClickNextVal = false;
    bool FDropDownShowTitles = false;
    bool FDropDownSizing = false;
    bool FEndEllipsis = false;
    bool FHighlightRequired = false;
    TTextLayout FLayout = editors::tlTop;
    bool FToolTips = false;
};

class TDBGridEhColumnDefValuesEh : public TColumnDefValuesEh {
    RTL_CLASS(TDBGridEhColumnDefValuesEh, TColumnDefValuesEh)
public:
    using TColumnDefValuesEh::TColumnDefValuesEh;
};

// ---------------------------------------------------------------------------------------------
// TColumnsEhList: columns referred to, never owned.

class TColumnsEhList : public rtl::TList {
    RTL_CLASS(TColumnsEhList, rtl::TList)
public:
    TColumnEh* Items(int Index) const { return static_cast<TColumnEh*>(rtl::TList::Items(Index)); }
    void SetItems(int Index, TColumnEh* Column) { rtl::TList::SetItems(Index, Column); }
    TColumnEh* operator[](int Index) const { return Items(Index); }
    int Add(TColumnEh* Column) { return rtl::TList::Add(Column); }
    int Remove(TColumnEh* Column) { return rtl::TList::Remove(Column); }
    int IndexOf(TColumnEh* Column) const { return rtl::TList::IndexOf(Column); }
};

// ---------------------------------------------------------------------------------------------
// The properties a column reports from elsewhere until they are assigned.
enum TColumnEhValue {
    cvColor,
    cvWidth,
    cvFont,
    cvAlignment,
    cvReadOnly,
    cvTitleColor,
    cvTitleCaption,
    cvTitleAlignment,
    cvTitleFont,
    cvTitleButton,
    cvTitleEndEllipsis,
    cvTitleToolTips,
    cvTitleOrientation,
    cvImeMode,
    cvImeName,
    cvWordWrap,
    cvLookupDisplayFields,
    cvCheckboxes,
    cvAlwaysShowEditButton,
    cvEndEllipsis,
    cvAutoDropDown,
    cvDblClickNextVal,
    cvToolTips,
    cvDropDownSizing,
    cvDropDownShowTitles,
    cvLayout,
    cvHighlightRequired,
    cvBiDiMode,
    cvTextEditing
};
using TColumnEhValues = rtl::TSet<TColumnEhValue>;
inline const TColumnEhValues ColumnEhTitleValues{cvTitleColor,    cvTitleCaption,    cvTitleAlignment,
                                                 cvTitleFont,     cvTitleButton,     cvTitleEndEllipsis,
                                                 cvTitleToolTips, cvTitleOrientation};

// ---------------------------------------------------------------------------------------------
// Column titles

class TColumnTitleEh : public rtl::TPersistent {
    RTL_CLASS(TColumnTitleEh, rtl::TPersistent)
public:
    explicit TColumnTitleEh(TColumnEh* Column);
    ~TColumnTitleEh() override;
    void Assign(rtl::TPersistent* Source) override;

    TColumnEh* Column() const noexcept { return FColumn; }
    TAlignment Alignment() const;
    void SetAlignment(TAlignment Value);
    AnsiString Caption() const;
    ui::TColor Color() const;
    void SetColor(ui::TColor Value);
    bool EndEllipsis() const;
    void SetEndEllipsis(bool Value);
    ui::TFont* Font();
    void SetFont(ui::TFont* Value);
    const AnsiString& Hint() const noexcept { return FHint; }
    void SetHint(const AnsiString& Value) { FHint = Value; }
    int ImageIndex() const noexcept { return FImageIndex; }
    void SetImageIndex(int Value);
    TTextOrientationEh Orientation() const;
    void SetOrientation(TTextOrientationEh Value);
    int SortIndex() const noexcept { return FSortIndex; }
    void SetSortIndex(int Value);
    TSortMarkerEh SortMarker() const noexcept { return FSortMarker; }
    void SetSortMarker(TSortMarkerEh Value);
    bool TitleButton() const;
    void SetTitleButton(bool Value);
    bool ToolTips() const;
    void SetToolTips(bool Value);

    // Advances the marker as a title-button click does.
    void CycleSortMarker(bool KeepOthers);
    int SortMarkerAreaWidth();
    // The title font the grid gives unassigned titles.
    ui::TFont* DefaultFont() const;

    // Virtual operations, in slot order.
    virtual void SetCaption(const AnsiString& Value);
    virtual void RestoreDefaults();

private:
    friend class TColumnEh;
    void FontChanged();
    void RefreshDefaultFont();
    TCustomDBGridEh* Grid() const;
    TColumnDefValuesEh* DefValues() const;
    // The assigned value, else the grid's title default, else the fallback.
    template <class T, class Get>
    T Defaulted(TColumnEhValue V, const T& Own, Get FromDefaults, const T& Fallback) const;
    // Stores an assigned value and reports the column changed.
    template <class T>
    void Store(TColumnEhValue V, T& Field, const T& Value);

    TColumnEh* FColumn;
    rtl::TOwnedPtr<ui::TFont> FFont;
    AnsiString FCaption;
    TAlignment FAlignment = db::taLeftJustify;
    ui::TColor FColor = ui::clBtnFace;
    bool FEndEllipsis = false;
    AnsiString FHint;
    int FImageIndex = -1;
    TTextOrientationEh FOrientation = tohHorizontal;
    int FSortIndex = 0;
    TSortMarkerEh FSortMarker = smNoneEh;
    bool FTitleButton = false;
    bool FToolTips = false;
};

// ---------------------------------------------------------------------------------------------
// Column footers: a sum, an average or a count over the records, a field value or a fixed text

enum TFooterValueType { fvtNon, fvtSum, fvtAvg, fvtCount, fvtFieldValue, fvtStaticText };

class TColumnFooterEh : public rtl::TCollectionItem {
    RTL_CLASS(TColumnFooterEh, rtl::TCollectionItem)
public:
    // An item of a column's Footers.
    explicit TColumnFooterEh(rtl::TCollection* Collection);
    // A column's single Footer.
    explicit TColumnFooterEh(TColumnEh* Column);
    ~TColumnFooterEh() override;
    void AfterConstruction() override;
    void Assign(rtl::TPersistent* Source) override;
    // The properties a form stores for the footer; the column's single footer writes them under
    // the prefix "Footer.".
    void DefineProperties(rtl::TFiler* Filer) override;
    void DefineFooterProperties(rtl::TFiler* Filer, const AnsiString& Prefix);

    TColumnEh* Column() const noexcept { return FColumn; }
    TAlignment Alignment() const;
    void SetAlignment(TAlignment Value);
    ui::TColor Color() const;
    void SetColor(ui::TColor Value);
    const AnsiString& DisplayFormat() const noexcept { return FDisplayFormat; }
    void SetDisplayFormat(const AnsiString& Value);
    bool EndEllipsis() const noexcept { return FEndEllipsis; }
    void SetEndEllipsis(bool Value);
    const WideString& FieldName() const noexcept { return FFieldName; }
    void SetFieldName(const WideString& Value);
    ui::TFont* Font();
    void SetFont(ui::TFont* Value);
    bool FontAssigned() const noexcept { return FFontAssigned; }
    bool ToolTips() const;
    void SetToolTips(bool Value);
    const AnsiString& Value() const noexcept { return FValue; }
    void SetValue(const AnsiString& Value);
    TFooterValueType ValueType() const noexcept { return FValueType; }
    void SetValueType(TFooterValueType Value);
    bool WordWrap() const noexcept { return FWordWrap; }
    void SetWordWrap(bool Value);
    // The sum bound while the value type needs one and the grid's list still holds it.
    TDBSum* DBSum() const;
    // Creates, updates or frees the bound sum for the value type.
    void BindSum();

    virtual void RestoreDefaults();

private:
    ui::TFont* DefaultFont() const;
    void ReportChanged(bool AllItems);
    TCustomDBGridEh* Grid() const;

    TColumnEh* FColumn = nullptr;
    rtl::TOwnedPtr<ui::TFont> FFont;
    TAlignment FAlignment = db::taLeftJustify;
    ui::TColor FColor = ui::clWindow;
    bool FToolTips = false;
    bool FAlignmentAssigned = false, FColorAssigned = false, FFontAssigned = false, FToolTipsAssigned = false;
    AnsiString FDisplayFormat;
    bool FEndEllipsis = false;
    WideString FFieldName;
    AnsiString FValue;
    TFooterValueType FValueType = fvtNon;
    bool FWordWrap = false;
    // Held by its ID, not its address: a sum freed behind the footer's back can leave its memory to
    // a sum another footer binds.
    int FDBSumID = -1;
    bool FCopyingFont = false;
};

class TColumnFootersEh : public rtl::TCollection {
    RTL_CLASS(TColumnFootersEh, rtl::TCollection)
public:
    explicit TColumnFootersEh(TColumnEh* Column);
    TColumnEh* Column() const noexcept { return FColumn; }
    TColumnFooterEh* Items(int Index) const { return static_cast<TColumnFooterEh*>(rtl::TCollection::Items(Index)); }
    TColumnFooterEh* Add() { return static_cast<TColumnFooterEh*>(rtl::TCollection::Add()); }
    rtl::TPersistent* GetOwner() override;

protected:
    void Update(rtl::TCollectionItem* Item) override;

private:
    TColumnEh* FColumn;
};

// The grid's sum list: it works at design time, where the grid recalculates the sums itself.
class TDBGridEhSumList : public TDBSumListProducer {
    RTL_CLASS(TDBGridEhSumList, TDBSumListProducer)
public:
    explicit TDBGridEhSumList(TCustomDBGridEh* Grid);
    TCustomDBGridEh* Grid() const noexcept { return FGrid; }
    void HookDataSetEvents() override;
    void UnhookDataSetEvents() override;

private:
    TCustomDBGridEh* FGrid;
};

// ---------------------------------------------------------------------------------------------
// The drop-down lookup grid of a column or a lookup combo box, reached through its owner

class TDBLookupGridEh;
class TDBGridColumnsEh;

enum TDBLookupGridEhOption {
    dlgColumnResizeEh,
    dlgColLinesEh,
    dlgRowLinesEh,
    dlgAutoSortMarkingEh,
    dlgMultiSortMarkingEh
};
using TDBLookupGridEhOptions = rtl::TSet<TDBLookupGridEhOption>;

class ILookupGridOwnerEh {
public:
    virtual ~ILookupGridOwnerEh() = default;
    // Asks Component to tell the owner when it is freed.
    virtual void FreeNotify(rtl::TComponent* Component) = 0;
    // The drop-down grid, made on first use.
    virtual TDBLookupGridEh* LookupGrid() = 0;
    virtual TDBLookupGridEhOptions LookupGridOptions() = 0;
    virtual void SetLookupGridOptions(TDBLookupGridEhOptions Value) = 0;
};

// The design-time face of a drop-down lookup grid: what it keeps itself, and what it reads and
// writes on the owner's grid. An owner without ILookupGridOwnerEh has no grid to reach.
class TColumnDropDownBoxEh : public rtl::TPersistent {
    RTL_CLASS(TColumnDropDownBoxEh, rtl::TPersistent)
public:
    explicit TColumnDropDownBoxEh(rtl::TPersistent* Owner);
    ~TColumnDropDownBoxEh() override;
    void Assign(rtl::TPersistent* Source) override;
    rtl::TPersistent* GetOwner() override { return FOwner; }

    editors::TDropDownAlign Align = editors::daLeft;
    bool AutoDrop = false;
    int Rows = 7;
    // 0: the control's width; -1: the columns' total width; never narrower than the control.
    int Width = 0;
    bool Sizable = false;
    bool ShowTitles = false;
    bool AutoFitColWidths = true;
    bool UseMultiTitle = false;

    editors::TSpecRowEh* SpecRow() const noexcept { return FSpecRow.get(); }
    void SetSpecRow(editors::TSpecRowEh* Value) { FSpecRow->Assign(Value); }
    db::TDataSource* ListSource() const noexcept { return FListSource; }
    void SetListSource(db::TDataSource* Value);
    // Forgets a freed list source.
    void ClearListSource() noexcept { FListSource = nullptr; }
    TColumnDefValuesEh* ColumnDefValues() const;
    void SetColumnDefValues(TColumnDefValuesEh* Value);
    TDBGridColumnsEh* Columns() const;
    void SetColumns(TDBGridColumnsEh* Value);
    TDBLookupGridEhOptions Options() const;
    void SetOptions(TDBLookupGridEhOptions Value);
    bool SortLocal() const;
    void SetSortLocal(bool Value);

protected:
    ILookupGridOwnerEh* OwnerIntf() const { return dynamic_cast<ILookupGridOwnerEh*>(FOwner); }
    TDBLookupGridEh* OwnerGrid() const;

private:
    rtl::TPersistent* FOwner;
    rtl::TOwnedPtr<editors::TSpecRowEh> FSpecRow;
    db::TDataSource* FListSource = nullptr;
};

// The filter row's editor: a combo box whose text sits one pixel lower.
class TInplaceFilterEditEh : public editors::TDBComboBoxEh {
    RTL_CLASS(TInplaceFilterEditEh, editors::TDBComboBoxEh)
public:
    using editors::TDBComboBoxEh::TDBComboBoxEh;
    // The value first, then the text shown for it.
    void SetValueAndText(const Variant& Value, const AnsiString& Text);
    void TextAreaRect(ui::TRect& Rect) override;
};

// ---------------------------------------------------------------------------------------------
// Columns

class TColumnEh : public rtl::TCollectionItem, public ILookupGridOwnerEh {
    RTL_CLASS(TColumnEh, rtl::TCollectionItem)
public:
    explicit TColumnEh(rtl::TCollection* Collection);
    ~TColumnEh() override;
    void AfterConstruction() override;
    void BeforeDestruction() override;
    void Assign(rtl::TPersistent* Source) override;
    // The properties a form stores for the column: those given to it rather than derived.
    void DefineProperties(rtl::TFiler* Filer) override;
    AnsiString DisplayName() const override;
    void SetIndex(int Value) override;
    void SetCollection(rtl::TCollection* Value) override;

    // None once the column is out of its collection (a collection being freed lets go of it so).
    TCustomDBGridEh* Grid() const noexcept { return Collection() ? FGrid : nullptr; }
    TColumnEhValues AssignedValues() const noexcept { return FAssignedValues; }

    // --- binding ---
    db::TField* Field();
    const WideString& FieldName() const noexcept { return FFieldName; }
    void SetFieldName(const WideString& Value);
    // The cached field, without a look-up.
    db::TField* CachedField() const noexcept { return FField; }
    void ClearFieldReference() noexcept { FField = nullptr; }
    int FitWidth() const noexcept { return FFitWidth; }
    void SetFitWidth(int Value) noexcept { FFitWidth = Value; }

    // --- defaultable properties ---
    TAlignment Alignment();
    bool AlwaysShowEditButton() const;
    void SetAlwaysShowEditButton(bool Value);
    bool AutoDropDown() const;
    void SetAutoDropDown(bool Value);
    bool Checkboxes();
    void SetCheckboxes(bool Value);
    ui::TColor Color() const;
    void SetColor(ui::TColor Value);
    bool DblClickNextVal() const;
    void SetDblClickNextVal(bool Value);
    bool DropDownShowTitles() const;
    void SetDropDownShowTitles(bool Value);
    bool DropDownSizing() const;
    void SetDropDownSizing(bool Value);
    bool EndEllipsis() const;
    void SetEndEllipsis(bool Value);
    ui::TFont* Font();
    void SetFont(ui::TFont* Value);
    bool HighlightRequired() const;
    TTextLayout Layout() const;
    void SetLayout(TTextLayout Value);
    WideString LookupDisplayFields();
    bool ReadOnly();
    bool TextEditing();
    void SetTextEditing(bool Value);
    bool ToolTips() const;
    void SetToolTips(bool Value);
    int Width();
    bool WordWrap();

    // --- plain properties ---
    bool AutoFitColWidth() const noexcept { return FAutoFitColWidth; }
    TColumnButtonStyleEh ButtonStyle() const noexcept { return FButtonStyle; }
    void SetButtonStyle(TColumnButtonStyleEh Value);
    const AnsiString& DisplayFormat() const noexcept { return FDisplayFormat; }
    void SetDisplayFormat(const AnsiString& Value);
    int DropDownRows() const noexcept { return FDropDownRows; }
    void SetDropDownRows(int Value) noexcept { FDropDownRows = Value; }
    int DropDownWidth() const noexcept { return FDropDownWidth; }
    void SetDropDownWidth(int Value);
    const AnsiString& EditMask() const noexcept { return FEditMask; }
    void SetEditMask(const AnsiString& Value);
    bool HideDuplicates() const noexcept { return FHideDuplicates; }
    ui::TCustomImageList* ImageList() const noexcept { return FImageList; }
    void SetImageList(ui::TCustomImageList* Value);
    double Increment() const noexcept { return FIncrement; }
    void SetIncrement(double Value) noexcept { FIncrement = Value; }
    int MaxWidth() const noexcept { return FMaxWidth; }
    void SetMaxWidth(int Value);
    int MinWidth() const noexcept { return FMinWidth; }
    void SetMinWidth(int Value);
    int NotInKeyListIndex() const noexcept { return FNotInKeyListIndex; }
    void SetNotInKeyListIndex(int Value);
    ui::TPopupMenu* PopupMenu() const noexcept { return FPopupMenu; }
    void SetPopupMenu(ui::TPopupMenu* Value);
    bool ShowImageAndText() const noexcept { return FShowImageAndText; }
    void SetShowImageAndText(bool Value);
    intptr_t Tag() const noexcept { return FTag; }
    void SetTag(intptr_t Value) noexcept { FTag = Value; }
    bool Visible() const noexcept { return FVisible; }
    void SetVisible(bool Value);

    // --- owned objects ---
    // Created on first read.
    rtl::TStrings* PickList();
    rtl::TStrings* KeyList();
    bool HasPickList() const noexcept { return FPickList && FPickList->Count() > 0; }
    bool HasKeyList() const noexcept { return FKeyList && FKeyList->Count() > 0; }
    void SetPickList(rtl::TStrings* Value);
    void SetKeyList(rtl::TStrings* Value);
    TColumnTitleEh* Title() const noexcept { return FTitle.get(); }
    void SetTitle(TColumnTitleEh* Value) { FTitle->Assign(Value); }
    editors::TEditButtonsEh* EditButtons() const noexcept { return FEditButtons.get(); }
    void SetEditButtons(editors::TEditButtonsEh* Value) { FEditButtons->Assign(Value); }
    editors::TSpecRowEh* DropDownSpecRow() const noexcept { return FDropDownSpecRow.get(); }
    void SetDropDownSpecRow(editors::TSpecRowEh* Value) { FDropDownSpecRow->Assign(Value); }
    editors::TMRUListEh* MRUList() const noexcept { return FMRUList.get(); }
    void SetMRUList(editors::TMRUListEh* Value) { FMRUList->Assign(Value); }
    TSTColumnFilterEh* STFilter() const noexcept { return FSTFilter.get(); }
    void SetSTFilter(TSTColumnFilterEh* Value) { FSTFilter->Assign(Value); }
    TColumnDropDownBoxEh* DropDownBox() const noexcept { return FDropDownBox.get(); }
    void SetDropDownBox(TColumnDropDownBoxEh* Value) { FDropDownBox->Assign(Value); }
    TColumnFooterEh* Footer() const noexcept { return FFooter.get(); }
    void SetFooter(TColumnFooterEh* Value) { FFooter->Assign(Value); }
    TColumnFootersEh* Footers() const noexcept { return FFooters.get(); }
    void SetFooters(TColumnFootersEh* Value) { FFooters->Assign(Value); }
    // The Footers item of that index, else the single Footer.
    TColumnFooterEh* FooterForIndex(int Index) const;
    // Binds the footers' sums again (the field or a footer's value type changed).
    void UpdateFooterSums();

    // --- the drop-down lookup grid ---
    void FreeNotify(rtl::TComponent* Component) override;
    TDBLookupGridEh* LookupGrid() override;
    TDBLookupGridEhOptions LookupGridOptions() override;
    void SetLookupGridOptions(TDBLookupGridEhOptions Value) override;
    bool LookupGridMade() const noexcept { return FLookupGrid != nullptr; }
    // The drop-down grid's own events, relayed (reading makes the drop-down grid).
    TCheckTitleEhBtnEvent& OnDropDownBoxCheckButton();
    TDrawColumnEhCellEvent& OnDropDownBoxDrawColumnCell();
    TGetCellEhParamsEvent& OnDropDownBoxGetCellParams();
    rtl::TNotifyEvent& OnDropDownBoxSortMarkingChanged();
    TTitleEhClickEvent& OnDropDownBoxTitleBtnClick();

    // The value list of the column's filter-row drop-down (the filter row keeps it).
    editors::IMemTableDataFieldValueListEh* FilterValueList() const noexcept { return FFilterValueList; }
    void SetFilterValueList(editors::IMemTableDataFieldValueListEh* Value) noexcept { FFilterValueList = Value; }

    // The column changed (or, with AllItems, every column): see the collection's Update.
    // While a field writer runs the change waits for its end: the rebuild it asks for may free
    // this column.
    void Changed(bool AllItems) {
        if (FChangesHeld > 0) {
            FHeldChange = std::max(FHeldChange, AllItems ? 2 : 1);
            return;
        }
        rtl::TCollectionItem::Changed(AllItems);
    }

    // --- events ---
    TGetColCellParamsEventEh OnGetCellParams() const { return FOnGetCellParams; }
    void SetOnGetCellParams(TGetColCellParamsEventEh Value);
    editors::TNotInListEventEh OnNotInList;
    TColCellUpdateDataEventEh OnUpdateData;
    // Sender is the cell editor; Text its text.
    TOnColumnCheckDrawRequiredStateEventEh OnCheckDrawRequiredState;
    editors::TButtonClickEventEh OnEditButtonClick;
    editors::TButtonDownEventEh OnEditButtonDown;
    TDBGridEhDataHintShowEvent OnDataHintShow;
    TDBGridEhHintShowPauseEvent OnHintShowPause;
    TDBGridEhAdvDrawColumnDataEvent OnAdvDrawDataCell;

    // --- virtual operations, in slot order ---
    virtual editors::TEditButtonsEh* CreateEditButtons();
    virtual TColumnFooterEh* CreateFooter();
    virtual TColumnFootersEh* MakeFooters();
    virtual TSTColumnFilterEh* CreateColumnFilter();
    virtual TColumnTitleEh* CreateTitle();
    virtual bool IsDefaultColumn() const { return !FPersistent; }
    virtual void SetAlignment(TAlignment Value);
    virtual void SetAutoFitColWidth(bool Value);
    virtual void SetField(db::TField* Value);
    // Brackets a writer whose change notice may rebuild the grid and free this column; the held
    // notice goes out from ReleaseChanges, which must be the writer's last touch of the column.
    void HoldChanges() noexcept { ++FChangesHeld; }
    void ReleaseChanges();
    virtual void SetHideDuplicates(bool Value);
    virtual void SetHighlightRequired(bool Value);
    virtual void SetLookupDisplayFields(const WideString& Value);
    virtual void SetReadOnly(bool Value);
    virtual void SetWidth(int Value);
    virtual void SetWordWrap(bool Value);
    virtual void SpecRowChanged();
    virtual bool UsesRightToLeftAlignment() const { return false; }
    virtual bool UsesRightToLeftReading() const { return false; }
    virtual void GetColCellParams(bool EditMode, TColCellParamsEh* Params);
    virtual void OptimizeWidth();
    virtual void RestoreDefaults();

    // The width an unassigned column reports.
    int DefaultWidth();
    // The word wrap an unassigned column reports: on for text fields.
    bool DefaultWordWrap();

    // --- cell values ---
    TColumnCellKindEh CellKind();
    AnsiString KeyListDisplayText();
    ui::TCheckBoxState CheckboxState();
    void SetCheckboxState(ui::TCheckBoxState Value);
    int CellImageIndex();
    bool CanModifyField(bool TryEdit);
    void UpdateDataValue(const AnsiString& Text, const Variant& Value, bool UseText);
    // Step 1 (or any positive step) moves forward through a list; a number grows by Step.
    void SetNextFieldValue(double Step);
    AnsiString FilterValidChars(const AnsiString& Text);
    void FillColCellParams(TColCellParamsEh* Params);
    bool CellTextEditing();
    // The height the current record needs (the grid's default unless it fits rows to contents).
    int DataRowHeight();
    // More than one text line of the column's font fits into RowHeight.
    bool FitsSeveralLines(int RowHeight);
    db::TDataSet* LookupListDataSet();
    db::TDataSet* FieldLookupDataSet();
    int EditButtonsWidth();
    // The edit style chosen from ButtonStyle, the field and the read-only states.
    TColumnEditStyleEh EditStyle();
    int ClampWidth(int Value) const noexcept;
    // Set by the auto-fit loop when the column stopped at one of its limits.
    bool AutoFitFixed = false;

private:
    friend class TDBGridColumnsEh;
    friend class TColumnTitleEh;
    bool Assigned(TColumnEhValue V) const noexcept { return FAssignedValues.Contains(V); }
    void MarkAssigned(TColumnEhValue V) noexcept { FAssignedValues.Include(V); }
    // Stores an assigned value; false when it was assigned with this value already.
    template <class T>
    bool StoreAssigned(TColumnEhValue V, T& Store, const T& Value) {
        if (Assigned(V) && Store == Value) return false;
        Store = Value;
        MarkAssigned(V);
        return true;
    }
    TColumnDefValuesEh* DefValues() const;
    // The grid's data link is active and this is a default column with a field.
    bool WritesThroughToField();
    void FontChanged();
    void RefreshDefaultFont();
    void RepaintGrid() const;
    // Set whenever the column joins or leaves a collection: cells ask for it all the time.
    void TakeGridOfCollection();

    TCustomDBGridEh* FGrid = nullptr;
    TColumnEhValues FAssignedValues;
    bool FPersistent = true;
    WideString FFieldName;
    db::TField* FField = nullptr;
    int FFitWidth = 0;
    int FChangesHeld = 0;
    int FHeldChange = 0;  // 0 none, 1 this column, 2 every column

    TAlignment FAlignment = db::taLeftJustify;
    bool FAlwaysShowEditButton = false;
    bool FAutoDropDown = false;
    bool FCheckboxes = false;
    ui::TColor FColor = ui::clWindow;
    bool FDblClickNextVal = false;
    bool FDropDownShowTitles = false;
    bool FDropDownSizing = false;
    bool FEndEllipsis = false;
    bool FHighlightRequired = false;
    TTextLayout FLayout = editors::tlTop;
    WideString FLookupDisplayFields;
    bool FReadOnly = false;
    bool FTextEditing = true;
    bool FToolTips = false;
    int FWidth = 0;
    bool FWordWrap = false;

    bool FAutoFitColWidth = true;
    TColumnButtonStyleEh FButtonStyle = cbsAuto;
    AnsiString FDisplayFormat;
    int FDropDownRows = 7;
    int FDropDownWidth = 0;
    AnsiString FEditMask;
    bool FHideDuplicates = false;
    ui::TCustomImageList* FImageList = nullptr;
    double FIncrement = 1.0;
    int FMaxWidth = 0;
    int FMinWidth = 0;
    int FNotInKeyListIndex = -1;
    ui::TPopupMenu* FPopupMenu = nullptr;
    bool FShowImageAndText = false;
    intptr_t FTag = 0;
    bool FVisible = true;

    rtl::TOwnedPtr<ui::TFont> FFont;
    rtl::TOwnedPtr<rtl::TStringList> FPickList;
    rtl::TOwnedPtr<rtl::TStringList> FKeyList;
    rtl::TOwnedPtr<TColumnTitleEh> FTitle;
    rtl::TOwnedPtr<editors::TEditButtonsEh> FEditButtons;
    rtl::TOwnedPtr<editors::TSpecRowEh> FDropDownSpecRow;
    rtl::TOwnedPtr<editors::TMRUListEh> FMRUList;
    rtl::TOwnedPtr<TSTColumnFilterEh> FSTFilter;
    rtl::TOwnedPtr<TColumnDropDownBoxEh> FDropDownBox;
    rtl::TOwnedPtr<TColumnFooterEh> FFooter;
    rtl::TOwnedPtr<TColumnFootersEh> FFooters;
    rtl::TOwnedPtr<TDBLookupGridEh> FLookupGrid;
    rtl::TOwnedPtr<ui::TChangeLink> FImageChangeLink;
    editors::IMemTableDataFieldValueListEh* FFilterValueList = nullptr;
    TGetColCellParamsEventEh FOnGetCellParams;
};

class TDBGridColumnEh : public TColumnEh {
    RTL_CLASS(TDBGridColumnEh, TColumnEh)
public:
    using TColumnEh::TColumnEh;
};

class TDBGridColumnsEh : public rtl::TCollection {
    RTL_CLASS(TDBGridColumnsEh, rtl::TCollection)
public:
    TDBGridColumnsEh(TCustomDBGridEh* Grid, const rtl::TCollectionItemClass& ColumnClass);

    TCustomDBGridEh* Grid() const noexcept { return FGrid; }
    TColumnEh* Items(int Index) const { return static_cast<TColumnEh*>(rtl::TCollection::Items(Index)); }
    TColumnEh* operator[](int Index) const { return Items(Index); }
    TColumnEh* Add() { return static_cast<TColumnEh*>(rtl::TCollection::Add()); }
    TColumnEh* AddDefaultColumn();
    bool HasPersistentColumns() const;
    void ClearFieldReferences();
    rtl::TPersistent* GetOwner() override;

protected:
    void Update(rtl::TCollectionItem* Item) override;

private:
    TCustomDBGridEh* FGrid;
};

}  // namespace grid
