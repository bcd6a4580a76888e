// When a server detail follows its master: only a new key refreshes it, a changed link reopens it
// with the new condition, and DetailDelay waits for the master to be still.
#include <gtest/gtest.h>

#include "data/access/DBAccess.h"
#include "framework/db/DB.h"
#include "framework/rtl/Clock.h"
#include "framework/rtl/Timers.h"
#include "lite_dataset_fixture.h"

using namespace daccess;
using litedataset::LiteDataSetFixture;

namespace {

struct DetailLinkRefreshTest : LiteDataSetFixture {
    rtl::TOwnedPtr<TCRDataSource> Source{rtl::Create<TCRDataSource>(nullptr)};
    int Refreshes = 0;

    TCustomDADataSet* Detail(TCustomDADataSet* Master) {
        Source->SetDataSet(Master);
        TCustomDADataSet* detail = Query("SELECT * FROM organisations ORDER BY id");
        detail->SetMasterSource(Source.get());
        detail->SetMasterFields(u"id");
        detail->SetDetailFields(u"source_id");
        detail->AfterRefresh = [this](db::TDataSet*) { ++Refreshes; };
        return detail;
    }
};

}  // namespace

TEST_F(DetailLinkRefreshTest, OnlyANewMasterKeyRefreshesTheDetail) {
    TCustomDADataSet* master = Query("SELECT source_id AS id FROM organisations ORDER BY id");
    TCustomDADataSet* detail = Detail(master);
    master->Open();
    detail->Open();
    master->Next();  // the same source again
    EXPECT_EQ(Refreshes, 0);
    master->Next();
    EXPECT_EQ(Refreshes, 1);
    EXPECT_EQ(Ids(detail), (std::vector<int>{3, 4, 5}));
}

TEST_F(DetailLinkRefreshTest, AChangedLinkReopensTheDetailWithItsCondition) {
    TCustomDADataSet* master = Query("SELECT * FROM sources ORDER BY id");
    TCustomDADataSet* detail = Detail(master);
    master->Open();
    detail->Open();
    master->Next();
    EXPECT_EQ(Ids(detail), (std::vector<int>{3, 4, 5}));
    detail->SetDetailFields(u"id");
    ASSERT_TRUE(detail->Active());
    EXPECT_EQ(Ids(detail), (std::vector<int>{2}));
    detail->SetMasterSource(nullptr);
    ASSERT_TRUE(detail->Active());
    EXPECT_EQ(Ids(detail), (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_F(DetailLinkRefreshTest, DelayRefreshesOnceTheMasterIsStill) {
    rtl::TScopedManualClock clock;
    TCustomDADataSet* master = Query("SELECT * FROM sources ORDER BY id");
    TCustomDADataSet* detail = Detail(master);
    detail->Options()->SetDetailDelay(300);
    master->Open();
    detail->Open();
    auto advance = [&](uint64_t ms) {
        clock.Advance(ms);
        rtl::ProcessTimers();
    };
    master->Next();
    advance(100);
    master->Next();
    advance(299);
    EXPECT_EQ(Refreshes, 0);
    EXPECT_EQ(Ids(detail), (std::vector<int>{1, 2}));
    advance(1);
    EXPECT_EQ(Refreshes, 1);
    EXPECT_TRUE(detail->IsEmpty());
    advance(1000);
    EXPECT_EQ(Refreshes, 1);
}

// A forward-only detail's row buffers hold the only references to its texts: a master move that
// keeps the key, or a refresh still waiting for the delay, leaves the row shown readable.
TEST_F(DetailLinkRefreshTest, ForwardOnlyDetailKeepsItsRowUntilTheRefresh) {
    rtl::TScopedManualClock clock;
    TCustomDADataSet* master = Query("SELECT source_id AS id FROM organisations ORDER BY id");
    TCustomDADataSet* detail = Detail(master);
    detail->SetFetchAll(false);
    detail->SetUniDirectional(true);
    detail->Options()->SetDetailDelay(300);
    master->Open();
    detail->Open();
    auto title = [&] { return detail->FieldByName("title")->AsString(); };
    const AnsiString first = title();
    ASSERT_EQ(first, litedataset::A(u8"Организация 1"));
    master->Next();  // the same source again
    EXPECT_EQ(title(), first);
    master->Next();
    clock.Advance(299);
    rtl::ProcessTimers();
    EXPECT_EQ(title(), first);
    clock.Advance(1);
    rtl::ProcessTimers();
    EXPECT_EQ(Refreshes, 1);
    EXPECT_EQ(title(), litedataset::A(u8"Организация 3"));
}
