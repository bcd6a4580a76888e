// Where a double click lands in a journal's grid: on a row it opens that row's card; on a title
// (two quick clicks to turn the order round) or on the empty space below the rows it opens none.

#include "journals_fixture.h"

namespace apptest {
namespace {

class JournalDoubleClickPlaceTest : public JournalsFixture {
public:
    // Resets the double-click state before and after, so a click from an earlier call cannot pair
    // with this one. It sends down, up, double-click and up at one screen point, then pumps
    // messages so the grid's handler runs.
    static void DoubleClick(grid::TDBGridEh* Grid, ui::TPoint At) {
        const ui::TPoint p = Grid->ClientToScreen(At);
        ui::ResetDoubleClick();
        ui::MouseInput(ui::WM_LBUTTONDOWN, p);
        ui::MouseInput(ui::WM_LBUTTONUP, p);
        ui::MouseInput(ui::WM_LBUTTONDBLCLK, p);
        ui::MouseInput(ui::WM_LBUTTONUP, p);
        Pump();
        ui::ResetDoubleClick();
    }
    // Col is a data column, turned into a grid column. Row counts grid rows, title rows included.
    // The point is the centre of that cell, found with integer halves.
    static ui::TPoint CellMiddle(grid::TDBGridEh* Grid, int Col, int Row) {
        const ui::TRect r = Grid->SingleCellRect(Grid->DataToGridCol(Col), Row);
        return ui::Point((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    }
};

TEST_F(JournalDoubleClickPlaceTest, OnlyARowOpensACard) {
    const struct {
        const char* Name;
        ui::TAction* Command;
    } journals[] = {{"events", MainForm->actEvents}, {"sources", MainForm->actSources}};
    for (const auto& j : journals) {
        SCOPED_TRACE(j.Name);
        j.Command->Execute();
        Pump();
        TJournalFrame* frame = MainForm->ShownFrame();
        ASSERT_NE(frame, nullptr);
        grid::TDBGridEh* g = frame->Grid;
        const int rows = frame->Query()->RecordCount();
        ASSERT_GT(rows, 0);
        const int col = g->Columns()->Count() - 1;
        // The last data row is at grid row TitleRowCount + rows - 1. The point 10 pixels below its
        // bottom must still be inside the grid, or the "below the rows" place would miss the grid.
        const ui::TRect last = g->SingleCellRect(g->DataToGridCol(col), g->TitleRowCount() + rows - 1);
        ASSERT_LT(last.Bottom + 10, g->ClientHeight()) << "room below the rows";
        const struct {
            const char* Place;
            ui::TPoint At;
            bool Opens;
        } places[] = {
            {"title", CellMiddle(g, col, 0), false},
            {"below the rows", ui::Point((last.Left + last.Right) / 2, last.Bottom + 10), false},
            {"second row", CellMiddle(g, col, g->TitleRowCount() + 1), true},
        };
        for (const auto& p : places) {
            SCOPED_TRACE(p.Place);
            ui::TCustomForm* shown = nullptr;
            // The queued step runs only if a card comes up. It records the active form and cancels
            // it, so shown stays null when the click opened nothing.
            Step([&] {
                shown = ui::Screen()->ActiveForm();
                shown->SetModalResult(ui::mrCancel);
            });
            DoubleClick(g, p.At);
            EXPECT_EQ(shown != nullptr, p.Opens);
            // Clears a step that never ran, so it cannot fire at the next place.
            Script.clear();
            // Each place must leave the query browsing, with no edit or insert left open.
            EXPECT_EQ(frame->Query()->State(), db::dsBrowse);
        }
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace apptest
