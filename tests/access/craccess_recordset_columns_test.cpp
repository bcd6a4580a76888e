// Columns of a provider record set: which mapping rule wins, the converted sizes a rule gives,
// decryption of every stored form, and the refusal that names the database type.
#include <gtest/gtest.h>

#include "expect_raise.h"
#include "reverse_encryptor.h"
#include "tests/support/fake_provider.h"

using namespace daccess;
using namespace store;
using fake::TFakeConnection;
using fake::TFakeRecordSet;

namespace {

using accesstest::TReverseEncryptor;
using ConnPtr = rtl::TOwnedPtr<TFakeConnection>;
using RecordSetPtr = rtl::TOwnedPtr<TFakeRecordSet>;

// Type codes registered only for these tests. Rules can then match by database type, and the
// refusal message can show a registered type name.
constexpr uint16_t kColumnsInt = 961;  // database types of no real provider
constexpr uint16_t kColumnsText = 962;

// Registers both types once per process through a function-local static initialised by a lambda.
// Later calls do nothing, so any test may call it first.
void RegisterTypes() {
    static const bool done = [] {
        DBTypeInfos().Add(kColumnsInt, "ColumnsInt", false, false);
        DBTypeInfos().Add(kColumnsText, "ColumnsText", true, false);
        return true;
    }();
    (void)done;
}

RecordSetPtr RecordSetOn(TFakeConnection* Conn, const AnsiString& SQL) {
    RecordSetPtr rs(rtl::Create<TFakeRecordSet>());
    rs->SetConnection(Conn);
    rs->SetSQL(SQL);
    return rs;
}

// Index is zero-based here, while GetFieldValue and GetNull take 1-based field numbers. The cast
// assumes every field of the record set is a provider descriptor.
TCRFieldDesc* Column(TFakeRecordSet& RS, int Index) { return static_cast<TCRFieldDesc*>(RS.Fields()[Index]); }

}  // namespace

TEST(RecordSetColumns, RulesByNameComeBeforeRulesByTypeAndTheRecordSetsBeforeTheConnections) {
    RegisterTypes();
    ConnPtr conn(fake::CreateConnectedConnection());
    conn->Result.Columns = {{"id", mdtInt32, 0, kColumnsInt, 10, 0}, {"name", mdtString, 20, kColumnsText, 20, 0}};
    conn->Result.Rows = {{1, "x"}};
    auto rs = RecordSetOn(conn.get(), "SELECT id, name FROM t");
    // An empty name makes this a record-set rule that matches by database type alone.
    TCRMapRule* ownByType = rs->MapRules()->AddRule("", kColumnsInt, -1, -1, -1, -1, mdtFloat, -1, -1, false);
    TCRMapRule* connByName = conn->MapRules()->AddRule("id", 0, -1, -1, -1, -1, mdtString, 15, -1, false);
    // The only record-set rule matches by type, and the connection has a rule for the name. The
    // name rule wins even though it belongs to the connection.
    EXPECT_EQ(rs->FindMapRule("id", kColumnsInt, 10, 0), connByName);
    TCRMapRule* ownByName = rs->MapRules()->AddRule("id", 0, -1, -1, -1, -1, mdtInt64, -1, -1, false);
    // Once the record set has its own name rule for "id", it comes before the connection's name
    // rule.
    EXPECT_EQ(rs->FindMapRule("id", kColumnsInt, 10, 0), ownByName);
    // A column with no name rule anywhere falls back to the record set's type rule.
    EXPECT_EQ(rs->FindMapRule("other", kColumnsInt, 10, 0), ownByType);
    TCRMapRule* connByType = conn->MapRules()->AddRule("", kColumnsText, -1, -1, -1, -1, mdtWideString, -1, -1, false);
    // No record-set rule covers kColumnsText, so the search reaches the connection's type rule.
    EXPECT_EQ(rs->FindMapRule("other", kColumnsText, 20, 0), connByType);
    rs->Open();
    // Open stores the chosen rule on each field descriptor, and the result matches what
    // FindMapRule returned.
    EXPECT_EQ(Column(*rs, 0)->MapRule, ownByName);
    EXPECT_EQ(Column(*rs, 1)->MapRule, connByType);
}

TEST(RecordSetColumns, ConvertedLengthComesFromTheRuleTheConverterOrTheTarget) {
    ConnPtr conn(fake::CreateConnectedConnection());
    conn->Result.Columns = {{"a", mdtInt32, 0}, {"b", mdtInt32, 0}, {"c", mdtString, 12}, {"d", mdtInt32, 0}};
    conn->Result.Rows = {{1, 2, "x", 3}};
    auto rs = RecordSetOn(conn.get(), "SELECT a, b, c, d FROM t");
    // Only this rule gives an explicit length. The other three pass -1 and leave the length to the
    // converter or the target type.
    rs->MapRules()->AddRule("a", 0, -1, -1, -1, -1, mdtString, 15, -1, false);
    rs->MapRules()->AddRule("b", 0, -1, -1, -1, -1, mdtString, -1, -1, false);
    rs->MapRules()->AddRule("c", 0, -1, -1, -1, -1, mdtWideString, -1, -1, false);
    rs->MapRules()->AddRule("d", 0, -1, -1, -1, -1, mdtInt64, -1, -1, false);
    rs->Open();
    const struct {
        int column;
        int32_t length;
    } cases[] = {
        {0, 15},  // the rule's own length
        {1, 20},  // a text target without a size calculator
        {2, 12},  // the converter's calculator on the column's length
        {3, 0},   // neither: the column's length
    };
    for (const auto& c : cases) {
        TCRFieldDesc* f = Column(*rs, c.column);
        // Every mapped column gets a converter, including column d, whose length stays 0.
        ASSERT_NE(f->OnDemandConverter, nullptr) << c.column;
        EXPECT_EQ(f->MapLength, c.length) << c.column;
        EXPECT_EQ(f->MapScale, 0) << c.column;
    }
    // Confirms that the 12 for column c came through a length calculator and was not copied from
    // the rule.
    EXPECT_NE(Column(*rs, 2)->OnDemandConverter->CalcLength, nullptr);
}

TEST(RecordSetColumns, EveryStoredFormIsDecryptedInPlaceAndNothingBecomesNull) {
    const struct {
        TMemDataType type;
        int kind;
    } cases[] = {
        {mdtString, ekAnsiString},        {mdtExtString, ekAnsiString}, {mdtWideString, ekWideString},
        {mdtExtWideString, ekWideString}, {mdtVarBytes, ekBytes},       {mdtExtVarBytes, ekBytes},
        {mdtMemo, ekAnsiString},          {mdtWideMemo, ekWideString},  {mdtBlob, ekBlob},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // Byte-array types need their fake values built as bytes. All the other types take ANSI
        // text.
        const bool bytes = c.type == mdtVarBytes || c.type == mdtExtVarBytes;
        auto value = [&](const char* text) {
            const AnsiString a(text);
            return bytes ? Variant::FromBytes(rtl::TBytes(a.begin(), a.end())) : Variant(a);
        };
        ConnPtr conn(fake::CreateConnectedConnection());
        conn->Result.Columns = {{"id", mdtInt32, 0}, {"v", c.type, 20}};
        // "cba" decrypts to "abc". The second row's stored value is expected to read back as null
        // after decryption, which is checked below.
        conn->Result.Rows = {{1, value("cba")}, {2, value("NULL")}};
        auto rs = RecordSetOn(conn.get(), "SELECT id, v FROM t");
        TReverseEncryptor encryptor;
        rs->SetEncryptor(&encryptor);
        rs->SetProp(pidEncryptedFields, "v");
        rs->Open();
        void* buf = rs->AllocRecBuf();
        rs->GetNextRecord(buf);
        // Blobs are read through the blob object, byte types as byte arrays, and the rest as ANSI
        // text. Every path must yield the decrypted "abc".
        if (c.type == mdtBlob) {
            const rtl::TBytes b = rs->GetBlob(2, buf)->GetAsBytes();
            EXPECT_EQ(AnsiString(b.begin(), b.end()), "abc");
        } else if (bytes) {
            const rtl::TBytes b = rs->GetFieldValue(2, buf).AsBytes();
            EXPECT_EQ(AnsiString(b.begin(), b.end()), "abc");
        } else {
            EXPECT_EQ(rs->GetFieldValue(2, buf).AsAnsiString(), "abc");
        }
        rs->GetNextRecord(buf);
        EXPECT_TRUE(rs->GetNull(2, buf));
        rs->FreeRecBuf(buf);
        // Two rows give two decrypt calls, and each uses the kind that matches the column's stored
        // form.
        EXPECT_EQ(encryptor.Kinds, (std::vector<int>{c.kind, c.kind}));
    }
}

TEST(RecordSetColumns, RefusedEncryptionNamesTheDatabaseType) {
    RegisterTypes();
    ConnPtr conn(fake::CreateConnectedConnection());
    conn->Result.Columns = {{"id", mdtInt32, 0, kColumnsInt, 0, 0}};
    auto rs = RecordSetOn(conn.get(), "SELECT id FROM t");
    TReverseEncryptor encryptor;
    rs->SetEncryptor(&encryptor);
    rs->SetProp(pidEncryptedFields, "id");
    // Because kColumnsInt is registered, the refusal shows its registered name instead of a
    // number.
    accesstest::ExpectMessage([&] { rs->Open(); }, "Data type cannot be encrypted: ColumnsInt");
    EXPECT_FALSE(rs->Active());
}

namespace {

// A provider that keeps encrypted memo text as raw blob data.
class TMemoAsBlobRecordSet : public TFakeRecordSet {
    RTL_CLASS(TMemoAsBlobRecordSet, TFakeRecordSet)
public:
    // An encrypted memo column is stored as a blob. Every other type keeps its own stored form.
    TMemDataType MapEncryptedDataType(TMemDataType DataType) override {
        return DataType == mdtMemo ? mdtBlob : DataType;
    }
};

}  // namespace

TEST(RecordSetColumns, TheStoredFormDecidesHowAValueIsDecrypted) {
    ConnPtr conn(fake::CreateConnectedConnection());
    conn->Result.Columns = {{"id", mdtInt32, 0}, {"v", mdtMemo, 0}};
    conn->Result.Rows = {{1, "cba"}, {2, "NULL"}};
    rtl::TOwnedPtr<TMemoAsBlobRecordSet> rs(rtl::Create<TMemoAsBlobRecordSet>());
    rs->SetConnection(conn.get());
    rs->SetSQL("SELECT id, v FROM t");
    TReverseEncryptor encryptor;
    rs->SetEncryptor(&encryptor);
    rs->SetProp(pidEncryptedFields, "v");
    rs->Open();
    void* buf = rs->AllocRecBuf();
    rs->GetNextRecord(buf);
    EXPECT_EQ(rs->GetFieldValue(2, buf).AsAnsiString(), "abc");
    rs->GetNextRecord(buf);
    // The null comes back through GetFieldValue even though the column is now held as a blob.
    EXPECT_TRUE(rs->GetFieldValue(2, buf).IsNull());
    rs->FreeRecBuf(buf);
    // Both decryptions used the blob kind. The stored form chosen by MapEncryptedDataType decides
    // this, not the declared memo type.
    EXPECT_EQ(encryptor.Kinds, (std::vector<int>{ekBlob, ekBlob}));
}
