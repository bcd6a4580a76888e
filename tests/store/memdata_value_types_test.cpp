// Field values of the types the everyday tables rarely hold: the ones without a variant form,
// the numeric and time-stamp records, bytes on the heap, UTF-16 text, and blank complex fields.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/rtl/Bcd.h"
#include "framework/rtl/DateUtils.h"
#include "framework/rtl/SqlTimSt.h"
#include "framework/rtl/Text.h"
#include "tests/store/memdata_store_fixture.h"

using namespace storetest;
using rtl::Variant;

namespace {

template <class F>
std::string MessageOf(F&& f) {
    try {
        f();
    } catch (const rtl::EAssertionFailed& e) {
        return "assertion: " + e.Text();
    } catch (const rtl::Exception& e) {
        return e.Message();
    }
    return "<no exception>";
}

// Reading names the type; writing does not. A blob takes text although it has no variant form.
TEST(StoreValueTypes, TypesWithoutAVariantFormAreRefused) {
    struct Case {
        TMemDataType Type;
        bool Writable;
    };
    const Case cases[] = {{mdtUnknown, false}, {mdtObject, false}, {mdtReference, false}, {mdtArray, false},
                          {mdtTable, false},   {mdtCursor, false}, {33, false},           {mdtBlob, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Type);
        TTestStore data({{u"ID", mdtInt32, 4}, {u"X", c.Type, 8}});
        data.OpenStore();
        TBuf buf(data);
        Variant v;
        EXPECT_EQ(MessageOf([&] { data.GetFieldAsVariant(data.Fields()[1], buf.get(), v); }),
                  "Cannot convert type " + std::to_string(c.Type));
        if (c.Writable) {
            data.PutFieldAsVariant(2, buf.get(), Variant("bytes"));
            EXPECT_EQ(data.GetBlob(2, buf.get())->GetAsAnsiString(), "bytes");
        } else {
            EXPECT_EQ(MessageOf([&] { data.PutFieldAsVariant(2, buf.get(), Variant(1)); }), "Cannot convert type");
            EXPECT_TRUE(data.GetNull(2, buf.get()));
        }
    }
}

TEST(StoreValueTypes, RecordsOfNumbersTimeStampsAndGuidsRoundTrip) {
    TTestStore data({{u"G", mdtGuid, 39},
                     {u"FB", mdtFmtBCD, 34},
                     {u"TS", mdtSQLTimeStamp, 16},
                     {u"I8", mdtInt8, 2},
                     {u"U8", mdtUInt8, 2},
                     {u"C", mdtCurrency, 8, 0, false, 2}});
    data.OpenStore();
    TBuf buf(data);
    rtl::TSQLTimeStamp stamp{};
    stamp.Year = 2011;
    stamp.Month = 3;
    stamp.Day = 9;
    stamp.Hour = 17;
    const char* guid = "{12345678-1234-1234-1234-123456789012}";
    struct Case {
        int Field;
        Variant In;
        rtl::TVarType Type;
        std::string Text;
    };
    const Case cases[] = {
        {1, Variant(guid), rtl::varString, guid},
        {2, Variant("12,5"), rtl::varFMTBcd, "12,5"},
        {3, Variant(stamp), rtl::varSQLTimeStamp, ""},
        // A one-byte type in a two-byte slot.
        {4, Variant(-3), rtl::varShortInt, "-3"},
        {5, Variant(250), rtl::varByte, "250"},
        // Currency is rounded to the scale like a float.
        {6, Variant(1.006), rtl::varDouble, "1,01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Field);
        data.PutFieldAsVariant(c.Field, buf.get(), c.In);
        const Variant out = data.GetFieldValue(c.Field, buf.get());
        EXPECT_EQ(out.VType(), c.Type);
        if (!c.Text.empty()) {
            EXPECT_EQ(rtl::VarToStr(out), c.Text);
        }
    }
    const rtl::TSQLTimeStamp back = data.GetFieldValue(3, buf.get()).AsSQLTimeStamp();
    EXPECT_EQ(std::memcmp(&back, &stamp, sizeof stamp), 0);
}

// A one-byte integer writes as many bytes as its slot has: the low byte of a one-byte slot
// leaves its neighbour alone, a two-byte slot gets the sign-extended word.
TEST(StoreValueTypes, OneByteIntegersFillTheirSlotOnly) {
    TTestStore data({{u"A", mdtInt8, 1}, {u"B", mdtInt8, 2}, {u"C", mdtUInt8, 1}, {u"Z", mdtInt8, 1}});
    data.OpenStore();
    TBuf buf(data);
    auto* rec = static_cast<uint8_t*>(buf.get());
    std::memset(rec, 0x55, 5);
    data.PutFieldAsVariant(1, buf.get(), Variant(-3));
    data.PutFieldAsVariant(2, buf.get(), Variant(-3));
    data.PutFieldAsVariant(3, buf.get(), Variant(200));
    EXPECT_EQ(std::basic_string<uint8_t>(rec, 5), (std::basic_string<uint8_t>{0xFD, 0xFD, 0xFF, 200, 0x55}));
    EXPECT_EQ(data.GetFieldValue(2, buf.get()).AsInteger(), -3);
    EXPECT_EQ(data.GetFieldValue(3, buf.get()).AsInteger(), 200);
}

// The forms GetField hands out where they differ from the slot: a length word and the bytes for
// heap bytes, 64 bits for an unsigned 32-bit value.
TEST(StoreValueTypes, ExternalFormsOfHeapBytesAndUnsignedIntegers) {
    TTestStore data({{u"XB", mdtExtVarBytes, 8, 10}, {u"U32", mdtUInt32, 4}});
    data.OpenStore();
    TBuf buf(data);
    data.PutFieldAsVariant(1, buf.get(), Variant::FromBytes(TBytes{7, 8, 9}));
    data.PutFieldAsVariant(2, buf.get(), Variant(4000000000u));
    uint8_t bytes[12];
    std::memset(bytes, 0xEE, sizeof bytes);
    bool blank = true;
    data.GetField(1, buf.get(), bytes, blank);
    EXPECT_FALSE(blank);
    EXPECT_EQ(std::basic_string<uint8_t>(bytes, 5), (std::basic_string<uint8_t>{3, 0, 7, 8, 9}));
    uint64_t wide = ~uint64_t{0};
    data.GetField(2, buf.get(), &wide, blank);
    EXPECT_EQ(wide, 4000000000u);
    data.PutField(2, buf.get(), &wide);
    EXPECT_EQ(data.GetFieldValue(2, buf.get()).VType(), rtl::varLongWord);
}

// UTF-16 text follows the trim and empty-to-null options as single-byte text does.
TEST(StoreValueTypes, WideTextIsTrimmedAndNulledLikeSingleByteText) {
    TTestStore data(
        {{u"W", mdtWideString, 22, 10}, {u"XW", mdtExtWideString, 8, 10}, {u"FW", mdtWideString, 22, 10, true}});
    data.OpenStore();
    TBuf buf(data);
    data.TrimVarChar = true;
    data.TrimFixedChar = false;
    struct Case {
        int Field;
        std::u16string Read;
    };
    for (const Case& c : {Case{1, u"ab"}, Case{2, u"ab"}, Case{3, u"ab  "}}) {
        SCOPED_TRACE(c.Field);
        data.PutField(c.Field, buf.get(), u"ab  ");
        char16_t out[12];
        std::memset(out, 0x55, sizeof out);
        bool blank = true;
        data.GetField(c.Field, buf.get(), out, blank);
        EXPECT_EQ(std::u16string(out), c.Read);
        EXPECT_EQ(data.GetFieldValue(c.Field, buf.get()).AsWideString(), c.Read);
    }
    for (const bool toNull : {true, false}) {
        data.SetEmptyStrToNull = toNull;
        for (const int f : {1, 2}) {
            data.PutField(f, buf.get(), u"");
            EXPECT_EQ(data.GetNull(f, buf.get()), toNull) << f;
        }
    }
}

// A blank blob still hands out its blob, which a reader writes into; blank heap text leaves the
// reader's buffer alone. A new wide memo's blob holds UTF-16 and keeps what an edit replaces.
TEST(StoreValueTypes, BlankComplexFields) {
    TTestStore data({{u"M", mdtMemo, 8}, {u"XS", mdtExtString, 8, 10}, {u"WM", mdtWideMemo, 8}});
    data.OpenStore();
    TBuf buf(data);
    void* ref = nullptr;
    bool blank = false;
    data.GetField(1, buf.get(), &ref, blank);
    EXPECT_TRUE(blank);
    EXPECT_EQ(ref, data.GetBlob(1, buf.get()));
    char text[12] = "unchanged";
    data.GetField(2, buf.get(), text, blank);
    EXPECT_TRUE(blank);
    EXPECT_STREQ(text, "unchanged");

    TBlob* wide = data.GetBlob(3, buf.get());
    EXPECT_TRUE(wide->IsUnicode());
    data.PutFieldAsVariant(3, buf.get(), Variant(u"Опись"));
    EXPECT_EQ(wide->GetSize(), 10);
    EXPECT_EQ(data.GetFieldValue(3, buf.get()).VType(), rtl::varOleStr);
    wide->Cancel();
    EXPECT_TRUE(wide->IsEmpty());
}

// Milliseconds before the first day make no time stamp; the error names the day and the time.
TEST(StoreValueTypes, DateTimesBeforeTheFirstDayAreRefused) {
    TTestStore data({{u"DT", mdtDateTime, 8}, {u"T", mdtTime, 8}, {u"D", mdtDate, 8}});
    data.OpenStore();
    TBuf buf(data);
    struct Case {
        int Field;
        double MSecs;  // or the 32-bit form of a time or date
        const char* Message;
    };
    const Case cases[] = {
        {1, -5, "'0.-5' is not a valid timestamp"}, {1, -86400007, "'-1.-7' is not a valid timestamp"},
        {1, 5, "'0.5' is not a valid timestamp"},   {2, -7, "'693594.-7' is not a valid timestamp"},
        {3, 0, "'0.0' is not a valid timestamp"},
    };
    const double when = rtl::EncodeDateTime(2003, 4, 5, 6, 7, 8, 9);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Message);
        data.PutFieldAsVariant(c.Field, buf.get(), Variant::FromDate(when));
        const double ms = c.MSecs;
        const int32_t narrow = static_cast<int32_t>(c.MSecs);
        const void* source = c.Field == 1 ? static_cast<const void*>(&ms) : static_cast<const void*>(&narrow);
        try {
            data.PutField(c.Field, buf.get(), source);
            ADD_FAILURE() << "accepted";
        } catch (const rtl::EConvertError& e) {
            EXPECT_EQ(e.Message(), c.Message);
        }
        EXPECT_FALSE(data.GetNull(c.Field, buf.get()));
    }
    EXPECT_NEAR(data.GetFieldValue(1, buf.get()).AsDouble(), when, 1e-8);
}

}  // namespace
