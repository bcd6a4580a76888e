// A command reaches the SQL info of its connection, or keeps one of its own without one; the
// statement is scanned again only when scanning is switched on.
#include <gtest/gtest.h>

#include "tests/support/fake_provider.h"

using namespace daccess;
using fake::TFakeCommand;
using fake::TFakeConnection;

TEST(CRCommandSQLInfo, OwnObjectWithoutConnectionAndTheConnectionsOnceSet) {
    rtl::TOwnedPtr<TFakeCommand> cmd(rtl::Create<TFakeCommand>());
    TSQLInfo* own = cmd->SQLInfo();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(cmd->SQLInfo(), own);
    EXPECT_EQ(own->ParserClass(), &store::TSQLParser::StaticClass());

    rtl::TOwnedPtr<TFakeConnection> conn(rtl::Create<TFakeConnection>());
    cmd->SetConnection(conn.get());
    EXPECT_EQ(cmd->SQLInfo(), conn->SQLInfo());
    EXPECT_NE(cmd->SQLInfo(), own);
}

TEST(CRCommandSQLInfo, ScanSwitchedOnWhileOnKeepsTheDescriptors) {
    rtl::TOwnedPtr<TFakeCommand> cmd(rtl::Create<TFakeCommand>());
    cmd->SetSQL("SELECT :a");
    TParamDesc* first = cmd->Params(0);
    first->SetValue(9);
    cmd->SetProp(pidScanParams, true);
    ASSERT_EQ(cmd->ParamCount(), 1);
    EXPECT_EQ(cmd->Params(0), first);
    EXPECT_EQ(cmd->Params(0)->GetValue().AsInteger(), 9);
}

TEST(CRCommandSQLInfo, ColonInsideAQuotedIdentifierIsNoParameter) {
    rtl::TOwnedPtr<TFakeCommand> cmd(rtl::Create<TFakeCommand>());
    cmd->SetSQL("SELECT \"a:b\" FROM t WHERE c = :c");
    EXPECT_EQ(cmd->NativeSQL(), "SELECT \"a:b\" FROM t WHERE c = ?");
    ASSERT_EQ(cmd->ParamCount(), 1);
    EXPECT_EQ(cmd->Params(0)->GetName(), "c");
}
