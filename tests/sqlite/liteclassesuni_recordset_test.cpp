/*
 * Exercises the SQLite record set and command against a database that the LiteTest fixture opens.
 * The tests cover how declared column types and record set options choose field types and lengths,
 * how rows are fetched in blocks or all at once, and how parameters are scanned, bound and
 * encoded. Tests write through Command or Exec. They read back through Query and Rows, which show
 * the record set's view, or through Select, which reads the stored values directly. Several tests
 * also look into record buffers, the block manager and string heap reference counts, to check that
 * shared text and fetch blocks are kept and released as rows are read, edited and closed.
 */
#include <cmath>

#include "framework/rtl/DateUtils.h"
#include "tests/sqlite/lite_fixture.h"

using namespace litetest;
using namespace store;

TEST_F(LiteTest, EveryDeclaredTypeRoundTripsWithNullsAndCyrillicText) {
    TSQLiteConnection* c = Open();
    // There is one column per declared type. The last type name, SOMETHING, matches no known type
    // and is expected to read as a string.
    Exec(c,
         "CREATE TABLE t (i2 SMALLINT, i INTEGER, b BIGINT, vc VARCHAR(50), ch CHAR(10), tx TEXT, bl BLOB,"
         " r REAL, n NUMERIC(10,2), m MONEY, bo BOOLEAN, vb VARBINARY(8), d DATE, tm TIME, dt DATETIME,"
         " other SOMETHING)");
    const AnsiString cyr = A(u8"Архив №1 ёлка");
    auto ins =
        Command(c, "INSERT INTO t VALUES (:i2, :i, :b, :vc, :ch, :tx, :bl, :r, :n, :m, :bo, :vb, :d, :tm, :dt, :o)");
    // The scan finds sixteen named parameters, one per column, in the order they appear.
    ASSERT_EQ(ins->ParamCount(), 16);
    struct P {
        TMemDataType type;
        Variant value;
    };
    const double date = rtl::EncodeDate(2024, 3, 15);
    const double time = rtl::EncodeTime(13, 45, 30, 0);
    // Each parameter's type matches its column, so the row read back can be compared value for
    // value. The last one goes to the SOMETHING column as a string.
    std::vector<P> values = {{mdtInt16, Variant(-12)},
                             {mdtInt32, Variant(123456)},
                             {mdtInt64, Variant(1LL << 40)},
                             {mdtString, Variant(cyr)},
                             {mdtString, Variant(AnsiString("abc"))},
                             {mdtMemo, Variant(cyr + cyr)},
                             {mdtBlob, Variant::FromBytes(TBytes{0, 1, 2, 255})},
                             {mdtFloat, Variant(2.5)},
                             {mdtFloat, Variant(12.75)},
                             {mdtCurrency, Variant(3.25)},
                             {mdtBoolean, Variant(true)},
                             {mdtVarBytes, Variant::FromBytes(TBytes{9, 8, 7})},
                             {mdtDate, Variant::FromDate(date)},
                             {mdtTime, Variant::FromDate(time)},
                             {mdtDateTime, Variant::FromDate(date + time)},
                             {mdtString, Variant(cyr)}};
    for (size_t i = 0; i < values.size(); ++i) {
        ins->Params(int(i))->SetDataType(values[i].type);
        ins->Params(int(i))->SetValue(values[i].value);
    }
    ins->Execute();
    // The second execution binds every parameter as NULL, so every column of that row must read
    // back null.
    for (size_t i = 0; i < values.size(); ++i) ins->Params(int(i))->SetNull(true);
    ins->Execute();

    // Stored as UTF-8 in the database.
    auto raw = Select(c, "SELECT hex(vc) FROM t LIMIT 1");
    // hex() of vc must equal the hex of the UTF-8 form of the ANSI text. This shows the parameter
    // was converted to UTF-8 before it was stored.
    EXPECT_EQ(raw[0][0].AsAnsiString(), rtl::BytesToHex(reinterpret_cast<const uint8_t*>(rtl::AnsiToUTF8(cyr).data()),
                                                        rtl::AnsiToUTF8(cyr).size()));

    auto rs = Query(c, "SELECT * FROM t");
    rs->Open();
    const TMemDataType expected[] = {mdtInt16, mdtInt32, mdtInt64,    mdtString,   mdtString,  mdtMemo,
                                     mdtBlob,  mdtFloat, mdtFloat,    mdtCurrency, mdtBoolean, mdtVarBytes,
                                     mdtDate,  mdtTime,  mdtDateTime, mdtString};
    // Field types follow the declared types, not the stored values. SMALLINT gives Int16, NUMERIC
    // gives Float while BCD is off, MONEY gives Currency, and an unknown type gives String.
    for (int f = 0; f < 16; ++f) EXPECT_EQ(rs->Fields()[f]->DataType, expected[f]) << "field " << f;
    // VARCHAR(50) keeps its declared length of 50.
    EXPECT_EQ(rs->Fields()[3]->Length, 50);
    auto rows = Rows(rs.get());
    ASSERT_EQ(rows.size(), 2u);
    const auto& r = rows[0];
    EXPECT_EQ(r[0].AsInteger(), -12);
    EXPECT_EQ(r[1].AsInteger(), 123456);
    EXPECT_EQ(r[2].AsInt64(), 1LL << 40);
    EXPECT_EQ(r[3].AsAnsiString(), cyr);
    EXPECT_EQ(r[4].AsAnsiString(), "abc");
    EXPECT_EQ(r[5].AsAnsiString(), cyr + cyr);
    EXPECT_EQ(r[6].AsBytes(), (TBytes{0, 1, 2, 255}));
    EXPECT_DOUBLE_EQ(r[7].AsDouble(), 2.5);
    EXPECT_DOUBLE_EQ(r[8].AsDouble(), 12.75);
    EXPECT_DOUBLE_EQ(r[9].AsDouble(), 3.25);
    EXPECT_TRUE(r[10].AsBoolean());
    EXPECT_EQ(r[11].AsBytes(), (TBytes{9, 8, 7}));
    EXPECT_DOUBLE_EQ(r[12].AsDateTime(), date);
    // Time and date-time are compared within a tolerance rather than exactly.
    EXPECT_NEAR(r[13].AsDateTime(), time, 1e-6);
    EXPECT_NEAR(r[14].AsDateTime(), date + time, 1e-6);
    EXPECT_EQ(r[15].AsAnsiString(), cyr);
    // Every field of the all-NULL row reads null, whatever its type.
    for (size_t f = 0; f < rows[1].size(); ++f) EXPECT_TRUE(rows[1][f].IsNull()) << "field " << f;
}

TEST_F(LiteTest, DeclaredTypesAndOptionsGiveTheFieldLayout) {
    TSQLiteConnection* c = Open();
    Exec(c, "CREATE TABLE t (a VARCHAR(50), b VARCHAR, c VARCHAR(300), d NUMERIC(10,2), e INTEGER)");
    // Each case sets flat buffers, long strings and BCD, and names the types expected for columns
    // a, c and d.
    struct Case {
        const char* what;
        bool flat, longStrings, bcd;
        TMemDataType a, c, d;
    };
    // With flat buffers, text stays in the record as mdtString, and without them it moves to the
    // heap as mdtExtString. With long strings off, VARCHAR(300) becomes a memo. With BCD on,
    // NUMERIC(10,2) becomes BCD with length 10 and scale 2.
    const Case cases[] = {
        {"defaults", true, true, false, mdtString, mdtString, mdtFloat},
        {"heap strings", false, true, false, mdtExtString, mdtExtString, mdtFloat},
        {"short strings", true, false, true, mdtString, mdtMemo, mdtBCD},
    };
    for (const auto& k : cases) {
        auto rs = Query(c, "SELECT a, b, c, d, e, e + 1 AS x FROM t");
        // The options are set before Open, which builds the fields that the assertions read.
        rs->SetProp(daccess::pidFlatBuffers, Variant(k.flat));
        rs->SetProp(daccess::pidLongStrings, Variant(k.longStrings));
        rs->GetCommand()->SetProp(daccess::pidEnableBCD, Variant(k.bcd));
        rs->Open();
        EXPECT_EQ(rs->Fields()[0]->DataType, k.a) << k.what;
        // A VARCHAR with no length gets 8192 in every case.
        EXPECT_EQ(rs->Fields()[1]->Length, 8192) << k.what;
        EXPECT_EQ(rs->Fields()[2]->DataType, k.c) << k.what;
        EXPECT_EQ(rs->Fields()[3]->DataType, k.d) << k.what;
        if (k.bcd) {
            EXPECT_EQ(rs->Fields()[3]->Length, 10);
            EXPECT_EQ(rs->Fields()[3]->Scale, 2);
        }
        // The table is empty, so INTEGER keeps Int32 whatever the options.
        EXPECT_EQ(rs->Fields()[4]->DataType, mdtInt32) << k.what;
        // An expression on an empty result reads the NULL storage class: text of the default length.
        EXPECT_EQ(rs->Fields()[5]->DataType, k.flat ? mdtString : mdtExtString) << k.what;
    }
    // UTF-16 text follows the same rule: in the heap from 32 characters on unless buffers are flat.
    auto u = NewConnection(DbPath);
    u->SetProp(pidUseUnicode, Variant(true));
    u->Connect("");
    Exec(u.get(), "CREATE TABLE w (s CHAR(10))");
    for (const bool flat : {false, true}) {
        // The cross join with the empty table w still declares all four columns. s is CHAR(10),
        // under 32 characters, so it stays a flat wide string in both modes. a, b and c go to the
        // heap unless buffers are flat.
        auto wide = Query(u.get(), "SELECT a, b, c, s FROM t, w");
        wide->SetProp(daccess::pidFlatBuffers, Variant(flat));
        wide->Open();
        const TMemDataType longText = flat ? mdtWideString : mdtExtWideString;
        EXPECT_EQ(wide->Fields()[0]->DataType, longText) << flat;
        // The wide field keeps the declared length of 50.
        EXPECT_EQ(wide->Fields()[0]->Length, 50) << flat;
        EXPECT_EQ(wide->Fields()[1]->DataType, longText) << flat;
        EXPECT_EQ(wide->Fields()[2]->DataType, longText) << flat;
        EXPECT_EQ(wide->Fields()[3]->DataType, mdtWideString) << flat;
    }
    // An aggregate over an empty table still yields a row, typed by its storage class.
    auto rs = Query(c, "SELECT count(*) FROM t");
    rs->Open();
    // count(*) yields one row even over an empty table, and its integer storage class gives Int64.
    EXPECT_EQ(rs->Fields()[0]->DataType, mdtInt64);
    EXPECT_EQ(Rows(rs.get())[0][0].AsInteger(), 0);
}

TEST_F(LiteTest, FetchesInBlocksOrAllAtOnce) {
    TSQLiteConnection* c = Open();
    Exec(c, "CREATE TABLE t (id INTEGER)");
    // Fills t with the values 1 to 60 using a recursive query.
    Exec(c,
         "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 60) INSERT INTO t SELECT x FROM n");

    // Fetching in blocks of 25, Open reads only the first block, so 25 records are counted and the
    // cursor is still fetching.
    auto partial = Query(c, "SELECT id FROM t ORDER BY id", false, 25);
    partial->Open();
    EXPECT_EQ(partial->GetRecordCount(), 25);
    EXPECT_EQ(partial->LiteCommand()->GetCursorState(), daccess::csFetching);
    // Rows reads on to the end, so the remaining 35 rows arrive in order after the first block.
    auto rows = Rows(partial.get());
    ASSERT_EQ(rows.size(), 60u);
    for (int i = 0; i < 60; ++i) EXPECT_EQ(rows[size_t(i)][0].AsInteger(), i + 1);
    EXPECT_EQ(partial->GetRecordCount(), 60);
    EXPECT_FALSE(partial->LiteCommand()->GetPrepared()) << "statement finalized once all rows are read";

    // With fetch-all on, the block size of 7 does not limit Open: all 60 rows are read and the
    // cursor is already inactive.
    auto all = Query(c, "SELECT id FROM t", true, 7);
    all->Open();
    EXPECT_EQ(all->GetRecordCount(), 60);
    EXPECT_EQ(all->LiteCommand()->GetCursorState(), daccess::csInactive);

    // A query that matches nothing opens with zero records and yields no rows.
    auto none = Query(c, "SELECT id FROM t WHERE id < 0");
    none->Open();
    EXPECT_EQ(none->GetRecordCount(), 0);
    EXPECT_TRUE(Rows(none.get()).empty());

    // A statement that returns no columns cannot open as a record set, so Open raises SNotRows.
    auto stmt = Query(c, "UPDATE t SET id = id");
    EXPECT_EQ(MessageOf([&] { stmt->Open(); }), SNotRows);
}

TEST_F(LiteTest, FetchedBlobsKeepTheirValuesAcrossBlocksAndOutliveTheRecordSet) {
    TSQLiteConnection* c = Open();
    Exec(c, "CREATE TABLE t (id INTEGER, m TEXT, b BLOB)");
    // NULLs, empty values and values of every size between them, over several fetch blocks.
    Exec(c,
         "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 300) INSERT INTO t SELECT x,"
         " CASE x % 3 WHEN 0 THEN NULL WHEN 1 THEN '' ELSE replace(hex(zeroblob(x)), '00', 'z') END,"
         " CASE x % 4 WHEN 0 THEN NULL ELSE zeroblob(x % 7) END FROM n");
    // Mirrors the inserting SQL. For x = 5, m is five 'z' characters (hex of five zero bytes is
    // ten '0', and each "00" becomes one 'z'), and b is 5 % 7 = 5 zero bytes. For x = 4, m is ''
    // and b is NULL.
    auto expected = [](int x, int f) -> Variant {
        if (f == 1) {
            if (x % 3 == 0) return Variant::Null();
            if (x % 3 == 1) return Variant(AnsiString());
            return Variant(AnsiString(size_t(x), 'z'));
        }
        if (x % 4 == 0) return Variant::Null();
        return Variant::FromBytes(TBytes(size_t(x % 7), 0));
    };
    for (bool all : {true, false}) {
        SCOPED_TRACE(all ? "fetch all" : "fetch in blocks");
        // Blocks of 25 split the 300 rows across 12 fetches, while fetch-all reads them at Open.
        // Both paths must give the same values.
        auto rs = Query(c, "SELECT id, m, b FROM t ORDER BY id", all, 25);
        rs->Open();
        auto rows = Rows(rs.get());
        ASSERT_EQ(rows.size(), 300u);
        // Field 0, the id, is not checked. Fields 1 and 2 are compared first by null flag and then
        // by value, so an empty value and NULL stay distinct.
        for (int x = 1; x <= 300; ++x)
            for (int f = 1; f <= 2; ++f) {
                const Variant& got = rows[size_t(x - 1)][size_t(f)];
                const Variant want = expected(x, f);
                EXPECT_EQ(got.IsNull(), want.IsNull()) << x;
                if (want.IsNull()) continue;
                if (f == 1)
                    EXPECT_EQ(got.AsAnsiString(), want.AsAnsiString()) << x;
                else
                    EXPECT_EQ(got.AsBytes(), want.AsBytes()) << x;
            }

        // A blob held past the record set, edited and cancelled, still reads its fetched value.
        void* buf = rs->AllocRecBuf();
        // 110 reads from the start leave buf on row 110, whose m is 110 'z' characters since 110 %
        // 3 = 2. GetBlob numbers fields from 1, so field 2 is m.
        rs->SetToBegin();
        for (int i = 0; i < 110; ++i) rs->GetNextRecord(buf);
        // The reference taken with Retain is what keeps the blob usable after the buffer and the
        // record set are freed on the next two lines.
        rtl::TSharedRef<TBlob> memo = rtl::TSharedRef<TBlob>::Retain(rs->GetBlob(2, buf));
        rs->FreeRecBuf(buf);
        rs.reset();
        EXPECT_EQ(memo->GetAsString(), expected(110, 1).AsAnsiString());
        // Cancel must drop the edit, and the blob must read the text it was fetched with again.
        memo->SetAsString("changed");
        memo->Cancel();
        EXPECT_EQ(memo->GetAsString(), expected(110, 1).AsAnsiString());
    }
}

// Memos that decode shorter than they are stored sit side by side in shared room: each row
// reads back its own text, short ones and ones past the shared room's size, in both text modes.
TEST_F(LiteTest, MemosDecodedSideBySideKeepTheirOwnText) {
    TSQLiteConnection* c = Open();
    Exec(c, "CREATE TABLE t (id INTEGER, m TEXT)");
    const std::u16string word = u"Опись ёлка №";
    auto text = [&](int x) {
        std::u16string w;
        // For x = 50, 100, … 400 the text is 9000 + x characters long. Otherwise it is x % 97
        // characters, so x = 97, 194, 291 and 388 give empty text.
        const int len = x % 50 == 0 ? 9000 + x : x % 97;  // a few longer than a shared room takes
        while (static_cast<int>(w.size()) < len) w += word + rtl::AnsiToWide(rtl::IntToStr(x));
        w.resize(static_cast<size_t>(len));
        return w;
    };
    auto ins = Command(c, "INSERT INTO t VALUES (:id, :m)");
    ins->Params(0)->SetDataType(mdtInt32);
    // The texts are bound as wide memos, and the reading mode is chosen per connection below.
    ins->Params(1)->SetDataType(mdtWideMemo);
    for (int x = 1; x <= 400; ++x) {
        ins->Params(0)->SetValue(Variant(x));
        ins->Params(1)->SetValue(Variant(text(x)));
        ins->Execute();
    }
    for (bool unicode : {false, true}) {
        SCOPED_TRACE(unicode ? "unicode" : "ansi");
        // A fresh connection per mode reads the same file, and the memo field's type must follow
        // that mode.
        auto u = NewConnection(DbPath);
        u->SetProp(pidUseUnicode, Variant(unicode));
        u->Connect("");
        auto rs = Query(u.get(), "SELECT id, m FROM t ORDER BY id");
        rs->Open();
        ASSERT_EQ(rs->Fields()[1]->DataType, unicode ? mdtWideMemo : mdtMemo);
        auto rows = Rows(rs.get());
        ASSERT_EQ(rows.size(), 400u);
        for (int x = 1; x <= 400; ++x) {
            const Variant& got = rows[size_t(x - 1)][1];
            if (unicode)
                EXPECT_EQ(got.AsWideString(), text(x)) << x;
            else
                EXPECT_EQ(got.AsAnsiString(), rtl::WideToAnsi(text(x))) << x;
        }
    }
}

TEST_F(LiteTest, LastInsertRowIdAndRowsAffected) {
    TSQLiteConnection* c = Open();
    Exec(c, "CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT)");
    auto ins = Command(c, "INSERT INTO t (v) VALUES (:v)");
    ins->Params(0)->SetDataType(mdtString);
    for (const char* v : {"a", "b", "c"}) {
        ins->Params(0)->SetValue(Variant(AnsiString(v)));
        ins->Execute();
    }
    Variant id;
    // Three inserts into an INTEGER PRIMARY KEY table get row ids 1, 2 and 3, so the last insert
    // id is 3.
    c->GetProp(daccess::pidLastInsertId, id);
    EXPECT_EQ(id.AsInt64(), 3);
    Variant n;
    ins->GetProp(daccess::pidRowsAffected, n);
    // The count belongs to the last execution of the command: one row.
    EXPECT_EQ(n.AsInteger(), 1);

    auto upd = Command(c, "UPDATE t SET v = 'x' WHERE id > :id");
    upd->Params(0)->SetDataType(mdtInt32);
    upd->Params(0)->SetValue(Variant(1));
    upd->Execute();
    // "id > 1" matches rows 2 and 3.
    EXPECT_EQ(upd->RowsAffected(), 2);

    // A view changed through an INSTEAD OF trigger: the statement itself counts nothing, though the
    // change was made, so the count is unknown rather than 0.
    Exec(c, "CREATE VIEW w AS SELECT id, v FROM t");
    Exec(c, "CREATE TRIGGER w_upd INSTEAD OF UPDATE ON w BEGIN UPDATE t SET v = NEW.v WHERE id = OLD.id; END");
    auto viaView = Command(c, "UPDATE w SET v = 'y' WHERE id = 1");
    viaView->Execute();
    EXPECT_EQ(viaView->RowsAffected(), -1);
    EXPECT_EQ(Select(c, "SELECT v FROM t WHERE id = 1")[0][0].AsAnsiString(), "y");
    auto nothing = Command(c, "UPDATE t SET v = 'z' WHERE id = 99");
    nothing->Execute();
    // No row has id 99, so the count is 0, not unknown.
    EXPECT_EQ(nothing->RowsAffected(), 0);

    // Statements that change no rows count none, though the engine still reports the last
    // update's count after them.
    auto two = Command(c, "UPDATE t SET v = 'w' WHERE id > 1");
    two->Execute();
    ASSERT_EQ(two->RowsAffected(), 2);
    for (const char* sql : {"SAVEPOINT s", "RELEASE s", "CREATE TABLE u (a)", "BEGIN", "COMMIT"}) {
        auto other = Command(c, sql);
        other->Execute();
        EXPECT_EQ(other->RowsAffected(), 0) << sql;
    }
    // Rows returned: a SELECT changes none, a write returning rows is counted only when it ends.
    for (const char* sql : {"SELECT v FROM t", "UPDATE t SET v = 'r' RETURNING id"}) {
        auto rows = Command(c, sql);
        rows->Execute();
        EXPECT_EQ(rows->RowsAffected(), -1) << sql;
    }
}

TEST_F(LiteTest, ParameterScanAndBindingRules) {
    TSQLiteConnection* c = Open();
    Exec(c, "CREATE TABLE t (a INTEGER, b TEXT)");
    // :a appears twice but is one parameter bound at both places. ':x' in quotes is plain text, so
    // 'q' || ':x' || 5 stores "q:x5".
    auto twice = Command(c, "INSERT INTO t VALUES (:a, :b || ':x' || :a)");
    ASSERT_EQ(twice->ParamCount(), 2);
    EXPECT_EQ(twice->Params(0)->GetName(), "a");
    twice->Params(0)->SetDataType(mdtInt32);
    twice->Params(0)->SetValue(Variant(5));
    twice->Params(1)->SetDataType(mdtString);
    twice->Params(1)->SetValue(Variant(AnsiString("q")));
    twice->Execute();
    EXPECT_EQ(Select(c, "SELECT b FROM t")[0][0].AsAnsiString(), "q:x5");

    // Parameter names are caseless: every spelling is the one parameter, bound at each place,
    // and text in quotes keeps its spelling.
    const struct {
        const char* sql;
        const char* expected;
    } cases[] = {
        {"INSERT INTO t (b) VALUES (:a || '-' || :A)", "7-7"},
        {"INSERT INTO t (b) VALUES (:Id || ':ID' || :ID || /* :iD */ :id)", "7:ID77"},
    };
    // In the second case, :Id, :ID and :id each bind 7, while ':ID' in quotes and :iD in the
    // comment stay as written. The result is "7:ID77".
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.sql);
        auto cased = Command(c, cs.sql);
        ASSERT_EQ(cased->ParamCount(), 1);
        cased->Params(0)->SetDataType(mdtInt32);
        cased->Params(0)->SetValue(Variant(7));
        cased->Execute();
        // The rows inserted here leave a NULL, which is how they are found and then deleted before
        // the next case.
        EXPECT_EQ(Select(c, "SELECT b FROM t WHERE a IS NULL")[0][0].AsAnsiString(), cs.expected);
        Exec(c, "DELETE FROM t WHERE a IS NULL");
    }

    // A quoted name may hold a space and comes back without its quotes. The quoted '::x' and the
    // ::y are not counted as parameters.
    auto quoted = Command(c, "SELECT :\"my name\", '::x', ::y");
    ASSERT_EQ(quoted->ParamCount(), 1);
    EXPECT_EQ(quoted->Params(0)->GetName(), "my name");

    // Only blanks, semicolons and comments may follow the one statement; anything else is refused
    // before the first statement runs.
    const struct {
        const char* sql;
        bool runs;
    } texts[] = {
        {"INSERT INTO t VALUES (7, 'x');", true},
        {"INSERT INTO t VALUES (7, 'x') ; ;\n -- done\n /* end */ ", true},
        {"INSERT INTO t VALUES (7, 'x') /* unclosed", true},
        {"INSERT INTO t VALUES (7, 'x'); INSERT INTO t VALUES (2, 'two')", false},
        {"INSERT INTO t VALUES (7, 'x'); DROP TABLE t", false},
        {"INSERT INTO t VALUES (7, 'x'); -- note\n SELECT 1", false},
        {"INSERT INTO t VALUES (7, 'x'); garbage", false},
    };
    // Every text inserts a = 7. When a text is refused, a count of 0 and t still present in
    // sqlite_master show that neither statement ran, not even the first.
    for (const auto& t : texts) {
        SCOPED_TRACE(t.sql);
        auto cmd = Command(c, t.sql);
        if (t.runs) {
            cmd->Execute();
        } else {
            EXPECT_EQ(MessageOf([&] { cmd->Execute(); }), SMultipleStatements);
        }
        EXPECT_EQ(Select(c, "SELECT count(*) FROM t WHERE a = 7")[0][0].AsInteger(), t.runs ? 1 : 0);
        EXPECT_EQ(Select(c, "SELECT count(*) FROM sqlite_master WHERE name = 't'")[0][0].AsInteger(), 1);
        // Clears both values a refused text could have inserted, 7 and 2, so the next case starts
        // from none.
        Exec(c, "DELETE FROM t WHERE a IN (2, 7)");
    }

    // A blank SQL text is refused as empty.
    EXPECT_EQ(MessageOf([&] { Command(c, "  ")->Execute(); }), SEmptySQLStatement);
    // A command with no connection refuses to execute, and stored procedure calls are refused as
    // unsupported.
    rtl::TOwnedPtr<TSQLiteCommand> lone(rtl::Create<TSQLiteCommand>());
    lone->SetSQL("SELECT 1");
    EXPECT_EQ(MessageOf([&] { lone->Execute(); }), SConnectionNotDefined);
    EXPECT_EQ(MessageOf([&] { lone->CreateProcCall("p", false, false); }), SStoredProcNotSupported);
}

// Text parameters reach the file as the connection encodes them, whether the value holds ANSI or
// wide text; an empty text is '' and never NULL.
TEST_F(LiteTest, TextParametersAreStoredInTheConnectionsEncoding) {
    // ANSI and wide values, each group with an empty text, plain ASCII and characters beyond
    // ASCII.
    const Variant values[] = {
        Variant(AnsiString()),
        Variant(AnsiString("plain ascii\t1\r\n")),
        Variant(AnsiString("\xCE\xEF\xE8\xF1\xFC \xB9 7")),  // Cyrillic and the numero sign in 1251
        Variant(rtl::WideString()),
        Variant(rtl::WideString(u"wide ascii")),
        Variant(rtl::WideString(u"\u041E\u043F\u0438\u0441\u044C \u20AC")),
    };
    for (const bool unicode : {false, true}) {
        // Each mode gets its own connection to the same file. The table is created only if missing
        // because both modes share it.
        auto c = NewConnection(DbPath, false);
        c->SetProp(pidUseUnicode, Variant(unicode));
        c->Connect("");
        Exec(c.get(), "CREATE TABLE IF NOT EXISTS texts (b)");
        for (const Variant& v : values) {
            SCOPED_TRACE(std::string(unicode ? "unicode: " : "ansi: ") + v.AsAnsiString());
            Exec(c.get(), "DELETE FROM texts");
            auto cmd = Command(c.get(), "INSERT INTO texts VALUES (:b)");
            cmd->Params(0)->SetDataType(mdtString);
            cmd->Params(0)->SetValue(v);
            cmd->Execute();
            // The expected bytes come from the connection's own encoder, so each mode is checked
            // against its own encoding of the same wide text.
            const AnsiString expected = c->EncodeWideString(v.AsWideString());
            const auto row = Select(c.get(), "SELECT typeof(b), hex(b) FROM texts")[0];
            // Even the empty value must store as text, since a NULL would report "null".
            EXPECT_EQ(row[0].AsAnsiString(), "text");
            AnsiString hex;
            // Builds two upper-case hex digits per byte, the form SQLite's hex() returns.
            for (const char ch : expected)
                hex += rtl::Format("%.2X", {static_cast<int>(static_cast<unsigned char>(ch))});
            EXPECT_EQ(row[1].AsAnsiString(), hex);
        }
    }
}

// The engine reads text parameters in place: what it reads must stay the value bound for that
// step, however the caller replaces or drops its own values meanwhile.
TEST_F(LiteTest, TextParametersStayBoundWhileTheCallersValuesChange) {
    TSQLiteConnection* c = Open();
    Exec(c, "CREATE TABLE t (n INTEGER, s, d)");
    const double day = rtl::EncodeDate(2024, 3, 15);
    const AnsiString cyr = A(u8"Опись №7");
    struct Row {
        Variant text;
        AnsiString stored;
    };
    // Each value paired with the text expected in the file. The wide value is expected in its
    // UTF-8 form, the empty value as empty text, and the long value whole.
    const Row rows[] = {
        {Variant(AnsiString("first, ascii")), "first, ascii"},
        {Variant(cyr), cyr},
        {Variant(rtl::WideString(u"wide \u20AC")), A(u8"wide €")},
        {Variant(AnsiString()), ""},
        {Variant(AnsiString(std::string(300, 'x'))), AnsiString(300, 'x')},
    };
    {
        // One prepared statement; every value is a temporary the parameter alone keeps.
        auto ins = Command(c, "INSERT INTO t VALUES (:n, :s, :d)");
        // The statement is prepared once, and each Execute rebinds it. Every value is passed as a
        // fresh temporary Variant, so only the parameter holds it while the step runs.
        ins->Prepare();
        ins->Params(0)->SetDataType(mdtInt32);
        ins->Params(1)->SetDataType(mdtString);
        ins->Params(2)->SetDataType(mdtDate);
        for (int i = 0; i < int(std::size(rows)); ++i) {
            ins->Params(0)->SetValue(Variant(i));
            ins->Params(1)->SetValue(Variant(rows[i].text));
            ins->Params(2)->SetValue(Variant::FromDate(day + i));
            ins->Execute();
        }
    }
    auto stored = Select(c, "SELECT n, s, d, typeof(s) FROM t ORDER BY n");
    ASSERT_EQ(stored.size(), std::size(rows));
    for (size_t i = 0; i < stored.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(stored[i][1].AsAnsiString(), rows[i].stored);
        EXPECT_EQ(stored[i][3].AsAnsiString(), "text");
        // Dates are stored as "yyyy-mm-dd" text, one day later per row.
        EXPECT_EQ(stored[i][2].AsAnsiString(), rtl::FormatDateTime("yyyy-mm-dd", day + double(i)));
    }

    // A cursor fetched in blocks keeps the value it was opened with after the caller changes it.
    for (int i = 0; i < 60; ++i) Exec(c, "INSERT INTO t VALUES (" + std::to_string(100 + i) + ", 'block text', NULL)");
    // Blocks of 25 over the 60 matching rows need further fetches after Open. Changing the
    // parameter afterwards must not change what those fetches match.
    auto rs = Query(c, "SELECT n FROM t WHERE s = :s ORDER BY n", false, 25);
    rs->GetCommand()->Params(0)->SetDataType(mdtString);
    rs->GetCommand()->Params(0)->SetValue(Variant(AnsiString("block text")));
    rs->Open();
    rs->GetCommand()->Params(0)->SetValue(Variant(AnsiString("something else entirely")));
    const auto fetched = Rows(rs.get());
    ASSERT_EQ(fetched.size(), 60u);
    // The last matching row is 100 + 59.
    EXPECT_EQ(fetched.back()[0].AsInteger(), 159);
}

TEST_F(LiteTest, BlobParameterOfSeveralPiecesIsBoundWhole) {
    TSQLiteConnection* c = Open();
    Exec(c, "CREATE TABLE t (b BLOB)");
    TBlob* blob = CreateSharedObject<TBlob>();
    TBytes part1(100, 1), part2(50, 2);
    // A piece size of 100 splits the 150 bytes into two pieces: 100 bytes of 1, then 50 bytes of
    // 2.
    blob->GetData()->SetPieceSize(100);
    blob->Write(0, 100, part1.data());
    blob->Write(100, 50, part2.data());
    auto ins = Command(c, "INSERT INTO t VALUES (:b)");
    ins->Params(0)->SetDataType(mdtBlob);
    ins->Params(0)->SetObject(blob);
    // The value is the blob object, so it is marked not null explicitly.
    ins->Params(0)->SetNull(false);
    ins->Execute();
    // The test's own reference is released after Execute, and the stored row must still hold all
    // the bytes.
    blob->Release();
    auto bytes = Select(c, "SELECT b FROM t")[0][0].AsBytes();
    ASSERT_EQ(bytes.size(), 150u);
    // Bytes 99 and 100 sit on either side of the piece boundary, so the pieces were joined whole
    // and in order.
    EXPECT_EQ(bytes[99], 1);
    EXPECT_EQ(bytes[100], 2);
}

// The engine's integers are 64-bit: a field read at open widens to hold them; past the open the
// field keeps its type and a value beyond it is refused, never wrapped.
TEST_F(LiteTest, IntegersBeyondTheFieldTypeWidenAtOpenAndRaiseAfter) {
    TSQLiteConnection* c = Open();
    Exec(c, "CREATE TABLE t (i INTEGER, s SMALLINT)");
    // The second row holds values too large for Int32 and Int16.
    Exec(c, "INSERT INTO t VALUES (1, 1), (1099511627776, -70000)");
    for (bool fetchAll : {true, false}) {
        // A block size of 1 makes Open in block mode read only the first row, whose values fit.
        // Fetch-all sees both rows at Open.
        auto rs = Query(c, "SELECT i, s FROM t", fetchAll, 1);
        rs->Open();
        if (!fetchAll) {
            // In block mode i stays Int32. The later row raises an error whose text starts with
            // the field name and quotes the value.
            EXPECT_EQ(rs->Fields()[0]->DataType, store::mdtInt32);
            const std::string msg = MessageOf([&] { rs->FetchAll(); });
            EXPECT_EQ(msg.rfind("Field: i\r\n", 0), 0u) << msg;
            EXPECT_NE(msg.find("1099511627776"), std::string::npos) << msg;
            continue;
        }
        // Reading every row at Open widens both i and s to Int64, keeping the large values.
        EXPECT_EQ(rs->Fields()[0]->DataType, store::mdtInt64);
        EXPECT_EQ(rs->Fields()[1]->DataType, store::mdtInt64);
        const auto rows = Rows(rs.get());
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[1][0].AsInt64(), 1099511627776);
        EXPECT_EQ(rows[1][1].AsInt64(), -70000);
    }
    // The failed fetch left the store consistent: it opens again once the value fits.
    Exec(c, "UPDATE t SET i = 1, s = 7");
    auto rs3 = Query(c, "SELECT i, s FROM t");
    rs3->Open();
    // With all values small again, i reads back as Int32, and the second row's s reads 7.
    EXPECT_EQ(rs3->Fields()[0]->DataType, store::mdtInt32);
    EXPECT_EQ(Rows(rs3.get())[1][1].AsInteger(), 7);
}

TEST_F(LiteTest, ValuesLongerThanTheirSlotReadWhole) {
    TSQLiteConnection* c = Open();
    Exec(c, "CREATE TABLE t (v VARBINARY(4), w VARCHAR(3))");
    // The stored values are twice their declared sizes: 8 bytes in VARBINARY(4) and 6 characters
    // in VARCHAR(3).
    Exec(c, "INSERT INTO t VALUES (x'0102030405060708', 'abcdef')");
    auto rs = Query(c, "SELECT v, w FROM t");
    rs->Open();
    auto rows = Rows(rs.get());
    EXPECT_EQ(rows[0][0].AsBytes(), (TBytes{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(rows[0][1].AsAnsiString(), "abcdef");
    // The fields now say how long their values are.
    EXPECT_EQ(rs->Fields()[0]->DataType, mdtExtVarBytes);
    EXPECT_EQ(rs->Fields()[0]->Length, 8);
    EXPECT_EQ(rs->Fields()[1]->DataType, mdtExtString);
    EXPECT_EQ(rs->Fields()[1]->Length, 6);
}

TEST_F(LiteTest, DatesStoredAsTextInTheConnectionsFormat) {
    TSQLiteConnection* c = Open();
    // Dates are written as text in "dd.mm.yyyy".
    c->SetProp(pidDateFormat, Variant(AnsiString("dd.mm.yyyy")));
    Exec(c, "CREATE TABLE t (d DATE)");
    auto ins = Command(c, "INSERT INTO t VALUES (:d)");
    ins->Params(0)->SetDataType(mdtDate);
    ins->Params(0)->SetValue(Variant::FromDate(rtl::EncodeDate(2023, 12, 31)));
    auto rs = Query(c, "SELECT d FROM t");
    // UpdateDateFormats is called on both commands after the format is set: the record set's
    // command now, and the insert after it is detached and attached again.
    rs->LiteCommand()->UpdateDateFormats();
    ins->SetConnection(nullptr);
    ins->SetConnection(c);
    ins->UpdateDateFormats();
    ins->Execute();
    // This stored text does not parse in the date format.
    Exec(c, "INSERT INTO t VALUES ('not a date')");
    EXPECT_EQ(Select(c, "SELECT CAST(d AS TEXT) AS x FROM t")[0][0].AsAnsiString(), "31.12.2023");
    rs->Open();
    auto rows = Rows(rs.get());
    EXPECT_DOUBLE_EQ(rows[0][0].AsDateTime(), rtl::EncodeDate(2023, 12, 31));
    // Text that does not match the format reads as null instead of raising.
    EXPECT_TRUE(rows[1][0].IsNull());
}

TEST_F(LiteTest, ColumnOriginsComeFromColumnMetadataOrFromTheParsedSQL) {
    {
        TSQLiteConnection* c = Open();
        Exec(c, "CREATE TABLE sources (id INTEGER PRIMARY KEY, name VARCHAR(20))");
        Exec(c, "INSERT INTO sources VALUES (1, 'a')");
        // Selects an aliased column, a plain column and an expression from an aliased table.
        auto rs = Query(c, "SELECT s.id AS key, s.name, 1 + 1 AS two FROM sources s");
        rs->Open();
        auto* key = static_cast<daccess::TCRFieldDesc*>(rs->Fields()[0]);
        EXPECT_EQ(key->Name, u"key");
        EXPECT_EQ(key->ColumnName, u"id");
        ASSERT_NE(key->TableInfo, nullptr);
        EXPECT_EQ(key->TableInfo->TableName(), "sources");
        // With column metadata, the field knows its source column under the alias and its table,
        // with the schema-qualified name.
        EXPECT_EQ(key->TableInfo->GetTableNameFull(), "main.sources");
        EXPECT_EQ(static_cast<daccess::TCRFieldDesc*>(rs->Fields()[2])->TableInfo, nullptr);
        EXPECT_EQ(rs->Fields()[2]->DataType, mdtInt64);
        // The fixture's connection is reset before a second connection opens the same file.
        Conn.reset();
    }
    auto c = NewConnection(DbPath);
    // Hiding the three column-origin symbols leaves the API without column metadata, as the next
    // assertion requires.
    c->API()->SetSymbolResolver(
        Hiding({"sqlite3_column_origin_name", "sqlite3_column_table_name", "sqlite3_column_database_name"}));
    c->Connect("");
    ASSERT_FALSE(c->API()->HasColumnMetadata());
    auto rs = Query(c.get(), "SELECT s.id AS key, s.name, 1 + 1 AS two FROM sources s");
    rs->Open();
    // Without metadata, the column name falls back to the alias and no field is tied to a table.
    EXPECT_EQ(rs->Fields()[0]->ColumnName, u"key");
    EXPECT_EQ(static_cast<daccess::TCRFieldDesc*>(rs->Fields()[0])->TableInfo, nullptr);
    EXPECT_EQ(rs->Fields()[2]->DataType, mdtString) << "an expression reads as text without metadata";
    // The one table comes from parsing the SQL, so its full name has no schema prefix.
    ASSERT_EQ(rs->TablesInfo()->Count(), 1);
    EXPECT_EQ(rs->TablesInfo()->Items(0)->TableName(), "sources");
    EXPECT_EQ(rs->TablesInfo()->Items(0)->GetTableNameFull(), "sources");
}

// A read of every row grows its blocks as it goes: rows on both sides of every block's edge
// arrive once and in order, and the last block holds only the rows read.
TEST_F(LiteTest, AReadOfManyRowsKeepsEveryRowInOrderAcrossGrowingBlocks) {
    TSQLiteConnection* c = Open();
    Exec(c, "CREATE TABLE t (id INTEGER, note VARCHAR(100), kind VARCHAR(40), d DATE, u VARCHAR(40))");
    // The 20000 rows are built so that note is NULL every 1000th row and repeats across three
    // consecutive x, since it uses x / 3. kind is NULL every 7th row and otherwise takes five
    // values. u differs on every row.
    Exec(c,
         A(u8"WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 20000) INSERT INTO t SELECT x,"
           u8" CASE WHEN x % 1000 = 0 THEN NULL ELSE 'Опись дел № ' || (x / 3) END,"
           u8" CASE WHEN x % 7 = 0 THEN NULL ELSE 'вид ' || (x % 5) END,"
           u8" date('2020-01-01', '+' || (x % 400) || ' days'), 'шифр ' || x FROM n"));
    // Texts that repeat (note, kind) and ones that never do (u), whose sharing is given up.
    auto rs = Query(c, "SELECT id, note, kind, d, u FROM t ORDER BY id");
    // Flat buffers are off, so the text fields are heap strings, which is checked next.
    rs->SetProp(daccess::pidFlatBuffers, Variant(false));
    rs->Open();
    ASSERT_EQ(rs->Fields()[1]->DataType, mdtExtString);
    // All 20000 rows are counted right after Open.
    ASSERT_EQ(rs->GetRecordCount(), 20000);
    const auto rows = Rows(rs.get());
    ASSERT_EQ(rows.size(), 20000u);
    for (int x = 1; x <= 20000; ++x) {
        const auto& r = rows[size_t(x - 1)];
        ASSERT_EQ(r[0].AsInteger(), x);
        if (x % 1000 == 0)
            ASSERT_TRUE(r[1].IsNull()) << x;
        else
            ASSERT_EQ(r[1].AsAnsiString(), A(u8"Опись дел № ") + std::to_string(x / 3)) << x;
        if (x % 7 == 0)
            ASSERT_TRUE(r[2].IsNull()) << x;
        else
            ASSERT_EQ(r[2].AsAnsiString(), A(u8"вид ") + std::to_string(x % 5)) << x;
        ASSERT_FALSE(r[3].IsNull()) << x;
        ASSERT_EQ(r[4].AsAnsiString(), A(u8"шифр ") + std::to_string(x)) << x;
    }
    int items = 0;
    // Walks the blocks from FirstBlock through Older. Each block is used up to its item count,
    // together they hold exactly the 20000 rows, and no free block is left.
    for (store::TItemBlock* b = rs->BlockManager().FirstBlock; b; b = b->Older) {
        EXPECT_EQ(b->UsedCount, b->ItemCount);
        items += b->ItemCount;
    }
    EXPECT_EQ(items, 20000);
    EXPECT_EQ(rs->BlockManager().FirstFree, nullptr);
}

// A text read again shares the buffer of its first reading; each row still owns its value: an
// edit of one leaves the others, even an edit between two blocks of the read that leaves no
// row holding the first reading, and text the code page lost stays marked as such.
TEST_F(LiteTest, RepeatedTextsShareTheirBufferYetEditSeparately) {
    TSQLiteConnection* c = Open();
    Exec(c, "CREATE TABLE t (id INTEGER, note VARCHAR(100))");
    // Text the code page cannot hold comes through the wide form, as a user would type it.
    Exec(c, A(u8"INSERT INTO t VALUES (1, 'Опись дел'), (2, 'Опись дел'), (3, 'Опись дел'), (4, 'Опись де'),"
              u8" (5, char(28450, 23383) || ' x'), (6, char(28450, 23383) || ' x'), (7, NULL), (8, 'Опись дел')"));
    // Reads the pointer stored at note's offset in the record buffer, which is the heap slot of
    // that row's text.
    const auto slotOf = [](TSQLiteRecordSet* Rs, const void* Buf) {
        const void* p;
        std::memcpy(&p, static_cast<const uint8_t*>(Buf) + Rs->Fields()[1]->Offset, sizeof p);
        return p;
    };
    // Moves to the Row-th record counting from 1, sets field 2 (note) to Text, and writes the
    // record back.
    const auto update = [](TSQLiteRecordSet* Rs, int Row, const char* Text) {
        void* buf = Rs->AllocRecBuf();
        Rs->SetToBegin();
        for (int i = 0; i < Row; ++i) Rs->GetNextRecord(buf);
        Rs->PutFieldAsVariant(2, buf, Variant(AnsiString(Text)));
        Rs->UpdateRecord(buf);
        Rs->FreeRecBuf(buf);
    };
    for (bool all : {true, false}) {
        SCOPED_TRACE(all ? "read at once" : "read in blocks of two");
        // With fetch-all off and blocks of 2, Open reads only rows 1 and 2.
        auto rs = Query(c, "SELECT id, note FROM t ORDER BY id", all, 2);
        rs->SetProp(daccess::pidFlatBuffers, Variant(false));
        rs->Open();
        ASSERT_EQ(rs->Fields()[1]->DataType, mdtExtString);
        if (!all) {
            // Both rows that hold the first reading let it go before the rest are read.
            update(rs.get(), 1, "first");
            update(rs.get(), 2, "second");
            rs->FetchAll();
        }
        void* buf = rs->AllocRecBuf();
        std::vector<const void*> heap;
        std::vector<bool> inexact;
        rs->SetToBegin();
        for (rs->GetNextRecord(buf); !rs->GetEof(); rs->GetNextRecord(buf)) {
            heap.push_back(slotOf(rs.get(), buf));
            inexact.push_back(rs->GetInexact(2, buf));
        }
        rs->FreeRecBuf(buf);
        ASSERT_EQ(heap.size(), 8u);
        // Rows 3 and 8 hold the same text and share one slot. Row 4 has a shorter text and does
        // not share it.
        EXPECT_EQ(heap[2], heap[7]);
        EXPECT_NE(heap[2], heap[3]) << "a prefix is another text";
        // Rows 5 and 6 repeat a text the code page cannot hold and share it too, and only those
        // two are marked inexact.
        EXPECT_EQ(heap[4], heap[5]);
        EXPECT_EQ(inexact, (std::vector<bool>{false, false, false, false, true, true, false, false}));
        if (all) {
            EXPECT_EQ(heap[0], heap[2]);
            EXPECT_EQ(store::TStringHeap::RefCount(heap[2]), 4) << "one per row, none left to the read";
            update(rs.get(), 2, "second");
            // Editing row 2 gives it its own text and drops the count to 3. Rows 1, 3 and 8 still
            // share.
            EXPECT_EQ(store::TStringHeap::RefCount(heap[2]), 3);
        } else {
            // In block mode, rows 1 and 2 were edited before rows 3 and 8 were read, so only those
            // two hold the slot.
            EXPECT_EQ(store::TStringHeap::RefCount(heap[2]), 2);
        }
        const auto rows = Rows(rs.get());
        EXPECT_EQ(rows[0][1].AsAnsiString(), all ? A(u8"Опись дел") : AnsiString("first"));
        EXPECT_EQ(rows[1][1].AsAnsiString(), "second");
        EXPECT_EQ(rows[2][1].AsAnsiString(), A(u8"Опись дел"));
        // The characters the code page lost read back as question marks.
        EXPECT_EQ(rows[5][1].AsAnsiString(), A(u8"?? x"));
        EXPECT_EQ(rows[7][1].AsAnsiString(), A(u8"Опись дел"));
    }
    // Closed half-way through a read, the record set gives everything back (the leak checker
    // and the heap's own checks see to it).
    auto half = Query(c, "SELECT id, note FROM t ORDER BY id", false, 3);
    half->SetProp(daccess::pidFlatBuffers, Variant(false));
    half->Open();
    half->Close();
}

// A value that stops the read part way through a row, in a block after the first: the rows
// before stay as they were, the half-read row and its block go without touching slots that were
// never written (the fresh block is not cleared ahead), and the same statement reads everything
// once the value fits.
TEST_F(LiteTest, AReadStoppedPartWayThroughARowReleasesOnlyWhatItRead) {
    TSQLiteConnection* c = Open();
    Exec(c, "CREATE TABLE t (a VARCHAR(100), i INTEGER, b VARCHAR(100), m TEXT)");
    // Only row 2003 holds an i too large for Int32.
    Exec(c,
         A(u8"WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 3000) INSERT INTO t SELECT"
           u8" 'текст ' || x, CASE WHEN x = 2003 THEN 1099511627776 ELSE x END, 'ещё ' || x, 'памятка ' || x FROM n"));
    // Blocks of 1000 in rowid order: Open reads rows 1 to 1000, whose i fits, so i stays Int32.
    auto rs = Query(c, "SELECT a, i, b, m FROM t ORDER BY rowid", false, 1000);
    rs->SetProp(daccess::pidFlatBuffers, Variant(false));
    rs->Open();
    ASSERT_EQ(rs->Fields()[2]->DataType, mdtExtString);
    ASSERT_EQ(rs->Fields()[1]->DataType, store::mdtInt32);
    // The second block completes. The third stops at row 2003, so the record count stays at 2000.
    const std::string msg = MessageOf([&] { rs->FetchAll(); });
    EXPECT_EQ(msg.rfind("Field: i\r\n", 0), 0u) << msg;
    EXPECT_EQ(rs->GetRecordCount(), 2000);
    const auto rows = Rows(rs.get());
    ASSERT_EQ(rows.size(), 2000u);
    // Row 2000's later text columns are intact after the failed block is released.
    EXPECT_EQ(rows[1999][2].AsAnsiString(), A(u8"ещё 2000"));
    EXPECT_EQ(rows[1999][3].AsAnsiString(), A(u8"памятка 2000"));
    rs->Close();
    // Only row 2003 has an i above 3000.
    Exec(c, "UPDATE t SET i = 7 WHERE i > 3000");
    // Fetching everything at Open now reads all 3000 rows.
    auto all = Query(c, "SELECT a, i, b, m FROM t ORDER BY rowid", true);
    all->Open();
    EXPECT_EQ(all->GetRecordCount(), 3000);
}
