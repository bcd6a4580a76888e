/*
 * Tests the function and collation managers of a connection. Functions registered before or after
 * Connect are called from SQL, and their results are stored in a class chosen by Variant type. An
 * exception thrown inside a function or a collation reaches the caller unchanged and leaves no
 * written row. Named collations, including the default UniNoCase, order text in both text modes
 * and survive a reconnect. A function used by a running statement cannot be replaced or removed
 * until that statement ends.
 */
#include "data/sqlite/LiteCollationUni.h"
#include "data/sqlite/LiteFunctionUni.h"
#include "tests/sqlite/lite_fixture.h"

using namespace litetest;

TEST_F(LiteTest, UserFunctionRegisteredBeforeConnectAndCalled) {
    Conn = NewConnection(DbPath);
    auto* fm = Conn->GetFunctionManager();
    auto lower = [](const TLiteFunctionArgs& a) -> Variant {
        // A null argument returns a null, so my_lower(NULL) stays null rather than becoming empty
        // text.
        if (a[0].IsNull()) return Variant::Null();
        return Variant(rtl::AnsiLowerCase(a[0].AsAnsiString()));
    };
    // Registering my_lower twice with one argument leaves a single entry. Because it is registered
    // before Connect, it is installed when the connection opens.
    fm->RegisterFunction("my_lower", 1, lower);
    fm->RegisterFunction("my_lower", 1, lower);
    EXPECT_EQ(fm->Count(), 1);
    Conn->Connect("");
    auto rows = Select(Conn.get(), "SELECT my_lower('" + A(u8"АРХИВ Ab") + "'), my_lower(NULL), typeof(my_lower('X'))");
    EXPECT_EQ(rows[0][0].AsAnsiString(), A(u8"архив ab"));
    EXPECT_TRUE(rows[0][1].IsNull());
    EXPECT_EQ(rows[0][2].AsAnsiString(), "text");
}

// Integer, double and byte-array results are stored as integer, real and blob. Arguments arrive as
// varInt64, varDouble and a byte array for 1, 2.5 and x'00'.
TEST_F(LiteTest, FunctionResultsByVariantType) {
    TSQLiteConnection* c = Open();
    auto* fm = c->GetFunctionManager();
    fm->RegisterFunction("f_int", 0, [](const TLiteFunctionArgs&) { return Variant(42); });
    fm->RegisterFunction("f_dbl", 0, [](const TLiteFunctionArgs&) { return Variant(1.5); });
    fm->RegisterFunction("f_blob", 0, [](const TLiteFunctionArgs&) { return Variant::FromBytes(rtl::TBytes{1, 2}); });
    fm->RegisterFunction("f_big", 0, [](const TLiteFunctionArgs&) { return Variant(1LL << 40); });
    fm->RegisterFunction("f_args", 3, [](const TLiteFunctionArgs& a) {
        return Variant(AnsiString(rtl::VarTypeAsText(a[0].VType()) + "," + rtl::VarTypeAsText(a[1].VType()) + "," +
                                  (a[2].IsByteArray() ? "bytes" : "other")));
    });
    auto rows = Select(c, "SELECT typeof(f_int()), f_int(), typeof(f_dbl()), typeof(f_blob()), f_args(1, 2.5, x'00')");
    EXPECT_EQ(rows[0][0].AsAnsiString(), "integer");
    EXPECT_EQ(rows[0][1].AsInteger(), 42);
    EXPECT_EQ(rows[0][2].AsAnsiString(), "real");
    EXPECT_EQ(rows[0][3].AsAnsiString(), "blob");
    EXPECT_EQ(rows[0][4].AsAnsiString(),
              rtl::VarTypeAsText(rtl::varInt64) + "," + rtl::VarTypeAsText(rtl::varDouble) + ",bytes");
    // A 64-bit result keeps its high bits.
    EXPECT_EQ(Select(c, "SELECT f_big()")[0][0].AsInt64(), 1LL << 40);
}

// Both the EConvertError with its Cyrillic message and the EAbort from rtl::Abort are rethrown as
// the same types. Neither the SELECT nor the INSERT leaves a row.
TEST_F(LiteTest, AThrowingFunctionsErrorReachesTheCallerUnchanged) {
    TSQLiteConnection* c = Open();
    c->GetFunctionManager()->RegisterFunction(
        "boom", 0, [](const TLiteFunctionArgs&) -> Variant { throw rtl::EConvertError(A(u8"Ошибка функции")); });
    c->GetFunctionManager()->RegisterFunction("quiet", 0, [](const TLiteFunctionArgs&) -> Variant { rtl::Abort(); });
    Exec(c, "CREATE TABLE t(s TEXT)");
    try {
        Select(c, "SELECT boom()");
        FAIL();
    } catch (const rtl::EConvertError& e) {
        EXPECT_EQ(e.Message(), A(u8"Ошибка функции"));
    }
    EXPECT_THROW(Exec(c, "INSERT INTO t VALUES (boom())"), rtl::EConvertError);
    EXPECT_THROW(Select(c, "SELECT quiet()"), rtl::EAbort);
    // The statement stopped: nothing was written, and the connection stays usable.
    EXPECT_EQ(Select(c, "SELECT count(*) FROM t")[0][0].AsInteger(), 0);
    Exec(c, "INSERT INTO t VALUES ('x')");
    EXPECT_EQ(Select(c, "SELECT count(*) FROM t")[0][0].AsInteger(), 1);
}

// Four letters, two case pairs. UniNoCase folds case, so DISTINCT counts 2, and ties under it fall
// to the plain s key. This puts "А" before "а" first and "Б" before "б" last.
TEST_F(LiteTest, CollationsOrderTextsAndReportTheirErrors) {
    TSQLiteConnection* c = Open();
    Exec(c, "CREATE TABLE t (s TEXT)");
    for (auto* s : {u8"б", u8"А", u8"а", u8"Б"}) Exec(c, "INSERT INTO t VALUES ('" + A(s) + "')");
    EXPECT_EQ(Select(c, "SELECT count(DISTINCT s COLLATE UniNoCase) FROM t")[0][0].AsInteger(), 2);
    auto rows = Select(c, "SELECT s FROM t ORDER BY s COLLATE UniNoCase, s");
    EXPECT_EQ(rows[0][0].AsAnsiString(), A(u8"А"));
    EXPECT_EQ(rows[3][0].AsAnsiString(), A(u8"б"));
    // Direct UTF-16 calls: a difference in case only compares equal, and "abc" against "abd" gives
    // -1.
    EXPECT_EQ(UniNoCaseCompare(u"abc", u"ABC"), 0);
    EXPECT_EQ(UniNoCaseCompare(u"abc", u"abd"), -1);

    auto* cm = c->GetCollationManager();
    // REVERSE compares b with a, so the order is descending and "б" comes first.
    cm->RegisterCollation("REVERSE", [](std::u16string_view a, std::u16string_view b) { return b.compare(a); });
    rows = Select(c, "SELECT s FROM t ORDER BY s COLLATE REVERSE");
    EXPECT_EQ(rows[0][0].AsAnsiString(), A(u8"б"));

    // The collation's exception ends the query with its own message; the count of 4 shows that the
    // table is unchanged.
    cm->RegisterCollation(
        "BAD", [](std::u16string_view, std::u16string_view) -> int { throw rtl::Exception("collation failed"); });
    EXPECT_EQ(MessageOf([&] { Select(c, "SELECT s FROM t ORDER BY s COLLATE BAD"); }), "collation failed");
    EXPECT_EQ(Select(c, "SELECT count(*) FROM t")[0][0].AsInteger(), 4);

    // Turning pidDefaultCollations off on an open connection removes UniNoCase at once, so the
    // next use of it fails.
    c->SetProp(pidDefaultCollations, Variant(false));
    EXPECT_NE(MessageOf([&] { Select(c, "SELECT s FROM t ORDER BY s COLLATE UniNoCase"); }), "<no exception>");
}

TEST_F(LiteTest, CyrillicCollationNameMatchesTheStatementText) {
    // In both text modes the name must reach the engine in the encoding the statement text has.
    for (bool ascii : {false, true}) {
        SCOPED_TRACE(ascii ? "ASCII database" : "UTF-8 database");
        Conn.reset();
        const std::string path = (Dir / (ascii ? "ascii.sdb" : "utf8.sdb")).string();
        // Each pass writes an empty file of its own, so the two text modes never share a database.
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
        Conn = NewConnection(path);
        Conn->SetProp(pidASCIIDataBase, Variant(ascii));
        Conn->Connect("");
        TSQLiteConnection* c = Conn.get();
        Exec(c, "CREATE TABLE t (s TEXT)");
        for (auto* s : {u8"а", u8"в", u8"б"}) Exec(c, "INSERT INTO t VALUES ('" + A(s) + "')");
        auto* cm = c->GetCollationManager();
        const AnsiString name = A(u8"Обратный");
        // The reversed comparison orders "в", "б", "а", and the test checks the first and last of
        // these.
        cm->RegisterCollation(name, [](std::u16string_view a, std::u16string_view b) { return b.compare(a); });
        auto rows = Select(c, "SELECT s FROM t ORDER BY s COLLATE " + name);
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[0][0].AsAnsiString(), A(u8"в"));
        EXPECT_EQ(rows[2][0].AsAnsiString(), A(u8"а"));

        // Unregistering by the same name reaches the same registration in the engine.
        cm->UnregisterCollation(name);
        EXPECT_EQ(cm->Count(), 1);  // the default one stays
        EXPECT_NE(MessageOf([&] { Select(c, "SELECT s FROM t ORDER BY s COLLATE " + name); }), "<no exception>");
    }
}

// Registered while closed: Count is 1 before Connect, and both the custom order and UniNoCase take
// effect once the connection opens.
TEST_F(LiteTest, CollationsRegisteredWhileClosedTakeEffectAtConnect) {
    Conn = NewConnection(DbPath);
    auto* cm = Conn->GetCollationManager();
    const AnsiString name = A(u8"Обратный");
    cm->RegisterCollation(name, [](std::u16string_view a, std::u16string_view b) { return b.compare(a); });
    EXPECT_EQ(cm->Count(), 1);
    Conn->Connect("");
    TSQLiteConnection* c = Conn.get();
    Exec(c, "CREATE TABLE t (s TEXT)");
    for (auto* s : {u8"б", u8"А", u8"в"}) Exec(c, "INSERT INTO t VALUES ('" + A(s) + "')");
    auto firstBy = [&](const AnsiString& coll) {
        return Select(c, "SELECT s FROM t ORDER BY s COLLATE " + coll)[0][0].AsAnsiString();
    };
    EXPECT_EQ(firstBy(name), A(u8"в"));
    EXPECT_EQ(firstBy("UniNoCase"), A(u8"А"));

    // Both survive a reconnect; the default one follows the option as set while closed.
    c->Disconnect();
    // The option set while closed decides at the next Connect whether UniNoCase is installed. The
    // custom collation is installed again either way, and Count stays 1.
    c->SetProp(pidDefaultCollations, Variant(false));
    c->Connect("");
    EXPECT_EQ(firstBy(name), A(u8"в"));
    EXPECT_NE(MessageOf([&] { firstBy("UniNoCase"); }), "<no exception>");
    EXPECT_EQ(cm->Count(), 1);

    c->Disconnect();
    c->SetProp(pidDefaultCollations, Variant(true));
    c->Connect("");
    EXPECT_EQ(firstBy("UniNoCase"), A(u8"А"));
    EXPECT_EQ(firstBy(name), A(u8"в"));
}

// The engine keeps a function that a running statement calls: replacing or removing it then is
// refused with the engine's error, and the function goes on serving until the statement ends.
TEST_F(LiteTest, AFunctionARunningStatementCallsIsKeptUntilItEnds) {
    TSQLiteConnection* c = Open();
    Exec(c, "CREATE TABLE t (n INTEGER)");
    for (int i = 0; i < 30; ++i) Exec(c, "INSERT INTO t VALUES (" + std::to_string(i) + ")");
    auto* fm = c->GetFunctionManager();
    fm->RegisterFunction("twice", 1, [](const TLiteFunctionArgs& a) { return Variant(a[0].AsInteger() * 2); });
    auto rs = Query(c, "SELECT twice(n) FROM t ORDER BY rowid", false, 5);
    rs->Open();  // one block read, the statement stays running
    // Each change must throw ESQLiteError with SQLITE_BUSY, and ADD_FAILURE flags a change that
    // went through.
    const std::function<void()> changes[] = {
        [&] { fm->RegisterFunction("twice", 1, [](const TLiteFunctionArgs&) { return Variant(0); }); },
        [&] { fm->UnregisterAll(); },
    };
    for (const auto& change : changes) {
        try {
            change();
            ADD_FAILURE() << "a function in use was dropped";
        } catch (const ESQLiteError& e) {
            EXPECT_EQ(e.ErrorCode(), SQLITE_BUSY);
        }
    }
    // Reading the remaining blocks still uses the original routine, so row 29 gives 29*2 = 58 and
    // the manager keeps its single function.
    const auto rows = Rows(rs.get());
    ASSERT_EQ(rows.size(), 30u);
    EXPECT_EQ(rows[29][0].AsInteger(), 58);
    EXPECT_EQ(fm->Count(), 1);
    rs->Close();

    // After Close the statement has ended, so the same replacement succeeds and twice(5) now gives
    // 15.
    fm->RegisterFunction("twice", 1, [](const TLiteFunctionArgs& a) { return Variant(a[0].AsInteger() * 3); });
    EXPECT_EQ(Select(c, "SELECT twice(5)")[0][0].AsInteger(), 15);
}
