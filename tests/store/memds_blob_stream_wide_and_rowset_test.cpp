// Blob streams over wide memos and in the new-value state, and rowset texts of long blobs, old
// dates and the string forms the other rowset tables leave out.
#include <gtest/gtest.h>

#include "framework/rtl/DateUtils.h"
#include "tests/store/memds_rowset_xml.h"

using namespace memdsx;

namespace {

TEST(BlobStreamWide, PositionsAndSizeCountUtf16Bytes) {
    TDataSetHolder S{{{u"id", mdtInt32, 4}, {u"wnote", mdtWideMemo, PointerSlotSize}},
                     {{Variant(1), Variant(WideString(u"ab"))}}};
    S->Open();
    S->Edit();
    {
        rtl::TOwnedPtr<rtl::TStream> s(S->CreateBlobStream(S.F("wnote"), db::bmReadWrite));
        EXPECT_EQ(s->Size(), 4);
        EXPECT_EQ(s->Seek(0, rtl::soEnd), 4);
        const char16_t omega[] = u"\u03a9";
        EXPECT_EQ(s->Write(omega, 2), 2);
        EXPECT_EQ(s->Size(), 6);
    }
    S->Post();
    EXPECT_EQ(S.F("wnote")->AsWideString(), u"ab\u03a9");
}

// Handlers that set new values run with the dataset in the new-value state: a writable stream is
// theirs to open.
TEST(BlobStreamWide, NewValueStateOpensAWritableStream) {
    TDataSetHolder S{{{u"id", mdtInt32, 4}, {u"note", mdtMemo, PointerSlotSize}},
                     {{Variant(1), Variant(rtl::AnsiString("before"))}}};
    S->Open();
    S->Edit();
    const db::TDataSetState saved = S->EnterTempState(db::dsNewValue);
    std::string error = ErrorOf([&] {
        rtl::TOwnedPtr<rtl::TStream> s(S->CreateBlobStream(S.F("note"), db::bmWrite));
        s->WriteBuffer("after", 5);
    });
    S->LeaveTempState(saved);
    EXPECT_EQ(error, "");
    EXPECT_EQ(S.F("note")->AsString(), "after");
    S->Cancel();
    EXPECT_EQ(S.F("note")->AsString(), "before");
}

TEST(RowsetValuesLong, BlobBeyondOneReadIsWrittenWholeInOrder) {
    rtl::TBytes bytes(10000);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i % 251);
    WideString hex;
    static const char16_t digits[] = u"0123456789ABCDEF";
    for (uint8_t b : bytes) {
        hex += digits[b >> 4];
        hex += digits[b & 0x0F];
    }
    // The repeating pattern is held compressed by the store.
    TDataSetHolder S{{{u"id", mdtInt32, 4}, {u"photo", mdtBlob, PointerSlotSize}},
                     {{Variant(1), Variant::FromBytes(bytes)}}};
    S->Open();
    S->CheckDataSetService();
    {
        auto* b = dynamic_cast<TCompressedBlob*>(S->IRecordSet()->GetBlob(2, S->ActiveBuffer()));
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(b->IsCompressed());
    }
    EXPECT_EQ(ValueText(S, "photo"), hex);
}

// Archive records reach far back: dates before the calendar's day 0 keep their date and time.
TEST(RowsetValuesLong, DatesBeforeNineteenHundred) {
    const rtl::TDateTime when = rtl::ComposeDateTime(rtl::EncodeDate(1812, 9, 7), rtl::EncodeTime(10, 30, 5, 0));
    TDataSetHolder S{{{u"d", mdtDate, 8}, {u"dt", mdtDateTime, 8}, {u"t", mdtTime, 8}},
                     {{Variant::FromDate(rtl::EncodeDate(1812, 9, 7)), Variant::FromDate(when),
                       Variant::FromDate(rtl::EncodeTime(23, 59, 59, 999))}}};
    S->Open();
    S->CheckDataSetService();
    ExpectValueTexts(S, {{"d", u"1812-09-07T00:00:00"}, {"dt", u"1812-09-07T10:30:05"}, {"t", u"23:59:59"}});
}

TEST(RowsetSchemaStrings, ExtendedStringAndFixedMemo) {
    TDataSetHolder S{{{u"id", mdtInt32, 4}, {u"note", mdtMemo, PointerSlotSize}}, {}};
    S->Open();
    S->CheckDataSetService();
    ExpectSchemas(
        S.DS.get(),
        {
            {S.F("id"), mdtExtString, 8, 300, 0, false, u"dt:type=\"string\" dt:maxLength=\"300\" rs:dbtype=\"str\""},
            // A fixed-length memo is no long column.
            {S.F("note"), mdtMemo, 8, 0, 0, true,
             u"dt:type=\"string\" dt:maxLength=\"2147483647\" rs:dbtype=\"str\" rs:fixedlength=\"true\""},
        });
}

}  // namespace
