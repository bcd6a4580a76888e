// A date or time written in the connection's formats reads back as the same value, also where the
// format has no separator, or one the general date reader does not take for a date separator.
#include <sqlite3.h>

#include "framework/rtl/Clock.h"
#include "framework/rtl/DateUtils.h"
#include "tests/sqlite/lite_fixture.h"

using namespace litetest;
using namespace store;

namespace {

std::string RawText(const std::string& Path, const char* SQL) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(Path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, SQL, -1, &stmt, nullptr), SQLITE_OK);
    std::string text = "<none>";
    if (sqlite3_step(stmt) == SQLITE_ROW) text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return text;
}

TEST_F(LiteTest, DatesAndTimesWrittenInAnyFormatOfTheConnectionReadBack) {
    // Two-digit years are placed by the clock's century window.
    rtl::TScopedManualClock clock(rtl::EncodeDate(2026, 3, 1));
    // The single moment written is day + time, 2023-07-04 09:05:07, to a date, a time and a
    // date-time column alike.
    const double day = rtl::EncodeDate(2023, 7, 4);
    const double time = rtl::EncodeTime(9, 5, 7, 0);
    const struct {
        const char* DateFormat;
        const char* TimeFormat;
        const char* DateTimeText;  // as the file holds it
    } cases[] = {
        {"yyyymmdd", "", "20230704 09:05:07"},
        {"yymmdd", "hhnnss", "230704 090507"},
        {"dd mm yyyy", "", "04 07 2023 09:05:07"},
        {"d.m.yyyy", "h:nn:ss", "4.7.2023 9:05:07"},
        {"yyyy/m/d", "hh.nn.ss", "2023/7/4 09.05.07"},
        {"mm-dd-yy", "hh:mm:ss", "07-04-23 09:05:07"},
        // A time column keeps "09.05" as the number 9.05.
        {"dd.mm.yyyy", "hh.nn", "04.07.2023 09.05"},
    };
    TSQLiteConnection* c = Open();
    // Each case drops and recreates the table, so it holds one row and the query below reads only
    // that case's insert.
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.DateFormat) + " / " + k.TimeFormat);
        Exec(c, "DROP TABLE IF EXISTS t");
        Exec(c, "CREATE TABLE t (d DATE, tm TIME, dt DATETIME)");
        // The formats are set before the command is made, and the insert is expected to write its
        // text in them.
        c->SetProp(pidDateFormat, Variant(AnsiString(k.DateFormat)));
        c->SetProp(pidTimeFormat, Variant(AnsiString(k.TimeFormat)));
        auto ins = Command(c, "INSERT INTO t VALUES (:d, :tm, :dt)");
        const TMemDataType types[] = {mdtDate, mdtTime, mdtDateTime};
        for (int i = 0; i < 3; ++i) {
            ins->Params(i)->SetDataType(types[i]);
            ins->Params(i)->SetValue(Variant::FromDate(day + time));
        }
        ins->Execute();
        // Only the date-time column's stored text is checked; it shows the date format, a blank,
        // then the time format.
        EXPECT_EQ(RawText(DbPath, "SELECT CAST(dt AS TEXT) FROM t"), k.DateTimeText);

        auto rs = Query(c, "SELECT d, tm, dt FROM t");
        rs->Open();
        const auto rows = Rows(rs.get());
        ASSERT_EQ(rows.size(), 1u);
        for (int i = 0; i < 3; ++i) ASSERT_FALSE(rows[0][size_t(i)].IsNull()) << i;
        // The date column must give back the day alone, with the time of day dropped.
        EXPECT_DOUBLE_EQ(rows[0][0].AsDateTime(), day);
        // A non-empty time format without 's' keeps no seconds, so 09:05:07 reads back as
        // 09:05:00, as in "hh.nn". An empty format is taken as one with seconds, as the expected
        // "09:05:07" texts show, so all of time is kept.
        const double kept = std::string(k.TimeFormat).find('s') == std::string::npos && *k.TimeFormat
                                ? rtl::EncodeTime(9, 5, 0, 0)
                                : time;
        EXPECT_NEAR(rows[0][1].AsDateTime(), kept, 1e-9);
        EXPECT_NEAR(rows[0][2].AsDateTime(), day + kept, 1e-9);
    }

    // Times that a time column kept as numbers read as the times written.
    c->SetProp(pidTimeFormat, Variant(AnsiString("hh.nn")));
    Exec(c, "DROP TABLE IF EXISTS t");
    Exec(c, "CREATE TABLE t (n INTEGER, tm TIME)");
    auto ins = Command(c, "INSERT INTO t VALUES (:n, :tm)");
    // 13:50 becomes the number 13.5, whose trailing zero is lost, and it must still read as 13:50,
    // not 13:05; 13:00 has no fraction; 0:07 has no hours.
    const double times[] = {rtl::EncodeTime(13, 50, 0, 0), rtl::EncodeTime(13, 0, 0, 0), rtl::EncodeTime(0, 7, 0, 0)};
    for (int i = 0; i < 3; ++i) {
        ins->Params(0)->SetDataType(mdtInt32);
        ins->Params(0)->SetValue(Variant(i));
        ins->Params(1)->SetDataType(mdtTime);
        ins->Params(1)->SetValue(Variant::FromDate(times[i]));
        ins->Execute();
    }
    EXPECT_EQ(RawText(DbPath, "SELECT typeof(tm) || ':' || tm FROM t WHERE n = 0"), "real:13.5");
    auto kept = Query(c, "SELECT tm FROM t ORDER BY n");
    kept->Open();
    const auto keptRows = Rows(kept.get());
    ASSERT_EQ(keptRows.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        ASSERT_FALSE(keptRows[size_t(i)][0].IsNull()) << i;
        EXPECT_NEAR(keptRows[size_t(i)][0].AsDateTime(), times[i], 1e-9) << i;
    }

    // Text that does not fill the pattern, or holds more, is still no date.
    c->SetProp(pidDateFormat, Variant(AnsiString("yyyymmdd")));
    c->SetProp(pidTimeFormat, Variant(AnsiString("")));
    Exec(c, "DROP TABLE IF EXISTS t");
    Exec(c, "CREATE TABLE t (n INTEGER, d DATE)");
    // The values are one digit short, one digit over, a month of 13, and a text in another pattern
    // with a trailing letter; each must read as null.
    Exec(c, "INSERT INTO t VALUES (1, '2023074'), (2, '202307041'), (3, '20231304'), (4, '2023-07-04x')");
    auto rs = Query(c, "SELECT d FROM t ORDER BY n");
    rs->Open();
    for (const auto& row : Rows(rs.get())) EXPECT_TRUE(row[0].IsNull());
}

}  // namespace
