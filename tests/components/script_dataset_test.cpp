// A script given a dataset runs its statements through that dataset, lending it its own Debug and
// holding its controls while it runs.
#include "tests/components/script_fixture.h"

using namespace scripttest;

namespace {

struct DuringStatement {
    std::string Text;
    bool Debug;
    bool ControlsDisabled;
};

TEST_F(ScriptFixture, StatementsRunThroughTheGivenDataSet) {
    Conn->ExecSQL("CREATE TABLE t (a INTEGER)");
    rtl::TOwnedPtr<daccess::TCustomDADataSet> ds(Conn->CreateDataSet());
    ds->SetDebug(false);
    // The internal SQL component has no connection: every statement must go through the dataset.
    Script->InternalSQL()->SetConnection(nullptr);
    Script->SetDataSet(ds.get());
    Script->SetDebug(true);
    std::vector<DuringStatement> seen;
    Script->AfterExecute = [&](rtl::TObject*, const AnsiString& SQL) {
        seen.push_back({ds->SQL(), ds->Debug(), ds->ControlsDisabled()});
        EXPECT_EQ(ds->SQL(), SQL);
    };
    Run("INSERT INTO t VALUES (1);\nINSERT INTO t VALUES (2);");
    ASSERT_EQ(seen.size(), 2u);
    for (const auto& s : seen) {
        SCOPED_TRACE(s.Text);
        EXPECT_TRUE(s.Debug);
        EXPECT_TRUE(s.ControlsDisabled);
    }
    EXPECT_EQ(seen[1].Text, "INSERT INTO t VALUES (2)");
    EXPECT_FALSE(ds->Debug());
    EXPECT_FALSE(ds->ControlsDisabled());
    EXPECT_EQ(Rows("SELECT a FROM t ORDER BY a"), (std::vector<std::string>{"i:1", "i:2"}));

    // A dataset freed before the script leaves the script on its own SQL component.
    ds.reset();
    EXPECT_EQ(Script->DataSet(), nullptr);
}

}  // namespace
