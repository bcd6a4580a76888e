// The process-wide grid style and grid center: the colours of highlighted and selected cells, the
// default search, record moving, sorting and filtering, and the indicator title's menu.
#include "controls/grid/DBGridEh_Style.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "controls/grid/DBGridEhImpExp.h"
#include "framework/rtl/Ownership.h"
#include "framework/rtl/Text.h"
#include "framework/ui/Clipbrd.h"
#include "framework/ui/Forms.h"

namespace grid {

namespace {

// The current process-wide style. It is null until set-up runs, again after
// FreeGridStyleAndCenter, and whenever that style's own destructor clears it.
TDBGridEhStyle* GStyle = nullptr;
TDBGridEhCenter* GCenter = nullptr;
// Set-up is marked done either by the lazy set-up or by SetCurrentGridStyle and
// SetCurrentGridCenter. After an explicit set, even to null, the accessors no longer create a
// default object. Only FreeGridStyleAndCenter lowers the flag again.
bool GUnitSetUp = false;

// The unit's set-up: one style and one center, made once.
void SetUpStyleAndCenter() {
    if (GUnitSetUp) return;
    GUnitSetUp = true;
    // The style is made before the center. Its constructor already creates the hidden window and
    // reads the screen's colour depth.
    GStyle = rtl::Create<TDBGridEhStyle>();
    GCenter = rtl::Create<TDBGridEhCenter>();
}

}  // namespace

// The list never holds the same grid twice. Has is a linear search, so adding costs one scan of
// the attached grids.
void TAttachedGridsEh::Add(TCustomDBGridEh* Grid) {
    if (!Has(Grid)) FGrids.push_back(Grid);
}

void TAttachedGridsEh::Remove(TCustomDBGridEh* Grid) {
    // The erase-remove idiom drops every entry equal to Grid. Removing a grid that was never added
    // leaves the list unchanged.
    FGrids.erase(std::remove(FGrids.begin(), FGrids.end(), Grid), FGrids.end());
}

bool TAttachedGridsEh::Has(TCustomDBGridEh* Grid) const {
    return std::find(FGrids.begin(), FGrids.end(), Grid) != FGrids.end();
}

// Each channel first goes halfway toward Glass, then 60% of the way toward 225. Ungray then pushes
// it a further quarter of its distance away from 122. Example with 255 and 0: 127.5, then 186,
// then 202. The second step maps any input into 135..237, so the result is always a light tone.
// Ungray can push it past 255, which the clamp cuts back.
ui::TColor BlendTowardGlass(ui::TColor Color, ui::TColor Glass, bool Ungray) {
    const ui::TColorRef c = ui::ColorToRGB(Color);
    const ui::TColorRef g = ui::ColorToRGB(Glass);
    auto channel = [&](uint8_t cv, uint8_t gv) {
        double v = cv + (gv - cv) * 0.5;
        v = v + (225 - v) * 0.6;
        if (Ungray) v = v - (122 - v) * 0.25;
        return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
    };
    return static_cast<ui::TColor>(ui::RGB(channel(ui::GetRValue(c), ui::GetRValue(g)),
                                           channel(ui::GetGValue(c), ui::GetGValue(g)),
                                           channel(ui::GetBValue(c), ui::GetBValue(g))));
}

// ---------------------------------------------------------------------------------------------
// Style

void TGridStyleWindowEh::WndProc(ui::TMessage& Message) { FStyle->HiddenWindowProc(Message); }

// WS_POPUP makes the hidden window a top-level window, and top-level windows are where Windows
// delivers the system colour change message.
void TGridStyleWindowEh::CreateParams(ui::TCreateParams& Params) {
    ui::TWinControl::CreateParams(Params);
    Params.Style = ui::WS_POPUP;
}

// The handle comes from the framework's allocator instead of normal window creation, so the
// creation parameters are not used here.
void TGridStyleWindowEh::CreateWindowHandle(const ui::TCreateParams&) { FHandle = ui::detail::AllocateHandle(this); }

// The handle is zeroed after release so the stale value is not used again.
void TGridStyleWindowEh::DestroyWindowHandle() {
    ui::detail::ReleaseHandle(FHandle);
    FHandle = 0;
}

// HandleNeeded forces the hidden window into existence at once, so colour changes reach the style
// from the start. SystemColorsChanged fills FScreenNumColors before any cell is drawn.
TDBGridEhStyle::TDBGridEhStyle() : FHiddenWindow(rtl::Create<TGridStyleWindowEh>(nullptr, this)) {
    FHiddenWindow->HandleNeeded();
    SystemColorsChanged();
}

TDBGridEhStyle::~TDBGridEhStyle() {
    // The global is cleared only when it points at this object, so freeing some other style leaves
    // the current one in place.
    if (GStyle == this) GStyle = nullptr;
    // The grids are copied first because SetStyle(nullptr) calls RemoveGrid, which shrinks FGrids
    // while the loop runs.
    const std::vector<TCustomDBGridEh*> grids = FGrids.Items();
    for (TCustomDBGridEh* g : grids) g->SetStyle(nullptr);
}

ui::HWND TDBGridEhStyle::HiddenWindow() const { return FHiddenWindow->Handle(); }

void TDBGridEhStyle::HiddenWindowProc(ui::TMessage& Message) {
    // Every message other than the colour change gets default processing.
    if (Message.Msg != ui::WM_SYSCOLORCHANGE) {
        FHiddenWindow->DefaultProc(Message);
        return;
    }
    // An exception is handed to the application handler so it does not leave the window procedure.
    try {
        SystemColorsChanged();
    } catch (const rtl::Exception& e) {
        ui::Application()->HandleException(e);
    }
}

// NUMCOLORS: the palette size of a screen of 8 bits or less, -1 above.
void TDBGridEhStyle::SystemColorsChanged() {
    // Colour depth is bits per pixel times planes. For 4 bits the palette is 1<<4 = 16, for 8 bits
    // 256, and 16, 24 or 32 bits give -1.
    const int bits = ui::GetDeviceCaps(nullptr, ui::BITSPIXEL) * ui::GetDeviceCaps(nullptr, ui::PLANES);
    FScreenNumColors = bits > 8 ? -1 : 1 << bits;
}

// Returns false and leaves Background alone when the cell is not highlighted. Otherwise it sets
// Background, and when Font is given its colour, then returns true. State may gain gdSelected in
// row-highlight mode. The selection test reads the dataset's current bookmark, so the caller must
// have positioned the dataset on the drawn record.
bool TDBGridEhStyle::GetDataCellHighlight(TCustomDBGridEh* Grid, int ACol, int ARow, int DataCol, int DataRow,
                                          TGridDrawState& State, ui::TFont* Font, ui::TColor& Background) {
    const TDBGridOptions o = Grid->Options();
    bool highlighted = false;
    if (Grid->DataLink()->Active() && Grid->DataSet())
        highlighted = Grid->Selection()->CellSelected(DataCol, Grid->DataSet()->GetBookmark());
    bool focused = Grid->Focused() && Grid->OptionsEh().Contains(dghHighlightFocus);
    // Data rows count from zero under the title rows. With one title row, data row 3 is grid row
    // 4.
    const bool currentRow = DataRow + Grid->TitleRowCount() == Grid->Row();
    if (!highlighted) {
        // Row highlight marks the other cells of the current row as selected, but only when no
        // explicit selection exists. The current column's cell is left out. focused is then forced
        // true so the colour branches below treat the row as focused.
        if (Grid->OptionsEh().Contains(dghRowHighlight) && currentRow && Grid->SelectionType() == gstNon &&
            ACol != Grid->Col() && (focused || o.Contains(dgAlwaysShowSelection))) {
            State.Include(gdSelected);
            focused = true;
        }
        highlighted = (State.Contains(gdSelected) || (currentRow && o.Contains(dgRowSelect))) &&
                      (o.Contains(dgAlwaysShowSelection) || focused);
        // While the layout is locked, only row-select mode keeps a computed highlight. An explicit
        // selection hit is not affected, since this block runs only when there was none.
        if (Grid->LayoutLocked() && !o.Contains(dgRowSelect)) highlighted = false;
    }
    if (!highlighted) return false;
    // current means the focus cell, or any cell of the current row when whole rows are selected.
    const bool current = ARow == Grid->Row() && (ACol == Grid->Col() || o.Contains(dgRowSelect));
    const bool editorFocused = Grid->InplaceEditor() && Grid->InplaceEditor()->Focused();
    // When neither the grid nor its in-place editor has focus, grey tones are used. The current
    // cell gets button shadow, and the others get a shadow blend, or plain button face on screens
    // with few colours.
    if (!Grid->Focused() && !editorFocused) {
        if (current && (focused || o.Contains(dgAlwaysShowSelection))) {
            Background = ui::clBtnShadow;
            if (Font) Font->SetColor(ui::clHighlightText);
        } else if (ManyColors()) {
            // GetNearestColor maps the blended value onto a colour the canvas can actually show.
            Background = static_cast<ui::TColor>(
                Grid->Canvas()->GetNearestColor(BlendTowardGlass(Background, ui::clBtnShadow, false)));
        } else {
            Background = ui::clBtnFace;
        }
    } else if (FLightenSelection && ManyColors()) {
        if (current) {
            Background = ui::clHighlight;
            if (Font) Font->SetColor(ui::clHighlightText);
        } else {
            Background = static_cast<ui::TColor>(
                Grid->Canvas()->GetNearestColor(BlendTowardGlass(Background, ui::clHighlight, true)));
        }
    } else {
        // Without lighten mode, or on screens with few colours, every highlighted cell gets the
        // full highlight colour and highlight text.
        Background = ui::clHighlight;
        if (Font) Font->SetColor(ui::clHighlightText);
    }
    return true;
}

// The column and row arguments are ignored. An unselected cell keeps its colours and returns
// false.
bool TDBGridEhStyle::GetSelectedFixedCellColors(TCustomDBGridEh* Grid, int, int, ui::TFont* Font,
                                                ui::TColor& Background, bool Selected, TFixedCellAreaEh Area) {
    if (!Selected) return false;
    // A footer counts as dark only when its colour matches the fixed colour. A footer with its own
    // colour falls through to the data-cell style rules.
    const bool dark = Area == fcaIndicator || Area == fcaTitle || Area == fcaFilter ||
                      (Area == fcaFooter && Grid->FooterColor() == Grid->FixedColor());
    if (dark) {
        // Dark fixed cells use a fixed grey of 64,64,64 with white text, whatever the focus.
        Background = static_cast<ui::TColor>(ui::RGB(64, 64, 64));
        if (Font) Font->SetColor(ui::clWhite);
        return true;
    }
    const bool editorFocused = Grid->InplaceEditor() && Grid->InplaceEditor()->Focused();
    if (Grid->Focused() || editorFocused) {
        if (FLightenSelection && ManyColors()) {
            // In this mode the font is left as it is, and unlike data cells the blend is not
            // passed through GetNearestColor.
            Background = BlendTowardGlass(Background, ui::clHighlight, true);
        } else {
            Background = ui::clHighlight;
            if (Font) Font->SetColor(ui::clHighlightText);
        }
    } else {
        // An unfocused grid gets a shadow blend, or button face on screens with few colours.
        Background = ManyColors() ? BlendTowardGlass(Background, ui::clBtnShadow, false) : ui::clBtnFace;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Center

TDBGridEhCenter::TDBGridEhCenter() = default;

TDBGridEhCenter::~TDBGridEhCenter() {
    // As with the style, the global is cleared only for the current center. The grid list is
    // copied because SetCenter(nullptr) edits it.
    if (GCenter == this) GCenter = nullptr;
    const std::vector<TCustomDBGridEh*> grids = FGrids.Items();
    for (TCustomDBGridEh* g : grids) g->SetCenter(nullptr);
}


// A dataset with registered features does the search itself. Otherwise the grid's generic search
// runs. The two callees take the arguments in different orders: the features object gets the tree
// range second and the text last.
bool TDBGridEhCenter::DefaultLocateText(TCustomDBGridEh* Grid, const WideString& FieldName, const AnsiString& Text,
                                        TLocateTextMatchTypeEh MatchType, TLocateTextDirectionEh Direction,
                                        TLocateTextOptionsEh Options, TLocateTextTreeFindRangeEh TreeFindRange) {
    if (TDatasetFeaturesEh* f = FeaturesForDataSet(Grid->DataSet()))
        return f->LocateText(Grid, FieldName, TreeFindRange, MatchType, Direction, Options, Text);
    return DefaultGridLocateText(Grid, FieldName, Text, TreeFindRange, MatchType, Direction, Options);
}

// With no features registered for the dataset, moving is refused and false is returned. CheckOnly
// is passed through unchanged.
bool TDBGridEhCenter::DefaultMoveRecords(TCustomDBGridEh* Grid, const std::vector<db::TBookmark>& Bookmarks,
                                         int TargetRecord, bool CheckOnly) {
    TDatasetFeaturesEh* f = FeaturesForDataSet(Grid->DataSet());
    return f && f->MoveRecords(Grid, Bookmarks, TargetRecord, CheckOnly);
}

// A set OnLocateText replaces the default entirely. The default is not called afterwards from
// here.
bool TDBGridEhCenter::LocateText(TCustomDBGridEh* Grid, const WideString& FieldName, const AnsiString& Text,
                                 TLocateTextMatchTypeEh MatchType, TLocateTextDirectionEh Direction,
                                 TLocateTextOptionsEh Options, TLocateTextTreeFindRangeEh TreeFindRange) {
    if (OnLocateText) return OnLocateText(Grid, FieldName, Text, MatchType, Direction, Options, TreeFindRange);
    return DefaultLocateText(Grid, FieldName, Text, MatchType, Direction, Options, TreeFindRange);
}

// Moving has no hook, so it always goes to the default.
bool TDBGridEhCenter::MoveRecords(TCustomDBGridEh* Grid, const std::vector<db::TBookmark>& Bookmarks, int TargetRecord,
                                  bool CheckOnly) {
    return DefaultMoveRecords(Grid, Bookmarks, TargetRecord, CheckOnly);
}

void TDBGridEhCenter::ApplyFilter(TCustomDBGridEh* Grid) {
    if (OnApplyFilter)
        OnApplyFilter(Grid);
    else
        DefaultApplyFilter(Grid);
}

void TDBGridEhCenter::ApplySorting(TCustomDBGridEh* Grid) {
    if (OnApplySorting)
        OnApplySorting(Grid);
    else
        DefaultApplySorting(Grid);
}

// Registered dataset features take precedence over FindDialogHook. The hook runs only when there
// are none, and with neither nothing happens. The field name is converted to a wide string only
// for the features call.
void TDBGridEhCenter::ExecuteFindDialog(TCustomDBGridEh* Grid, const AnsiString& Text, const AnsiString& FieldName,
                                        bool Modal) {
    if (TDatasetFeaturesEh* f = FeaturesForDataSet(Grid->DataSet()))
        f->ExecuteFindDialog(Grid, Text, Modal, rtl::AnsiToWide(FieldName));
    else if (FindDialogHook)
        FindDialogHook(Grid, Text, FieldName, Modal);
}

void TDBGridEhCenter::DefaultApplyFilter(TCustomDBGridEh* Grid) {
    db::TDataSet* ds = Grid->DataSet();
    // Without a data source or dataset nothing is filtered. The dataset's active state is passed
    // on as a flag.
    if (!Grid->DataSource() || !ds) return;
    if (TDatasetFeaturesEh* f = FeaturesForDataSet(ds)) f->ApplyFilter(Grid, ds, ds->Active());
}

void TDBGridEhCenter::DefaultApplySorting(TCustomDBGridEh* Grid) {
    db::TDataSet* ds = Grid->DataSet();
    if (!Grid->DataSource() || !ds) return;
    // Same guard as filtering. Sorting is done only by the dataset's registered features.
    if (TDatasetFeaturesEh* f = FeaturesForDataSet(ds)) f->ApplySorting(Grid, ds, ds->Active());
}

void TDBGridEhCenter::IndicatorTitleMouseDown(TCustomDBGridEh* Grid, TGridCoord Cell, ui::TMouseButton Button,
                                              ui::TShiftState Shift, int X, int Y) {
    // A center-level hook overrides the grid's own event, which the default below consults.
    if (OnIndicatorTitleMouseDown)
        OnIndicatorTitleMouseDown(Grid, Cell, Button, Shift, X, Y);
    else
        DefaultIndicatorTitleMouseDown(Grid, Cell, Button, Shift, X, Y);
}

void TDBGridEhCenter::DefaultIndicatorTitleMouseDown(TCustomDBGridEh* Grid, TGridCoord Cell, ui::TMouseButton Button,
                                                     ui::TShiftState Shift, int X, int Y) {
    // The default defers to the grid's event first and falls back to the grid's own handler.
    if (Grid->OnIndicatorTitleMouseDown)
        Grid->OnIndicatorTitleMouseDown(Grid, Cell, Button, Shift, X, Y);
    else
        Grid->IndicatorTitleMouseDown(Cell, Button, Shift, X, Y);
}

// The default cell click does nothing, so only OnCellMouseClick gives clicks an effect here.
void TDBGridEhCenter::DefaultCellMouseClick(TCustomDBGridEh*, TGridCoord, ui::TMouseButton, ui::TShiftState, int, int) {
}

void TDBGridEhCenter::CellMouseClick(TCustomDBGridEh* Grid, TGridCoord Cell, ui::TMouseButton Button,
                                     ui::TShiftState Shift, int X, int Y) {
    if (OnCellMouseClick)
        OnCellMouseClick(Grid, Cell, Button, Shift, X, Y);
    else
        DefaultCellMouseClick(Grid, Cell, Button, Shift, X, Y);
}

void TDBGridEhCenter::BuildIndicatorTitleMenu(TCustomDBGridEh* Grid, ui::TPopupMenu*& PopupMenu) {
    // The center hook wins, and the default fills the shared screen-owned menu.
    if (OnBuildIndicatorTitleMenu)
        OnBuildIndicatorTitleMenu(Grid, PopupMenu);
    else
        BuildDefaultIndicatorTitleMenu(Grid, PopupMenu);
}

namespace {

// The menu and its shared items belong to the screen and are found there by name, so a new
// screen gets new ones.
struct TIndicatorMenuParts {
    // Menu and items are resolved again on each call, so values from an earlier call must not be
    // kept.
    ui::TPopupMenu* Menu = nullptr;
    TDBGridEhMenuItem* VisibleColumns = nullptr;
    // Slots follow the order cut, copy, paste, delete, select all, matching names and captions
    // below.
    TDBGridEhMenuItem* Actions[5] = {};
};

TIndicatorMenuParts IndicatorMenuParts() {
    static const char* const names[5] = {"DBGridEhCutItem", "DBGridEhCopyItem", "DBGridEhPasteItem",
                                         "DBGridEhDeleteItem", "DBGridEhSelectAllItem"};
    static const char* const captions[5] = {msg::SCutEh, msg::SCopyEh, msg::SPasteEh, msg::SDeleteEh,
                                            msg::SSelectAllEh};
    ui::TScreen* screen = ui::Screen();
    TIndicatorMenuParts p;
    // If the menu already exists, the items are looked up by name too. dynamic_cast yields null
    // for a missing or differently typed component.
    p.Menu = dynamic_cast<ui::TPopupMenu*>(screen->FindComponent("DBGridEhIndicatorTitlePopupMenu"));
    if (p.Menu) {
        p.VisibleColumns = dynamic_cast<TDBGridEhMenuItem*>(screen->FindComponent("DBGridEhVisibleColumnsItem"));
        for (int i = 0; i < 5; ++i) p.Actions[i] = dynamic_cast<TDBGridEhMenuItem*>(screen->FindComponent(names[i]));
        return p;
    }
    // On first use the menu and items are owned by the screen and named, so later calls find them
    // instead of making new ones.
    p.Menu = rtl::Create<ui::TPopupMenu>(screen);
    p.Menu->SetName("DBGridEhIndicatorTitlePopupMenu");
    p.VisibleColumns = rtl::Create<TDBGridEhMenuItem>(screen);
    p.VisibleColumns->SetName("DBGridEhVisibleColumnsItem");
    p.VisibleColumns->SetCaption(msg::SVisibleColumnsEh);
    for (int i = 0; i < 5; ++i) {
        TDBGridEhMenuItem* item = rtl::Create<TDBGridEhMenuItem>(screen);
        item->SetName(names[i]);
        item->SetCaption(captions[i]);
        // ActionNumber is one-based. The click handler subtracts one to index the same
        // cut-to-select-all order.
        item->ActionNumber = i + 1;
        // The handler acts on whatever grid the item was last bound to when the menu was built.
        // With no grid bound, the click does nothing.
        item->OnClick = [item](rtl::TObject*) {
            static const TDBGridEhEditAction actions[5] = {geaCutEh, geaCopyEh, geaPasteEh, geaDeleteEh,
                                                           geaSelectAllEh};
            if (item->Grid) item->Grid->RunEditAction(actions[item->ActionNumber - 1]);
        };
        p.Actions[i] = item;
    }
    return p;
}

}  // namespace

// The first call creates the shared menu and items as a side effect.
ui::TPopupMenu* IndicatorTitlePopupMenu() { return IndicatorMenuParts().Menu; }

// Fills the shared indicator title menu for Grid (visible columns, the grid's own items, the
// selection and filter commands) and hands it back in PopupMenu.
void TDBGridEhCenter::BuildDefaultIndicatorTitleMenu(TCustomDBGridEh* Grid, ui::TPopupMenu*& PopupMenu) {
    const TIndicatorMenuParts parts = IndicatorMenuParts();
    ui::TMenuItem* items = parts.Menu->Items();
    // The shared items (owned by the screen) only leave the menu; the copies go with it.
    items->Clear();
    // PopupMenu is always set to the shared menu, even when it ends up empty. The caller decides
    // by the item count whether to show it.
    PopupMenu = parts.Menu;
    TDBGridEhIndicatorTitle* title = Grid->IndicatorTitle();
    // When the title does not use the global menu, only copies of its dropdown menu are added.
    if (title->UseGlobalMenu()) {
        if (FIndicatorMenuItems.Contains(gimVisibleColumnsEh)) {
            TDBGridEhMenuItem* vc = parts.VisibleColumns;
            // The column list is rebuilt on every build, so it reflects the current columns and
            // their visibility.
            vc->Clear();
            vc->Grid = Grid;
            TDBGridColumnsEh* columns = Grid->Columns();
            for (int i = 0; i < columns->Count(); ++i) {
                TColumnEh* c = columns->Items(i);
                // Columns with an empty caption get no entry.
                if (c->Title()->Caption().empty()) continue;
                auto* item = rtl::Create<TColumnEhMenuItem>(nullptr);
                item->Column = c;
                item->SetCaption(c->Title()->Caption());
                item->SetChecked(c->Visible());
                // Each entry toggles the visibility of the column it captured.
                item->OnClick = [item](rtl::TObject*) { item->Column->SetVisible(!item->Column->Visible()); };
                vc->Add(item);
            }
            items->Add(vc);
        }
        static const TDBGridEhIndicatorMenuItem flags[5] = {gimCutEh, gimCopyEh, gimPasteEh, gimDeleteEh,
                                                            gimSelectAllEh};
        static const TDBGridEhEditAction actions[5] = {geaCutEh, geaCopyEh, geaPasteEh, geaDeleteEh, geaSelectAllEh};
        for (int i = 0; i < 5; ++i) {
            if (!FIndicatorMenuItems.Contains(flags[i])) continue;
            TDBGridEhMenuItem* item = parts.Actions[i];
            item->Grid = Grid;
            // An action appears only when its flag is on. It is enabled only if the grid can do it
            // now and the action is in the grid's EditActions.
            item->SetEnabled(Grid->EditActionEnabled(actions[i]) && Grid->EditActions().Contains(actions[i]));
            items->Add(item);
        }
    }
    if (ui::TPopupMenu* extra = title->DropdownMenu()) {
        // A separator is added only when global items come before the grid's own items.
        if (items->Count() > 0) {
            auto* line = rtl::Create<ui::TMenuItem>(nullptr);
            line->SetCaption("-");
            items->Add(line);
        }
        ui::TMenuItem* source = extra->Items();
        // Each item of the grid's dropdown menu is copied, with its action, look and handlers, and
        // the copy goes into the shared menu. The grid's own menu keeps its items.
        for (int i = 0; i < source->Count(); ++i) {
            ui::TMenuItem* s = source->Items(i);
            auto* copy = rtl::Create<ui::TMenuItem>(nullptr);
            copy->SetAction(s->Action());
            copy->SetAutoCheck(s->AutoCheck());
            if (s->HasBitmap()) copy->SetBitmap(s->Bitmap());
            copy->SetBreak(s->Break());
            copy->SetCaption(s->Caption());
            copy->SetChecked(s->Checked());
            copy->SetDefault(s->Default());
            copy->SetEnabled(s->Enabled());
            copy->SetGroupIndex(s->GroupIndex());
            copy->SetHint(s->Hint());
            copy->SetImageIndex(s->ImageIndex());
            copy->SetRadioItem(s->RadioItem());
            copy->SetShortCut(s->ShortCut());
            copy->SetVisible(s->Visible());
            copy->AutoHotkeys = s->AutoHotkeys;
            copy->AutoLineReduction = s->AutoLineReduction;
            copy->SetSubMenuImages(s->SubMenuImages());
            copy->HelpContext = s->HelpContext;
            copy->OnClick = s->OnClick;
            copy->OnDrawItem = s->OnDrawItem;
            copy->OnAdvancedDrawItem = s->OnAdvancedDrawItem;
            copy->OnMeasureItem = s->OnMeasureItem;
            items->Add(copy);
        }
    }
}

TDBGridEhStyle* CurrentGridStyle() {
    // The first request creates both objects unless one was set explicitly.
    SetUpStyleAndCenter();
    return GStyle;
}

TDBGridEhCenter* CurrentGridCenter() {
    SetUpStyleAndCenter();
    return GCenter;
}
void CreateGridStyleAndCenter() { SetUpStyleAndCenter(); }

void FreeGridStyleAndCenter() {
    // The destructors clear the current references and detach the grids still attached.
    if (GStyle) GStyle->Free();
    if (GCenter) GCenter->Free();
    GStyle = nullptr;
    GCenter = nullptr;
    GUnitSetUp = false;
    ui::TScreen* screen = ui::Screen();
    static const char* const names[] = {"DBGridEhIndicatorTitlePopupMenu",
                                        "DBGridEhVisibleColumnsItem",
                                        "DBGridEhCutItem",
                                        "DBGridEhCopyItem",
                                        "DBGridEhPasteItem",
                                        "DBGridEhDeleteItem",
                                        "DBGridEhSelectAllItem"};
    // The screen-owned menu and items are freed by name, so the next menu build creates new ones.
    // A name that is not found is skipped.
    for (const char* name : names)
        if (rtl::TComponent* c = screen->FindComponent(name)) c->Free();
}

// The flag is raised so lazy set-up cannot replace this choice. The previous style is not freed
// here, and null leaves no current style until FreeGridStyleAndCenter.
void SetCurrentGridStyle(TDBGridEhStyle* Style) noexcept {
    GUnitSetUp = true;
    GStyle = Style;
}

void SetCurrentGridCenter(TDBGridEhCenter* Center) noexcept {
    GUnitSetUp = true;
    GCenter = Center;
}

// ---------------------------------------------------------------------------------------------
// The grid's side

void TCustomDBGridEh::SetStyle(TDBGridEhStyle* Value) {
    // The grid leaves its old style's list before joining the new one. Clearing the style outside
    // destruction triggers a layout refresh, and a grid with a window repaints.
    if (Value == FStyle) return;
    if (FStyle) FStyle->RemoveGrid(this);
    FStyle = Value;
    if (FStyle)
        FStyle->AddGrid(this);
    else if (!IsDestroying())
        LinkLayoutChanged();
    if (HandleAllocated()) Invalidate();
}

// Same list bookkeeping as SetStyle, but changing the center causes no repaint or layout change.
void TCustomDBGridEh::SetCenter(TDBGridEhCenter* Value) {
    if (Value == FCenter) return;
    if (FCenter) FCenter->RemoveGrid(this);
    FCenter = Value;
    if (FCenter) FCenter->AddGrid(this);
}

void TCustomDBGridEh::DefaultApplySorting() {
    // Without a center, sorting requests are ignored.
    if (FCenter) FCenter->ApplySorting(this);
}

void TCustomDBGridEh::DefaultBuildIndicatorTitleMenu(ui::TPopupMenu*& PopupMenu) {
    if (FCenter) FCenter->BuildIndicatorTitleMenu(this, PopupMenu);
}

// The settings are copied into the grid's own title object. The grid never keeps the passed
// pointer.
void TCustomDBGridEh::SetIndicatorTitle(TDBGridEhIndicatorTitle* Value) { FIndicatorTitle->Assign(Value); }

// Copying needs an active link, a dataset and some selection of any type.
bool TCustomDBGridEh::CanCopy() { return FDataLink->Active() && DataSet() && FSelectionType != gstNon; }

bool TCustomDBGridEh::CanDelete() {
    db::TDataSet* ds = DataSet();
    if (!FDataLink->Active() || !ds || FReadOnly || ds->IsEmpty() || !ds->CanModify()) return false;
    switch (FSelectionType) {
        // Record and whole-set selections need delete permission. Rectangle and column selections
        // need update permission instead. Any other type cannot be deleted.
        case gstRecordBookmarks:
        case gstAll: return FAllowedOperations.Contains(alopDeleteEh);
        case gstRectangle:
        case gstColumns: return FAllowedOperations.Contains(alopUpdateEh);
        default: return false;
    }
}

bool TCustomDBGridEh::CanCut() { return CanCopy() && CanDelete(); }

// Paste needs the grid's own clipboard format or plain text. Update permission is required unless
// the dataset is in insert state.
bool TCustomDBGridEh::CanPaste() {
    db::TDataSet* ds = DataSet();
    return FDataLink->Active() && ds && !FReadOnly && ds->CanModify() &&
           (ui::Clipboard()->HasFormat(CF_VCLDBIF()) || ui::Clipboard()->HasFormat(ui::CF_TEXT)) &&
           (ds->State() == db::dsInsert || FAllowedOperations.Contains(alopUpdateEh));
}

bool TCustomDBGridEh::CanSelectAll() {
    db::TDataSet* ds = DataSet();
    return FDataLink->Active() && ds && !ds->IsEmpty() && FAllowedSelections.Contains(gstAll);
}

// Any action outside the five known kinds reports disabled.
bool TCustomDBGridEh::EditActionEnabled(TDBGridEhEditAction Action) {
    switch (Action) {
        case geaCopyEh: return CanCopy();
        case geaCutEh: return CanCut();
        case geaDeleteEh: return CanDelete();
        case geaPasteEh: return CanPaste();
        case geaSelectAllEh: return CanSelectAll();
    }
    return false;
}

namespace {

// The platform's standard edit actions are told apart by class, each standing for its own kind
// (descendants included), so a paste action never runs a copy.
bool EditActionKind(const ui::TBasicAction* Action, TDBGridEhEditAction& Kind) {
    static const std::pair<const char*, TDBGridEhEditAction> kinds[] = {{"TEditCopy", geaCopyEh},
                                                                        {"TEditPaste", geaPasteEh},
                                                                        {"TEditCut", geaCutEh},
                                                                        {"TEditSelectAll", geaSelectAllEh},
                                                                        {"TEditDelete", geaDeleteEh}};
    // A null action matches no kind.
    if (!Action) return false;
    // The first matching class in the table wins.
    for (const auto& [name, kind] : kinds)
        if (Action->ClassType()->IsClassByName(name)) {
            Kind = kind;
            return true;
        }
    return false;
}

}  // namespace

bool TCustomDBGridEh::ExecuteAction(ui::TBasicAction* Action) {
    // The data link gets the first chance. Edit actions run only for a focused grid and a
    // permitted, currently enabled kind.
    if (FDataLink->ExecuteAction(Action)) return true;
    TDBGridEhEditAction kind;
    if (!Focused() || !EditActionKind(Action, kind)) return false;
    if (!FEditActions.Contains(kind) || !EditActionEnabled(kind)) return false;
    RunEditAction(kind);
    return true;
}

bool TCustomDBGridEh::UpdateAction(ui::TBasicAction* Action) {
    if (FDataLink->UpdateAction(Action)) return true;
    TDBGridEhEditAction kind;
    if (!Focused() || !EditActionKind(Action, kind) || !FEditActions.Contains(kind)) return false;
    // A matched, permitted action is claimed even when disabled. Only custom actions receive the
    // enabled state.
    if (auto* a = dynamic_cast<ui::TCustomAction*>(Action)) a->SetEnabled(EditActionEnabled(kind));
    return true;
}

void TCustomDBGridEh::RunEditAction(TDBGridEhEditAction Action) {
    switch (Action) {
        // Each kind maps to one routine, and select all goes straight to the selection object.
        case geaCopyEh: GridClipboardCopy(this, false); break;
        case geaCutEh: GridClipboardCut(this, false); break;
        case geaPasteEh: GridClipboardPaste(this, false); break;
        case geaDeleteEh: GridDeleteSelection(this, false); break;
        case geaSelectAllEh: FSelection->SelectAll(); break;
    }
}

// With a title button, a non-empty menu pops up below the indicator title, at its bottom-left
// corner in screen coordinates. The cell is drawn pressed meanwhile. With no menu, the press is
// tracked with mouse capture instead.
void TCustomDBGridEh::IndicatorTitleMouseDown(TGridCoord Cell, ui::TMouseButton, ui::TShiftState, int, int) {
    if (FIndicatorTitle->TitleButton()) {
        ui::TPopupMenu* menu = nullptr;
        if (OnBuildIndicatorTitleMenu)
            OnBuildIndicatorTitleMenu(this, menu);
        else
            DefaultBuildIndicatorTitleMenu(menu);
        if (menu && menu->Items()->Count() > 0) {
            FIndicatorTitlePressed = true;
            InvalidateCell(Cell.X, Cell.Y);
            const TRect r = SingleCellRect(Cell.X, Cell.Y);
            const TPoint p = ClientToScreen(TPoint{r.Left, r.Bottom});
            menu->SetPopupComponent(this);
            // The cleanup runs even if Popup throws. It frees only a menu without an owner, so the
            // screen-owned shared menu survives.
            rtl::TryFinally([&] { menu->Popup(p.X, p.Y); },
                            [&] {
                                if (!menu->Owner()) menu->Free();
                                FIndicatorTitlePressed = false;
                                InvalidateCell(Cell.X, Cell.Y);
                                // A press that closed the menu over the title would open it again.
                                editors::DiscardPendingClickInClient(this);
                            });
        } else {
            if (menu && !menu->Owner()) menu->Free();
            if (MouseCapture()) {
                FIndicatorTitlePressed = true;
                FMouseState = msIndicatorTitlePressEh;
                FMouseTracking = true;
                // Column 0 is the indicator column whose press is tracked.
                FPressedTitleCol = 0;
                InvalidateCell(Cell.X, Cell.Y);
            }
        }
        return;
    }
    // Without a title button, a click toggles between clearing any selection and selecting all.
    // This happens only in multi-select mode with whole-set selection allowed.
    if (FOptions.Contains(dgMultiSelect) && FDataLink->Active() && FAllowedSelections.Contains(gstAll)) {
        if (FSelectionType != gstNon)
            FSelection->Clear();
        else
            FSelection->SelectAll();
    }
}

// ---------------------------------------------------------------------------------------------
// Indicator title

void TDBGridEhIndicatorTitle::Assign(rtl::TPersistent* Source) {
    if (auto* src = dynamic_cast<TDBGridEhIndicatorTitle*>(Source)) {
        // The menu goes through its setter so free notifications move to the new menu.
        SetDropdownMenu(src->DropdownMenu());
        SetShowDropDownSign(src->ShowDropDownSign());
        FTitleButton = src->TitleButton();
        FUseGlobalMenu = src->UseGlobalMenu();
        return;
    }
    rtl::TPersistent::Assign(Source);
}

void TDBGridEhIndicatorTitle::SetDropdownMenu(ui::TPopupMenu* Value) {
    if (Value == FDropdownMenu) return;
    // Notifications are registered on the grid, so the grid learns when the dropdown menu is
    // destroyed.
    if (FDropdownMenu) FDropdownMenu->RemoveFreeNotification(FGrid);
    FDropdownMenu = Value;
    if (Value) Value->FreeNotification(FGrid);
}

void TDBGridEhIndicatorTitle::SetShowDropDownSign(bool Value) {
    if (Value == FShowDropDownSign) return;
    FShowDropDownSign = Value;
    // Only cell (0,0), where the indicator title sits, is repainted. This happens only when the
    // grid has a window and both indicator and titles are shown.
    if (FGrid->HandleAllocated() && FGrid->IndicatorVisible() && FGrid->TitlesVisible()) FGrid->InvalidateCell(0, 0);
}

// ---------------------------------------------------------------------------------------------
// Shared routines

int FieldValueAsInteger(db::TField* F, int Default) {
    using namespace db;
    // The range test is done in double. Floats are truncated toward zero, so 2.9 gives 2 and -2.9
    // gives -2.
    auto fits = [](double v) {
        return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
    };
    switch (F->DataType()) {
        case ftSmallint:
        case ftInteger:
        // Null integer and float fields give 0, but null BCD fields give Default. Out-of-range
        // values also give Default, for example a large integer of 3000000000.
        case ftWord: return F->IsNull() ? 0 : F->AsInteger();
        case ftLargeint: {
            if (F->IsNull()) return 0;
            const int64_t v = F->AsLargeInt();
            return fits(static_cast<double>(v)) ? static_cast<int>(v) : Default;
        }
        case ftFloat:
        case ftCurrency: {
            if (F->IsNull()) return 0;
            const double v = F->AsFloat();
            return fits(v) ? static_cast<int>(v) : Default;
        }
        case ftBCD:
        case ftFMTBcd: {
            if (F->IsNull()) return Default;
            const double v = F->AsFloat();
            return fits(v) ? static_cast<int>(v) : Default;
        }
        default: return Default;
    }
}

bool AllFieldsModifiable(const std::vector<db::TField*>& Fields) {
    // An empty list counts as all modifiable.
    return std::all_of(Fields.begin(), Fields.end(), [](db::TField* f) { return f->CanModify(); });
}

void RaiseInvalidGridOperation(const AnsiString& Message) { throw EInvalidGridOperationEh(Message); }

void RemovePendingMessage(ui::HWND Wnd, ui::UINT Message) {
    ui::TMsg m;
    // At most one matching message is removed. If the removed message is a quit message, it is
    // posted again so quitting is not lost.
    if (ui::PeekMessage(m, Wnd, Message, Message, ui::PM_REMOVE) && m.message == ui::WM_QUIT)
        ui::PostMessage(Wnd, ui::WM_QUIT, m.wParam, m.lParam);
}

void SwapRectSides(TRect& R) noexcept {
    // Width and height are swapped around the same top-left corner. For example {10,20,40,30}
    // becomes {10,20,20,50}.
    const int w = R.Right - R.Left, h = R.Bottom - R.Top;
    R.Right = R.Left + h;
    R.Bottom = R.Top + w;
}

void SaveFontAttributes(const ui::TFont* Font, TFontAttributesEh& Attributes) {
    Attributes.Height = Font->Height();
    Attributes.Pitch = Font->Pitch();
    Attributes.Style = Font->Style();
    Attributes.Charset = Font->Charset();
    Attributes.Name = Font->Name();
    Attributes.Color = Font->Color();
}

void RestoreFontAttributes(const TFontAttributesEh& Attributes, ui::TFont* Font) {
    // Each attribute is set only when it differs, so unchanged ones are not reassigned.
    if (Font->Height() != Attributes.Height) Font->SetHeight(Attributes.Height);
    if (Font->Pitch() != Attributes.Pitch) Font->SetPitch(Attributes.Pitch);
    if (Font->Style() != Attributes.Style) Font->SetStyle(Attributes.Style);
    if (Font->Charset() != Attributes.Charset) Font->SetCharset(Attributes.Charset);
    if (Font->Name() != Attributes.Name) Font->SetName(Attributes.Name);
    if (Font->Color() != Attributes.Color) Font->SetColor(Attributes.Color);
}

void MapCanvasRightToLeft(ui::TCanvas* Canvas, bool RightToLeft, int Width, int Height) {
    Canvas->SetMapMode(ui::MM_ANISOTROPIC);
    // With origin Width and a negative extent, logical x is drawn at Width minus x. With Width
    // 100, x 10 lands at 90.
    Canvas->SetWindowOrgEx(RightToLeft ? Width : 0, 0);
    Canvas->SetViewportExtEx(Width, Height);
    Canvas->SetWindowExtEx(RightToLeft ? -Width : Width, Height);
}

TGridRect MakeGridRect(int Left, int Top, int Right, int Bottom) noexcept {
    TGridRect r;
    r.Left = Left;
    r.Top = Top;
    r.Right = Right;
    r.Bottom = Bottom;
    return r;
}

namespace {

// Nesting depth of wait-cursor calls. Only the outermost pair touches the screen cursor.
int GWaitCount = 0;
ui::TCursor GSavedCursor = ui::crDefault;

}  // namespace

void BeginWaitCursor() {
    // Only the outermost Begin saves the current cursor and shows the hourglass.
    if (GWaitCount++ == 0) {
        GSavedCursor = ui::Screen()->Cursor();
        ui::Screen()->SetCursor(ui::crHourGlass);
    }
}

void EndWaitCursor() {
    // An End without a matching Begin is ignored. The last End restores the cursor saved by the
    // first Begin.
    if (GWaitCount == 0) return;
    if (--GWaitCount == 0) ui::Screen()->SetCursor(GSavedCursor);
}

void InvalidateGridRow(TCustomGridEh* Grid, int Row) { Grid->InvalidateRow(Row); }

bool TextOverflows(unsigned Flags, ui::TCanvas* Canvas, int HorzMargin, int VertMargin, bool WordWrap, const TRect& R,
                   const AnsiString& Text, int& Width, int& Height) {
    unsigned flags = Flags | ui::DT_CALCRECT | ui::DT_NOPREFIX;
    if (WordWrap) flags |= ui::DT_WORDBREAK;
    // The measuring box is R's width less the margin and 2 pixels, but at least 1. For example,
    // width 100 with margin 4 gives 94.
    const int boxWidth = std::max(1, R.Width() - HorzMargin - 2);
    TRect box{0, 0, boxWidth, 0};
    Canvas->DrawText(Text, box, flags);
    Width = box.Width();
    Height = box.Height();
    // The text overflows if it is wider than the box, or taller than R's height less VertMargin
    // plus one. Width and Height return the measured size either way.
    return Width > boxWidth || Height > R.Height() - VertMargin + 1;
}

int MeasureTextWidth(ui::TCanvas* Canvas, const AnsiString& Text) {
    TRect r{0, 0, 0, 0};
    // The width is measured on one line, with no prefix handling, so an ampersand counts as a
    // plain character.
    Canvas->DrawText(Text, r, ui::DT_CALCRECT | ui::DT_SINGLELINE | ui::DT_NOPREFIX);
    return r.Width();
}

}  // namespace grid
