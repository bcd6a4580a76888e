// Text the SQL command component writes into itself: a procedure call replacing a prepared
// statement, and parameters derived from the text while the component is being designed.
#include <gtest/gtest.h>

#include <vector>

#include "data/access/DBAccess.h"
#include "tests/access/fake_connection.h"

namespace {

using daccess::AnsiString;
using daccess::TCustomDASQL;

struct DASQLOwnTextTest : ::testing::Test {
    void SetUp() override {
        Conn.reset(rtl::Create<accesstest::TFakeProviderConnection>(nullptr));
        Conn->SetLoginPrompt(false);
        SQL.reset(rtl::Create<TCustomDASQL>(nullptr));
    }
    void TearDown() override {
        SQL.reset();
        Conn.reset();
    }
    std::vector<AnsiString> Names() const {
        std::vector<AnsiString> names;
        for (int i = 0; i < SQL->Params()->Count(); ++i) names.push_back(SQL->Params()->Items(i)->Name());
        return names;
    }
    rtl::TOwnedPtr<accesstest::TFakeProviderConnection> Conn;
    rtl::TOwnedPtr<TCustomDASQL> SQL;
};

// The statement prepared for the old text would otherwise run in place of the call, and its hold
// on the connection would never end.
TEST_F(DASQLOwnTextTest, AProcedureCallLetsGoOfTheStatementPreparedBefore) {
    Conn->Options()->SetDisconnectedMode(true);
    SQL->SetConnection(Conn.get());
    SQL->SetSQL("SELECT 1");
    SQL->Prepare();
    ASSERT_TRUE(SQL->Prepared());
    ASSERT_TRUE(Conn->Connected());

    SQL->PrepareStoredProc("p", false, false);
    EXPECT_EQ(SQL->SQL(), "CALL p");
    EXPECT_EQ(SQL->StoredProcName(), "p");
    EXPECT_FALSE(SQL->Prepared());
    EXPECT_FALSE(Conn->Connected());

    SQL->Execute();
    EXPECT_EQ(Conn->Fake()->Executed.back(), "CALL p");
    EXPECT_FALSE(Conn->Connected());
}

TEST_F(DASQLOwnTextTest, WhileDesignedTheParametersFollowTheTextWhateverParamCheckSays) {
    for (bool connected : {false, true}) {
        SCOPED_TRACE(connected ? "with a connection" : "without a connection");
        SQL.reset(rtl::Create<TCustomDASQL>(nullptr));
        if (connected) SQL->SetConnection(Conn.get());
        SQL->SetParamCheck(false);
        SQL->SetSQL("SELECT :a");
        EXPECT_TRUE(Names().empty());

        SQL.reset(rtl::Create<TCustomDASQL>(nullptr));
        SQL->SetDesigning(true);
        if (connected) SQL->SetConnection(Conn.get());
        SQL->SetParamCheck(false);
        SQL->SetSQL("SELECT :a, :b");
        EXPECT_EQ(Names(), (std::vector<AnsiString>{"a", "b"}));
        SQL->ParamByName("b")->SetAsString("kept");
        SQL->SetSQL("SELECT :b, :c");
        EXPECT_EQ(Names(), (std::vector<AnsiString>{"b", "c"}));
        EXPECT_EQ(SQL->ParamByName("b")->AsString(), "kept");
    }
}

// A dataset's text is its own component's: the same holds while the dataset is designed.
TEST(DASQLOwnTextDataSet, WhileDesignedADatasetsParametersFollowItsText) {
    rtl::TOwnedPtr<accesstest::TFakeFetchingConnection> conn(rtl::Create<accesstest::TFakeFetchingConnection>(nullptr));
    conn->SetLoginPrompt(false);
    for (bool designed : {false, true}) {
        SCOPED_TRACE(designed ? "designed" : "running");
        rtl::TOwnedPtr<daccess::TCustomDADataSet> ds(conn->CreateDataSet());
        ds->SetDesigning(designed);
        ds->SetParamCheck(false);
        ds->SetSQL("SELECT * FROM t WHERE a = :a");
        ASSERT_EQ(ds->Params()->Count(), designed ? 1 : 0);
        if (designed) {
            EXPECT_EQ(ds->Params()->Items(0)->Name(), "a");
        }
    }
}

// A procedure call written over a dataset's text is a new statement: the dataset reads the call's
// columns when it opens again, not those of the text before.
TEST(DASQLOwnTextDataSet, AProcedureCallGivesTheDatasetTheCallsColumns) {
    rtl::TOwnedPtr<accesstest::TFakeFetchingConnection> conn(rtl::Create<accesstest::TFakeFetchingConnection>(nullptr));
    conn->SetLoginPrompt(false);
    conn->Fake()->Result.Columns = {{"a"}};
    conn->Fake()->Result.Rows = {{daccess::Variant(1)}};
    rtl::TOwnedPtr<daccess::TCustomDADataSet> ds(conn->CreateDataSet());
    ds->SetSQL("SELECT a FROM t");
    ds->Open();
    ASSERT_NE(ds->FindField("a"), nullptr);
    conn->Fake()->Result.Columns = {{"b"}};
    ds->InternalSQL()->PrepareStoredProc("p", false, true);
    EXPECT_FALSE(ds->Active());
    EXPECT_EQ(ds->SQL(), "CALL p");
    ds->Open();
    EXPECT_NE(ds->FindField("b"), nullptr);
    EXPECT_EQ(ds->FindField("a"), nullptr);
    EXPECT_EQ(conn->Fake()->Executed.back(), "CALL p");
}

}  // namespace
