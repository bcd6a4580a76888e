// Values a store takes as text: numbers parsed and rounded to the field's scale, and blob text
// read and written in the other text form with characters beyond ASCII.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/rtl/SysUtils.h"
#include "framework/rtl/Text.h"
#include "tests/store/memdata_store_fixture.h"

using namespace storetest;
using rtl::Variant;

namespace {

// Numbers typed as text land as the numbers they spell; a float or currency field keeps the
// digits its scale allows unless the caller asks for the value as it is. The external form of a
// currency field is taken as it is, that of a float field is rounded too.
TEST(StoreValueConversions, TextAndFloatsIntoNumericFields) {
    TTestStore data({{u"I", mdtInt32, 4}, {u"F", mdtFloat, 8, 0, false, 2}, {u"C", mdtCurrency, 8, 0, false, 2}});
    data.OpenStore();
    TBuf buf(data);
    const AnsiString sep(1, rtl::FormatSettings().DecimalSeparator);
    struct Case {
        int Field;
        Variant Value;
        bool NoRound;
        double Expected;
    };
    const Case cases[] = {
        {1, Variant("42"), false, 42},
        {2, Variant("1" + sep + "236"), false, 1.24},
        {2, Variant("1" + sep + "236"), true, 1.236},
        {2, Variant(1.005), false, 1.0},
        {3, Variant(1.236), false, 1.24},
        {3, Variant(1.236), true, 1.236},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(rtl::VarToStr(c.Value) + (c.NoRound ? " as it is" : ""));
        data.PutFieldAsVariant(c.Field, buf.get(), c.Value, c.NoRound);
        EXPECT_DOUBLE_EQ(data.GetFieldValue(c.Field, buf.get()).AsDouble(), c.Expected);
    }
    EXPECT_THROW(data.PutFieldAsVariant(1, buf.get(), Variant("4x")), rtl::EConvertError);
    EXPECT_EQ(data.GetFieldValue(1, buf.get()).AsInteger(), 42);

    const double external = 1.236;
    data.PutField(3, buf.get(), &external);
    EXPECT_DOUBLE_EQ(data.GetFieldValue(3, buf.get()).AsDouble(), 1.236);
    data.PutField(2, buf.get(), &external);
    EXPECT_DOUBLE_EQ(data.GetFieldValue(2, buf.get()).AsDouble(), 1.24);
}

// Cyrillic text keeps one character per single-byte position and two bytes per UTF-16 one,
// whichever form the blob holds; a read from the rollback gives the text before the edit.
TEST(StoreValueConversions, BlobTextInTheOtherFormKeepsCyrillic) {
    TTestStore data({{u"M", mdtMemo, 8}, {u"WM", mdtWideMemo, 8}});
    data.OpenStore();
    TBuf buf(data);
    auto A = [](const char8_t* s) { return rtl::UTF8ToAnsi(s); };

    data.PutFieldAsVariant(1, buf.get(), Variant(A(u8"привет")));
    char16_t wide[16] = {};
    EXPECT_EQ(data.ReadBlob(1, buf.get(), true, false, wide, 0, 0), 12);
    EXPECT_EQ(std::u16string(wide), u"привет");
    EXPECT_EQ(data.GetBlobSize(1, buf.get(), true, false), 12);
    data.WriteBlob(1, buf.get(), true, u"ы", 2, 12);
    EXPECT_EQ(data.GetBlob(1, buf.get())->GetAsAnsiString(), A(u8"приветы"));

    data.PutFieldAsVariant(2, buf.get(), Variant(u"мир"));
    char ansi[8] = {};
    EXPECT_EQ(data.ReadBlob(2, buf.get(), false, false, ansi, 2, 1), 2);
    EXPECT_EQ(AnsiString(ansi), A(u8"ир"));
    data.WriteBlob(2, buf.get(), false, A(u8"ы").c_str(), 1, 3);
    EXPECT_EQ(data.GetBlob(2, buf.get())->GetAsWideString(), u"миры");
    EXPECT_EQ(data.GetBlobSize(2, buf.get(), false, false), 4);

    data.GetBlob(2, buf.get())->Commit();
    data.WriteBlob(2, buf.get(), false, "z", 1, 0);
    std::memset(ansi, 0, sizeof ansi);
    EXPECT_EQ(data.ReadBlob(2, buf.get(), false, true, ansi, 0, 0), 4);
    EXPECT_EQ(AnsiString(ansi), A(u8"миры"));
    EXPECT_EQ(data.GetBlob(2, buf.get())->GetAsWideString(), u"zиры");
}

}  // namespace
