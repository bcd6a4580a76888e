// Default expressions that are literals go into a new record without a statement, in the form the
// field's type reads under the locale.
#include <gtest/gtest.h>

#include "data/access/DASQLMonitor.h"
#include "data/access/DBAccess.h"
#include "framework/db/DB.h"
#include "framework/rtl/DateUtils.h"
#include "framework/rtl/SysUtils.h"
#include "lite_dataset_fixture.h"
#include "tests/support/lite_file_fixture.h"

using namespace daccess;
using litedataset::LiteDataSetFixture;

namespace {

using DefaultLiteralsTest = LiteDataSetFixture;

TEST_F(DefaultLiteralsTest, LiteralsReachTheirFieldsInTheLocalesForm) {
    Conn->ExecSQL(
        "CREATE TABLE goods (id INTEGER PRIMARY KEY, price REAL, qty INTEGER, big BIGINT, flag BOOLEAN, "
        "note TEXT)");
    for (char separator : {',', '.'}) {
        SCOPED_TRACE(std::string("decimal separator ") + separator);
        rtl::TScopedFormatSettings locale;
        rtl::FormatSettings().DecimalSeparator = separator;
        TCustomDADataSet* ds = Query("SELECT * FROM goods");
        ds->Open();
        ds->FieldByName("price")->SetDefaultExpression("('12.5')");
        ds->FieldByName("qty")->SetDefaultExpression("(( 7 ))");
        ds->FieldByName("big")->SetDefaultExpression("'9000000000'");
        ds->FieldByName("flag")->SetDefaultExpression("TRUE");
        ds->FieldByName("note")->SetDefaultExpression("'3.25'");
        ds->Append();
        EXPECT_DOUBLE_EQ(ds->FieldByName("price")->AsFloat(), 12.5);
        EXPECT_EQ(ds->FieldByName("qty")->AsInteger(), 7);
        EXPECT_EQ(ds->FieldByName("big")->AsLargeInt(), 9000000000LL);
        EXPECT_TRUE(ds->FieldByName("flag")->AsBoolean());
        // A text field keeps a quoted literal as written.
        EXPECT_EQ(ds->FieldByName("note")->AsString(), "3.25");
        ds->Cancel();
        ds->Close();
    }
    EXPECT_EQ(Conn->ConnectCount(), 0);
}

// TRUE and FALSE a table declares for number and text columns, as a database made for SQLite does for its
// flags, give a new record the 1 and 0 the table itself would store, and the row posted is the row
// the table makes by its defaults.
TEST_F(DefaultLiteralsTest, TrueAndFalseGiveNumberAndTextFieldsOneAndZero) {
    Conn->ExecSQL(
        "CREATE TABLE tasks (id INTEGER PRIMARY KEY, done INTEGER DEFAULT FALSE, urgent BIGINT DEFAULT TRUE, "
        "weight REAL DEFAULT (TRUE), open BOOLEAN DEFAULT TRUE, note TEXT DEFAULT TRUE, code VARCHAR(5) DEFAULT "
        "FALSE)");
    Conn->ExecSQL("INSERT INTO tasks (id) VALUES (1)");
    TCustomDADataSet* ds = Query("SELECT * FROM tasks");
    ds->Options()->SetDefaultValues(true);
    ds->Open();
    ASSERT_EQ(ds->FieldByName("done")->DefaultExpression(), "FALSE");
    ds->Append();
    EXPECT_EQ(ds->FieldByName("done")->AsInteger(), 0);
    EXPECT_EQ(ds->FieldByName("urgent")->AsLargeInt(), 1);
    EXPECT_DOUBLE_EQ(ds->FieldByName("weight")->AsFloat(), 1.0);
    EXPECT_TRUE(ds->FieldByName("open")->AsBoolean());
    EXPECT_EQ(ds->FieldByName("note")->AsString(), "1");
    EXPECT_EQ(ds->FieldByName("code")->AsString(), "0");
    ds->FieldByName("id")->SetAsInteger(2);
    ds->Post();
    EXPECT_EQ(litetest::ReadColumn(Conn->Database,
                                   "SELECT done || '|' || urgent || '|' || weight || '|' || open || '|' || "
                                   "typeof(note) || note || '|' || code FROM tasks ORDER BY id"),
              (std::vector<std::string>{"0|1|1.0|1|text1|0", "0|1|1.0|1|text1|0"}));
}

// Dates a table declares, and the server's CURRENT_TIMESTAMP, come in the database's own form,
// which the locale's (dd.MM.yyyy) does not read: a new record takes them, and the row posted holds
// the dates the table's own defaults give.
TEST_F(DefaultLiteralsTest, DatesInTheDatabasesFormReachDateFields) {
    rtl::TScopedFormatSettings russian;
    Conn->ExecSQL(
        "CREATE TABLE visits (id INTEGER PRIMARY KEY, day DATE DEFAULT '2020-01-31', "
        "at DATETIME DEFAULT ('2020-01-31 08:05:30'), stamped DATETIME DEFAULT CURRENT_TIMESTAMP)");
    litetest::RawExec(Conn->Database, "INSERT INTO visits (id) VALUES (1)");
    TCustomDADataSet* ds = Query("SELECT * FROM visits");
    ds->Options()->SetDefaultValues(true);
    ds->Open();
    ds->Append();
    EXPECT_EQ(ds->FieldByName("day")->AsDateTime(), rtl::EncodeDate(2020, 1, 31));
    EXPECT_DOUBLE_EQ(ds->FieldByName("at")->AsDateTime(), rtl::EncodeDateTime(2020, 1, 31, 8, 5, 30, 0));
    EXPECT_FALSE(ds->FieldByName("stamped")->IsNull());
    ds->FieldByName("id")->SetAsInteger(2);
    ds->Post();
    EXPECT_EQ(
        litetest::ReadColumn(Conn->Database,
                             "SELECT day || '|' || at || '|' || (date(stamped) IS NOT NULL) FROM visits ORDER BY id"),
        (std::vector<std::string>{"2020-01-31|2020-01-31 08:05:30|1", "2020-01-31|2020-01-31 08:05:30|1"}));
}

// Expressions only the server can evaluate come back from one statement between them; the
// literals beside them ask the server nothing.
TEST_F(DefaultLiteralsTest, ServerExpressionsComeFromOneStatement) {
    std::vector<AnsiString> statements;
    SQLMonitorDialogHook = [&](rtl::TComponent*, const AnsiString& SQL, const AnsiString& Operation,
                               const db::TParams*) {
        if (Operation == "Select default values") statements.push_back(SQL);
    };
    rtl::TScopeExit unhook([] { SQLMonitorDialogHook = nullptr; });
    TCustomDADataSet* ds = Query("SELECT id, name, kind FROM sources");
    ds->SetDebug(true);
    ds->Open();
    ds->FieldByName("id")->SetDefaultExpression("abs(-7)");
    ds->FieldByName("name")->SetDefaultExpression("'plain'");
    ds->FieldByName("kind")->SetDefaultExpression("1 + 41");
    ds->Append();
    EXPECT_EQ(ds->FieldByName("id")->AsInteger(), 7);
    EXPECT_EQ(ds->FieldByName("name")->AsString(), "plain");
    EXPECT_EQ(ds->FieldByName("kind")->AsInteger(), 42);
    ds->Cancel();
    ASSERT_EQ(statements.size(), 1u);
    EXPECT_NE(statements[0].find("abs(-7), 1 + 41"), AnsiString::npos) << statements[0];
    EXPECT_EQ(statements[0].find("plain"), AnsiString::npos) << statements[0];
}

}  // namespace
