// Date columns that a mapping rule shows as text: the record set converts the stored day and time
// through their external form on the way out and back.
#include <gtest/gtest.h>

#include "data/access/DBAccess.h"
#include "expect_raise.h"
#include "lite_dataset_fixture.h"
#include "tests/support/lite_file_fixture.h"

using namespace daccess;
using litedataset::LiteDataSetFixture;

using MappedDateTest = LiteDataSetFixture;

TEST_F(MappedDateTest, DateColumnsShownAsTextReadWriteAndRefuseBadText) {
    Conn->ExecSQL("CREATE TABLE visits (id INTEGER PRIMARY KEY, taken DATE, at DATETIME)");
    Conn->ExecSQL("INSERT INTO visits VALUES (1, '2024-02-01', '2024-02-01 10:20:30')");
    TCustomDADataSet* ds = Query("SELECT * FROM visits");
    // The rules make both date columns text fields of length 30, so they are delivered as
    // ftString.
    for (const char* name : {"taken", "at"}) {
        TDAMapRule* rule = ds->DataTypeMap()->AddRule();
        rule->SetFieldName(name);
        rule->SetFieldType(db::ftString);
        rule->SetFieldLength(30);
    }
    ds->Open();
    db::TField* taken = ds->FieldByName("taken");
    db::TField* at = ds->FieldByName("at");
    EXPECT_EQ(taken->DataType(), db::ftString);
    // The stored ISO dates are shown day first with dots. The time part is kept for the DATETIME
    // column.
    EXPECT_EQ(taken->AsString(), "01.02.2024");
    EXPECT_EQ(at->AsString(), "01.02.2024 10:20:30");

    ds->Edit();
    taken->SetAsString("02.03.2025");
    at->SetAsString("02.03.2025 07:08:09");
    // Text that is not a date is refused with a message naming the field. The field keeps the last
    // good value.
    accesstest::ExpectMessage([&] { taken->SetAsString("someday"); },
                              "Field: taken\r\nsomeday is an invalid date or time value");
    EXPECT_EQ(taken->AsString(), "02.03.2025");
    ds->Post();
    // On Post, the text is converted back and stored in the database's own form, year first.
    EXPECT_EQ(litetest::ReadColumn(Conn->Database, "SELECT taken || '|' || at FROM visits"),
              std::vector<std::string>{"2025-03-02|2025-03-02 07:08:09"});
}
