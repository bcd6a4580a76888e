// Footer sums, averages and counts of a grid over a table of a SQLite file, as the user edits,
// clears, cancels, adds and deletes records: each must equal what the engine itself aggregates
// over the stored rows, and the footer row must show it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/ui/Messages.h"
#include "tests/grid/grid_sqlite_fixture.h"
#include "tests/grid/grid_user_input.h"

namespace gridtest {
namespace {

class GridFooterSumsSQLiteTest : public GridKeys<GridSQLiteFileTest> {
protected:
    void SetUp() override {
        GridSQLiteFileTest::SetUp();
        CreateFile(
            "CREATE TABLE items (id INTEGER PRIMARY KEY, name VARCHAR(20), qty INTEGER, price REAL);"
            "INSERT INTO items VALUES (1, 'a', 5, 1.25), (2, 'b', NULL, 2.5), (3, 'c', 7, NULL), "
            "(4, 'd', 3, 0.75);");
        OpenQuery("SELECT id, name, qty, price FROM items ORDER BY id");
        CreateGrid(400, {u"name", u"qty", u"price"});
        Grid->SetFooterRowCount(1);
        Grid->Columns()->Items(0)->Footer()->SetValueType(fvtCount);
        Grid->Columns()->Items(1)->Footer()->SetValueType(fvtSum);
        Grid->Columns()->Items(2)->Footer()->SetValueType(fvtAvg);
        // No footer counts a field's values: such a sum is set up in the list itself.
        CountQty = Grid->SumList()->SumCollection()->Add();
        CountQty->SetGroupOperation(goCount);
        CountQty->SetFieldName(u"qty");
        Grid->SumList()->SetActive(true);
        BindAndShow(true);
    }
    // The engine's aggregate over the stored rows, in ten-thousandths.
    std::string Stored(const std::string& Aggregate) {
        const std::vector<std::string> v = litetest::ReadColumn(
            File, "SELECT CAST(round(coalesce(" + Aggregate + ", 0) * 10000) AS INTEGER) FROM items");
        return v.empty() ? "?" : v.front();
    }
    std::string Held(TGroupOperation Op, const char16_t* Field) {
        TDBSum* s = Grid->SumList()->SumCollection()->FindSum(Op, Field);
        return s ? std::to_string(s->SumValue.Value) : "none";
    }
    void ExpectAsStored(const char* Step) {
        SCOPED_TRACE(Step);
        EXPECT_EQ(Held(goSum, u"qty"), Stored("sum(qty)"));
        EXPECT_EQ(Held(goAvg, u"price"), Stored("avg(price)"));
        EXPECT_EQ(Held(goCount, u""), Stored("count(*)"));
        EXPECT_EQ(Held(goCount, u"qty"), Stored("count(qty)"));
    }
    // The texts painted since the surface was last cleared.
    std::vector<std::string> Painted() {
        auto* surface = static_cast<ui::TRecordingSurface*>(Form->Surface());
        Grid->UpdateWindow();
        std::vector<std::string> texts;
        for (const ui::TDrawRecord* r : surface->OfKind(ui::TDrawOp::Text)) texts.push_back(r->Text);
        return texts;
    }
    void ClearSurface() { static_cast<ui::TRecordingSurface*>(Form->Surface())->Clear(); }
    static bool Has(const std::vector<std::string>& Texts, const std::string& T) {
        return std::find(Texts.begin(), Texts.end(), T) != Texts.end();
    }

    TDBSum* CountQty = nullptr;
};

TEST_F(GridFooterSumsSQLiteTest, AggregatesFollowTheUsersEditsAsTheEngineCountsThem) {
    ExpectAsStored("opened");
    EXPECT_EQ(Grid->GetFooterValueText(0, Grid->Columns()->Items(1)), "15");
    EXPECT_EQ(Grid->GetFooterValueText(0, Grid->Columns()->Items(0)), "4");

    // A number typed into the empty quantity of the second record, posted by moving on.
    Key(ui::VK_DOWN);
    Key(ui::VK_RIGHT);
    Type("4");
    Key(ui::VK_RETURN, '\r');
    ClearSurface();
    Key(ui::VK_DOWN);
    ASSERT_EQ(litetest::ReadColumn(File, "SELECT qty FROM items WHERE id = 2"), std::vector<std::string>{"4"});
    ExpectAsStored("null to a value");
    EXPECT_TRUE(Has(Painted(), "19")) << "the footer row shows the new sum";

    // The first record's quantity cleared: the sum drops it and the field count shrinks.
    Key(ui::VK_UP);
    Key(ui::VK_UP);
    Key(ui::VK_F2);
    Grid->DBInplaceEdit()->SelectAll();
    Key(ui::VK_DELETE);
    Key(ui::VK_RETURN, '\r');
    Key(ui::VK_DOWN);
    ASSERT_EQ(litetest::ReadColumn(File, "SELECT qty FROM items WHERE id = 1"), std::vector<std::string>{"<null>"});
    ExpectAsStored("a value to null");

    // A price cleared and another typed where there was none: the average's count moves both ways.
    Key(ui::VK_RIGHT);
    Key(ui::VK_F2);
    Grid->DBInplaceEdit()->SelectAll();
    Key(ui::VK_DELETE);
    Key(ui::VK_RETURN, '\r');
    Key(ui::VK_DOWN);
    ExpectAsStored("a price cleared");
    Type("3");
    Key(ui::VK_RETURN, '\r');
    Key(ui::VK_UP);
    ASSERT_EQ(litetest::ReadColumn(File, "SELECT price FROM items WHERE id = 3"), std::vector<std::string>{"3.0"});
    ExpectAsStored("a price typed");

    // An edit given up with Escape changes nothing.
    Type("9");
    Key(ui::VK_ESCAPE, '\x1b');
    Key(ui::VK_ESCAPE, '\x1b');
    ExpectAsStored("an edit cancelled");

    // Records added and deleted.
    Query->Append();
    Query->FieldByName(u"id")->SetAsInteger(5);
    Query->FieldByName(u"qty")->SetAsInteger(11);
    Query->FieldByName(u"price")->SetAsFloat(0.5);
    Query->Post();
    ExpectAsStored("a record added");
    Query->First();
    Query->Delete();
    ExpectAsStored("the first record deleted");
    Query->Last();
    Query->Delete();
    ExpectAsStored("the added record deleted");
}

// A record deleted while the user is still editing it leaves with what the file held, not with
// the typed value that reached its field but was never stored.
TEST_F(GridFooterSumsSQLiteTest, ARecordDeletedMidEditTakesItsStoredValuesOut) {
    ui::Application()->MessageBoxHandler = [](const AnsiString&, const AnsiString&, unsigned) { return ui::IDOK; };
    Key(ui::VK_RIGHT);
    Type("900");
    Key(ui::VK_TAB, '\t');
    ASSERT_EQ(Query->State(), db::dsEdit);
    ASSERT_EQ(Query->FieldByName(u"qty")->AsInteger(), 900) << "the typed value reached the field, unposted";
    ui::KeyInput(ui::VK_CONTROL, true);
    Key(ui::VK_DELETE);
    ui::KeyInput(ui::VK_CONTROL, false);
    Pump();
    ui::Application()->MessageBoxHandler = nullptr;
    ASSERT_EQ(litetest::ReadColumn(File, "SELECT count(*) FROM items WHERE id = 1"), std::vector<std::string>{"0"});
    ExpectAsStored("deleted mid-edit");
}

// A sum over 0.1 stored ten times is exactly 1, as the engine's decimal arithmetic would have it.
TEST_F(GridFooterSumsSQLiteTest, TenthsAddUpExactly) {
    Query->Close();
    litetest::RawExec(File,
                      "DELETE FROM items;"
                      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10) "
                      "INSERT INTO items SELECT i, 'x', 1, 0.1 FROM n;");
    Grid->Columns()->Items(2)->Footer()->SetValueType(fvtSum);
    Query->Open();
    Pump();
    EXPECT_EQ(Held(goSum, u"price"), "10000");
    EXPECT_EQ(Grid->GetFooterValueText(0, Grid->Columns()->Items(2)), "1");
}

// The source handed another open query: the grid shows its records and the footers sum them.
TEST_F(GridFooterSumsSQLiteTest, AnotherOpenQueryOnTheSourceIsShownAndSummed) {
    rtl::TOwnedPtr<components::VUdeVizov> later(rtl::Create<components::VUdeVizov>(nullptr));
    later->SetConnection(Conn.get());
    later->SetSQL("SELECT id, name, qty, price FROM items WHERE id > 2 ORDER BY id");
    later->Open();
    Src->SetDataSet(later.get());
    Pump();
    ClearSurface();
    Grid->Invalidate();
    Pump();
    const std::vector<std::string> texts = Painted();
    EXPECT_FALSE(Has(texts, "a"));
    EXPECT_TRUE(Has(texts, "d"));
    EXPECT_EQ(Grid->DataRowCount(), 2);
    EXPECT_EQ(Grid->SumList()->DataSet(), later.get());
    EXPECT_EQ(Grid->GetFooterValueText(0, Grid->Columns()->Items(1)), "10");
    // Posts to the new query reach its sums; the old one is no longer watched.
    later->Edit();
    later->FieldByName(u"qty")->SetAsInteger(1);
    later->Post();
    EXPECT_EQ(Grid->GetFooterValueText(0, Grid->Columns()->Items(1)), "4");
    Query->Edit();
    Query->FieldByName(u"qty")->SetAsInteger(100);
    Query->Post();
    EXPECT_EQ(Grid->GetFooterValueText(0, Grid->Columns()->Items(1)), "4");
    Src->SetDataSet(Query.get());
    Pump();
    EXPECT_EQ(Grid->GetFooterValueText(0, Grid->Columns()->Items(1)), "110");
}

// A detail query's footers count the rows under the master's current record, as the master moves;
// here the master is given to the query after the grid has shown it without one.
TEST_F(GridFooterSumsSQLiteTest, ADetailsSumsFollowItsMastersRecord) {
    Query->Close();
    litetest::RawExec(File,
                      "ALTER TABLE items ADD COLUMN gid INTEGER;"
                      "UPDATE items SET gid = CASE WHEN id <= 2 THEN 1 ELSE 2 END;"
                      "CREATE TABLE groups (id INTEGER PRIMARY KEY); INSERT INTO groups VALUES (1), (2), (3);");
    rtl::TOwnedPtr<components::VUdeVizov> master(rtl::Create<components::VUdeVizov>(nullptr));
    master->SetConnection(Conn.get());
    master->SetSQL("SELECT id FROM groups ORDER BY id");
    rtl::TOwnedPtr<db::TDataSource> masterSource(rtl::Create<db::TDataSource>(nullptr));
    masterSource->SetDataSet(master.get());
    Query->SetSQL("SELECT id, name, qty, price, gid FROM items ORDER BY id");
    Query->SetMasterSource(masterSource.get());
    Query->SetMasterFields(u"id");
    Query->SetDetailFields(u"gid");
    master->Open();
    Query->Open();
    Pump();
    for (int group = 1; group <= 3; ++group) {
        SCOPED_TRACE(group);
        const std::string where = " FROM items WHERE gid = " + std::to_string(group);
        EXPECT_EQ(Held(goSum, u"qty"),
                  litetest::ReadColumn(File, "SELECT CAST(coalesce(sum(qty), 0) * 10000 AS INTEGER)" + where).front());
        EXPECT_EQ(Held(goCount, u""), litetest::ReadColumn(File, "SELECT count(*) * 10000" + where).front());
        master->Next();
        Pump();
    }
    Query->Close();
    Query->SetMasterSource(nullptr);
}

}  // namespace
}  // namespace gridtest
