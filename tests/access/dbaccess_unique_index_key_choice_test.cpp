// The key a dataset writes by when it names none: the columns of the first unique index the table
// reports, and no other index's.
#include <gtest/gtest.h>

#include "data/access/DBAccess.h"
#include "tests/access/writeback_fixture.h"

namespace {

using namespace daccess;
using UniqueIndexKeyTest = writeback::WriteBackFixture;

// A non-unique index comes first and two unique indexes follow, so the key must skip the first
// index and take the columns of one unique index. Which unique index the table reports first is
// not fixed, so both column lists are accepted.
TEST_F(UniqueIndexKeyTest, OnlyTheFirstUniqueIndexNamesTheKey) {
    Conn->ExecSQL(
        "CREATE TABLE stamps (code TEXT NOT NULL, year INTEGER NOT NULL, serial INTEGER NOT NULL, note TEXT)");
    Conn->ExecSQL("CREATE INDEX stamps_note ON stamps (note)");
    Conn->ExecSQL("CREATE UNIQUE INDEX stamps_serial ON stamps (year, serial)");
    Conn->ExecSQL("CREATE UNIQUE INDEX stamps_code ON stamps (code)");
    Conn->ExecSQL("INSERT INTO stamps VALUES ('A', 1990, 1, 'n'), ('B', 1990, 2, 'n')");

    TCustomDADataSet* ds = Watched("SELECT * FROM stamps ORDER BY code");
    ds->Open();
    auto* service = static_cast<TDADataSetService*>(ds->DataSetService());
    const AnsiString columns = service->GetUniqueIndexColumns("stamps", "");
    EXPECT_TRUE(columns == "code" || columns == "year;serial") << columns;

    ds->Edit();
    ds->FieldByName("note")->SetAsString("changed");
    ds->Post();
    ASSERT_EQ(Ran.size(), 1u);
    const AnsiString& text = Ran[0].Text;
    // The skip of 9 passes over "WHERE", the CR LF and two spaces, which leaves only the
    // conditions.
    const AnsiString where = text.substr(text.find("WHERE\r\n  ") + 9);
    // The WHERE clause must match the key columns found above, e.g. "year;serial" gives "year = ?
    // AND serial = ?".
    EXPECT_EQ(where, columns == "code" ? "code = ?" : "year = ? AND serial = ?");
    EXPECT_EQ(Column("SELECT note FROM stamps ORDER BY code"), (std::vector<std::string>{"changed", "n"}));
}

}  // namespace
