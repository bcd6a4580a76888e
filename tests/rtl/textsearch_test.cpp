#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "framework/rtl/Text.h"
#include "framework/rtl/TextSearch.h"

using namespace rtl;

namespace {

AnsiString A(const char8_t* utf8) { return UTF8ToAnsi(reinterpret_cast<const char*>(utf8)); }

// The same question answered the slow way: both texts folded whole, then searched.
bool NaiveFound(const AnsiString& Piece, const AnsiString& Text) {
    return AnsiLowerCase(Text).find(AnsiLowerCase(Piece)) != std::string::npos;
}

// Text copied into a heap block of exactly its size, so that a read past its end is caught.
bool FoundInExactBlock(const TFoldedSearch& Search, const AnsiString& Text) {
    auto block = std::make_unique<char[]>(Text.size() + (Text.empty() ? 1 : 0));
    std::memcpy(block.get(), Text.data(), Text.size());
    return Search.FoundIn(std::string_view(block.get(), Text.size()));
}

}  // namespace

TEST(FoldedSearch, Cases) {
    struct Case {
        const char8_t* piece;
        const char8_t* text;
        bool found;
    } cases[] = {
        // Cyrillic letters fold by the 1251 table, Ё and ё included, both ways round.
        {u8"архив", u8"Государственный АРХИВ области", true},
        {u8"АРХИВ", u8"государственный архив", true},
        {u8"ёлка", u8"ЁЛКА", true},
        {u8"ЕЛКА", u8"ёлка", false},
        {u8"Ivanov", u8"ivanOV", true},
        // The filter language's wildcards and quotes are plain characters here.
        {u8"%", u8"Фонд 100%", true},
        {u8"%", u8"Фонд 100", false},
        {u8"a_b", u8"aXb", false},
        {u8"a_b", u8"xa_by", true},
        {u8"*", u8"abc", false},
        {u8"o'k", u8"O'K", true},
        {u8"[а]", u8"а", false},
        // Shorter than any vector step, and texts shorter than the piece.
        {u8"а", u8"А", true},
        {u8"аб", u8"а", false},
        {u8"", u8"", true},
        {u8"", u8"что угодно", true},
        {u8"x", u8"", false},
        // A match that begins at the last place possible, after one that fails on its last letter.
        {u8"соль", u8"сольфеджио сол", true},
        {u8"сола", u8"0123456789abcdefсоль", false},
        {u8"соль", u8"0123456789abcdefСОЛЬ", true},
        // The first two letters are found but the rest differs at the very end of the text.
        {u8"abcd", u8"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxabce", false},
    };
    for (const Case& c : cases) {
        const TFoldedSearch search(A(c.piece));
        const AnsiString text = A(c.text);
        SCOPED_TRACE(reinterpret_cast<const char*>(c.piece) + std::string(" in ") +
                     reinterpret_cast<const char*>(c.text));
        EXPECT_EQ(FoundInExactBlock(search, text), c.found);
    }
}

// Every place and every length around the vector steps (8 and 16 bytes, the one byte read past
// a place), with the text ending the heap block: the answer agrees with folding and searching
// whole, and nothing past the text is read.
TEST(FoldedSearch, EveryPlaceAndLengthAgreesWithWholeFolding) {
    const AnsiString pieces[] = {A(u8"Яр"), A(u8"яРа"), "q", "%_", A(u8"ёЁ"), "ab"};
    for (const AnsiString& piece : pieces) {
        const TFoldedSearch search(piece);
        for (size_t length = 0; length <= 40; ++length)
            for (size_t at = 0; at + piece.size() <= length; ++at) {
                AnsiString text(length, '.');
                // The piece in the other case, so that only folding finds it.
                for (size_t k = 0; k < piece.size(); ++k) text[at + k] = AnsiUpperCase(piece.substr(k, 1))[0];
                SCOPED_TRACE(AnsiToUTF8(piece) + " at " + std::to_string(at) + " of " + std::to_string(length));
                ASSERT_TRUE(FoundInExactBlock(search, text));
                // Its last letter changed: no longer there, wherever the vector steps end.
                text[at + piece.size() - 1] = '#';
                ASSERT_EQ(FoundInExactBlock(search, text), NaiveFound(piece, text));
            }
    }
}

TEST(FoldedSearch, FoldsEveryByteAsTheCodePageDoes) {
    for (int c = 0; c < 256; ++c) {
        const char ch = static_cast<char>(c);
        EXPECT_EQ(FoldedAnsiChar(static_cast<unsigned char>(c)),
                  static_cast<unsigned char>(AnsiLowerCase(std::string_view(&ch, 1))[0]))
            << c;
    }
}
