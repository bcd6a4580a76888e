// The SQL command component's execution edges: what text reaches the provider, which parameter
// values survive a new text, a run refused while one is under way, and the size of an empty text
// parameter.
#include <gtest/gtest.h>

#include "data/access/DBAccess.h"
#include "expect_raise.h"
#include "tests/support/fake_provider.h"

using namespace daccess;
using accesstest::ExpectMessage;

namespace {

// A command that can claim to be still executing.
class TBusyCommand : public fake::TFakeCommand {
    // Only pidExecuting is answered here, from the shared Busy flag; every other property goes to
    // the fake command, so the run path is otherwise unchanged.
    RTL_CLASS(TBusyCommand, fake::TFakeCommand)
public:
    // Busy is static and so shared by every TBusyCommand; SetUp and TearDown clear it so a test
    // that leaves it true cannot stall the next one.
    static inline bool Busy = false;
    bool GetProp(int Prop, Variant& Value) override {
        if (Prop != pidExecuting) return fake::TFakeCommand::GetProp(Prop, Value);
        Value = Busy;
        return true;
    }
};

// A provider whose default size for text parameters is its own.
class TSizedConnection : public fake::TFakeConnection {
    RTL_CLASS(TSizedConnection, fake::TFakeConnection)
public:
    // Only pidStringParamSize is overridden and answered with 4000; any other property falls
    // through to the fake connection.
    bool GetProp(int Prop, Variant& Value) override {
        if (Prop != pidStringParamSize) return fake::TFakeConnection::GetProp(Prop, Value);
        Value = 4000;
        return true;
    }
};

// Pairs the busy-aware command with the sized provider connection, so both the executing check and
// the default text size come from the doubles above.
class TEdgeConnection : public TCustomDAConnection {
    RTL_CLASS(TEdgeConnection, TCustomDAConnection)
public:
    using TCustomDAConnection::TCustomDAConnection;
    const TCRCommandClass& GetICommandClass() const override { return TBusyCommand::StaticClass(); }
    const TCRRecordSetClass& GetIRecordSetClass() const override { return fake::TFakeRecordSet::StaticClass(); }
    // An existing provider connection is kept; a TSizedConnection is made only when none is set
    // yet.
    void CreateIConnection() override {
        if (!IConnection()) SetIConnection(rtl::Create<TSizedConnection>());
    }
    // The cast holds because the provider connection made above is a TSizedConnection, which
    // derives from TFakeConnection; Executed collects each text the provider was asked to run, in
    // order.
    std::vector<AnsiString>& Executed() { return static_cast<fake::TFakeConnection*>(IConnection())->Executed; }
};

struct SQLExecuteEdgesTest : ::testing::Test {
    void SetUp() override {
        TBusyCommand::Busy = false;
        Conn.reset(rtl::Create<TEdgeConnection>(nullptr));
        // The login prompt is turned off before Connect so no dialog is looked for.
        Conn->SetLoginPrompt(false);
        Conn->Connect();
        SQL.reset(rtl::Create<TCustomDASQL>(nullptr));
        SQL->SetConnection(Conn.get());
    }
    void TearDown() override {
        TBusyCommand::Busy = false;
        // The command component is released before the connection it points to.
        SQL.reset();
        Conn.reset();
    }
    rtl::TOwnedPtr<TEdgeConnection> Conn;
    rtl::TOwnedPtr<TCustomDASQL> SQL;
};

}  // namespace

TEST_F(SQLExecuteEdgesTest, TrailingBlanksAndLineBreaksAreNotSent) {
    // The text ends in a space, CR LF, a tab, a space and LF; all of that is cut before the text
    // reaches the provider.
    SQL->SetSQL("UPDATE t SET a = 1 \r\n\t \n");
    SQL->Execute();
    ASSERT_EQ(Conn->Executed().size(), 1u);
    EXPECT_EQ(Conn->Executed()[0], "UPDATE t SET a = 1");
}

TEST_F(SQLExecuteEdgesTest, ANewTextKeepsTheValuesOfParametersWhoseNamesSurvive) {
    SQL->SetSQL("UPDATE t SET a = :a WHERE b = :b");
    SQL->ParamByName("a")->SetAsString("kept");
    SQL->ParamByName("b")->SetAsInteger(7);
    // Of the old names only a is in the new text: it keeps "kept", b is dropped and c is added
    // with no value.
    SQL->SetSQL("UPDATE t SET a = :a WHERE c = :c");
    ASSERT_EQ(SQL->Params()->Count(), 2);
    EXPECT_EQ(SQL->ParamByName("a")->AsString(), "kept");
    EXPECT_TRUE(SQL->ParamByName("c")->IsNull());
    EXPECT_EQ(SQL->FindParam("b"), nullptr);
}

TEST_F(SQLExecuteEdgesTest, ARunWhileTheCommandIsStillExecutingDoesNothing) {
    SQL->SetSQL("DELETE FROM t");
    SQL->Execute();
    // With Busy set the command reports pidExecuting as true, so the second Execute sends nothing
    // and the count stays at 1 until Busy is cleared.
    TBusyCommand::Busy = true;
    SQL->Execute();
    EXPECT_EQ(Conn->Executed().size(), 1u);
    TBusyCommand::Busy = false;
    SQL->Execute();
    EXPECT_EQ(Conn->Executed().size(), 2u);
}

TEST_F(SQLExecuteEdgesTest, AnEmptyTextParameterWithoutASizeTakesTheProvidersSize) {
    SQL->SetSQL("UPDATE t SET a = :a, b = :b");
    for (const char* name : {"a", "b"}) SQL->ParamByName(name)->SetParamType(db::ptInput);
    // a is an empty string with no size of its own, so it takes the provider's 4000; b's "xyz"
    // gets size 3 from its length.
    SQL->ParamByName("a")->SetAsString("");
    SQL->ParamByName("b")->SetAsString("xyz");
    SQL->Execute();
    EXPECT_EQ(SQL->ICommand()->Params(0)->GetSize(), 4000);
    EXPECT_EQ(SQL->ICommand()->Params(1)->GetSize(), 3);
}

TEST_F(SQLExecuteEdgesTest, WithoutAConnectionARunIsRefused) {
    rtl::TOwnedPtr<TCustomDASQL> lone(rtl::Create<TCustomDASQL>(nullptr));
    lone->SetSQL("DELETE FROM t");
    // The run fails before any provider work, and the component is left unprepared.
    ExpectMessage([&] { lone->Execute(); }, "Connection is not defined");
    EXPECT_FALSE(lone->Prepared());
}

// Bound by name, a parameter without a name still finds its descriptor by position.
TEST_F(SQLExecuteEdgesTest, AnUnnamedParameterBoundByNameUsesItsPosition) {
    // With ParamCheck off, SetSQL does not rebuild the parameter list from the text, so the two
    // parameters added below are the only ones.
    SQL->SetParamCheck(false);
    SQL->SetSQL("SELECT 1");
    auto* named = static_cast<TDAParam*>(SQL->Params()->Add());
    named->SetName("a");
    named->SetAsInteger(1);
    auto* unnamed = static_cast<TDAParam*>(SQL->Params()->Add());
    unnamed->SetAsString("first");
    SQL->Execute();
    ASSERT_EQ(SQL->ICommand()->ParamCount(), 2);
    unnamed->SetAsString("second");
    // Switched to binding by name, the unnamed second parameter still reaches descriptor 1 by
    // position; after the run the change type reads pbByNumber again.
    SQL->Params()->SetParamsChangeType(pbByName);
    SQL->Execute();
    ASSERT_EQ(SQL->ICommand()->ParamCount(), 2);
    EXPECT_EQ(SQL->ICommand()->Params(1)->GetValue().AsAnsiString(), "second");
    EXPECT_EQ(SQL->Params()->ParamsChangeType(), pbByNumber);
}
