// Stored procedures called through the connection: the parameters come from each procedure's own
// description, values go in order past the result parameter, and the inputs not given stay unbound.
#include <gtest/gtest.h>

#include <map>

#include "data/access/DBAccess.h"
#include "data/store/MemData.h"
#include "expect_raise.h"
#include "tests/access/fake_connection.h"

using namespace daccess;

namespace {

struct TProcParam {
    const char* Name;
    db::TParamType Type;
    store::TMemDataType DataType;
};

// Procedures of the fake server and their parameters.
const std::map<AnsiString, std::vector<TProcParam>>& Procedures() {
    static const std::map<AnsiString, std::vector<TProcParam>> procs = {
        {"recount", {{"A", db::ptInput, store::mdtInt32}}},
        {"rename", {{"A", db::ptOutput, store::mdtString}, {"RESULT", db::ptResult, store::mdtInt32}}},
        {"move",
         {{"RESULT", db::ptResult, store::mdtInt32},
          {"X", db::ptInput, store::mdtInt32},
          {"Y", db::ptInput, store::mdtInt32}}},
    };
    return procs;
}

// A command that describes the procedure it calls.
class TDescribingCommand : public fake::TFakeCommand {
    RTL_CLASS(TDescribingCommand, fake::TFakeCommand)
public:
    AnsiString CreateProcCall(const AnsiString& Name, bool, bool) override {
        ParamDescs()->Clear();
        for (const TProcParam& p : Procedures().at(Name)) {
            TParamDesc* desc = AddParam();
            desc->SetName(p.Name);
            desc->SetParamType(static_cast<uint8_t>(p.Type));
            desc->SetDataType(p.DataType);
        }
        return "CALL " + Name;
    }
};

class TProcConnection : public accesstest::TFakeProviderConnection {
    RTL_CLASS(TProcConnection, accesstest::TFakeProviderConnection)
public:
    using TFakeProviderConnection::TFakeProviderConnection;
    const TCRCommandClass& GetICommandClass() const override { return TDescribingCommand::StaticClass(); }
};

struct ProcedureTest : ::testing::Test {
    void SetUp() override {
        Conn->SetLoginPrompt(false);
        Conn->Connect();
    }
    db::TParam* Param(const char* Name) { return Conn->InternalSQL()->Params()->FindParam(Name); }

    rtl::TOwnedPtr<TProcConnection> Conn{rtl::Create<TProcConnection>(nullptr)};
};

}  // namespace

TEST_F(ProcedureTest, EachCallTakesItsParametersFromItsOwnProcedure) {
    Conn->ExecProc("recount", {Variant(1)});
    ASSERT_NE(Param("A"), nullptr);
    EXPECT_EQ(Param("A")->ParamType(), db::ptInput);

    // A parameter of the same name in the next procedure is that procedure's, not the last call's.
    Conn->ExecProc("rename");
    ASSERT_NE(Param("A"), nullptr);
    EXPECT_EQ(Param("A")->ParamType(), db::ptOutput);
    ASSERT_NE(Conn->InternalSQL()->FindResultParam(), nullptr);
    EXPECT_EQ(Conn->InternalSQL()->FindResultParam()->Name(), "RESULT");

    // Nor does a statement run before it lend it its parameters.
    Conn->ExecSQL("UPDATE t SET a = :A", {Variant(5)});
    Conn->ExecProcEx("rename", {Variant::Null()});
    EXPECT_EQ(Param("A")->ParamType(), db::ptOutput);
    EXPECT_EQ(Conn->Fake()->Executed.back(), "CALL rename");
}

TEST_F(ProcedureTest, ValuesFillTheInputsInOrderPastTheResultAndTheRestStayUnbound) {
    Conn->ExecProc("move", {Variant(5)});
    EXPECT_EQ(Param("X")->Value().AsInteger(), 5);
    EXPECT_TRUE(Param("X")->Bound());
    EXPECT_FALSE(Param("Y")->Bound());
    EXPECT_TRUE(Conn->InternalSQL()->FindResultParam()->Value().IsEmpty() ||
                Conn->InternalSQL()->FindResultParam()->Value().IsNull());

    // By name: every input is unbound first, then the named ones are set.
    Conn->ExecProcEx("move", {Variant("Y"), Variant(7)});
    EXPECT_FALSE(Param("X")->Bound());
    EXPECT_TRUE(Param("Y")->Bound());
    EXPECT_EQ(Param("Y")->Value().AsInteger(), 7);
    accesstest::ExpectMessage([&] { Conn->ExecProcEx("move", {Variant("Y")}); }, SInvalidParamsArray);
    EXPECT_EQ(Conn->Fake()->Executed.size(), 2u);
}
