// The lookup list grid's key row: stepping up from the first record onto the special row, the
// grid's current row following the key, and a key found in a record view standing in the middle
// of the shown rows.
#include <gtest/gtest.h>

#include "controls/grid/DBLookupGridsEh.h"
#include "tests/grid/lookup_grid_fixture.h"
#include "tests/grid/tree_dataset.h"

using namespace grid;
using rtl::AnsiString;
using rtl::Variant;

namespace {

std::vector<memdstest::TCol> ListCols() { return {{u"id", store::mdtInt32, 4}, {u"name", store::mdtString, 31, 30}}; }

std::vector<std::vector<Variant>> ListRows(int N) {
    std::vector<std::vector<Variant>> rows;
    for (int i = 1; i <= N; ++i) rows.push_back({Variant(i), Variant(AnsiString("Name ") + std::to_string(i))});
    return rows;
}

class LookupKeyRowTest : public gridtest::LookupGridFormTest {
protected:
    void Make(int N, int Rows) {
        PlaceGrid(std::make_unique<memdstest::TFixture>(ListCols(), ListRows(N)), "name");
        Grid->SetListRowCount(Rows);
        Pump();
    }
    void Key(uint16_t K) {
        Grid->LookupKeyDown(K, {});
        Pump();
    }
};

TEST_F(LookupKeyRowTest, UpFromTheFirstRecordSelectsTheSpecialRow) {
    Make(6, 4);
    Grid->SpecRow()->SetCellsText("(none)");
    Grid->SpecRow()->SetVisible(true);
    struct {
        const char* How;
        std::function<void()> Reach;
    } ways[] = {
        {"a key set from outside", [&] { Grid->SetKeyValue(Variant(1)); }},
        {"stepped down and back",
         [&] {
             Grid->SetKeyValue(Variant(2));
             Key(ui::VK_DOWN);
             Key(ui::VK_UP);
             Key(ui::VK_UP);
         }},
        {"Home",
         [&] {
             Grid->SetKeyValue(Variant(4));
             Key(ui::VK_HOME);
         }},
    };
    for (auto& w : ways) {
        SCOPED_TRACE(w.How);
        w.Reach();
        ASSERT_EQ(Grid->KeyValue(), Variant(1));
        ASSERT_FALSE(Grid->SpecRowSelected());
        Key(ui::VK_UP);
        EXPECT_TRUE(Grid->SpecRowSelected());
        EXPECT_TRUE(Grid->KeyValue().IsNull());
        Key(ui::VK_DOWN);
        EXPECT_EQ(Grid->KeyValue(), Variant(1));
    }
    // Without a special row Up on the first record keeps it.
    Grid->SpecRow()->SetVisible(false);
    Grid->SetKeyValue(Variant(1));
    Key(ui::VK_UP);
    EXPECT_EQ(Grid->KeyValue(), Variant(1));
    // A page up that ends on the first record stops there.
    Grid->SpecRow()->SetVisible(true);
    Grid->SetKeyValue(Variant(3));
    Key(ui::VK_PRIOR);
    EXPECT_EQ(Grid->KeyValue(), Variant(1));
    EXPECT_FALSE(Grid->SpecRowSelected());
}

TEST_F(LookupKeyRowTest, TheCurrentRowFollowsTheKey) {
    Make(12, 4);
    Grid->SetKeyValue(Variant(2));
    const int titles = Grid->TitleRowCount();
    EXPECT_EQ(Grid->Row(), titles + 1);
    // The list moves without the key: the current row stays on the key's record.
    List->DS->MoveBy(1);
    Pump();
    ASSERT_EQ(List->DS->RecNo(), 3);
    EXPECT_EQ(Grid->KeyValue(), Variant(2));
    EXPECT_EQ(Grid->Row(), titles + 1);
    // Scrolled past the key, the row goes with the list cursor.
    for (int i = 0; i < 3; ++i) ui::MouseWheelInput(-120, At(Grid, 20, 30));
    Pump();
    ASSERT_GT(List->DS->RecNo() - Grid->DataLink()->ActiveRecord(), 2) << "record 2 scrolled out";
    EXPECT_EQ(Grid->KeyValue(), Variant(2));
    EXPECT_EQ(Grid->Row(), titles + Grid->DataLink()->ActiveRecord());
    // Back in view, the key's row is current again.
    for (int i = 0; i < 3; ++i) ui::MouseWheelInput(120, At(Grid, 20, 30));
    Pump();
    ASSERT_EQ(List->DS->RecNo() - Grid->DataLink()->ActiveRecord(), 1);
    EXPECT_EQ(Grid->Row(), titles + 1);
}

TEST_F(LookupKeyRowTest, AKeyFoundInARecordViewStandsInTheMiddleOfTheRows) {
    auto [view, grid] = PlaceOverRecordView(30, 5);
    Pump();
    ASSERT_TRUE(grid->RecordViewMode());
    grid->SetKeyValue(Variant(AnsiString("N15")));
    Pump();
    ASSERT_EQ(view->RecNo(), 15);
    const int row = grid->TitleRowCount() + 14;
    EXPECT_EQ(grid->Row(), row);
    EXPECT_EQ(grid->TopRow(), row - 2) << "two rows above, two below";
    // Near the end the rows stop at the last record.
    grid->SetKeyValue(Variant(AnsiString("N30")));
    Pump();
    EXPECT_EQ(grid->TopRow(), grid->TitleRowCount() + 25);
    grid->SetListSource(nullptr);
}

}  // namespace

namespace {

// A selected special row is framed whole, whichever of its columns is the last one shown.
TEST_F(LookupKeyRowTest, ASelectedSpecialRowIsFramedWithItsLastColumnHidden) {
    auto list = std::make_unique<memdstest::TFixture>(
        std::vector<memdstest::TCol>{{u"id", store::mdtInt32, 4}, {u"name", store::mdtString, 31, 30}}, ListRows(5));
    PlaceGrid(std::move(list), "name;id");
    Grid->SetListRowCount(4);
    Grid->SpecRow()->SetCellsText("(none)");
    Grid->SpecRow()->SetVisible(true);
    Grid->SetKeyValue(Variant::Null());
    Pump();
    ASSERT_TRUE(Grid->SpecRowSelected());
    ASSERT_EQ(Grid->Columns()->Count(), 2);
    auto frames = [&] {
        auto* rec = static_cast<ui::TRecordingSurface*>(Form->Surface());
        rec->Clear();
        Grid->Invalidate();
        Pump();
        Grid->UpdateWindow();
        return rec->OfKind(ui::TDrawOp::FocusRect).size();
    };
    EXPECT_EQ(frames(), 1u);
    Grid->Columns()->Items(1)->SetVisible(false);
    Pump();
    EXPECT_EQ(frames(), 1u);
    Grid->SetKeyValue(Variant(2));
    EXPECT_EQ(frames(), 0u);
}

}  // namespace
