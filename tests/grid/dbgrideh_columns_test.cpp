// Columns: defaultable properties, widths, titles and column defaults.
#include <gtest/gtest.h>

#include <memory>

#include "controls/grid/DBLookupGridsEh.h"
#include "dbgrid_fixture.h"

namespace gridtest {
namespace {

using ColumnTest = DBGridTest;

// Measures a "0" of no width in the font named "Zero".
class TZeroDigitSurface : public ui::TRecordingSurface {
public:
    // Asks the base surface for the extent, then sets the width to zero for any font named "Zero".
    // This lets a test make the digit "0" measure nothing.
    ui::TSize TextExtent(std::string_view Text, const ui::TFontData& Font) override {
        ui::TSize s = ui::TRecordingSurface::TextExtent(Text, Font);
        if (Font.Name == "Zero") s.cx = 0;
        return s;
    }
};

// Each property follows a source until the column is given its own value. The sources are the
// grid, the grid's column defaults, or the field.
TEST_F(ColumnTest, UnassignedPropertiesFollowTheirSourceUntilAssigned) {
    Bind({u"id", u"name"});
    TColumnEh* c = Col(0);
    Grid->SetColor(ui::clYellow);
    EXPECT_EQ(c->Color(), ui::clYellow);
    // A colour given to the column is kept when the grid's colour changes. RestoreDefaults drops
    // it, and the column follows the grid again.
    c->SetColor(ui::clRed);
    Grid->SetColor(ui::clAqua);
    EXPECT_EQ(c->Color(), ui::clRed);
    c->RestoreDefaults();
    EXPECT_EQ(c->Color(), ui::clAqua);

    // Column defaults, then the column's own value.
    EXPECT_FALSE(c->AlwaysShowEditButton());
    // A column with no value of its own reads the grid's ColumnDefValues. Giving it false
    // afterwards overrides a default of true.
    Grid->ColumnDefValues()->SetAlwaysShowEditButton(true);
    EXPECT_TRUE(c->AlwaysShowEditButton());
    c->SetAlwaysShowEditButton(false);
    EXPECT_FALSE(c->AlwaysShowEditButton());
    Grid->ColumnDefValues()->SetLayout(editors::tlCenter);
    EXPECT_EQ(c->Layout(), editors::tlCenter);

    // The field's values.
    EXPECT_EQ(c->Alignment(), F("id")->Alignment());
    F("id")->SetAlignment(db::taCenter);
    EXPECT_EQ(c->Alignment(), db::taCenter);
    EXPECT_FALSE(c->ReadOnly());
    F("id")->SetReadOnly(true);
    EXPECT_TRUE(c->ReadOnly());
    F("id")->SetReadOnly(false);
    // With the field writable again, a read-only grid still makes the column read-only. A column
    // given false explicitly overrides the read-only grid.
    Grid->SetReadOnly(true);
    EXPECT_TRUE(c->ReadOnly());
    c->SetReadOnly(false);
    EXPECT_FALSE(c->ReadOnly());
    // The two columns start with different WordWrap values, Col(1) on and Col(0) off. Neither was
    // given a value.
    EXPECT_TRUE(Col(1)->WordWrap());
    EXPECT_FALSE(c->WordWrap());

    // The font follows the grid's until changed.
    Grid->Font()->SetHeight(-15);
    EXPECT_EQ(c->Font()->Height(), -15);
    // Changing a property of the column's own font directly pins that font. It then ignores the
    // grid's later change and is flagged cvFont.
    c->Font()->SetHeight(-20);
    Grid->Font()->SetHeight(-12);
    EXPECT_EQ(c->Font()->Height(), -20);
    EXPECT_TRUE(c->AssignedValues().Contains(cvFont));
}

TEST_F(ColumnTest, TitlesFollowFieldsAndColumnDefaults) {
    Bind({u"id", u"name"});
    TColumnTitleEh* t = Col(1)->Title();
    // By default the caption is the field's display label, which starts out as the field name. A
    // given caption overrides it, and RestoreDefaults falls back to the label.
    EXPECT_EQ(t->Caption(), "name");
    F("name")->SetDisplayLabel(rtl::AnsiToWide(Cyr("Имя")));
    EXPECT_EQ(t->Caption(), Cyr("Имя"));
    t->SetCaption("N");
    EXPECT_EQ(t->Caption(), "N");
    t->RestoreDefaults();
    EXPECT_EQ(t->Caption(), Cyr("Имя"));

    EXPECT_EQ(t->Alignment(), db::taLeftJustify);
    // Turning on multi-titles changes the title's default alignment to centre, and turning them
    // off restores left alignment.
    Grid->SetUseMultiTitle(true);
    EXPECT_EQ(t->Alignment(), db::taCenter);
    Grid->SetUseMultiTitle(false);
    EXPECT_EQ(t->Alignment(), db::taLeftJustify);
    // The title colour is chosen in this order: the grid's FixedColor, then the column defaults'
    // title colour, then the title's own colour.
    EXPECT_EQ(t->Color(), Grid->FixedColor());
    Grid->ColumnDefValues()->Title()->SetColor(ui::clRed);
    EXPECT_EQ(t->Color(), ui::clRed);
    t->SetColor(ui::clBlue);
    EXPECT_EQ(t->Color(), ui::clBlue);
    EXPECT_EQ(t->Font()->Height(), Grid->TitleFont()->Height());
    Grid->TitleFont()->SetHeight(-17);
    EXPECT_EQ(t->Font()->Height(), -17);

    // A column without a field shows its field name.
    Grid->Columns()->Add()->SetFieldName(u"nothing");
    EXPECT_EQ(Col(2)->Field(), nullptr);
    EXPECT_EQ(Col(2)->Title()->Caption(), "nothing");
}

// Assigning another grid's column defaults copies end ellipsis and title colour, and flags the
// title colour as assigned. Layout, HighlightRequired and footer tooltips are not copied.
TEST_F(ColumnTest, ColumnDefaultsAssignLeavesLayoutHighlightAndFooter) {
    Bind({u"id"});
    auto* other = rtl::Create<TDBGridEh>(Form);
    TColumnDefValuesEh* d = other->ColumnDefValues();
    d->SetLayout(editors::tlBottom);
    d->SetHighlightRequired(true);
    d->Footer()->SetToolTips(true);
    d->SetEndEllipsis(true);
    d->Title()->SetColor(ui::clRed);
    Grid->SetColumnDefValues(d);
    EXPECT_EQ(Grid->ColumnDefValues()->Layout(), editors::tlTop);
    EXPECT_FALSE(Grid->ColumnDefValues()->HighlightRequired());
    EXPECT_FALSE(Grid->ColumnDefValues()->Footer()->ToolTips());
    EXPECT_TRUE(Grid->ColumnDefValues()->EndEllipsis());
    EXPECT_EQ(Grid->ColumnDefValues()->Title()->Color(), ui::clRed);
    EXPECT_TRUE(Grid->ColumnDefValues()->Title()->ColorAssigned());
}

// A default column, as opposed to a persistent one, writes alignment, read-only and caption into
// the field itself. The column's assigned flags stay clear.
TEST_F(ColumnTest, DefaultColumnsWriteAlignmentReadOnlyAndCaptionThroughToTheField) {
    Grid->SetDataSource(Src);
    TColumnEh* c = Grid->Columns()->AddDefaultColumn();
    c->SetField(F("name"));
    ASSERT_TRUE(c->IsDefaultColumn());
    ASSERT_FALSE(Grid->Columns()->HasPersistentColumns());
    c->SetAlignment(db::taRightJustify);
    EXPECT_EQ(F("name")->Alignment(), db::taRightJustify);
    EXPECT_FALSE(c->AssignedValues().Contains(cvAlignment));
    c->SetReadOnly(true);
    EXPECT_TRUE(F("name")->ReadOnly());
    EXPECT_FALSE(c->AssignedValues().Contains(cvReadOnly));
    c->Title()->SetCaption("Label");
    EXPECT_EQ(F("name")->DisplayLabel(), u"Label");
    EXPECT_FALSE(c->AssignedValues().Contains(cvTitleCaption));
    // Another field restores every default.
    c->SetColor(ui::clRed);
    // Switching the field clears the colour given earlier. A null field leaves an empty field
    // name.
    c->SetField(F("id"));
    EXPECT_EQ(c->FieldName(), u"id");
    EXPECT_FALSE(c->AssignedValues().Contains(cvColor));
    c->SetField(nullptr);
    EXPECT_EQ(c->FieldName(), u"");
}

TEST_F(ColumnTest, WidthsAreClippedAndMinusOneIgnored) {
    Bind({u"name"});
    TColumnEh* c = Col(0);
    const int defaultWidth = c->Width();
    const int zero = ui::FixedTextExtent("0", c->Font()->Data()).cx;
    // The default width is the width of "0" times the field's DisplayWidth, plus 4. For example, a
    // digit 7 wide with DisplayWidth 10 gives 74.
    EXPECT_EQ(defaultWidth, zero * F("name")->DisplayWidth() + 4);
    // A width of -1 is ignored. The width and the unassigned state stay as they were.
    c->SetWidth(-1);
    EXPECT_EQ(c->Width(), defaultWidth);
    EXPECT_FALSE(c->AssignedValues().Contains(cvWidth));
    // Worked through: max 100 turns 150 into 100. Min 20 raises 5 to 20. Min 40 then raises the
    // current 20 to 40.
    c->SetMaxWidth(100);
    c->SetWidth(150);
    EXPECT_EQ(c->Width(), 100);
    c->SetMinWidth(20);
    c->SetWidth(5);
    EXPECT_EQ(c->Width(), 20);
    c->SetMinWidth(40);
    EXPECT_EQ(c->Width(), 40);
    // The minimum wins over a smaller maximum.
    c->SetMaxWidth(30);
    EXPECT_EQ(c->Width(), 40);
    // With the minimum gone, 35 is clamped to the maximum of 30.
    c->SetMinWidth(0);
    c->SetWidth(35);
    EXPECT_EQ(c->Width(), 30);
    // The grid shows the column's width.
    EXPECT_EQ(Grid->ColWidths(Grid->DataToGridCol(0)), 30);
    c->SetVisible(false);
    EXPECT_EQ(Grid->ColWidths(Grid->DataToGridCol(0)), -1);
}

// For a default column, setting the width recomputes the field's DisplayWidth as (width - 4) /
// digit width, so zero*5+4 gives 5. When the digit has no width, DisplayWidth is left at 5 but the
// width itself is still taken.
TEST_F(ColumnTest, DefaultColumnWidthSetsTheDisplayWidthUnlessTheDigitHasNoWidth) {
    Grid->SetDataSource(Src);
    Form->Show();
    Pump();
    // The measuring surface is swapped in after the form is shown, so fonts named "Zero" measure
    // "0" as 0 from here on.
    Form->SetSurface(std::make_unique<TZeroDigitSurface>());
    TColumnEh* c = Grid->Columns()->AddDefaultColumn();
    c->SetField(F("name"));
    const int zero = ui::FixedTextExtent("0", c->Font()->Data()).cx;
    c->SetWidth(zero * 5 + 4);
    EXPECT_EQ(F("name")->DisplayWidth(), 5);
    Grid->Font()->SetName("Zero");
    ASSERT_EQ(c->Font()->Name(), "Zero");
    c->SetWidth(200);
    EXPECT_EQ(F("name")->DisplayWidth(), 5);
    EXPECT_EQ(c->Width(), 200);
}

TEST_F(ColumnTest, FitWidthsKeepTheirValueWhenTheGridWidthIsZero) {
    // Without column lines, a hidden column's grid width is 0 rather than -1, which is the case
    // under test.
    Grid->SetOptions(Grid->Options() - TDBGridOptions{dgColLines});
    Bind({u"id", u"name", u"born"});
    Grid->SetAutoFitColWidths(true);
    for (int i = 0; i < 3; ++i) Col(i)->SetFitWidth(100);
    // A hidden column without column lines has grid width 0.
    Col(1)->SetVisible(false);
    ASSERT_EQ(Grid->ColWidths(Grid->DataToGridCol(1)), 0);
    Col(1)->SetTag(1);
    // The change notification must leave every fit width at 100 even though the hidden column has
    // a grid width of 0.
    Col(1)->SetButtonStyle(cbsEllipsis);  // reports the column changed
    EXPECT_EQ(Col(1)->FitWidth(), 100);
    EXPECT_EQ(Col(2)->FitWidth(), 100);
    // A shown column scales its fit width by its new width over the grid's and the next one absorbs it.
    Col(0)->SetWidth(Grid->ColWidths(Grid->DataToGridCol(0)) / 2);
    EXPECT_EQ(Col(0)->FitWidth(), 50);
    EXPECT_EQ(Col(1)->FitWidth(), 150);
}

TEST_F(ColumnTest, FieldNameTakesTheFieldsLetterCaseAndAssignCopiesAssignedValues) {
    // The field is found whatever the letter case, and FieldName then takes the field's own
    // spelling.
    Bind({u"NAME"});
    EXPECT_EQ(Col(0)->Field(), F("name"));
    EXPECT_EQ(Col(0)->FieldName(), u"name");
    TColumnEh* c = Grid->Columns()->Add();
    Col(0)->SetColor(ui::clRed);
    Col(0)->Title()->SetCaption("T");
    Col(0)->PickList()->SetCommaText("a,b");
    // Assign copies the field name, colour, caption and pick list. Col(0) never had its width
    // given, so the copy's assigned set lacks cvWidth.
    c->Assign(Col(0));
    EXPECT_EQ(c->FieldName(), u"name");
    EXPECT_EQ(c->Color(), ui::clRed);
    EXPECT_EQ(c->Title()->Caption(), "T");
    EXPECT_EQ(c->PickList()->CommaText(), "a,b");
    EXPECT_FALSE(c->AssignedValues().Contains(cvWidth));
}

TEST_F(ColumnTest, AColumnMovedToAnotherGridFollowsThatGridAndNoneOnceTakenOut) {
    Bind({u"id"});
    auto* other = rtl::Create<TDBGridTestEh>(Form);
    other->SetColor(ui::clYellow);
    TColumnEh* c = Grid->Columns()->Add();
    EXPECT_EQ(c->Grid(), Grid);
    // Moving the column into the other grid's collection makes it follow that grid's yellow. The
    // first grid keeps only its bound column.
    c->SetCollection(other->Columns());
    EXPECT_EQ(c->Grid(), other);
    EXPECT_EQ(c->Color(), ui::clYellow);
    EXPECT_EQ(Grid->Columns()->Count(), 1);

    // With no collection the column has no owner. TOwnedPtr frees it at the end of the test.
    // Without a grid to follow, the colour falls back to clWindow.
    c->SetCollection(nullptr);
    rtl::TOwnedPtr<TColumnEh> loose(c);
    EXPECT_EQ(c->Grid(), nullptr);
    EXPECT_EQ(c->Color(), ui::clWindow);
}

TEST_F(ColumnTest, HidingTheCurrentColumnMovesToTheFirstVisibleOne) {
    Bind({u"id", u"name", u"born"});
    Grid->SetCol(Grid->DataToGridCol(1));
    // Col(1) is current and stays current while Col(0) is hidden. Hiding Col(1) moves the current
    // column to Col(2), the first visible one.
    Col(0)->SetVisible(false);
    EXPECT_EQ(Grid->DisplayedColumnList()->Count(), 2);
    EXPECT_EQ(Grid->CurrentColumn(), Col(1));
    Col(1)->SetVisible(false);
    EXPECT_EQ(Grid->CurrentColumn(), Col(2));
    EXPECT_EQ(Grid->DisplayedColumnList()->Items(0), Col(2));
}

TEST_F(ColumnTest, ColumnsLookTheirFieldsUpAgainAfterAStateChangeWhileDisabled) {
    Bind({u"id", u"name"});
    ASSERT_EQ(Col(1)->Field(), F("name"));
    // While controls are disabled, closing and reopening the dataset clears the column's cached
    // field. Field() looks it up again once controls are enabled.
    People.DS->DisableControls();
    People.DS->Close();
    People.DS->Open();
    EXPECT_EQ(Col(1)->CachedField(), nullptr);
    People.DS->EnableControls();
    EXPECT_EQ(Col(1)->Field(), F("name"));
}

// A descendant column that makes footers of its own classes.
class TOwnFooterEh : public TColumnFooterEh {
    RTL_CLASS(TOwnFooterEh, TColumnFooterEh)
public:
    using TColumnFooterEh::TColumnFooterEh;
};
class TOwnFootersEh : public TColumnFootersEh {
    RTL_CLASS(TOwnFootersEh, TColumnFootersEh)
public:
    using TColumnFootersEh::TColumnFootersEh;
};
class TOwnFooterColumnEh : public TDBGridColumnEh {
    RTL_CLASS(TOwnFooterColumnEh, TDBGridColumnEh)
public:
    using TDBGridColumnEh::TDBGridColumnEh;
    // Overrides the two factories so the column's Footer and its Footers collection are made as
    // the descendant classes.
    TColumnFooterEh* CreateFooter() override { return rtl::Create<TOwnFooterEh>(this); }
    TColumnFootersEh* MakeFooters() override { return rtl::Create<TOwnFootersEh>(this); }
};

TEST_F(ColumnTest, ADescendantMakesItsOwnFooters) {
    // A column collection with no grid, made with the descendant column class, so Add creates a
    // TOwnFooterColumnEh.
    rtl::TOwnedPtr<TDBGridColumnsEh> columns(rtl::Create<TDBGridColumnsEh>(nullptr, TOwnFooterColumnEh::StaticClass()));
    TColumnEh* c = columns->Add();
    EXPECT_NE(dynamic_cast<TOwnFooterEh*>(c->Footer()), nullptr);
    EXPECT_NE(dynamic_cast<TOwnFootersEh*>(c->Footers()), nullptr);
    // For this new column, index 0 resolves to the single Footer.
    EXPECT_EQ(c->FooterForIndex(0), c->Footer());
}

// The drop-down grid is made when first asked for; the five relayed events, the special row and
// the list fields reach it.
TEST_F(ColumnTest, TheDropDownGridIsMadeOnDemandAndTakesTheColumnsSettings) {
    Bind({u"city"});
    TColumnEh* c = Col(0);
    // Nothing has created the drop-down grid yet. Reaching the title-click event makes it, as the
    // next assert shows.
    EXPECT_FALSE(c->LookupGridMade());
    int titleClicks = 0;
    c->OnDropDownBoxTitleBtnClick() = [&](rtl::TObject*, int, TColumnEh*) { ++titleClicks; };
    ASSERT_TRUE(c->LookupGridMade());
    TDBLookupGridEh* g = c->LookupGrid();
    EXPECT_EQ(g->Name(), "DataList");
    ASSERT_TRUE(g->OnTitleBtnClick);
    // Calling the drop-down grid's handler reaches the column's handler, so the title click is
    // relayed. The other four events are the drop-down grid's own handler fields, returned by
    // reference.
    g->OnTitleBtnClick(g, 0, nullptr);
    EXPECT_EQ(titleClicks, 1);
    EXPECT_EQ(&c->OnDropDownBoxCheckButton(), &g->OnCheckButton);
    EXPECT_EQ(&c->OnDropDownBoxDrawColumnCell(), &g->OnDrawColumnCell);
    EXPECT_EQ(&c->OnDropDownBoxGetCellParams(), &g->OnGetCellParams);
    EXPECT_EQ(&c->OnDropDownBoxSortMarkingChanged(), &g->OnSortMarkingChanged);

    // The special row and the display fields given to the column afterwards reach the drop-down
    // grid that already exists.
    c->DropDownSpecRow()->SetCellsText("(none)");
    c->DropDownSpecRow()->SetVisible(true);
    EXPECT_EQ(g->SpecRow()->CellsText(), "(none)");
    EXPECT_TRUE(g->SpecRow()->Visible());
    c->SetLookupDisplayFields(u"city;cid");
    EXPECT_EQ(g->ListField(), "city;cid");
}

// At design time a lookup column's drop-down grid lists the lookup dataset, so that its columns
// can be set up; at run time it is made only when the list drops down.
TEST_F(ColumnTest, AtDesignTimeALookupColumnsDropDownGridListsTheLookupDataset) {
    Bind({u"city", u"name"});
    ASSERT_EQ(Col(0)->Field(), F("city"));
    EXPECT_FALSE(Col(0)->LookupGridMade());

    // At design time, a field lookup on a lookup field makes the drop-down grid. The grid lists
    // the lookup dataset with its key and list fields, and the list is active.
    Grid->SetDesigning(true);
    // The fields are looked up afresh on the next read.
    People.DS->DisableControls();
    People.DS->Close();
    People.DS->Open();
    People.DS->EnableControls();
    ASSERT_EQ(Col(0)->Field(), F("city"));
    ASSERT_TRUE(Col(0)->LookupGridMade());
    TDBLookupGridEh* list = Col(0)->LookupGrid();
    ASSERT_NE(list->ListSource(), nullptr);
    EXPECT_EQ(list->ListSource()->DataSet(), Cities.DS.get());
    EXPECT_EQ(list->KeyField(), "cid");
    EXPECT_EQ(list->ListField(), "city");
    EXPECT_TRUE(list->ListActive());
    EXPECT_EQ(Col(1)->Field(), F("name"));
    EXPECT_FALSE(Col(1)->LookupGridMade()) << "a plain field has no list to show";

    // Pointing the column at a plain field detaches the list and deactivates it.
    Col(0)->SetFieldName(u"name");
    EXPECT_EQ(list->ListSource()->DataSet(), nullptr);
    EXPECT_FALSE(list->ListActive());
    // Display fields given before switching back become the list field once the lookup field
    // returns.
    Col(0)->SetLookupDisplayFields(u"cid;city");
    Col(0)->SetFieldName(u"city");
    EXPECT_EQ(list->ListSource()->DataSet(), Cities.DS.get());
    EXPECT_EQ(list->ListField(), "cid;city");
    EXPECT_TRUE(list->ListActive());
    Grid->SetDesigning(false);
}

TEST_F(ColumnTest, ImageAndCheckBoxCellsAreNotTextEditedUnlessAssigned) {
    Bind({u"id", u"name", u"flag"});
    auto* images = ui::TCustomImageList::CreateSize(16, 16, Form);
    Col(0)->SetImageList(images);
    Col(2)->SetCheckboxes(true);
    // A column with an image list and a checkbox column default to no text editing. An explicit
    // true wins.
    EXPECT_FALSE(Col(0)->TextEditing());
    EXPECT_TRUE(Col(1)->TextEditing());
    EXPECT_FALSE(Col(2)->TextEditing());
    Col(2)->SetTextEditing(true);
    EXPECT_TRUE(Col(2)->TextEditing());
    // An image shown beside its text leaves the text editable.
    Col(0)->SetShowImageAndText(true);
    EXPECT_TRUE(Col(0)->TextEditing());
}

TEST_F(ColumnTest, AChangeOfTheColumnsImageListRepaintsTheGrid) {
    Bind({u"id", u"name"});
    Form->Show();
    Pump();
    auto* images = ui::TCustomImageList::CreateSize(16, 16, Form);
    // Pumps messages, repaints and asserts that nothing is pending, so the next NeedsPaint check
    // sees only the invalidation caused by the step under test.
    auto settle = [&] {
        Pump();
        Grid->UpdateWindow();
        ASSERT_FALSE(Grid->NeedsPaint());
    };
    Col(0)->SetImageList(images);
    settle();
    images->SetBkColor(ui::clRed);
    EXPECT_TRUE(Grid->NeedsPaint());
    // Once the column has dropped the list, changes to the list no longer invalidate the grid.
    Col(0)->SetImageList(nullptr);
    settle();
    images->SetBkColor(ui::clBlue);
    EXPECT_FALSE(Grid->NeedsPaint()) << "a list the column let go of is not watched";
    // A list freed while a column watches it leaves the column without one.
    Col(1)->SetImageList(images);
    // Freeing a list the column still watches clears the column's reference.
    images->Free();
    EXPECT_EQ(Col(1)->ImageList(), nullptr);
}

TEST_F(ColumnTest, OptimizeWidthFitsThisColumnAlone) {
    Bind({u"id", u"name"});
    Form->Show();
    Pump();
    Col(0)->SetWidth(5);
    Col(1)->SetWidth(5);
    // Only Col(1) is refitted. Its width must be at least the measured width of that name plus 4,
    // and Col(0) keeps 5.
    Col(1)->OptimizeWidth();
    EXPECT_EQ(Col(0)->Width(), 5);
    EXPECT_GE(Col(1)->Width(), MeasureText(Grid, Col(1)->Font(), Cyr("Борис")).cx + 4);
}

// Cell values

TEST_F(ColumnTest, ALookupCellShowsTheSpecialRowsTextForItsKey) {
    Bind({u"id", u"city"});
    editors::TSpecRowEh* spec = Col(1)->DropDownSpecRow();
    spec->SetCellsText("(all)");
    spec->SetValue(Variant(2));
    struct Case {
        int Record;  // 1: cid 2, 2: cid 1, 3: cid null
        bool Visible, IfNotInKeyList;
        std::string Text;
    } cases[] = {
        {1, false, false, Cyr("Орёл")}, {1, true, false, "(all)"}, {2, true, false, Cyr("Тула")},
        {3, true, false, ""},           {3, true, true, "(all)"},  {2, true, true, Cyr("Тула")},
    };
    for (const Case& c : cases) {
        // The trace encodes the case as digits: record*100 + visible*10 + flag, so 311 means
        // record 3, visible, shown when the key is not in the list.
        SCOPED_TRACE(c.Record * 100 + c.Visible * 10 + c.IfNotInKeyList);
        spec->SetVisible(c.Visible);
        spec->SetShowIfNotInKeyList(c.IfNotInKeyList);
        People.DS->SetRecNo(c.Record);
        // Record 1 has key 2, which matches the row's value, so the row's text shows only when the
        // row is visible. Record 2 keeps its looked-up city. A null key shows "" unless the row is
        // shown for keys missing from the list.
        EXPECT_EQ(Col(1)->KeyListDisplayText(), c.Text);
    }
}

TEST_F(ColumnTest, RowHeightForTheContentsAndRoomForSeveralLines) {
    Bind({u"id", u"name"});
    const int standard = Grid->DefaultDataRowHeight();
    Col(1)->SetWordWrap(true);
    Col(1)->SetWidth(40);
    People.DS->Edit();
    F("name")->SetAsString("alpha beta gamma delta");
    // Without dghAutoFitRowHeight the row keeps the standard height, however much the text wraps.
    EXPECT_EQ(Col(1)->DataRowHeight(), standard) << "rows keep their height unless fitted";
    Grid->SetOptionsEh(Grid->OptionsEh() + TDBGridEhOptions{dghAutoFitRowHeight});
    const int line = MeasureText(Grid, Col(1)->Font(), "Wg").cy;
    const int wrapped = Col(1)->DataRowHeight();
    // At width 40 the four words wrap to at least three lines of the measured line height. At
    // width 400 they fit within the standard height.
    EXPECT_GE(wrapped, 3 * line);
    Col(1)->SetWidth(400);
    EXPECT_LE(Col(1)->DataRowHeight(), standard);
    // An image beside the text takes its width from the text.
    F("name")->SetAsString("a b c d e f g h");
    Col(1)->SetWidth(44);
    const int plain = Col(1)->DataRowHeight();
    // The image beside the text takes width from the text, so the same text wraps onto more lines
    // and the row grows.
    Col(1)->SetImageList(ui::TCustomImageList::CreateSize(16, 16, Form));
    Col(1)->SetShowImageAndText(true);
    EXPECT_GT(Col(1)->DataRowHeight(), plain);
    // Cancel discards the edit to the name field.
    People.DS->Cancel();

    // The standard height leaves no room for a second line, but twice the standard height does.
    EXPECT_FALSE(Col(1)->FitsSeveralLines(standard));
    EXPECT_TRUE(Col(1)->FitsSeveralLines(2 * standard));
}

}  // namespace
}  // namespace gridtest
