// The grid's style and center as the unit sets them up, the indicator-title menu, external
// scroll bars, multi-level title heights, row sizing, the flat border and scaling.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/grid/DBGridEh_Style.h"
#include "framework/ui/Messages.h"
#include "tests/grid/dbgrid_fixture.h"

namespace gridtest {
namespace {

class GridCenterTest : public DBGridTest {
protected:
    void Show(std::initializer_list<const char16_t*> Names = {u"id", u"name", u"born"}) {
        Bind(Names);
        Form->Show();
        Pump();
    }
    void TearDown() override {
        ui::TPopupMenu::SetPresenter(nullptr);
        DBGridTest::TearDown();
    }
    // The captions of a menu level, "-" for a line, "[x]" marking a checked item, "(off)" a disabled one.
    static std::vector<std::string> Captions(ui::TMenuItem* Items) {
        std::vector<std::string> r;
        for (int i = 0; i < Items->Count(); ++i) {
            ui::TMenuItem* it = Items->Items(i);
            r.push_back(it->Caption() + (it->Checked() ? "[x]" : "") + (it->Enabled() ? "" : "(off)"));
        }
        return r;
    }
    ui::TPopupMenu* BuildMenu() {
        ui::TPopupMenu* menu = nullptr;
        Grid->DefaultBuildIndicatorTitleMenu(menu);
        return menu;
    }
};

// ---------------------------------------------------------------------------------------------
// Style and center

TEST_F(GridCenterTest, EveryGridJoinsTheUnitsStyleAndCenterAndLeavesThemWhenFreed) {
    TDBGridEhStyle* style = CurrentGridStyle();
    TDBGridEhCenter* center = CurrentGridCenter();
    ASSERT_NE(style, nullptr);
    ASSERT_NE(center, nullptr);
    EXPECT_EQ(Grid->Style(), style);
    EXPECT_EQ(Grid->Center(), center);
    EXPECT_TRUE(style->HasGrid(Grid));
    EXPECT_TRUE(center->HasGrid(Grid));
    Grid->Free();
    EXPECT_FALSE(style->HasGrid(Grid));
    EXPECT_FALSE(center->HasGrid(Grid));
    // The pointer is nulled after Free so nothing later in the test or fixture uses the freed
    // grid.
    Grid = nullptr;
}

// Current style and center are restored at the end, because later tests read them from
// CurrentGridStyle and CurrentGridCenter.
TEST_F(GridCenterTest, FreeingAStyleOrCenterDetachesItsGridsAndClearsTheCurrentOne) {
    Show();
    TDBGridEhStyle* unitStyle = CurrentGridStyle();
    TDBGridEhCenter* unitCenter = CurrentGridCenter();
    auto* style = rtl::Create<TDBGridEhStyle>();
    auto* center = rtl::Create<TDBGridEhCenter>();
    // Setting a new style moves the grid out of the unit's style. Setting a new center does the
    // same with the unit's center.
    Grid->SetStyle(style);
    Grid->SetCenter(center);
    EXPECT_FALSE(unitStyle->HasGrid(Grid));
    EXPECT_TRUE(style->HasGrid(Grid));
    // Making the new objects current is what lets the test see that freeing them clears the
    // current pointers too.
    SetCurrentGridStyle(style);
    SetCurrentGridCenter(center);
    style->Free();
    center->Free();
    EXPECT_EQ(Grid->Style(), nullptr);
    EXPECT_EQ(Grid->Center(), nullptr);
    EXPECT_EQ(CurrentGridStyle(), nullptr);
    EXPECT_EQ(CurrentGridCenter(), nullptr);
    // Without a style the grid still paints by its own colour rules.
    Grid->Invalidate();
    Pump();
    // Restoring the unit's objects matters here: without it the current style and center stay null
    // for every test that follows.
    SetCurrentGridStyle(unitStyle);
    SetCurrentGridCenter(unitCenter);
}

// Counts each SystemColorsChanged call and can throw from it. This lets the test follow both the
// hidden window's dispatch and where an error from that dispatch goes.
class TCountingStyle : public TDBGridEhStyle {
    RTL_CLASS(TCountingStyle, TDBGridEhStyle)
public:
    void SystemColorsChanged() override {
        // The base runs first, so the style's own colour handling still happens before the count
        // and the optional throw.
        TDBGridEhStyle::SystemColorsChanged();
        ++Changes;
        if (Fail) throw rtl::Exception("colours");
    }
    int Changes = 0;
    bool Fail = false;
};

TEST_F(GridCenterTest, TheHiddenWindowRereadsTheColoursOnASystemColourChange) {
    auto* style = rtl::Create<TCountingStyle>();
    // The count is taken as a baseline because creating the style may already call
    // SystemColorsChanged. Only the increase from the message is checked.
    const int afterCreate = style->Changes;
    ASSERT_TRUE(ui::IsWindow(style->HiddenWindow()));
    ui::SendMessage(style->HiddenWindow(), ui::WM_SYSCOLORCHANGE);
    EXPECT_EQ(style->Changes, afterCreate + 1);
    EXPECT_EQ(style->ScreenNumColors(), -1);
    // Any other message to the hidden window leaves the count alone. Only WM_SYSCOLORCHANGE
    // reaches SystemColorsChanged.
    ui::SendMessage(style->HiddenWindow(), ui::WM_USER + 1);
    EXPECT_EQ(style->Changes, afterCreate + 1);
    // An error there reaches the application's handler, not the sender.
    style->Fail = true;
    {
        // The block limits the expected error to the one send that throws inside the style.
        testsupport::TExpectError colours("colours");
        EXPECT_NO_THROW(ui::SendMessage(style->HiddenWindow(), ui::WM_SYSCOLORCHANGE));
    }
    ASSERT_FALSE(ui::Application()->ShownMessages().empty());
    // The shown text has a full stop added: the thrown "colours" appears as "colours.".
    EXPECT_EQ(ui::Application()->ShownMessages().back(), "colours.");
    // The handle is read before Free because the style cannot be asked once it is gone. The window
    // is then checked as destroyed with it.
    const ui::HWND wnd = style->HiddenWindow();
    style->Free();
    EXPECT_FALSE(ui::IsWindow(wnd));
}

TEST_F(GridCenterTest, SortingAndFilteringGoThroughTheCenterHooks) {
    Show();
    int sorts = 0, filters = 0;
    // Each lambda adds one only when the hook is called for this grid, since the bool converts to
    // 0 or 1. A call for another grid would leave the count unchanged.
    CurrentGridCenter()->OnApplySorting = [&](TCustomDBGridEh* G) { sorts += G == Grid; };
    CurrentGridCenter()->OnApplyFilter = [&](TCustomDBGridEh* G) { filters += G == Grid; };
    Grid->DefaultApplySorting();
    Grid->DefaultApplyFilter();
    // The hooks are cleared before asserting. The center is shared with later tests, and the
    // lambdas capture this test's locals by reference.
    CurrentGridCenter()->OnApplySorting = nullptr;
    CurrentGridCenter()->OnApplyFilter = nullptr;
    EXPECT_EQ(sorts, 1);
    EXPECT_EQ(filters, 1);
}

// The grid's text searches (the find dialog's, the incremental search's) go through its center:
// its locate-text hook answers when set, else the generic search finds the cell.
TEST_F(GridCenterTest, TextSearchesGoThroughTheCenterHook) {
    Show();
    std::vector<std::string> asked;
    CurrentGridCenter()->OnLocateText = [&](TCustomDBGridEh* G, const WideString& FieldName, const AnsiString& Text,
                                            TLocateTextMatchTypeEh, TLocateTextDirectionEh, TLocateTextOptionsEh,
                                            TLocateTextTreeFindRangeEh Range) {
        // The range enum is printed as its integer, so lttInCurrentLevelEh shows up as 2 in
        // "Бор/name/2". A "?" would mark a call for some other grid.
        asked.push_back(Text + "/" + rtl::WideToAnsi(FieldName) + "/" + std::to_string(Range) + (G == Grid ? "" : "?"));
        return false;
    };
    // Starting at the first record, id 10, lets the test tell whether the search moved the
    // dataset.
    People.DS->First();
    const bool hooked =
        Grid->LocateText(u"name", Cyr("Бор"), lmtAnyPartEh, ltdAllEh, ltoCaseInsensitiveEh, lttInCurrentLevelEh);
    CurrentGridCenter()->OnLocateText = nullptr;
    EXPECT_FALSE(hooked);
    EXPECT_EQ(F("id")->AsInteger(), 10) << "the hook answered: nothing searched";
    EXPECT_EQ(asked, std::vector<std::string>{Cyr("Бор") + "/name/2"});
    // With the hook cleared, the grid searches itself and lands on the record with id 20, whose
    // name contains the text.
    EXPECT_TRUE(Grid->LocateText(u"name", Cyr("Бор"), lmtAnyPartEh, ltdAllEh, ltoCaseInsensitiveEh));
    EXPECT_EQ(F("id")->AsInteger(), 20);
}

// The find dialog opens through the center: a features object registered for the dataset's
// class brings its own, any other dataset gets the grid unit's dialog.
class TOwnFindDialog : public TDatasetFeaturesEh {
    // Records what ExecuteFindDialog receives, in place of showing a dialog, so the test can see
    // which path the center chose.
    RTL_CLASS(TOwnFindDialog, TDatasetFeaturesEh)
public:
    void ExecuteFindDialog(TCustomDBGridEh*, const AnsiString& Text, bool, const WideString& FieldName) override {
        Seen.push_back(Text + "/" + rtl::WideToAnsi(FieldName));
    }
    std::vector<std::string> Seen;
};

TEST_F(GridCenterTest, TheFindDialogOpensThroughTheCenter) {
    Show();
    std::vector<std::string> hooked;
    // FindDialogHook is global, so it is saved here and put back before the test ends.
    const TFindDialogHookEh saved = FindDialogHook;
    FindDialogHook = [&](TCustomDBGridEh*, const AnsiString& Text, const AnsiString&, bool) { hooked.push_back(Text); };
    // No features object is registered for the dataset's class yet, so the call goes to
    // FindDialogHook and records "a".
    Grid->OpenFindDialog("a", "name", false);
    auto* own = rtl::Create<TOwnFindDialog>();  // the registry owns it
    // Registration is by class name. From here on, the dataset's find dialog is the features
    // object's, and the hook does not see "b".
    RegisterDatasetFeaturesEh(People.DS->ClassName(), own);
    Grid->OpenFindDialog("b", "name", false);
    // Seen is copied before unregistering, since the registry owns the object.
    const std::vector<std::string> seen = own->Seen;
    UnregisterDatasetFeaturesEh(People.DS->ClassName());
    FindDialogHook = saved;
    EXPECT_EQ(hooked, std::vector<std::string>{"a"});
    EXPECT_EQ(seen, std::vector<std::string>{"b/name"});
}

// ---------------------------------------------------------------------------------------------
// Indicator-title menu

TEST_F(GridCenterTest, TheGlobalMenuListsTitledColumnsAndTheEditActions) {
    Show();
    // An empty caption drops the name column from the column list. The hidden born column stays in
    // the list, unchecked.
    Col(1)->Title()->SetCaption("");
    Col(2)->SetVisible(false);
    // Only copy and select all are allowed. Cut, paste and delete show disabled, and copy is
    // disabled too while nothing is selected.
    Grid->SetEditActions({geaCopyEh, geaSelectAllEh});
    ui::TPopupMenu* menu = BuildMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->Name(), "DBGridEhIndicatorTitlePopupMenu");
    EXPECT_EQ(Captions(menu->Items()), (std::vector<std::string>{"Visible columns", "Cut(off)", "Copy(off)",
                                                                 "Paste(off)", "Delete(off)", "Select All"}));
    ui::TMenuItem* columns = menu->Items()->Items(0);
    EXPECT_EQ(Captions(columns), (std::vector<std::string>{"id[x]", "born"}));
    // A column entry toggles its column; select all selects everything.
    columns->Items(1)->Click();
    EXPECT_TRUE(Col(2)->Visible());
    // Item 5 of the top level is Select All, after the columns entry and the four edit actions.
    menu->Items()->Items(5)->Click();
    EXPECT_EQ(Grid->SelectionType(), gstAll);
    // Built again, the copy is on now that something is selected; the shared items are reused.
    menu = BuildMenu();
    EXPECT_EQ(Captions(menu->Items())[2], "Copy");
    EXPECT_EQ(Captions(menu->Items()->Items(0)), (std::vector<std::string>{"id[x]", "born[x]"}));
}

TEST_F(GridCenterTest, TheDropdownMenuIsCopiedAfterTheGlobalItems) {
    Show();
    auto* own = rtl::Create<ui::TPopupMenu>(Form);
    int clicks = 0;
    // Each item's click handler bumps one shared counter. The test uses it to check that a copied
    // item still runs the original handler.
    for (const char* c : {"One", "Two", "Three"}) {
        auto* item = rtl::Create<ui::TMenuItem>(nullptr);
        item->SetCaption(c);
        item->OnClick = [&](rtl::TObject*) { ++clicks; };
        own->Items()->Add(item);
    }
    // Two is disabled so the copies can be seen keeping the Enabled state as "(off)".
    own->Items()->Items(1)->SetEnabled(false);
    Grid->IndicatorTitle()->SetDropdownMenu(own);
    Grid->SetEditActions({geaSelectAllEh});
    // The case table reads as follows. Without the global menu only the drop-down items appear.
    // With it, the center's flags decide the global items, and a separator divides them from the
    // drop-down items. With the flags empty there is neither global items nor separator.
    struct Case {
        bool Global;
        TDBGridEhIndicatorMenuItems Flags;
        std::vector<std::string> Expected;
    } cases[] = {
        {false, {}, {"One", "Two(off)", "Three"}},
        {true, {gimSelectAllEh}, {"Select All", "-", "One", "Two(off)", "Three"}},
        {true, {}, {"One", "Two(off)", "Three"}},
    };
    for (const Case& c : cases) {
        Grid->IndicatorTitle()->SetUseGlobalMenu(c.Global);
        CurrentGridCenter()->SetIndicatorMenuItems(c.Flags);
        ui::TPopupMenu* menu = BuildMenu();
        EXPECT_EQ(Captions(menu->Items()), c.Expected) << c.Global;
    }
    // The center is shared, so its full flag set is restored before the rest of the test.
    CurrentGridCenter()->SetIndicatorMenuItems(
        {gimVisibleColumnsEh, gimCutEh, gimCopyEh, gimPasteEh, gimDeleteEh, gimSelectAllEh});
    // Owner-drawing handlers, the help context and the accelerator settings come along.
    ui::TMenuItem* three = own->Items()->Items(2);
    int drawn = 0, measured = 0, advanced = 0;
    three->OnDrawItem = [&](rtl::TObject*, ui::TCanvas*, TRect, bool) { ++drawn; };
    three->OnAdvancedDrawItem = [&](rtl::TObject*, ui::TCanvas*, TRect, unsigned) { ++advanced; };
    three->OnMeasureItem = [&](rtl::TObject*, ui::TCanvas*, int&, int&) { ++measured; };
    three->HelpContext = 77;
    three->AutoHotkeys = ui::maManual;
    three->AutoLineReduction = ui::maAutomatic;
    // The image list is owned by the form. Freeing it later checks that both menu items drop their
    // reference.
    auto* images = ui::TCustomImageList::CreateSize(16, 16, Form);
    three->SetSubMenuImages(images);
    // The built menu holds a copy found by caption, not the drop-down's own item.
    ui::TMenuItem* copy = BuildMenu()->Items()->Find("Three");
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, three);
    int w = 0, h = 0;
    // Each call on the copy reaches one of the original lambdas, so together they bump the three
    // counters to a sum of 3.
    copy->OnDrawItem(copy, nullptr, TRect{}, false);
    copy->OnAdvancedDrawItem(copy, nullptr, TRect{}, 0);
    copy->OnMeasureItem(copy, nullptr, w, h);
    EXPECT_EQ(drawn + advanced + measured, 3);
    EXPECT_EQ(copy->HelpContext, 77);
    EXPECT_EQ(copy->AutoHotkeys, ui::maManual);
    EXPECT_EQ(copy->AutoLineReduction, ui::maAutomatic);
    EXPECT_EQ(copy->SubMenuImages(), images);
    images->Free();
    EXPECT_EQ(copy->SubMenuImages(), nullptr);
    EXPECT_EQ(three->SubMenuImages(), nullptr);
    // Clicking the copied One runs One's original OnClick, so the counter goes from 0 to 1.
    BuildMenu()->Items()->Find("One")->Click();
    EXPECT_EQ(clicks, 1);
    // The grid lets go of a menu that is freed.
    own->Free();
    EXPECT_EQ(Grid->IndicatorTitle()->DropdownMenu(), nullptr);
}

TEST_F(GridCenterTest, APressOnTheIndicatorTitleOpensTheMenuBelowItOrSelectsAll) {
    Show();
    // dgMultiSelect is added to the existing options rather than replacing them.
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgMultiSelect});
    Grid->SetEditActions({geaSelectAllEh});
    Grid->SetFocus();
    Pump();
    // Cell (0, 0) is the indicator title, where the indicator column meets the title row.
    const TRect title = Grid->SingleCellRect(0, 0);
    auto press = [&] {
        // The double-click state is reset so each press is taken as a single click, even when
        // presses follow quickly.
        ui::ResetDoubleClick();
        ui::MouseInput(ui::WM_LBUTTONDOWN, At(Grid, title.Left + 2, title.Top + 2));
        ui::MouseInput(ui::WM_LBUTTONUP, At(Grid, title.Left + 2, title.Top + 2));
        Pump();
    };
    // Without a title button: everything selected, then the selection cleared.
    press();
    EXPECT_EQ(Grid->SelectionType(), gstAll);
    press();
    EXPECT_EQ(Grid->SelectionType(), gstNon);

    std::vector<TPoint> shown;
    bool pressedWhileShown = false;
    // The presenter stands in for showing the menu. It records the screen point and whether the
    // title reads pressed at that moment, then answers as if Select All had been chosen.
    ui::TPopupMenu::SetPresenter([&](ui::TPopupMenu* Menu, TPoint P) -> ui::TMenuItem* {
        shown.push_back(P);
        pressedWhileShown = Grid->IndicatorTitlePressed();
        return Menu->Items()->Find("Select All");
    });
    Grid->IndicatorTitle()->SetTitleButton(true);
    press();
    ASSERT_EQ(shown.size(), 1u);
    // The menu opens at the title cell's bottom-left corner, turned into screen coordinates.
    EXPECT_EQ(shown[0], Grid->ClientToScreen(TPoint{title.Left, title.Bottom}));
    EXPECT_TRUE(pressedWhileShown);
    EXPECT_FALSE(Grid->IndicatorTitlePressed());
    EXPECT_EQ(Grid->SelectionType(), gstAll);

    // A handler of the grid takes the press instead.
    int handled = 0;
    // The handler is checked for the indicator column and for a point 2, 2 from the cell's
    // top-left, the same offset the press uses.
    Grid->OnIndicatorTitleMouseDown = [&](TCustomGridEh*, TGridCoord Cell, ui::TMouseButton, ui::TShiftState, int X,
                                          int Y) {
        ++handled;
        EXPECT_EQ(Cell.X, 0);
        EXPECT_EQ(X, 2);
        EXPECT_EQ(Y, 2);
    };
    press();
    EXPECT_EQ(handled, 1);
    // The count is still one, so a grid handler that takes the press stops the menu from opening.
    EXPECT_EQ(shown.size(), 1u);
}

// The press that closes the menu over its title is left queued for the grid; taken as a new
// press it would open the menu at once again.
TEST_F(GridCenterTest, ThePressThatClosesTheIndicatorTitleMenuDoesNotReopenIt) {
    Show();
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgMultiSelect});
    Grid->SetEditActions({geaSelectAllEh});
    Grid->IndicatorTitle()->SetTitleButton(true);
    Grid->SetFocus();
    Pump();
    const TRect title = Grid->SingleCellRect(0, 0);
    int shown = 0;
    // On its first showing the presenter queues a button-down on the title, which is what a click
    // that closes the menu would leave. It returns null, meaning nothing was chosen.
    ui::TPopupMenu::SetPresenter([&](ui::TPopupMenu*, TPoint) -> ui::TMenuItem* {
        if (++shown == 1) {
            ui::ResetDoubleClick();
            ui::MouseInput(ui::WM_LBUTTONDOWN, At(Grid, title.Left + 2, title.Top + 2));
        }
        return nullptr;
    });
    ui::ResetDoubleClick();
    ui::MouseInput(ui::WM_LBUTTONDOWN, At(Grid, title.Left + 2, title.Top + 2));
    Pump();
    ui::MouseInput(ui::WM_LBUTTONUP, At(Grid, title.Left + 2, title.Top + 2));
    Pump();
    // The queued press did not bring the menu back, and the grid ends with no press or mouse state
    // left over.
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(Grid->IndicatorTitlePressed());
    EXPECT_EQ(Grid->MouseState(), msNoneEh);
}

// ---------------------------------------------------------------------------------------------
// External scroll bars

TEST_F(GridCenterTest, AnExternalVerticalBarShowsTheRecordsAndScrollsTheDataset) {
    Show();
    auto* bar = AttachVertBar();
    // Sequenced, the three records all in view: the page spans 1..3, the window's own bar stays
    // hidden.
    const int page = Grid->VisibleDataRowCount();
    ASSERT_EQ(page, 3);
    EXPECT_EQ(bar->Min(), 1);
    EXPECT_EQ(bar->Max(), 3);
    EXPECT_EQ(bar->PageSize(), page);
    EXPECT_EQ(bar->Position(), 1);
    EXPECT_FALSE(Grid->ScrollBarVisible(ui::SB_VERT));
    EXPECT_TRUE(Grid->VertScrollBar()->IsShowing());
    // Scrolling to the bottom moves the dataset to record 3, and the bar's position follows it.
    bar->Scroll(ui::TScrollCode::scBottom);
    Pump();
    EXPECT_EQ(People.DS->RecNo(), 3);
    EXPECT_EQ(bar->Position(), 3);
    // CN_VSCROLL with SB_TOP is sent straight to the bar, and the dataset goes back to record 1.
    bar->Perform(ui::CN_VSCROLL, ui::SB_TOP, 0);
    EXPECT_EQ(People.DS->RecNo(), 1);
    // Hidden with the settings.
    Grid->VertScrollBar()->SetVisible(false);
    EXPECT_FALSE(bar->Visible());
    EXPECT_FALSE(Grid->VertScrollBar()->IsShowing());

    // A second grid cannot take the same bar; the first keeps it.
    auto* other = rtl::Create<TDBGridEh>(Form);
    other->SetParent(Form);
    // The bar is named so the error text can carry its name: "Possible Bar already attached to the
    // other control.".
    bar->SetName("Bar");
    try {
        other->VertScrollBar()->SetExtScrollBar(bar);
        FAIL() << "attached twice";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), "Possible Bar already attached to the other control.");
    }
    EXPECT_EQ(other->VertScrollBar()->ExtScrollBar(), nullptr);
    EXPECT_EQ(Grid->VertScrollBar()->ExtScrollBar(), bar);
    // Freed, the bar leaves the grid.
    bar->Free();
    EXPECT_EQ(Grid->VertScrollBar()->ExtScrollBar(), nullptr);
}

TEST_F(GridCenterTest, AnExternalHorizontalBarFollowsTheLeftColumnOnA127Scale) {
    Show({u"id", u"name", u"born", u"cid", u"flag", u"city"});
    // Six 90-pixel columns are wider than the grid, which gives it something to scroll
    // horizontally.
    for (int i = 0; i < Grid->Columns()->Count(); ++i) Col(i)->SetWidth(90);
    auto* bar = rtl::Create<ui::TScrollBar>(Form);
    bar->SetParent(Form);
    ASSERT_EQ(Grid->ScrollBars(), ui::TScrollStyle::ssHorizontal);
    Grid->HorzScrollBar()->SetExtScrollBar(bar);
    // Once an external bar is attached, the window's own horizontal bar is turned off, and
    // detaching at the end turns it back on.
    EXPECT_EQ(Grid->ScrollBars(), ui::TScrollStyle::ssNone) << "the window shows no second bar";
    Grid->UpdateExtHorzScrollBar();
    // The bar's range is fixed at 0..127 whatever the column count. The left column is mapped onto
    // that scale.
    EXPECT_EQ(bar->Min(), 0);
    EXPECT_EQ(bar->Max(), 127);
    EXPECT_EQ(bar->Position(), 0);
    EXPECT_GT(bar->PageSize(), 0);
    bar->Scroll(ui::TScrollCode::scBottom);
    Pump();
    EXPECT_GT(Grid->LeftCol(), Grid->FixedCols());
    EXPECT_EQ(bar->Position(), 127);
    // With every column in view there is nothing to scroll.
    for (int i = 0; i < Grid->Columns()->Count(); ++i) Col(i)->SetWidth(20);
    Grid->UpdateExtHorzScrollBar();
    EXPECT_EQ(bar->Max(), 0);
    Grid->HorzScrollBar()->SetExtScrollBar(nullptr);
    EXPECT_EQ(Grid->ScrollBars(), ui::TScrollStyle::ssHorizontal);
}

// ---------------------------------------------------------------------------------------------
// Layout

TEST_F(GridCenterTest, MultiLevelTitlesTakeTheHeightOfTheirLevels) {
    Show({u"id", u"name", u"born"});
    // The expected title height is built from the title font's line height and the grid's vertical
    // title margin.
    const int line = MeasureMetrics(Grid, Grid->TitleFont()).tmHeight;
    const int margin = Grid->VTitleMargin();
    Col(0)->Title()->SetCaption("Person|Id");
    Col(1)->Title()->SetCaption("Person|Name");
    Col(2)->Title()->SetCaption("Born");
    Grid->SetUseMultiTitle(true);
    // Two levels of one line each over id and name; "Born" spans both.
    EXPECT_EQ(Grid->TitleRowHeight(), 2 * (line + margin) - 1);
    THeadTreeNode* root = Grid->TitleRoot();
    THeadTreeNode* group = root->FirstChild;
    ASSERT_NE(group->FirstChild, nullptr);
    EXPECT_EQ(group->CellHeight, line + margin);
    EXPECT_EQ(group->FirstChild->CellHeight, line + margin);
    // The Born leaf spans both levels, so its cell height is the sum of two levels without the
    // pixel taken off.
    EXPECT_EQ(Grid->LeafFieldArr()[2]->CellHeight, 2 * (line + margin));
    // A caption wider than its column wraps onto more lines.
    Col(2)->SetWidth(30);
    Col(2)->Title()->SetCaption("Born on the day of");
    const int wrapped = Grid->TitleRowHeight();
    EXPECT_GT(wrapped, 2 * (line + margin) - 1);
    // A wrapped title is still a whole number of lines plus the margin, less one pixel. So
    // wrapped+1-margin divides exactly by the line height.
    EXPECT_EQ((wrapped + 1 - margin) % line, 0);
    // Without dghFixed3D three pixels come off instead of one.
    Grid->SetOptionsEh(Grid->OptionsEh() - TDBGridEhOptions{dghFixed3D});
    // Two more pixels come off, making three in all, when dghFixed3D is removed.
    EXPECT_EQ(Grid->TitleRowHeight(), wrapped - 2);
}

TEST_F(GridCenterTest, SizingADataRowSetsTheHeightOfEveryDataRow) {
    Show();
    Grid->SetRowSizingAllowed(true);
    Grid->SetFocus();
    Pump();
    const int before = Grid->DefaultDataRowHeight();
    // Rows are sized on the indicator column.
    const TRect r = Grid->SingleCellRect(0, Grid->TitleRowCount());
    ui::ResetDoubleClick();
    // The button goes down on the bottom edge three pixels into the cell. It is dragged ten pixels
    // lower and released there.
    ui::MouseInput(ui::WM_LBUTTONDOWN, At(Grid, r.Left + 3, r.Bottom));
    ui::MouseInput(ui::WM_MOUSEMOVE, At(Grid, r.Left + 3, r.Bottom + 10));
    ui::MouseInput(ui::WM_LBUTTONUP, At(Grid, r.Left + 3, r.Bottom + 10));
    Pump();
    EXPECT_EQ(Grid->RowLines(), 0);
    EXPECT_GT(Grid->RowHeight(), before);
    EXPECT_EQ(Grid->DefaultDataRowHeight(), Grid->RowHeight());
    // Every data row after the title rows must have taken the new height, not only the row that
    // was dragged.
    for (int row = Grid->TitleRowCount(); row < Grid->RowCount(); ++row)
        EXPECT_EQ(Grid->RowHeights(row), Grid->RowHeight()) << row;
}

TEST_F(GridCenterTest, AFlatGridDrawsItsOwnOnePixelBorder) {
    Show();
    struct Case {
        bool Flat, Ctl3D;
        ui::TBorderStyle Border;
        int BorderWidth, ClientInset;
    } cases[] = {
        {true, true, ui::TBorderStyle::bsSingle, 1, 1},
        {true, true, ui::TBorderStyle::bsNone, 0, 0},
        {false, true, ui::TBorderStyle::bsSingle, 0, 2},
        {true, false, ui::TBorderStyle::bsSingle, 0, 1},
    };
    for (const Case& c : cases) {
        Grid->SetFlat(c.Flat);
        Grid->SetCtl3D(c.Ctl3D);
        Grid->SetBorderStyle(c.Border);
        Pump();
        EXPECT_EQ(Grid->BorderWidth(), c.BorderWidth) << c.Flat << c.Ctl3D;
        EXPECT_EQ(Grid->ClientWidth(),
                  Grid->Width() - 2 * c.ClientInset - (Grid->ScrollBarVisible(ui::SB_VERT) ? 17 : 0))
            << c.Flat << c.Ctl3D;
        // WS_CLIPCHILDREN is expected for every case of the table.
        EXPECT_TRUE(Grid->WindowParams().Style & ui::WS_CLIPCHILDREN);
    }
    // The cell text margin follows Flat.
    Grid->SetFlat(false);
    const int deep = Grid->TitleRowHeight();
    Grid->SetFlat(true);
    // A flat grid's title row is two pixels shorter than a non-flat one's.
    EXPECT_EQ(Grid->TitleRowHeight(), deep - 2);
}

// The one pixel a flat grid keeps round its client is painted as a sunken line when the window
// frame is painted: shadow at the top and left, highlight at the bottom and right, round the
// whole window.
TEST_F(GridCenterTest, AFlatGridPaintsItsBorderSunkenWithTheFrame) {
    Show();
    // The form paints on a recording surface, which lets the test inspect each fill the grid made.
    auto* surface = static_cast<ui::TRecordingSurface*>(Form->Surface());
    struct Case {
        bool Flat, Ctl3D;
        ui::TBorderStyle Border;
        bool Sunken;
    } cases[] = {
        {true, true, ui::TBorderStyle::bsSingle, true},
        {true, true, ui::TBorderStyle::bsNone, false},
        {true, false, ui::TBorderStyle::bsSingle, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Flat << c.Ctl3D << int(c.Border));
        Grid->SetFlat(c.Flat);
        Grid->SetCtl3D(c.Ctl3D);
        Grid->SetBorderStyle(c.Border);
        Pump();
        // The window on the form's surface, which starts at the form's client.
        const TRect win{Grid->Left(), Grid->Top(), Grid->Left() + Grid->Width(), Grid->Top() + Grid->Height()};
        surface->Clear();
        // WM_NCPAINT with wParam 1 asks for the whole frame to be painted.
        Grid->Perform(ui::WM_NCPAINT, 1, 0);
        // The last colour each side of the window got as a one-pixel line.
        auto side = [&](const TRect& Line) {
            ui::TColorRef color = ui::ColorToRGB(ui::clNone);
            bool found = false;
            for (const ui::TDrawRecord& r : surface->Records())
                if (r.Op == ui::TDrawOp::FillRect && r.Rect == Line) {
                    color = ui::ColorToRGB(r.Color);
                    found = true;
                }
            return found ? color : ui::ColorToRGB(ui::clNone);
        };
        const ui::TColorRef shadow = ui::ColorToRGB(ui::clBtnShadow), light = ui::ColorToRGB(ui::clBtnHighlight);
        const ui::TColorRef top = side(TRect{win.Left, win.Top, win.Right, win.Top + 1});
        const ui::TColorRef left = side(TRect{win.Left, win.Top, win.Left + 1, win.Bottom});
        const ui::TColorRef bottom = side(TRect{win.Left, win.Bottom - 1, win.Right, win.Bottom});
        const ui::TColorRef right = side(TRect{win.Right - 1, win.Top, win.Right, win.Bottom});
        if (c.Sunken) {
            EXPECT_EQ(top, shadow);
            EXPECT_EQ(left, shadow);
            EXPECT_EQ(bottom, light);
            EXPECT_EQ(right, light);
        } else {
            EXPECT_NE(top, shadow);
            EXPECT_NE(bottom, light);
        }
    }
}

TEST_F(GridCenterTest, ScalingKeepsTheSumOfTheColumnWidths) {
    Show();
    Col(0)->SetWidth(33);
    Col(1)->SetWidth(33);
    Col(2)->SetWidth(34);
    Col(1)->Font()->SetSize(10);
    Col(2)->Footer()->Font()->SetSize(6);
    Col(2)->Footers()->Add()->Font()->SetSize(4);
    Grid->SetParentFont(false);
    Grid->TitleFont()->SetSize(8);
    Grid->Font()->SetSize(8);
    // The scale is 3/2: fonts 10, 8, 6 and 4 become 15, 12, 9 and 6.
    Grid->ChangeScale(3, 2);
    // Running sums 33, 66, 100 scale to 50, 99, 150.
    EXPECT_EQ(Col(0)->Width(), 50);
    EXPECT_EQ(Col(1)->Width(), 49);
    EXPECT_EQ(Col(2)->Width(), 51);
    EXPECT_EQ(Col(1)->Font()->Size(), 15);
    EXPECT_EQ(Grid->TitleFont()->Size(), 12);
    EXPECT_EQ(Grid->Font()->Size(), 12);
    // Footer fonts of their own scale too.
    EXPECT_EQ(Col(2)->Footer()->Font()->Size(), 9);
    EXPECT_EQ(Col(2)->Footers()->Items(0)->Font()->Size(), 6);
    // A 2/2 ratio leaves the widths as they are.
    Grid->ChangeScale(2, 2);
    EXPECT_EQ(Col(0)->Width(), 50);
}

TEST_F(GridCenterTest, WidthOptimisationMakesRoomForTheFooters) {
    Show({u"id"});
    Grid->SetFooterRowCount(1);
    const AnsiString total = "Total of everything here";
    // Every footer cell shows the same fixed text, so the fitted width depends only on measuring
    // that text.
    Grid->OnGetFooterParams = [&](rtl::TObject*, int, int, TColumnEh*, ui::TFont*, ui::TColor&, TAlignment&,
                                  TGridDrawState, AnsiString& Text) { Text = total; };
    Grid->FitColumnWidth(Col(0));
    // The fitted width is the footer text's width plus five pixels.
    EXPECT_EQ(Col(0)->Width(), MeasureText(Grid, Grid->FooterFont(), total).cx + 5);
    // A footer with a font of its own is measured in it, as it is painted.
    ui::TFont* own = Col(0)->Footer()->Font();
    // The footer's own font is set to twice the grid's footer size so the two measurements differ.
    own->SetSize(Grid->FooterFont()->Size() * 2);
    Grid->FitColumnWidth(Col(0));
    EXPECT_EQ(Col(0)->Width(), MeasureText(Grid, own, total).cx + 5);
    // In rows of several lines a wrapping footer asks only for its longest line in the column.
    Grid->SetRowLines(3);
    Col(0)->Footer()->SetWordWrap(true);
    Col(0)->SetWidth(90);
    Grid->FitColumnWidth(Col(0));
    // With three lines per row and word wrap on, the column shrinks to the longest word,
    // "everything", plus five.
    EXPECT_EQ(Col(0)->Width(), MeasureText(Grid, own, "everything").cx + 5) << "its longest word";
    EXPECT_LT(Col(0)->Width(), MeasureText(Grid, own, total).cx + 5);
}


TEST_F(GridCenterTest, TheIndicatorTitleIsDrawnPressedWhileItsMenuIsOpen) {
    Show();
    auto* surface = static_cast<ui::TRecordingSurface*>(Form->Surface());
    TRect cell = Grid->SingleCellRect(0, 0);
    // The cell rectangle is moved by the grid's client origin on the form, because the surface
    // records form coordinates.
    const TPoint o = Grid->ClientToParent(TPoint{0, 0}, Form);
    cell.Offset(o.X, o.Y);
    // What is drawn inside the title cell, and where the drop-down sign starts.
    struct TLook {
        std::vector<std::string> Ops;
        TPoint Sign{-1, -1};
    };
    // Repaints synchronously and keeps the records that fall inside the title cell. Point-based
    // records are judged by their first point.
    auto look = [&] {
        surface->Clear();
        Grid->Invalidate();
        Grid->UpdateWindow();
        TLook l;
        for (const ui::TDrawRecord& r : surface->Records()) {
            const TRect& b = r.Rect;
            const bool inCell =
                b.Left >= cell.Left && b.Right <= cell.Right && b.Top >= cell.Top && b.Bottom <= cell.Bottom;
            if (!inCell && r.Points.empty()) continue;
            if (!r.Points.empty() && !(r.Points[0].X >= cell.Left && r.Points[0].X <= cell.Right &&
                                       r.Points[0].Y >= cell.Top && r.Points[0].Y <= cell.Bottom))
                continue;
            // Each record's op, top-left, brush and pen colour form a signature, which lets two
            // paints be compared as whole lists.
            l.Ops.push_back(std::to_string(static_cast<int>(r.Op)) + ":" + std::to_string(b.Left) + "," +
                            std::to_string(b.Top) + ":" + std::to_string(r.Brush.Color) + ":" +
                            std::to_string(r.Pen.Color));
            // The sign's bottom row is drawn in the dark shadow colour, which the frame does not use.
            if (r.Op == ui::TDrawOp::PolyPolyline &&
                static_cast<ui::TColorRef>(r.Pen.Color) == ui::ColorToRGB(ui::cl3DDkShadow))
                for (const TPoint& p : r.Points)
                    if (l.Sign.X < 0 || p.Y < l.Sign.Y || (p.Y == l.Sign.Y && p.X < l.Sign.X)) l.Sign = p;
        }
        return l;
    };
    Grid->IndicatorTitle()->SetShowDropDownSign(true);
    Grid->IndicatorTitle()->SetTitleButton(true);
    const TLook up = look();
    ASSERT_GE(up.Sign.X, 0) << "the drop-down sign is drawn";
    TLook down;
    // The presenter runs while the menu is open, so the look it captures is the title drawn in its
    // pressed state.
    ui::TPopupMenu::SetPresenter([&](ui::TPopupMenu*, TPoint) -> ui::TMenuItem* {
        down = look();
        return nullptr;
    });
    const TRect title = Grid->SingleCellRect(0, 0);
    ui::MouseInput(ui::WM_LBUTTONDOWN, At(Grid, title.Left + 2, title.Top + 2));
    ui::MouseInput(ui::WM_LBUTTONUP, At(Grid, title.Left + 2, title.Top + 2));
    Pump();
    EXPECT_NE(down.Ops, up.Ops) << "pressed looks different";
    // The sign's box loses two pixels at its top and left: the centred sign moves by one.
    EXPECT_EQ(down.Sign.X, up.Sign.X + 1);
    EXPECT_EQ(down.Sign.Y, up.Sign.Y + 1);
    // After the menu closes, the paint matches the unpressed one again.
    EXPECT_EQ(look().Ops, up.Ops) << "released looks as before";
}

}  // namespace
}  // namespace gridtest
