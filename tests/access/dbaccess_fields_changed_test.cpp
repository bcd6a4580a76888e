// The record set telling its dataset that its field descriptions changed (as it does when a
// column widens while it fetches): the dataset's service forgets what it learned of the table,
// learns it again, and saves go on.
#include <gtest/gtest.h>

#include "data/access/DBAccess.h"
#include "lite_dataset_fixture.h"
#include "tests/support/error_message_fixture.h"
#include "tests/support/lite_file_fixture.h"

using namespace daccess;
using litedataset::LiteDataSetFixture;

namespace {

struct FieldsChangedTest : LiteDataSetFixture {
    std::vector<std::string> Column(const std::string& SQL) { return litetest::ReadColumn(Conn->Database, SQL); }
    static void TellFieldsChanged(TCustomDADataSet* DataSet) {
        TCRRecordSet* rs = TDBAccessUtils::GetIRecordSet(DataSet);
        ASSERT_TRUE(rs->FieldsChangedEvent);
        rs->FieldsChangedEvent();
    }
};

// Saves after the news write the right rows: an edit, an insert that reads its key back, a delete.
TEST_F(FieldsChangedTest, SavesGoOnAfterTheFieldsChanged) {
    for (bool fetchAll : {true, false}) {
        SCOPED_TRACE(fetchAll ? "all rows at open" : "rows as they are read");
        TCustomDADataSet* ds = Query("SELECT * FROM sources ORDER BY id", fetchAll);
        ds->SetFetchRows(2);
        // The provider's identity column is known from the table's columns.
        ds->Options()->SetExtendedFieldsInfo(true);
        ds->Open();
        ds->Edit();
        ds->FieldByName("name")->SetAsString("before");
        ds->Post();
        TellFieldsChanged(ds);
        ds->Next();
        ds->Edit();
        ds->FieldByName("name")->SetAsString("after");
        ds->Post();
        EXPECT_EQ(Column("SELECT id || name FROM sources WHERE id <= 2 ORDER BY id"),
                  (std::vector<std::string>{"1before", "2after"}));
        TellFieldsChanged(ds);
        ds->Append();
        ds->FieldByName("name")->SetAsString("new");
        ds->Post();
        EXPECT_EQ(ds->FieldByName("id")->AsString(), Column("SELECT max(id) FROM sources")[0]);
        TellFieldsChanged(ds);
        ds->Delete();
        EXPECT_EQ(Column("SELECT count(*) FROM sources WHERE name = 'new'"), std::vector<std::string>{"0"});
        ds->Close();
        Conn->ExecSQL("UPDATE sources SET name = 'n'");
    }
}

// A unique index another program made since the open becomes the key once the service learns the
// table again: a row whose other column that program changed is still found by its key.
TEST_F(FieldsChangedTest, TheKeyIsLearnedAgain) {
    Conn->ExecSQL("CREATE TABLE loose (code VARCHAR(10), name VARCHAR(20))");
    Conn->ExecSQL("INSERT INTO loose VALUES ('a', 'n'), ('b', 'n')");
    TCustomDADataSet* ds = Query("SELECT * FROM loose ORDER BY code");
    ds->Open();
    ds->Edit();
    ds->FieldByName("name")->SetAsString("first");
    ds->Post();
    litetest::RawExec(Conn->Database, "CREATE UNIQUE INDEX loose_code ON loose (code); UPDATE loose SET name = 'x'");
    // Without a key every value picks the row, and the one read no longer matches.
    ds->Edit();
    ds->FieldByName("name")->SetAsString("second");
    EXPECT_FALSE(rtltest::MessageOf([&] { ds->Post(); }).empty());
    ds->Cancel();
    TellFieldsChanged(ds);
    ds->Edit();
    ds->FieldByName("name")->SetAsString("second");
    ds->Post();
    EXPECT_EQ(Column("SELECT code || name FROM loose ORDER BY code"), (std::vector<std::string>{"asecond", "bx"}));
}

}  // namespace
