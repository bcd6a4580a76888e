// The base grid's model: layout arithmetic, the cell-to-pixel mapping, the writers and their
// errors, size changes that keep contra cells, and moving columns and rows.
#include <gtest/gtest.h>

#include <functional>

#include "framework/rtl/Filer.h"
#include "framework/rtl/Streams.h"
#include "grid_fixture.h"

using namespace gridtest;

namespace {

// Returns the whole width array, so the vectors compared with it hold the ColCount entries
// followed by one entry for each contra column.
std::vector<int> Widths(TTestGrid* G) { return G->ColWidthsArray(); }

// The fixture places the grid at 320 by 120 pixels, and the later layout tests build on these
// defaults: five columns of 64 with one fixed, and lines drawn.
TEST_F(GridTest, AFreshGridHasFiveByFiveCellsOneFixedOfEachAndLinesEverywhere) {
    EXPECT_EQ(Grid->ColCount(), 5);
    EXPECT_EQ(Grid->RowCount(), 5);
    EXPECT_EQ(Grid->FixedCols(), 1);
    EXPECT_EQ(Grid->FixedRows(), 1);
    EXPECT_EQ(Grid->Current(), (TGridCoord{1, 1}));
    EXPECT_EQ(Grid->Width(), 320);
    EXPECT_EQ(Grid->Height(), 120);
    EXPECT_TRUE(Grid->GridOptions().Contains(gopFixedVertLine));
    EXPECT_TRUE(Grid->GridOptions().Contains(gopHorzLine));
    EXPECT_TRUE(Grid->GridOptions().Contains(gopRangeSelect));
    EXPECT_FALSE(Grid->GridOptions().Contains(gopEditing));
}

// Name picks the grid shape in the test body, so it is more than a label. LineWidth is the grid
// line width, ClientWidth goes to Place, and the last four are the expected horizontal layout
// fields.
struct LayoutCase {
    const char* Name;
    int LineWidth;
    int ClientWidth;
    int FixedEnd, ScrollEnd, ContraStart, LastWholeCell;
};

class GridLayout : public GridTest, public ::testing::WithParamInterface<LayoutCase> {};

// Columns of 64 pixels; the case names what the grid has besides.
TEST_P(GridLayout, AxisFieldsAndEveryShownCellMapsBackToItself) {
    const LayoutCase& c = GetParam();
    const std::string name = c.Name;
    // Column 2 then takes no room, so the round-trip loop below has to skip it.
    if (name == "zero-width") Grid->SetColWidths(2, 0);
    if (name == "frozen") {
        Grid->SetFixedCols(2);
        Grid->SetFrozenColCount(1);
    }
    if (name == "contra") Grid->SetContraColCount(2);
    Grid->SetGridLineWidth(c.LineWidth);
    // A width of zero comes with no vertical lines, so columns add no line pixels. In the frozen
    // case FixedEnd is 2*64 = 128, against 130 with width 1 and 134 with width 3.
    if (c.LineWidth == 0) Grid->SetGridOptions(Grid->GridOptions() - TGridOptionsEh{gopFixedVertLine, gopVertLine});
    Place(c.ClientWidth, 120);
    const TGridLayoutEh L = Grid->ComputeLayout();
    EXPECT_EQ(L.Horz.FixedEnd, c.FixedEnd);
    EXPECT_EQ(L.Horz.ScrollEnd, c.ScrollEnd);
    EXPECT_EQ(L.Horz.ContraStart, c.ContraStart);
    EXPECT_EQ(L.Horz.LastWholeCell, c.LastWholeCell);
    // Round trip: the first pixel and the last pixel of each shown cell must both map back to that
    // cell. Cells with an empty rectangle or no width own no pixel and are skipped. The count
    // guards against a loop that skips everything.
    int checked = 0;
    for (int r = 0; r < Grid->FullRowCount(); ++r)
        for (int col = 0; col < Grid->FullColCount(); ++col) {
            const TRect rect = Grid->CellRangeRect(TGridRect{col, r, col, r}, false, L);
            if (rect.Width() <= 0 || rect.Height() <= 0 || Grid->ColWidths(col) <= 0) continue;
            EXPECT_EQ(Grid->CellAtPoint(rect.Left, rect.Top, L), (TGridCoord{col, r})) << col << "," << r;
            // Right and Bottom lie one past the cell, hence the -1.
            EXPECT_EQ(Grid->CellAtPoint(rect.Right - 1, rect.Bottom - 1, L), (TGridCoord{col, r})) << col << "," << r;
            ++checked;
        }
    EXPECT_GE(checked, 15);
}

// Contra numbers, as in the layout-fields test: ScrollEnd = 320 - 2*(64+w) - w, which gives 192,
// 189 and 183. With w = 1, FixedEnd is 65, column 1 ends at 130 and column 2 at 195 > 189, so
// LastWholeCell is 1. With w = 0, column 2 ends at 192 <= 192, so it is 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, GridLayout,
    ::testing::Values(LayoutCase{"zero-width", 0, 250, 64, 250, 250, 3},
                      LayoutCase{"zero-width", 1, 250, 65, 250, 250, 3},
                      LayoutCase{"zero-width", 3, 250, 67, 250, 250, 3}, LayoutCase{"frozen", 0, 250, 128, 250, 250, 2},
                      LayoutCase{"frozen", 1, 250, 130, 250, 250, 2}, LayoutCase{"frozen", 3, 250, 134, 250, 250, 2},
                      LayoutCase{"contra", 0, 320, 64, 192, 192, 2}, LayoutCase{"contra", 1, 320, 65, 189, 189, 1},
                      LayoutCase{"contra", 3, 320, 67, 183, 183, 1}));

// With two fixed columns and one of them frozen, UnfrozenEnd is 65: only column 0 and its line lie
// before the frozen column. The contra range with lines runs to the client edge at 400. The later
// steps show that it stays there after scrolling and that it never becomes current on a click.
TEST_F(GridTest, FrozenColumnsEndTheUnfrozenPartAndContraColumnsStandAtTheRightEdge) {
    Grid->SetColCount(20);
    Grid->SetFixedCols(2);
    Grid->SetFrozenColCount(1);
    Grid->SetContraColCount(2);
    Place(400, 120);
    TGridLayoutEh L = Grid->ComputeLayout();
    EXPECT_EQ(L.Horz.UnfrozenEnd, 65);
    const TRect contra = Grid->CellRangeRect(TGridRect{20, 1, 21, 1}, true, L);
    EXPECT_EQ(contra.Right, 400);
    Grid->SetLeftCol(10);
    L = Grid->ComputeLayout();
    EXPECT_EQ(Grid->CellRangeRect(TGridRect{20, 1, 21, 1}, true, L), contra) << "whatever the scroll position";
    EXPECT_EQ(Grid->CellAtPoint(contra.Left + 1, 30, L).X, 20);
    // A click on a contra column never makes it current.
    Click(contra.Left + 5, 30);
    EXPECT_LT(Grid->Col(), 20);
}

// With 200 pixels and 65 for the fixed column, 135 remain. Walking back from column 9: column 9
// (65), column 8 (0) and column 7 (65) make 130, which fits, and column 6 would make 195. That
// gives 7. When column 9 alone is wider than the room, it is still returned as the top-left.
TEST_F(GridTest, MaxTopLeftSkipsZeroWidthCellsAndKeepsATooWideTarget) {
    Grid->SetColCount(10);
    Grid->SetColWidths(8, 0);
    Place(200, 120);  // room for two whole scrollable columns after the fixed one
    EXPECT_EQ(Grid->MaxTopLeft(TGridCoord{9, 4}).X, 7) << "column 8 takes no room";
    Grid->SetColWidths(9, 500);
    EXPECT_EQ(Grid->MaxTopLeft(TGridCoord{9, 4}).X, 9);
}

// ErrorOf gives the raised message, or "no error". Two contra columns make the width array 7
// entries long, so index 6 is accepted and 7 is not. Rows have no contra here, so row 5 is out of
// range. The checks after the errors show that each refused call changed nothing.
TEST_F(GridTest, WritersRefuseBadValuesWithTheirTexts) {
    Grid->SetContraColCount(2);
    EXPECT_EQ(ErrorOf([&] { Grid->SetFixedCols(Grid->ColCount()); }),
              "Fixed column count must be less than column count");
    EXPECT_EQ(ErrorOf([&] { Grid->SetFixedRows(5); }), "Fixed row count must be less than row count");
    EXPECT_EQ(ErrorOf([&] { Grid->SetFixedCols(-1); }), "Grid index out of range");
    EXPECT_EQ(ErrorOf([&] { Grid->SetColWidths(6, 30); }), "no error");
    EXPECT_EQ(ErrorOf([&] { Grid->SetColWidths(7, 30); }), "Grid index out of range");
    EXPECT_EQ(ErrorOf([&] { Grid->SetRowHeights(5, 30); }), "Grid index out of range");
    EXPECT_EQ(ErrorOf([&] { Grid->SetTabStops(7, 0); }), "Grid index out of range");
    EXPECT_EQ(ErrorOf([&] { Grid->SetContraColCount(-1); }), "FContraColCount can not be negative.");
    EXPECT_EQ(ErrorOf([&] { Grid->SetContraRowCount(-3); }), "FContraRowCount can not be negative.");
    EXPECT_EQ(Grid->FixedCols(), 1);
    EXPECT_EQ(Grid->ContraColCount(), 2);
    EXPECT_EQ(Grid->ColWidths(6), 30);

    // A column count of 0 is raised to 1, and the fixed count drops to 0 so that it stays below
    // the column count.
    Grid->SetColCount(0);
    EXPECT_EQ(Grid->ColCount(), 1);
    EXPECT_EQ(Grid->FixedCols(), 0);
}

// What a filer is asked to store of an object: the names of its defined properties with data.
class TStoredNames : public rtl::TFiler {
public:
    // The ancestor is set before DefineProperties runs, so the grid can compare its extents with
    // the ancestor's.
    explicit TStoredNames(rtl::TStream& S, rtl::TPersistent* Ancestor) : rtl::TFiler(S) { SetAncestor(Ancestor); }
    // Only the name is kept. The reader and writer procedures are ignored, so nothing is streamed.
    void DefineProperty(const AnsiString& Name, rtl::TReaderProc, rtl::TWriterProc, bool HasData) override {
        if (HasData) Names.push_back(Name);
    }
    std::vector<std::string> Names;
};

std::vector<std::string> StoredNames(TTestGrid* G, TTestGrid* Ancestor = nullptr) {
    rtl::TMemoryStream s;
    TStoredNames f(s, Ancestor);
    G->DefineProperties(&f);
    return f.Names;
}

// A grid's defined properties as the form writer puts them into a stream.
std::string Written(TTestGrid* G) {
    // The second list end closes the property list that WriteProperties opened, which is the same
    // shape ExtentList builds by hand.
    rtl::TMemoryStream s;
    rtl::TWriter w(s);
    w.WriteProperties(G);
    w.WriteListEnd();
    return std::string(static_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
}

// The same shape by hand: one property with a list of integers.
std::string ExtentList(const char* Name, const std::vector<int64_t>& Values) {
    // Name, an integer list and its end, then the end that closes the property list, matching
    // Written.
    rtl::TMemoryStream s;
    rtl::TWriter w(s);
    w.WriteString(Name);
    w.WriteListBegin();
    for (int64_t v : Values) w.WriteInteger(v);
    w.WriteListEnd();
    w.WriteListEnd();
    return std::string(static_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
}

// The position is set back to 0 after writing, otherwise the reader would start at the end of the
// stream.
void ReadInto(TTestGrid* G, const std::string& Bytes) {
    rtl::TMemoryStream s;
    s.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
    s.SetPosition(0);
    rtl::TReader r(s);
    r.ReadProperties(G);
}

// The extents go into a form stream only when they say something the ancestor (or the default
// width) does not, as ColCount (RowCount) integers, and come back through the writers.
TEST_F(GridTest, ExtentsAreWrittenOnlyWhenTheyDifferAndReadBackThroughTheWriters) {
    // A fresh grid has set no width or height, so DefineProperties reports no data.
    EXPECT_TRUE(StoredNames(Grid).empty()) << "no array, nothing written";

    Grid->SetContraColCount(2);
    Grid->SetColWidths(2, 90);
    Grid->SetColWidths(6, 33);  // a contra column: not streamed
    ASSERT_EQ(StoredNames(Grid), std::vector<std::string>{"ColWidths"});
    const std::string written = Written(Grid);
    // Five values, one for each of the ColCount columns. The contra width 33 at index 6 is left
    // out.
    EXPECT_EQ(written, ExtentList("ColWidths", {64, 64, 90, 64, 64}));

    auto* ancestor = rtl::Create<TTestGrid>(Form);
    ancestor->SetContraColCount(2);
    ancestor->SetColWidths(2, 90);
    ancestor->SetColWidths(6, 33);
    // The ancestor has the same widths, including the contra one, so nothing differs.
    EXPECT_TRUE(StoredNames(Grid, ancestor).empty()) << "same as the ancestor";
    // Only the ancestor's row 1 differs. The grid's default heights now count as data against it.
    ancestor->SetRowHeights(1, 40);
    EXPECT_EQ(StoredNames(Grid, ancestor), std::vector<std::string>{"RowHeights"})
        << "the ancestor's heights differ from the defaults the grid keeps";

    auto* copy = rtl::Create<TTestGrid>(Form);
    copy->SetContraColCount(2);
    // The copy needs the same contra count, so that its index 6 is a contra column the stream does
    // not touch.
    ReadInto(copy, written);
    EXPECT_EQ(copy->ColWidths(2), 90);
    EXPECT_EQ(copy->ColWidths(6), 64) << "contra widths keep their own";
    // A list of two sets rows 0 and 1, and the 24 for row 0 is the default anyway.
    ReadInto(copy, ExtentList("RowHeights", {24, 50}));
    EXPECT_EQ(copy->RowHeights(1), 50);
    EXPECT_EQ(ErrorOf([&] {
                  // Six heights for a five-row grid. Row 0 keeps 24 afterwards, so the length is
                  // refused before any entry is assigned.
                  ReadInto(copy, ExtentList("RowHeights", {1, 2, 3, 4, 5, 6}));
              }),
              "Grid index out of range");
    EXPECT_EQ(copy->RowHeights(0), 24) << "a list too long for the grid sets no entry";
    // TabStops is not a defined property, so the reader fails on its name.
    EXPECT_THROW(ReadInto(copy, ExtentList("TabStops", {0})), rtl::EReadError);

    // A damaged list (a text where a width stands) changes no width.
    rtl::TMemoryStream s;
    rtl::TWriter w(s);
    w.WriteString("ColWidths");
    w.WriteListBegin();
    w.WriteInteger(70);
    w.WriteString("wide");
    w.WriteListEnd();
    w.WriteListEnd();
    EXPECT_THROW(ReadInto(copy, std::string(static_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()))),
                 rtl::EReadError);
    EXPECT_EQ(copy->ColWidths(0), 64);

    Grid->SetStoreExtents(false);
    EXPECT_TRUE(StoredNames(Grid).empty());
    // Without StoreExtents the properties are not defined at all, so even a well-formed list
    // cannot be read.
    EXPECT_THROW(ReadInto(Grid, written), rtl::EReadError) << "no extents are defined without StoreExtents";
}

// The new default overwrites the heights set one by one, not only those still at the old default.
TEST_F(GridTest, DefaultRowHeightResetsEveryRow) {
    Grid->SetRowHeights(2, 40);
    Grid->SetRowHeights(3, 10);
    Grid->SetDefaultRowHeight(30);
    for (int r = 0; r < 5; ++r) EXPECT_EQ(Grid->RowHeights(r), 30) << r;
}

// Arrays of 7: five columns with widths 10..50 and contra widths 60 and 70. The tab stop of index
// 5 marks the first contra column.
TEST_F(GridTest, ContraWidthsAndTabStopsMoveWithAColumnCountChange) {
    Grid->SetContraColCount(2);
    for (int i = 0; i < 7; ++i) Grid->SetColWidths(i, 10 * (i + 1));
    Grid->SetTabStops(2, 0);
    Grid->SetTabStops(5, 0);
    Place();
    // Growing to 6 inserts a default column (64, tab stop 1) at index 5, and the contra entries
    // move to 6 and 7 with their widths and tab stops.
    Grid->SetColCount(6);
    EXPECT_EQ(Widths(Grid), (std::vector<int>{10, 20, 30, 40, 50, 64, 60, 70}));
    EXPECT_EQ(Grid->TabStopsArray(), (std::vector<int>{1, 1, 0, 1, 1, 1, 0, 1}));
    // Shrinking to 5 removes the inserted index 5 and leaves the contra entries intact.
    Grid->SetColCount(5);
    EXPECT_EQ(Widths(Grid), (std::vector<int>{10, 20, 30, 40, 50, 60, 70}));
    EXPECT_EQ(Grid->TabStopsArray(), (std::vector<int>{1, 1, 0, 1, 1, 0, 1}));
    // Rows likewise.
    Grid->SetContraRowCount(1);
    Grid->SetRowHeights(5, 33);
    // Contra row 5 (33) moves to index 7, and index 5 becomes an ordinary row with the default 24.
    Grid->SetRowCount(7);
    EXPECT_EQ(Grid->RowHeights(7), 33);
    EXPECT_EQ(Grid->RowHeights(5), 24);
}

TEST_F(GridTest, ATooLargeContraCountFailsWithTheOldCountsInForce) {
    Grid->SetContraColCount(2);
    Grid->SetColWidths(6, 70);
    // The refused count leaves the counts, the array length and the widths as they were.
    EXPECT_EQ(ErrorOf([&] { Grid->SetContraColCount(200000000); }), "Grid too large for operation");
    EXPECT_EQ(Grid->ContraColCount(), 2);
    EXPECT_EQ(Grid->FullColCount(), 7);
    EXPECT_EQ(Widths(Grid).size(), 7u);
    EXPECT_EQ(Grid->ColWidths(6), 70);
    // Without arrays too: the layout would walk every contra cell.
    Grid->SetDefaultColWidth(50);
    // No row height was ever set here, so there is no height array to grow. The huge count is
    // still refused and the contra row count stays 0.
    EXPECT_EQ(ErrorOf([&] { Grid->SetContraRowCount(200000000); }), "Grid too large for operation");
    EXPECT_EQ(Grid->ContraRowCount(), 0);
}

// Setting index 1 creates the arrays, with five entries (0..4) and no contra. So -1, 5, 99 and 7
// are all outside, and Moves records no call.
TEST_F(GridTest, MovingRefusesIndexesOutsideTheArrays) {
    Grid->SetColWidths(1, 20);
    Grid->SetRowHeights(1, 20);
    EXPECT_EQ(ErrorOf([&] { Grid->MoveColumn(-1, 2); }), "Grid index out of range");
    EXPECT_EQ(ErrorOf([&] { Grid->MoveColumn(1, 5); }), "Grid index out of range");
    EXPECT_EQ(ErrorOf([&] { Grid->MoveRow(99, 0); }), "Grid index out of range");
    EXPECT_EQ(ErrorOf([&] { Grid->DeleteColumn(7); }), "Grid index out of range");
    EXPECT_EQ(Grid->ColCount(), 5);
    EXPECT_EQ(Grid->ColWidths(1), 20);
    EXPECT_TRUE(Grid->Moves.empty());
}

TEST_F(GridTest, MoveColumnCarriesWidthsAndRemapsCurrentAnchorAndEditorColumns) {
    for (int i = 0; i < 5; ++i) Grid->SetColWidths(i, 30 + i);
    Grid->SetGridOptions(Grid->GridOptions() + TGridOptionsEh{gopEditing, gopAlwaysShowEditor});
    Place();
    Grid->SetCol(2);
    ASSERT_NE(Grid->InplaceEditor(), nullptr);
    EXPECT_EQ(Grid->EditorCell().X, 2);
    // Moving 1 to 3 turns widths 30..34 into 30,32,33,31,34. Current column 2 slides down to 1
    // because the moved column passed it, and the anchor and the editor cell follow.
    Grid->MoveColumn(1, 3);
    EXPECT_EQ(Widths(Grid), (std::vector<int>{30, 32, 33, 31, 34}));
    EXPECT_EQ(Grid->Col(), 1) << "column 2 became 1";
    EXPECT_EQ(Grid->SelectionAnchor().X, 1);
    EXPECT_EQ(Grid->EditorCell().X, 1);
    // This time the moved column is the current one, so the current column goes with it to 3.
    Grid->MoveColumn(1, 3);
    EXPECT_EQ(Grid->Col(), 3) << "the moved column follows";
    EXPECT_EQ(Grid->Moves, (std::vector<std::pair<int, int>>{{1, 3}, {1, 3}}));
    Grid->MoveRow(3, 1);
    Grid->SetRow(3);
    // The current row is moved itself, so it ends at the target 1.
    Grid->MoveRow(3, 1);
    EXPECT_EQ(Grid->Row(), 1);
}

TEST_F(GridTest, DeleteRowMovesOffTheCurrentRowAndShrinks) {
    Place();
    Grid->SetRow(3);
    // Deleting the current row moves the current row up to 2. A paint lock count of 0 shows that
    // the lock taken during the change was released.
    Grid->DeleteRow(3);
    EXPECT_EQ(Grid->RowCount(), 4);
    EXPECT_EQ(Grid->Row(), 2);
    EXPECT_EQ(Grid->PaintLockCount(), 0);
}

TEST_F(GridTest, LineColoursFallBackByTheGridColour) {
    TGridLineColorsEh* c = Grid->GridLineColors();
    // The bright colour depends on the grid colour: a white grid gives silver and a silver grid
    // gives gray.
    Grid->SetColor(ui::clWhite);
    EXPECT_EQ(c->BrightColor(), ui::clSilver);
    Grid->SetColor(ui::clSilver);
    EXPECT_EQ(c->BrightColor(), ui::clGray);
    Grid->SetContraColCount(1);
    Grid->SetContraRowCount(1);
    // The slots are set directly. The contra column and row below read slots 7 and 14.
    c->Colors[7] = ui::clRed;
    c->Colors[14] = ui::clBlue;
    EXPECT_EQ(c->AreaLineColor(5, 2), ui::clRed) << "contra column beside a data row";
    EXPECT_EQ(c->AreaLineColor(2, 5), ui::clBlue) << "contra row";
    EXPECT_EQ(c->AreaLineColor(0, 2), ui::clGray) << "fixed column";
    // Slot 12 is unset, so it falls back on the dark colour, gray here.
    EXPECT_EQ(c->GetColor12(), ui::clGray) << "unset: the dark colour";
}

// Which colour each line asks for, on a white grid with a frozen column and row and a contra
// column and row, before and after the owner sets the bright and dark colours.
TEST_F(GridTest, EachLineTakesItsColourByWhereItStands) {
    TGridLineColorsEh* c = Grid->GridLineColors();
    Grid->SetColor(ui::clWhite);
    Grid->SetFixedCols(2);
    Grid->SetFrozenColCount(1);
    Grid->SetFixedRows(2);
    Grid->SetFrozenRowCount(1);
    Grid->SetContraColCount(1);
    Grid->SetContraRowCount(1);
    struct Case {
        const char* Line;
        std::function<ui::TColor()> Ask;
        ui::TColor Unset, Set;  // with Colors[0] red and Colors[1] blue
    };
    const Case cases[] = {
        {"after the last data column", [&] { return c->VertLineColor(5); }, ui::clGray, ui::clBlue},
        {"between data columns", [&] { return c->VertLineColor(3); }, ui::clSilver, ui::clRed},
        {"after the last data row", [&] { return c->HorzLineColor(5); }, ui::clGray, ui::clBlue},
        {"between data rows", [&] { return c->HorzLineColor(3); }, ui::clSilver, ui::clRed},
        {"after the frozen column", [&] { return c->FrozenVertLineColor(1); }, ui::clGray, ui::clBlue},
        {"before the frozen column", [&] { return c->FrozenVertLineColor(0); }, ui::clSilver, ui::clRed},
        {"after the frozen row", [&] { return c->FrozenHorzLineColor(1); }, ui::clGray, ui::clBlue},
        {"before the frozen row", [&] { return c->FrozenHorzLineColor(0); }, ui::clSilver, ui::clRed},
        {"in the fixed column", [&] { return c->AreaLineColor(0, 3); }, ui::clGray, ui::clBlue},
        {"in the frozen column", [&] { return c->AreaLineColor(1, 3); }, ui::clSilver, ui::clRed},
        {"in a contra column", [&] { return c->AreaLineColor(5, 3); }, ui::clSilver, ui::clRed},
        {"in a contra row", [&] { return c->AreaLineColor(3, 5); }, ui::clSilver, ui::clRed},
    };
    // Unset: lines at the far edge of an area (the last data column or row, after the frozen part,
    // in the fixed column) take the dark gray, and the others take the bright silver.
    for (const Case& k : cases) EXPECT_EQ(k.Ask(), k.Unset) << k.Line;
    c->Colors[0] = ui::clRed;
    c->Colors[1] = ui::clBlue;
    // Slot 0 replaces the bright colour and slot 1 the dark one, so each line keeps its kind and
    // changes colour.
    for (const Case& k : cases) EXPECT_EQ(k.Ask(), k.Set) << k.Line;
    // Each numbered colour falls back on the dark or the bright one while unset.
    const std::vector<std::pair<ui::TColor (TGridLineColorsEh::*)(), ui::TColor>> numbered = {
        {&TGridLineColorsEh::GetColor2, ui::clRed},   {&TGridLineColorsEh::GetColor3, ui::clRed},
        {&TGridLineColorsEh::GetColor4, ui::clBlue},  {&TGridLineColorsEh::GetColor5, ui::clBlue},
        {&TGridLineColorsEh::GetColor6, ui::clBlue},  {&TGridLineColorsEh::GetColor7, ui::clRed},
        {&TGridLineColorsEh::GetColor8, ui::clRed},   {&TGridLineColorsEh::GetColor9, ui::clBlue},
        {&TGridLineColorsEh::GetColor10, ui::clRed},  {&TGridLineColorsEh::GetColor11, ui::clRed},
        {&TGridLineColorsEh::GetColor12, ui::clBlue}, {&TGridLineColorsEh::GetColor13, ui::clRed},
        {&TGridLineColorsEh::GetColor14, ui::clRed},  {&TGridLineColorsEh::GetColor15, ui::clBlue},
        {&TGridLineColorsEh::GetColor16, ui::clRed},  {&TGridLineColorsEh::GetColor17, ui::clRed},
    };
    // i + 2 is the getter's number in the failure message.
    for (size_t i = 0; i < numbered.size(); ++i) EXPECT_EQ((c->*numbered[i].first)(), numbered[i].second) << i + 2;
    c->Colors[9] = ui::clGreen;
    EXPECT_EQ(c->GetColor9(), ui::clGreen) << "a set colour is its own";
}

}  // namespace
