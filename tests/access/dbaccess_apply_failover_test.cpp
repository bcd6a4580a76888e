// Applying the cached updates of several datasets when the connection keeps failing over: the
// transactions the apply started must not outlive it.
#include <gtest/gtest.h>

#include "data/access/DBAccess.h"
#include "lite_dataset_fixture.h"
#include "tests/access/failing_over_dataset.h"

using namespace daccess;
using litedataset::LiteDataSetFixture;

namespace {

using ApplyFailoverTest = LiteDataSetFixture;

TEST_F(ApplyFailoverTest, AnApplyThatFailsOverEveryTimeRollsBackWhatItStarted) {
    rtl::TOwnedPtr<accesstest::TFailingOverDataSet> ds = accesstest::OpenFailingOverSources(Conn.get());
    ds->Edit();
    ds->FieldByName("name")->SetAsString("lost");
    ds->Post();

    EXPECT_THROW(Conn->ApplyUpdatesFor({ds.get()}), EFailOver);
    EXPECT_EQ(ds->Attempts, MaxFailoverRetries + 1);
    EXPECT_FALSE(Conn->InTransaction());
    EXPECT_FALSE(Conn->DefaultTransaction()->Active());
    EXPECT_EQ(Conn->OperationsStackDepth(), 0);
    // The written row went with the rollback.
    TCustomDADataSet* check = Query("SELECT name FROM sources WHERE id = 1");
    check->Open();
    EXPECT_NE(check->FieldByName("name")->AsString(), "lost");
}

}  // namespace
