// A connection told to keep dates in a format of its own keeps the dates a user enters in it too,
// not only reads them so: inserted and edited rows store the same text its queries parse.
#include "data/components/Uni.h"
#include "framework/rtl/DateUtils.h"
#include "uni_fixture.h"

namespace unitest {
namespace {

TEST_F(UniFixture, EditedDatesAreStoredInTheConnectionsDateFormat) {
    Raw("CREATE TABLE d (id INTEGER PRIMARY KEY, day DATE, at DATETIME)");
    Conn->SpecificOptions()->Add("SQLite.DateFormat=dd.mm.yyyy");
    Conn->SpecificOptions()->Add("SQLite.TimeFormat=hh.nn");
    Conn->Open();
    const double day = rtl::EncodeDate(2023, 12, 31);
    const double time = rtl::EncodeTime(13, 45, 0, 0);
    VUdeVizov* q = Query("SELECT id, day, at FROM d");
    q->Open();
    q->Append();
    q->FieldByName("id")->SetAsInteger(1);
    q->FieldByName("day")->SetAsDateTime(day);
    q->FieldByName("at")->SetAsDateTime(day + time);
    q->Post();
    EXPECT_EQ(Column("SELECT day || ' | ' || at FROM d"), std::vector<std::string>{"31.12.2023 | 31.12.2023 13.45"});

    q->Edit();
    q->FieldByName("day")->SetAsDateTime(day + 1);
    q->Post();
    EXPECT_EQ(Column("SELECT day FROM d"), std::vector<std::string>{"01.01.2024"});

    q->Close();
    q->Open();
    EXPECT_DOUBLE_EQ(q->FieldByName("day")->AsDateTime(), day + 1);
    EXPECT_NEAR(q->FieldByName("at")->AsDateTime(), day + time, 1e-9);
}

}  // namespace
}  // namespace unitest
