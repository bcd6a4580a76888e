// The scroll events of a refresh: every move it announces is also reported done, whether the
// current record is found again, has gone, or there was none to look for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/access/DBAccess.h"
#include "lite_dataset_fixture.h"

using namespace daccess;
using litedataset::LiteDataSetFixture;

namespace {

using RefreshScrollTest = LiteDataSetFixture;

TEST_F(RefreshScrollTest, EveryAnnouncedMoveIsReportedDone) {
    Conn->ExecSQL("CREATE TABLE empty_one (id INTEGER PRIMARY KEY, name TEXT)");
    struct Case {
        const char* Name;
        const char* SQL;
        int Current;  // located before the refresh; 0: the dataset is empty
        const char* ServerChange;
        int IdAfter;
    } cases[] = {
        {"found again", "SELECT * FROM sources ORDER BY id", 3, "UPDATE sources SET name = 'x' WHERE id = 3", 3},
        {"gone", "SELECT * FROM sources ORDER BY id", 3, "DELETE FROM sources WHERE id = 3", 1},
        {"none to look for", "SELECT * FROM empty_one ORDER BY id", 0,
         "INSERT INTO empty_one (id, name) VALUES (7, 'n')", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TCustomDADataSet* ds = Query(c.SQL);
        std::vector<std::string> events;
        ds->BeforeScroll = [&](db::TDataSet*) { events.push_back("before"); };
        ds->AfterScroll = [&](db::TDataSet* d) {
            events.push_back("after " + std::to_string(d->FieldByName("id")->AsInteger()));
        };
        ds->Open();
        if (c.Current) {
            ASSERT_TRUE(ds->Locate(u"id", Variant(c.Current), {}));
        }
        Conn->ExecSQL(c.ServerChange);
        events.clear();
        ds->Refresh();
        EXPECT_EQ(ds->FieldByName("id")->AsInteger(), c.IdAfter);
        EXPECT_EQ(events, (std::vector<std::string>{"before", "after " + std::to_string(c.IdAfter)}));
        ds->Close();
    }
}

}  // namespace
