/*
 * Small helpers over shared runtime types: digit tests on packed decimals that read the nibble
 * array directly, a strict fixed-layout GUID parser, thin ANSI text wrappers over the rtl
 * routines, and UTF-16/UTF-8 converters in two layers. The buffer converters convert the whole
 * source first and then cut the result to fit the caller's buffer. WideToUtf8 and Utf8ToWide size
 * a buffer that is large enough for the input and call them, so both layers share one truncation
 * rule. The name-based class test hands off to the exception's own ancestor walk.
 */
#include "data/store/CRFunctions.h"

#include <algorithm>
#include <cstring>

#include "framework/rtl/Text.h"

namespace store {

// --- packed decimals ---

namespace {

// Reads decimal digits two per byte of Fraction, the even-indexed digit in the high nibble: digits
// 1,2,3 sit as bytes 0x12, 0x30. The clamps keep every index given to Digit inside the 64 digits
// the record holds.
struct TBcdDigits {
    const rtl::TBcd& Bcd;
    int Count;   // precision, at most the 64 digits the record holds
    int Places;  // fraction digits, at most Count

    explicit TBcdDigits(const rtl::TBcd& bcd)
        : Bcd(bcd),
          Count(std::min<int>(bcd.Precision, 64)),
          Places(std::min<int>(bcd.SignSpecialPlaces & 0x3F, Count)) {}

    int Digit(int i) const noexcept {
        uint8_t b = Bcd.Fraction[i / 2];
        return (i % 2 == 0) ? b >> 4 : b & 0x0F;
    }
};

}  // namespace

int BcdSignificantDigits(const rtl::TBcd& bcd, int* lastDigitByte) noexcept {
    // Trims leading, then trailing zero digits. With digits 0,1,2,0, first is 1 and last is 2,
    // giving 2 and lastDigitByte 1. All-zero digits leave last below first, so the count is 0 and
    // the byte is -1.
    TBcdDigits d(bcd);
    int first = 0;
    while (first < d.Count && d.Digit(first) == 0) ++first;
    int last = d.Count - 1;
    while (last >= first && d.Digit(last) == 0) --last;
    if (lastDigitByte) *lastDigitByte = last >= first ? last / 2 : -1;
    return last >= first ? last - first + 1 : 0;
}

int BcdActualScale(const rtl::TBcd& bcd) noexcept {
    // The fraction digits are the last Places of the Count digits, so the walk starts at index
    // Count - 1 and moves left. For 12.500 stored with Count 5 and Places 3, indexes 4 and 3 are
    // zero and index 2 is 5, giving 1.
    TBcdDigits d(bcd);
    int scale = d.Places;
    while (scale > 0 && d.Digit(d.Count - d.Places + scale - 1) == 0) --scale;
    return scale;
}

bool BcdIsInteger(const rtl::TBcd& bcd) noexcept { return BcdActualScale(bcd) == 0; }

// --- GUIDs ---

namespace {

// -1 marks any byte that is not a hex digit, and ReadHex turns that into failure.
int HexValue(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Digits are read most significant first. Callers have already checked that the text is 38
// characters, so pos + digits stays inside it.
bool ReadHex(std::string_view s, size_t pos, size_t digits, uint64_t& value) noexcept {
    value = 0;
    for (size_t i = 0; i < digits; ++i) {
        int h = HexValue(s[pos + i]);
        if (h < 0) return false;
        value = value << 4 | static_cast<unsigned>(h);
    }
    return true;
}

}  // namespace

bool TryStrToGuid(std::string_view text, rtl::TGUID& guid) noexcept {
    // {01234567-0123-0123-0123-0123456789AB}
    if (text.size() != 38 || text[0] != '{' || text[37] != '}' || text[9] != '-' || text[14] != '-' ||
        text[19] != '-' || text[24] != '-')
        return false;
    // Parsed into a local copy and assigned only at the end, so a failing field leaves the
    // caller's guid unchanged.
    rtl::TGUID g;
    uint64_t v;
    if (!ReadHex(text, 1, 8, v)) return false;
    g.D1 = static_cast<uint32_t>(v);
    if (!ReadHex(text, 10, 4, v)) return false;
    g.D2 = static_cast<uint16_t>(v);
    if (!ReadHex(text, 15, 4, v)) return false;
    g.D3 = static_cast<uint16_t>(v);
    // The last two groups give D4's eight bytes: two from the group at 20 and six from the group
    // at 25, skipping the dash at 24.
    static constexpr size_t kBytePos[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (int i = 0; i < 8; ++i) {
        if (!ReadHex(text, kBytePos[i], 2, v)) return false;
        g.D4[i] = static_cast<uint8_t>(v);
    }
    guid = g;
    return true;
}

// --- ANSI text ---

AnsiString LowerCaseAnsi(std::string_view s) { return rtl::AnsiLowerCase(s); }
AnsiString UpperCaseAnsi(std::string_view s) { return rtl::AnsiUpperCase(s); }
int CompareTextAnsi(std::string_view s1, std::string_view s2) { return rtl::AnsiCompareText(s1, s2); }
bool SameTextAnsi(std::string_view s1, std::string_view s2) { return rtl::AnsiSameText(s1, s2); }

AnsiString QuotedStrAnsi(std::string_view s, char quote) { return rtl::AnsiQuotedStr(s, quote); }
AnsiString DequotedStrAnsi(std::string_view s, char quote) { return rtl::AnsiDequotedStr(s, quote); }

// --- UTF-8 ---

size_t WideToUtf8Buffer(char* dest, size_t maxBytes, const char16_t* source, size_t chars) {
    if (!source) return 0;
    // The whole source is converted even when dest is small, which is what makes the size returned
    // for a null dest exact.
    const UTF8String u = rtl::WideToUTF8(std::u16string_view(source, chars));
    if (!dest) return u.size() + 1;
    if (maxBytes == 0) return 0;
    size_t n = u.size();
    // Room is maxBytes - 1 so the zero always fits. For example, maxBytes 4 with 'a€' (4 bytes)
    // leaves a 3-byte window, which UTF8CompletePrefix cuts back to a whole-sequence boundary.
    if (n > maxBytes - 1) n = rtl::UTF8CompletePrefix(std::string_view(u).substr(0, maxBytes - 1));
    std::memcpy(dest, u.data(), n);
    dest[n] = 0;
    return n + 1;
}

size_t Utf8ToWideBuffer(char16_t* dest, size_t maxChars, const char* source, size_t bytes) {
    if (!source) return 0;
    const WideString w = rtl::UTF8ToWide(std::string_view(source, bytes));
    if (!dest) return w.size() + 1;
    if (maxChars == 0) return 0;
    size_t n = w.size();
    if (n > maxChars - 1) n = rtl::UTF16CompletePrefix(std::u16string_view(w).substr(0, maxChars - 1));
    std::memcpy(dest, w.data(), n * sizeof(char16_t));
    dest[n] = 0;
    return n + 1;
}

UTF8String WideToUtf8(std::u16string_view text) {
    if (text.empty()) return {};
    // 3 bytes cover any UTF-16 unit (a surrogate pair of two units needs 4).
    UTF8String buf(text.size() * 3 + 1, '\0');
    size_t n = WideToUtf8Buffer(buf.data(), buf.size(), text.data(), text.size());
    // n counts the terminating zero, so one less is the text length.
    buf.resize(n ? n - 1 : 0);
    return buf;
}

WideString Utf8ToWide(std::string_view text) {
    if (text.empty()) return {};
    // Each UTF-16 unit comes from at least one UTF-8 byte, so bytes + 1 units hold the text and
    // its zero.
    WideString buf(text.size() + 1, u'\0');
    size_t n = Utf8ToWideBuffer(buf.data(), buf.size(), text.data(), text.size());
    buf.resize(n ? n - 1 : 0);
    return buf;
}

UTF8String AnsiToUtf8Text(std::string_view text) { return rtl::AnsiToUTF8(text); }
AnsiString Utf8ToAnsiText(std::string_view text) { return rtl::UTF8ToAnsi(text); }

// --- class test by name ---

bool IsClassByName(const rtl::Exception* e, std::string_view className) noexcept {
    // A null object is false before any ancestor walk.
    return e && e->InheritsFromName(className);
}

}  // namespace store
