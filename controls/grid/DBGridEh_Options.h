// The data-aware grid's option sets and enumerations, and the names of its classes: what a form
// or a unit needs that sets a grid's options or points to a grid or a column without using them.
#pragma once

#include "framework/rtl/Classes.h"

namespace grid {

class TCustomDBGridEh;
class TDBGridEh;
class TColumnEh;
class TDBGridColumnsEh;
class TDBGridEhStyle;
class TDBGridEhCenter;
class TDBGridEhIndicatorTitle;
class TDBGridInplaceEdit;
class TPopupDataGridEh;

// ---------------------------------------------------------------------------------------------
// Option sets

enum TDBGridOption {
    dgEditing,
    dgAlwaysShowEditor,
    dgTitles,
    dgIndicator,
    dgColumnResize,
    dgColLines,
    dgRowLines,
    dgTabs,
    dgRowSelect,
    dgAlwaysShowSelection,
    dgConfirmDelete,
    dgCancelOnExit,
    dgMultiSelect
};
using TDBGridOptions = rtl::TSet<TDBGridOption>;

enum TDBGridEhOption {
    dghFixed3D,
    dghFrozen3D,
    dghFooter3D,
    dghData3D,
    dghResizeWholeRightPart,
    dghHighlightFocus,
    dghClearSelection,
    dghFitRowHeightToText,
    dghAutoSortMarking,
    dghMultiSortMarking,
    dghEnterAsTab,
    dghTraceColSizing,
    dghIncSearch,
    dghPreferIncSearch,
    dghRowHighlight,
    dghDblClickOptimizeColWidth,
    dghDialogFind,
    dghRecordMoving,
    dghShowRecNo,
    dghColumnResize,
    dghColumnMove,
    dghAutoFitRowHeight
};
using TDBGridEhOptions = rtl::TSet<TDBGridEhOption>;

enum TDBGridEhAllowedOperation { alopInsertEh, alopUpdateEh, alopDeleteEh, alopAppendEh };
using TDBGridEhAllowedOperations = rtl::TSet<TDBGridEhAllowedOperation>;

enum TDBGridEhSelectionType { gstNon, gstRecordBookmarks, gstRectangle, gstColumns, gstAll };
// The kinds a grid lets the user select (gstNon is never one of them).
using TDBGridEhAllowedSelection = TDBGridEhSelectionType;
using TDBGridEhAllowedSelections = rtl::TSet<TDBGridEhAllowedSelection>;

enum TDBGridEhEditAction { geaCutEh, geaCopyEh, geaPasteEh, geaDeleteEh, geaSelectAllEh };
using TDBGridEhEditActions = rtl::TSet<TDBGridEhEditAction>;

inline const TDBGridOptions DefaultDBGridOptions{dgEditing,  dgTitles, dgIndicator,     dgColumnResize, dgColLines,
                                                 dgRowLines, dgTabs,   dgConfirmDelete, dgCancelOnExit};
inline const TDBGridEhOptions DefaultDBGridEhOptions{dghFixed3D,    dghHighlightFocus, dghClearSelection,
                                                     dghDialogFind, dghColumnResize,   dghColumnMove};

enum TSortMarkerEh { smNoneEh, smDownEh, smUpEh };
enum TTextOrientationEh { tohHorizontal, tohVertical };
enum TColumnButtonStyleEh { cbsAuto, cbsEllipsis, cbsNone, cbsUpDown, cbsDropDown };
// What the in-place editor offers for a column, and the main button it shows.
enum TColumnEditStyleEh { cesNone, cesEllipsis, cesPickList, cesDataList, cesCalendar, cesUpDown, cesDropDown };
// How a column shows its value in a data cell.
enum TColumnCellKindEh { cckText, cckPickList, cckLookup, cckKeyPickList, cckImage, cckCheckBox, cckGraphic };

// Where a grid cell lies (GetCellType).
enum TCellColAreaEh { ccaIndicator, ccaData };
enum TCellRowAreaEh { rcaTitle, rcaFilter, rcaData, rcaFooter };
struct TCellAreaEh {
    TCellColAreaEh ColArea = ccaData;
    TCellRowAreaEh RowArea = rcaData;
    int DataCol = -1;
    int DataRow = -1;  // the footer row in the footer area
};

namespace msg {
inline constexpr const char* SAlgorithmError = "Algorithm error in TCustomDBGridEh.GetCellType";
inline constexpr const char* STooManyColumns = "Grid requested to display more than 256 columns";
}  // namespace msg

}  // namespace grid
