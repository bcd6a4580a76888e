// What each parameter puts in the file, by its declared type and the form of its value, read
// back through the engine's own view of the stored value; and which ":" starts a parameter.
#include "tests/sqlite/lite_fixture.h"

using namespace litetest;
using namespace store;

namespace {

TEST_F(LiteTest, ParametersAreNamedInTheOrderTheyFirstAppear) {
    TSQLiteConnection* c = Open();
    const struct {
        const char* SQL;
        std::vector<AnsiString> Names;
    } cases[] = {
        {"SELECT :b, :a, :B, :c", {"b", "a", "c"}},
        // Keywords and numbers are names too, as the engine takes them.
        {"SELECT :select, :from, :1", {"select", "from", "1"}},
        {"SELECT :x -- :y\n, ':z', \":w\", /* :v */ :u", {"x", "u"}},
        {"SELECT CAST(:a AS TEXT)::b, :c", {"a", "c"}},
        // Both quotes of names hide a colon inside them.
        {"SELECT 1 AS `a:b`, 2 AS \"c:d\", :e", {"e"}},
        // So do brackets, and a quote inside them opens no literal.
        {"SELECT 1 AS [a:b], 2 AS [it's :x], :e", {"e"}},
        // A quoted name comes without its quotes, and is the same name as when bare.
        {"SELECT :\"Fonds\", :fonds, :\"key\"", {"Fonds", "key"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.SQL);
        auto cmd = Command(c, k.SQL);
        std::vector<AnsiString> names;
        for (int i = 0; i < cmd->ParamCount(); ++i) names.push_back(cmd->Params(i)->GetName());
        EXPECT_EQ(names, k.Names);
    }
    // The engine counts the one parameter as well.
    auto bracketed = Command(c, "SELECT 1 AS [a:b], :e");
    bracketed->Params(0)->SetDataType(mdtInt32);
    bracketed->Params(0)->SetValue(Variant(3));
    EXPECT_NO_THROW(bracketed->Execute());
    // Bound by position in that order, keyword names included.
    auto cmd = Command(c, "SELECT :select || '/' || :from || '/' || :1");
    for (int i = 0; i < 3; ++i) {
        cmd->Params(i)->SetDataType(mdtInt32);
        cmd->Params(i)->SetValue(Variant(i + 1));
    }
    auto rs = Query(c, cmd->SQL());
    for (int i = 0; i < 3; ++i) {
        rs->GetCommand()->Params(i)->SetDataType(mdtInt32);
        rs->GetCommand()->Params(i)->SetValue(Variant(i + 1));
    }
    rs->Open();
    EXPECT_EQ(Rows(rs.get())[0][0].AsAnsiString(), "1/2/3");
}

TEST_F(LiteTest, EachParameterTypeStoresItsValueInItsOwnStorageClass) {
    TSQLiteConnection* c = Open();
    Exec(c, "CREATE TABLE t (n INTEGER PRIMARY KEY, v)");
    const AnsiString cyr = A(u8"Опись №7");
    TBlob* memo = CreateSharedObject<TBlob>();
    memo->SetAsString(cyr);
    TBlob* wideMemo = CreateSharedObject<TBlob>(true);
    wideMemo->SetAsWideString(u"Фонд ё");
    TBlob* bytes = CreateSharedObject<TBlob>();
    bytes->GetData()->SetPieceSize(2);
    const uint8_t raw[] = {0, 1, 2, 3, 0xFF};
    bytes->Write(0, 5, raw);
    Variant shifted = Variant::CreateArray(3, 5, rtl::varByte);
    for (int i = 3; i <= 5; ++i) shifted.SetElement(i, Variant(i * 16));
    struct Case {
        const char* What;
        TMemDataType Type;
        Variant Value;
        const char* StorageClass;
        const char* Hex;  // of the stored value as the engine gives it
    };
    const Case cases[] = {
        {"boolean", mdtBoolean, Variant(true), "integer", "31"},
        {"unsigned 32-bit", mdtUInt32, Variant(int64_t{4000000000}), "integer", "34303030303030303030"},
        {"byte", mdtInt8, Variant(-5), "integer", "2D35"},
        {"currency", mdtCurrency, Variant(rtl::Currency::FromScaled(12345)), "real", "312E32333435"},
        {"BCD", mdtBCD, Variant(2.5), "real", "322E35"},
        {"text in 1251", mdtString, Variant(cyr), "text", "D09ED0BFD0B8D181D18C20E2849637"},
        {"a memo's blob", mdtMemo, Variant::FromPointer(memo), "text", "D09ED0BFD0B8D181D18C20E2849637"},
        {"a wide memo's blob", mdtWideMemo, Variant::FromPointer(wideMemo), "text", "D0A4D0BED0BDD0B420D191"},
        {"a GUID", mdtGuid, Variant(AnsiString("{00000000-0000-0000-0000-000000000001}")), "text",
         "7B30303030303030302D303030302D303030302D303030302D3030303030303030303030317D"},
        {"a blob of several pieces", mdtBlob, Variant::FromPointer(bytes), "blob", "00010203FF"},
        {"bytes from a non-zero bound", mdtVarBytes, shifted, "blob", "304050"},
        {"text as bytes keeps its code page", mdtBytes, Variant(cyr), "blob", "CEEFE8F1FC20B937"},
        {"no value", mdtString, Variant(), "null", ""},
        {"null", mdtInt32, Variant::Null(), "null", ""},
    };
    auto ins = Command(c, "INSERT INTO t (v) VALUES (:v)");
    for (const Case& k : cases) {
        SCOPED_TRACE(k.What);
        ins->Params(0)->SetDataType(k.Type);
        ins->Params(0)->SetValue(k.Value);
        ins->Execute();
        const auto row = Select(c, "SELECT typeof(v), hex(v) FROM t WHERE n = last_insert_rowid()")[0];
        EXPECT_EQ(row[0].AsAnsiString(), k.StorageClass);
        EXPECT_EQ(row[1].AsAnsiString(), k.Hex);
    }
    memo->Release();
    wideMemo->Release();
    bytes->Release();

    // A reference to anything but a blob has no value to store.
    TVariantObject* other = CreateSharedObject<TVariantObject>(Variant(1));
    for (TMemDataType type : {mdtBlob, mdtMemo, mdtString}) {
        SCOPED_TRACE(int(type));
        ins->Params(0)->SetDataType(type);
        ins->Params(0)->SetValue(Variant::FromPointer(other));
        EXPECT_EQ(MessageOf([&] { ins->Execute(); }), "Cannot convert type");
    }
    other->Release();
    EXPECT_EQ(Select(c, "SELECT count(*) FROM t")[0][0].AsInteger(), int(std::size(cases)));
}

}  // namespace
