/*
 * Maps a Windows code-page number to an ICU converter and runs the conversions declared in the
 * header through it. Open first tries the fixed names from NamedCodePage, then windows-, cp- and
 * ibm-prefixed names built from the number, and sets '?' as the substitute. Each public function
 * opens its own converter, uses it once and closes it through the unique_ptr deleter, so no
 * converter state is shared between calls or threads. The whole-text conversions size their buffer
 * by estimate. When ICU reports overflow, they reset the converter and convert again into a buffer
 * of the length ICU gave.
 */
#include "framework/rtl/CodePages.h"

#include <unicode/ucnv.h>

#include <memory>
#include <string>

namespace rtl {

namespace {

// Deleter for the unique_ptr, so every return path of Open and of its callers closes the
// converter.
struct TConverterCloser {
    void operator()(UConverter* c) const noexcept { ucnv_close(c); }
};
using TConverter = std::unique_ptr<UConverter, TConverterCloser>;

// The converter names of code pages whose number is not part of their name.
const char* NamedCodePage(int codePage) {
    switch (codePage) {
        case 1: return "ibm-866";  // the OEM code page of a Russian system
        case 2: return "x-mac-cyrillic";
        case 3: return "windows-1251";  // the thread's ANSI code page
        case 10007: return "x-mac-cyrillic";
        case 12000: return "UTF-32LE";
        case 12001: return "UTF-32BE";
        case 20127: return "US-ASCII";
        case 20866: return "KOI8-R";
        case 21866: return "KOI8-U";
        case 54936: return "GB18030";
        default: break;
    }
    // Code pages 28591 to 28599 map to ISO-8859-1 to -9: 28595 gives 28595 - 28590 = 5,
    // "ISO-8859-5".
    if (codePage >= 28591 && codePage <= 28599) {
        // thread_local keeps the returned pointer valid after return, until the next call for this
        // range on the same thread.
        static thread_local std::string name;
        name = "ISO-8859-" + std::to_string(codePage - 28590);
        return name.c_str();
    }
    if (codePage == 28603) return "ISO-8859-13";
    if (codePage == 28605) return "ISO-8859-15";
    return nullptr;
}

TConverter Open(int codePage) {
    // Zero and negative numbers get no converter here.
    if (codePage <= 0) return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    TConverter conv;
    if (const char* name = NamedCodePage(codePage)) {
        conv.reset(ucnv_open(name, &status));
    } else {
        // Windows code pages first: ICU's IBM tables of the same number differ in places.
        const std::string number = std::to_string(codePage);
        // The first name that opens wins; a failed try is closed before the next one, and if all
        // three fail, status keeps the last failure.
        for (const std::string& name : {"windows-" + number, "cp" + number, "ibm-" + number}) {
            status = U_ZERO_ERROR;
            conv.reset(ucnv_open(name.c_str(), &status));
            if (U_SUCCESS(status) && status != U_USING_DEFAULT_WARNING) break;
            conv.reset();
        }
    }
    // A U_USING_DEFAULT_WARNING result is treated the same as no converter found.
    if (U_FAILURE(status) || status == U_USING_DEFAULT_WARNING) return nullptr;
    // The platform's default character for what the code page lacks.
    status = U_ZERO_ERROR;
    ucnv_setSubstChars(conv.get(), "?", 1, &status);
    return conv;
}

}  // namespace

std::optional<WideString> CodePageToWide(int codePage, std::string_view bytes) {
    TConverter conv = Open(codePage);
    if (!conv) return std::nullopt;
    if (bytes.empty()) return WideString();
    // The buffer guesses two UTF-16 units per byte plus room: 3 bytes give 8 units. A larger need
    // comes back as overflow.
    WideString out(bytes.size() * 2 + 2, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = ucnv_toUChars(conv.get(), out.data(), static_cast<int32_t>(out.size()), bytes.data(),
                                    static_cast<int32_t>(bytes.size()), &status);
    // On overflow ucnv_toUChars returns the full length needed, so n stays right for the final
    // resize. The converter is reset before the second pass so no state from the first pass
    // carries over.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        out.assign(static_cast<size_t>(n) + 1, u'\0');
        status = U_ZERO_ERROR;
        ucnv_resetToUnicode(conv.get());
        ucnv_toUChars(conv.get(), out.data(), static_cast<int32_t>(out.size()), bytes.data(),
                      static_cast<int32_t>(bytes.size()), &status);
    }
    if (U_FAILURE(status)) return std::nullopt;
    // Drops the unused tail, including the terminating zero ICU writes when there is room.
    out.resize(static_cast<size_t>(n));
    return out;
}

std::optional<std::string> WideToCodePage(int codePage, std::u16string_view text) {
    TConverter conv = Open(codePage);
    if (!conv) return std::nullopt;
    if (text.empty()) return std::string();
    // Allows the worst case of the maximum bytes per unit for every unit, plus slack: 4 units with
    // a 3-byte maximum give 20 bytes.
    std::string out(text.size() * static_cast<size_t>(ucnv_getMaxCharSize(conv.get())) + 8, '\0');
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = ucnv_fromUChars(conv.get(), out.data(), static_cast<int32_t>(out.size()), text.data(),
                                      static_cast<int32_t>(text.size()), &status);
    // Same retry as in CodePageToWide, in the from-Unicode direction.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        out.assign(static_cast<size_t>(n) + 1, '\0');
        status = U_ZERO_ERROR;
        ucnv_resetFromUnicode(conv.get());
        ucnv_fromUChars(conv.get(), out.data(), static_cast<int32_t>(out.size()), text.data(),
                        static_cast<int32_t>(text.size()), &status);
    }
    if (U_FAILURE(status)) return std::nullopt;
    out.resize(static_cast<size_t>(n));
    return out;
}

int CodePageMaxCharSize(int codePage) {
    TConverter conv = Open(codePage);
    return conv ? ucnv_getMaxCharSize(conv.get()) : 0;
}

std::optional<size_t> CodePageCompletePrefix(int codePage, std::string_view bytes) {
    TConverter conv = Open(codePage);
    if (!conv) return std::nullopt;
    // Decode without flushing: the bytes of a character cut by the end wait in the converter.
    char16_t sink[256];
    const char* source = bytes.data();
    const char* const end = bytes.data() + bytes.size();
    for (;;) {
        UChar* target = sink;
        UErrorCode status = U_ZERO_ERROR;
        ucnv_toUnicode(conv.get(), &target, sink + std::size(sink), &source, end, nullptr, false, &status);
        // A full sink only means more output. Source has already advanced, so the loop goes on
        // from there and reuses the sink.
        if (status == U_BUFFER_OVERFLOW_ERROR) continue;
        if (U_FAILURE(status)) return std::nullopt;
        break;
    }
    UErrorCode status = U_ZERO_ERROR;
    // pending counts the bytes the converter holds of an unfinished character. Example: UTF-8 'a'
    // followed by two bytes of a three-byte character is 3 bytes with 2 pending, giving a prefix
    // of 1.
    const int32_t pending = ucnv_toUCountPending(conv.get(), &status);
    // When the pending count cannot be had, the whole input is taken as complete.
    if (U_FAILURE(status) || pending < 0) return bytes.size();
    return bytes.size() - std::min(bytes.size(), static_cast<size_t>(pending));
}

}  // namespace rtl
