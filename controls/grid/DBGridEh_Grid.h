// The data-aware grid itself: its selection, scroll-bar and indicator settings, the grid class with
// its events and the in-place editor over the current cell. Layout, painting, keyboard, mouse, the
// grid style and center, footers and the column drop-downs build on it; their hooks are the
// virtual operations below.
#pragma once

#include <functional>
#include <map>
#include <memory>

// The columns' header brings the editors, the options, the base grid and the dataset contract.
#include "controls/editors/ToolCtrlsEh_DropDown.h"
#include "controls/grid/DBGridEh_Columns.h"
#include "controls/grid/DBGridEh_DataLink.h"
#include "controls/grid/DBGridEh_TitleTree.h"
#include "framework/ui/StdCtrls.h"

namespace grid {

// ---------------------------------------------------------------------------------------------
// Selection: records (the selected-record list), a block of cells, whole columns or everything.

class TDBGridEhSelection;

class TDBGridEhSelectionCols : public TColumnsEhList {
    RTL_CLASS(TDBGridEhSelectionCols, TColumnsEhList)
public:
    explicit TDBGridEhSelectionCols(TCustomDBGridEh* Grid);
    ~TDBGridEhSelectionCols() override;
    void Clear() override;
    void InsertInOrder(TColumnEh* Column);
    void Toggle(TColumnEh* Column);
    void Select(TColumnEh* Column, bool Add);
    void Extend(TColumnEh* Column);
    // Drops the columns no longer in the grid and puts the rest in column order.
    void Refresh();
    TGridRect SelectionGridRect();
    TColumnEh* AnchorColumn() const noexcept { return FAnchor; }
    TColumnEh* ShiftColumn() const noexcept { return FShift; }

private:
    TDBGridEhSelection* Owner() const;
    TCustomDBGridEh* FGrid;
    TColumnEh* FAnchor = nullptr;
    TColumnEh* FShift = nullptr;
    rtl::TOwnedPtr<TColumnsEhList> FShiftSelected;
};

struct TDBCell {
    int Col = -1;
    db::TBookmark Row;
};

class TDBGridEhSelectionRect : public rtl::TObject {
    RTL_CLASS(TDBGridEhSelectionRect, rtl::TObject)
public:
    explicit TDBGridEhSelectionRect(TCustomDBGridEh* Grid) : FGrid(Grid) {}
    bool DataState() const;
    void Clear();
    void Select(int ACol, const db::TBookmark& ARow, bool Extend);
    db::TBookmark TopRow() const;
    db::TBookmark GetBottomRow() const;
    int LeftCol() const;
    int RightCol() const;
    bool CellSelected(int DataCol, const db::TBookmark& Row) const;
    TRect BoxRect(TDBCell Cell1, TDBCell Cell2) const;
    TGridRect SelectionGridRect() const;
    const TDBCell& Anchor() const noexcept { return FAnchor; }
    const TDBCell& ShiftCell() const noexcept { return FShift; }

private:
    void CheckDataState(const char* Message) const;
    TCustomDBGridEh* FGrid;
    TDBCell FAnchor;
    TDBCell FShift;
};

class TDBGridEhSelection : public rtl::TObject {
    RTL_CLASS(TDBGridEhSelection, rtl::TObject)
public:
    explicit TDBGridEhSelection(TCustomDBGridEh* Grid);
    ~TDBGridEhSelection() override;
    TCustomDBGridEh* Grid() const noexcept { return FGrid; }
    TDBGridEhSelectionType SelectionType() const;
    TDBGridEhSelectionCols* Columns() const noexcept { return FColumns.get(); }
    TDBGridEhSelectionRect* Rect() const noexcept { return FRect.get(); }
    TBookmarkListEh* Rows() const;
    bool CellSelected(int DataCol, const db::TBookmark& Row) const;
    void Clear();
    void SelectAll();
    void SetSelectionType(TDBGridEhSelectionType Value);
    void UpdateState();
    void LinkActiveChanged(bool Active);
    TGridRect SelectionGridRect() const;

    virtual void SelectionChanged();

private:
    TCustomDBGridEh* FGrid;
    rtl::TOwnedPtr<TDBGridEhSelectionCols> FColumns;
    rtl::TOwnedPtr<TDBGridEhSelectionRect> FRect;
};

// The areas to repaint when a block on screen changes from Old to New: the strips where they
// differ when they overlap, else both whole.
std::vector<TRect> SelectionRepaintRects(const TRect& Old, const TRect& New);

// The record view's index of the record with Bookmark; -1 for none.
int RecordViewIndexOf(editors::IMemTableEh* View, db::TDataSet* DataSet, const db::TBookmark& Bookmark);

// ---------------------------------------------------------------------------------------------
// Scroll-bar settings

enum TScrollBarVisibleModeEh { sbAlwaysShowEh, sbNeverShowEh, sbAutoShowEh };

class TDBGridEhScrollBar : public rtl::TPersistent {
    RTL_CLASS(TDBGridEhScrollBar, rtl::TPersistent)
public:
    TDBGridEhScrollBar(TCustomDBGridEh* Grid, bool Vertical) : FGrid(Grid), FVertical(Vertical) {}
    void Assign(rtl::TPersistent* Source) override;
    TCustomDBGridEh* Grid() const noexcept { return FGrid; }
    bool Vertical() const noexcept { return FVertical; }
    bool Tracking() const noexcept { return FTracking; }
    void SetTracking(bool Value) noexcept { FTracking = Value; }
    TScrollBarVisibleModeEh VisibleMode() const noexcept { return FVisibleMode; }
    void SetVisibleMode(TScrollBarVisibleModeEh Value);
    bool Visible() const noexcept { return FVisibleMode != sbNeverShowEh; }
    void SetVisible(bool Value) { SetVisibleMode(Value ? sbAutoShowEh : sbNeverShowEh); }
    bool IsShowing() const;
    bool ReadScrollInfo(ui::TScrollInfo& Info) const;
    ~TDBGridEhScrollBar() override;
    // A scroll-bar control that stands in for the window's own bar; its scroll notifications
    // reach the grid as the window's.
    ui::TScrollBar* ExtScrollBar() const noexcept { return FExtScrollBar; }
    void SetExtScrollBar(ui::TScrollBar* Value);

private:
    void ReleaseExtScrollBar();
    void ExtScrollBarWndProc(ui::TMessage& Message);
    TCustomDBGridEh* FGrid;
    bool FVertical;
    bool FTracking = false;
    TScrollBarVisibleModeEh FVisibleMode = sbAutoShowEh;
    ui::TScrollBar* FExtScrollBar = nullptr;
    std::function<void(ui::TMessage&)> FExtScrollBarWndProc;
    ui::TScrollEvent FExtScrollBarOnScroll;
};

class TVertDBGridEhScrollBar : public TDBGridEhScrollBar {
    RTL_CLASS(TVertDBGridEhScrollBar, TDBGridEhScrollBar)
public:
    explicit TVertDBGridEhScrollBar(TCustomDBGridEh* Grid) : TDBGridEhScrollBar(Grid, true) {}
};

// The indicator title cell: whether it is a button, the sign it shows and the menu it opens.
class TDBGridEhIndicatorTitle : public rtl::TPersistent {
    RTL_CLASS(TDBGridEhIndicatorTitle, rtl::TPersistent)
public:
    explicit TDBGridEhIndicatorTitle(TCustomDBGridEh* Grid) : FGrid(Grid) {}
    void Assign(rtl::TPersistent* Source) override;
    TCustomDBGridEh* Grid() const noexcept { return FGrid; }
    // Items copied after the global ones; not owned.
    ui::TPopupMenu* DropdownMenu() const noexcept { return FDropdownMenu; }
    void SetDropdownMenu(ui::TPopupMenu* Value);
    bool ShowDropDownSign() const noexcept { return FShowDropDownSign; }
    void SetShowDropDownSign(bool Value);
    bool TitleButton() const noexcept { return FTitleButton; }
    void SetTitleButton(bool Value) noexcept { FTitleButton = Value; }
    bool UseGlobalMenu() const noexcept { return FUseGlobalMenu; }
    void SetUseGlobalMenu(bool Value) noexcept { FUseGlobalMenu = Value; }

private:
    TCustomDBGridEh* FGrid;
    ui::TPopupMenu* FDropdownMenu = nullptr;
    bool FShowDropDownSign = false;
    bool FTitleButton = false;
    bool FUseGlobalMenu = true;
};

// The values the vertical bar shows.
struct TVertScrollValuesEh {
    int Min = 0;
    int Max = 0;
    int Page = 0;
    int Pos = 0;
    friend bool operator==(const TVertScrollValuesEh&, const TVertScrollValuesEh&) = default;
};

// Text measured as the grid's window measures it (fixed metrics before it has a surface).
ui::TSize MeasureText(const ui::TControl* Control, ui::TFont* Font, const AnsiString& Text);
// The height of Text wrapped at words into Width.
int MeasureWrappedTextHeight(const ui::TControl* Control, ui::TFont* Font, const AnsiString& Text, int Width);

// What changed in a record view: one record inserted, changed, deleted or moved, or everything.
enum TRecordViewChangeEh { rvcInsertedEh, rvcChangedEh, rvcDeletedEh, rvcMovedEh, rvcResetEh };

// What a record view tells the grids that use it (a view finds it on the component it was given).
class IRecordViewListenerEh {
public:
    virtual ~IRecordViewListenerEh() = default;
    virtual void RecordViewChanged(int RecordIndex, TRecordViewChangeEh Change, int OtherIndex) = 0;
};

// A record view that loads its records as they are needed offers this too: the grid asks for more
// when its rows do not fill the window. The view tells its listeners about every record it adds
// (rvcInsertedEh) and returns how many it added; 0 when it has no more.
class IRecordViewFetchEh {
public:
    virtual ~IRecordViewFetchEh() = default;
    virtual int FetchRecords(int Count) = 0;
};
// A record view that moves its own records offers this: the records of Bookmarks go to the view's
// record TargetIndex, at TreeLevel in a tree (-1 without one); CheckOnly asks whether they may.
class IRecordViewMoveEh {
public:
    virtual ~IRecordViewMoveEh() = default;
    virtual bool MoveRecords(const std::vector<db::TBookmark>& Bookmarks, int TargetIndex, int TreeLevel,
                             bool CheckOnly) = 0;
};
ui::TTextMetric MeasureMetrics(const ui::TControl* Control, ui::TFont* Font);
// Copies a font's attributes without telling its watchers.
void CopyFontQuietly(ui::TFont* Dest, ui::TFont* Source);

// The height of RowHeight fitted to whole text lines above Margin; Lines receives their number.
int FitRowHeightToText(int Height, int Margin, int LineHeight, int& Lines);
// Whether P lies in R, its right and bottom edges included.
bool PointInRectInclusive(TPoint P, const TRect& R);

// The grid's private message that carries a deferred layout request.
inline constexpr ui::UINT CM_DEFERLAYOUT = 1124;
// Posted by a grid that gets the focus while its filter row is edited.
inline constexpr ui::UINT CM_FOCUSFILTEREDIT = ui::WM_USER + 120;

// ---------------------------------------------------------------------------------------------
// TCustomDBGridEh

using TDBGridEhClickEvent = std::function<void(TColumnEh* Column)>;
using TMovedEvent = std::function<void(rtl::TObject* Sender, int FromIndex, int ToIndex)>;
using TGetBtnEhParamsEvent = std::function<void(rtl::TObject* Sender, TColumnEh* Column, ui::TFont* AFont,
                                                ui::TColor& Background, TSortMarkerEh& SortMarker, bool IsDown)>;
using TGetFooterParamsEvent =
    std::function<void(rtl::TObject* Sender, int DataCol, int Row, TColumnEh* Column, ui::TFont* AFont,
                       ui::TColor& Background, TAlignment& Alignment, TGridDrawState State, AnsiString& Text)>;
using TDrawDataCellEvent =
    std::function<void(rtl::TObject* Sender, const TRect& Rect, db::TField* Field, TGridDrawState State)>;
using TDrawFooterCellEvent = std::function<void(rtl::TObject* Sender, int DataCol, int Row, TColumnEh* Column,
                                                const TRect& Rect, TGridDrawState State)>;
using TGetDBGridEhRowHeightEvent = std::function<void(rtl::TObject* Sender, int& RowHeight)>;

using TDBGridEhBuildIndicatorTitleMenu = std::function<void(TCustomDBGridEh* Grid, ui::TPopupMenu*& PopupMenu)>;
// The handler sets Result when it moved the records (with CheckOnly: when it would take the drop).
using TGridMoveRecordsEventEh = std::function<void(rtl::TObject* Sender, const std::vector<db::TBookmark>& Bookmarks,
                                                   int ToRecNo, int TreeLevel, bool CheckOnly, bool& Result)>;


// The find dialog's unit installs itself here.
using TFindDialogHookEh =
    std::function<void(TCustomDBGridEh* Grid, const AnsiString& Text, const AnsiString& FieldName, bool Modal)>;
inline TFindDialogHookEh FindDialogHook;

// A lookup field's key fields are named, present and all modifiable.
bool LookupKeysModifiable(db::TField* Field);

// The drag a mouse press started in the data grid.
enum TMouseStateEh {
    msNoneEh,
    msRecordSelectingEh,
    msRectSelectingEh,
    msColSelectingEh,
    msRecordMovingEh,
    msIndicatorTitlePressEh
};

class TCustomDBGridEh : public TCustomGridEh, public IRecordViewListenerEh, public editors::IInplaceEditHolderEh {
    RTL_CLASS(TCustomDBGridEh, TCustomGridEh)
public:
    explicit TCustomDBGridEh(rtl::TComponent* Owner);
    ~TCustomDBGridEh() override;
    void AfterConstruction() override;
    void BeforeDestruction() override;
    void Loaded() override;
    void Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) override;
    // The columns' buttons follow their actions as an editor's do.
    void InitiateAction() override;
    // "Columns": stored when the grid has columns of its own (or they differ from the ancestor's).
    void DefineProperties(rtl::TFiler* Filer) override;

    // --- options ---
    TDBGridOptions Options() const noexcept { return FOptions; }
    void SetOptions(TDBGridOptions Value);
    TDBGridEhOptions OptionsEh() const noexcept { return FOptionsEh; }
    void SetOptionsEh(TDBGridEhOptions Value);
    TDBGridEhAllowedOperations AllowedOperations() const noexcept { return FAllowedOperations; }
    void SetAllowedOperations(TDBGridEhAllowedOperations Value) noexcept { FAllowedOperations = Value; }
    TDBGridEhAllowedSelections AllowedSelections() const noexcept { return FAllowedSelections; }
    void SetAllowedSelections(TDBGridEhAllowedSelections Value);
    bool SelectionAllowed(TDBGridEhSelectionType Kind) const;
    TDBGridEhEditActions EditActions() const noexcept { return FEditActions; }
    void SetEditActions(TDBGridEhEditActions Value) noexcept { FEditActions = Value; }
    // Ctrl+C and Ctrl+Ins copy the selection, or the current record when nothing is selected,
    // whatever EditActions holds: for grids that are read, not edited.
    bool CopyCurrentRecord() const noexcept { return FCopyCurrentRecord; }
    void SetCopyCurrentRecord(bool Value) noexcept { FCopyCurrentRecord = Value; }

    // --- objects ---
    TDBGridColumnsEh* Columns() const noexcept { return FColumns.get(); }
    void SetColumns(TDBGridColumnsEh* Value) { FColumns->Assign(Value); }
    TColumnDefValuesEh* ColumnDefValues() const noexcept { return FColumnDefValues.get(); }
    void SetColumnDefValues(TColumnDefValuesEh* Value) { FColumnDefValues->Assign(Value); }
    TColumnsEhList* DisplayedColumnList() const noexcept { return FDisplayedColumnList.get(); }
    TColumnsEhList* SortMarkedColumnList() const noexcept { return FSortMarkedColumnList.get(); }
    TGridDataLinkEh* DataLink() const noexcept { return FDataLink.get(); }
    TBookmarkListEh* SelectedRecords() const noexcept { return FSelectedRecords.get(); }
    TSTDBGridEhFilter* STFilter() const noexcept { return FSTFilter.get(); }
    void SetSTFilter(TSTDBGridEhFilter* Value) { FSTFilter->Assign(Value); }
    // The shared colour rules and default handlers; the unit's current ones at creation.
    TDBGridEhStyle* Style() const noexcept { return FStyle; }
    void SetStyle(TDBGridEhStyle* Value);
    TDBGridEhCenter* Center() const noexcept { return FCenter; }
    void SetCenter(TDBGridEhCenter* Value);
    TDBGridEhIndicatorTitle* IndicatorTitle() const noexcept { return FIndicatorTitle.get(); }
    void SetIndicatorTitle(TDBGridEhIndicatorTitle* Value);
    TDBGridEhSumList* SumList() const noexcept { return FSumList.get(); }
    void SetSumList(TDBGridEhSumList* Value) { FSumList->Assign(Value); }
    THeadTreeNode* TitleRoot() const noexcept { return FHeadTree.get(); }
    // The leaf node of each column, in column order (built with the title tree).
    const std::vector<THeadTreeNode*>& LeafFieldArr() const noexcept { return FLeafFieldArr; }
    TColCellParamsEh* ColCellParams() const noexcept { return FColCellParams.get(); }
    ui::TFont* TitleFont() const noexcept { return FTitleFont.get(); }
    void SetTitleFont(ui::TFont* Value);
    ui::TFont* FooterFont() const noexcept { return FFooterFont.get(); }
    void SetFooterFont(ui::TFont* Value);

    // --- data ---
    db::TDataSource* DataSource() const noexcept { return FDataLink->DataSource(); }
    void SetDataSource(db::TDataSource* Value);
    db::TDataSet* DataSet() const noexcept { return FDataLink->DataSet(); }
    int GridToDataCol(int GridCol) const noexcept { return GridCol - FIndicatorColCount; }
    int DataToGridCol(int DataCol) const noexcept { return DataCol + FIndicatorColCount; }
    int IndicatorColCount() const noexcept { return FIndicatorColCount; }
    int CurrentDataCol() const noexcept { return GridToDataCol(Col()); }
    TColumnEh* CurrentColumn() const;
    db::TField* CurrentField() const;
    // Makes every column bound to Field the current column in turn.
    void FocusFieldColumn(db::TField* Field);
    // Makes the data column current as a key or a click would (OnColExit, OnColEnter).
    void SelectDataColumn(int DataCol);
    // A data column set by the program is moved to as SelectDataColumn moves.
    void SetCol(int Value) override;
    const AnsiString& EditText() const noexcept { return FEditText; }
    void SetEditText(const AnsiString& Value) { FEditText = Value; }

    // --- geometry ---
    TCellAreaEh GetCellType(int ACol, int ARow) const;
    int TitleRowCount() const;
    int DataRowCount() const { return RowCount() - TitleRowCount(); }
    TGridRect DataAreaBounds() const;
    TRect DataAreaRect() const;
    // Scrolling rows shown whole.
    int VisibleDataRowCount() const;

    // --- plain properties ---
    bool AutoFitColWidths() const noexcept { return FAutoFitColWidths; }
    void SetAutoFitColWidths(bool Value);
    int FooterRowCount() const noexcept { return FFooterRowCount; }
    void SetFooterRowCount(int Value);
    int FrozenCols() const noexcept { return FFrozenCols; }
    void SetFrozenCols(int Value);
    // Columns kept at the right edge; the layout hands the base grid what fits.
    int ContraColCount() const noexcept { return FContraColumns; }
    void SetContraColCount(int Value);
    bool ReadOnly() const noexcept { return FReadOnly; }
    void SetReadOnly(bool Value);
    int RowHeight() const noexcept { return FRowHeight; }
    void SetRowHeight(int Value);
    int RowLines() const noexcept { return FRowLines; }
    void SetRowLines(int Value);
    bool RowSizingAllowed() const noexcept { return FRowSizingAllowed; }
    void SetRowSizingAllowed(bool Value);
    bool SortLocal() const noexcept { return FSortLocal; }
    void SetSortLocal(bool Value) noexcept { FSortLocal = Value; }
    int TitleHeight() const noexcept { return FTitleHeight; }
    void SetTitleHeight(int Value);
    int TitleLines() const noexcept { return FTitleLines; }
    void SetTitleLines(int Value);
    bool UseMultiTitle() const noexcept { return FUseMultiTitle; }
    void SetUseMultiTitle(bool Value);
    int VTitleMargin() const noexcept { return FVTitleMargin; }
    void SetVTitleMargin(int Value);
    int MinAutoFitWidth() const noexcept { return FMinAutoFitWidth; }
    void SetMinAutoFitWidth(int Value);
    bool DefaultDrawing() const noexcept { return FDefaultDrawing; }
    void SetDefaultDrawing(bool Value) noexcept { FDefaultDrawing = Value; }
    bool DrawMemoText() const noexcept { return FDrawMemoText; }
    void SetDrawMemoText(bool Value);
    bool DrawGraphicData() const noexcept { return FDrawGraphicData; }
    void SetDrawGraphicData(bool Value);
    ui::TColor EvenRowColor() const { return FEvenRowColorAssigned ? FEvenRowColor : Color(); }
    void SetEvenRowColor(ui::TColor Value);
    bool EvenRowColorAssigned() const noexcept { return FEvenRowColorAssigned; }
    ui::TColor OddRowColor() const { return FOddRowColorAssigned ? FOddRowColor : Color(); }
    void SetOddRowColor(ui::TColor Value);
    bool OddRowColorAssigned() const noexcept { return FOddRowColorAssigned; }
    ui::TColor FooterColor() const noexcept { return FFooterColor; }
    void SetFooterColor(ui::TColor Value);
    ui::TCustomImageList* TitleImages() const noexcept { return FTitleImages; }
    void SetTitleImages(ui::TCustomImageList* Value);
    // The grid's default column width and default data-row height.
    int DefaultColumnWidth() const noexcept { return DefaultColWidth(); }

    // --- layout brackets ---
    void LockUpdates() noexcept { ++FUpdateNesting; }
    void UnlockUpdates() noexcept {
        if (FUpdateNesting > 0) --FUpdateNesting;
        if (FUpdateNesting == 0 && FLayoutRequestHeld) RepostHeldLayoutRequest();
    }
    int UpdateNesting() const noexcept { return FUpdateNesting; }
    void OpenLayoutBracket();
    void CloseLayoutBracket();
    bool TryOpenLayoutBracket();
    bool LayoutLocked() const noexcept { return FLayoutNesting > 0; }
    // Set while the data link reports a layout change.
    bool InDataLinkLayoutChange() const noexcept { return FInLayoutChange; }
    void RebuildSortMarkedColumnList();
    // Rebuilds the title tree from the column captions.
    void BuildTitleTree();
    // The height of a multi-level title subtree; stores each level's height in its nodes.
    int TitleTreeHeight(THeadTreeNode* Node);
    // Scales fonts and column widths by M / D (a change of screen resolution), then itself.
    void ChangeScale(int M, int D) override;
    // The grid's own non-client border: 1 for a flat single border with Ctl3D.
    int BorderWidth() const noexcept { return FBorderWidth; }

    // --- selection (the selection object of the grid records builds on these) ---
    TDBGridEhSelectionType SelectionType() const noexcept { return FSelectionType; }
    virtual void SelectionSetType(TDBGridEhSelectionType Value) { FSelectionType = Value; }
    virtual void ClearGridSelection();
    virtual void SelectionUpdateState();
    virtual void SelectionChanged();
    TDBGridEhSelection* Selection() const noexcept { return FSelection.get(); }

    // --- record window, scroll bars and layout requests ---
    TDBGridEhScrollBar* VertScrollBar() const noexcept { return FVertScrollBar.get(); }
    void SetVertScrollBar(TDBGridEhScrollBar* Value) { FVertScrollBar->Assign(Value); }
    TDBGridEhScrollBar* HorzScrollBar() const noexcept { return FHorzScrollBar.get(); }
    void SetHorzScrollBar(TDBGridEhScrollBar* Value) { FHorzScrollBar->Assign(Value); }
    int CalcIndicatorWidth();
    // The default data-row height of the grid font: "Wg" with its margins and the row line.
    int InitialRowHeight();
    int DefaultDataRowHeight() const noexcept { return FDefaultRowHeight; }
    int TitleRowHeight() const noexcept { return FTitleRowHeight; }
    int EditButtonWidth() const noexcept { return FEditButtonWidth; }
    int EditButtonHeight() const noexcept { return FEditButtonHeight; }
    bool RowFitsMoreThanOneLine() const noexcept { return FRowFitsMoreThanOneLine; }
    // Defers a layout to the grid's queue (one message however often asked) and ends a bracket.
    void PostLayoutRequest();
    void RepostHeldLayoutRequest() noexcept;
    virtual void UpdateRowCount();
    // Returns whether the window's vertical bar changed between shown and hidden.
    virtual bool UpdateVertScrollBar();
    TVertScrollValuesEh VertScrollValues();
    // The external horizontal bar: 0..127 over the scrolling columns.
    void UpdateExtHorzScrollBar();
    virtual void SyncActiveRecord();
    void SwitchToDataRow(int DataRow);
    void RestoreActiveRecord();
    int RecNoOfDataRow(int DataRow);
    // Records that have a data row: every record of a record view, else the link's buffered ones.
    int RowRecordCount() const;
    // The window scroll of a record move: the painted rows in Area move by DY pixels.
    virtual void ScrollDataRows(int DY, const TRect& Area);
    void UpdateAfterResize();
    // After an update bracket ended: a resize it held back is applied once no bracket is left.
    void ApplyHeldResize();
    // The remembered position of the search and the width optimisation.
    struct TSavedPosition {
        db::TBookmark Bookmark;
        int Offset = 0;
    };
    TSavedPosition SavePosition();
    void RestorePosition(const TSavedPosition& Position);
    // Widths from the data: the selected columns (or all when everything is selected) and Column.
    void FitColumnWidth(TColumnEh* Column);
    void FitColumnsWidth(TColumnsEhList* Columns);
    int TitleTextWidth(TColumnEh* Column);
    int CellTextWidth(TColumnEh* Column);
    // The widest footer text of the column over the footer rows (0 without footers).
    int FooterTextWidth(TColumnEh* Column);
    // The text a footer cell shows before OnGetFooterParams (the footers build on this).
    virtual AnsiString FooterCellText(TColumnEh* Column, int FooterRow) {
        return GetFooterValueText(FooterRow, Column);
    }
    // Searches the dataset's cells (see DefaultGridLocateText); leaves the match current. The tree
    // range reaches a dataset's own search; the generic one walks every record.
    bool LocateText(const WideString& FieldName, const AnsiString& Text, TLocateTextMatchTypeEh MatchType,
                    TLocateTextDirectionEh Direction, TLocateTextOptionsEh Options,
                    TLocateTextTreeFindRangeEh TreeFindRange = lttInAllNodesEh);

    // --- events ---
    TDBGridEhClickEvent OnCellClick;
    TDBGridEhClickEvent OnTitleClick;
    TTitleEhClickEvent OnTitleBtnClick;
    TCheckTitleEhBtnEvent OnCheckButton;
    rtl::TNotifyEvent OnSortMarkingChanged;
    rtl::TNotifyEvent OnColEnter;
    rtl::TNotifyEvent OnColExit;
    // Runs after the top-left cell moved (not stored with the form).
    rtl::TNotifyEvent OnTopLeftChanged;
    TMovedEvent OnColumnMoved;
    rtl::TNotifyEvent OnColWidthsChanged;
    TGetCellEhParamsEvent OnGetCellParams;
    TGetBtnEhParamsEvent OnGetBtnParams;
    TGetFooterParamsEvent OnGetFooterParams;
    TDrawColumnEhCellEvent OnDrawColumnCell;
    TDrawDataCellEvent OnDrawDataCell;
    TDrawFooterCellEvent OnDrawFooterCell;
    TGetDBGridEhRowHeightEvent OnGetRowHeight;
    TDBGridEhAdvDrawDataCellEvent OnAdvDrawDataCell;
    TGridEhCellMouseEvent OnIndicatorTitleMouseDown;
    TDBGridEhBuildIndicatorTitleMenu OnBuildIndicatorTitleMenu;
    rtl::TNotifyEvent OnEditButtonClick;
    rtl::TNotifyEvent OnSelectionChanged;
    rtl::TNotifyEvent OnApplyFilter;
    TDBGridEhDataHintShowEvent OnDataHintShow;
    TDBGridEhHintShowPauseEvent OnHintShowPause;
    rtl::TNotifyEvent OnSumListRecalcAll;
    rtl::TNotifyEvent OnSumListAfterRecalcAll;

    // --- virtual operations ---
    virtual bool EnsureGridFocus();
    virtual bool EditorShownAlways() const;
    virtual bool FilterRowVisible() const { return FSTFilter && FSTFilter->Visible(); }
    virtual bool TitlesVisible() const { return FOptions.Contains(dgTitles); }
    virtual bool IndicatorVisible() const {
        return FOptions.Contains(dgIndicator) || FOptionsEh.Contains(dghShowRecNo);
    }
    virtual void LinkDataSetChanged();
    virtual void MapDataLinkFields();
    virtual void DrawTitleCell(int ACol, int ARow, const TCellAreaEh& Area, TGridDrawState State, const TRect& ARect);
    virtual void DrawIndicatorCell(int ACol, int ARow, const TCellAreaEh& Area, TGridDrawState State,
                                   const TRect& ARect);
    virtual void DrawDataCell(int ACol, int ARow, const TCellAreaEh& Area, TGridDrawState State, const TRect& ARect);
    virtual void DrawFooterCell(int ACol, int ARow, const TCellAreaEh& Area, TGridDrawState State, const TRect& ARect);
    virtual void DrawFilterCell(int ACol, int ARow, const TCellAreaEh& Area, TGridDrawState State, const TRect& ARect);
    // --- painting ---
    virtual bool IsCellDrawn3D(int ACol, int ARow, TGridDrawState State) const;
    virtual bool IsCellThemed(int ACol, int ARow, bool Drawn3D) const;
    // Titles and fixed cells take the themed look: not Flat, themes on, dghFixed3D.
    bool UsesThemedHeaders() const;
    virtual bool DrawsFocusedRowSelection() const;
    // Maps the canvas so that x runs from the right edge leftwards (On) or back to normal.
    void MirrorCanvas(bool On);
    // WriteCellText for a column's cell; a right-to-left column is written un-mirrored.
    void WriteColumnCellText(TColumnEh* Column, ui::TCanvas* ACanvas, int RightMargin, int LeftMargin, bool EndEllipsis,
                             bool WordWrap, TTextLayout Layout, TAlignment Alignment, const AnsiString& Text, int DY,
                             int DX, bool FillRect, const TRect& ARect);
    // DrawEditButtonFace; a grid that reads right to left draws the face un-mirrored.
    void DrawButtonFaceMirrored(ui::HDC DC, const TRect& Rect, ui::TColor BackColor, int Style, int DownPart, bool Flat,
                                bool Active, bool Enabled, editors::TCheckBoxState State);
    // Whether the whole grid reads right to left (never on this platform).
    virtual bool UsesRightToLeftAlignment() const { return false; }
    // Themed headers or tree lines flicker when painted straight to the window.
    virtual bool NeedsDoubleBufferedPaint() const;
    virtual void DrawIndicatorGlyph(int Kind, int XOffset, const TRect& ARect);
    virtual void DrawDropDownSign(bool Highlighted, const TRect& ARect);
    virtual void DrawGraphicOrMemoCell(TColumnEh* Column, const TRect& ARect);
    virtual void DrawTreeAreaCell(int DataCol, int DataRow, const TRect& ARect, TGridDrawState State);
    // The dataset's record view when it offers one, and whether it shows a tree.
    editors::IMemTableEh* RecordView() const;
    bool TreeViewMode() const;
    // The tree indent of the record being painted: TreeLevelWidth pixels a level, 0 outside tree mode.
    static constexpr int TreeLevelWidth = 18;
    int TreeIndentWidth() const;
    // Set while a press in the tree area moves to the record of a toggled node.
    bool InTreeUpdate() const noexcept { return FInTreeUpdate; }
    // The tree levels of the record being painted; Flags bit 0 paints over the row lines they cross.
    void DrawTreeIndent(ui::TCanvas* Canvas, const TRect& ARect, int Flags);
    void DrawDefaultDataCell(int ACol, int ARow, const TCellAreaEh& Area, TColCellParamsEh* Params, const TRect& ARect,
                             TColumnEh* Column);
    void DrawTitleGroupCells(int ACol, int ARow, THeadTreeNode* Node, const TRect& CellRect, const TRect& BelowRect,
                             bool EndEllipsis, TGridDrawState State);
    void FillCellBackground(bool Themed, const TRect& ARect, bool Drawn3D, const TRect& ClipRect, bool Highlighted,
                            bool Pressed);
    void DrawCellFrame(const TRect& ARect, bool RightEdge, bool LeftEdge, bool Highlighted, bool Pressed);
    // An edit button of Column in a data cell, clipped to the cell when it starts left of it.
    void DrawCellButton(TColumnEh* Column, ui::TCanvas* Canvas, ui::TBitmap* Glyph, ui::TColor Color, bool LinkActive,
                        bool IsFlat, const TRect& CellRect, TRect ButtonRect, editors::TEditButtonStyleEh Style);
    // The column's always-shown edit buttons at the right of a data cell (Inner: the cell without them).
    void DrawDataCellButtons(TColumnEh* Column, const TRect& ARect, const TRect& Inner, bool Is3D);
    // The typed incremental-search text over the start of the current cell's text.
    void DrawIncSearchText(TColCellParamsEh* Params, const TRect& ARect, int DX, int DY, bool Wrap);
    // Colour rules of selected fixed cells and highlighted data cells; true when colours were set.
    virtual bool GetSelectedFixedCellColors(int ACol, int ARow, ui::TFont* AFont, ui::TColor& Color, bool Selected,
                                            const TCellAreaEh& Area);
    virtual bool GetDataCellHighlight(int DataCol, int DataRow, ui::TFont* AFont, ui::TColor& Color,
                                      TGridDrawState State);
    virtual bool IsCellSelected(int ACol, int ARow, int DataCol);
    bool GridOrEditorFocused() const;
    // The data row is the current record's (while a painter has switched records, the one active before).
    bool IsCurrentDataRow(int DataRow) const;
    // The text a tool tip shows for the current record's cell of Column.
    AnsiString CellHintText(TColumnEh* Column);
    // The font tool tips are drawn in (made on first use).
    ui::TFont* HintFont();
    // Repaints what shows the focus: the selection and the current row.
    void FocusChanged();
    // FocusChanged when the grid-or-editor focus differs from the state last painted (the
    // editor's focus changes come through here too); while the grid or its editor is losing the
    // focus, To is the window taking it.
    void CheckFocusChanged();
    void CheckFocusChanged(ui::HWND To);
    bool WasFocused() const noexcept { return FWasFocused; }
    // Data-record switches made by the painters since the grid was created.
    int64_t RecordSwitchCount() const noexcept { return FRecordSwitchCount; }
    bool DoubleBufferedPaint() const noexcept { return FDoubleBufferedPaint; }
    virtual void GetDataSetFields(std::vector<db::TField*>& List);
    virtual void LinkLayoutChanged();
    virtual void LinkActiveChanged(bool Active);
    virtual void LinkDataSetScrolled(int Distance);
    virtual void UpdateColumnTabStopsAndWidths();
    virtual void ShowInplaceEditor();
    // --- the cell editor's contract ---
    TInplaceEdit* CreateInplaceEditor() override;
    void DefaultCellMouseClick(TGridCoord Cell, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y) override;
    AnsiString GetCellEditText(int ACol, int ARow) override;
    AnsiString GetCellEditMask(int ACol, int ARow) override;
    int GetCellEditLimit() override;
    void StoreEditText(int ACol, int ARow, const AnsiString& Value) override;
    bool EditorAcceptsKey(char Key) override;
    bool CanModifyCell() override;
    bool CanShowEditor() override;
    // Whether the current cell may be changed now; enters edit state (and flags the link) when so.
    virtual bool CanModifyCurrentCell();
    bool OperationsAllowEdit();
    // The key value chosen while editing a key-list or lookup cell.
    const Variant& EditValue() const noexcept { return FEditValue; }
    void SetEditValue(const Variant& Value) { FEditValue = Value; }
    TDBGridInplaceEdit* DBInplaceEdit() const;
    void CopyValueFromPreviousRecord();
    // A memo's text with its line breaks as CR LF, as the cell editor shows it.
    static AnsiString TextWithCRLF(const AnsiString& S);
    virtual void InvalidateIndicatorCell();
    virtual void FieldDataChanged(db::TField* Field);
    AnsiString CurrentFieldEditText() const;
    // Writes the edit text of the current cell into its field.
    virtual void WriteEditText();
    // Rebuilds the layout from the columns (the layout builds on this).
    virtual void RebuildLayout();
    // Per-row heights: every data row of a record view gets its own; otherwise the first data row
    // the default one.
    virtual void UpdateAllRowHeights();
    void UpdateDataRowHeight(int DataRow);

    // --- record view (a dataset offering IMemTableEh gives every record its own row) ---
    editors::IMemTableEh* MemTable() const noexcept { return FMemTable; }
    bool RecordViewMode() const noexcept { return FMemTable != nullptr; }
    void RecordViewChanged(int RecordIndex, TRecordViewChangeEh Change, int OtherIndex) override;

    // --- dynamic operations ---
    virtual TColumnDefValuesEh* CreateColumnDefValues();
    virtual TDBGridColumnsEh* CreateColumns();
    // The settings object of a scroll bar (the vertical one has its own class).
    virtual TDBGridEhScrollBar* CreateScrollBar(ui::TScrollBarKind Kind);
    // Whether the find dialog opens modal.
    virtual bool FindDialogModal() const { return true; }
    virtual void CellClick(TColumnEh* Column);
    virtual void CheckButton(int ACol, bool& Enabled);
    virtual void ColEnter();
    virtual void ColExit();
    virtual void SortMarkingChanged();
    virtual void TitleBtnClick(int ACol, TColumnEh* Column);
    virtual void TitleClick(TColumnEh* Column);
    virtual void EditButtonClick();
    virtual void GetCellParams(TColumnEh* Column, ui::TFont* AFont, ui::TColor& Background, TGridDrawState State);
    virtual void GetFooterParams(int DataCol, int Row, TColumnEh* Column, ui::TFont* AFont, ui::TColor& Background,
                                 TAlignment& Alignment, TGridDrawState State, AnsiString& Text);
    // The text of footer row FooterIndex of Column.
    virtual AnsiString GetFooterValueText(int FooterIndex, TColumnEh* Column);
    // Repaints the footer rows.
    void InvalidateFooter();
    virtual void DrawColumnCell(const TRect& Rect, int DataCol, TColumnEh* Column, TGridDrawState State);
    virtual void DrawDataCellEvent(const TRect& Rect, db::TField* Field, TGridDrawState State);
    virtual void DefaultApplySorting();
    virtual void DefaultApplyFilter();
    // The indicator-title menu and press go through the grid center.
    virtual void DefaultBuildIndicatorTitleMenu(ui::TPopupMenu*& PopupMenu);
    virtual void IndicatorTitleMouseDown(TGridCoord Cell, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
    // Whether an edit action of the indicator-title menu can run now, and running it (the
    // clipboard commands build on this; select all is the selection's).
    virtual bool EditActionEnabled(TDBGridEhEditAction Action);
    bool CanCopy();
    bool CanPaste();
    bool CanCut();
    bool CanDelete();
    bool CanSelectAll();
    virtual void RunEditAction(TDBGridEhEditAction Action);
    // A standard edit action (copy, cut, paste, select all, delete) runs or updates through the
    // commands above while the grid has the focus; the data link sees every action first.
    bool ExecuteAction(ui::TBasicAction* Action) override;
    bool UpdateAction(ui::TBasicAction* Action) override;
    bool IndicatorTitlePressed() const noexcept { return FIndicatorTitlePressed; }
    virtual void ApplyFilter();

    // --- the filter row ---
    TInplaceFilterEditEh* FilterEditor() const noexcept { return FFilterEdit; }
    bool FilterEditing() const noexcept { return FFilterEditing; }
    int FilterCol() const noexcept { return FFilterCol; }
    virtual TInplaceFilterEditEh* CreateFilterEditor();
    bool ColumnFilterable(int DataCol) const;
    AnsiString ColumnFilterText(int DataCol) const;
    void SetFilterEditing(bool Value);
    void StartFilterEdit(int DataCol);
    void StopFilterEdit();
    void HideFilterEditor();
    bool CanShowFilterEditor() const;
    void UpdateFilterEdit(bool Load);
    void FillFilterEditorList(int DataCol);
    void StoreFilterEditText(int DataCol);
    void StoreCurrentFilterText();
    void ClearColumnFilters();
    bool IsFilterRow(int ARow) const { return ARow == TitleRowCount() - 1; }
    // The tag of each item of the filter editor's list: 0 for a value, else the special item.
    const std::vector<int>& FilterItemTags() const noexcept { return FFilterItemTags; }

    // --- the hosted filter editor's holder ---
    bool CanEditorModify(ui::TWinControl*) override { return true; }
    void GetLastMouseDown(ui::TPoint& Pos, int& Time) override;
    void EditorWndProc(ui::TWinControl*, ui::TMessage&) override {}
    void EditorKeyDown(ui::TWinControl* Editor, uint16_t& Key, ui::TShiftState Shift) override;
    void EditorKeyPress(ui::TWinControl* Editor, char& Key) override;
    void EditorKeyUp(ui::TWinControl*, uint16_t&, ui::TShiftState) override {}

    void DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) override;

    // --- input: keys, mouse and sort marking ---
    void KeyDown(uint16_t& Key, ui::TShiftState Shift) override;
    // The steps of KeyDown.
    void ClearGridSelectionIfNeeded();
    bool SearchShortcutKey(uint16_t Key, ui::TShiftState Shift);
    bool CtrlKey(uint16_t Key, bool MultiShift);
    bool PlainKey(uint16_t& Key, ui::TShiftState Shift, bool MultiShift);
    void KeyUp(uint16_t& Key, ui::TShiftState Shift) override;
    // Ends a title press, record or data tracking; releases the capture.
    void EndMouseTracking();
    // Draws the pressed title button down while (X, Y) stays on it.
    void FollowTitleButtonPress(int X, int Y);
    // Under a multi-level title a title button is only the leaf's own part, below its groups.
    bool InTitleLeafPart(int GridCol, int Y);
    bool TitleButtonDown() const noexcept { return FTitleBtnDown; }
    // A Ctrl+click changed the sort markers; the notification waits for the Ctrl release.
    bool SortCtrlPending() const noexcept { return FSortCtrlPending; }
    // A press in the tree indent of the first column: true when it lies there; unless CheckOnly a press
    // on a row's expander toggles its node.
    virtual bool TreeAreaMouseDown(int X, int Y, bool CheckOnly = false);
    // Asks "Delete record?" (or for all selected records) with dgConfirmDelete.
    virtual bool ConfirmDelete();
    // Ctrl+C and Ctrl+Ins.
    void CopyKey();
    void MoveDown(bool Select);
    void MoveUp(bool Select);
    // Moves Distance records (ToEnd: to the first or last record); Select extends the record
    // selection from its anchor, or with ByRecords off (outside row-select mode) a cell block.
    void SelectRecordsMove(bool Select, int Distance, bool ByRecords = true, bool ToEnd = false);
    void SelectRecordsMoveLocked(bool Select, int Distance, bool ByRecords, bool ToEnd);
    void WriteLookupEditText(TColumnEh* Column);
    void InUpdateBracket(const std::function<void()>& Body);
    void TabToColumn(bool Forward);
    // Makes the data column at grid index ACol current, skipping zero-width columns by Step;
    // Extend stretches a cell block from the cell it leaves to the one it reaches.
    void GoToColumn(int ACol, int Step, bool Extend = false);
    // Incremental search: Text appended to the search text, found from the beginning of the
    // current column's values; Interval ms of silence end it (-1: never).
    void IncSearchAppend(const AnsiString& Text, int Interval, TLocateTextDirectionEh Direction);
    void IncSearchStop();
    bool IncSearchActive() const noexcept { return FIncSearchActive; }
    const AnsiString& IncSearchText() const noexcept { return FIncSearchText; }
    // Timer 2 runs: the search ends after its interval without a key.
    bool IncSearchTimerOn() const noexcept { return FIncSearchTimerOn; }
    void KeyPress(char& Key) override;
    // Opens the find dialog through FindDialogHook (Ctrl+F).
    virtual void OpenFindDialog(const AnsiString& Text, const AnsiString& FieldName, bool Modal);

    // --- mouse drags in the data area and the auto-scroll timer ---
    TMouseStateEh MouseState() const noexcept { return FMouseState; }
    bool TrackingData() const noexcept { return FTrackingData; }
    bool TrackingRecords() const noexcept { return FTrackingRecords; }
    bool AutoScrollTimerOn() const noexcept { return FAutoScrollTimerOn; }
    int AutoScrollInterval() const noexcept { return FAutoScrollInterval; }
    void StartAutoScrollTimer(int Interval);
    void StopAutoScrollTimer();
    // One step of a drag beyond the data area: scrolls, extends the selection, sets timer 1.
    virtual void AutoScrollTimerTick();
    // Record moving by the indicator (dghRecordMoving).
    bool RecordMovingMouseDown(int X, int Y, bool CheckOnly);
    void RecordMovingMouseMove(int X, int Y);
    void RecordMovingMouseUp(int X, int Y, bool Drop);
    enum TMoveZoneEh { mzRowEh, mzAboveEh, mzBelowEh, mzNowhereEh };
    TMoveZoneEh RecordMoveZone(int X, int Y, int& GridRow);
    int MoveToRow() const noexcept { return FMoveToRow; }
    // Tree levels of the dragged record and of the drop target; -1 without a tree.
    int MoveFromLevel() const noexcept { return FMoveFromLevel; }
    int MoveToLevel() const noexcept { return FMoveToLevel; }
    int MoveLineX() const noexcept { return FMoveLineX; }
    // The level a record dropped at Row takes for a mouse at P, and the x where its line starts.
    int CalcMoveTargetTreeLevel(int Row, TPoint P, int& Level);
    bool MoveSelectedRecords(int TargetDataRow, int TreeLevel, bool CheckOnly);
    virtual bool MoveRecords(const std::vector<db::TBookmark>& Bookmarks, int TargetDataRow, int TreeLevel,
                             bool CheckOnly);
    virtual bool DefaultMoveRecords(const std::vector<db::TBookmark>& Bookmarks, int TargetDataRow, int TreeLevel,
                                    bool CheckOnly);
    virtual bool AllowRecordMoveStart(int /*FromRow*/, int /*ToRow*/, TPoint /*MousePt*/) { return true; }
    TGridMoveRecordsEventEh OnMoveRecords;

protected:
    void BaseGridKeyDown(uint16_t& Key, ui::TShiftState Shift);
    void RunEditKey(TDBGridEhEditAction Action);
    void IncSearchAppendClipboard();
    void ClearImageOrCheckBoxCell();
    void TreeNodeKey(uint16_t Key);
    // Writes FEditText (and FEditValue for key lists) through the current column.
    void WriteCellEditText();
    void MouseDown(ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y) override;
    // The steps of MouseDown, in the order it tries them.
    void DoubleClickPress(ui::TShiftState Shift, int X, int Y, TGridCoord Cell, bool DataRow, TGridStateEh Sizing,
                          int SizingIdx);
    void SizingPress(ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y, TGridStateEh Sizing, int SizingIdx,
                     int SizingPos);
    bool ColumnBandPress(ui::TShiftState Shift, int X, int Y, TGridCoord Cell);
    bool TitleButtonPress(ui::TMouseButton& Button, int X, int Y, TGridCoord Cell);
    void IndicatorTitlePress(ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y, TGridCoord Cell);
    void DataCellPress(ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y, TGridCoord Cell);
    void BeginCellSelection(ui::TMouseButton Button, ui::TShiftState Shift, TGridCoord Cell, TGridCoord Old,
                            const db::TBookmark& OldBookmark);
    void BeginRecordSelection(ui::TMouseButton Button, ui::TShiftState Shift, TGridCoord Cell, TGridCoord Old,
                              bool OnIndicator);
    void DataCellEditorPress(int X, int Y, TGridCoord Cell, TGridCoord Old);
    void MouseMove(ui::TShiftState Shift, int X, int Y) override;
    void MouseUp(ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y) override;
    void WMKillFocus(ui::TWMKillFocus& Message) override;
    void DoExit() override;
    void UpdateShowing() override;
    void WritePendingEditTextOnClose();
    void WMSetFocus(ui::TWMSetFocus& Message) override;
    void CMHintShow(ui::TCMHintShow& Message) override;
    void DefaultHandler(ui::TMessage& Message) override;
    void CMHintShowPause(ui::TMessage& Message);
    // A title or footer tool tip: shown when Text is cut in Rect (R: the column's right edge).
    void PlaceToolTip(ui::THintInfo& Info, const TRect& Cell, TRect Rect, int R, const AnsiString& Text,
                      ui::TFont* Font, TAlignment Alignment, bool WordWrap, bool Always);
    void DefaultDataHint(TColumnEh* Column, TGridCoord Cell, const TCellAreaEh& Area, TDBGridEhDataHintParams& Params,
                         ui::THintInfo& Info);
    rtl::TOwnedPtr<ui::TFont> FHintFont;
    bool FWasFocused = false;
    void ColumnMoved(int FromIndex, int ToIndex) override;
    void RowHeightsChanged() override;
    void FlatChanged() override;
    void CreateParams(ui::TCreateParams& Params) override;
    void WMNCCalcSize(ui::TWMNCCalcSize& Message) override;
    void WMNCPaint(ui::TMessage& Message) override;
    virtual void PaintFlatBorder();
    void WMSetCursor(ui::TWMSetCursor& Message) override;
    // The column-edge zone of the title rows: gsColSizing with the grid column and the offset of
    // its right edge from X, else gsNormal.
    TGridStateEh TitleEdgeSizingAt(int X, int Y, int& Column, int& Offset);
    void WMGetDlgCode(ui::TWMGetDlgCode& Message) override;
    void WMChar(ui::TWMKey& Message) override;
    bool IncSearchTakesChars();
    // Timer 2 counts the search's interval again from now.
    void RestartIncSearchTimer();
    void CMWantSpecialKey(ui::TCMWantSpecialKey& Message) override;
    void WMCancelMode(ui::TWMCancelMode& Message) override;
    void CMDesignHitTest(ui::TCMDesignHitTest& Message) override;
    void WMContextMenu(ui::TWMContextMenu& Message) override;
    // The bottom band of a data column's title where a press selects the column.
    bool InColumnSelectBand(int X, int Y);
    void DrawRecordMoveLine();
    bool DataLinkActive() const;
    bool DataSetModifiable() const;
    bool InsertedUnchanged() const;
    bool InsertAtEnd() const;

    TPoint FMouseDownPos{-1, -1};
    bool FMouseTracking = false;
    TMouseStateEh FMouseState = msNoneEh;
    bool FTrackingData = false;
    bool FTrackingRecords = false;
    bool FAutoDragPending = false;
    bool FDragSelected = false;
    TPoint FLastMousePos{-1, -1};
    ui::TShiftState FLastMouseShift;
    bool FRowSizingEnded = false;
    // The last press found the focus kept elsewhere: its release clicks nothing either.
    bool FPressRefused = false;
    // Column sizing traced by the grid itself (dghTraceColSizing): the column and the press offset.
    int FTracedSizingCol = -1;
    int FTracedSizingOffset = 0;
    bool FAutoScrollTimerOn = false;
    int FAutoScrollInterval = -1;
    int FMoveFromRow = -1;
    int FMoveToRow = -1;
    int FMoveFromLevel = -1;
    int FMoveToLevel = -1;
    int FMoveLineX = 0;
    db::TBookmark FMoveBookmark;
    bool FMoveLineShown = false;
    int FMoveLineFrom = 0;
    int FMoveLineTo = 0;
    bool FSortCtrlPending = false;
    bool FRightColumnMove = false;
    TGridCoord FCheckBoxDownCell{-1, -1};
    bool FShiftAnchorSet = false;
    bool FShiftAnchorSelected = false;
    db::TBookmark FShiftAnchor;
    bool FToggleSelect = false;
    bool FAppendedRecord = false;
    bool FIncSearchActive = false;
    AnsiString FIncSearchText;
    int FIncSearchInterval = -1;
    bool FIncSearchTimerOn = false;
    bool FColExitRunning = false;
    void WMTimer(ui::TWMTimer& Message) override;

protected:
    friend class TColumnEh;
    friend class TGridDataLinkEh;
    friend class TDBGridColumnsEh;
    friend class TSTDBGridEhFilter;
    bool Loading() const noexcept { return ComponentState().Contains(rtl::csLoading); }
    bool IsDestroying() const noexcept { return ComponentState().Contains(rtl::csDestroying); }
    // The option synchronisation between dgColumnResize and dghColumnResize/dghColumnMove.
    void SyncColumnResizeOptions(TDBGridOptions NewOptions, TDBGridEhOptions NewOptionsEh);
    void ApplyBaseGridOptions();
    void TitleFontChanged();
    void FooterFontChanged();
    void CMParentFontChanged(ui::TMessage& Message) override;
    void CMFontChanged(ui::TMessage& Message) override;
    void UpdateLineColors();
    void CMParentColorChanged(ui::TMessage& Message) override;
    int LineWidthOfColumns() const { return FOptions.Contains(dgColLines) ? 1 : 0; }
    void Paint() override;
    void PaintWindow(ui::HDC DC) override;
    void WMPaint(ui::TWMPaint& Message) override;
    void ColWidthsChanged() override;
    void WMVScroll(ui::TWMScroll& Message) override;
    void WMHScroll(ui::TWMScroll& Message) override;
    void WMSize(ui::TWMSize& Message) override;
    void CreateWnd() override;
    void WndProc(ui::TMessage& Message) override;
    bool DoMouseWheelDown(ui::TShiftState Shift, TPoint MousePos) override;
    bool DoMouseWheelUp(ui::TShiftState Shift, TPoint MousePos) override;
    void ExtendSelectionBy(int Directions) override;
    void RunAutoFit();
    void DeferLayout();
    void QueryMemTable();
    void ScrollRowToMiddle(int ARow);
    void UpdateRecordViewRowCount();
    void SyncRecordViewRow();
    TVertScrollValuesEh RecordViewVertScrollValues();
    void RecordViewVScroll(ui::TWMScroll& Message);
    void RecordViewScrollBy(uint16_t Code);
    // Asks a view that fetches on demand for more records until the rows fill the client area.
    void FillRecordViewClient();
    // Asks such a view for Count more records; the number it added.
    int FetchRecordViewRecords(int Count);
    void UpdateEditorPosition() override;
    bool GridWidthsDiffer();
    ui::TScrollStyle WantedBaseScrollBars() const;
    void ComputeRowHeights();
    void UpdateEditButtonHeight();
    void RebuildLayoutLocked();
    void ApplyVertScrollValues(const TVertScrollValuesEh& V);
    void InvalidateDataRow(int GridRow);

    uint8_t FIndicatorColCount = 1;
    uint8_t FLayoutNesting = 0;
    uint8_t FUpdateNesting = 0;
    bool FSizeChangedWhileLocked = false;
    bool FApplyingHeldResize = false;
    // A queued layout arrived while the updates were locked; it is queued again once they are not.
    bool FLayoutRequestHeld = false;
    AnsiString FEditText;
    Variant FEditValue = Variant::Null();
    int FDefaultRowHeight = 0;
    int FTitleRowHeight = 0;
    int FCellTextMargin = 4;
    int FIndicatorColWidth = 11;
    int FPressedTitleCol = -1;
    bool FTitleBtnDown = false;
    bool FFilterEditing = false;
    int FFilterCol = -1;
    TInplaceFilterEditEh* FFilterEdit = nullptr;  // owned as a component
    std::vector<int> FFilterItemTags;
    int FFilterChosenTag = 0;
    ui::TPoint FFilterPressPos{0, 0};
    int FFilterPressTime = 0;
    // The last left press went to the filter row: its release is no title click.
    bool FFilterPressTaken = false;
    std::map<TColumnEh*, rtl::TOwnedPtr<editors::TDatasetFieldValueListEh>> FFilterValueLists;
    void FilterEditorItemsRequest();
    void FilterEditorCloseUp(bool& Accept);
    // Starts filter editing in the next filterable column from grid column From in Step's direction.
    void MoveFilterCol(int From, int Step);
    // Up from the first record into the filter row; true when it went there.
    bool FilterRowUpEntry(ui::TShiftState Shift);
    // A press on a filter cell; true when it was taken.
    bool FilterRowPress(ui::TMessage& Message);
    bool WheelToOpenEditor(ui::TMessage& Message);
    // Repaints the titles when their image list changes.
    rtl::TOwnedPtr<ui::TChangeLink> FTitleImagesLink;
    bool FInLayoutChange = false;
    int64_t FRecordSwitchCount = 0;
    bool FDoubleBufferedPaint = false;
    // The paint under way brought its own device context.
    bool FPaintIntoGivenDC = false;
    bool FInTreeUpdate = false;
    // A tree key was pressed: its character is not typed into the cell.
    bool FTreeKeyChar = false;
    // The off-screen image of buffered paints: kept between paints, grown with the client only.
    std::unique_ptr<ui::TBitmap> FPaintBuffer;
    // Per column, one flag per grid row: the line above that row was painted over (hidden duplicates).
    std::vector<std::vector<bool>> FDuplicateLineFlags;
    // What the data-cell painters read of a column, taken once per paint: the column's defaulted
    // properties ask the grid and its default values on every read.
    struct TColumnPaintValues {
        ui::TFont* Font = nullptr;
        ui::TColor Color = ui::clWindow;
        TAlignment Alignment = db::taLeftJustify;
        TColumnCellKindEh Kind = cckText;
        TTextLayout Layout = editors::tlTop;
        bool ReadOnly = false;
        bool TextEditing = false;
        bool HighlightRequired = false;
        bool AlwaysShowEditButton = false;
        bool WordWrap = false;
        bool EndEllipsis = false;
    };
    std::vector<TColumnPaintValues> FPaintColumns;
    bool FPaintColumnsTaken = false;
    TColumnPaintValues FPaintColumnScratch;
    const TColumnPaintValues& PaintValues(int DataCol);
    rtl::TOwnedPtr<TDBGridEhSelection> FSelection;
    rtl::TOwnedPtr<TDBGridEhScrollBar> FVertScrollBar;
    rtl::TOwnedPtr<TDBGridEhScrollBar> FHorzScrollBar;
    int FEditButtonWidth = 16;
    int FEditButtonHeight = 16;
    bool FRowFitsMoreThanOneLine = false;
    int FSavedActiveRecord = -1;
    // The grid row whose indicator cell last showed the record arrow, -1 when none: the arrow
    // stays there until that cell is painted again, whatever the current row became meanwhile.
    int FIndicatorRow = -1;
    // A record view's active record was switched by SwitchToDataRow (its index may be negative).
    bool FViewRecordSwitched = false;
    bool FFetchingRecords = false;
    // The top-left cell after the last layout or move.
    TGridCoord FLastTopLeft{1, 1};
    bool FThumbTracked = false;
    // A design-time sum recalculation is running: the dataset changes it makes are its own.
    bool FChangingDataSet = false;
    TVertScrollValuesEh FAppliedVert{-1, -1, -1, -1};
    TScrollBarVisibleModeEh FPrevVisibleMode = sbAutoShowEh;
    int FBorderWidth = 0;
    bool FIndicatorTitlePressed = false;
    editors::IMemTableEh* FMemTable = nullptr;
    bool FRowHeightsDirty = false;
    TDBGridEhStyle* FStyle = nullptr;
    TDBGridEhCenter* FCenter = nullptr;
    rtl::TOwnedPtr<TDBGridEhIndicatorTitle> FIndicatorTitle;

private:
    TDBGridOptions FOptions = DefaultDBGridOptions;
    TDBGridEhOptions FOptionsEh = DefaultDBGridEhOptions;
    TDBGridEhAllowedOperations FAllowedOperations{alopInsertEh, alopUpdateEh, alopDeleteEh, alopAppendEh};
    TDBGridEhAllowedSelections FAllowedSelections{gstRecordBookmarks, gstRectangle, gstColumns, gstAll};
    TDBGridEhEditActions FEditActions;
    bool FCopyCurrentRecord = false;
    TDBGridEhSelectionType FSelectionType = gstNon;

    rtl::TOwnedPtr<TDBGridColumnsEh> FColumns;
    rtl::TOwnedPtr<TColumnDefValuesEh> FColumnDefValues;
    rtl::TOwnedPtr<TColumnsEhList> FDisplayedColumnList;
    rtl::TOwnedPtr<TColumnsEhList> FSortMarkedColumnList;
    rtl::TOwnedPtr<TGridDataLinkEh> FDataLink;
    rtl::TOwnedPtr<TBookmarkListEh> FSelectedRecords;
    rtl::TOwnedPtr<TSTDBGridEhFilter> FSTFilter;
    rtl::TOwnedPtr<TDBGridEhSumList> FSumList;
    rtl::TOwnedPtr<THeadTreeNode> FHeadTree;
    std::vector<THeadTreeNode*> FLeafFieldArr;
    rtl::TOwnedPtr<TColCellParamsEh> FColCellParams;
    rtl::TOwnedPtr<ui::TFont> FTitleFont;
    rtl::TOwnedPtr<ui::TFont> FFooterFont;

    bool FAutoFitColWidths = false;
    int FFooterRowCount = 0;
    int FFrozenCols = 0;
    int FContraColumns = 0;
    bool FReadOnly = false;
    int FRowHeight = 0;
    int FRowLines = 0;
    bool FRowSizingAllowed = false;
    bool FSortLocal = false;
    int FTitleHeight = 0;
    int FTitleLines = 0;
    bool FUseMultiTitle = false;
    int FVTitleMargin = 10;
    int FMinAutoFitWidth = 0;
    bool FDefaultDrawing = true;
    bool FDrawMemoText = false;
    bool FDrawGraphicData = false;
    ui::TColor FEvenRowColor = ui::clWindow;
    bool FEvenRowColorAssigned = false;
    ui::TColor FOddRowColor = ui::clWindow;
    bool FOddRowColorAssigned = false;
    ui::TColor FFooterColor = ui::clWindow;
    ui::TCustomImageList* FTitleImages = nullptr;
    bool FFontChangeFromParent = false;
};

// ---------------------------------------------------------------------------------------------
// TDBGridInplaceEdit: the text editor over the current cell, configured from the current column.

class TDBGridInplaceEdit : public TInplaceEdit, public editors::IDropDownHostEh {
    RTL_CLASS(TDBGridInplaceEdit, TInplaceEdit)
public:
    explicit TDBGridInplaceEdit(rtl::TComponent* Owner);
    ~TDBGridInplaceEdit() override;

    TCustomDBGridEh* DBGrid() const;
    // The grid's current column; null without columns.
    TColumnEh* Column() const;
    TColumnEditStyleEh EditStyle() const noexcept { return FEditStyle; }
    ui::TWinControl* ActiveList() const noexcept { return FActiveList; }
    bool ListVisible() const noexcept { return FListVisible; }
    bool DropDownInProgress() const noexcept { return FDroppingDown; }
    bool WordWrapped() const noexcept { return FWordWrap; }
    bool ReadOnlyForced() const noexcept { return FReadOnlyForced; }
    int ImageIndex() const noexcept { return FImageIndex; }
    int ButtonsWidth() const noexcept { return FButtonsWidth; }
    struct TButtonEntry {
        ui::TShape* Separator = nullptr;
        editors::TEditButtonControlEh* Button = nullptr;
    };
    const std::vector<TButtonEntry>& ButtonControls() const noexcept { return FButtons; }
    editors::TPopupListboxEh* PickListBox() const noexcept { return FPickList; }
    TPopupDataGridEh* DataList() const noexcept { return FDataList; }
    editors::TPopupMonthCalendarEh* Calendar() const noexcept { return FCalendar; }
    editors::TPopupCalculatorEh* Calculator() const noexcept { return FCalculator; }
    editors::TMRUListboxEh* MRUListbox() const noexcept { return FMRUListbox; }
    bool MRUDroppedDown() const;

    void LoadCellContents() override;
    void UpdateEditRect() override;
    // The drop-down of the current style (see DBGridEh_DropDown.cpp).
    void DropDown();
    void CloseUp(bool Accept) override;
    void CloseMRUList(bool Accept);
    void UpdateMRUDropDown();
    // Steps the value as the up-down buttons do.
    void UpDownClick(bool Bottom);
    // Loads the cell again after its field changed; an open list stays open.
    void Reload();

    // --- virtual operations, in slot order ---
    virtual void UpdateImageIndex();
    virtual editors::TEditButtonControlEh* CreateEditButtonControl();
    virtual editors::TMRUListboxEh* CreateMRUListbox();
    virtual editors::TPopupCalculatorEh* GetCalculator();
    virtual void EditButtonDown(bool Bottom);
    virtual TRect GetTextRect();
    // True when Text was consumed (the key is then dropped).
    virtual bool ProcessTypedText(AnsiString& Text);
    virtual void EditButtonClick(editors::TEditButtonControlEh* Button);
    virtual void EditButtonMouseDown(editors::TEditButtonControlEh* Button, bool TopButton, bool& AutoRepeat,
                                     bool& Handled);
    virtual void EditButtonMouseMove(editors::TEditButtonControlEh* Button, ui::TShiftState Shift, int X, int Y);
    virtual void EditButtonMouseUp(editors::TEditButtonControlEh* Button, ui::TMouseButton MouseButton,
                                   ui::TShiftState Shift, int X, int Y);
    virtual void FilterMRUItem(const AnsiString& Item, bool& Accept);
    virtual void SaveMRUListboxSize();
    virtual void DrawRequiredState(ui::TCanvas* Canvas);
    virtual void TextChanged();

    void KeyDown(uint16_t& Key, ui::TShiftState Shift) override;
    void KeyPress(char& Key) override;
    void KeyUp(uint16_t& Key, ui::TShiftState Shift) override;

protected:
    void CreateParams(ui::TCreateParams& Params) override;
    void WndProc(ui::TMessage& Message) override;
    void MouseDown(ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y) override;
    void PaintEdit(ui::TCanvas* DC) override;
    void Change() override;
    void DoPaste() override;
    void Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) override;
    void SetEditStyle(TColumnEditStyleEh Value);
    void UpdateEditButtonControls();
    // The row's tree indent when the editor is in the first shown column of a tree view, else 0.
    int TreeIndent() const;
    // A left press in the node's own expander (the last level of the indent) toggles the node.
    bool TreeAreaPress(int X, int Y);
    // Whether the editor may change the cell's field: the column's answer unless the cell
    // parameters forced the editor's ReadOnly.
    bool FieldModifiable(bool TryEdit);
    // The grid's edit text (and lookup key) follow the editor's text after a deletion.
    void TextEditedByKey();
    // Puts an accepted completion into the editor and the grid.
    void ShowCompletion(const AnsiString& Text, int SelFrom, const Variant& Key, bool SetKey);
    bool DeleteInKeyColumn(bool Backspace);
    bool PasteIntoCell();
    // The keys a list takes while it can drop; true when the message was handled.
    bool ListKeyMessage(ui::TMessage& Message);
    void DropDownPickList();
    void DropDownDataList();
    void DropDownCalendar();
    void DropDownCalculator();
    void PlaceAndShow(ui::TWinControl* List);
    int ColumnButtonIndexOf(rtl::TObject* Sender) const;

    TColumnEditStyleEh FEditStyle = cesNone;
    ui::TWinControl* FActiveList = nullptr;
    editors::TPopupListboxEh* FPickList = nullptr;
    TPopupDataGridEh* FDataList = nullptr;
    editors::TPopupMonthCalendarEh* FCalendar = nullptr;
    editors::TPopupCalculatorEh* FCalculator = nullptr;
    editors::TMRUListboxEh* FMRUListbox = nullptr;
    db::TDataSource* FDataSource = nullptr;  // feeds the data list; owned as a component
    std::vector<TButtonEntry> FButtons;
    bool FListVisible = false;
    bool FDroppingDown = false;
    bool FOpenedByPress = false;
    bool FSpecRowChanged = false;
    bool FNoCloseUp = false;
    bool FWordWrap = false;
    bool FTextChanged = false;
    bool FReadOnlyForced = false;
    // The caret is hidden while the calculator is open.
    bool FCaretHidden = false;
    int FButtonsWidth = 0;
    int FImageIndex = -1;
    // The text the user gave the cell, apart from what moving through the open list showed: a
    // cancelled list puts it back.
    AnsiString FTextBeforeDropDown;
    // The open list is writing its current item into the editor.
    bool FListShowingItem = false;
    // The code of a key-down a list took: its character is not the editor's.
    uint16_t FKeyTaken = 0;
};

// The grid forms place; it publishes what TCustomDBGridEh implements.
class TDBGridEh : public TCustomDBGridEh {
    RTL_CLASS(TDBGridEh, TCustomDBGridEh)
public:
    using TCustomDBGridEh::TCustomDBGridEh;
};

}  // namespace grid
