// Which text an update statement runs: a lock text that begins with FOR rides on the refresh
// text, itself a condition added to the dataset's own query; and a query that names no table to
// write gets no statement at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/access/expect_raise.h"
#include "tests/access/writeback_fixture.h"

namespace {

using namespace daccess;

using UpdateTextChoiceTest = writeback::WriteBackFixture;

TEST_F(UpdateTextChoiceTest, ALockTextBeginningWithForFollowsTheRefreshText) {
    TCustomDADataSet* ds = Watched("SELECT * FROM sources");
    ds->SetSQLRefresh("  where id = :id ");
    ds->SetSQLLock("  FOR UPDATE");
    ds->SetLockMode(lmPessimistic);
    ds->Open();
    // The engine knows no FOR UPDATE: the text is seen on its way to the server.
    EXPECT_THROW(ds->Edit(), rtl::Exception);
    ASSERT_EQ(Ran.size(), 1u);
    EXPECT_EQ(Ran[0].Text, ds->AddWhere(ds->GetFinalSQL(), "id = :id") + "\r  FOR UPDATE");
    EXPECT_EQ(ds->State(), db::dsBrowse);
}

// Without a table to write, a strict dataset says the insert found no row; a lenient one keeps the
// record to itself.
TEST_F(UpdateTextChoiceTest, AnInsertWithoutATableToWriteFindsNoRow) {
    for (const bool strict : {true, false}) {
        SCOPED_TRACE(strict ? "strict" : "lenient");
        Ran.clear();
        TCustomDADataSet* ds = Watched("SELECT 1 AS n, 'x' AS label");
        // Fields of no table are writable only when the user says so.
        ds->Options()->SetSetFieldsReadOnly(false);
        ds->Options()->SetStrictUpdate(strict);
        ds->Open();
        ds->Append();
        ds->FieldByName("label")->SetAsString("y");
        if (strict) {
            accesstest::ExpectMessage([&] { ds->Post(); }, "Update failed. Found 0 records");
            EXPECT_EQ(ds->State(), db::dsInsert);
            ds->Cancel();
        } else {
            ds->Post();
            EXPECT_EQ(ds->FieldByName("label")->AsString(), "y");
        }
        EXPECT_TRUE(Ran.empty());
        ds->Close();
    }
}

}  // namespace
