// Parameters and fields, and the blob a parameter holds for the value it is given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/access/DBAccess_Params.h"
#include "data/store/MemDS.h"
#include "framework/db/DB_FieldClasses.h"
#include "framework/rtl/Text.h"
#include "tests/support/memds_fixture.h"

using namespace daccess;

namespace {

// Turns a UTF-8 literal into the single-byte form the parameters return, so expectations compare
// like with like.
AnsiString Ansi(const char8_t* Utf8) { return rtl::UTF8ToAnsi(Utf8); }

// Holds a memory dataset with one row: a 20-character string field "code" and a memo "note". The
// constructor opens it so the fields exist before any test reads them.
struct FieldsFixture {
    rtl::TOwnedPtr<store::TMemDataSet> DS{rtl::Create<store::TMemDataSet>(nullptr)};
    FieldsFixture() {
        // The row store must be given before Open, because Open builds the fields from its
        // columns.
        DS->SetIRecordSet(std::unique_ptr<store::TData>(
            new memdstest::TRowStore({{u"code", store::mdtString, 20, 20}, {u"note", store::mdtMemo, 8}},
                                     {{Variant(AnsiString("A-1")), Variant(Ansi(u8"Опись дел"))}})));
        DS->Open();
    }
    db::TField* F(const char* Name) const { return DS->FieldByName(std::string_view(Name)); }
};

}  // namespace

// A parameter takes a field's name, type and value, and gives a field its value back, memo text
// included.
TEST(DAParamFields, AssignFromFieldAndBackToField) {
    FieldsFixture f;
    TDAParams params;
    auto* p = static_cast<TDAParam*>(params.Add());
    // Taking a memo field copies its name and type, and puts its text into a blob of the
    // parameter's own.
    p->Assign(f.F("note"));
    EXPECT_EQ(p->Name(), "note");
    EXPECT_EQ(p->DataType(), db::ftMemo);
    ASSERT_NE(p->AsMemoRef(), nullptr);
    EXPECT_EQ(p->AsString(), Ansi(u8"Опись дел"));

    auto* q = static_cast<TDAParam*>(params.Add());
    q->Assign(f.F("code"));
    EXPECT_EQ(q->Name(), "code");
    EXPECT_EQ(q->AsString(), "A-1");

    // The field only takes a value while the dataset is in edit state. Cancel then leaves that
    // state without posting.
    f.DS->Edit();
    p->SetAsMemo(Ansi(u8"Новый текст"));
    f.F("note")->Assign(p);
    EXPECT_EQ(f.F("note")->AsString(), Ansi(u8"Новый текст"));
    f.DS->Cancel();
}

// The source is typed but null. Assign still drops the 5 the destination held, and takes the
// source's name and type.
TEST(DAParamFields, NullOfAnotherParameterClearsTheValue) {
    TDAParams params;
    auto* src = static_cast<TDAParam*>(params.Add());
    src->SetName("src");
    src->SetDataType(db::ftInteger);
    auto* dst = static_cast<TDAParam*>(params.Add());
    dst->WriteAsInteger(5);
    dst->Assign(src);
    EXPECT_TRUE(dst->IsNull());
    EXPECT_EQ(dst->Name(), "src");
    EXPECT_EQ(dst->DataType(), db::ftInteger);
}

TEST(DAParamFields, BlobKindFollowsTheObjectAndTheType) {
    TDAParams params;
    auto* p = static_cast<TDAParam*>(params.Add());
    auto* wide = store::CreateSharedObject<store::TBlob>(true);
    wide->SetAsWideString(u"я");
    p->SetParamObject(wide);
    wide->Release();
    EXPECT_EQ(p->AsMemoRef(), wide);
    EXPECT_EQ(p->DataType(), db::ftWideMemo);

    // CreateParam with a wide memo type makes its own blob, and that blob is unicode.
    TDAParam* w = params.CreateParam(db::ftWideMemo, "w", db::ptInput);
    auto* blob = dynamic_cast<store::TBlob*>(w->GetParamObject());
    ASSERT_NE(blob, nullptr);
    EXPECT_TRUE(blob->IsUnicode());

    TDAParam* m = params.CreateParam(db::ftMemo, "m", db::ptInput);
    // A memo given the integer 5 keeps its memo type and holds the text "5".
    m->SetValue(Variant(int32_t{5}));
    EXPECT_EQ(m->AsString(), "5");
    m->SetText("txt");
    EXPECT_EQ(m->AsString(), "txt");
    EXPECT_EQ(m->DataType(), db::ftMemo);
    TDAParam* b = params.CreateParam(db::ftBlob, "b", db::ptInput);
    b->SetValue(Variant::FromBytes(rtl::TBytes{1, 0, 2}));
    EXPECT_EQ(b->AsBlobRef()->GetAsBytes(), (rtl::TBytes{1, 0, 2}));
}

// For both wide types, ANSI text is widened into a varOleStr value instead of switching the type
// to ftString.
TEST(DAParamFields, TextOfAWideParameterStaysWide) {
    TDAParams params;
    for (db::TFieldType type : {db::ftWideString, db::ftFixedWideChar}) {
        SCOPED_TRACE(static_cast<int>(type));
        auto* p = static_cast<TDAParam*>(params.Add());
        p->SetDataType(type);
        p->SetAsString(Ansi(u8"Фонд"));
        EXPECT_EQ(p->DataType(), type);
        EXPECT_EQ(p->Value().VType(), rtl::varOleStr);
        EXPECT_EQ(p->AsWideString(), u"Фонд");
    }
}
