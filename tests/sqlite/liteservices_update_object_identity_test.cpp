// The new row id after an insert written by an update object's own statement or dataset.
#include <gtest/gtest.h>

#include "data/access/DBAccess.h"
#include "tests/sqlite/lite_uni_fixture.h"
#include "tests/support/lite_file_fixture.h"

namespace {

using namespace litetest;
using daccess::TCustomDADataSet;
using daccess::TCustomDAUpdateSQL;

// The fixture has one notes table whose id is an INTEGER PRIMARY KEY and one stored row with id
// 40, so the next id the engine hands out is 41.
class LiteUpdateObjectIdentityTest : public LiteUniTest {
protected:
    void SetUp() override {
        LiteUniTest::SetUp();
        Uni->ExecSQL("CREATE TABLE notes (id INTEGER PRIMARY KEY, title TEXT)");
        Uni->ExecSQL("INSERT INTO notes VALUES (40, 'old')");
    }
};

TEST_F(LiteUpdateObjectIdentityTest, TheIdentityFieldTakesTheRowIdOfTheUpdateObjectsInsert) {
    for (const bool dataset : {false, true}) {
        SCOPED_TRACE(dataset ? "a dataset inserts" : "an SQL component inserts");
        // Removes the row from the previous loop pass, so each pass again expects 41.
        RawExec(DbPath, "DELETE FROM notes WHERE id > 40");
        rtl::TOwnedPtr<TCustomDAUpdateSQL> update(rtl::Create<TCustomDAUpdateSQL>(nullptr));
        rtl::TOwnedPtr<daccess::TCustomDASQL> sql(rtl::Create<daccess::TCustomDASQL>(nullptr));
        sql->SetConnection(Uni.get());
        const AnsiString insert = "INSERT INTO notes (title) VALUES (:title)";
        if (dataset) {
            // In the dataset case a query with the same INSERT text is the insert object;
            // otherwise the SQL component holding that text is.
            update->SetInsertObject(Query(insert, false));
        } else {
            sql->SetSQL(insert);
            update->SetInsertObject(sql.get());
        }
        TCustomDADataSet* ds = Query("SELECT * FROM notes", true);
        ds->SetUpdateObject(update.get());
        ds->Open();
        ds->Append();
        ds->FieldByName("title")->SetAsString("new");
        ds->Post();
        EXPECT_EQ(ds->FieldByName("id")->AsInteger(), 41);
        // Without the update object the edit below is written by the dataset itself. It can find
        // the new row only through the id field that the insert filled in.
        ds->SetUpdateObject(nullptr);
        // The row the field names is the one written.
        ds->Edit();
        ds->FieldByName("title")->SetAsString("renamed");
        ds->Post();
        EXPECT_EQ(ReadColumn(DbPath, "SELECT id || '/' || title FROM notes ORDER BY id"),
                  (std::vector<std::string>{"40/old", "41/renamed"}));
    }
}

}  // namespace
