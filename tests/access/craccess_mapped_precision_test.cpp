// Columns that a mapping rule shows in another type keep every digit on the way: a value the
// delivered type cannot hold is refused with the field's name, never rounded away.
#include <gtest/gtest.h>

#include "data/access/DBAccess.h"
#include "expect_raise.h"
#include "lite_dataset_fixture.h"
#include "tests/support/lite_file_fixture.h"

using namespace daccess;
using litedataset::LiteDataSetFixture;

using MappedPrecisionTest = LiteDataSetFixture;

TEST_F(MappedPrecisionTest, NumbersShownInAnotherTypeKeepTheirDigits) {
    Conn->ExecSQL("CREATE TABLE lots (id INTEGER PRIMARY KEY, weight REAL)");
    Conn->ExecSQL("INSERT INTO lots VALUES (1, 0.1 + 0.2)");
    Conn->ExecSQL("INSERT INTO lots VALUES (2, 2.5)");
    TCustomDADataSet* ds = Query("SELECT * FROM lots ORDER BY id");
    TDAMapRule* asText = ds->DataTypeMap()->AddRule();
    asText->SetFieldName("weight");
    asText->SetFieldType(db::ftString);
    asText->SetFieldLength(30);
    ds->Open();

    db::TField* weight = ds->FieldByName("weight");
    EXPECT_EQ(weight->AsString(), "0,30000000000000004");
    ds->Next();
    EXPECT_EQ(weight->AsString(), "2,5");

    // Typed text with more digits than the column's double keeps is refused; the row keeps its value.
    ds->Edit();
    accesstest::ExpectMessage([&] { weight->SetAsString("2,50000000000000000001"); },
                              "Field: weight\r\nValue cannot be converted: 2,50000000000000000001");
    weight->SetAsString("2,75");
    ds->Post();
    EXPECT_EQ(litetest::ReadColumn(Conn->Database, "SELECT weight = 0.1 + 0.2 FROM lots ORDER BY id"),
              (std::vector<std::string>{"1", "0"}));
    EXPECT_EQ(litetest::ReadColumn(Conn->Database, "SELECT weight FROM lots WHERE id = 2"),
              std::vector<std::string>{"2.75"});
}
