#include <gtest/gtest.h>

#include <climits>

#include "data/store/CLRClasses.h"
#include "framework/rtl/Exceptions.h"
#include "framework/rtl/Text.h"
#include "tests/store/byte_list.h"

using namespace store;
using storetest::Bytes;

// Code pages other than the process's own go through the system's converters.
TEST(CodePageEncodingTest, SystemCodePagesConvertBothWays) {
    const WideString privet = rtl::UTF8ToWide("Привет");
    struct {
        int CodePage;
        TBytes Bytes;
    } cases[] = {
        {866, Bytes({0x8F, 0xE0, 0xA8, 0xA2, 0xA5, 0xE2})},
        {20866, Bytes({0xF0, 0xD2, 0xC9, 0xD7, 0xC5, 0xD4})},  // KOI8-R
        {28595, Bytes({0xBF, 0xE0, 0xD8, 0xD2, 0xD5, 0xE2})},  // ISO 8859-5
        {1, Bytes({0x8F, 0xE0, 0xA8, 0xA2, 0xA5, 0xE2})},      // the OEM code page
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.CodePage);
        const CodePageEncoding enc(c.CodePage);
        EXPECT_EQ(enc.WideToBytes(privet), c.Bytes);
        EXPECT_EQ(enc.BytesToWide(c.Bytes), privet);
        EXPECT_EQ(enc.BytesToAnsi(c.Bytes), rtl::WideToAnsi(privet));
        EXPECT_EQ(enc.AnsiToBytes(rtl::WideToAnsi(privet)), c.Bytes);
        EXPECT_EQ(enc.MaxByteCount(3), 3);
    }
    // A character the code page lacks becomes the default character.
    EXPECT_EQ(CodePageEncoding(1252).WideToBytes(u"a\u042Fb"), Bytes({'a', '?', 'b'}));
    EXPECT_EQ(CodePageEncoding(1252).BytesToWide(Bytes({0x80, 0xE9})), u"\u20AC\u00E9");
}

TEST(CodePageEncodingTest, MultiByteCodePagesNeedRoomAndCarryCutCharacters) {
    // Shift-JIS: "日本" is 93 FA 96 7B.
    const CodePageEncoding enc(932);
    const TBytes nihon = Bytes({0x93, 0xFA, 0x96, 0x7B});
    EXPECT_EQ(enc.WideToBytes(u"\u65E5\u672C"), nihon);
    EXPECT_EQ(enc.BytesToWide(nihon), u"\u65E5\u672C");
    EXPECT_GE(enc.MaxByteCount(2), 4);
    EXPECT_EQ(enc.CompleteByteCount(nihon, 0, 3), 2);  // the lead byte of the second waits
    EXPECT_EQ(enc.CompleteByteCount(nihon, 0, 4), 4);

    TBytes room(3, 0xEE);
    EXPECT_THROW(enc.WideToBytesAt(u"\u65E5\u672C", 0, 2, room, 0), rtl::EOSError);
    EXPECT_EQ(room, Bytes({0xEE, 0xEE, 0xEE}));
    EXPECT_EQ(enc.WideToBytesAt(u"\u65E5\u672C", 1, 1, room, 1), 2);
    EXPECT_EQ(room, Bytes({0xEE, 0x96, 0x7B}));
}
