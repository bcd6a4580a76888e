// Rowset text of the field types the other rowset tests leave out, and the blob stream read in
// the old-value state.
#include <gtest/gtest.h>

#include "framework/rtl/Bcd.h"
#include "framework/rtl/SysUtils.h"
#include "tests/store/memds_rowset_xml.h"

using namespace memdsx;

namespace {

// Rowset value text for decimal, byte and wide integer types. The BCD column is declared with
// scale 4, so the stored currency -25000 is written as "-2.5" (-25000 / 10000).
TEST(RowsetValuesMore, DecimalsAndBytes) {
    const rtl::TBcd twelveAndAHalf = rtl::StrToBcd("12.5");
    // The expected texts below keep a point as the decimal separator. So the rowset value text
    // does not follow these format settings.
    rtl::TScopedFormatSettings settings;  // comma decimal separator
    TDataSetHolder S{{{u"bcd", mdtBCD, 8, 18, false, false, 4},
                      {u"fmt", mdtFmtBCD, static_cast<int>(sizeof(rtl::TBcd)), 18, false, false, 4},
                      {u"raw", mdtBytes, 3, 3},
                      {u"var", mdtVarBytes, 6, 4},
                      {u"big", mdtInt64, 8},
                      {u"w", mdtUInt16, 2}},
                     {{Variant(rtl::Currency::FromScaled(-25000)), Variant(twelveAndAHalf),
                       Variant::FromBytes(rtl::TBytes{0x01, 0xFE, 0x7A}), Variant::FromBytes(rtl::TBytes{0xC0, 0x0F}),
                       Variant(int64_t{-9000000000}), Variant(65535)}}};
    S->Open();
    S->CheckDataSetService();
    // Byte columns come out as upper-case hex, two digits per byte. The var-bytes column writes
    // only the two bytes it holds, not its declared size of 6 or length of 4. The 64-bit value
    // keeps all its digits, and the unsigned 16-bit 65535 is not read back as a negative number.
    ExpectValueTexts(S, {
                            {"bcd", u"-2.5"},
                            {"fmt", u"12.5"},
                            {"raw", u"01FE7A"},
                            {"var", u"C00F"},
                            {"big", u"-9000000000"},
                            {"w", u"65535"},
                        });
}

// Wide text reaches the rowset whole, also characters the ANSI code page lacks; a memo gives its
// ANSI text.
TEST(RowsetValuesMore, WideMemoKeepsCharactersOutsideTheCodePage) {
    // Ω, ✓ and Ж: text that a single-byte code page may not hold, so a narrowing conversion would
    // lose it.
    const WideString wide = u"\u03a9 \u2713 \u0416";
    TDataSetHolder S{{{u"wnote", mdtWideMemo, PointerSlotSize}, {u"note", mdtMemo, PointerSlotSize}},
                     {{Variant(wide), Ru(u8"\u0416 & <x>")}}};
    S->Open();
    S->CheckDataSetService();
    // The expected memo text keeps "&" and "<x>" as they are. FieldValueToXml gives the raw value,
    // not XML-escaped text.
    ExpectValueTexts(S, {{"wnote", u"\u03a9 \u2713 \u0416"}, {"note", u"\u0416 & <x>"}});
}

// Reads a memo through a blob stream while an edit is pending. The stream is opened inside the
// dsOldValue temporary state.
TEST(BlobStreamOldValue, ReadsTheRollbackCopyWhileTheEditHoldsNewText) {
    TDataSetHolder S{{{u"id", mdtInt32, 4}, {u"note", mdtMemo, PointerSlotSize}},
                     {{Variant(1), Variant(rtl::AnsiString("before"))}}};
    S->Open();
    S->Edit();
    S.F("note")->SetAsString("after the edit");
    // The state returned here is handed back to LeaveTempState. Without that the dataset would
    // stay in dsOldValue, and the field read on the next lines would report the old text.
    const db::TDataSetState saved = S->EnterTempState(db::dsOldValue);
    std::string old;
    {
        // The stream lives only in this block, so it is destroyed before the temporary state ends.
        rtl::TOwnedPtr<rtl::TStream> s(S->CreateBlobStream(S.F("note"), db::bmRead));
        // The buffer is sized from the stream's own Size, so ReadBuffer asks for exactly the
        // stored bytes.
        old.resize(static_cast<size_t>(s->Size()));
        s->ReadBuffer(old.data(), static_cast<int64_t>(old.size()));
    }
    S->LeaveTempState(saved);
    EXPECT_EQ(old, "before");
    EXPECT_EQ(S.F("note")->AsString(), "after the edit");
    // Cancel drops the pending edit, so the row keeps "before".
    S->Cancel();
}

TEST(RowsetSchemaMore, RemainingDataTypes) {
    TDataSetHolder S{
        {{u"id", mdtInt32, 4}, {u"wnote", mdtWideMemo, PointerSlotSize}, {u"photo", mdtBlob, PointerSlotSize}}, {}};
    S->Open();
    S->CheckDataSetService();
    TField* plain = S.F("id");
    TField* wmemo = S.F("wnote");
    TField* blob = S.F("photo");
    // Each case writes the schema for one field under a descriptor built on the spot. In these
    // cases the BCD type gives precision 18 and no scale attribute, and the 64-bit integer reports
    // precision 19 although length 0 is passed. Both memo and blob report maxLength 2147483647,
    // but only the wide memo is marked rs:long. The Fixed flag adds rs:fixedlength for the bytes
    // and blob cases, but not for mdtUnknown.
    ExpectSchemas(
        S.DS.get(),
        {
            {plain, mdtUnknown, 0, 0, 0, true, u"dt:type=\"string\""},
            {plain, mdtInt8, 1, 3, 0, false, u"dt:type=\"i1\" dt:maxLength=\"1\" rs:precision=\"3\""},
            {plain, mdtDate, 8, 10, 0, false,
             u"dt:type=\"date\" dt:maxLength=\"8\" rs:scale=\"0\" rs:precision=\"10\""},
            {plain, mdtUInt16, 2, 5, 0, false, u"dt:type=\"ui2\" dt:maxLength=\"2\" rs:precision=\"5\""},
            {plain, mdtInt64, 8, 0, 0, false, u"dt:type=\"i8\" dt:maxLength=\"8\" rs:precision=\"19\""},
            {plain, mdtBCD, 8, 18, 4, false,
             u"dt:type=\"number\" rs:dbtype=\"currency\" dt:maxLength=\"8\" rs:precision=\"18\""},
            {plain, mdtBytes, 16, 16, 0, true, u"dt:type=\"bin.hex\" dt:maxLength=\"16\" rs:fixedlength=\"true\""},
            {plain, mdtExtVarBytes, 8, 300, 0, false, u"dt:type=\"bin.hex\" dt:maxLength=\"300\""},
            {plain, mdtUInt32, 4, 10, 0, false, u"dt:type=\"ui4\" dt:maxLength=\"4\" rs:precision=\"10\""},
            {plain, mdtExtWideString, 8, 30, 0, false, u"dt:type=\"string\" dt:maxLength=\"30\""},
            {wmemo, mdtWideMemo, 8, 0, 0, false, u"dt:type=\"string\" dt:maxLength=\"2147483647\" rs:long=\"true\""},
            {blob, mdtBlob, 8, 0, 0, true, u"dt:type=\"bin.hex\" dt:maxLength=\"2147483647\" rs:fixedlength=\"true\""},
        });
    // A required field that may not be written may still be null in the rowset.
    S.F("id")->SetRequired(true);
    S.F("id")->SetReadOnly(true);
    // The boolean element carries only its type and maxLength. No attribute here follows from the
    // Required and ReadOnly flags just set.
    EXPECT_EQ(Schema(S.DS.get(), plain, mdtBoolean, 2, 0), u"<s:datatype dt:type=\"boolean\" dt:maxLength=\"2\">");
}

}  // namespace
