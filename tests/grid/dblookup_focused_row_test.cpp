// A focused lookup list without row selection frames its current cell only while the current row
// is the key's row: a row the cursor merely rests on is not drawn as the chosen one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/grid/DBLookupGridsEh.h"
#include "tests/grid/lookup_grid_fixture.h"

using namespace grid;
using rtl::AnsiString;
using rtl::Variant;

namespace {

class LookupFocusedRowTest : public gridtest::LookupGridFormTest {
protected:
    void SetUp() override {
        LookupGridFormTest::SetUp();
        std::vector<std::vector<Variant>> rows;
        for (int i = 1; i <= 12; ++i)
            rows.push_back({Variant(i), Variant(AnsiString(("N" + std::to_string(i)).c_str()))});
        PlaceGrid(std::make_unique<memdstest::TFixture>(
                      std::vector<memdstest::TCol>{{u"id", store::mdtInt32, 4}, {u"name", store::mdtString, 31, 30}},
                      std::move(rows)),
                  "name");
        TDBGridOptions o = Grid->Options();
        o.Exclude(dgRowSelect);
        Grid->SetOptions(o);
        Grid->SetFocus();
        Pump();
    }
    // The focus frames one paint of the whole grid draws, in grid client coordinates.
    std::vector<ui::TRect> FocusFrames() {
        auto* surface = static_cast<ui::TRecordingSurface*>(Form->Surface());
        surface->Clear();
        Grid->Invalidate();
        Grid->UpdateWindow();
        const ui::TPoint o = Grid->ClientToParent(ui::TPoint{0, 0}, Form);
        std::vector<ui::TRect> out;
        for (const ui::TDrawRecord& r : surface->Records())
            if (r.Op == ui::TDrawOp::FocusRect) {
                ui::TRect rect = r.Rect;
                rect.Offset(-o.X, -o.Y);
                out.push_back(rect);
            }
        return out;
    }
    // The frames, when there are any, all go round the current cell of data row DataRow.
    void ExpectFramedRow(int DataRow) {
        const std::vector<ui::TRect> frames = FocusFrames();
        if (DataRow < 0) {
            EXPECT_TRUE(frames.empty()) << frames.size() << " frames";
            return;
        }
        ASSERT_FALSE(frames.empty());
        EXPECT_EQ(Grid->Row(), Grid->TitleRowCount() + DataRow);
        for (const ui::TRect& f : frames) EXPECT_EQ(f, Grid->SingleCellRect(Grid->Col(), Grid->Row()));
    }
};

TEST_F(LookupFocusedRowTest, TheCurrentCellIsFramedOnlyWhileItIsTheKeysRow) {
    ASSERT_TRUE(Grid->Focused());
    ASSERT_TRUE(Grid->ListActive());
    ExpectFramedRow(-1);  // no key: the cursor's first row is not the chosen one

    Grid->SetKeyValue(Variant(3));
    ExpectFramedRow(2);

    // The list scrolls the key's record out of the rows shown: nothing is framed ...
    List->DS->Last();
    Pump();
    ExpectFramedRow(-1);
    // ... until it is shown again.
    List->DS->First();
    Pump();
    ExpectFramedRow(2);

    Grid->SetKeyValue(Variant(99));  // in no record: the list shows its first one
    ExpectFramedRow(-1);
    Grid->SetKeyValue(Variant(1));
    ExpectFramedRow(0);
}

}  // namespace
