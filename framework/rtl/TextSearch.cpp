/*
 * Finds a piece of text inside another text regardless of case, comparing bytes through a table
 * that maps each byte through AnsiLowerCase. TFoldedSearch folds the piece once and records which
 * bytes fold to its first letter. When the first two letters each have one or two bytes folding to
 * them, FoundIn tests many start places per step, sixteen with SSE2 or eight in a 64-bit word, and
 * confirms each candidate with MatchesAt. Remaining places, and pieces that do not qualify, are
 * tried one byte at a time.
 */
#include "framework/rtl/TextSearch.h"

#include <bit>
#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "framework/rtl/Text.h"

namespace rtl {

namespace {

// Built once, on first use; entry c is the first byte AnsiLowerCase gives for the one-byte string
// c.
const std::array<unsigned char, 256>& FoldTable() {
    static const std::array<unsigned char, 256> fold = [] {
        std::array<unsigned char, 256> table{};
        for (int c = 0; c < 256; ++c) {
            const char ch = static_cast<char>(c);
            table[c] = static_cast<unsigned char>(AnsiLowerCase(std::string_view(&ch, 1))[0]);
        }
        return table;
    }();
    return fold;
}

// The high bit of each byte of Word that equals the repeated byte.
uint64_t Equal(uint64_t Word, uint64_t Repeated) noexcept {
    // v has a zero byte exactly where the bytes match. (v & 0x7F) + 0x7F sets a byte's high bit
    // when its low seven bits are nonzero and never carries into the next byte. Or-ing v adds the
    // byte's own high bit, and the final ~ leaves 0x80 only in zero bytes: a v byte of 0x00 gives
    // 0x80, while 0x01 gives 0.
    constexpr uint64_t low = 0x7F7F7F7F7F7F7F7Full;
    const uint64_t v = Word ^ Repeated;
    return ~(((v & low) + low) | v | low);
}

}  // namespace

unsigned char FoldedAnsiChar(unsigned char c) noexcept { return FoldTable()[c]; }

// FFold points into the static table, so it outlives this object. An empty piece returns before
// the first-letter table and the pairs are set.
TFoldedSearch::TFoldedSearch(std::string_view Piece) : FFold(FoldTable().data()) {
    const auto& fold = FoldTable();
    FPiece.reserve(Piece.size());
    for (char c : Piece) FPiece += static_cast<char>(fold[static_cast<unsigned char>(c)]);
    if (FPiece.empty()) return;
    // The bytes that fold to each of the first two letters, repeated across a word.
    std::vector<uint64_t> firsts, seconds;
    for (int c = 0; c < 256; ++c) {
        const uint64_t repeated = 0x0101010101010101ull * static_cast<uint64_t>(c);
        FFirst[c] = fold[c] == static_cast<unsigned char>(FPiece[0]);
        if (FFirst[c]) firsts.push_back(repeated);
        if (FPiece.size() > 1 && fold[c] == static_cast<unsigned char>(FPiece[1])) seconds.push_back(repeated);
    }
    // Pairs need one or two bytes for each of the first two letters; with one byte, front and back
    // are the same word. A one-letter piece has no second letter and always takes the byte loop.
    if (!firsts.empty() && firsts.size() <= 2 && !seconds.empty() && seconds.size() <= 2) {
        FPairs = true;
        FFirst1 = firsts.front();
        FFirst2 = firsts.back();
        FSecond1 = seconds.front();
        FSecond2 = seconds.back();
    }
}

// Compares from the second byte on: callers come here only where the first byte already folds to
// the first letter and the whole piece fits before the end of the text.
bool TFoldedSearch::MatchesAt(const unsigned char* s) const noexcept {
    const unsigned char* fold = FFold;
    const auto* p = reinterpret_cast<const unsigned char*>(FPiece.data());
    size_t k = 1;
    while (k < FPiece.size() && fold[s[k]] == p[k]) ++k;
    return k == FPiece.size();
}

bool TFoldedSearch::FoundIn(std::string_view Text) const noexcept {
    const size_t n = Text.size(), m = FPiece.size();
    if (m == 0) return true;
    if (n < m) return false;
    const auto* s = reinterpret_cast<const unsigned char*>(Text.data());
    const size_t last = n - m;
    size_t i = 0;
    if (FPairs) {
        // Each step reads one byte past the places it tries (the second letter), so the loops stop
        // where that byte would leave the text; the byte loop below takes the rest.
#if defined(__SSE2__)
        const __m128i a1 = _mm_set1_epi8(static_cast<char>(FFirst1)), a2 = _mm_set1_epi8(static_cast<char>(FFirst2)),
                      b1 = _mm_set1_epi8(static_cast<char>(FSecond1)), b2 = _mm_set1_epi8(static_cast<char>(FSecond2));
        // The places in s[From, From + 16) where the first two letters stand in turn.
        auto pairs = [&](size_t From) {
            const __m128i w0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + From));
            const __m128i w1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + From + 1));
            const __m128i both = _mm_and_si128(_mm_or_si128(_mm_cmpeq_epi8(w0, a1), _mm_cmpeq_epi8(w0, a2)),
                                               _mm_or_si128(_mm_cmpeq_epi8(w1, b1), _mm_cmpeq_epi8(w1, b2)));
            // Bit k is set where s[From + k] is a first-letter byte and s[From + k + 1] a
            // second-letter byte; the two loads together read 17 bytes.
            return static_cast<unsigned>(_mm_movemask_epi8(both));
        };
        auto tryPlaces = [&](size_t From, unsigned At) {
            // Places are tried lowest first, so the first one past last ends the step.
            for (; At; At &= At - 1) {
                const size_t j = From + static_cast<size_t>(__builtin_ctz(At));
                if (j > last) return false;
                if (MatchesAt(s + j)) return true;
            }
            return false;
        };
        if (n >= 17) {
            for (; i + 17 <= n && i <= last; i += 16)
                if (tryPlaces(i, pairs(i))) return true;
            if (i > last) return false;
            // The rest in one more step over the text's last 17 bytes, less the places tried.
            const size_t from = n - 17;
            // Bits below i - from were already tried by the loop. Example, n 40, piece 3, last 37:
            // steps run at 0 and 16, and the loop stops at 32. from is then 23 and the mask keeps
            // bits 9 to 15, places 32 to 38, with 38 stopping at last. With 17 or more bytes this
            // path always returns, so the word loop sees only shorter texts.
            return tryPlaces(from, pairs(from) & (~0u << (i - from)));
        }
#endif
        static_assert(std::endian::native == std::endian::little, "a word's first byte is its lowest");
        for (; i + 9 <= n && i <= last; i += 8) {
            uint64_t w0, w1;
            std::memcpy(&w0, s + i, 8);
            std::memcpy(&w1, s + i + 1, 8);
            // One high bit per byte where the pair starts; the little-endian check makes ctz / 8
            // that byte's offset from i.
            uint64_t at = (Equal(w0, FFirst1) | Equal(w0, FFirst2)) & (Equal(w1, FSecond1) | Equal(w1, FSecond2));
            while (at) {
                const size_t j = i + static_cast<size_t>(__builtin_ctzll(at)) / 8;
                if (j > last) return false;
                if (MatchesAt(s + j)) return true;
                at &= at - 1;
            }
        }
    }
    // Starts where the word steps stopped, or at 0 without pairs; FFirst filters start places
    // before the full compare.
    for (; i <= last; ++i)
        if (FFirst[s[i]] && MatchesAt(s + i)) return true;
    return false;
}

}  // namespace rtl
