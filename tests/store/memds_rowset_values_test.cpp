// Rowset text of the field types the other rowset tests leave out, and the blob stream read in
// the old-value state.
#include <gtest/gtest.h>

#include "data/store/CRXml.h"
#include "framework/rtl/Bcd.h"
#include "framework/rtl/SysUtils.h"
#include "tests/store/memds_extras_fixture.h"

using namespace memdsx;

namespace {

constexpr int PtrSize = static_cast<int>(sizeof(void*));

TEST(RowsetValuesMore, DecimalsAndBytes) {
    const rtl::TBcd twelveAndAHalf = rtl::StrToBcd("12.5");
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
    const std::pair<const char*, const char16_t*> cases[] = {
        {"bcd", u"-2.5"}, {"fmt", u"12.5"},        {"raw", u"01FE7A"},
        {"var", u"C00F"}, {"big", u"-9000000000"}, {"w", u"65535"},
    };
    for (const auto& [name, expected] : cases) {
        TField* f = S.F(name);
        WideString text;
        S->DataSetService()->FieldValueToXml(f, S->FieldDescOf(f), text);
        EXPECT_EQ(text, expected) << name;
    }
}

TEST(BlobStreamOldValue, ReadsTheRollbackCopyWhileTheEditHoldsNewText) {
    TDataSetHolder S{{{u"id", mdtInt32, 4}, {u"note", mdtMemo, PtrSize}},
                     {{Variant(1), Variant(rtl::AnsiString("before"))}}};
    S->Open();
    S->Edit();
    S.F("note")->SetAsString("after the edit");
    const db::TDataSetState saved = S->EnterTempState(db::dsOldValue);
    std::string old;
    {
        rtl::TOwnedPtr<rtl::TStream> s(S->CreateBlobStream(S.F("note"), db::bmRead));
        old.resize(static_cast<size_t>(s->Size()));
        s->ReadBuffer(old.data(), static_cast<int64_t>(old.size()));
    }
    S->LeaveTempState(saved);
    EXPECT_EQ(old, "before");
    EXPECT_EQ(S.F("note")->AsString(), "after the edit");
    S->Cancel();
}

}  // namespace
