// The universal query, SQL command and their companions: the FetchAll line, parameters by name
// and position, the scan without a provider, connection macros, large-object parameters,
// metadata and transactions.
#include <gtest/gtest.h>

#include "tests/components/uni_fixture.h"

namespace {

using namespace unitest;

class UniQueryTest : public UniFixture {};

TEST_F(UniQueryTest, TheFetchAllLineFetchesEveryRowAtOpen) {
    // Passing false leaves the FetchAll line out, so with FetchRows 2 the open reads only the
    // first block of the six rows and the fetch is not finished.
    VUdeVizov* lazy = Query("SELECT * FROM sources", false);
    lazy->SetFetchRows(2);
    lazy->Open();
    EXPECT_FALSE(lazy->GetFetchAll());
    EXPECT_FALSE(lazy->FetchFinished());

    // The one-argument form carries the FetchAll line, which the count below finds as the single
    // specific option; GetFetchAll reflects it only once Open has made the record set.
    VUdeVizov* all = Query("SELECT * FROM sources");
    all->SetFetchRows(2);
    EXPECT_FALSE(all->GetFetchAll()) << "no record set yet";
    all->Open();
    EXPECT_TRUE(all->GetFetchAll());
    EXPECT_TRUE(all->FetchFinished());
    // All six rows arrive despite FetchRows 2, because the FetchAll line overrides the block size.
    EXPECT_EQ(all->RecordCount(), 6);

    // The lines of an open query stay as they are.
    EXPECT_EQ(MessageOf([&] { all->SpecificOptions()->Clear(); }), "Cannot perform this operation on an open dataset");
    // The refused Clear left the line in place, so the query still counts as fetching all until it
    // is closed.
    EXPECT_EQ(all->SpecificOptions()->Count(), 1);
    all->Close();
    // Once closed, the lines may change, and the change is read at the next Open.
    all->SpecificOptions()->Clear();
    all->Open();
    EXPECT_FALSE(all->GetFetchAll()) << "a removed line counts from the next open";
}

// Reading field information runs the statement for one block and puts the query back, and the
// FetchAll line stays in force throughout, also when the lines first reach the record set then.
TEST_F(UniQueryTest, FieldInformationLeavesTheFetchAllLineInForce) {
    VUdeVizov* q = Query("SELECT * FROM sources");
    q->SetFetchRows(2);
    // saved carries the query's state from BeginGetFieldsInfo to EndGetFieldsInfo, so each Begin
    // needs an End given the same object.
    daccess::TCustomDADataSet::TFieldsInfoState saved;
    q->BeginGetFieldsInfo(saved, false);
    EXPECT_TRUE(q->Active());
    // While field information is gathered the block size is forced to 1, yet the FetchAll line
    // still makes the fetch finish.
    EXPECT_EQ(q->FetchRows(), 1);
    EXPECT_TRUE(q->GetFetchAll());
    EXPECT_TRUE(q->FetchFinished());
    // With true, End restores what saved holds: the query closes again as it was before Begin, and
    // FetchRows goes back to 2.
    q->EndGetFieldsInfo(saved, true);
    EXPECT_FALSE(q->Active());
    EXPECT_EQ(q->FetchRows(), 2);
    q->Open();
    EXPECT_TRUE(q->GetFetchAll());
    EXPECT_TRUE(q->FetchFinished());
    EXPECT_EQ(q->RecordCount(), 6);

    // An open query asked to run again for its fields keeps the line as well.
    q->BeginGetFieldsInfo(saved, true);
    EXPECT_TRUE(q->GetFetchAll());
    q->EndGetFieldsInfo(saved, true);
    EXPECT_TRUE(q->Active());
    EXPECT_EQ(q->FetchRows(), 2);
    EXPECT_TRUE(q->GetFetchAll());
    EXPECT_EQ(q->RecordCount(), 6);
}

TEST_F(UniQueryTest, AParameterUsedTwiceIsOneParameterAndPositionsFollowTheText) {
    // :id appears twice but makes one parameter, so the single value 1 feeds both conditions.
    VUdeVizov* twice = Query("SELECT * FROM sources WHERE id = :id OR number = :id + 2 ORDER BY id");
    ASSERT_EQ(twice->Params()->Count(), 1);
    twice->Params()->Items(0)->SetValue(Variant(1));
    twice->Open();
    EXPECT_EQ(Ids(twice), (std::vector<int>{1, 3}));

    // Items are indexed in the order the names first appear in the text, so Items(1) is :c.
    VUdeVizov* three = Query("SELECT * FROM sources WHERE kind = :k AND curator_id = :c AND number > :n ORDER BY id");
    ASSERT_EQ(three->Params()->Count(), 3);
    three->Params()->Items(0)->SetValue(Variant(1));
    three->Params()->Items(1)->SetValue(Variant(8));
    three->Params()->Items(2)->SetValue(Variant(0));
    EXPECT_EQ(three->Params()->Items(1)->Name(), "c");
    three->Open();
    EXPECT_EQ(Ids(three), (std::vector<int>{4, 6}));
}

TEST_F(UniQueryTest, DescriptorsMapToParametersUntilTheCallerChangesTheCollection) {
    rtl::TOwnedPtr<TUniSQL> sql(rtl::Create<TUniSQL>(nullptr));
    sql->SetConnection(Conn.get());
    sql->SetSQL("INSERT INTO contacts (source_id, person) VALUES (:a, 'n' || :b || '-' || :a)");
    sql->Prepare();
    ASSERT_EQ(sql->Params()->Count(), 2);
    // The map holds one entry per distinct parameter in order of first appearance: :a occurs twice
    // but maps once, ahead of :b.
    const std::vector<TUniParam*> mapped = sql->DescriptorMap();
    ASSERT_EQ(mapped.size(), 2u);
    EXPECT_EQ(mapped[0], sql->Params()->FindParam("a"));
    EXPECT_EQ(mapped[1], sql->Params()->FindParam("b"));

    // A parameter the caller adds clears the map; values still go to their names.
    auto* extra = static_cast<TUniParam*>(sql->Params()->Add());
    extra->SetName("unused");
    EXPECT_TRUE(sql->DescriptorMap().empty());
    sql->Params()->ParamByName("b")->SetValue(Variant(9));
    sql->Params()->ParamByName("a")->SetValue(Variant(4));
    sql->Execute();
    EXPECT_EQ(Column("SELECT source_id || ' ' || person FROM contacts"), std::vector<std::string>{"4 n9-4"});
}

TEST_F(UniQueryTest, WithoutAProviderParametersComeFromTheGenericLexer) {
    struct Case {
        const char* SQL;
        std::vector<AnsiString> Names;
    };
    // No parameter comes from a quoted string, a comment, ':=' or a colon followed by a space;
    // names compare without case, so :p1 repeats :P1, and a double-quoted name keeps its space.
    const Case cases[] = {
        {"SELECT ':x', :p FROM t WHERE a = :p OR b = :\"my name\"", {"p", "my name"}},
        {"SELECT 1 /* :hidden */ FROM t WHERE a := 1 AND b = : c -- :gone", {}},
        {"SELECT :P1, :p1, :2, :@v FROM t", {"P1", "2", "@v"}},
    };
    rtl::TOwnedPtr<TUniConnection> bare(rtl::Create<TUniConnection>(nullptr));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.SQL);
        // The bare connection has no provider name, so with or without it the names must come out
        // the same.
        for (bool withConnection : {false, true}) {
            rtl::TOwnedPtr<VUdeVizov> q(rtl::Create<VUdeVizov>(nullptr));
            if (withConnection) q->SetConnection(bare.get());
            q->SetSQL(c.SQL);
            std::vector<AnsiString> names;
            for (int i = 0; i < q->Params()->Count(); ++i) names.push_back(q->Params()->Items(i)->Name());
            EXPECT_EQ(names, c.Names);
        }
    }
    // Values set before the provider is known survive the command's own description.
    rtl::TOwnedPtr<VUdeVizov> q(rtl::Create<VUdeVizov>(nullptr));
    q->SetSQL("SELECT * FROM sources WHERE id = :id");
    q->Params()->ParamByName("id")->SetValue(Variant(5));
    q->SetConnection(Conn.get());
    q->SpecificOptions()->Add("SQLite.FetchAll=True");
    q->Open();
    EXPECT_EQ(Ids(q.get()), std::vector<int>{5});
}

TEST_F(UniQueryTest, AConnectionMacroChangeReexpandsTheNextUse) {
    Conn->ExecSQL("CREATE TABLE log_a (x INTEGER)");
    Conn->ExecSQL("CREATE TABLE log_b (x INTEGER)");
    Conn->Macros()->Add("tbl", "sources");
    Conn->Macros()->Add("log", "log_a");
    // The macro picks the table at each open: sources gives 6, contacts 0.
    VUdeVizov* q = Query("SELECT count(*) FROM {tbl}");
    q->Open();
    EXPECT_EQ(q->Fields()[0]->AsInteger(), 6);
    q->Close();
    Conn->Macros()->Items(0)->SetValue("contacts");
    q->Open();
    EXPECT_EQ(q->Fields()[0]->AsInteger(), 0);
    q->Close();

    // A statement prepared once is given its text again after the change.
    rtl::TOwnedPtr<TUniSQL> sql(rtl::Create<TUniSQL>(nullptr));
    sql->SetConnection(Conn.get());
    sql->SetSQL("INSERT INTO {log} (x) VALUES (:x)");
    // Prepared once, the statement is still expanded again after the macro change, so the second
    // row lands in log_b.
    sql->Prepare();
    sql->Params()->Items(0)->SetValue(Variant(1));
    sql->Execute();
    Conn->Macros()->Items(1)->SetValue("log_b");
    sql->Params()->Items(0)->SetValue(Variant(2));
    sql->Execute();
    EXPECT_EQ(Column("SELECT x FROM log_a"), std::vector<std::string>{"1"});
    EXPECT_EQ(Column("SELECT x FROM log_b"), std::vector<std::string>{"2"});

    // A macro that leads back to itself is refused, not expanded without end.
    Conn->Macros()->Items(0)->SetValue("{log}");
    Conn->Macros()->Items(1)->SetValue("{tbl}");
    EXPECT_THROW(q->Open(), rtl::Exception);
    EXPECT_FALSE(q->Active());
}

// A macro change that moves the statement's parameters about binds each value to its own name.
TEST_F(UniQueryTest, AMacroChangeThatMovesParametersKeepsEachValueWithItsName) {
    // While m is a constant, each text has :a then :b as its parameters.
    Conn->Macros()->Add("m", "0");
    VUdeVizov* q = Query("SELECT {m} AS c, :a AS a, :b AS b");
    q->Params()->ParamByName("a")->SetValue(Variant(1));
    q->Params()->ParamByName("b")->SetValue(Variant(2));
    q->Open();
    q->Close();
    rtl::TOwnedPtr<TUniSQL> sql(rtl::Create<TUniSQL>(nullptr));
    sql->SetConnection(Conn.get());
    sql->SetSQL("UPDATE sources SET kind = {m} + :a, number = :b WHERE id = 1");
    sql->Params()->ParamByName("a")->SetValue(Variant(10));
    sql->Params()->ParamByName("b")->SetValue(Variant(20));
    sql->Execute();

    // m becomes :b, so each text gains a use of :b before :a; the query reads c = 2, a = 1, b = 2,
    // and the update sets kind = 20 + 10 = 30 and number = 20.
    Conn->Macros()->Items(0)->SetValue(":b");
    q->Open();
    EXPECT_EQ((std::vector<int>{q->FieldByName("c")->AsInteger(), q->FieldByName("a")->AsInteger(),
                                q->FieldByName("b")->AsInteger()}),
              (std::vector<int>{2, 1, 2}));
    sql->Execute();
    EXPECT_EQ(Column("SELECT kind || ' ' || number FROM sources WHERE id = 1"), std::vector<std::string>{"30 20"});
}

TEST_F(UniQueryTest, AMemoParameterReachesTheFileThroughTheProvidersBlob) {
    rtl::TOwnedPtr<TUniSQL> sql(rtl::Create<TUniSQL>(nullptr));
    sql->SetSQL("INSERT INTO contacts (source_id, person) VALUES (1, :p)");
    // Without a connection the memo type already gives a blob object, but asking for the
    // provider's own object fails with the no-connection message.
    TUniParam* p = sql->Params()->Items(0);
    p->SetDataType(db::ftMemo);
    ASSERT_NE(dynamic_cast<TUniBlob*>(p->HeldObject()), nullptr);
    EXPECT_EQ(MessageOf([&] { (void)p->GetParamObject(); }), daccess::SConnectionNotDefined);

    sql->SetConnection(Conn.get());
    p = sql->Params()->Items(0);
    p->SetDataType(db::ftMemo);
    const AnsiString text = A(u8"Опись дел постоянного хранения, ") + std::string(5000, 'x');
    p->SetAsMemo(text);
    // The provider's object is made once and returned again on the next call; the text of over
    // 5000 bytes reaches the file through it unchanged.
    store::TSharedObject* native = p->GetParamObject();
    EXPECT_STREQ(native->ClassName(), "TCompressedBlob");
    EXPECT_EQ(p->GetParamObject(), native) << "asked again, the same object";
    sql->Execute();
    EXPECT_EQ(Scalar("SELECT person FROM contacts").AsAnsiString(), text);
}

TEST_F(UniQueryTest, AnUntypedResultParameterBecomesAnInteger) {
    rtl::TOwnedPtr<TUniSQL> sql(rtl::Create<TUniSQL>(nullptr));
    // Of two result parameters the lookup returns the last; that one, given no type, reads as
    // ftInteger afterwards, while the typed first keeps ftString.
    auto* first = static_cast<TUniParam*>(sql->Params()->Add());
    first->SetParamType(db::ptResult);
    first->SetDataType(db::ftString);
    auto* last = static_cast<TUniParam*>(sql->Params()->Add());
    last->SetParamType(db::ptResult);
    EXPECT_EQ(sql->FindResultParam(), last);
    EXPECT_EQ(last->DataType(), db::ftInteger);
    EXPECT_EQ(first->DataType(), db::ftString);
}

TEST_F(UniQueryTest, CursorColumnsGetTheCursorFieldAndOthersTheServicesClass) {
    VUdeVizov* q = Query("SELECT * FROM sources");
    q->Open();
    // Only cursor columns get TDACursorField; other types get the class the open query really
    // uses, compared here with the id field.
    EXPECT_STREQ(q->FieldClassFor(db::ftCursor)->ClassName(), "TDACursorField");
    EXPECT_STREQ(q->FieldClassFor(db::ftInteger)->ClassName(), q->FieldByName("id")->ClassName());
    rtl::TOwnedPtr<daccess::TDACursorField> cursor(rtl::Create<daccess::TDACursorField>(nullptr));
    EXPECT_EQ(cursor->DataType(), db::ftCursor);
}

TEST_F(UniQueryTest, TheMetadataDatasetListsColumns) {
    rtl::TOwnedPtr<ZOroReruRure> meta(rtl::Create<ZOroReruRure>(nullptr));
    meta->SetConnection(Conn.get());
    meta->SetMetaDataKind("Columns");
    // A restriction is a NAME=value line; the columns come back in the table's declared order.
    meta->Restrictions()->Add("TABLE_NAME=sources");
    meta->Open();
    std::vector<AnsiString> columns;
    for (meta->First(); !meta->Eof(); meta->Next()) columns.push_back(meta->FieldByName("COLUMN_NAME")->AsString());
    EXPECT_EQ(columns, (std::vector<AnsiString>{"id", "name", "kind", "curator_id", "number"}));

    rtl::TOwnedPtr<rtl::TStringList> names(rtl::Create<rtl::TStringList>());
    // The caller owns the list that GetTableNames fills; only the presence of contacts is checked,
    // not the order.
    Conn->GetTableNames(names.get());
    EXPECT_GE(names->IndexOf("contacts"), 0);
}

TEST_F(UniQueryTest, TransactionsCheckTheyAreActive) {
    rtl::TOwnedPtr<TUniTransaction> tr(rtl::Create<TUniTransaction>(nullptr));
    // Without a default connection there is nothing to take the transaction class from.
    EXPECT_EQ(MessageOf([&] { (void)tr->GetITransactionClass(); }), "Connection is not defined");
    tr->SetDefaultConnection(Conn.get());
    // Commit, Rollback and Savepoint each fail the same way on a transaction never started.
    for (auto op : std::vector<std::function<void()>>{[&] { tr->Commit(); }, [&] { tr->Rollback(); },
                                                      [&] { tr->Savepoint("s"); }})
        EXPECT_EQ(MessageOf(op), "Can't perform operation on inactive transaction");

    Conn->Connect();
    Conn->StartTransaction();
    EXPECT_TRUE(Conn->InTransaction());
    Conn->ExecSQL("DELETE FROM contacts");
    Conn->ExecSQL("INSERT INTO contacts (source_id) VALUES (3)");
    // Rollback undoes both the delete and the insert, so contacts, empty before, still counts 0.
    Conn->Rollback();
    EXPECT_FALSE(Conn->InTransaction());
    EXPECT_EQ(Column("SELECT count(*) FROM contacts"), std::vector<std::string>{"0"});
}

}  // namespace
