// Parameters of the universal statement set by position and handed to the provider, and the
// savepoints of a transaction component, on a real file.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "data/components/UniSQLMonitor.h"
#include "tests/components/uni_fixture.h"

namespace {

using namespace unitest;

class UniParamsTransactionTest : public UniFixture {};

// A blob whose disconnects are counted, standing in for a provider's blob.
class TCountingBlob : public store::TBlob {
public:
    int Disconnects = 0;
    void Disconnect() override { ++Disconnects; }
};

// Positions follow the first occurrence of each name in the text; a name used twice is one
// parameter and both places take its value.
TEST_F(UniParamsTransactionTest, PositionsFollowTheTextAndARepeatedNameIsOneParameter) {
    rtl::TOwnedPtr<TUniSQL> sql(rtl::Create<TUniSQL>(nullptr));
    sql->SetConnection(Conn.get());
    sql->SetSQL("INSERT INTO sources (name, kind, curator_id, number) VALUES (:name, :kind, :kind, :number)");
    ASSERT_EQ(sql->Params()->Count(), 3);
    sql->Params()->Items(0)->SetAsString(A(u8"Фонд"));
    sql->Params()->Items(1)->WriteAsInteger(5);
    sql->Params()->Items(2)->WriteAsInteger(77);
    sql->Execute();
    EXPECT_EQ(Column("SELECT name || ':' || kind || ':' || curator_id || ':' || number FROM sources WHERE id = 7"),
              std::vector<std::string>{"Фонд:5:5:77"});

    // Renamed by position after a run, the parameters still go where their names say.
    sql->Params()->Items(1)->SetName("number");
    sql->Params()->Items(2)->SetName("kind");
    sql->Execute();
    EXPECT_EQ(Column("SELECT kind || ':' || curator_id || ':' || number FROM sources WHERE id = 8"),
              std::vector<std::string>{"77:77:5"});
}

// A wide memo reaches the file as written; letting the statement go tells the provider's blob to
// let go of the connection.
TEST_F(UniParamsTransactionTest, AWideMemoReachesTheFileAndUnbindReachesTheProvidersBlob) {
    rtl::TOwnedPtr<TUniSQL> sql(rtl::Create<TUniSQL>(nullptr));
    sql->SetConnection(Conn.get());
    sql->SetSQL("INSERT INTO contacts (source_id, person) VALUES (1, :p)");
    TUniParam* p = sql->Params()->Items(0);
    p->SetDataType(db::ftWideMemo);
    p->SetAsWideString(u"Архив ☂ фонд");
    auto* native = dynamic_cast<store::TBlob*>(p->GetParamObject());
    ASSERT_NE(native, nullptr);
    EXPECT_TRUE(native->IsUnicode());
    sql->Execute();
    EXPECT_EQ(Column("SELECT person FROM contacts"), std::vector<std::string>{"Архив ☂ фонд"});

    auto* wrapper = dynamic_cast<TUniBlob*>(p->HeldObject());
    ASSERT_NE(wrapper, nullptr);
    auto counting = rtl::TSharedRef<store::TBlob>::Adopt(store::CreateSharedObject<TCountingBlob>());
    wrapper->SetNativeBlob(counting);
    sql->Params()->Unbind();
    EXPECT_EQ(static_cast<TCountingBlob*>(counting.get())->Disconnects, 1);
}

// Savepoints of an active transaction component work on the file; each operation of an inactive one
// is refused with the file untouched.
TEST_F(UniParamsTransactionTest, SavepointsOfATransactionComponent) {
    rtl::TOwnedPtr<TUniTransaction> tr(rtl::Create<TUniTransaction>(nullptr));
    tr->SetDefaultConnection(Conn.get());
    for (auto op :
         std::vector<std::function<void()>>{[&] { tr->ReleaseSavepoint("s"); }, [&] { tr->RollbackToSavepoint("s"); }})
        EXPECT_EQ(MessageOf(op), "Can't perform operation on inactive transaction");

    Conn->Connect();
    tr->StartTransaction();
    Conn->ExecSQL("INSERT INTO contacts (source_id, person) VALUES (1, 'kept')");
    tr->Savepoint("s");
    Conn->ExecSQL("INSERT INTO contacts (source_id, person) VALUES (2, 'undone')");
    tr->RollbackToSavepoint("s");
    tr->ReleaseSavepoint("s");
    tr->Commit();
    EXPECT_FALSE(tr->Active());
    EXPECT_EQ(Column("SELECT person FROM contacts"), std::vector<std::string>{"kept"});
}

}  // namespace

namespace {

// With ConvertEOL a memo goes to the file with single line feeds, and the parameter keeps the
// text it was given.
TEST_F(UniParamsTransactionTest, ConvertEOLReachesAMemoParameter) {
    // A monitor reads the parameters while the statement runs.
    rtl::TOwnedPtr<rtl::TComponent> owner(rtl::Create<rtl::TComponent>(nullptr));
    owner->SetComponentStateFlag(rtl::csLoading, true);
    auto* monitor = rtl::Create<TUniSQLMonitor>(owner.get());
    owner->SetComponentStateFlag(rtl::csLoading, false);
    monitor->SetActive(true);
    std::vector<AnsiString> texts;
    monitor->OnSQL = [&texts](rtl::TObject*, const AnsiString& Text, daccess::TDATraceFlag) { texts.push_back(Text); };

    Conn->Options()->SetConvertEOL(true);
    rtl::TOwnedPtr<TUniSQL> sql(rtl::Create<TUniSQL>(nullptr));
    sql->SetConnection(Conn.get());
    sql->SetSQL("INSERT INTO contacts (source_id, person) VALUES (:id, :p)");
    for (const db::TFieldType type : {db::ftMemo, db::ftWideMemo}) {
        SCOPED_TRACE(static_cast<int>(type));
        TUniParam* p = sql->Params()->Items(1);
        p->SetParamType(db::ptInput);
        p->SetDataType(type);
        p->SetAsString("one\r\ntwo");
        sql->Params()->Items(0)->WriteAsInteger(static_cast<int>(type));
        sql->Execute();
        EXPECT_EQ(Column("SELECT hex(person) FROM contacts WHERE source_id = " + std::to_string(type)),
                  std::vector<std::string>{"6F6E650A74776F"});
        EXPECT_EQ(p->AsString(), "one\r\ntwo");
    }
    bool traced = false;
    for (const AnsiString& t : texts) traced = traced || t.find("<BLOB:") != AnsiString::npos;
    EXPECT_TRUE(traced);
}

}  // namespace

namespace {

// The value an execution leaves in the provider's blob of an output memo is what the parameter
// reads afterwards.
TEST_F(UniParamsTransactionTest, AnOutputMemoTakesWhatTheProvidersBlobReturns) {
    rtl::TOwnedPtr<TUniSQL> sql(rtl::Create<TUniSQL>(nullptr));
    sql->SetConnection(Conn.get());
    sql->SetSQL("SELECT :p");
    TUniParam* p = sql->Params()->Items(0);
    p->SetParamType(db::ptInputOutput);
    p->SetDataType(db::ftMemo);
    p->SetAsString("sent");
    daccess::TParamDesc desc;
    daccess::WriteParamDesc(*p, desc, daccess::TDAFieldTypeMap::Instance());
    daccess::WriteParamValue(*p, desc);
    auto* native = dynamic_cast<store::TBlob*>(desc.GetObject());
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->GetAsAnsiString(), "sent");

    native->SetAsAnsiString("returned");
    daccess::ReadParamValue(*p, desc);
    EXPECT_EQ(p->AsString(), "returned");
    EXPECT_EQ(p->Value().AsAnsiString(), "returned");
}

}  // namespace

namespace {

// A detail whose parameter takes a memo of its master selects by the master's text as it moves.
TEST_F(UniParamsTransactionTest, ADetailFollowsAMemoOfItsMaster) {
    Raw("INSERT INTO contacts (source_id, person) VALUES (1, 'S2'), (2, 'S5');");
    VUdeVizov* master = Query("SELECT id, person FROM contacts ORDER BY id");
    rtl::TOwnedPtr<TUniDataSource> source(rtl::Create<TUniDataSource>(nullptr));
    source->SetDataSet(master);
    VUdeVizov* detail = Query("SELECT id FROM sources WHERE name = :person");
    detail->SetMasterSource(source.get());
    master->Open();
    ASSERT_TRUE(db::IsBlobType(master->FieldByName("person")->DataType()));
    detail->Open();
    EXPECT_EQ(Ids(detail), std::vector<int>{2});
    master->Next();
    EXPECT_EQ(Ids(detail), std::vector<int>{5});
    master->Prior();
    EXPECT_EQ(Ids(detail), std::vector<int>{2});
}

}  // namespace
