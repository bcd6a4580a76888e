// The trim options of a dataset reach the values it shows at once, also while it is open.
#include <gtest/gtest.h>

#include "data/access/DBAccess.h"
#include "lite_dataset_fixture.h"
#include "tests/support/lite_file_fixture.h"

using namespace daccess;
using litedataset::LiteDataSetFixture;

namespace {

using DataSetTextOptionsTest = LiteDataSetFixture;

}  // namespace

TEST_F(DataSetTextOptionsTest, TrimVarCharSwitchedWhileOpenChangesWhatIsRead) {
    // RawExec writes straight to the database file, making a text with two trailing blanks.
    litetest::RawExec(Conn->Database,
                      "CREATE TABLE shelves (id INTEGER PRIMARY KEY, label VARCHAR(20));"
                      "INSERT INTO shelves VALUES (1, 'shelf 4  ')");
    TCustomDADataSet* ds = Query("SELECT id, label FROM shelves");
    ASSERT_FALSE(ds->Options()->TrimVarChar());
    ds->Open();
    ASSERT_EQ(ds->FieldByName("label")->DataType(), db::ftString);
    // The trim option is off at first, so the trailing blanks show.
    EXPECT_EQ(ds->FieldByName("label")->AsString(), "shelf 4  ");
    ds->Options()->SetTrimVarChar(true);
    // Switching the option on the open dataset changes what the field reads at once, with no
    // reopen; switching it off brings the blanks back.
    EXPECT_EQ(ds->FieldByName("label")->AsString(), "shelf 4");
    ds->Options()->SetTrimVarChar(false);
    EXPECT_EQ(ds->FieldByName("label")->AsString(), "shelf 4  ");
    // The next open's record set takes the option as it stands.
    ds->Options()->SetTrimVarChar(true);
    ds->Close();
    ds->Open();
    // The reopened dataset takes the option as set before the close.
    EXPECT_EQ(ds->FieldByName("label")->AsString(), "shelf 4");
}

TEST_F(DataSetTextOptionsTest, EmptyTextIsStoredAsNullOnlyWithTheOption) {
    litetest::RawExec(Conn->Database,
                      "CREATE TABLE shelves (id INTEGER PRIMARY KEY, label VARCHAR(20));"
                      "INSERT INTO shelves VALUES (1, 'shelf 4')");
    // Each pass uses a fresh dataset, and the label is restored at the end of the pass so the next
    // one starts from the same row.
    for (bool toNull : {false, true}) {
        SCOPED_TRACE(toNull);
        TCustomDADataSet* ds = Query("SELECT id, label FROM shelves");
        ds->Open();
        // The option is set after the open and still governs the value posted.
        ds->Options()->SetSetEmptyStrToNull(toNull);
        ds->Edit();
        ds->FieldByName("label")->SetAsString("");
        ds->Post();
        EXPECT_EQ(ds->FieldByName("label")->IsNull(), toNull);
        ds->Close();
        // Wrapping the label in brackets tells the empty text "[]" apart from NULL, which ifnull
        // turns into "null".
        EXPECT_EQ(litetest::ReadColumn(Conn->Database, "SELECT ifnull('[' || label || ']', 'null') FROM shelves"),
                  std::vector<std::string>{toNull ? "null" : "[]"});
        litetest::RawExec(Conn->Database, "UPDATE shelves SET label = 'shelf 4'");
    }
}
