// What the grid keeps in step while its records, its column widths and its titles change.
#include <gtest/gtest.h>

#include <functional>

#include "tests/grid/dbgrid_fixture.h"

namespace gridtest {
namespace {

using WindowUpkeepTest = DBGridTest;

// The number column widens as soon as the count needs one more digit.
TEST_F(WindowUpkeepTest, ARecordCountGainingADigitWidensTheNumberedIndicator) {
    AddPeople(6);
    Bind({u"id", u"name"});
    Grid->SetOptionsEh(Grid->OptionsEh() + TDBGridEhOptions{dghShowRecNo});
    ShowAndFocus();
    ASSERT_EQ(People.DS->RecordCount(), 9);
    const int nine = Grid->ColWidths(0);
    People.DS->Append();
    F("id")->SetAsInteger(999);
    People.DS->Post();
    Pump();
    EXPECT_GT(Grid->ColWidths(0), nine);
    EXPECT_EQ(Grid->ColWidths(0), Grid->CalcIndicatorWidth());
}

// The number column is as wide as its numbers need in the grid's font, with or without the
// indicator's glyph beside them.
TEST_F(WindowUpkeepTest, TheNumberedIndicatorFollowsTheIndicatorOptionAndTheFont) {
    Bind({u"id", u"name"});
    Grid->SetOptionsEh(Grid->OptionsEh() + TDBGridEhOptions{dghShowRecNo});
    ShowAndFocus();
    const int withGlyph = Grid->ColWidths(0);
    struct TCase {
        const char* Name;
        std::function<void()> Change;
    };
    const TCase cases[] = {
        {"without the glyph", [&] { Grid->SetOptions(Grid->Options() - TDBGridOptions{dgIndicator}); }},
        {"with it again", [&] { Grid->SetOptions(Grid->Options() + TDBGridOptions{dgIndicator}); }},
        {"a larger font", [&] { Grid->Font()->SetSize(Grid->Font()->Size() * 3); }},
    };
    for (const TCase& c : cases) {
        c.Change();
        Pump();
        EXPECT_EQ(Grid->ColWidths(0), Grid->CalcIndicatorWidth()) << c.Name;
    }
    EXPECT_GT(Grid->ColWidths(0), withGlyph);
}

// Fitting a column walks every record but leaves the same records on screen, the current one on
// the same row.
TEST_F(WindowUpkeepTest, FittingAColumnLeavesTheRecordsShownWhereTheyWere) {
    AddPeople(40);
    ShowFocused({u"id", u"name"});
    ASSERT_LT(Grid->VisibleDataRowCount(), 20);
    for (int i = 0; i < 20; ++i) KeyWith({}, ui::VK_DOWN);
    KeyWith({}, ui::VK_UP);
    KeyWith({}, ui::VK_UP);
    const int recNo = People.DS->RecNo(), row = Grid->Row(), top = Grid->RecNoOfDataRow(0);
    ASSERT_GT(top, 1);
    ASSERT_GT(row, Grid->TitleRowCount());
    Grid->FitColumnWidth(Col(0));
    Pump();
    EXPECT_EQ(People.DS->RecNo(), recNo);
    EXPECT_EQ(Grid->Row(), row);
    EXPECT_EQ(Grid->RecNoOfDataRow(0), top);
}

// A record being inserted has no number of its own: the thumb stays where the user left it, and
// follows the records again once the insert is given up.
TEST_F(WindowUpkeepTest, TheThumbStaysPutWhileARecordIsInserted) {
    AddPeople(37);
    ShowFocused({u"id", u"name"});
    for (int i = 0; i < 19; ++i) KeyWith({}, ui::VK_DOWN);
    ASSERT_EQ(People.DS->RecNo(), 20);
    const auto thumb = [&] {
        ui::TScrollInfo si;
        si.fMask = ui::SIF_ALL;
        Grid->GetScrollInfo(ui::SB_VERT, si);
        return si.nPos;
    };
    EXPECT_EQ(thumb(), 20);
    KeyWith({}, ui::VK_INSERT);
    ASSERT_EQ(People.DS->State(), db::dsInsert);
    EXPECT_EQ(thumb(), 20);
    KeyWith({}, ui::VK_ESCAPE);
    ASSERT_EQ(People.DS->State(), db::dsBrowse);
    KeyWith({}, ui::VK_DOWN);
    EXPECT_EQ(thumb(), People.DS->RecNo());
}

// A caption standing on end is as high as its text is long: the title row grows to it past two
// levels of captions beside it.
TEST_F(WindowUpkeepTest, AVerticalCaptionMakesTheTitleRowAsHighAsItsText) {
    Bind({u"id", u"name", u"flag"});
    Col(0)->Title()->SetCaption("Who|Number");
    Col(1)->Title()->SetCaption("Who|Name");
    Col(2)->Title()->SetCaption("Marked for review");
    Col(2)->Title()->SetOrientation(tohVertical);
    Grid->SetUseMultiTitle(true);
    Grid->SetOptionsEh(Grid->OptionsEh() + TDBGridEhOptions{dghFixed3D});
    ShowAndFocus();
    const int line = MeasureText(Grid, Col(0)->Title()->Font(), "Who").cy;
    const int along = MeasureText(Grid, Col(2)->Title()->Font(), "Marked for review").cx;
    const int margin = Grid->VTitleMargin();
    ASSERT_GT(along, 2 * line + margin);
    EXPECT_EQ(Grid->RowHeights(0), along + margin - 1);
    EXPECT_EQ(Grid->LeafFieldArr()[2]->CellHeight, along + margin);
    // Beside it the group takes what its leaves leave over.
    EXPECT_EQ(Grid->LeafFieldArr()[0]->CellHeight, line + margin);
    EXPECT_EQ(Grid->TitleRoot()->FirstChild->CellHeight, along + margin - (line + margin));
}

}  // namespace
}  // namespace gridtest
