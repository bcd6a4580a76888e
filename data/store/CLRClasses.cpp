/*
 * Converts between byte arrays and ANSI or UTF-16 strings and moves raw memory around. The
 * Encoding base treats each byte as one ANSI character. UnicodeEncoding writes little-endian
 * UTF-16 and UTF8Encoding writes UTF-8. CodePageEncoding picks its conversion by FCodePage: a few
 * code pages are converted in-process and the rest go to the system converters, whose failures are
 * raised as OS errors. Every indexed method checks its spans first and raises a range error, and
 * one instance of each of the first three encodings is shared through the Instance functions.
 * Marshal and Buffer read, write and copy raw bytes. The string builders keep a buffer larger than
 * the text, tracked by FActualLength.
 */
#include "data/store/CLRClasses.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "data/store/DAConsts.h"
#include "framework/rtl/CodePages.h"
#include "framework/rtl/Exceptions.h"
#include "framework/rtl/SysUtils.h"
#include "framework/rtl/Text.h"

namespace store {

namespace {

// Unit name passed to AssertFail in failure reports.
constexpr const char* kUnit = "CLRClasses";

// Windows error codes the code-page conversions report.
constexpr int kErrorInvalidParameter = 87;
constexpr int kErrorInsufficientBuffer = 122;

[[noreturn]] void RaiseRangeError() { throw rtl::ERangeError("Range check error"); }

// Only the buffer-size code has its own text; any other code gets the invalid-parameter text.
[[noreturn]] void RaiseOSError(int code) {
    const char* text = code == kErrorInsufficientBuffer ? "The data area passed to a system call is too small."
                                                        : "The parameter is incorrect.";
    throw rtl::EOSError("System Error.  Code: " + std::to_string(code) + ".\n" + text);
}

// [index, index + count) must lie inside a sequence of size elements.
void CheckSpan(int64_t index, int64_t count, size_t size) {
    // The sum is done in 64 bits so two large ints cannot overflow. With size 4, index 4 and count
    // 0 pass, since an empty span at the end is allowed, while index 3 and count 2 fail because 5
    // > 4.
    if (index < 0 || count < 0 || index + count > static_cast<int64_t>(size)) RaiseRangeError();
}

// A negative count is a range error; a byte count past int is an overflowing conversion.
int CheckedCount(int64_t n) {
    if (n < 0) RaiseRangeError();
    return rtl::CheckedInt32(n);
}

std::string_view ByteView(const TBytes& bytes, int index, int count) {
    CheckSpan(index, count, bytes.size());
    // The view does not own its bytes and is valid only while the array is unchanged.
    return {reinterpret_cast<const char*>(bytes.data()) + index, static_cast<size_t>(count)};
}

// Writes src into bytes at byteIndex; the array must have room.
int PutBytes(const void* src, size_t n, TBytes& bytes, int byteIndex) {
    // Returns the number of bytes written, which callers pass on as their own result.
    CheckSpan(byteIndex, static_cast<int64_t>(n), bytes.size());
    if (n) std::memcpy(bytes.data() + byteIndex, src, n);
    return static_cast<int>(n);
}

TBytes Utf16Bytes(std::u16string_view s, bool bigEndian) {
    // Each code unit takes two bytes with no byte-order mark: u'A' becomes 41 00 in little-endian
    // order and 00 41 in big-endian order.
    TBytes out(s.size() * 2);
    for (size_t i = 0; i < s.size(); ++i) {
        uint8_t lo = static_cast<uint8_t>(s[i] & 0xFF), hi = static_cast<uint8_t>(s[i] >> 8);
        out[2 * i] = bigEndian ? hi : lo;
        out[2 * i + 1] = bigEndian ? lo : hi;
    }
    return out;
}

WideString Utf16Text(std::string_view b, bool bigEndian) {
    // A trailing odd byte is dropped by the division by two.
    WideString out(b.size() / 2, u'\0');
    for (size_t i = 0; i < out.size(); ++i) {
        auto b0 = static_cast<uint8_t>(b[2 * i]), b1 = static_cast<uint8_t>(b[2 * i + 1]);
        out[i] = bigEndian ? static_cast<char16_t>(b0 << 8 | b1) : static_cast<char16_t>(b1 << 8 | b0);
    }
    return out;
}

// Bytes of s that form whole UTF-16 characters: an odd byte and a high surrogate waiting for its
// partner stay out.
size_t Utf16CompleteBytes(std::string_view b, bool bigEndian) {
    // Clears the low bit so an odd count loses its last byte: 5 bytes give 4, and if the unit in
    // bytes 2 and 3 is a high surrogate (D800 to DBFF) only 2 bytes count.
    size_t n = b.size() & ~size_t(1);
    if (n >= 2) {
        auto b0 = static_cast<uint8_t>(b[n - 2]), b1 = static_cast<uint8_t>(b[n - 1]);
        char16_t last = bigEndian ? static_cast<char16_t>(b0 << 8 | b1) : static_cast<char16_t>(b1 << 8 | b0);
        if (last >= 0xD800 && last <= 0xDBFF) n -= 2;
    }
    return n;
}

// 0 and 3 name the ANSI code page of the process and of the thread.
bool IsAnsiCodePage(int cp) { return cp == 0 || cp == 3 || cp == 1251; }

// The code pages the process converts itself; every other one goes through the system's converters.
bool IsOwnCodePage(int cp) { return IsAnsiCodePage(cp) || cp == 1200 || cp == 1201 || cp == 65001; }

// Checks the in-process cases first: ANSI pages, then 1200 and 1201 as UTF-16 (1201 big-endian),
// then 65001 as UTF-8. Any other page goes to the system converter, and an empty result from it is
// raised as error 87.
TBytes WideToCodePage(int cp, std::u16string_view s) {
    if (IsAnsiCodePage(cp)) {
        AnsiString a = rtl::WideToAnsi(s);
        return TBytes(a.begin(), a.end());
    }
    if (cp == 1200 || cp == 1201) return Utf16Bytes(s, cp == 1201);
    if (cp == 65001) {
        std::string u = rtl::WideToUTF8(s);
        return TBytes(u.begin(), u.end());
    }
    const auto b = rtl::WideToCodePage(cp, s);
    if (!b) RaiseOSError(kErrorInvalidParameter);
    return TBytes(b->begin(), b->end());
}

// The reverse of WideToCodePage, with the same dispatch order and the same error 87 when the
// system converter returns nothing.
WideString CodePageToWide(int cp, std::string_view b) {
    if (IsAnsiCodePage(cp)) return rtl::AnsiToWide(b);
    if (cp == 1200 || cp == 1201) return Utf16Text(b, cp == 1201);
    if (cp == 65001) return rtl::UTF8ToWide(b);
    auto w = rtl::CodePageToWide(cp, b);
    if (!w) RaiseOSError(kErrorInvalidParameter);
    return std::move(*w);
}

}  // namespace

// --- Encoding (ANSI) ---

TBytes Encoding::AnsiToBytes(const AnsiString& chars) const { return TBytes(chars.begin(), chars.end()); }

// The character span is checked against the string and the byte span inside PutBytes. One byte per
// character, so the result equals charCount.
int Encoding::AnsiToBytesAt(const AnsiString& chars, int charIndex, int charCount, TBytes& bytes, int byteIndex) const {
    CheckSpan(charIndex, charCount, chars.size());
    return PutBytes(chars.data() + charIndex, static_cast<size_t>(charCount), bytes, byteIndex);
}

TBytes Encoding::WideToBytes(const WideString& chars) const { return AnsiToBytes(rtl::WideToAnsi(chars)); }

// Only the chosen slice is converted. The count returned is the length of the ANSI result, which
// is what was written.
int Encoding::WideToBytesAt(const WideString& chars, int charIndex, int charCount, TBytes& bytes, int byteIndex) const {
    CheckSpan(charIndex, charCount, chars.size());
    AnsiString a = rtl::WideToAnsi(std::u16string_view(chars).substr(charIndex, charCount));
    return PutBytes(a.data(), a.size(), bytes, byteIndex);
}

AnsiString Encoding::BytesToAnsi(const TBytes& bytes) const {
    // The whole array, through the indexed overload and its span check.
    return BytesToAnsiAt(bytes, 0, static_cast<int>(bytes.size()));
}

AnsiString Encoding::BytesToAnsiAt(const TBytes& bytes, int index, int count) const {
    return AnsiString(ByteView(bytes, index, count));
}

WideString Encoding::BytesToWide(const TBytes& bytes) const {
    return BytesToWideAt(bytes, 0, static_cast<int>(bytes.size()));
}

WideString Encoding::BytesToWideAt(const TBytes& bytes, int index, int count) const {
    return rtl::AnsiToWide(ByteView(bytes, index, count));
}

// One byte per character; a negative count raises a range error.
int Encoding::MaxByteCount(int charCount) const { return CheckedCount(charCount); }

// Every ANSI byte stands alone, so after the span check the whole count is complete.
int Encoding::CompleteByteCount(const TBytes& bytes, int index, int count) const {
    CheckSpan(index, count, bytes.size());
    return count;
}

// One instance per kind, created on first call and shared by the whole process.
const Encoding* Encoding::AnsiInstance() {
    static const Encoding instance;
    return &instance;
}

const Encoding* Encoding::UnicodeInstance() {
    static const UnicodeEncoding instance;
    return &instance;
}

const Encoding* Encoding::Utf8Instance() {
    static const UTF8Encoding instance;
    return &instance;
}

// --- UnicodeEncoding ---

TBytes UnicodeEncoding::AnsiToBytes(const AnsiString& chars) const { return WideToBytes(rtl::AnsiToWide(chars)); }

// The ANSI slice is widened first, so the result is two bytes per wide character rather than
// charCount.
int UnicodeEncoding::AnsiToBytesAt(const AnsiString& chars, int charIndex, int charCount, TBytes& bytes,
                                   int byteIndex) const {
    CheckSpan(charIndex, charCount, chars.size());
    WideString w = rtl::AnsiToWide(std::string_view(chars).substr(charIndex, charCount));
    return WideToBytesAt(w, 0, static_cast<int>(w.size()), bytes, byteIndex);
}

TBytes UnicodeEncoding::WideToBytes(const WideString& chars) const { return Utf16Bytes(chars, false); }

int UnicodeEncoding::WideToBytesAt(const WideString& chars, int charIndex, int charCount, TBytes& bytes,
                                   int byteIndex) const {
    CheckSpan(charIndex, charCount, chars.size());
    TBytes b = Utf16Bytes(std::u16string_view(chars).substr(charIndex, charCount), false);
    return PutBytes(b.data(), b.size(), bytes, byteIndex);
}

AnsiString UnicodeEncoding::BytesToAnsiAt(const TBytes& bytes, int index, int count) const {
    return rtl::WideToAnsi(BytesToWideAt(bytes, index, count));
}

WideString UnicodeEncoding::BytesToWideAt(const TBytes& bytes, int index, int count) const {
    return Utf16Text(ByteView(bytes, index, count), false);
}

// Done in 64 bits, so a large count reaches the int check instead of wrapping: 10 characters give
// 20 bytes.
int UnicodeEncoding::MaxByteCount(int charCount) const { return CheckedCount(int64_t(charCount) * 2); }

int UnicodeEncoding::CompleteByteCount(const TBytes& bytes, int index, int count) const {
    // Drops an odd last byte and a high surrogate whose partner has not arrived yet.
    return static_cast<int>(Utf16CompleteBytes(ByteView(bytes, index, count), false));
}

// --- UTF8Encoding ---

TBytes UTF8Encoding::AnsiToBytes(const AnsiString& chars) const {
    std::string u = rtl::AnsiToUTF8(chars);
    return TBytes(u.begin(), u.end());
}

int UTF8Encoding::AnsiToBytesAt(const AnsiString&, int, int, TBytes&, int) const {
    rtl::AssertFail(SNotImplemented, kUnit, __LINE__);
}

TBytes UTF8Encoding::WideToBytes(const WideString& chars) const {
    std::string u = rtl::WideToUTF8(chars);
    return TBytes(u.begin(), u.end());
}

int UTF8Encoding::WideToBytesAt(const WideString&, int, int, TBytes&, int) const {
    rtl::AssertFail(SNotImplemented, kUnit, __LINE__);
}

AnsiString UTF8Encoding::BytesToAnsiAt(const TBytes& bytes, int index, int count) const {
    return rtl::WideToAnsi(BytesToWideAt(bytes, index, count));
}

WideString UTF8Encoding::BytesToWideAt(const TBytes& bytes, int index, int count) const {
    return rtl::UTF8ToWide(ByteView(bytes, index, count));
}

// At most three bytes per UTF-16 unit: 10 units give 30.
int UTF8Encoding::MaxByteCount(int charCount) const { return CheckedCount(int64_t(charCount) * 3); }

int UTF8Encoding::CompleteByteCount(const TBytes& bytes, int index, int count) const {
    return static_cast<int>(rtl::UTF8CompletePrefix(ByteView(bytes, index, count)));
}

// --- CodePageEncoding ---

TBytes CodePageEncoding::AnsiToBytes(const AnsiString& chars) const { return WideToBytes(rtl::AnsiToWide(chars)); }

int CodePageEncoding::AnsiToBytesAt(const AnsiString& chars, int charIndex, int charCount, TBytes& bytes,
                                    int byteIndex) const {
    CheckSpan(charIndex, charCount, chars.size());
    WideString w = rtl::AnsiToWide(std::string_view(chars).substr(charIndex, charCount));
    return WideToBytesAt(w, 0, static_cast<int>(w.size()), bytes, byteIndex);
}

TBytes CodePageEncoding::WideToBytes(const WideString& chars) const {
    // An empty string never reaches a converter and gives an empty array.
    if (chars.empty()) return {};
    return WideToCodePage(FCodePage, chars);
}

int CodePageEncoding::WideToBytesAt(const WideString& chars, int charIndex, int charCount, TBytes& bytes,
                                    int byteIndex) const {
    CheckSpan(charIndex, charCount, chars.size());
    // Checks byteIndex even when nothing will be written, so a start past the end still raises.
    CheckSpan(byteIndex, 0, bytes.size());
    if (charCount == 0) return 0;
    // The whole slice is converted before the room is checked, so the destination is never partly
    // written.
    TBytes b = WideToCodePage(FCodePage, std::u16string_view(chars).substr(charIndex, charCount));
    // The conversion writes into the remaining room only; too little room is a refusal, not a cut.
    if (b.size() > bytes.size() - static_cast<size_t>(byteIndex)) RaiseOSError(kErrorInsufficientBuffer);
    return PutBytes(b.data(), b.size(), bytes, byteIndex);
}

AnsiString CodePageEncoding::BytesToAnsiAt(const TBytes& bytes, int index, int count) const {
    return rtl::WideToAnsi(BytesToWideAt(bytes, index, count));
}

WideString CodePageEncoding::BytesToWideAt(const TBytes& bytes, int index, int count) const {
    // A count of zero or less gives an empty string before any span check, so here a negative
    // count is not a range error.
    if (count <= 0) return {};
    return CodePageToWide(FCodePage, ByteView(bytes, index, count));
}

int CodePageEncoding::MaxByteCount(int charCount) const {
    // UTF-16 needs two bytes per unit, and UTF-8 needs three: 4 characters give 8 and 12 bytes.
    switch (FCodePage) {
        case 1200:
        case 1201: return CheckedCount(int64_t(charCount) * 2);
        case 65001:
            // A UTF-16 unit needs at most 3 bytes; a surrogate pair (2 units) needs 4.
            return CheckedCount(int64_t(charCount) * 3);
        default: {
            // A code page of several bytes per character needs room for the longest.
            const int size = IsOwnCodePage(FCodePage) ? 1 : rtl::CodePageMaxCharSize(FCodePage);
            // The max with 1 keeps a reported size below 1 from making every maximum zero.
            return CheckedCount(int64_t(charCount) * std::max(size, 1));
        }
    }
}

int CodePageEncoding::CompleteByteCount(const TBytes& bytes, int index, int count) const {
    std::string_view b = ByteView(bytes, index, count);
    // UTF-16 and UTF-8 trim incomplete trailing sequences, and the other in-process pages are
    // single-byte, so every byte is complete.
    if (FCodePage == 1200 || FCodePage == 1201) return static_cast<int>(Utf16CompleteBytes(b, FCodePage == 1201));
    if (FCodePage == 65001) return static_cast<int>(rtl::UTF8CompletePrefix(b));
    if (IsOwnCodePage(FCodePage)) return count;
    // Only system code pages ask the converter, and an empty reply is raised as error 87.
    const auto complete = rtl::CodePageCompletePrefix(FCodePage, b);
    if (!complete) RaiseOSError(kErrorInvalidParameter);
    return static_cast<int>(*complete);
}

// --- BitConverter ---

int64_t BitConverter::DoubleBitsToInt64(double value) noexcept { return std::bit_cast<int64_t>(value); }

// --- Marshal ---

void* Marshal::AllocMem(size_t size) {
    // Zero bytes allocates nothing and returns null, which FreeMem accepts because free ignores
    // null.
    if (size == 0) return nullptr;
    void* p = std::malloc(size);
    if (!p) throw rtl::EOutOfMemory("Out of memory");
    return p;
}

void* Marshal::ReallocMem(void* block, size_t size) {
    // Size zero frees the block. When realloc fails, the old block is still allocated and still
    // owned by the caller when the exception leaves.
    if (size == 0) {
        std::free(block);
        return nullptr;
    }
    void* p = std::realloc(block, size);
    if (!p) throw rtl::EOutOfMemory("Out of memory");
    return p;
}

void Marshal::FreeMem(void* block) noexcept { std::free(block); }

// No bounds checks are made here; the caller must own the memory at p + offset.
uint8_t Marshal::ReadByte(const void* p, ptrdiff_t offset) noexcept { return static_cast<const uint8_t*>(p)[offset]; }

void Marshal::WriteByte(void* p, ptrdiff_t offset, uint8_t value) noexcept { static_cast<uint8_t*>(p)[offset] = value; }

// memcpy writes at any alignment, in the host's byte order.
void Marshal::WriteInt16(void* p, int16_t value) noexcept { std::memcpy(p, &value, sizeof value); }

void Marshal::WriteInt16At(void* p, ptrdiff_t offset, int16_t value) noexcept {
    std::memcpy(static_cast<uint8_t*>(p) + offset, &value, sizeof value);
}

void Marshal::WriteInt32(void* p, int32_t value) noexcept { std::memcpy(p, &value, sizeof value); }

void Marshal::WriteInt32At(void* p, ptrdiff_t offset, int32_t value) noexcept {
    std::memcpy(static_cast<uint8_t*>(p) + offset, &value, sizeof value);
}

void Marshal::WriteInt64(void* p, int64_t value) noexcept { std::memcpy(p, &value, sizeof value); }

int32_t Marshal::ReadInt32(const void* p, ptrdiff_t offset) noexcept {
    int32_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(p) + offset, sizeof v);
    return v;
}

void Marshal::WritePointer(void* p, const void* value) noexcept {
    // Compiles only where pointers are 8 bytes.
    static_assert(sizeof value == 8);
    std::memcpy(p, &value, sizeof value);
}

AnsiString Marshal::PointerToAnsi(const void* p, int length) {
    // A null pointer gives an empty string; a length of zero or less reads up to the terminator.
    if (!p) return {};
    const char* s = static_cast<const char*>(p);
    return length <= 0 ? AnsiString(s) : AnsiString(s, static_cast<size_t>(length));
}

WideString Marshal::PointerToWide(const void* p, int length) {
    if (!p) return {};
    const char16_t* s = static_cast<const char16_t*>(p);
    return length <= 0 ? WideString(s) : WideString(s, static_cast<size_t>(length));
}

void Marshal::CopyToPointer(const TBytes& source, void* destination, int count, ptrdiff_t destinationOffset) {
    // Only the source span is checked; the caller must make sure the destination has count bytes
    // at the offset. memmove allows the ranges to overlap.
    CheckSpan(0, count, source.size());
    if (count == 0) return;
    std::memmove(static_cast<uint8_t*>(destination) + destinationOffset, source.data(), static_cast<size_t>(count));
}

// --- Buffer ---

namespace {

// Offsets are not checked here; each caller checks whichever sides it holds as arrays.
void CopyRaw(const void* source, int sourceOffset, void* destination, int destinationOffset, int count) {
    if (count < 0) RaiseRangeError();
    if (count == 0) return;
    std::memmove(static_cast<uint8_t*>(destination) + destinationOffset,
                 static_cast<const uint8_t*>(source) + sourceOffset, static_cast<size_t>(count));
}

}  // namespace

void Buffer::CopyBytes(const TBytes& source, int sourceOffset, TBytes& destination, int destinationOffset, int count) {
    CheckSpan(sourceOffset, count, source.size());
    CheckSpan(destinationOffset, count, destination.size());
    CopyRaw(source.data(), sourceOffset, destination.data(), destinationOffset, count);
}

// Only the source array is checked; the raw destination is the caller's to size.
void Buffer::CopyBytes2(const TBytes& source, int sourceOffset, void* destination, int destinationOffset, int count) {
    CheckSpan(sourceOffset, count, source.size());
    CopyRaw(source.data(), sourceOffset, destination, destinationOffset, count);
}

// Only the destination array is checked; the raw source is the caller's to size.
void Buffer::CopyBytes3(const void* source, int sourceOffset, TBytes& destination, int destinationOffset, int count) {
    CheckSpan(destinationOffset, count, destination.size());
    CopyRaw(source, sourceOffset, destination.data(), destinationOffset, count);
}

void Buffer::CopyBytes4(const TAnsiCharArray& source, int sourceOffset, TBytes& destination, int destinationOffset,
                        int count) {
    CheckSpan(sourceOffset, count, source.size());
    CheckSpan(destinationOffset, count, destination.size());
    CopyRaw(source.data(), sourceOffset, destination.data(), destinationOffset, count);
}

void Buffer::CopyBytes5(const TBytes& source, int sourceOffset, TAnsiCharArray& destination, int destinationOffset,
                        int count) {
    CheckSpan(sourceOffset, count, source.size());
    CheckSpan(destinationOffset, count, destination.size());
    CopyRaw(source.data(), sourceOffset, destination.data(), destinationOffset, count);
}

void Buffer::CopyBytes6(const TWideCharArray& source, int sourceOffset, TBytes& destination, int destinationOffset,
                        int count) {
    // The source size is counted in bytes, two per wide character, so offsets are byte offsets: 3
    // characters allow 6 bytes.
    CheckSpan(sourceOffset, count, source.size() * sizeof(char16_t));
    CheckSpan(destinationOffset, count, destination.size());
    CopyRaw(source.data(), sourceOffset, destination.data(), destinationOffset, count);
}

void Buffer::CopyBytes7(const void* source, int sourceOffset, void* destination, int destinationOffset, int count) {
    // No span checks at all; only a negative count raises.
    CopyRaw(source, sourceOffset, destination, destinationOffset, count);
}

void Buffer::SetByte(TBytes& array, int index, uint8_t value) {
    // A span of one element at index, so any index outside the array raises.
    CheckSpan(index, 1, array.size());
    array[static_cast<size_t>(index)] = value;
}

// --- string builders ---

namespace {

// Capacities are int like the lengths they hold; growth past that is out of memory.
size_t CheckedCapacity(int64_t n) {
    // A capacity above INT_MAX is reported as out of memory rather than as a range error.
    if (n > INT_MAX) throw rtl::EOutOfMemory("Out of memory");
    return static_cast<size_t>(n);
}

}  // namespace

AnsiStringBuilder::AnsiStringBuilder(int capacity) {
    if (capacity < 0) RaiseRangeError();
    // The buffer is sized to the capacity up front; FActualLength marks how much of it is text.
    FString.resize(static_cast<size_t>(capacity));
}

void AnsiStringBuilder::Append(const AnsiString& text) {
    if (text.empty()) return;
    const int64_t len = static_cast<int64_t>(text.size());
    const int64_t cap = Capacity();
    // Grows to the used length plus the new text plus half the old capacity: capacity 10 with 8
    // used and 5 appended gives 18.
    if (cap - FActualLength < len) FString.resize(CheckedCapacity(FActualLength + len + cap / 2));
    std::memcpy(FString.data() + FActualLength, text.data(), text.size());
    FActualLength += static_cast<int>(len);
}

void AnsiStringBuilder::AppendChar(char c) {
    const int64_t cap = Capacity();
    // A full buffer grows by half plus one, so capacity 0 becomes 1 and capacity 10 becomes 16.
    if (cap == FActualLength) FString.resize(CheckedCapacity(FActualLength + cap / 2 + 1));
    FString[static_cast<size_t>(FActualLength++)] = c;
}

void AnsiStringBuilder::SetLength(int length) {
    if (length < 0) RaiseRangeError();
    const int64_t cap = Capacity();
    // Grows with the same formula when the room past the current length is too small, then moves
    // the length without clearing anything.
    if (cap - FActualLength < length) FString.resize(CheckedCapacity(int64_t(length) + FActualLength + cap / 2));
    FActualLength = length;
}

WideStringBuilder::WideStringBuilder(int capacity) {
    if (capacity < 0) RaiseRangeError();
    FString.resize(static_cast<size_t>(capacity));
}

// Sizes the buffer first, then appends, so text longer than capacity triggers the normal growth.
WideStringBuilder::WideStringBuilder(const WideString& text, int capacity) : WideStringBuilder(capacity) {
    Append(text);
}

void WideStringBuilder::Append(const WideString& text) {
    if (text.empty()) return;
    const int64_t len = static_cast<int64_t>(text.size());
    const int64_t cap = Capacity();
    // Grows by the same rule as the ANSI builder.
    if (cap - FActualLength < len) FString.resize(CheckedCapacity(FActualLength + len + cap / 2));
    std::memcpy(FString.data() + FActualLength, text.data(), text.size() * sizeof(char16_t));
    FActualLength += static_cast<int>(len);
}

void WideStringBuilder::Replace(const WideString& oldValue, const WideString& newValue) {
    // An empty pattern would match everywhere without ever advancing.
    if (oldValue.empty() || FActualLength == 0) return;
    std::u16string_view text(FString.data(), static_cast<size_t>(FActualLength));
    // With no match the buffer is left exactly as it was.
    if (text.find(oldValue) == std::u16string_view::npos) return;
    TWideCharArray result;
    result.reserve(FString.size());
    size_t pos = 0;
    // Matches are found left to right and do not overlap, because the search resumes after each
    // match: replacing "aa" in "aaa" with "b" gives "ba".
    for (size_t hit; (hit = text.find(oldValue, pos)) != std::u16string_view::npos; pos = hit + oldValue.size()) {
        result.insert(result.end(), text.begin() + static_cast<ptrdiff_t>(pos),
                      text.begin() + static_cast<ptrdiff_t>(hit));
        result.insert(result.end(), newValue.begin(), newValue.end());
    }
    result.insert(result.end(), text.begin() + static_cast<ptrdiff_t>(pos), text.end());
    const size_t used = result.size();
    // Raises before any state changes, so a result that is too long leaves the builder untouched.
    CheckedCapacity(static_cast<int64_t>(used));
    // Padding back to the old buffer size means a replace never shrinks the capacity.
    if (result.size() < FString.size()) result.resize(FString.size());
    FString = std::move(result);
    FActualLength = static_cast<int>(used);
}

}  // namespace store
