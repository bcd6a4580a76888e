// The row indicator follows the active record: after each move or change of the editing state
// the picture the grid repaints by parts is the one a whole repaint gives, with no arrow left
// behind on the row that showed it before.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "controls/grid/DBGridEh_Setup.h"
#include "tests/grid/dbgrid_fixture.h"

namespace gridtest {
namespace {

class IndicatorRowTest : public uitest::UiTest {
protected:
    IndicatorRowTest() : Data(memdstest::PeopleCols(), memdstest::PeopleRows(12)) {}
    void SetUp() override {
        ui::SetSurfaceFactory(
            [](ui::TWinControl* W) { return std::make_unique<ui::TMemorySurface>(W->Width(), W->Height()); });
        UiTest::SetUp();
        Data.DS->Open();
        Src = rtl::Create<db::TDataSource>(Form);
        Src->SetDataSet(Data.DS.get());
        Grid = rtl::Create<TDBGridTestEh>(Form);
        Grid->SetBounds(10, 10, 300, 150);
        Grid->SetParent(Form);
        for (const char16_t* n : {u"id", u"name"}) Grid->Columns()->Add()->SetFieldName(n);
        Grid->SetDataSource(Src);
        Form->Show();
        Pump();
        Grid->UpdateWindow();
    }
    void TearDown() override {
        if (Form) Form->Free();
        Form = nullptr;
        UiTest::TearDown();
        ui::SetSurfaceFactory(nullptr);
    }
    std::vector<uint32_t> Pixels() {
        auto* raster = dynamic_cast<ui::TRasterSurface*>(Form->Surface());
        TRect area = Grid->GetClientRect();
        const ui::TPoint o = Grid->ClientToParent(ui::TPoint{0, 0}, Form);
        area.Offset(o.X, o.Y);
        std::vector<uint32_t> out;
        for (int y = area.Top; y < area.Bottom; ++y)
            for (int x = area.Left; x < area.Right; ++x) out.push_back(raster->ScanLine(y)[x]);
        return out;
    }
    // What the parts repainted since the last paint give, against a whole repaint.
    void ExpectPictureOfAWholePaint() {
        Pump();
        Grid->UpdateWindow();
        const std::vector<uint32_t> parts = Pixels();
        Grid->Invalidate();
        Grid->UpdateWindow();
        EXPECT_TRUE(parts == Pixels());
    }

    memdstest::TFixture Data;
    db::TDataSource* Src = nullptr;
    TDBGridTestEh* Grid = nullptr;
};

TEST_F(IndicatorRowTest, MovesAndEditsLeaveNoArrowBehind) {
    ASSERT_NE(dynamic_cast<ui::TRasterSurface*>(Form->Surface()), nullptr);
    ASSERT_GE(Grid->VisibleDataRowCount(), 3);
    ASSERT_LT(Grid->VisibleDataRowCount(), 12) << "the records do not all fit";
    db::TDataSet* ds = Data.DS.get();
    const struct {
        const char* What;
        std::function<void()> Do;
    } steps[] = {
        {"next", [&] { ds->Next(); }},
        {"two on", [&] { ds->MoveBy(2); }},
        {"to the bottom row", [&] { ds->MoveBy(Grid->VisibleDataRowCount()); }},
        {"on past the bottom", [&] { ds->Next(); }},
        {"two past the bottom", [&] { ds->MoveBy(2); }},
        {"edit", [&] { ds->Edit(); }},
        {"cancel", [&] { ds->Cancel(); }},
        {"back to the top row", [&] { ds->MoveBy(-(Grid->VisibleDataRowCount() - 1)); }},
        {"above the top", [&] { ds->Prior(); }},
        {"insert", [&] { ds->Insert(); }},
        {"cancel the insert", [&] { ds->Cancel(); }},
        {"last", [&] { ds->Last(); }},
        {"first", [&] { ds->First(); }},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.What);
        s.Do();
        ExpectPictureOfAWholePaint();
    }
}

// The grid's current row may be set apart from the active record (the base grid's own row): the
// arrow stays with the record, and is repainted where it stands when the record moves or its
// editing state changes.
TEST_F(IndicatorRowTest, TheArrowIsRepaintedWhereItStandsWhenTheGridRowWasSetApart) {
    db::TDataSet* ds = Data.DS.get();
    const int top = Grid->TitleRowCount();
    const int rows = Grid->VisibleDataRowCount();
    const struct {
        const char* What;
        std::function<void()> Do;
    } steps[] = {
        {"row set apart", [&] { Grid->SetRow(top + 2); }},
        {"edit", [&] { ds->Edit(); }},
        {"cancel", [&] { ds->Cancel(); }},
        {"the row set apart after the cancel", [&] { Grid->SetRow(top + 3); }},
        {"next within the rows", [&] { ds->Next(); }},
        {"the row set apart again", [&] { Grid->SetRow(top + 3); }},
        {"on past the bottom", [&] { ds->MoveBy(rows - 1); }},
    };
    ds->First();
    ds->Next();
    ExpectPictureOfAWholePaint();
    // A change of the editing state repaints the cell that shows the arrow.
    Grid->SetRow(top + 3);
    Grid->UpdateWindow();
    Grid->InvalidateIndicatorCell();
    TRect pending;
    ASSERT_TRUE(Grid->GetUpdateRect(pending));
    const TRect arrowCell = Grid->SingleCellRect(0, top + 1);
    EXPECT_EQ(pending.Top, arrowCell.Top);
    EXPECT_TRUE(pending.Bottom == arrowCell.Bottom || pending.Bottom == arrowCell.Bottom + 1) << "with its line";
    EXPECT_EQ(pending.Left, arrowCell.Left);
    Grid->SetRow(top + 1);
    ExpectPictureOfAWholePaint();
    for (const auto& s : steps) {
        SCOPED_TRACE(s.What);
        s.Do();
        ExpectPictureOfAWholePaint();
    }
}

}  // namespace
}  // namespace gridtest
