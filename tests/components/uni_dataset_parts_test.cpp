// The universal query and SQL components beyond opening: copies with their option lines, the
// clause operations with the connection's macros, cursors, the provider's transaction questions
// and what a statement asks its provider.
#include <gtest/gtest.h>

#include "tests/components/test_provider.h"
#include "tests/components/uni_fixture.h"

namespace {

using namespace unitest;

class UniDataSetPartsTest : public UniFixture {
protected:
    // A connection made through the fake provider, connected; Fake is its provider connection.
    static rtl::TOwnedPtr<TUniConnection> ConnectedFake(fake::TFakeConnection*& Fake) {
        rtl::TOwnedPtr<TUniConnection> conn(rtl::Create<TUniConnection>(nullptr));
        conn->SetLoginPrompt(false);
        conn->SetProviderName("DBF");
        conn->Connect();
        Fake = dynamic_cast<fake::TFakeConnection*>(conn->IConnection());
        return conn;
    }
};

std::vector<AnsiString> Lines(rtl::TStrings* List) {
    std::vector<AnsiString> out;
    for (int i = 0; i < List->Count(); ++i) out.push_back(List->Strings(i));
    return out;
}

TEST_F(UniDataSetPartsTest, CopiesTakeTheOptionLines) {
    VUdeVizov* q = Query("SELECT * FROM sources");
    q->SpecificOptions()->Add("SQLite.UnknownAsString=True");
    VUdeVizov* copy = Query("SELECT 1", false);
    copy->Assign(q);
    EXPECT_EQ(Lines(copy->SpecificOptions()), Lines(q->SpecificOptions()));
    EXPECT_EQ(copy->SQL(), "SELECT * FROM sources");
    copy->Open();
    EXPECT_TRUE(copy->GetFetchAll()) << "the copied FetchAll line works on the copy";

    rtl::TOwnedPtr<TUniSQL> sql(rtl::Create<TUniSQL>(nullptr));
    sql->SetConnection(Conn.get());
    sql->SpecificOptions()->Add("SQLite.UnknownAsString=True");
    sql->SetSQL("UPDATE sources SET kind = 3");
    rtl::TOwnedPtr<TUniSQL> sqlCopy(rtl::Create<TUniSQL>(nullptr));
    sqlCopy->SpecificOptions()->Add("SQLite.ForeignKeys=False");
    sqlCopy->Assign(sql.get());
    EXPECT_EQ(Lines(sqlCopy->SpecificOptions()), std::vector<AnsiString>{"SQLite.UnknownAsString=True"});
    sqlCopy->Execute();
    EXPECT_EQ(sqlCopy->RowsAffected(), 6);
}

TEST_F(UniDataSetPartsTest, ClauseOperationsUseTheProvidersParserAndTheConnectionsMacros) {
    VUdeVizov* q = Query("SELECT * FROM sources");
    Conn->Macros()->Add("ord", "name");
    EXPECT_EQ(q->DeleteWhere("SELECT * FROM sources WHERE kind = 1 ORDER BY id"), "SELECT * FROM sources ORDER BY id");
    EXPECT_EQ(q->GetOrderBy("SELECT * FROM sources WHERE kind = 1 ORDER BY name, id"), "name, id");
    EXPECT_EQ(q->SetOrderBy("SELECT * FROM sources LIMIT 2", "{ord};id"),
              "SELECT * FROM sources ORDER BY name,id LIMIT 2");
    // Without a connection the generic parser serves, and no macros are known.
    VUdeVizov* bare = Query("SELECT 1", false);
    bare->SetConnection(nullptr);
    EXPECT_EQ(bare->SetOrderBy("SELECT * FROM t", "a;b"), "SELECT * FROM t ORDER BY a,b");
    EXPECT_EQ(bare->DeleteWhere("SELECT * FROM t WHERE a = 1"), "SELECT * FROM t");
}

// A provider's cursor as a provider that has them would hand out.
class TNativeCursor : public daccess::TCRCursor {
public:
    bool NativeCheck() override { return true; }
};

TEST_F(UniDataSetPartsTest, ACursorSQLiteCannotReadIsRefusedAndNotHeld) {
    VUdeVizov* q = Query("SELECT * FROM sources");
    q->Open();
    EXPECT_EQ(q->GetCursor(), nullptr);
    rtl::TSharedRef<TUniCursor> cursor = rtl::TSharedRef<TUniCursor>::Adopt(store::CreateSharedObject<TUniCursor>());
    cursor->SetNativeCursor(rtl::TSharedRef<daccess::TCRCursor>::Adopt(store::CreateSharedObject<TNativeCursor>()));
    EXPECT_EQ(MessageOf([&] { q->SetCursor(cursor.get()); }), "Operation is not supported by the database");
    EXPECT_FALSE(q->Active());
    EXPECT_EQ(q->GetCursor(), nullptr);
    EXPECT_EQ(cursor->RefCount(), 1);
}

TEST_F(UniDataSetPartsTest, TheProviderInterfaceAsksTheConnectionsDefaultTransaction) {
    VUdeVizov* q = Query("SELECT * FROM sources");
    q->Open();
    EXPECT_FALSE(q->ProviderInTransaction());
    q->PSStartTransaction();
    EXPECT_TRUE(Conn->InTransaction());
    EXPECT_TRUE(q->ProviderInTransaction());
    Conn->Rollback();
    EXPECT_FALSE(q->ProviderInTransaction());
    // SQLite runs one transaction: another transaction component changes nothing of an open query.
    rtl::TOwnedPtr<TUniTransaction> other(rtl::Create<TUniTransaction>(nullptr));
    other->SetDefaultConnection(Conn.get());
    q->Close();
    q->Open();
    daccess::TDATransaction* pinned = q->PinnedTransaction();
    q->SetTransaction(other.get());
    EXPECT_TRUE(q->Active());
    EXPECT_EQ(q->PinnedTransaction(), pinned);
    q->SetTransaction(nullptr);
}

TEST_F(UniDataSetPartsTest, AQueryKeepsTheTransactionItStartedInWhileItsResultIsOpen) {
    // Fetched at once, in blocks, and prepared: the pin lasts while the result or the statement
    // does, and a close of an unprepared query ends it.
    VUdeVizov* all = Query("SELECT * FROM sources");
    all->Open();
    EXPECT_EQ(all->PinnedTransaction(), Conn->DefaultTransaction());
    all->Close();
    EXPECT_EQ(all->PinnedTransaction(), nullptr);
    VUdeVizov* lazy = Query("SELECT * FROM sources", false);
    lazy->SetFetchRows(2);
    lazy->Open();
    EXPECT_EQ(lazy->PinnedTransaction(), Conn->DefaultTransaction());
    lazy->Last();
    EXPECT_TRUE(lazy->FetchFinished());
    EXPECT_EQ(lazy->PinnedTransaction(), Conn->DefaultTransaction());
    lazy->Close();
    EXPECT_EQ(lazy->PinnedTransaction(), nullptr);
    lazy->Prepare();
    lazy->Open();
    lazy->Close();
    EXPECT_EQ(lazy->PinnedTransaction(), Conn->DefaultTransaction());
    lazy->UnPrepare();
    EXPECT_EQ(lazy->PinnedTransaction(), nullptr);
}

using uptest::TSeveralTransactionsProvider;

// Where a connection runs several transactions, another transaction given to a query ends the
// query's work in the one it started in; given the same one, or to a closed query, it changes
// nothing but the setting.
TEST_F(UniDataSetPartsTest, AnotherTransactionEndsTheWorkOfTheOneAQueryStartedIn) {
    UniProviders().RegisterProvider(TSeveralTransactionsProvider::StaticClass());
    {
        fake::TFakeConnection* fakeConn = nullptr;
        rtl::TOwnedPtr<TUniConnection> conn = ConnectedFake(fakeConn);
        ASSERT_NE(fakeConn, nullptr);
        fakeConn->Result.Columns = {{"id", store::mdtInt32, 0}};
        fakeConn->Result.Rows = {{1}, {2}, {3}};
        rtl::TOwnedPtr<TUniTransaction> first(rtl::Create<TUniTransaction>(nullptr));
        first->SetDefaultConnection(conn.get());
        rtl::TOwnedPtr<TUniTransaction> second(rtl::Create<TUniTransaction>(nullptr));
        second->SetDefaultConnection(conn.get());
        rtl::TOwnedPtr<VUdeVizov> q(rtl::Create<VUdeVizov>(nullptr));
        q->SetConnection(conn.get());
        q->SetTransaction(first.get());
        q->SetSQL("SELECT id FROM t");
        q->Open();
        EXPECT_EQ(q->PinnedTransaction(), first.get());
        q->SetTransaction(first.get());
        EXPECT_TRUE(q->Active());
        q->SetTransaction(second.get());
        EXPECT_FALSE(q->Active());
        EXPECT_FALSE(q->Prepared());
        EXPECT_EQ(q->PinnedTransaction(), nullptr);
        EXPECT_EQ(q->Transaction(), second.get());
        q->Open();
        EXPECT_EQ(q->PinnedTransaction(), second.get());
        EXPECT_EQ(q->RecordCount(), 3);
        q->Close();
        q->SetTransaction(first.get());
        EXPECT_EQ(q->Transaction(), first.get());
    }
    UniProviders().UnRegisterProvider(TSeveralTransactionsProvider::StaticClass());
}

// A provider whose command describes each use of a name on its own (as the fake one does, unlike
// SQLite's) still gives the statement one parameter per name, bound at every use; after the caller
// changes the collection, the uses are found again by name.
TEST_F(UniDataSetPartsTest, ANameUsedTwiceIsOneParameterBoundAtEachOfItsDescriptors) {
    UniProviders().RegisterProvider(TSeveralTransactionsProvider::StaticClass());
    {
        fake::TFakeConnection* fakeConn = nullptr;
        rtl::TOwnedPtr<TUniConnection> conn = ConnectedFake(fakeConn);
        ASSERT_NE(fakeConn, nullptr);
        rtl::TOwnedPtr<TUniSQL> sql(rtl::Create<TUniSQL>(nullptr));
        sql->SetConnection(conn.get());
        sql->SetSQL("UPDATE t SET a = :id WHERE b = :ID OR c = :x");
        ASSERT_EQ(sql->Params()->Count(), 2);
        EXPECT_EQ(sql->DescriptorMap(),
                  (std::vector<TUniParam*>{sql->Params()->Items(0), sql->Params()->Items(0), sql->Params()->Items(1)}));
        sql->Params()->ParamByName("id")->SetValue(Variant(7));
        sql->Params()->ParamByName("x")->SetValue(Variant(9));
        sql->Execute();

        auto* extra = static_cast<TUniParam*>(sql->Params()->Add());
        extra->SetName("unused");
        sql->Params()->ParamByName("x")->SetValue(Variant(1));
        sql->Execute();

        std::vector<std::vector<int>> bound;
        for (const auto& run : fakeConn->ExecutedParams) {
            bound.emplace_back();
            for (const Variant& v : run) bound.back().push_back(v.AsInteger());
        }
        EXPECT_EQ(bound, (std::vector<std::vector<int>>{{7, 7, 9}, {7, 7, 1}}));
    }
    UniProviders().UnRegisterProvider(TSeveralTransactionsProvider::StaticClass());
}

// A provider whose commands know integers by another data type code than the base map's.
class TWideIntegerMap : public daccess::TDAFieldTypeMap {
public:
    store::TMemDataType GetDataType(db::TFieldType FieldType) const override {
        return FieldType == db::ftInteger ? store::mdtInt64 : TDAFieldTypeMap::GetDataType(FieldType);
    }
};

class TWideIntegerProvider : public TSeveralTransactionsProvider {
    RTL_CLASS(TWideIntegerProvider, TSeveralTransactionsProvider)
public:
    explicit TWideIntegerProvider(rtl::TComponent* Owner) : TSeveralTransactionsProvider(Owner) {}
    const store::TFieldTypeMap& GetFieldTypeMapClass() override {
        static const TWideIntegerMap map;
        return map;
    }
};

// Parameters reach the provider's command typed by the provider's own map, whether the statement
// finds its parameters in the text or is given them.
TEST_F(UniDataSetPartsTest, ParametersReachTheCommandTypedByTheProvidersMap) {
    UniProviders().RegisterProvider(TWideIntegerProvider::StaticClass());
    {
        fake::TFakeConnection* fakeConn = nullptr;
        rtl::TOwnedPtr<TUniConnection> conn = ConnectedFake(fakeConn);
        for (bool paramCheck : {true, false}) {
            SCOPED_TRACE(paramCheck ? "scanned" : "given");
            rtl::TOwnedPtr<TUniSQL> sql(rtl::Create<TUniSQL>(nullptr));
            sql->SetConnection(conn.get());
            sql->SetParamCheck(paramCheck);
            sql->SetSQL("UPDATE t SET a = :n");
            if (!paramCheck) static_cast<TUniParam*>(sql->Params()->Add())->SetName("n");
            ASSERT_EQ(sql->Params()->Count(), 1);
            sql->Params()->Items(0)->SetAsInteger(5);
            EXPECT_EQ(&sql->GetFieldTypeMapClass(), &conn->GetFieldTypeMapClass());
            sql->Execute();
            ASSERT_EQ(sql->ICommand()->ParamCount(), 1);
            EXPECT_EQ(sql->ICommand()->Params(0)->GetDataType(), store::mdtInt64);
        }
    }
    UniProviders().UnRegisterProvider(TWideIntegerProvider::StaticClass());
    rtl::TOwnedPtr<TUniSQL> bare(rtl::Create<TUniSQL>(nullptr));
    EXPECT_EQ(&bare->GetFieldTypeMapClass(), &daccess::TDAFieldTypeMap::Instance());
}

TEST_F(UniDataSetPartsTest, AStatementAsksItsProviderAboutProcedureCallsAndOutputParameters) {
    rtl::TOwnedPtr<TUniSQL> sql(rtl::Create<TUniSQL>(nullptr));
    EXPECT_TRUE(sql->IsInOutParamSupported()) << "no provider yet";
    sql->SetConnection(Conn.get());
    EXPECT_FALSE(sql->NeedRecreateProcCall());
    EXPECT_FALSE(sql->IsInOutParamSupported());
    // SQLite has no stored procedures; the refused call leaves the text formatted as before.
    EXPECT_TRUE(sql->FormattingEnabled());
    EXPECT_NE(MessageOf([&] { sql->PrepareStoredProc("proc", false, false); }), "");
    EXPECT_TRUE(sql->FormattingEnabled());
}

}  // namespace
