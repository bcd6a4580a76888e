// Values that cross between the engine and functions written in the program.
#include "data/sqlite/LiteFunctionUni.h"
#include "data/store/MemData.h"
#include "framework/rtl/Bcd.h"
#include "framework/rtl/DateUtils.h"
#include "framework/rtl/SqlTimSt.h"
#include "lite_fixture.h"

using namespace litetest;

// With pidUseUnicode on, a text argument reaches the function as varOleStr and keeps both Cyrillic
// letters. The lambda writes to captured locals, which are read after Select has run the
// statement.
TEST_F(LiteTest, FunctionArgumentsFollowTheConnectionsTextMode) {
    Conn = NewConnection(DbPath);
    Conn->SetProp(pidUseUnicode, Variant(true));
    Conn->Connect("");
    rtl::TVarType seen = 0;
    WideString text;
    Conn->GetFunctionManager()->RegisterFunction("probe", 1, [&](const TLiteFunctionArgs& a) {
        seen = a[0].VType();
        text = a[0].AsWideString();
        return Variant::Null();
    });
    Select(Conn.get(), "SELECT probe('" + A(u8"Ёж") + "')");
    EXPECT_EQ(seen, rtl::varOleStr);
    EXPECT_EQ(text, u"Ёж");
}

// A date comes back as "YYYY-MM-DD hh:mm:ss" text, and FromScaled(125000) as the real 12.5. The
// pointer to a blob object comes back as that blob's bytes, and a boolean as 1 or 0 in the integer
// class.
TEST_F(LiteTest, FunctionResultsOfOtherVariantTypes) {
    TSQLiteConnection* c = Open();
    auto* fm = c->GetFunctionManager();
    fm->RegisterFunction("f_date", 0, [](const TLiteFunctionArgs&) {
        return Variant::FromDate(rtl::EncodeDate(2024, 3, 5) + rtl::EncodeTime(7, 8, 9, 0));
    });
    fm->RegisterFunction("f_cur", 0,
                         [](const TLiteFunctionArgs&) { return Variant(rtl::Currency::FromScaled(125000)); });
    // The shared blob is captured by reference, so it must outlive every f_ref call; it is
    // released only after the query has finished.
    store::TBlob* blob = store::CreateSharedObject<store::TBlob>();
    blob->SetAsBytes(rtl::TBytes{7, 8, 9});
    fm->RegisterFunction("f_ref", 0, [&](const TLiteFunctionArgs&) { return Variant::FromPointer(blob); });
    // An unassigned result is text without characters, not a null.
    fm->RegisterFunction("f_unassigned", 0, [](const TLiteFunctionArgs&) { return Variant(); });
    fm->RegisterFunction("f_bool", 1, [](const TLiteFunctionArgs& a) { return Variant(a[0].AsInt64() != 0); });
    auto rows = Select(c,
                       "SELECT f_date(), typeof(f_cur()), f_cur(), hex(f_ref()), typeof(f_unassigned()), "
                       "length(f_unassigned()), f_bool(5), f_bool(0), typeof(f_bool(1))");
    EXPECT_EQ(rows[0][0].AsAnsiString(), "2024-03-05 07:08:09");
    EXPECT_EQ(rows[0][1].AsAnsiString(), "real");
    EXPECT_DOUBLE_EQ(rows[0][2].AsDouble(), 12.5);
    EXPECT_EQ(rows[0][3].AsAnsiString(), "070809");
    EXPECT_EQ(rows[0][4].AsAnsiString(), "text");
    EXPECT_EQ(rows[0][5].AsInteger(), 0);
    // Booleans are stored as 1 and 0, as the provider binds them.
    EXPECT_EQ(rows[0][6].AsInteger(), 1);
    EXPECT_EQ(rows[0][7].AsInteger(), 0);
    EXPECT_EQ(rows[0][8].AsAnsiString(), "integer");
    // Drops the test's own reference to the shared blob once the rows have been read.
    blob->Release();
}

// Each kind of value a function hands back is stored in the class its type calls for, whole.
TEST_F(LiteTest, FunctionResultsKeepTheirStorageClassAndValue) {
    TSQLiteConnection* c = Open();
    // Each case pairs a Variant of one type with what quote() prints for the stored value.
    // 4000000000 stays whole beyond 32 bits, 0.5f prints as 0.5, the currency -15000 scaled prints
    // as -1.5, dates and timestamps print as quoted text, and bytes print as a blob literal.
    const struct {
        const char* Name;
        Variant Value;
        const char* Quoted;
    } cases[] = {
        {"shortint", Variant(static_cast<signed char>(-100)), "-100"},
        {"byte", Variant(static_cast<unsigned char>(200)), "200"},
        {"smallint", Variant(static_cast<short>(-30000)), "-30000"},
        {"word", Variant(static_cast<unsigned short>(60000)), "60000"},
        {"integer", Variant(-2000000000), "-2000000000"},
        {"longword", Variant(4000000000u), "4000000000"},
        {"int64", Variant(-(1LL << 33)), "-8589934592"},
        {"single", Variant(0.5f), "0.5"},
        {"double", Variant(-2.25), "-2.25"},
        {"currency", Variant(rtl::Currency::FromScaled(-15000)), "-1.5"},
        {"date", Variant::FromDate(rtl::EncodeDate(1999, 12, 31)), "'1999-12-31 00:00:00'"},
        // Never in the locale's forms: no decimal comma, no day-first date.
        {"bcd", Variant(rtl::DoubleToBcd(-12.5)), "-12.5"},
        {"timestamp", Variant(rtl::DateTimeToSQLTimeStamp(rtl::EncodeDate(1999, 12, 31) + rtl::EncodeTime(7, 8, 9, 0))),
         "'1999-12-31 07:08:09'"},
        {"ansi", Variant(AnsiString("abc")), "'abc'"},
        {"wide", Variant(WideString(u"xyz")), "'xyz'"},
        {"bytes", Variant::FromBytes(rtl::TBytes{0, 255}), "X'00FF'"},
    };
    // Each case registers its own function named "f_" plus the case name, so the functions from
    // earlier cases stay registered without clashing.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        const AnsiString name = AnsiString("f_") + k.Name;
        const Variant value = k.Value;
        // The value is captured by copy, so each routine keeps its own Variant after the loop
        // moves on.
        c->GetFunctionManager()->RegisterFunction(name, 0, [value](const TLiteFunctionArgs&) { return value; });
        EXPECT_EQ(Select(c, "SELECT quote(" + name + "())")[0][0].AsAnsiString(), k.Quoted);
    }
}

// Runs once per text mode on a newly force-created file. The Cyrillic name must be found, and
// registering it again with the same argument count replaces the routine: 21 gives 42 under the
// first and 63 under the second. After UnregisterAll the call must fail.
TEST_F(LiteTest, ACyrillicFunctionNameIsFoundReplacedAndReleasedInBothTextModes) {
    for (bool ascii : {false, true}) {
        SCOPED_TRACE(ascii ? "ASCII database" : "UTF-8 database");
        // Closes the previous pass's connection before the next file is opened.
        Conn.reset();
        Conn = NewConnection((Dir / (ascii ? "ascii.sdb" : "utf8.sdb")).string());
        Conn->SetProp(pidForceCreateDatabase, Variant(true));
        Conn->SetProp(pidASCIIDataBase, Variant(ascii));
        Conn->Connect("");
        TSQLiteConnection* c = Conn.get();
        auto* fm = c->GetFunctionManager();
        const AnsiString name = A(u8"умножить");
        const AnsiString call = "SELECT " + name + "(21)";
        fm->RegisterFunction(name, 1, [](const TLiteFunctionArgs& a) { return Variant(a[0].AsInt64() * 2); });
        EXPECT_EQ(Select(c, call)[0][0].AsInteger(), 42);
        fm->RegisterFunction(name, 1, [](const TLiteFunctionArgs& a) { return Variant(a[0].AsInt64() * 3); });
        EXPECT_EQ(Select(c, call)[0][0].AsInteger(), 63);
        fm->UnregisterAll();
        EXPECT_NE(MessageOf([&] { Select(c, call); }), "<no exception>");
    }
}

// A function is keyed by name and argument count. The one-argument f is replaced, the two-argument
// f is kept, and so Count is 2.
TEST_F(LiteTest, ReregisteringAnOpenConnectionsFunctionReplacesItsRoutine) {
    TSQLiteConnection* c = Open();
    auto* fm = c->GetFunctionManager();
    fm->RegisterFunction("f", 1, [](const TLiteFunctionArgs&) { return Variant(1); });
    fm->RegisterFunction("f", 2, [](const TLiteFunctionArgs&) { return Variant(2); });
    fm->RegisterFunction("f", 1, [](const TLiteFunctionArgs&) { return Variant(3); });
    EXPECT_EQ(fm->Count(), 2);
    auto rows = Select(c, "SELECT f(0), f(0, 0)");
    EXPECT_EQ(rows[0][0].AsInteger(), 3);
    EXPECT_EQ(rows[0][1].AsInteger(), 2);
    // After Disconnect and Connect the replacing routine still answers, so the managed functions
    // are installed again when the connection reopens.
    c->Disconnect();
    c->Connect("");
    EXPECT_EQ(Select(c, "SELECT f(0)")[0][0].AsInteger(), 3);
    fm->UnregisterAll();
    EXPECT_NE(MessageOf([&] { Select(c, "SELECT f(0)"); }), "<no exception>");
}
