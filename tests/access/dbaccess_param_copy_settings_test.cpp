// What a parameter takes from another parameter or a field, and where writes of a large-object
// parameter go.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "data/access/DBAccess_Params.h"
#include "framework/db/DB_FieldClasses.h"
#include "framework/rtl/Text.h"

using namespace daccess;

namespace {

AnsiString Ansi(const char8_t* Utf8) { return rtl::UTF8ToAnsi(Utf8); }

TDAParam* Add(TDAParams& Params, const AnsiString& Name) {
    auto* p = static_cast<TDAParam*>(Params.Add());
    p->SetName(Name);
    return p;
}

// The copy takes type, value, name, both sizes, the national flag and the encryptor; the direction
// only when its own is unknown.
TEST(DAParamCopy, AnotherParameterGivesItsSettingsAndKeepsAKnownDirection) {
    TDAParams params;
    TDAParam* src = Add(params, "src");
    src->WriteAsInteger(5);
    src->SetParamType(db::ptOutput);
    src->SetSize(12);
    src->SetNational(true);
    src->SetEncryptor([](const void*, int, int, Variant& Result) {
        Result = Variant(99);
        return 1;
    });
    struct Case {
        db::TParamType own;
        db::TParamType expected;
    };
    for (const Case c : {Case{db::ptUnknown, db::ptOutput}, Case{db::ptInput, db::ptInput}}) {
        SCOPED_TRACE(static_cast<int>(c.own));
        TDAParam* dst = Add(params, "dst");
        dst->SetAsMemo("old");
        dst->SetParamType(c.own);
        dst->Assign(src);
        EXPECT_EQ(dst->Name(), "src");
        EXPECT_EQ(dst->DataType(), db::ftInteger);
        EXPECT_EQ(dst->AsInteger(), 5);
        EXPECT_EQ(dst->HeldObject(), nullptr);
        EXPECT_EQ(dst->ParamType(), c.expected);
        EXPECT_EQ(dst->Size(), 12);
        EXPECT_EQ(static_cast<db::TParam*>(dst)->Size(), 12);
        EXPECT_TRUE(dst->National());
        ASSERT_TRUE(dst->Encryptor());
        Variant result;
        dst->Encryptor()(nullptr, 0, 0, result);
        EXPECT_EQ(result.AsInteger(), 99);
    }

    // An empty memo makes the copy an empty memo of its own kind.
    TDAParam* memo = Add(params, "memo");
    memo->SetDataType(db::ftMemo);
    TDAParam* dst = Add(params, "dst");
    dst->WriteAsInteger(7);
    dst->Assign(memo);
    EXPECT_EQ(dst->DataType(), db::ftMemo);
    EXPECT_TRUE(dst->IsNull());
    EXPECT_TRUE(dst->Value().IsNull());
}

// A fixed-length wide string field makes a fixed wide parameter carrying the field's value.
TEST(DAParamCopy, AFixedWideFieldGivesAFixedWideParameter) {
    TDAParams params;
    TDAParam* p = Add(params, "p");
    rtl::TOwnedPtr<db::TWideStringField> field(rtl::Create<db::TWideStringField>(nullptr));
    field->SetSize(4);
    field->SetFixedChar(true);
    p->AssignFieldValue(field.get(), Variant(WideString(u"шифр")));
    EXPECT_EQ(p->DataType(), db::ftFixedWideChar);
    EXPECT_EQ(p->AsWideString(), u"шифр");
    p->AssignFieldValue(field.get(), Variant::Null());
    EXPECT_EQ(p->DataType(), db::ftFixedWideChar);
    EXPECT_TRUE(p->IsNull());
}

// Every write of a memo parameter, whatever its form, goes into the blob and leaves the type alone.
TEST(DAParamCopy, WritesOfAMemoGoIntoItsBlob) {
    struct Case {
        const char* what;
        std::function<void(TDAParam&)> write;
        AnsiString text;
    };
    const std::vector<Case> cases = {
        {"bytes as value",
         [](TDAParam& p) {
             p.SetValue(Variant::FromBytes({'a', 0, 'b'}));
         },
         AnsiString("a\0b", 3)},
        {"text", [](TDAParam& p) { p.SetText(Ansi(u8"опись")); }, Ansi(u8"опись")},
        {"wide string", [](TDAParam& p) { p.SetAsWideString(u"фонд"); }, Ansi(u8"фонд")},
        {"string", [](TDAParam& p) { p.SetAsString("plain"); }, "plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TDAParams params;
        TDAParam* p = Add(params, "p");
        p->SetDataType(db::ftMemo);
        p->SetBound(false);
        c.write(*p);
        EXPECT_EQ(p->DataType(), db::ftMemo);
        EXPECT_TRUE(p->Bound());
        ASSERT_NE(p->AsMemoRef(), nullptr);
        EXPECT_EQ(p->AsMemoRef()->GetAsAnsiString(), c.text);
        EXPECT_EQ(p->AsString(), c.text);

        // Cleared, it is an empty memo still holding its blob.
        p->Clear();
        EXPECT_EQ(p->DataType(), db::ftMemo);
        EXPECT_TRUE(p->IsNull());
        EXPECT_NE(p->HeldObject(), nullptr);
    }
}

}  // namespace
