// Dates and times are stored as text in the connection's formats: a statement writes them so,
// whoever runs it, and a query reads them back, keeping of a value what its column's type holds.
#include <sqlite3.h>

#include "framework/rtl/DateUtils.h"
#include "framework/rtl/SqlTimSt.h"
#include "tests/sqlite/lite_fixture.h"

using namespace litetest;
using namespace store;

namespace {

// Every value of the first column as the engine gives its text.
std::vector<std::string> RawTexts(const std::string& Path, const char* SQL) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(Path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    std::vector<std::string> texts;
    EXPECT_EQ(sqlite3_prepare_v2(db, SQL, -1, &stmt, nullptr), SQLITE_OK);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const auto* s = sqlite3_column_text(stmt, 0);
        texts.emplace_back(s ? reinterpret_cast<const char*>(s) : "<null>");
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return texts;
}

TEST_F(LiteTest, DatesAreWrittenAndReadInTheConnectionsFormats) {
    const double day = rtl::EncodeDate(2023, 12, 31);
    const double time = rtl::EncodeTime(13, 45, 30, 0);
    struct Case {
        const char* DateFormat;
        const char* TimeFormat;
        const char* Date;
        const char* Time;
        const char* DateTime;
        double TimeRead;  // what the time reads back as: the format may drop the seconds
    };
    const Case cases[] = {
        {"", "", "2023-12-31", "13:45:30", "2023-12-31 13:45:30", time},
        {"dd.mm.yyyy", "", "31.12.2023", "13:45:30", "31.12.2023 13:45:30", time},
        {"dd/mm/yyyy", "hh.nn.ss", "31/12/2023", "13.45.30", "31/12/2023 13.45.30", time},
        {"mm-dd-yyyy", "hh-nn-ss", "12-31-2023", "13-45-30", "12-31-2023 13-45-30", time},
        {"yyyy\\mm\\dd", "hh:nn", "2023\\12\\31", "13:45", "2023\\12\\31 13:45", rtl::EncodeTime(13, 45, 0, 0)},
    };
    TSQLiteConnection* c = Open();
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.DateFormat) + " / " + k.TimeFormat);
        Exec(c, "DROP TABLE IF EXISTS t");
        c->SetProp(pidDateFormat, Variant(AnsiString(k.DateFormat)));
        c->SetProp(pidTimeFormat, Variant(AnsiString(k.TimeFormat)));
        Exec(c, "CREATE TABLE t (n INTEGER, d DATE, tm TIME, dt DATETIME, ts TIMESTAMP)");
        // A statement run on its own, as an edit's is: nothing asks it for the formats first.
        auto ins = Command(c, "INSERT INTO t VALUES (1, :d, :tm, :dt, :ts)");
        ins->Params(0)->SetDataType(mdtDate);
        ins->Params(0)->SetValue(Variant::FromDate(day + time));
        ins->Params(1)->SetDataType(mdtTime);
        ins->Params(1)->SetValue(Variant::FromDate(time));
        ins->Params(2)->SetDataType(mdtDateTime);
        ins->Params(2)->SetValue(Variant::FromDate(day + time));
        ins->Params(3)->SetDataType(mdtSQLTimeStamp);
        ins->Params(3)->SetValue(Variant::FromSQLTimeStamp(rtl::DateTimeToSQLTimeStamp(day + time)));
        ins->Execute();
        EXPECT_EQ(RawTexts(DbPath, "SELECT d FROM t"), std::vector<std::string>{k.Date});
        EXPECT_EQ(RawTexts(DbPath, "SELECT tm FROM t"), std::vector<std::string>{k.Time});
        EXPECT_EQ(RawTexts(DbPath, "SELECT dt FROM t"), std::vector<std::string>{k.DateTime});
        EXPECT_EQ(RawTexts(DbPath, "SELECT ts FROM t"), std::vector<std::string>{k.DateTime});

        // A date column keeps the day of a moment, a time column its time of day.
        Exec(c, AnsiString("INSERT INTO t VALUES (2, '") + k.DateTime + "', '" + k.DateTime + "', '" + k.DateTime +
                    "', 'no date at all')");
        auto rs = Query(c, "SELECT d, tm, dt, ts FROM t ORDER BY n");
        rs->Open();
        const auto rows = Rows(rs.get());
        ASSERT_EQ(rows.size(), 2u);
        for (const auto& r : rows) {
            EXPECT_DOUBLE_EQ(r[0].AsDateTime(), day);
            EXPECT_NEAR(r[1].AsDateTime(), k.TimeRead, 1e-9);
            EXPECT_NEAR(r[2].AsDateTime(), day + k.TimeRead, 1e-9);
        }
        EXPECT_NEAR(rows[0][3].AsDateTime(), day + k.TimeRead, 1e-9);
        // Text that is no date reads as no value, not as a day long past.
        EXPECT_TRUE(rows[1][3].IsNull());
    }
}

}  // namespace
