// The connection applying the cached changes of several datasets on a real SQLite file, read back
// with the engine's own API: a dataset of another connection is refused before anything is
// written, a failing apply takes back what the other datasets wrote, and ApplyUpdates takes every
// dataset of the connection.
#include <gtest/gtest.h>

#include "expect_raise.h"
#include "lite_dataset_fixture.h"
#include "tests/support/lite_file_fixture.h"

using namespace daccess;
using litedataset::LiteDataSetFixture;
using litedataset::TLiteTestConnection;

namespace {

struct ApplySeveralTest : LiteDataSetFixture {
    std::vector<std::string> StoredNames() {
        return litetest::ReadColumn(Conn->Database, "SELECT name FROM sources WHERE id <= 2 ORDER BY id");
    }

    // An open dataset with cached updates over one source, its name changed and posted.
    TCustomDADataSet* Renamed(int Id, const AnsiString& Name) {
        TCustomDADataSet* ds = Query("SELECT id, name FROM sources WHERE id = " + std::to_string(Id));
        ds->SetCachedUpdates(true);
        ds->Open();
        ds->Edit();
        ds->FieldByName("name")->SetAsString(Name);
        ds->Post();
        return ds;
    }
};

TEST_F(ApplySeveralTest, ADatasetOfAnotherConnectionIsRefusedBeforeAnythingIsWritten) {
    Conn->SetName("zServer");
    const std::vector<std::string> before = StoredNames();
    rtl::TOwnedPtr<TLiteTestConnection> other(rtl::Create<TLiteTestConnection>(nullptr));
    other->SetLoginPrompt(false);
    other->Database = Conn->Database;
    rtl::TOwnedPtr<TCustomDADataSet> foreign(other->CreateDataSet());
    foreign->SetName("zForeign");
    foreign->SetSQL("SELECT id, name FROM sources WHERE id = 2");
    foreign->SetCachedUpdates(true);
    foreign->Open();
    foreign->Edit();
    foreign->FieldByName("name")->SetAsString("foreign");
    foreign->Post();
    TCustomDADataSet* own = Renamed(1, "own");

    accesstest::ExpectMessage(
        [&] {
            Conn->ApplyUpdatesFor({own, foreign.get()});
        },
        "Cannot update, zForeign is not owned by zServer");
    EXPECT_EQ(StoredNames(), before);
    EXPECT_TRUE(own->UpdatesPending());
    EXPECT_TRUE(foreign->UpdatesPending());
    EXPECT_FALSE(Conn->InTransaction());
}

TEST_F(ApplySeveralTest, AFailingApplyTakesBackWhatTheOtherDatasetsWrote) {
    const std::vector<std::string> before = StoredNames();
    TCustomDADataSet* first = Renamed(1, "one");
    // The second change moves its row onto a key that is taken: the server refuses it.
    TCustomDADataSet* second = Renamed(2, "two");
    second->Edit();
    second->FieldByName("id")->SetAsInteger(3);
    second->Post();

    EXPECT_THROW(Conn->ApplyUpdatesFor({first, second}), EDAError);
    EXPECT_FALSE(Conn->InTransaction());
    EXPECT_EQ(StoredNames(), before);
    EXPECT_TRUE(first->UpdatesPending());
    EXPECT_TRUE(second->UpdatesPending());

    // Once the cause is gone the same changes go in whole.
    second->Edit();
    second->FieldByName("id")->SetAsInteger(2);
    second->Post();
    Conn->ApplyUpdatesFor({first, second});
    EXPECT_EQ(StoredNames(), (std::vector<std::string>{"one", "two"}));
    EXPECT_FALSE(first->UpdatesPending());
    EXPECT_FALSE(second->UpdatesPending());
}

TEST_F(ApplySeveralTest, ApplyUpdatesTakesEveryDatasetOfTheConnectionAndCommits) {
    TCustomDADataSet* first = Renamed(1, "one");
    TCustomDADataSet* second = Renamed(2, "two");
    // Neither open nor caching: passed over.
    Query("SELECT id FROM sources");

    Conn->ApplyUpdates();
    EXPECT_FALSE(Conn->InTransaction());
    EXPECT_EQ(StoredNames(), (std::vector<std::string>{"one", "two"}));
    EXPECT_FALSE(first->UpdatesPending());
    EXPECT_FALSE(second->UpdatesPending());
}

}  // namespace
