/*
 * Tests what a TDAParam holds after each kind of typed write, and what each read then gives back.
 * It tracks the reference-counted blob that memo and blob parameters hold: when it is made, shared
 * and released. It checks what a parameter takes from other parameters, platform parameters,
 * fields, string lists and objects that save themselves to a stream. It covers lookup by name and
 * Unbind in TDAParams, and both ways of persisting parameters: TParamDesc descriptors, and the
 * streamed items handled by ReadParamData and WriteParamData. Each test makes its own fixture, so
 * its parameters go with the collection at scope end.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "data/access/DBAccess_Params.h"
#include "data/store/DAConsts.h"
#include "framework/db/DB_FieldClasses.h"
#include "framework/rtl/DateUtils.h"
#include "framework/rtl/StreamPersist.h"
#include "framework/rtl/Streams.h"
#include "framework/rtl/SysUtils.h"
#include "framework/rtl/Text.h"

using namespace daccess;
using db::TFieldType;

namespace {

// Converts a UTF-8 literal to AnsiString, so expected text has the same single-byte form the
// parameters return.
AnsiString Ansi(const char8_t* Utf8) { return rtl::UTF8ToAnsi(Utf8); }

// A collection that frees itself, and parameters made in it.
struct ParamsFixture {
    // The collection is held by value and frees its items when the fixture goes. Add casts the new
    // item to TDAParam and names it "p" unless told otherwise.
    TDAParams Params;
    TDAParam* Add(const AnsiString& Name = "p") {
        auto* p = static_cast<TDAParam*>(Params.Add());
        p->SetName(Name);
        return p;
    }
};

// Counts the Disconnect calls it hears.
class TCountingObject : public store::TSharedObject {
public:
    // Read after TDAParams::Unbind to see how often the held object was told to disconnect.
    int Disconnects = 0;
    void Disconnect() override { ++Disconnects; }
};

// Frees a platform object made without an owner when the scope ends. Tests pass Ptr where a raw
// TField* is needed.
template <class T>
struct Owned {
    T* Ptr;
    explicit Owned(T* P) : Ptr(P) {}
    ~Owned() { rtl::TObject::Free(Ptr); }
    T* operator->() const { return Ptr; }
};

}  // namespace

TEST(DAParam, TypedWritesAndReads) {
    const AnsiString cyr = Ansi(u8"Опись №5");
    const WideString wcyr = u"Фонд 12";
    const rtl::TDateTime day = rtl::EncodeDate(2024, 3, 5);
    const rtl::TDateTime moment = day + rtl::EncodeTime(14, 30, 0, 0);
    struct Case {
        const char* what;
        std::function<void(TDAParam&)> write;
        TFieldType type;
        bool null;
        AnsiString text;
    };
    // Each case gives a write, the type it must leave, whether it is null, and the AsString text.
    // AsWideString must be that same text widened. An empty memo counts as null, not as empty
    // text.
    const std::vector<Case> cases = {
        {"ansi text", [&](TDAParam& p) { p.SetAsString(cyr); }, db::ftString, false, cyr},
        {"wide text", [&](TDAParam& p) { p.SetAsWideString(wcyr); }, db::ftWideString, false, rtl::WideToAnsi(wcyr)},
        {"integer", [](TDAParam& p) { p.WriteAsInteger(-42); }, db::ftInteger, false, "-42"},
        {"large", [](TDAParam& p) { p.SetAsLargeInt(5000000000LL); }, db::ftLargeint, false, "5000000000"},
        {"small", [](TDAParam& p) { p.SetAsSmallInt(-7); }, db::ftSmallint, false, "-7"},
        {"word", [](TDAParam& p) { p.SetAsWord(65535); }, db::ftWord, false, "65535"},
        {"float", [](TDAParam& p) { p.SetAsFloat(2.5); }, db::ftFloat, false, "2,5"},
        {"date", [&](TDAParam& p) { p.SetAsDate(day); }, db::ftDate, false, "05.03.2024"},
        // A date-and-time value reads as its date; the value keeps the time.
        {"date and time", [&](TDAParam& p) { p.SetAsDateTime(moment); }, db::ftDateTime, false, "05.03.2024"},
        {"memo", [&](TDAParam& p) { p.SetAsMemo(cyr); }, db::ftMemo, false, cyr},
        {"blob",
         [](TDAParam& p) {
             // The zero byte inside must not cut the value: all three bytes come back from
             // AsString.
             p.SetAsBlob({'a', 0, 'b'});
         },
         db::ftBlob, false, AnsiString("a\0b", 3)},
        {"null integer",
         [](TDAParam& p) {
             // The type is set first, so the null that follows keeps ftInteger instead of leaving
             // the type unknown.
             p.SetDataType(db::ftInteger);
             p.SetValue(Variant::Null());
         },
         db::ftInteger, true, ""},
        {"empty memo", [](TDAParam& p) { p.SetAsMemo(""); }, db::ftMemo, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParamsFixture f;
        TDAParam* p = f.Add();
        p->SetBound(false);
        c.write(*p);
        EXPECT_EQ(p->DataType(), c.type);
        EXPECT_EQ(p->IsNull(), c.null);
        EXPECT_EQ(p->AsString(), c.text);
        EXPECT_EQ(p->AsWideString(), rtl::AnsiToWide(c.text));
        EXPECT_TRUE(p->Bound());
        EXPECT_EQ(p->Value().IsNull(), c.null);
    }
}

// Numeric reads of a memo parse its text: "123" gives 123 as int, int64 and double. After Clear a
// null reads as 0, not as an error.
TEST(DAParam, NumericReadsOfTextAndNull) {
    ParamsFixture f;
    TDAParam* p = f.Add();
    p->SetAsMemo("123");
    EXPECT_EQ(p->AsInteger(), 123);
    EXPECT_EQ(p->AsLargeInt(), 123);
    EXPECT_DOUBLE_EQ(p->AsFloat(), 123.0);
    p->Clear();
    EXPECT_TRUE(p->IsNull());
    EXPECT_EQ(p->AsInteger(), 0);
    EXPECT_EQ(p->AsLargeInt(), 0);
    p->SetAsLargeInt(int64_t{1} << 40);
    // 2^40 is 1099511627776, past the 32-bit range, so AsInteger must throw rather than return a
    // truncated number.
    EXPECT_THROW(p->AsInteger(), rtl::Exception);  // never cut to 32 bits
}

// Setting the type alone makes an empty unicode blob. The euro sign shows the wide text kept
// whole, while AsString gives its WideToAnsi form.
TEST(DAParam, WideMemoHoldsWideTextAndGivesSingleByteForm) {
    ParamsFixture f;
    TDAParam* p = f.Add();
    p->SetDataType(db::ftWideMemo);
    ASSERT_NE(p->AsMemoRef(), nullptr);
    EXPECT_TRUE(p->AsMemoRef()->IsUnicode());
    p->SetAsWideString(u"Акт \u20AC");
    EXPECT_EQ(p->AsWideString(), u"Акт \u20AC");
    EXPECT_EQ(p->AsString(), rtl::WideToAnsi(u"Акт \u20AC"));
    EXPECT_EQ(p->Value().VType(), rtl::varOleStr);
}

TEST(DAParam, TypeChangesCreateAndReleaseTheBlob) {
    ParamsFixture f;
    TDAParam* p = f.Add();
    p->SetAsMemo("text");
    store::TBlob* blob = p->AsMemoRef();
    // The extra reference makes the count 2: one held by the parameter, one by the test.
    blob->AddRef();  // watch it outlive the parameter's reference
    ASSERT_EQ(blob->RefCount(), 2);

    p->SetDataType(db::ftInteger);
    EXPECT_EQ(blob->RefCount(), 1);
    EXPECT_EQ(p->GetParamObject(), nullptr);
    blob->Release();

    // Switching back to memo makes a fresh blob, empty and null, instead of reusing the old one.
    p->SetDataType(db::ftMemo);
    ASSERT_NE(p->GetParamObject(), nullptr);
    EXPECT_TRUE(p->IsNull());
    EXPECT_EQ(p->AsString(), "");

    // Every typed write of another type lets the blob go as well.
    p->SetAsMemo("x");
    blob = p->AsMemoRef();
    blob->AddRef();
    // A typed integer write lets the blob go just as a type change does; the count falls from 2 to
    // 1.
    p->WriteAsInteger(3);
    EXPECT_EQ(blob->RefCount(), 1);
    EXPECT_EQ(p->AsInteger(), 3);
    blob->Release();
}

// Changing memo to string keeps the text. Changing it to integer drops text that is not a number
// and leaves the parameter null.
TEST(DAParam, MemoTextSurvivesChangeToString) {
    ParamsFixture f;
    TDAParam* p = f.Add();
    p->SetAsMemo(Ansi(u8"Дело"));
    p->SetDataType(db::ftString);
    EXPECT_EQ(p->AsString(), Ansi(u8"Дело"));
    p->SetAsMemo("abc");
    p->SetDataType(db::ftInteger);  // text that is no number is dropped, never the marker
    EXPECT_TRUE(p->IsNull());

    // Plain values are converted as the platform converts them.
    p->WriteAsInteger(5);
    p->SetDataType(db::ftString);
    EXPECT_EQ(p->AsString(), "5");
    p->SetDataType(db::ftFloat);
    EXPECT_DOUBLE_EQ(p->AsFloat(), 5.0);
}

// The ref accessors give an untyped parameter a type: AsMemoRef makes it ftMemo with a blob, and
// AsBlobRef makes it ftBlob. A parameter typed as integer gets nullptr and keeps its type.
TEST(DAParam, RefAccessorsTypeUntypedParameters) {
    ParamsFixture f;
    TDAParam* memo = f.Add("m");
    store::TBlob* b = memo->AsMemoRef();
    EXPECT_EQ(memo->DataType(), db::ftMemo);
    ASSERT_NE(b, nullptr);

    TDAParam* blob = f.Add("b");
    EXPECT_NE(blob->AsBlobRef(), nullptr);
    EXPECT_EQ(blob->DataType(), db::ftBlob);

    TDAParam* typed = f.Add("i");
    typed->WriteAsInteger(1);
    EXPECT_EQ(typed->AsBlobRef(), nullptr);

    // The blob starts with one reference, the test's own. Taking it through SetAsMemoRef adds the
    // parameter's reference, and its unicode flag makes the type ftWideMemo.
    store::TBlob* wide = store::CreateSharedObject<store::TBlob>(true);
    wide->SetAsWideString(u"я");
    TDAParam* w = f.Add("w");
    w->SetAsMemoRef(wide);
    EXPECT_EQ(w->DataType(), db::ftWideMemo);
    EXPECT_EQ(w->AsMemoRef(), wide);
    EXPECT_EQ(wide->RefCount(), 2);
    w->SetAsMemoRef(wide);  // the blob held now, given again
    EXPECT_EQ(wide->RefCount(), 2);
    w->SetAsBlobRef(wide);
    EXPECT_EQ(w->DataType(), db::ftBlob);
    EXPECT_EQ(wide->RefCount(), 2);
    EXPECT_FALSE(w->IsNull());
    // After this Release the parameter's reference is the only one, and the value still reads.
    wide->Release();
    EXPECT_EQ(w->AsWideString(), u"я");
}

// Assign copies name, size and national flag, and shares the blob itself: the count becomes 2 and
// IsEqual holds.
TEST(DAParam, AssignSharesTheBlobAndWritesStayApart) {
    ParamsFixture f;
    TDAParam* a = f.Add("a");
    TDAParam* b = f.Add("b");
    a->SetAsMemo(Ansi(u8"Акт"));
    a->SetSize(10);
    a->SetNational(true);
    b->Assign(a);
    EXPECT_EQ(b->Name(), "a");
    EXPECT_EQ(b->GetParamObject(), a->GetParamObject());
    EXPECT_EQ(a->AsMemoRef()->RefCount(), 2);
    EXPECT_EQ(b->Size(), 10);
    EXPECT_TRUE(b->National());
    EXPECT_TRUE(b->IsEqual(a));

    // A write to b gives b a value of its own, so a keeps its text and the two no longer compare
    // equal.
    b->SetAsString("new");
    EXPECT_EQ(a->AsString(), Ansi(u8"Акт"));
    EXPECT_EQ(b->AsString(), "new");
    EXPECT_FALSE(b->IsEqual(a));

    b->Assign(a);
    // Clear on b empties only b. The blob a shares with it keeps its text.
    b->Clear();
    EXPECT_EQ(a->AsString(), Ansi(u8"Акт"));
    EXPECT_TRUE(b->IsNull());

    b->Assign(a);
    // Deleting a removes its reference, and b's reference alone keeps the text readable.
    delete a;  // freeing one holder keeps the other's value
    EXPECT_EQ(b->AsString(), Ansi(u8"Акт"));
    EXPECT_EQ(b->AsMemoRef()->RefCount(), 1);
}

// A platform db::TParam holding a memo hands over its type, name, direction and text. The text
// ends up in a blob of the TDAParam.
TEST(DAParam, AssignFromPlatformParamAndStrings) {
    db::TParams plain;
    auto* src = static_cast<db::TParam*>(plain.Add());
    src->SetName("src");
    src->SetParamType(db::ptInput);
    src->SetAsMemo(Ansi(u8"Опись"));

    ParamsFixture f;
    TDAParam* p = f.Add();
    p->Assign(src);
    EXPECT_EQ(p->DataType(), db::ftMemo);
    EXPECT_EQ(p->Name(), "src");
    EXPECT_EQ(p->ParamType(), db::ptInput);
    EXPECT_EQ(p->AsString(), Ansi(u8"Опись"));
    ASSERT_NE(p->AsMemoRef(), nullptr);
    EXPECT_EQ(p->AsMemoRef()->GetAsAnsiString(), Ansi(u8"Опись"));

    // A string list turns the parameter into a memo holding the list's whole text, line breaks
    // included.
    rtl::TStringList lines;
    lines.SetText("one\r\ntwo\r\n");
    p->Assign(&lines);
    EXPECT_EQ(p->DataType(), db::ftMemo);
    EXPECT_EQ(p->AsString(), lines.Text());
}

// Cases: a fixed string field of size 5 gives ftFixedChar; a memo field of size 300 gives
// ftString; a memo field left at its default size gives ftMemo; a wide memo field of size 256
// gives ftWideString; a null into a memo gives a null ftMemo.
TEST(DAParam, AssignFieldValueChoosesTypeFromField) {
    Owned<db::TStringField> fixed(rtl::Create<db::TStringField>(nullptr));
    fixed->SetSize(5);
    fixed->SetFixedChar(true);
    Owned<db::TMemoField> longMemo(rtl::Create<db::TMemoField>(nullptr));
    longMemo->SetSize(300);
    Owned<db::TMemoField> memo(rtl::Create<db::TMemoField>(nullptr));
    Owned<db::TWideMemoField> wideMemo(rtl::Create<db::TWideMemoField>(nullptr));
    wideMemo->SetSize(256);
    struct Case {
        db::TField* field;
        Variant value;
        TFieldType type;
        AnsiString text;
    };
    const std::vector<Case> cases = {
        {fixed.Ptr, Variant(AnsiString("ab")), db::ftFixedChar, "ab"},
        {longMemo.Ptr, Variant(Ansi(u8"длинный")), db::ftString, Ansi(u8"длинный")},
        {memo.Ptr, Variant(AnsiString("short")), db::ftMemo, "short"},
        {wideMemo.Ptr, Variant(WideString(u"ш")), db::ftWideString, Ansi(u8"ш")},
        {memo.Ptr, Variant::Null(), db::ftMemo, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        ParamsFixture f;
        TDAParam* p = f.Add();
        // Each case starts from an "old" memo, to show the earlier blob value is replaced.
        p->SetAsMemo("old");
        p->AssignFieldValue(c.field, c.value);
        EXPECT_EQ(p->DataType(), c.type);
        EXPECT_EQ(p->AsString(), c.text);
        EXPECT_EQ(p->IsNull(), c.value.IsNull());
    }
}

TEST(DAParam, LoadFromStream) {
    ParamsFixture f;
    TDAParam* p = f.Add();
    rtl::TMemoryStream stream;
    const AnsiString text = Ansi(u8"из потока");
    stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
    // The stream's bytes become the memo text and set the type to ftMemo.
    p->LoadFromStream(stream, db::ftMemo);
    EXPECT_EQ(p->DataType(), db::ftMemo);
    EXPECT_EQ(p->AsString(), text);

    // Refused types leave the parameter as it was.
    try {
        p->LoadFromStream(stream, db::ftInteger);
        FAIL() << "no error";
    } catch (const db::EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Data type is not supported");
    }
    EXPECT_THROW(p->LoadFromStream(stream, db::ftOraBlob), rtl::EAssertionFailed);
    EXPECT_EQ(p->DataType(), db::ftMemo);
    EXPECT_EQ(p->AsString(), text);
}

// Saves its text into a stream as a picture or a document would.
class TPersistedText : public rtl::TPersistent, public rtl::IStreamPersist {
public:
    // LoadFromStream reads everything from the current position to the end, and SaveToStream
    // writes Text as raw bytes with no length prefix.
    AnsiString Text;
    void LoadFromStream(rtl::TStream& Stream) override {
        Text.resize(static_cast<size_t>(Stream.Size() - Stream.Position()));
        Stream.ReadBuffer(Text.data(), static_cast<int64_t>(Text.size()));
    }
    void SaveToStream(rtl::TStream& Stream) override {
        Stream.WriteBuffer(Text.data(), static_cast<int64_t>(Text.size()));
    }
};

// For blob and memo types, Assign gets the object's saved bytes, and the type the parameter had is
// kept.
TEST(DAParam, AssignFromAnObjectThatSavesItselfToAStream) {
    TPersistedText source;
    source.Text = Ansi(u8"текст документа");
    ParamsFixture f;
    TDAParam* p = f.Add();
    for (TFieldType t : {db::ftBlob, db::ftMemo}) {
        p->SetDataType(t);
        p->Assign(&source);
        EXPECT_EQ(p->DataType(), t);
        EXPECT_EQ(p->AsString(), source.Text);
    }
    // Another type is refused and the parameter keeps its value.
    p->SetAsInteger(7);
    // The parameter is typed as integer now, so the object is refused and the 7 is kept.
    try {
        p->Assign(&source);
        FAIL() << "no error";
    } catch (const db::EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Data type is not supported");
    }
    EXPECT_EQ(p->AsInteger(), 7);
}

TEST(DAParam, DateTextKeepsTheValuesTime) {
    // The scoped format settings fix the date text expected below, so the checks do not depend on
    // the machine's locale.
    rtl::TScopedFormatSettings russian;
    ParamsFixture f;
    TDAParam* p = f.Add();
    const rtl::TDateTime moment = rtl::EncodeDate(2024, 3, 5) + rtl::EncodeTime(14, 30, 0, 0);
    p->SetAsDateTime(moment);
    // AsString and AsWideString show only the date, while AsDateTime and the Variant keep the
    // 14:30 time part.
    EXPECT_EQ(p->AsString(), "05.03.2024");
    EXPECT_EQ(p->AsWideString(), u"05.03.2024");
    EXPECT_DOUBLE_EQ(p->AsDateTime(), moment);
    EXPECT_DOUBLE_EQ(p->Value().AsDouble(), moment);
}

TEST(DAParam, ObjectMarkerNeverShowsAsValue) {
    ParamsFixture f;
    TDAParam* p = f.Add();
    auto* obj = store::CreateSharedObject<TCountingObject>();
    // An object given to an untyped parameter holds a second reference and makes the parameter
    // non-null, but the type stays ftUnknown.
    p->SetParamObject(obj);  // untyped: the type stays unknown
    EXPECT_EQ(p->DataType(), db::ftUnknown);
    EXPECT_FALSE(p->IsNull());
    EXPECT_EQ(obj->RefCount(), 2);
    // A typed string write drops the object, bringing the count back to 1, and AsString shows only
    // the new text.
    p->SetAsString("plain");
    EXPECT_EQ(obj->RefCount(), 1);  // a typed write lets it go
    EXPECT_EQ(p->AsString(), "plain");
    obj->Release();
}

TEST(DAParams, LookupCreationAndBinding) {
    ParamsFixture f;
    // CreateParam with ftMemo makes the blob at once. Lookup ignores case, so "ID" finds "id" and
    // "note" finds "Note".
    TDAParam* id = f.Params.CreateParam(db::ftInteger, "id", db::ptInput);
    TDAParam* note = f.Params.CreateParam(db::ftMemo, "Note", db::ptInput);
    EXPECT_NE(note->GetParamObject(), nullptr);
    EXPECT_EQ(f.Params.ParamByName("ID"), id);
    EXPECT_EQ(f.Params.FindParam("note"), note);
    EXPECT_EQ(f.Params.FindParam("none"), nullptr);
    try {
        // FindParam returns nullptr for a missing name, while ParamByName raises with the message
        // checked below.
        f.Params.ParamByName("none");
        FAIL() << "no error";
    } catch (const db::EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Parameter 'none' not found");
    }

    // Renaming a parameter while the mode is pbWatched switches the collection to pbByName.
    f.Params.SetParamsChangeType(pbWatched);
    id->SetName("key");
    EXPECT_EQ(f.Params.ParamsChangeType(), pbByName);

    // The object is released first, so the parameter's reference is the only one. Unbind then
    // calls Disconnect exactly once.
    auto* obj = store::CreateSharedObject<TCountingObject>();
    note->SetParamObject(obj);
    obj->Release();
    f.Params.Unbind();
    EXPECT_EQ(obj->Disconnects, 1);
}

// IsEqual compares the memo texts rather than blob identity: "one" against "two" differs, equal
// text matches. A size of 4 on one side is enough to differ again.
TEST(DAParams, IsEqualComparesBlobContents) {
    ParamsFixture a, b;
    a.Add("m")->SetAsMemo("one");
    b.Add("m")->SetAsMemo("two");
    EXPECT_FALSE(a.Params.IsEqual(&b.Params));
    b.Params.Items(0)->SetAsMemo("one");
    EXPECT_TRUE(a.Params.IsEqual(&b.Params));
    b.Params.Items(0)->SetSize(4);
    EXPECT_FALSE(a.Params.IsEqual(&b.Params));
}

TEST(DAParamDescs, WriteAndReadBack) {
    const store::TFieldTypeMap& map = store::TFieldTypeMap::Instance();
    ParamsFixture f;
    TDAParam* name = f.Params.CreateParam(db::ftString, "name", db::ptInput);
    name->SetAsString(Ansi(u8"Фонд"));
    name->SetNational(true);
    name->SetSubDataType(7);
    f.Params.CreateParam(db::ftString, "res", db::ptOutput);
    TDAParam* when = f.Params.CreateParam(db::ftDate, "d", db::ptInput);
    when->SetAsDate(rtl::EncodeDate(2024, 1, 2) + 0.75);
    TDAParam* memo = f.Params.CreateParam(db::ftMemo, "m", db::ptInput);
    memo->SetAsMemo("a\r\nb");

    TParamDescOptions options;
    // DefaultSize is the size an output string with no value gets; the null "res" descriptor shows
    // 8000.
    options.DefaultSize = 8000;
    std::vector<std::unique_ptr<TParamDesc>> descs;
    for (int i = 0; i < f.Params.Count(); ++i) {
        descs.push_back(std::make_unique<TParamDesc>());
        WriteParamDesc(*f.Params.Items(i), *descs.back(), map, options);
        WriteParamValue(*f.Params.Items(i), *descs.back(), options);
    }
    EXPECT_EQ(descs[0]->GetName(), "name");
    EXPECT_EQ(descs[0]->GetSize(), 4);  // an input string takes its value's length
    EXPECT_TRUE(descs[0]->GetNational());
    EXPECT_EQ(descs[0]->GetSubDataType(), 7);
    EXPECT_EQ(descs[0]->GetParamType(), db::ptInput);
    EXPECT_EQ(descs[0]->GetValue().AsAnsiString(), Ansi(u8"Фонд"));
    EXPECT_EQ(descs[1]->GetSize(), 8000);
    EXPECT_TRUE(descs[1]->GetNull());
    EXPECT_DOUBLE_EQ(descs[2]->GetValue().AsDateTime(), rtl::EncodeDate(2024, 1, 2));
    // The memo's descriptor carries the parameter's own blob object, not a copy.
    EXPECT_EQ(descs[3]->GetObject(), memo->GetParamObject());
    EXPECT_FALSE(descs[3]->GetNull());

    ParamsFixture back;
    for (auto& d : descs) {
        TDAParam* p = back.Add();
        // Each descriptor is read back with ReadParamDesc then ReadParamValue. Name, type and
        // direction come back, and the memo shares the original blob.
        ReadParamDesc(*p, *d, map);
        ReadParamValue(*p, *d);
    }
    for (int i = 0; i < f.Params.Count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back.Params.Items(i)->Name(), f.Params.Items(i)->Name());
        EXPECT_EQ(back.Params.Items(i)->DataType(), f.Params.Items(i)->DataType());
        EXPECT_EQ(back.Params.Items(i)->ParamType(), f.Params.Items(i)->ParamType());
    }
    EXPECT_EQ(back.Params.Items(0)->AsString(), Ansi(u8"Фонд"));
    EXPECT_EQ(back.Params.Items(3)->AsString(), "a\r\nb");
    EXPECT_EQ(back.Params.Items(3)->GetParamObject(), memo->GetParamObject());
}

TEST(DAParamDescs, ConvertEOLLeavesSharedHolderIntact) {
    ParamsFixture f;
    TDAParam* memo = f.Params.CreateParam(db::ftMemo, "m", db::ptInput);
    store::TBlob* record = store::CreateSharedObject<store::TBlob>();
    record->SetAsAnsiString("a\r\nb");
    memo->SetAsMemoRef(record);
    TParamDescOptions options;
    options.ConvertEOL = true;
    TParamDesc desc;
    WriteParamDesc(*memo, desc, store::TFieldTypeMap::Instance(), options);
    WriteParamValue(*memo, desc, options);
    // With ConvertEOL the parameter ends up holding "a\nb", while the shared blob still has
    // "a\r\nb". So the parameter now holds a different object, and that object is the one in the
    // descriptor.
    EXPECT_EQ(record->GetAsAnsiString(), "a\r\nb");
    EXPECT_EQ(memo->AsString(), "a\nb");
    EXPECT_EQ(desc.GetObject(), memo->GetParamObject());
    // Reading the value back with true restores the CRLF line break.
    ReadParamValue(*memo, desc, true);
    EXPECT_EQ(memo->AsString(), "a\r\nb");
    record->Release();
}

TEST(DAParamData, RoundTripWithExtendedTypeAndUnboundItems) {
    // This type is written as ExtDataType with no DataType entry. Being unbound, its item also
    // carries no Value.
    const auto extType = static_cast<TFieldType>(50);
    ParamsFixture f;
    TDAParam* id = f.Params.CreateParam(db::ftInteger, "id", db::ptInput);
    id->WriteAsInteger(17);
    TDAParam* ext = f.Params.CreateParam(extType, "ext", db::ptInput);
    ext->SetSize(12);
    ext->SetBound(false);
    TDAParam* note = f.Params.CreateParam(db::ftMemo, "note", db::ptUnknown);
    note->SetAsMemo(Ansi(u8"Примечание"));

    // An empty collection with nothing to compare needs no writing, but a filled one does.
    EXPECT_FALSE(ParamDataNeedsWriting(TDAParams(), nullptr));
    EXPECT_TRUE(ParamDataNeedsWriting(f.Params, nullptr));

    const std::vector<TStreamedItem> items = WriteParamData(f.Params);
    ASSERT_EQ(items.size(), 3u);
    auto has = [](const TStreamedItem& item, const char* name) {
        for (const TStreamedProperty& prop : item)
            if (prop.Name == name) return true;
        return false;
    };
    EXPECT_EQ(items[0][0].Name, "DataType");
    EXPECT_EQ(items[0][0].Value.AsAnsiString(), "ftInteger");
    EXPECT_FALSE(has(items[1], "DataType"));
    EXPECT_TRUE(has(items[1], "ExtDataType"));
    EXPECT_FALSE(has(items[1], "Value"));

    ParamsFixture loaded;
    ReadParamData(loaded.Params, items);
    ASSERT_EQ(loaded.Params.Count(), 3);
    EXPECT_EQ(loaded.Params.Items(1)->DataType(), extType);
    EXPECT_EQ(loaded.Params.Items(1)->Size(), 12);
    EXPECT_FALSE(loaded.Params.Items(1)->Bound());
    EXPECT_EQ(loaded.Params.Items(0)->AsInteger(), 17);
    EXPECT_EQ(loaded.Params.Items(2)->AsString(), Ansi(u8"Примечание"));
    // After the round trip the loaded collection equals the source, so comparing it with f.Params
    // leaves nothing to write.
    EXPECT_TRUE(loaded.Params.IsEqual(&f.Params));
    EXPECT_FALSE(ParamDataNeedsWriting(loaded.Params, &f.Params));
}

TEST(DAParamData, DesignTimeItemAndBadInput) {
    ParamsFixture f;
    // A design-time item with type ftUnknown and a name loads as a parameter with no type.
    ReadParamData(f.Params, {{{"DataType", Variant(AnsiString("ftUnknown"))}, {"Name", Variant(AnsiString("id"))}}});
    ASSERT_EQ(f.Params.Count(), 1);
    EXPECT_EQ(f.Params.Items(0)->Name(), "id");
    EXPECT_EQ(f.Params.Items(0)->DataType(), db::ftUnknown);

    // Bad inputs: an unknown type name, an unknown direction, an unknown property, and a
    // non-numeric size in the second item.
    const std::vector<std::vector<TStreamedItem>> bad = {
        {{{"DataType", Variant(AnsiString("ftNothing"))}}},
        {{{"ParamType", Variant(AnsiString("ptSideways"))}}},
        {{{"Colour", Variant(1)}}},
        {{{"Name", Variant(AnsiString("ok"))}}, {{"Size", Variant(AnsiString("big"))}}},
    };
    // Each bad input raises EReadError and leaves the collection with its one "id" item. In the
    // last case the "ok" item read before the error is not kept either.
    for (const auto& items : bad) {
        EXPECT_THROW(ReadParamData(f.Params, items), rtl::EReadError);
        ASSERT_EQ(f.Params.Count(), 1);
        EXPECT_EQ(f.Params.Items(0)->Name(), "id");
    }
}
