// The SQL command component on its own: copying, its form properties, a procedure call built again
// before it runs, and output values read back into the parameters that take them.
#include <gtest/gtest.h>

#include <tuple>

#include "data/access/DBAccess.h"
#include "expect_raise.h"
#include "tests/support/fake_provider.h"

using namespace daccess;
using accesstest::ExpectMessage;

namespace {

// A command whose procedure call names how many parameters it was written, and whose execution
// gives every parameter an output value.
class TProcCommand : public fake::TFakeCommand {
    RTL_CLASS(TProcCommand, fake::TFakeCommand)
public:
    // Described, the procedure has an integer output "r" and a text input "a".
    AnsiString CreateProcCall(const AnsiString& Name, bool NeedDescribe, bool) override {
        if (NeedDescribe) {
            while (ParamCount() > 0) DeleteParam(ParamCount() - 1);
            for (const auto& [name, type, direction] :
                 {std::tuple{"r", store::mdtInt32, db::ptOutput}, std::tuple{"a", store::mdtString, db::ptInput}}) {
                TParamDesc* d = AddParam();
                d->SetName(name);
                d->SetDataType(type);
                d->SetParamType(static_cast<uint8_t>(direction));
            }
        }
        return "CALL " + Name + "(" + std::to_string(ParamCount()) + ")";
    }
    void Execute(int Iters) override {
        for (int i = 0; i < ParamCount(); ++i) Params(i)->SetValue(Variant("out:" + Params(i)->GetName()));
        fake::TFakeCommand::Execute(Iters);
    }
    // When set, preparing describes the statement's parameters: one, named in capitals, an integer.
    bool Describe = false;
    void Prepare() override {
        if (Describe) {
            while (ParamCount() > 1) DeleteParam(ParamCount() - 1);
            Params(0)->SetName("A");
            Params(0)->SetDataType(store::mdtInt32);
        }
        fake::TFakeCommand::Prepare();
    }
    bool GetProp(int Prop, Variant& Value) override {
        if (Prop != pidDescribesParams) return fake::TFakeCommand::GetProp(Prop, Value);
        Value = Describe;
        return true;
    }
};

class TProcConnection : public TCustomDAConnection {
    RTL_CLASS(TProcConnection, TCustomDAConnection)
public:
    using TCustomDAConnection::TCustomDAConnection;
    const TCRCommandClass& GetICommandClass() const override { return TProcCommand::StaticClass(); }
    const TCRRecordSetClass& GetIRecordSetClass() const override { return fake::TFakeRecordSet::StaticClass(); }
    void CreateIConnection() override {
        if (!IConnection()) SetIConnection(rtl::Create<fake::TFakeConnection>());
    }
    fake::TFakeConnection* Fake() { return static_cast<fake::TFakeConnection*>(IConnection()); }
    std::vector<AnsiString>& Executed() { return Fake()->Executed; }
};

// A statement whose provider answers are the test's.
class TProcSQL : public TCustomDASQL {
    RTL_CLASS(TProcSQL, TCustomDASQL)
public:
    using TCustomDASQL::TCustomDASQL;
    bool NeedRecreateProcCall() const override { return Recreate; }
    bool IsInOutParamSupported() const override { return InOut; }
    bool Recreate = false;
    bool InOut = true;
};

struct SQLComponentTest : ::testing::Test {
    void SetUp() override {
        Conn.reset(rtl::Create<TProcConnection>(nullptr));
        Conn->SetLoginPrompt(false);
        Conn->Connect();
        SQL.reset(rtl::Create<TProcSQL>(nullptr));
        SQL->SetConnection(Conn.get());
    }
    void TearDown() override {
        SQL.reset();
        Conn.reset();
    }
    rtl::TOwnedPtr<TProcConnection> Conn;
    rtl::TOwnedPtr<TProcSQL> SQL;
};

TEST_F(SQLComponentTest, AProcedureCallIsBuiltAgainBeforeASingleRunWhenTheProviderAsks) {
    SQL->PrepareStoredProc("p", false, false);
    EXPECT_EQ(SQL->SQL(), "CALL p(0)");
    EXPECT_EQ(SQL->StoredProcName(), "p");
    SQL->Params()->CreateParam(db::ftInteger, "a", db::ptInput)->SetValue(Variant(1));
    SQL->Execute();
    EXPECT_EQ(Conn->Executed().back(), "CALL p(0)") << "a provider that does not ask keeps the call";

    SQL->Recreate = true;
    SQL->Execute();
    EXPECT_EQ(Conn->Executed().back(), "CALL p(1)");
    EXPECT_EQ(SQL->SQL(), "CALL p(1)");
    // A prepared statement is prepared again for the new call and stays prepared.
    SQL->Prepare();
    SQL->Params()->CreateParam(db::ftInteger, "b", db::ptInput)->SetValue(Variant(2));
    SQL->Execute();
    EXPECT_EQ(Conn->Executed().back(), "CALL p(2)");
    EXPECT_TRUE(SQL->Prepared());
    // Several iterations run the call as it stands.
    SQL->Params()->CreateParam(db::ftInteger, "c", db::ptInput)->SetValue(Variant(3));
    SQL->ExecuteIters(2);
    EXPECT_EQ(Conn->Executed().back(), "CALL p(2)");
}

TEST_F(SQLComponentTest, OutputValuesReachEveryParameterThatIsNotAnInput) {
    SQL->SetSQL("SELECT :a, :b, :c");
    ASSERT_EQ(SQL->Params()->Count(), 3);
    SQL->ParamByName("a")->SetParamType(db::ptUnknown);
    SQL->ParamByName("b")->SetParamType(db::ptInput);
    SQL->ParamByName("c")->SetParamType(db::ptOutput);
    const struct {
        bool InOut;
        const char* A;
    } cases[] = {{true, "out:a"}, {false, "in"}};
    for (const auto& c : cases) {
        SQL->InOut = c.InOut;
        for (const char* name : {"a", "b", "c"}) SQL->ParamByName(name)->SetValue(Variant("in"));
        SQL->Execute();
        EXPECT_EQ(SQL->ParamByName("a")->AsString(), c.A) << c.InOut;
        EXPECT_EQ(SQL->ParamByName("b")->AsString(), "in");
        EXPECT_EQ(SQL->ParamByName("c")->AsString(), "out:c");
    }
}

// A text parameter of unknown direction is sized as an input (its value's length) only where no
// value can come back into it; otherwise it gets the provider's size.
TEST_F(SQLComponentTest, AParameterOfUnknownDirectionIsSizedByWhatCanComeBack) {
    SQL->SetSQL("SELECT :a");
    TDAParam* a = SQL->ParamByName("a");
    a->SetParamType(db::ptUnknown);
    for (bool inOut : {true, false}) {
        SQL->InOut = inOut;
        a->SetAsString("abc");
        SQL->Execute();
        // The fake provider's own size for texts is 0.
        EXPECT_EQ(SQL->ICommand()->Params(0)->GetSize(), inOut ? 0 : 3) << inOut;
    }
}

// A text set with the parameters its maker wrote is not scanned for others: the command keeps
// the descriptors it was written; a text set otherwise is scanned again.
TEST_F(SQLComponentTest, AStatementThatKeepsItsParametersIsNotScanned) {
    SQL->SetSQL("SELECT :a, :b");
    ASSERT_EQ(SQL->ICommand()->ParamCount(), 2);
    TDBAccessUtils::SetSQLText(SQL.get(), "SELECT :x", false, true);
    EXPECT_EQ(SQL->Params()->Count(), 2);
    EXPECT_EQ(SQL->ICommand()->ParamCount(), 2);
    EXPECT_FALSE(SQL->ICommand()->DisableParamScan());
    SQL->SetSQL("SELECT :y");
    ASSERT_EQ(SQL->ICommand()->ParamCount(), 1);
    EXPECT_EQ(SQL->ICommand()->Params(0)->GetName(), "y");
}

// Parameters a preparing provider describes are written over the existing ones in order, so a
// reference the caller holds stays the statement's parameter; surplus ones go.
TEST_F(SQLComponentTest, DescribedParametersKeepTheCallersReferences) {
    SQL->SetSQL("SELECT :a, :b");
    TDAParam* a = SQL->ParamByName("a");
    a->SetAsInteger(7);
    static_cast<TProcCommand*>(SQL->ICommand())->Describe = true;
    SQL->Prepare();
    ASSERT_EQ(SQL->Params()->Count(), 1);
    EXPECT_EQ(SQL->Params()->Items(0), a);
    EXPECT_EQ(a->Name(), "A");
    EXPECT_EQ(a->DataType(), db::ftInteger);
    EXPECT_EQ(a->AsInteger(), 7);
}

// A described procedure has the parameters of its description: one of the same name left from the
// text before does not keep its own direction and type, so the output value reaches it.
TEST_F(SQLComponentTest, ADescribedProcedureHasTheDescribedParameters) {
    SQL->SetSQL("SELECT :r, :x");
    SQL->ParamByName("r")->SetAsString("before");
    SQL->InOut = false;
    SQL->PrepareStoredProc("p", true, false);
    EXPECT_EQ(SQL->SQL(), "CALL p(2)");
    ASSERT_EQ(SQL->Params()->Count(), 2);
    TDAParam* r = SQL->Params()->Items(0);
    EXPECT_EQ(r->Name(), "r");
    EXPECT_EQ(r->ParamType(), db::ptOutput);
    EXPECT_EQ(r->DataType(), db::ftInteger);
    EXPECT_EQ(SQL->Params()->Items(1)->Name(), "a");
    EXPECT_EQ(SQL->Params()->Items(1)->ParamType(), db::ptInput);
    SQL->ParamByName("a")->SetAsString("in");
    SQL->Execute();
    EXPECT_EQ(r->AsString(), "out:r");
    EXPECT_EQ(SQL->ParamByName("a")->AsString(), "in");
    // A text of the user's own is no call of the procedure any more.
    SQL->SetSQL("SELECT :r");
    EXPECT_EQ(SQL->StoredProcName(), "");
    SQL->Recreate = true;
    SQL->Execute();
    EXPECT_EQ(Conn->Executed().back(), "SELECT ?");
}

// A disconnect, or another connection, ends the statement prepared on the connection it had.
TEST_F(SQLComponentTest, ADisconnectOrAnotherConnectionEndsThePreparedStatement) {
    SQL->SetSQL("SELECT 1");
    SQL->Prepare();
    ASSERT_TRUE(SQL->Prepared());
    Conn->Disconnect();
    EXPECT_FALSE(SQL->Prepared());
    EXPECT_FALSE(Conn->Connected());

    Conn->Connect();
    SQL->Prepare();
    rtl::TOwnedPtr<TProcConnection> other(rtl::Create<TProcConnection>(nullptr));
    other->SetLoginPrompt(false);
    const int clients = Conn->SQLClientCount();
    SQL->SetConnection(other.get());
    EXPECT_FALSE(SQL->Prepared());
    EXPECT_EQ(Conn->SQLClientCount(), clients - 1);
    EXPECT_EQ(other->SQLClientCount(), 1);
    SQL->Execute();
    EXPECT_EQ(other->Executed(), std::vector<AnsiString>{"SELECT 1"});
    EXPECT_TRUE(Conn->Executed().empty());
}

// Every run is bracketed by the library's busy-wait hooks, a failing one too.
TEST_F(SQLComponentTest, ARunIsBracketedByTheBusyWaitHooks) {
    std::vector<AnsiString> calls;
    store::TData::BeginBusyWaitProc = [&] { calls.push_back("begin"); };
    store::TData::EndBusyWaitProc = [&] { calls.push_back("end"); };
    SQL->SetSQL("UPDATE t SET a = 1");
    SQL->BeforeExecute = [&](rtl::TObject*) { calls.push_back("run"); };
    SQL->Execute();
    Conn->Fake()->FailExecutions = 1;
    EXPECT_ANY_THROW(SQL->Execute());
    store::TData::BeginBusyWaitProc = nullptr;
    store::TData::EndBusyWaitProc = nullptr;
    EXPECT_EQ(calls, (std::vector<AnsiString>{"begin", "run", "end", "begin", "run", "end"}));
}

TEST_F(SQLComponentTest, ACopyTakesTheStatementItsValuesAndSettings) {
    SQL->SetSQL("SELECT * FROM t WHERE id = :id AND &cond");
    SQL->Macros()->MacroByName("cond")->SetValue("kind = 2");
    SQL->ParamByName("id")->SetValue(Variant(5));
    SQL->SetParamCheck(false);
    SQL->SetDebug(true);
    SQL->SetAutoCommit(false);
    SQL->ReadFormProperty({"CommandStoredProcName", {}, Variant("proc")});
    SQL->ReadFormProperty({"StoredProcIsQuery", {}, Variant(true)});

    rtl::TOwnedPtr<TCustomDASQL> copy(rtl::Create<TCustomDASQL>(nullptr));
    copy->Assign(SQL.get());
    EXPECT_EQ(copy->Connection(), Conn.get());
    EXPECT_FALSE(copy->ParamCheck());
    EXPECT_EQ(copy->SQL(), SQL->SQL());
    EXPECT_EQ(copy->Macros()->MacroByName("cond")->Value(), "kind = 2");
    ASSERT_EQ(copy->Params()->Count(), 1);
    EXPECT_EQ(copy->ParamByName("id")->AsInteger(), 5);
    EXPECT_TRUE(copy->Debug());
    EXPECT_FALSE(copy->AutoCommit());
    EXPECT_EQ(copy->StoredProcName(), "proc");
    EXPECT_TRUE(copy->StoredProcIsQuery());
    EXPECT_EQ(copy->GetFinalSQL(), "SELECT * FROM t WHERE id = :id AND kind = 2");

    // Values alone come from another collection, by name.
    rtl::TOwnedPtr<TDAParams> values(rtl::Create<TDAParams>(nullptr));
    values->CreateParam(db::ftInteger, "id", db::ptInput)->SetValue(Variant(9));
    values->CreateParam(db::ftInteger, "other", db::ptInput)->SetValue(Variant(1));
    copy->AssignParamValues(values.get());
    ASSERT_EQ(copy->Params()->Count(), 1);
    EXPECT_EQ(copy->ParamByName("id")->AsInteger(), 9);
}

TEST_F(SQLComponentTest, FormPropertiesAreWrittenWhenTheyHoldSomethingAndReadBack) {
    auto names = [](const std::vector<TFormProperty>& Props) {
        std::vector<AnsiString> out;
        for (const TFormProperty& p : Props) out.push_back(p.Name);
        return out;
    };
    // Nothing to keep but the is-query flag, which is always written.
    EXPECT_EQ(names(SQL->WriteFormProperties()), std::vector<AnsiString>{"StoredProcIsQuery"});

    SQL->SetSQL("SELECT * FROM t WHERE id = :id AND &cond");
    SQL->ParamByName("id")->SetValue(Variant(7));
    SQL->ReadFormProperty({"CommandStoredProcName", {}, Variant("proc")});
    const std::vector<TFormProperty> props = SQL->WriteFormProperties();
    EXPECT_EQ(names(props),
              (std::vector<AnsiString>{"ParamData", "MacroData", "CommandStoredProcName", "StoredProcIsQuery"}));

    // A form resource gives the text before these properties.
    rtl::TOwnedPtr<TCustomDASQL> read(rtl::Create<TCustomDASQL>(nullptr));
    read->SetSQL(SQL->SQL());
    for (const TFormProperty& p : props) read->ReadFormProperty(p);
    EXPECT_EQ(read->ParamByName("id")->AsInteger(), 7);
    EXPECT_NE(read->Macros()->FindMacro("cond"), nullptr);
    EXPECT_EQ(read->StoredProcName(), "proc");
    EXPECT_FALSE(read->StoredProcIsQuery());
    // Against an ancestor with the same collections only the procedure is written.
    EXPECT_EQ(names(SQL->WriteFormProperties(read.get())),
              (std::vector<AnsiString>{"CommandStoredProcName", "StoredProcIsQuery"}));
    ExpectMessage([&] { read->ReadFormProperty({"Other", {}, Variant(1)}); }, "Invalid property value");
}

// On a connection with several transactions a statement runs in its own transaction component:
// started for the run, committed after it when both it and the connection commit on their own,
// otherwise left open with the change counted for the application to end.
class TSeveralTransactionsConnection : public TProcConnection {
    RTL_CLASS(TSeveralTransactionsConnection, TProcConnection)
public:
    using TProcConnection::TProcConnection;
    bool IsMultipleTransactionsSupported() const override { return true; }
};

TEST(SQLComponentTransaction, ARunStartsItsTransactionAndCommitsAsBothAutoCommitsSay) {
    struct Case {
        bool ConnectionAutoCommit;
        bool SQLAutoCommit;
        bool LeftOpen;
    };
    for (const Case& c : {Case{true, true, false}, Case{true, false, true}, Case{false, true, true}}) {
        SCOPED_TRACE(std::to_string(c.ConnectionAutoCommit) + std::to_string(c.SQLAutoCommit));
        rtl::TOwnedPtr<TSeveralTransactionsConnection> conn(rtl::Create<TSeveralTransactionsConnection>(nullptr));
        conn->SetLoginPrompt(false);
        conn->SetAutoCommit(c.ConnectionAutoCommit);
        conn->Connect();
        rtl::TOwnedPtr<TDATransaction> tr(rtl::Create<TDATransaction>(nullptr));
        tr->SetDefaultConnection(conn.get());
        rtl::TOwnedPtr<TCustomDASQL> sql(rtl::Create<TCustomDASQL>(nullptr));
        sql->SetConnection(conn.get());
        sql->SetTransaction(tr.get());
        sql->SetAutoCommit(c.SQLAutoCommit);
        sql->SetSQL("UPDATE t SET a = 1");
        sql->Execute();
        EXPECT_EQ(conn->Executed(), std::vector<AnsiString>{"UPDATE t SET a = 1"});
        EXPECT_EQ(tr->Active(), c.LeftOpen);
        EXPECT_EQ(tr->PendingChanges(), c.LeftOpen ? 1 : 0);
        if (tr->Active()) tr->Commit();
        EXPECT_FALSE(tr->Active());
        EXPECT_EQ(tr->TrUsers(), 0);

        // A freed transaction is forgotten; the run then uses the connection's.
        tr.reset();
        EXPECT_EQ(sql->Transaction(), nullptr);
        EXPECT_EQ(sql->UsedTransaction(), conn->DefaultTransaction());
    }
}

}  // namespace
