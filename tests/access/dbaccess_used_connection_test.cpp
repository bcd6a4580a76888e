// A dataset working on a connection it is lent rather than given as Connection, and a dataset
// whose Active is set while it is being loaded.
#include <gtest/gtest.h>

#include "data/access/DBAccess.h"
#include "lite_dataset_fixture.h"
#include "tests/support/error_message_fixture.h"

using namespace daccess;
using litedataset::LiteDataSetFixture;

namespace {

// A dataset that works on a connection of its owner's choosing, as a provider's dataset may.
class TLentDataSet : public TCustomDADataSet {
public:
    using TCustomDADataSet::TCustomDADataSet;
    TCustomDAConnection* UsedConnection() const override { return Lent; }
    TCustomDAConnection* Lent = nullptr;
};

using UsedConnectionTest = LiteDataSetFixture;

// The lent connection knows the dataset as its client: its disconnect closes the dataset, a
// Connection set later takes its place, and a freed dataset is no longer told anything.
TEST_F(UsedConnectionTest, ALentConnectionKnowsTheDatasetAsItsClient) {
    rtl::TOwnedPtr<TLentDataSet> ds(rtl::Create<TLentDataSet>(nullptr));
    ds->Lent = Conn.get();
    ds->SetSQL("SELECT * FROM sources ORDER BY id");
    ds->Open();
    EXPECT_EQ(Ids(ds.get()), (std::vector<int>{1, 2, 3, 4, 5}));
    const auto isClient = [&](TCustomDAConnection* C) {
        for (int i = 0; i < C->DataSetCount(); ++i)
            if (C->DataSets(i) == ds.get()) return true;
        return false;
    };
    EXPECT_TRUE(isClient(Conn.get()));
    Conn->Close();
    EXPECT_FALSE(ds->Active());
    // Opened again, it connects again and stays one client.
    ds->Open();
    ds->Close();
    ds->Open();
    int times = 0;
    for (int i = 0; i < Conn->DataSetCount(); ++i) times += Conn->DataSets(i) == ds.get();
    EXPECT_EQ(times, 1);

    // A Connection of its own replaces the lent one as the connection the dataset is a client of.
    ds->SetConnection(Conn.get());
    EXPECT_FALSE(ds->Active());
    EXPECT_TRUE(isClient(Conn.get()));
    ds->SetConnection(nullptr);
    EXPECT_FALSE(isClient(Conn.get()));

    ds->Open();
    ds.reset();
    Conn->Close();
    Conn->Open();
}

// Active set while the dataset is loading waits for the end of loading; a dataset that is not
// loading opens at once.
TEST_F(UsedConnectionTest, ActiveWaitsForTheEndOfLoading) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources ORDER BY id");
    ds->SetComponentStateFlag(rtl::csLoading, true);
    ds->SetActive(true);
    EXPECT_FALSE(ds->Active());
    ds->SetFilterSQL("kind = 1");
    EXPECT_FALSE(ds->Active());
    ds->Loaded();
    ASSERT_TRUE(ds->Active());
    EXPECT_EQ(Ids(ds), (std::vector<int>{1, 3, 5}));
    ds->Loaded();
    EXPECT_TRUE(ds->Active());
}

}  // namespace
