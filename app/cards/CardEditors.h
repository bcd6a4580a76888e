// Editors of a form built in code: each placed on a group of the form, owned by the form that owns
// the group, and bound to a field of the form's data source. The cards and the organisation card
// build their editors with these.
#pragma once

#include <span>

#include "app/common/FormBuild.h"
#include "framework/rtl/Classes.h"

// What the cards only point to: a unit that builds or works an editor includes its header.
namespace db {
class TDataSource;
}
namespace ui {
class TPageControl;
class TTabSheet;
}  // namespace ui
namespace editors {
class TCustomDBEditEh;
class TDBCheckBoxEh;
class TDBComboBoxEh;
class TDBDateTimeEditEh;
class TDBEditEh;
class TDBNumberEditEh;
}  // namespace editors
namespace grid {
class TColumnEh;
class TDBGridEh;
class TDBLookupComboboxEh;
}  // namespace grid

namespace app {

// A combo's text and the code stored for it.
struct TComboItem {
    const char8_t* Text;
    int Key;
};

// The plan codes: the quarters and their months (indented by two spaces) in calendar order.
inline constexpr TComboItem PlanItems[] = {
    {u8"1 квартал", 101}, {u8"  январь", 1},   {u8"  февраль", 2}, {u8"  март", 3},
    {u8"2 квартал", 102}, {u8"  апрель", 4},   {u8"  май", 5},     {u8"  июнь", 6},
    {u8"3 квартал", 103}, {u8"  июль", 7},     {u8"  август", 8},  {u8"  сентябрь", 9},
    {u8"4 квартал", 104}, {u8"  октябрь", 10}, {u8"  ноябрь", 11}, {u8"  декабрь", 12}};

// Where an editor and its caption lie: the caption at LabelLeft on the editor's line.
struct TEditorPlace {
    int LabelLeft = 0;
    int Left;
    int Top;
    int Width;
};

// A caption beside the editor at Top on Parent.
inline ui::TLabel* CardLabel(ui::TWinControl* Parent, const char8_t* Text, int Left, int Top) {
    return MakeLabel(Parent, T(Text), Left, Top + CaptionDrop);
}

// An editor owned by the form of Parent, placed on Parent and bound to Field of Source.
template <class TEditor>
TEditor* CardEditor(ui::TWinControl* Parent, const char* Name, db::TDataSource* Source, const char* Field, int Left,
                    int Top, int Width) {
    auto* e = Make<TEditor>(FormOf(Parent), Parent, Name, Left, Top, Width, 21);
    e->SetDataSource(Source);
    e->SetDataField(Field);
    return e;
}

// A combo showing the items' texts and storing their codes.
editors::TDBComboBoxEh* CardCombo(ui::TWinControl* Parent, const char* Name, db::TDataSource* Source, const char* Field,
                                  int Left, int Top, int Width, std::span<const TComboItem> Items);

// A page added to Pages, owned by the form that owns Pages.
ui::TTabSheet* CardPage(ui::TPageControl* Pages, const char* Name, const char8_t* Caption);

enum TCardGridOption {
    cgReadOnly,    // for reading only: whole rows are selected
    cgMultiTitle,  // titles split at '|' into bands
    cgFitColumns   // columns fitted to the grid's width in their widths' proportions
};
using TCardGridOptions = rtl::TSet<TCardGridOption>;

// A flat grid on Parent showing Source.
grid::TDBGridEh* CardGrid(ui::TWinControl* Parent, const char* Name, db::TDataSource* Source, int Left, int Top,
                          int Width, int Height, TCardGridOptions Options);

}  // namespace app
