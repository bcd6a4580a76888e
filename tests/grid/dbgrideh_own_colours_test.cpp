// The colours a grid without a style object gives its selected and highlighted cells, focused or
// not: data cells by selection, current row and options; the indicator, titles and footers.
#include <gtest/gtest.h>

#include "framework/ui/StdCtrls.h"
#include "tests/grid/dbgrid_fixture.h"

namespace gridtest {
namespace {

// Each test starts with columns id and name bound, the form shown and the grid focused.
class OwnColoursTest : public DBGridTest {
protected:
    void SetUp() override {
        DBGridTest::SetUp();
        Bind({u"id", u"name"});
        Form->Show();
        Grid->SetFocus();
        Pump();
    }
};

TEST_F(OwnColoursTest, SelectedAndHighlightedCellsFollowTheFocus) {
    auto* other = rtl::Create<ui::TEdit>(Form);
    other->SetParent(Form);
    // With no style object, the grid's own colour rules decide the results. The footer row is
    // added for the fixed-cell cases further down.
    Grid->SetStyle(nullptr);
    Grid->SetFooterRowCount(1);
    Pump();
    // dataRow is the current grid row minus the title rows. With two columns, otherCol is
    // whichever of 0 and 1 is not the current column, so each case can ask about the current cell
    // or its neighbour.
    const int dataRow = Grid->Row() - Grid->TitleRowCount();
    const int currentCol = Grid->GridToDataCol(Grid->Col());
    const int otherCol = currentCol == 0 ? 1 : 0;
    // Each case sets the focus and the selection options, whether the draw state has gdSelected,
    // and which column is asked about. Background starts as clWindow and the font as clNone, so an
    // expected clNone text means the call left the font alone. For example, "selected, unfocused"
    // returns false and keeps clWindow.
    struct TCase {
        const char* Name;
        bool Focus, AlwaysShow, RowSelect, RowHighlight, Selected, Current;
        bool Highlighted;
        ui::TColor Background, Text;  // Text clNone: unchanged
    } cases[] = {
        {"selected, focused", true, false, false, false, true, false, true, ui::clHighlight, ui::clHighlightText},
        {"selected, unfocused", false, false, false, false, true, false, false, ui::clWindow, ui::clNone},
        {"current, unfocused, always shown", false, true, false, false, true, true, true, ui::clBtnShadow,
         ui::clHighlightText},
        {"other, unfocused, always shown", false, true, false, false, true, false, true, ui::clBtnFace, ui::clNone},
        {"row select, unfocused, always shown", false, true, true, false, false, false, true, ui::clBtnShadow,
         ui::clHighlightText},
        {"row highlight, focused", true, false, false, true, false, false, true, ui::clHighlight, ui::clHighlightText},
        {"row highlight, unfocused", false, false, false, true, false, false, true, ui::clBtnFace, ui::clNone},
        {"row highlight leaves the current cell", true, false, false, true, false, true, false, ui::clWindow,
         ui::clNone},
    };
    for (const TCase& c : cases) {
        SetSelectionOptions(c.RowSelect, c.AlwaysShow, c.RowHighlight);
        if (c.Focus)
            Grid->SetFocus();
        else
            other->SetFocus();
        Pump();
        // Guards the case's premise: if the focus change did not take effect, the colour checks
        // would test the wrong case.
        ASSERT_EQ(Grid->Focused(), c.Focus) << c.Name;
        TGridDrawState state;
        if (c.Selected) state.Include(gdSelected);
        ui::TColor bg = ui::clWindow;
        ui::TFont font;
        font.SetColor(ui::clNone);
        const bool h = Grid->GetDataCellHighlight(c.Current ? currentCol : otherCol, dataRow, &font, bg, state);
        EXPECT_EQ(h, c.Highlighted) << c.Name;
        EXPECT_EQ(bg, c.Background) << c.Name;
        EXPECT_EQ(font.Color(), c.Text) << c.Name;
    }

    // Fixed cells: the indicator and the titles dark grey on white, focused or not; a footer
    // follows the focus.
    const int footerRow = Grid->RowCount();
    for (const bool focus : {true, false}) {
        if (focus)
            Grid->SetFocus();
        else
            other->SetFocus();
        Pump();
        struct TFixed {
            const char* Name;
            int Col, Row;
            ui::TColor Background, Text;
        } fixed[] = {
            {"indicator", 0, 1, ui::TColor(4210752), ui::clWhite},
            {"indicator of the footer", 0, footerRow, ui::TColor(4210752), ui::clWhite},
            {"title", 1, 0, ui::TColor(4210752), ui::clWhite},
            {"footer", 1, footerRow, focus ? ui::clHighlight : ui::clBtnFace, focus ? ui::clHighlightText : ui::clNone},
        };
        // Each fixed cell is asked twice. With the selected flag false, the call returns false.
        // With it true, the call returns true and writes the colours. Before the second call, bg
        // is reset to clWindow, a value different from every expected background, so the
        // comparison shows what the call wrote. The indicator and title expect the same colours
        // whether focused or not, while the footer's colours depend on focus.
        for (const TFixed& f : fixed) {
            const TCellAreaEh area = Grid->GetCellType(f.Col, f.Row);
            ui::TColor bg = ui::clBtnFace;
            ui::TFont font;
            font.SetColor(ui::clNone);
            EXPECT_FALSE(Grid->GetSelectedFixedCellColors(f.Col, f.Row, &font, bg, false, area)) << f.Name;
            bg = ui::clWindow;
            EXPECT_TRUE(Grid->GetSelectedFixedCellColors(f.Col, f.Row, &font, bg, true, area)) << f.Name;
            EXPECT_EQ(bg, f.Background) << f.Name << " focus " << focus;
            EXPECT_EQ(font.Color(), f.Text) << f.Name << " focus " << focus;
        }
    }
}

}  // namespace
}  // namespace gridtest
