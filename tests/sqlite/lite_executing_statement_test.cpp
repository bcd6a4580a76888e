// A command says it is executing exactly while the engine runs its statement.
#include "data/sqlite/LiteFunctionUni.h"
#include "tests/sqlite/lite_fixture.h"

using namespace litetest;

TEST_F(LiteTest, ACommandIsExecutingOnlyWhileTheEngineRunsIt) {
    TSQLiteConnection* c = Open();
    Exec(c, "CREATE TABLE t (v INTEGER)");
    TSQLiteCommand* running = nullptr;
    std::vector<bool> seen;
    auto executing = [](TSQLiteCommand* Cmd) {
        Variant v;
        Cmd->GetProp(daccess::pidExecuting, v);
        return v.AsBoolean();
    };
    c->GetFunctionManager()->RegisterFunction("probe", 1, [&](const TLiteFunctionArgs& a) -> Variant {
        seen.push_back(executing(running));
        if (a[0].AsInteger() < 0) throw rtl::Exception("refused");
        return a[0];
    });
    for (const char* sql : {"INSERT INTO t VALUES (probe(1))", "INSERT INTO t VALUES (probe(-1))"}) {
        SCOPED_TRACE(sql);
        auto cmd = Command(c, sql);
        running = cmd.get();
        bool inHook = true;
        cmd->AfterExecute = [&](bool) { inHook = executing(cmd.get()); };
        EXPECT_FALSE(executing(cmd.get()));
        seen.clear();
        MessageOf([&] { cmd->Execute(); });
        EXPECT_EQ(seen, std::vector<bool>{true});
        // Over once the statement ran, also for the hook told of it and after a failure.
        EXPECT_FALSE(inHook);
        EXPECT_FALSE(executing(cmd.get()));
    }
    // A query is executing while its first row is read.
    auto rs = Query(c, "SELECT probe(v) FROM t");
    running = rs->LiteCommand();
    seen.clear();
    rs->Open();
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(seen.front());
    EXPECT_FALSE(executing(rs->LiteCommand()));
}
