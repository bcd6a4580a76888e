// What a dataset's AfterExecute hears of a statement that returns no rows, and what the file
// holds afterwards.
#include <gtest/gtest.h>

#include "data/access/DBAccess.h"
#include "lite_dataset_fixture.h"
#include "tests/support/lite_file_fixture.h"

using namespace daccess;
using litedataset::LiteDataSetFixture;

namespace {

using DataSetAfterExecuteTest = LiteDataSetFixture;

}  // namespace

// A statement the engine refuses while running reports failure and gives the connection back; the
// next run reports success with the count already known to the handler.
TEST_F(DataSetAfterExecuteTest, ReportsTheOutcomeOfEachRun) {
    TCustomDADataSet* ds = Query("INSERT INTO sources (id, name, kind) VALUES (:id, 'added', 0)");
    struct Heard {
        bool Result;
        int RowsAffected;
        int64_t LastInsertId;
    };
    std::vector<Heard> heard;
    ds->AfterExecute = [&](rtl::TObject* Sender, bool Result) {
        EXPECT_EQ(Sender, ds);
        heard.push_back({Result, ds->RowsAffected(), ds->LastInsertId()});
    };
    ds->ParamByName("id")->SetValue(Variant(1));
    EXPECT_THROW(ds->Execute(), rtl::Exception);
    EXPECT_EQ(Conn->ConnectCount(), 0);
    ds->ParamByName("id")->SetValue(Variant(8));
    ds->Execute();
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_FALSE(heard[0].Result);
    EXPECT_TRUE(heard[1].Result);
    EXPECT_EQ(heard[1].RowsAffected, 1);
    EXPECT_EQ(heard[1].LastInsertId, 8);
    EXPECT_EQ(Conn->ConnectCount(), 0);
    // The refused row left the one it collided with as it was.
    EXPECT_EQ(litetest::ReadColumn(Conn->Database,
                                   "SELECT id || ':' || kind || ':' || (name = 'added') FROM sources "
                                   "WHERE id IN (1, 8) ORDER BY id"),
              (std::vector<std::string>{"1:1:0", "8:0:1"}));
}
