// Keys taken from a unique index: only an index whose every column the query reads names the record.
#include <gtest/gtest.h>

#include "data/access/DBAccess.h"
#include "tests/access/writeback_fixture.h"

namespace {

using namespace daccess;
using ServiceKeysTest = writeback::WriteBackFixture;

// The unique index is on (b, a). A query reading both keys the record by them, in index order.
// Without b the index cannot name the row, and the WHERE falls back to a and note, leaving out the
// blob pic.
TEST_F(ServiceKeysTest, AUniqueIndexOfColumnsTheQueryLacksIsNoKey) {
    Conn->ExecSQL(
        "CREATE TABLE pairs (a INTEGER NOT NULL, b INTEGER NOT NULL, note VARCHAR(20), pic BLOB, UNIQUE (b, a))");
    Conn->ExecSQL("INSERT INTO pairs VALUES (1, 2, 'n', x'00')");
    struct Case {
        const char* SQL;
        const char* Where;
    };
    const Case cases[] = {
        {"SELECT a, b, note, pic FROM pairs", "b = ? AND a = ?"},
        {"SELECT a, note, pic FROM pairs", "a = ? AND note = ?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.SQL);
        Ran.clear();
        TCustomDADataSet* ds = Watched(c.SQL);
        ds->Open();
        auto* service = static_cast<TDADataSetService*>(ds->DataSetService());
        // The index columns come back in index order, "b;a", whichever columns the query reads.
        EXPECT_EQ(service->GetUniqueIndexColumns("pairs", ""), "b;a");
        ds->Edit();
        // Appending "m" makes a real change, so Post runs one UPDATE.
        ds->FieldByName("note")->SetAsString(ds->FieldByName("note")->AsString() + "m");
        ds->Post();
        ASSERT_EQ(Ran.size(), 1u);
        const AnsiString& text = Ran[0].Text;
        // The 9 skipped characters are the length of "WHERE\r\n  ", so the comparison starts at
        // the first condition.
        EXPECT_EQ(text.substr(text.find("WHERE\r\n  ") + 9), c.Where);
        ds->Close();
    }
}

}  // namespace
