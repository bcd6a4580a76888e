// Values that cross between the engine and functions written in the program.
#include "data/sqlite/LiteFunctionUni.h"
#include "data/store/MemData.h"
#include "framework/rtl/DateUtils.h"
#include "lite_fixture.h"

using namespace litetest;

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

TEST_F(LiteTest, FunctionResultsOfOtherVariantTypes) {
    TSQLiteConnection* c = Open();
    auto* fm = c->GetFunctionManager();
    fm->RegisterFunction("f_date", 0, [](const TLiteFunctionArgs&) {
        return Variant::FromDate(rtl::EncodeDate(2024, 3, 5) + rtl::EncodeTime(7, 8, 9, 0));
    });
    fm->RegisterFunction("f_cur", 0,
                         [](const TLiteFunctionArgs&) { return Variant(rtl::Currency::FromScaled(125000)); });
    store::TBlob* blob = store::CreateSharedObject<store::TBlob>();
    blob->SetAsBytes(rtl::TBytes{7, 8, 9});
    fm->RegisterFunction("f_ref", 0, [&](const TLiteFunctionArgs&) { return Variant::FromPointer(blob); });
    // An unassigned result is text without characters, not a null.
    fm->RegisterFunction("f_unassigned", 0, [](const TLiteFunctionArgs&) { return Variant(); });
    auto rows = Select(c,
                       "SELECT f_date(), typeof(f_cur()), f_cur(), hex(f_ref()), typeof(f_unassigned()), "
                       "length(f_unassigned())");
    EXPECT_EQ(rows[0][0].AsAnsiString(), "2024-03-05 07:08:09");
    EXPECT_EQ(rows[0][1].AsAnsiString(), "real");
    EXPECT_DOUBLE_EQ(rows[0][2].AsDouble(), 12.5);
    EXPECT_EQ(rows[0][3].AsAnsiString(), "070809");
    EXPECT_EQ(rows[0][4].AsAnsiString(), "text");
    EXPECT_EQ(rows[0][5].AsInteger(), 0);
    blob->Release();
}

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
    c->Disconnect();
    c->Connect("");
    EXPECT_EQ(Select(c, "SELECT f(0)")[0][0].AsInteger(), 3);
    fm->UnregisterAll();
    EXPECT_NE(MessageOf([&] { Select(c, "SELECT f(0)"); }), "<no exception>");
}
