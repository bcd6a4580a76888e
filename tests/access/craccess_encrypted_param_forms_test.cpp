// The plain form a parameter value takes before it is encrypted follows the descriptor's data
// type: the encryptor sees that form's bytes and kind.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "data/access/CRAccess.h"

using namespace daccess;

namespace {

// Holds what the encryptor was given: how many calls it received, the kind from the last call, and
// a copy of that call's bytes.
struct Seen {
    int Calls = 0;
    int Kind = -1;
    std::string Bytes;
};

TEncryptValueFunc Recorder(const std::shared_ptr<Seen>& seen) {
    // The lambda captures the shared pointer, so the record stays alive for the test's checks. The
    // result is always "sealed", and the return value 6 matches that string's length.
    return [seen](const void* data, int length, int kind, Variant& result) {
        ++seen->Calls;
        seen->Kind = kind;
        seen->Bytes.assign(static_cast<const char*>(data), static_cast<size_t>(length));
        result = AnsiString("sealed");
        return 6;
    };
}

}  // namespace

TEST(EncryptedParamForms, TypeChoosesThePlainFormAndKind) {
    const struct {
        store::TMemDataType type;
        Variant value;
        int kind;
        std::string bytes;
    } cases[] = {
        {store::mdtString, Variant(42), 1, "42"},
        {store::mdtExtString, Variant("abc"), 1, "abc"},
        {store::mdtBlob, Variant("abc"), 21, "abc"},
        {store::mdtMemo, Variant("line"), 21, "line"},
        {store::mdtWideMemo, Variant(u"ab"), 21, "ab"},
        {store::mdtBytes, Variant("xy"), 21, "xy"},
        {store::mdtExtVarBytes, Variant::FromBytes(rtl::TBytes{1, 0, 3}), 21, std::string("\x01\x00\x03", 3)},
        {store::mdtExtWideString, Variant(u"ab"), 25, std::string("a\0b\0", 4)},
    };
    for (const auto& c : cases) {
        auto seen = std::make_shared<Seen>();
        rtl::TOwnedPtr<TParamDesc> p(rtl::Create<TParamDesc>());
        p->SetDataType(c.type);
        p->SetEncryptor(Recorder(seen));
        p->SetValue(c.value);
        EXPECT_EQ(seen->Kind, c.kind) << c.type;
        EXPECT_EQ(seen->Bytes, c.bytes) << c.type;
        EXPECT_EQ(p->GetValue().AsAnsiString(), "sealed") << c.type;
        // After encryption the stored value is the sealed text and is not null.
        EXPECT_FALSE(p->GetNull()) << c.type;
    }
}

// Both the empty variant and null skip the encryptor entirely and leave the parameter null. This
// holds even for a date-time type the encryptor could not take.
TEST(EncryptedParamForms, MissingValuesPassUnencrypted) {
    for (const Variant& missing : {Variant(), Variant::Null()}) {
        auto seen = std::make_shared<Seen>();
        rtl::TOwnedPtr<TParamDesc> p(rtl::Create<TParamDesc>());
        p->SetDataType(store::mdtDateTime);  // a type that cannot be encrypted is never looked at
        p->SetEncryptor(Recorder(seen));
        EXPECT_NO_THROW(p->SetValue(missing));
        EXPECT_EQ(seen->Calls, 0);
        EXPECT_TRUE(p->GetNull());
    }
}
