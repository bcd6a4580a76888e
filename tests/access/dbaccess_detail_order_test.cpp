// A detail that follows its master keeps its own order, and a refresh finds the current record
// again when the dataset's fields leave the table's key out.
#include <gtest/gtest.h>

#include "data/access/DBAccess.h"
#include "framework/db/DB_FieldClasses.h"
#include "lite_dataset_fixture.h"

using namespace daccess;
using litedataset::LiteDataSetFixture;

namespace {

using DetailOrderTest = LiteDataSetFixture;

// Passports are stored in table order, oldest first for one source and mixed for the other; the
// detail sorts them newest year first, whichever master row it follows and however often it moves.
TEST_F(DetailOrderTest, AMovingMasterKeepsTheDetailsSortOrder) {
    Conn->ExecSQL("CREATE TABLE passports (id INTEGER PRIMARY KEY, source_id INTEGER, year_of INTEGER)");
    const int rows[][2] = {{1, 1990}, {1, 2001}, {1, 2015}, {2, 2003}, {2, 1987}, {2, 2020}, {2, 1999}};
    for (const auto& r : rows)
        Conn->ExecSQL("INSERT INTO passports (source_id, year_of) VALUES (:s, :y)", {Variant(r[0]), Variant(r[1])});
    TCustomDADataSet* master = Query("SELECT * FROM sources ORDER BY id");
    rtl::TOwnedPtr<TCRDataSource> src(rtl::Create<TCRDataSource>(nullptr));
    src->SetDataSet(master);
    for (bool fetchAll : {true, false}) {
        SCOPED_TRACE(fetchAll ? "all rows at open" : "rows as they are read");
        TCustomDADataSet* detail = Query("SELECT * FROM passports", fetchAll);
        detail->SetMasterSource(src.get());
        detail->SetMasterFields(u"id");
        detail->SetDetailFields(u"source_id");
        detail->SetIndexFieldNames("year_of DESC");
        master->Open();
        detail->Open();
        const std::vector<int> first{2015, 2001, 1990}, second{2020, 2003, 1999, 1987};
        EXPECT_EQ(Ids(detail, "year_of"), first);
        master->Next();
        EXPECT_EQ(Ids(detail, "year_of"), second);
        // The first row shown is the newest, not the one the server read first.
        detail->First();
        EXPECT_EQ(detail->FieldByName("year_of")->AsInteger(), 2020);
        master->Prior();
        EXPECT_EQ(detail->FieldByName("year_of")->AsInteger(), 2015);
        EXPECT_EQ(Ids(detail, "year_of"), first);
        master->Next();
        master->Next();
        EXPECT_TRUE(detail->IsEmpty());
        master->Close();
        detail->SetMasterSource(nullptr);
    }
}

// A key column the dataset shows no field of cannot find the record: the record is known by the
// values of the fields it does show, and a refresh or a filter switch stays on it.
TEST_F(DetailOrderTest, FieldsWithoutTheKeyKeepTheCurrentRecord) {
    Conn->ExecSQL("CREATE TABLE boxes (id INTEGER PRIMARY KEY, label VARCHAR(30), room INTEGER)");
    for (int i = 1; i <= 5; ++i)
        Conn->ExecSQL("INSERT INTO boxes (id, label, room) VALUES (:i, :l, :r)",
                      {Variant(i), Variant(AnsiString("box ") + std::to_string(i)), Variant(i % 2)});
    for (const char* keyFields : {"", "id"}) {
        SCOPED_TRACE(*keyFields ? "KeyFields id" : "the table's primary key");
        TCustomDADataSet* ds = Query("SELECT * FROM boxes ORDER BY id");
        ds->SetKeyFields(keyFields);
        auto* label = rtl::Create<db::TStringField>(ds);
        label->SetFieldName(u"label");
        label->SetSize(30);
        label->SetDataSet(ds);
        auto* room = rtl::Create<db::TIntegerField>(ds);
        room->SetFieldName(u"room");
        room->SetDataSet(ds);
        ds->Open();
        ASSERT_EQ(ds->FindField(u"id"), nullptr);
        ASSERT_TRUE(ds->Locate(u"label", Variant(AnsiString("box 3")), {}));
        // Another program adds a row before it: its position moves, its values do not.
        Conn->ExecSQL("INSERT INTO boxes (id, label, room) VALUES (0, 'box 0', 0)");
        ds->Refresh();
        EXPECT_EQ(ds->FieldByName("label")->AsString(), "box 3");
        EXPECT_EQ(ds->RecNo(), 4);
        ds->SetFilter("room = 1");
        ds->SetFiltered(true);
        EXPECT_EQ(ds->FieldByName("label")->AsString(), "box 3");
        ds->SetFiltered(false);
        EXPECT_EQ(ds->FieldByName("label")->AsString(), "box 3");
        EXPECT_EQ(ds->RecNo(), 4);
        ds->Close();
        Conn->ExecSQL("DELETE FROM boxes WHERE id = 0");
    }
}

}  // namespace
