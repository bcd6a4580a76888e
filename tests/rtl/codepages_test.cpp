/*
 * Exercises the code-page conversions in both directions, the longest character of each code page,
 * and the search for the longest run of whole characters at the start of a byte string. A code
 * page the routines do not know gives an empty optional or a size of 0 instead of a guess.
 */
#include <gtest/gtest.h>

#include "framework/rtl/CodePages.h"

using namespace rtl;

TEST(CodePagesTest, ConvertsKnownCodePagesAndAnswersUnknownForOthers) {
    EXPECT_EQ(CodePageToWide(866, "\x8F\xA0"), std::optional<WideString>(u"\u041F\u0430"));
    EXPECT_EQ(WideToCodePage(866, u"\u041F\u0430"), std::optional<std::string>("\x8F\xA0"));
    // Empty input converts to an empty string, not to an empty optional.
    EXPECT_EQ(WideToCodePage(866, u""), std::optional<std::string>(""));
    // What the code page lacks is '?'; bytes that are no character are U+FFFD.
    EXPECT_EQ(WideToCodePage(1252, u"\u042F"), std::optional<std::string>("?"));
    EXPECT_EQ(CodePageToWide(932,
                             "a\xFF"
                             "b"),
              std::optional<WideString>(u"a\uFFFDb"));

    // Zero, negative and unassigned numbers all count as unknown.
    for (int unknown : {0, -5, 12345}) {
        SCOPED_TRACE(unknown);
        EXPECT_FALSE(CodePageToWide(unknown, "a"));
        EXPECT_FALSE(WideToCodePage(unknown, u"a"));
        EXPECT_EQ(CodePageMaxCharSize(unknown), 0);
        EXPECT_FALSE(CodePageCompletePrefix(unknown, "a"));
    }
}

TEST(CodePagesTest, LongestCharacterAndCutCharacters) {
    EXPECT_EQ(CodePageMaxCharSize(20866), 1);
    EXPECT_GE(CodePageMaxCharSize(54936), 4);
    // GB18030 four-byte form of U+0080 is 81 30 81 30.
    const std::string four = "x\x81\x30\x81\x30";
    EXPECT_EQ(CodePageToWide(54936, four), std::optional<WideString>(u"x\u0080"));
    // Cut anywhere inside the four-byte character, only the leading x is complete: cuts of 2, 3
    // and 4 bytes all give 1.
    for (size_t cut = 2; cut < four.size(); ++cut)
        EXPECT_EQ(CodePageCompletePrefix(54936, four.substr(0, cut)), std::optional<size_t>(1)) << cut;
    EXPECT_EQ(CodePageCompletePrefix(54936, four), std::optional<size_t>(5));
    // A long text decodes whole however many pieces the converter needs.
    const std::string many(5000, '\xE9');
    EXPECT_EQ(CodePageCompletePrefix(1252, many), std::optional<size_t>(5000));
    EXPECT_EQ(CodePageToWide(1252, many), std::optional<WideString>(WideString(5000, u'\u00E9')));
}
