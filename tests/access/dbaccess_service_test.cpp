// The dataset service: keys taken from a unique index (only an index whose every column the query
// reads names the record), and what it refuses.
#include <gtest/gtest.h>

#include "data/access/DBAccess.h"
#include "tests/access/writeback_fixture.h"

namespace {

using namespace daccess;
using ServiceTest = writeback::WriteBackFixture;

// The UNIQUE (b, a) index becomes the key only when the query reads both columns. For the second
// query, which lacks b, the UPDATE's WHERE is built from a and note, and pic is not among them.
TEST_F(ServiceTest, AUniqueIndexOfColumnsTheQueryLacksIsNoKey) {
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
        // GetUniqueIndexColumns gives "b;a" for both queries, so the choice of key depends on the
        // columns read, not on the index lookup.
        EXPECT_EQ(service->GetUniqueIndexColumns("pairs", ""), "b;a");
        ds->Edit();
        // The edit must differ from the stored value for Post to run an UPDATE; Ran then holds
        // exactly one statement.
        ds->FieldByName("note")->SetAsString(ds->FieldByName("note")->AsString() + "m");
        ds->Post();
        ASSERT_EQ(Ran.size(), 1u);
        const AnsiString& text = Ran[0].Text;
        // The offset 9 is the length of "WHERE\r\n  "; the rest of the text is the condition list.
        EXPECT_EQ(text.substr(text.find("WHERE\r\n  ") + 9), c.Where);
        ds->Close();
    }
}

// NotSupported must raise a general rtl::Exception that is not a db::EDatabaseError.
TEST_F(ServiceTest, AnUnsupportedOperationIsAPlainError) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources");
    ds->Open();
    auto* service = static_cast<TDADataSetService*>(ds->DataSetService());
    try {
        service->NotSupported();
        FAIL() << "no error";
    } catch (const db::EDatabaseError&) {
        FAIL() << "a database error";
    } catch (const rtl::Exception& e) {
        // The exact message text is part of what the test checks.
        EXPECT_STREQ(e.what(), "Operation is not supported by the database");
    }
}

}  // namespace
