// The AfterExecute events of statements and queries run on a database file: each execution is
// heard of once, a failed one with its failure, before the error reaches the caller.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/access/DBAccess.h"
#include "tests/sqlite/lite_fixture.h"
#include "tests/support/lite_connection_fixture.h"

namespace {

using namespace litetest;

class AfterExecuteTest : public LiteTest {
protected:
    void SetUp() override {
        LiteTest::SetUp();
        Uni.reset(rtl::Create<TLiteTestConnection>(nullptr));
        Uni->SetLoginPrompt(false);
        Uni->Database = DbPath;
        Uni->ExecSQL("CREATE TABLE t (id INTEGER PRIMARY KEY, v INTEGER NOT NULL)");
        Uni->ExecSQL("INSERT INTO t (id, v) VALUES (1, -9223372036854775807 - 1)");
    }
    void TearDown() override {
        Uni.reset();
        LiteTest::TearDown();
    }
    // Runs the call and gives what the event heard, then "raised" when the call raised.
    std::vector<std::string> Heard(const std::function<void()>& Call) {
        Results.clear();
        try {
            Call();
        } catch (const rtl::Exception&) {
            Results.push_back("raised");
        }
        return Results;
    }
    daccess::TAfterExecuteEvent Listener() {
        return [this](rtl::TObject*, bool Result) { Results.push_back(Result ? "success" : "failure"); };
    }

    rtl::TOwnedPtr<TLiteTestConnection> Uni;
    std::vector<std::string> Results;
};

TEST_F(AfterExecuteTest, AStatementReportsItsSuccessOrFailure) {
    rtl::TOwnedPtr<daccess::TCustomDASQL> sql(rtl::Create<daccess::TCustomDASQL>(nullptr));
    sql->SetConnection(Uni.get());
    sql->AfterExecute = Listener();
    const struct {
        const char* SQL;
        std::vector<std::string> Heard;
    } cases[] = {
        {"INSERT INTO t (id, v) VALUES (2, 5)", {"success"}},
        {"INSERT INTO t (id, v) VALUES (3, NULL)", {"failure", "raised"}},  // met while stepping
        {"INSERT INTO missing (id) VALUES (3)", {"failure", "raised"}},     // met while compiling
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.SQL);
        sql->SetSQL(c.SQL);
        EXPECT_EQ(Heard([&] { sql->Execute(); }), c.Heard);
    }
    // A prepared statement reports the same way.
    sql->SetSQL("INSERT INTO t (id, v) VALUES (:id, 7)");
    sql->Prepare();
    sql->ParamByName("id")->SetValue(Variant(4));
    EXPECT_EQ(Heard([&] { sql->Execute(); }), (std::vector<std::string>{"success"}));
    EXPECT_EQ(Heard([&] { sql->Execute(); }), (std::vector<std::string>{"failure", "raised"}));
}

TEST_F(AfterExecuteTest, AQueryReportsItsOpening) {
    rtl::TOwnedPtr<daccess::TCustomDADataSet> ds(Uni->CreateDataSet());
    ds->AfterExecute = Listener();
    ds->SetSQL("SELECT id FROM t");
    EXPECT_EQ(Heard([&] { ds->Open(); }), (std::vector<std::string>{"success"}));
    ds->Close();
    // abs() of the smallest integer fails at the first row, which the opening steps to.
    ds->SetSQL("SELECT abs(v) FROM t");
    EXPECT_EQ(Heard([&] { ds->Open(); }), (std::vector<std::string>{"failure", "raised"}));
    EXPECT_FALSE(ds->Active());
}

}  // namespace
