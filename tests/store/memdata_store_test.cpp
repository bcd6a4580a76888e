// Field values of the record store: external forms, variants, nulls, trimming and blobs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "data/store/DAConsts.h"
#include "framework/rtl/DateUtils.h"
#include "framework/rtl/SysUtils.h"
#include "framework/rtl/Text.h"
#include "tests/store/memdata_store_fixture.h"

using namespace storetest;
using rtl::Variant;

namespace {

// Builds one column of each kind the value tests need. Each entry gives the name, storage type and
// slot size. Where given, it then adds the character length (S keeps ten characters, so longer
// text is cut to ten), a flag that puts FS and FXS under TrimFixedChar instead of TrimVarChar, and
// the scale F rounds to (two digits, so 2/3 is kept as 0.67).
std::vector<TColumn> AllColumns() {
    return {
        {u"I8", mdtInt8, 1},
        {u"I16", mdtInt16, 2},
        {u"I32", mdtInt32, 4},
        {u"I64", mdtInt64, 8},
        {u"U16", mdtUInt16, 2},
        {u"U32", mdtUInt32, 4},
        {u"F", mdtFloat, 8, 0, false, 2},
        {u"B", mdtBoolean, 2},
        {u"S", mdtString, 11, 10},
        {u"XS", mdtExtString, 8, 10},
        {u"W", mdtWideString, 22, 10},
        {u"XW", mdtExtWideString, 8, 10},
        {u"D", mdtDate, 8},
        {u"T", mdtTime, 8},
        {u"DT", mdtDateTime, 8},
        {u"BCD", mdtBCD, 8},
        {u"M", mdtMemo, 8},
        {u"BL", mdtBlob, 8},
        {u"V", mdtVariant, 8},
        {u"U8", mdtUInt8, 1},
        {u"FS", mdtString, 11, 10, true},
        {u"FXS", mdtExtString, 8, 10, true},
    };
}

// Fixture that gives every test a freshly opened store with all the columns above, so field
// numbers and record buffers are valid from the start and no state carries between tests.
class StoreValues : public ::testing::Test {
protected:
    StoreValues() : data(AllColumns()) { data.OpenStore(); }
    // Returns the field number that every Put/Get call takes, numbered from 1. The name must
    // exist, since the lookup result is dereferenced.
    int No(const char16_t* name) { return data.FieldByName(name)->FieldNo; }
    TTestStore data;
};

// Writes each variant into its field of one buffer and reads it back, checking both the variant
// type and the value. The expected column shows what each slot does to a value: 200 comes back
// typed as an unsigned byte, 2.6 is rounded to 3 in a 32-bit field, the text "-42" is parsed, and
// thirteen characters are cut to the ten S holds.
TEST_F(StoreValues, VariantsRoundTripThroughEveryType) {
    const double when = rtl::EncodeDateTime(2014, 2, 1, 13, 45, 30, 250);
    struct Case {
        const char16_t* field;
        Variant in;
        Variant expected;
    } cases[] = {
        {u"I8", Variant(static_cast<signed char>(-7)), Variant(static_cast<signed char>(-7))},
        {u"U8", Variant(200), Variant(static_cast<unsigned char>(200))},
        {u"I16", Variant(static_cast<short>(-300)), Variant(static_cast<short>(-300))},
        {u"I32", Variant(123456), Variant(123456)},
        {u"I32", Variant(2.6), Variant(3)},
        {u"I32", Variant("-42"), Variant(-42)},
        {u"I64", Variant(static_cast<int64_t>(1) << 40), Variant(static_cast<int64_t>(1) << 40)},
        {u"U16", Variant(65535), Variant(static_cast<unsigned short>(65535))},
        {u"U32", Variant(4000000000u), Variant(4000000000u)},
        {u"F", Variant(1.25), Variant(1.25)},
        {u"B", Variant(true), Variant(true)},
        {u"S", Variant("abc"), Variant("abc")},
        {u"S", Variant("0123456789XYZ"), Variant("0123456789")},
        {u"XS", Variant("heap text"), Variant("heap text")},
        {u"W", Variant(u"wide"), Variant(u"wide")},
        {u"XW", Variant(u"ext wide"), Variant(u"ext wide")},
        {u"DT", Variant::FromDate(when), Variant::FromDate(when)},
        {u"D", Variant::FromDate(std::floor(when)), Variant::FromDate(std::floor(when))},
        {u"T", Variant::FromDate(0.25), Variant::FromDate(0.25)},
        {u"BCD", Variant(rtl::Currency::FromScaled(12345)), Variant(rtl::Currency::FromScaled(12345))},
        {u"M", Variant("memo text"), Variant("memo text")},
        {u"V", Variant(u"any"), Variant(u"any")},
    };
    // One record buffer serves every case, so each write replaces the same field's earlier value.
    // Heap values (extended text, memo, variant) stay in the buffer until the release after the
    // loop.
    TBuf buf(data);
    for (const Case& c : cases) {
        SCOPED_TRACE(rtl::WideToAnsi(c.field));
        data.PutFieldAsVariant(No(c.field), buf.get(), c.in);
        Variant out = data.GetFieldValue(No(c.field), buf.get());
        EXPECT_EQ(out.VType(), c.expected.VType());
        EXPECT_TRUE(rtl::VarSameValue(out, c.expected)) << rtl::VarToStr(out);
    }
    // Releases the heap values that the extended-text, memo and variant cases left in the buffer.
    data.FreeComplexFields(buf.get(), true);
}

// A date-time field read as a variant must give back the stored moment, and date and time fields
// their date and time parts, however the value was written.
TEST_F(StoreValues, DateVariantsComeFromTheStoredValue) {
    // Half past six in the morning: the time part expected from T is 6.5/24, about 0.2708, and D
    // expects the whole-day part alone.
    const double when = rtl::EncodeDateTime(1995, 7, 14, 6, 30, 0, 0);
    TBuf buf(data);
    struct Case {
        const char16_t* field;
        double expected;
    } cases[] = {{u"DT", when}, {u"D", std::floor(when)}, {u"T", when - std::floor(when)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(rtl::WideToAnsi(c.field));
        // The same full moment goes into each field; each slot keeps only its own part.
        data.PutFieldAsVariant(No(c.field), buf.get(), Variant::FromDate(when));
        Variant v = data.GetFieldValue(No(c.field), buf.get());
        EXPECT_EQ(v.VType(), rtl::varDate);
        EXPECT_NEAR(v.AsDouble(), c.expected, 1e-8);
    }
}

// Checks the external forms GetField gives for date, time and date-time slots: a day number,
// milliseconds since midnight and total milliseconds. Each must match the time-stamp conversion of
// the same moment.
TEST_F(StoreValues, ExternalDateFormsFollowTheTimeStamp) {
    const double when = rtl::EncodeDateTime(2000, 1, 2, 0, 0, 1, 500);
    TBuf buf(data);
    for (const char16_t* f : {u"D", u"T", u"DT"}) data.PutFieldAsVariant(No(f), buf.get(), Variant::FromDate(when));
    // Starts true so the check below proves GetField cleared it.
    bool blank = true;
    int32_t day = 0, ms = 0;
    double msecs = 0;
    data.GetField(No(u"D"), buf.get(), &day, blank);
    EXPECT_FALSE(blank);
    EXPECT_EQ(day, rtl::DateTimeToTimeStamp(when).Date);
    data.GetField(No(u"T"), buf.get(), &ms, blank);
    // 0:00:01.500 gives 1 s * 1000 + 500 = 1500 ms past midnight.
    EXPECT_EQ(ms, 1500);
    data.GetField(No(u"DT"), buf.get(), &msecs, blank);
    EXPECT_EQ(msecs, static_cast<double>(rtl::TimeStampToMSecs(rtl::DateTimeToTimeStamp(when))));
    // And back: the external form written is the moment read.
    data.PutField(No(u"DT"), buf.get(), &msecs);
    EXPECT_NEAR(data.GetFieldValue(No(u"DT"), buf.get()).AsDouble(), when, 1e-8);
    int32_t badDay = 0;
    // A day number of zero is refused by the date slot with EConvertError rather than stored.
    EXPECT_THROW(data.PutField(No(u"D"), buf.get(), &badDay), rtl::EConvertError);
}

// Values that do not fit the slot are refused instead of being cut to its width.
TEST_F(StoreValues, NarrowingConversionsAreRefused) {
    struct Case {
        const char16_t* field;
        Variant value;
    } cases[] = {
        {u"I8", Variant(200)},
        {u"U8", Variant(-1)},
        {u"U8", Variant(256)},
        {u"I16", Variant(40000)},
        {u"U16", Variant(-1)},
        {u"U16", Variant(70000)},
        {u"I32", Variant(static_cast<int64_t>(3000000000LL))},
        {u"I32", Variant(1e12)},
    };
    // Each case lies outside its slot's range: 200 is above a signed byte's 127, -1 and 256 are
    // outside an unsigned byte, 40000 is above 32767, -1 and 70000 are outside 0..65535, and three
    // billion or 1e12 is beyond a 32-bit integer.
    TBuf buf(data);
    // A known value is stored first, so the check after the loop proves that the refused writes
    // left I32 untouched.
    data.PutFieldAsVariant(No(u"I32"), buf.get(), Variant(77));
    for (const Case& c : cases) {
        SCOPED_TRACE(rtl::WideToAnsi(c.field));
        EXPECT_THROW(data.PutFieldAsVariant(No(c.field), buf.get(), c.value), rtl::EConvertError);
    }
    EXPECT_EQ(data.GetFieldValue(No(u"I32"), buf.get()).AsInteger(), 77);
    // 2^32 is 4294967296, one more than an unsigned 32-bit slot holds, so the external form is
    // range-checked as well.
    uint64_t big = 1ull << 32;
    EXPECT_THROW(data.PutField(No(u"U32"), buf.get(), &big), rtl::EConvertError);
}

// Some slots refuse certain variant types whatever the value: a 64-bit field refuses an int, a
// 16-bit field a double, the boolean and unsigned 32-bit fields an int, and the float field a
// boolean. All give the same message, whereas I32 accepted a double and text, and U32 accepted an
// unsigned value.
TEST_F(StoreValues, VariantTypesTheSlotDoesNotTakeAreRejected) {
    struct Case {
        const char16_t* field;
        Variant value;
    } cases[] = {
        {u"I64", Variant(5)}, {u"I16", Variant(1.5)}, {u"B", Variant(1)}, {u"U32", Variant(5)}, {u"F", Variant(true)},
    };
    TBuf buf(data);
    for (const Case& c : cases) {
        SCOPED_TRACE(rtl::WideToAnsi(c.field));
        try {
            data.PutFieldAsVariant(No(c.field), buf.get(), c.value);
            ADD_FAILURE() << "accepted";
        } catch (const rtl::EConvertError& e) {
            EXPECT_STREQ(e.what(), "Cannot convert type");
        }
    }
    // A blob field has no variant form at all, and the message names the slot's type by number.
    try {
        Variant v;
        data.GetFieldAsVariant(data.FieldByName(u"BL"), buf.get(), v);
        ADD_FAILURE() << "blob read as variant";
    } catch (const rtl::EConvertError& e) {
        EXPECT_STREQ(e.what(), "Cannot convert type 13");
    }
    data.FreeComplexFields(buf.get(), true);
}

// F has scale 2, so 2/3 is stored as 0.67. Passing true as the last argument stores the value as
// given, and an integer variant is taken by the float slot unchanged.
TEST_F(StoreValues, FloatIsRoundedToScaleUnlessAskedNotTo) {
    TBuf buf(data);
    data.PutFieldAsVariant(No(u"F"), buf.get(), Variant(2.0 / 3.0));
    EXPECT_DOUBLE_EQ(data.GetFieldValue(No(u"F"), buf.get()).AsDouble(), 0.67);
    data.PutFieldAsVariant(No(u"F"), buf.get(), Variant(2.0 / 3.0), true);
    EXPECT_DOUBLE_EQ(data.GetFieldValue(No(u"F"), buf.get()).AsDouble(), 2.0 / 3.0);
    data.PutFieldAsVariant(No(u"F"), buf.get(), Variant(7));
    EXPECT_DOUBLE_EQ(data.GetFieldValue(No(u"F"), buf.get()).AsDouble(), 7.0);
}

// Covers two settings. SetEmptyStrToNull decides whether an empty string marks S and XS null. The
// trim flags decide whether the trailing blanks of "ab   " are dropped: TrimFixedChar for the
// fixed fields FS and FXS, and TrimVarChar for S and XS.
TEST_F(StoreValues, EmptyTextAndTrailingBlanks) {
    TBuf buf(data);
    const char empty[] = "";
    for (bool toNull : {false, true}) {
        data.SetEmptyStrToNull = toNull;
        for (const char16_t* f : {u"S", u"XS"}) {
            data.PutField(No(f), buf.get(), empty);
            EXPECT_EQ(data.GetNull(No(f), buf.get()), toNull) << rtl::WideToAnsi(f);
        }
    }
    data.SetEmptyStrToNull = false;
    const char padded[] = "ab   ";
    // Ten characters plus a terminator, the width of the text fields here.
    char out[11];
    bool blank;
    struct Case {
        const char16_t* field;
        bool trimFixed, trimVar;
        const char* expected;
    } cases[] = {
        {u"FS", true, false, "ab"},     {u"FS", false, true, "ab   "}, {u"S", false, true, "ab"},
        {u"S", true, false, "ab   "},   {u"XS", false, true, "ab"},    {u"FXS", true, false, "ab"},
        {u"FXS", false, true, "ab   "},
    };
    for (const Case& c : cases) {
        data.TrimFixedChar = c.trimFixed;
        data.TrimVarChar = c.trimVar;
        // Filling with 'Z' makes a missing terminator or a leftover byte show up in the string
        // compare.
        std::memset(out, 'Z', sizeof out);
        data.PutField(No(c.field), buf.get(), padded);
        data.GetField(No(c.field), buf.get(), out, blank);
        EXPECT_STREQ(out, c.expected) << rtl::WideToAnsi(c.field);
        // The variant read must follow the same trim setting as the external form.
        EXPECT_EQ(rtl::VarToStr(data.GetFieldValue(No(c.field), buf.get())), c.expected);
    }
    data.FreeComplexFields(buf.get(), true);
}

// For single-byte text fields, FieldText and PlacedText hand out a view of the stored text, and it
// must equal what GetField copies out under either trim setting. Both report a null field as blank
// with empty text.
TEST_F(StoreValues, FieldTextIsWhatGetFieldGives) {
    TBuf buf(data);
    const char padded[] = "ab   ";
    char out[11];
    bool blank = false;
    std::string_view text;
    for (const char16_t* f : {u"S", u"FS", u"XS"}) {
        for (bool trim : {false, true}) {
            data.TrimFixedChar = data.TrimVarChar = trim;
            data.PutField(No(f), buf.get(), padded);
            data.GetField(No(f), buf.get(), out, blank);
            ASSERT_TRUE(data.FieldText(No(f), buf.get(), text, blank)) << rtl::WideToAnsi(f);
            EXPECT_FALSE(blank);
            EXPECT_EQ(text, std::string_view(out)) << rtl::WideToAnsi(f) << " trim " << trim;
            // The same text where a reader of every record finds it, from a place found once.
            TTextPlace place;
            // TextPlace finds the field's location once; PlacedText then reads it from any buffer
            // of the same layout.
            ASSERT_TRUE(data.TextPlace(No(f), place));
            // Set true so the next check proves PlacedText clears it.
            blank = true;
            ASSERT_TRUE(data.PlacedText(place, buf.get(), text, blank));
            EXPECT_FALSE(blank);
            EXPECT_EQ(text, std::string_view(out)) << rtl::WideToAnsi(f) << " trim " << trim;
            // A null pointer makes the field null.
            data.PutField(No(f), buf.get(), nullptr);
            ASSERT_TRUE(data.FieldText(No(f), buf.get(), text, blank));
            EXPECT_TRUE(blank);
            EXPECT_TRUE(text.empty());
            ASSERT_TRUE(data.PlacedText(place, buf.get(), text, blank));
            EXPECT_TRUE(blank);
            EXPECT_TRUE(text.empty());
        }
    }
    data.TrimFixedChar = data.TrimVarChar = false;
    // Not single-byte text: read through GetField.
    EXPECT_FALSE(data.FieldText(No(u"I32"), buf.get(), text, blank));
    EXPECT_FALSE(data.FieldText(No(u"M"), buf.get(), text, blank));
    EXPECT_FALSE(data.FieldText(No(u"W"), buf.get(), text, blank));
    // No place is found for these kinds either, so a reader can decide once per field which path
    // to take.
    TTextPlace place;
    for (const char16_t* f : {u"I32", u"M", u"W"}) EXPECT_FALSE(data.TextPlace(No(f), place)) << rtl::WideToAnsi(f);
    data.FreeComplexFields(buf.get(), true);
}

// A place belongs to the layout of one opening. After Close and OpenStore the old place is refused
// even though the same field exists, and only a fresh TextPlace reads the field again.
TEST_F(StoreValues, TextPlaceOfAnEarlierLayoutIsNotRead) {
    TTextPlace place;
    bool blank = false;
    std::string_view text;
    {
        TBuf buf(data);
        data.PutField(No(u"S"), buf.get(), "ab");
        ASSERT_TRUE(data.TextPlace(No(u"S"), place));
        ASSERT_TRUE(data.PlacedText(place, buf.get(), text, blank));
        // Without a buffer there is nothing to read, so PlacedText returns false instead of giving
        // text.
        EXPECT_FALSE(data.PlacedText(place, nullptr, text, blank));
    }
    // Opened again, the fields may lie elsewhere: the place must be found anew.
    data.Close();
    data.OpenStore();
    TBuf buf(data);
    data.PutField(No(u"S"), buf.get(), "ab");
    EXPECT_FALSE(data.PlacedText(place, buf.get(), text, blank));
    ASSERT_TRUE(data.TextPlace(No(u"S"), place));
    ASSERT_TRUE(data.PlacedText(place, buf.get(), text, blank));
    EXPECT_EQ(text, "ab");
}

// A fresh buffer has every field null; writing a value clears the flag and writing a null pointer
// sets it again. Field numbers run from 1 to FieldCount, so 0 or FieldCount()+1 fails an
// assertion.
TEST_F(StoreValues, NullsAndFieldNumbers) {
    TBuf buf(data);
    EXPECT_TRUE(data.GetNull(No(u"I32"), buf.get()));
    EXPECT_TRUE(data.GetFieldValue(No(u"I32"), buf.get()).IsNull());
    int v = 5;
    data.PutField(No(u"I32"), buf.get(), &v);
    EXPECT_FALSE(data.GetNull(No(u"I32"), buf.get()));
    data.PutField(No(u"I32"), buf.get(), nullptr);
    EXPECT_TRUE(data.GetNull(No(u"I32"), buf.get()));
    bool blank;
    EXPECT_THROW(data.GetField(0, buf.get(), &v, blank), rtl::EAssertionFailed);
    EXPECT_THROW(data.GetField(data.FieldCount() + 1, buf.get(), &v, blank), rtl::EAssertionFailed);
    data.FreeComplexFields(buf.get(), true);
}

// In the size and read calls, the third argument asks for UTF-16 bytes and the fourth for the
// rollback value. ReadBlob and WriteBlob take the byte count before the position, and a count of
// zero reads to the end.
TEST_F(StoreValues, BlobNullFlagAndTextForms) {
    TBuf buf(data);
    int memo = No(u"M");
    EXPECT_TRUE(data.GetNull(memo, buf.get()));
    data.GetBlob(memo, buf.get())->SetAsAnsiString("hello");
    // Contents win over a stale null flag, and the flag is corrected.
    EXPECT_FALSE(data.GetNull(memo, buf.get()));
    // Five single-byte characters are five bytes, or ten as UTF-16.
    EXPECT_EQ(data.GetBlobSize(memo, buf.get(), false, false), 5);
    EXPECT_EQ(data.GetBlobSize(memo, buf.get(), true, false), 10);
    char16_t wide[8] = {};
    EXPECT_EQ(data.ReadBlob(memo, buf.get(), true, false, wide, 0, 0), 10);
    EXPECT_EQ(std::u16string(wide), u"hello");
    // Position and count in UTF-16 bytes of single-byte contents: characters 1 and 2.
    std::memset(wide, 0, sizeof wide);
    // Count 4 comes before position 2 here, so "el" is two UTF-16 characters taken from byte
    // position 2, and the call returns 4 bytes.
    EXPECT_EQ(data.ReadBlob(memo, buf.get(), true, false, wide, 4, 2), 4);
    EXPECT_EQ(std::u16string(wide), u"el");
    const char16_t more[] = u"!!";
    // Four UTF-16 bytes at byte position 10, which is character 5 just past "hello", append two
    // characters.
    data.WriteBlob(memo, buf.get(), true, more, 4, 10);
    EXPECT_EQ(data.GetBlob(memo, buf.get())->GetAsAnsiString(), "hello!!");
    // Setting the memo null empties its blob.
    data.SetNull(memo, buf.get(), true);
    EXPECT_TRUE(data.GetBlob(memo, buf.get())->IsEmpty());
    // Only blob-type fields have a blob; asking for one on an integer field raises an exception.
    EXPECT_THROW(data.GetBlob(No(u"I32"), buf.get()), rtl::Exception);
    data.FreeComplexFields(buf.get(), true);
}

// Runs for both the memo and the binary blob. A whole 3000-character value written through a
// variant is stored compressed, yet sizes, whole reads and ranged reads all report the plain 3000
// bytes, and reading does not expand it.
TEST_F(StoreValues, MemosWrittenWholeAreKeptCompressedAndReadPlain) {
    const std::string text(3000, 'w');
    for (const char16_t* name : {u"M", u"BL"}) {
        SCOPED_TRACE(rtl::WideToAnsi(name));
        const int field = No(name);
        TBuf row(data);
        data.PutFieldAsVariant(field, row.get(), Variant(text));
        // The same blob object stays in place across the rewrites below, so its compression state
        // can be watched through this pointer.
        auto* blob = dynamic_cast<TCompressedBlob*>(data.GetBlob(field, row.get()));
        ASSERT_NE(blob, nullptr);
        EXPECT_TRUE(blob->IsCompressed());
        EXPECT_EQ(data.GetBlobSize(field, row.get(), false, false), 3000);
        EXPECT_EQ(data.GetBlobSize(field, row.get(), true, false), 6000);
        EXPECT_EQ(data.GetBlob(field, row.get())->GetAsAnsiString(), text);
        std::string back(3000, '\0');
        EXPECT_EQ(data.ReadBlob(field, row.get(), false, false, back.data(), 0, 0), 3000);
        EXPECT_EQ(back, text);
        EXPECT_TRUE(blob->IsCompressed());

        // A piece written into the value expands it for good.
        data.WriteBlob(field, row.get(), false, "!", 1, 3000);
        EXPECT_FALSE(blob->IsCompressed());
        // One byte at position 3000 lands right after the last character, so the text gains one
        // character.
        EXPECT_EQ(data.GetBlob(field, row.get())->GetAsAnsiString(), text + "!");
        // Written whole again, it is compressed again.
        data.PutFieldAsVariant(field, row.get(), Variant(text));
        EXPECT_TRUE(blob->IsCompressed());
        EXPECT_EQ(data.GetBlob(field, row.get())->GetAsAnsiString(), text);
    }
}

// An edit works apart from the stored record. While the record is being edited, changes to the
// edit buffer's heap text and variant do not show in the stored record; after PostRecord they do.
TEST_F(StoreValues, EditRecordGivesTheStoreItsOwnHeapValues) {
    TBuf row(data);
    data.PutFieldAsVariant(No(u"XS"), row.get(), Variant("first"));
    data.PutFieldAsVariant(No(u"V"), row.get(), Variant(1));
    data.AppendRecord(row.get());
    row.HandOver();

    // The false argument gives a buffer without blob and variant objects of its own, as the
    // assertion test below shows; GetRecord then fills it from the stored record.
    TBuf edit(data, false);
    data.GetRecord(edit.get());
    data.EditRecord(edit.get());
    data.PutFieldAsVariant(No(u"XS"), edit.get(), Variant("second"));
    data.PutFieldAsVariant(No(u"V"), edit.get(), Variant(2));
    // A second buffer read from the store shows what is actually stored while the edit is open.
    TBuf stored(data, false);
    data.GetRecord(stored.get());
    EXPECT_EQ(rtl::VarToStr(data.GetFieldValue(No(u"XS"), stored.get())), "first");
    EXPECT_EQ(data.GetFieldValue(No(u"V"), stored.get()).AsInteger(), 1);

    data.PostRecord(edit.get());
    data.GetRecord(stored.get());
    EXPECT_EQ(rtl::VarToStr(data.GetFieldValue(No(u"XS"), stored.get())), "second");
    EXPECT_EQ(data.GetFieldValue(No(u"V"), stored.get()).AsInteger(), 2);
}

// A posted memo is the value an edit after it returns to when that edit is dropped, not the one
// before the post.
TEST_F(StoreValues, PostedMemoIsWhatTheNextCancelledEditReturnsTo) {
    const int memo = No(u"M");
    TBuf row(data);
    data.PutFieldAsVariant(memo, row.get(), Variant("one"));
    data.AppendRecord(row.get());
    row.HandOver();

    TBuf edit(data, false);
    data.GetRecord(edit.get());
    data.EditRecord(edit.get());
    // Count 3 at position 0 overwrites "one" with "two".
    data.WriteBlob(memo, edit.get(), false, "two", 3, 0);
    data.PostRecord(edit.get());
    // Posting clears the rollback, so "two" becomes the base for the next edit.
    EXPECT_FALSE(data.GetBlob(memo, edit.get())->HasRollback());

    TBuf again(data, false);
    data.GetRecord(again.get());
    data.EditRecord(again.get());
    data.WriteBlob(memo, again.get(), false, "three", 5, 0);
    // Dropping this edit must restore "two", the posted value, not "one".
    data.CancelRecord(again.get());
    TBuf stored(data, false);
    data.GetRecord(stored.get());
    EXPECT_EQ(rtl::VarToStr(data.GetFieldValue(memo, stored.get())), "two");
}

// After Close the store is inactive and has no fields. Bookmark comparison through TData puts a
// missing bookmark after a present one and treats two missing ones as equal.
TEST(StoreOpen, CloseAndBookmarkOrder) {
    TTestStore data(IdNameColumns());
    data.OpenStore();
    EXPECT_TRUE(data.Active());
    EXPECT_EQ(data.FieldCount(), 2);
    data.Close();
    EXPECT_FALSE(data.Active());
    EXPECT_EQ(data.FieldCount(), 0);

    TRecBookmark b;
    b.Order = 3;
    // The qualified call uses TData's own comparison, skipping any override in the test store.
    EXPECT_EQ(data.TData::CompareBookmarks(nullptr, &b), 1);
    EXPECT_EQ(data.TData::CompareBookmarks(&b, nullptr), -1);
    EXPECT_EQ(data.TData::CompareBookmarks(nullptr, nullptr), 0);
}

// Blank filter text sets no filter. Text that fails to parse raises an exception and leaves the
// earlier text and no expression behind.
TEST(StoreOpen, FilterTextThatCannotBeParsedLeavesNoExpression) {
    TTestStore data(IdNameColumns());
    data.OpenStore();
    data.SetFilterText("   ");
    EXPECT_FALSE(data.HasFilter());
    EXPECT_THROW(data.SetFilterText("ID = = 1"), rtl::Exception);
    EXPECT_EQ(data.FilterText(), "   ");
    EXPECT_EQ(data.FilterExpression(), nullptr);
}

}  // namespace

// A var-bytes value whose length word claims more than the field holds would make every later read
// run past the record; it is refused and the stored value stays.
TEST(StoreVarBytes, LengthWordBeyondTheFieldIsRefused) {
    // VB holds a two-byte length word and up to four data bytes in its six-byte slot. AFTER
    // follows it, so a write that spilled past VB would show in AFTER.
    TTestStore data({{u"ID", mdtInt32, 4}, {u"VB", mdtVarBytes, 6, 4}, {u"AFTER", mdtInt32, 4}});
    data.OpenStore();
    TBuf buf(data);
    // Length 3 in the low byte of the word, then "abc" and an unused byte.
    uint8_t good[6] = {3, 0, 'a', 'b', 'c', 0};
    data.PutField(2, buf.get(), good);
    data.PutFieldAsVariant(3, buf.get(), Variant(-1));
    // 5 is one over the four bytes the field holds, and 0xFFFF is the largest the word can state;
    // both fail an assertion.
    for (const uint16_t claimed : {uint16_t(5), uint16_t(0xFFFF)}) {
        uint8_t bad[6] = {0, 0, 'x', 'y', 'z', 'w'};
        // The claimed length is copied over the first two bytes in the machine's own byte order.
        std::memcpy(bad, &claimed, 2);
        EXPECT_THROW(data.PutField(2, buf.get(), bad), rtl::EAssertionFailed) << claimed;
    }
    const Variant v = data.GetFieldValue(2, buf.get());
    ASSERT_TRUE(v.IsByteArray());
    EXPECT_EQ(*v.BytesData(), (TBytes{'a', 'b', 'c'}));
    // The full length is taken as it is.
    uint8_t full[6] = {4, 0, 1, 2, 3, 4};
    // A length of exactly four, the field's capacity, is accepted as the largest value.
    data.PutField(2, buf.get(), full);
    EXPECT_EQ(*data.GetFieldValue(2, buf.get()).BytesData(), (TBytes{1, 2, 3, 4}));
    EXPECT_EQ(data.GetFieldValue(3, buf.get()).AsInteger(), -1);
}

namespace {

// Byte-array variants must match the slot they go to; a wrong one is a programming error and the
// stored value stays.
TEST(StoreByteArrays, VariantsOfTheWrongTypeOrSizeAreRefused) {
    // BY is fixed at four bytes, VB takes up to four behind a length word, and XB up to four held
    // on the heap. Each gets a known value first, so refused writes can be shown to keep it.
    TTestStore data({{u"BY", mdtBytes, 4, 4}, {u"VB", mdtVarBytes, 6, 4}, {u"XB", mdtExtVarBytes, 8, 4}});
    data.OpenStore();
    TBuf buf(data);
    const TBytes kept{0xAA};
    data.PutFieldAsVariant(1, buf.get(), Variant::FromBytes(TBytes{0xAA, 0xAA, 0xAA, 0xAA}.data(), 4));
    data.PutFieldAsVariant(2, buf.get(), Variant::FromBytes(kept.data(), 1));
    data.PutFieldAsVariant(3, buf.get(), Variant::FromBytes(kept.data(), 1));
    struct Case {
        int Field;
        Variant Value;
        const char* Error;
    };
    const TBytes three{1, 2, 3}, five{1, 2, 3, 4, 5};
    // Three bytes for the fixed four-byte field and five for VB's four break the size rule. Text
    // or an integer where bytes are expected breaks the type rule, and each rule has its own
    // assertion text.
    const Case refused[] = {
        {1, Variant::FromBytes(three.data(), 3), "Invalid data size"},
        {1, Variant("abcd"), "Invalid VType"},
        {2, Variant::FromBytes(five.data(), 5), "Invalid data size"},
        {2, Variant(5), "Invalid VType"},
        {3, Variant("x"), "Invalid VType"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.Field);
        try {
            data.PutFieldAsVariant(c.Field, buf.get(), c.Value);
            ADD_FAILURE() << "accepted";
        } catch (const rtl::EAssertionFailed& e) {
            EXPECT_EQ(e.Text(), c.Error);
        }
    }
    EXPECT_EQ(*data.GetFieldValue(1, buf.get()).BytesData(), (TBytes{0xAA, 0xAA, 0xAA, 0xAA}));
    EXPECT_EQ(*data.GetFieldValue(2, buf.get()).BytesData(), kept);
    EXPECT_EQ(*data.GetFieldValue(3, buf.get()).BytesData(), kept);

    // Fitting values: fixed bytes exactly, the others up to the field's length.
    data.PutFieldAsVariant(2, buf.get(), Variant::FromBytes(three.data(), 3));
    // An empty byte array is a value, not a null, so XB stays not null.
    data.PutFieldAsVariant(3, buf.get(), Variant::FromBytes(nullptr, 0));
    EXPECT_EQ(*data.GetFieldValue(2, buf.get()).BytesData(), three);
    EXPECT_TRUE(data.GetFieldValue(3, buf.get()).BytesData()->empty());
    EXPECT_FALSE(data.GetNull(3, buf.get()));
}

// Resizes and cuts a memo in single-byte units or UTF-16 bytes, then does the reverse for a wide
// memo. Each case acts on the result of the one before.
TEST_F(StoreValues, BlobSizesAndCutsInEitherTextForm) {
    TBuf buf(data);
    const int memo = No(u"M");
    EXPECT_EQ(data.GetBlobSize(memo, buf.get(), false, false), 0);
    EXPECT_EQ(data.GetBlobSize(memo, buf.get(), true, false), 0);
    data.PutFieldAsVariant(memo, buf.get(), Variant("hello"));
    struct Case {
        const char* What;
        std::function<void()> Act;
        std::string Text;
        bool Null;
    };
    const Case cases[] = {
        // UTF-16 sizes of a single-byte memo are twice its characters.
        {"grow by a UTF-16 size", [&] { data.SetBlobSize(memo, buf.get(), true, false, 14); },
         std::string("hello\0\0", 7), false},
        {"shrink by a UTF-16 size", [&] { data.SetBlobSize(memo, buf.get(), true, false, 6); }, "hel", false},
        {"cut by a UTF-16 size", [&] { data.TruncateBlob(memo, buf.get(), true, 4); }, "he", false},
        {"cut to nothing", [&] { data.TruncateBlob(memo, buf.get(), false, 0); }, "", true},
        {"size of a null field", [&] { data.SetBlobSize(memo, buf.get(), false, false, 2); }, std::string(2, '\0'),
         false},
    };
    // The steps trace "hello". 14 UTF-16 bytes are 7 characters, so two zero bytes are added; 6
    // bytes cut it to "hel" and 4 to "he". Cutting to zero leaves the field null, and sizing a
    // null field to 2 gives two zero bytes and clears the null flag.
    for (const Case& c : cases) {
        c.Act();
        EXPECT_EQ(data.GetBlob(memo, buf.get())->GetAsAnsiString(), c.Text) << c.What;
        EXPECT_EQ(data.GetNull(memo, buf.get()), c.Null) << c.What;
    }

    // A UTF-16 memo measured and cut in single-byte characters.
    TTestStore wide({{u"WM", mdtWideMemo, 8}});
    wide.OpenStore();
    TBuf w(wide);
    wide.PutFieldAsVariant(1, w.get(), Variant(u"hello"));
    // For a wide memo the false argument counts characters: five, although the blob holds ten
    // bytes.
    EXPECT_EQ(wide.GetBlobSize(1, w.get(), false, false), 5);
    wide.SetBlobSize(1, w.get(), false, false, 7);
    // Seven characters are fourteen bytes in the wide blob.
    EXPECT_EQ(wide.GetBlob(1, w.get())->GetSize(), 14);
    wide.SetBlobSize(1, w.get(), false, false, 2);
    EXPECT_EQ(wide.GetBlob(1, w.get())->GetAsWideString(), u"he");
    char ansi[4] = {};
    // Count 0 reads to the end and position 1 skips 'h', leaving the single character 'e' of "he".
    EXPECT_EQ(wide.ReadBlob(1, w.get(), false, false, ansi, 0, 1), 1);
    EXPECT_EQ(ansi[0], 'e');
}

// The value before an edit stays readable until the edit is kept or dropped; dropping it brings
// the blob back and releases the record's heap values.
TEST_F(StoreValues, BlobRollbackIsReadableAndCancelBringsItBack) {
    TBuf buf(data);
    const int memo = No(u"M");
    data.PutFieldAsVariant(memo, buf.get(), Variant("old"));
    // Commit makes "old" the value the next change can roll back to.
    data.GetBlob(memo, buf.get())->Commit();
    data.PutFieldAsVariant(No(u"XS"), buf.get(), Variant("heap"));
    const char text[] = "new text";
    // Eight bytes at position 0 replace "old"; the rollback still holds "old".
    data.WriteBlob(memo, buf.get(), false, text, 8, 0);
    char back[16] = {};
    // A true fourth argument reads the rollback: three bytes of "old", and a UTF-16 size of 6
    // below, while the current value is 8 bytes.
    EXPECT_EQ(data.ReadBlob(memo, buf.get(), false, true, back, 0, 0), 3);
    EXPECT_STREQ(back, "old");
    EXPECT_EQ(data.GetBlobSize(memo, buf.get(), true, true), 6);
    EXPECT_EQ(data.GetBlobSize(memo, buf.get(), false, false), 8);
    // Reading the rollback leaves the blob showing its current value.
    EXPECT_EQ(data.GetBlob(memo, buf.get())->GetAsAnsiString(), "new text");

    // Cancelling restores the memo, drops its rollback and leaves XS, written after the commit,
    // with no shared object.
    data.CancelRecord(buf.get());
    EXPECT_EQ(data.GetBlob(memo, buf.get())->GetAsAnsiString(), "old");
    EXPECT_FALSE(data.GetBlob(memo, buf.get())->HasRollback());
    EXPECT_EQ(data.GetSharedObject(No(u"XS"), buf.get()), nullptr);
}

// A buffer made without shared objects turns each access that needs one into an assertion whose
// message names the field. The helper returns the assertion text, or "no assertion" when none is
// raised.
TEST_F(StoreValues, MissingSharedObjectsAreAssertions) {
    TBuf bare(data, false);
    const int memo = No(u"M");
    auto textOf = [](const std::function<void()>& act) -> std::string {
        try {
            act();
        } catch (const rtl::EAssertionFailed& e) {
            return e.Text();
        }
        return "no assertion";
    };
    EXPECT_EQ(textOf([&] { data.GetBlob(memo, bare.get()); }),
              "Object for field M(" + std::to_string(memo) + ") = nil");
    // The first blob or variant field in field order is the one named.
    EXPECT_EQ(textOf([&] { data.AddRefComplexFields(bare.get()); }), "Shared object for M=nil");
    // Heap text that is not null must have its buffer.
    bool blank = true;
    char text[12];
    char16_t wide[12];
    // Clearing the null flag without giving the heap text a buffer is what makes the two reads
    // below fail.
    data.SetNull(No(u"XS"), bare.get(), false);
    data.SetNull(No(u"XW"), bare.get(), false);
    EXPECT_EQ(textOf([&] { data.GetField(No(u"XS"), bare.get(), text, blank); }), SAssertionFailure);
    EXPECT_EQ(textOf([&] { data.GetField(No(u"XW"), bare.get(), wide, blank); }), SAssertionFailure);
    // Blobs are shared between buffers, never copied.
    EXPECT_EQ(textOf([&] { data.CopyComplexFields(bare.get(), bare.get(), true); }), SAssertionFailure);
    // Giving a blob to a non-blob field raises a plain exception with its own message.
    try {
        data.SetBlob(No(u"S"), bare.get(), nullptr);
        ADD_FAILURE() << "a text field took a blob";
    } catch (const rtl::Exception& e) {
        EXPECT_STREQ(e.what(), "Field is not BLOB");
    }
}

// A provider that keeps line breaks as single LFs hands them out as CR LF, within the field's
// length.
class TEolStore : public TTestStore {
public:
    using TTestStore::TTestStore;
    // Overriding this alone turns the conversion on for every text kind tested below.
    bool NeedConvertEOL() const override { return true; }
};

// Each lone LF in stored text reads as CR LF, while an existing CR LF is kept. S3 holds three
// characters, so "a\nb" reads as "a\r\n" with b dropped. In "ab\n" the pair would need a fourth
// position, so the LF is left out.
TEST(StoreLineBreaks, ReadsTurnLoneLineFeedsIntoPairs) {
    TEolStore data({{u"S", mdtString, 11, 10},
                    {u"S3", mdtString, 4, 3},
                    {u"XS", mdtExtString, 8, 10},
                    {u"W", mdtWideString, 22, 10}});
    data.OpenStore();
    TBuf buf(data);
    struct Case {
        int Field;
        const char* Stored;
        const char* Read;
    };
    const Case cases[] = {
        {1, "a\nb\r\nc", "a\r\nb\r\nc"},
        {3, "a\nb\r\nc", "a\r\nb\r\nc"},
        {1, "\n\n", "\r\n\r\n"},
        // The pair fits whole or not at all.
        {2, "a\nb", "a\r\n"},
        {2, "ab\n", "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Stored);
        data.PutFieldAsVariant(c.Field, buf.get(), Variant(c.Stored));
        char out[16];
        std::memset(out, 'Z', sizeof out);
        bool blank = true;
        data.GetField(c.Field, buf.get(), out, blank);
        EXPECT_STREQ(out, c.Read);
        std::string_view text;
        // With the conversion on, FieldText refuses, since the stored bytes differ from what
        // GetField gives.
        EXPECT_FALSE(data.FieldText(c.Field, buf.get(), text, blank)) << "the stored text is not what a read gives";
    }
    // Wide text gets the same conversion.
    data.PutFieldAsVariant(4, buf.get(), Variant(u"x\ny"));
    char16_t wide[12];
    bool blank = true;
    data.GetField(4, buf.get(), wide, blank);
    EXPECT_EQ(std::u16string(wide), u"x\r\ny");
}

// A value read as a variant loses every trailing control character with the blanks; the external
// form loses blanks only.
TEST_F(StoreValues, VariantReadsTrimControlCharactersToo) {
    TBuf buf(data);
    // Only TrimVarChar matters here, since S and W are not fixed fields.
    data.TrimVarChar = true;
    data.PutFieldAsVariant(No(u"S"), buf.get(), Variant("ab\t \x01 "));
    data.PutFieldAsVariant(No(u"W"), buf.get(), Variant(u"ab\r\n "));
    // The tab, the 0x01 character and the blanks all go from the variant read, leaving "ab".
    EXPECT_EQ(rtl::VarToStr(data.GetFieldValue(No(u"S"), buf.get())), "ab");
    EXPECT_EQ(data.GetFieldValue(No(u"W"), buf.get()).AsWideString(), u"ab");
    char out[11];
    bool blank;
    // GetField drops only the final blank and keeps the tab, the inner blank and the control
    // character.
    data.GetField(No(u"S"), buf.get(), out, blank);
    EXPECT_STREQ(out, "ab\t \x01");
    data.TrimVarChar = false;
}

}  // namespace
