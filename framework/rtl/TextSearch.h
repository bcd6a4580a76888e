// Finding a piece of 1251 text inside another, letters compared folded to lower case by the code
// page's table; every other byte, wildcard characters and quotes included, stands for itself. Made
// once for a piece and then asked of many texts (a filter tried on every row), so the piece is
// folded once and the texts are searched as they lie, folded only where a match is tried.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "framework/rtl/Types.h"

namespace rtl {

class TFoldedSearch {
public:
    // Piece may be empty: every text then contains it.
    explicit TFoldedSearch(std::string_view Piece);

    bool FoundIn(std::string_view Text) const noexcept;
    // The piece folded to lower case.
    const AnsiString& Piece() const noexcept { return FPiece; }

private:
    bool MatchesAt(const unsigned char* s) const noexcept;

    AnsiString FPiece;
    const unsigned char* FFold;
    // The bytes that fold to the piece's first letter: where a match may begin.
    std::array<bool, 256> FFirst{};
    // Where the first two letters have at most two bytes each (a letter's two cases), the places
    // where both stand in turn are found many at a time, each byte repeated across a word; only
    // those are compared.
    bool FPairs = false;
    uint64_t FFirst1 = 0, FFirst2 = 0, FSecond1 = 0, FSecond2 = 0;
};

// The byte c folded to lower case by the 1251 table.
unsigned char FoldedAnsiChar(unsigned char c) noexcept;

}  // namespace rtl
