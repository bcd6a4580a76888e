// The connection component's own statements, transactions and name lists on a database file,
// checked with the engine's C API.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/access/DBAccess.h"
#include "tests/sqlite/lite_uni_fixture.h"
#include "tests/support/lite_file_fixture.h"

namespace {

using namespace litetest;
using Texts = std::vector<std::string>;

class LiteConnectionStatementsTest : public LiteUniTest {
protected:
    void SetUp() override {
        LiteUniTest::SetUp();
        RawExec(DbPath, "CREATE TABLE t (id INTEGER PRIMARY KEY, a TEXT); INSERT INTO t VALUES (1, 'x'), (2, 'y');");
    }
    Texts Rows() { return ReadColumn(DbPath, "SELECT id || '=' || ifnull(a, 'null') FROM t ORDER BY id"); }
};

TEST_F(LiteConnectionStatementsTest, ExecSQLWritesWithValuesInParameterOrder) {
    EXPECT_TRUE(Uni->ExecSQL("UPDATE t SET a = :a WHERE id = :id", {Variant("p"), Variant(1)}).IsNull());
    EXPECT_EQ(Rows(), (Texts{"1=p", "2=y"}));

    // Values past the parameters are dropped; parameters past the values keep the last ones.
    Uni->ExecSQL("UPDATE t SET a = :a WHERE id = :id", {Variant("q"), Variant(2), Variant(99)});
    Uni->ExecSQL("UPDATE t SET a = :a WHERE id = :id", {Variant("r")});
    EXPECT_EQ(Rows(), (Texts{"1=p", "2=r"}));

    // One Null stands for no pairs at all.
    EXPECT_TRUE(Uni->ExecSQLEx("DELETE FROM t WHERE id = 1", {Variant::Null()}).IsEmpty());
    EXPECT_EQ(Rows(), (Texts{"2=r"}));
    EXPECT_EQ(MessageOf([&] { Uni->ExecSQLEx("DELETE FROM t WHERE id = :id", {Variant(2)}); }),
              daccess::SInvalidParamsArray);
    EXPECT_EQ(Rows(), (Texts{"2=r"}));
}

TEST_F(LiteConnectionStatementsTest, TransactionStatementsEndTheInternalTransaction) {
    Uni->Connect();
    Uni->StartTransaction();
    Uni->ExecSQL("INSERT INTO t VALUES (3, 'z')");
    EXPECT_TRUE(Uni->InTransaction());
    EXPECT_EQ(Rows(), (Texts{"1=x", "2=y"}));
    Uni->Commit();
    EXPECT_FALSE(Uni->InTransaction());
    EXPECT_EQ(Rows(), (Texts{"1=x", "2=y", "3=z"}));

    Uni->StartTransaction();
    Uni->ExecSQL("DELETE FROM t");
    Uni->Rollback();
    EXPECT_EQ(Rows(), (Texts{"1=x", "2=y", "3=z"}));
}

TEST_F(LiteConnectionStatementsTest, NameListsAndProceduresOfTheFile) {
    rtl::TOwnedPtr<rtl::TStringList> names(rtl::Create<rtl::TStringList>());
    names->Add("stale");
    Uni->GetTableNames(names.get());
    ASSERT_EQ(names->Count(), 1);
    EXPECT_EQ(names->Strings(0), "t");
    EXPECT_EQ(Uni->ConnectCount(), 0);

    // The engine keeps no list of databases: its error reaches the caller and no name is left over.
    names->Add("stale");
    EXPECT_NE(MessageOf([&] { Uni->GetDatabaseNames(names.get()); }), "<no exception>");
    EXPECT_EQ(names->Count(), 0);

    EXPECT_EQ(MessageOf([&] { Uni->ExecProc("recount", {Variant(1)}); }), sqlite::SStoredProcNotSupported);
    // The refusal leaves the connection usable.
    Uni->ExecSQL("DELETE FROM t WHERE id = 2");
    EXPECT_EQ(Rows(), (Texts{"1=x"}));
}

}  // namespace
