// The bytes of the grid's transfer formats, built by hand to compare with what the grid writes
// and to feed its readers.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "framework/rtl/Streams.h"
#include "framework/rtl/Text.h"
#include "framework/ui/Clipbrd.h"

namespace gridtest {

inline std::string Int32(int32_t V) {
    std::string r(4, '\0');
    std::memcpy(r.data(), &V, 4);
    return r;
}

// An ANSI text as UTF-16LE bytes, without a terminator.
inline std::string Wide(const std::string& Ansi) {
    std::string r;
    for (char16_t c : rtl::AnsiToWide(Ansi)) {
        r += static_cast<char>(c & 0xFF);
        r += static_cast<char>(c >> 8);
    }
    return r;
}

// Everything a stream holds, from its start.
inline std::string StreamBytes(rtl::TStream* S) {
    std::string r(static_cast<size_t>(S->Size()), '\0');
    S->SetPosition(0);
    if (!r.empty()) S->ReadBuffer(r.data(), static_cast<int64_t>(r.size()));
    return r;
}

inline void SetClip(ui::TClipboardFormat F, const std::string& Data) {
    ui::Clipboard()->Clear();
    ui::Clipboard()->SetData(F, rtl::TBytes(Data.begin(), Data.end()));
}

inline std::string Clip(ui::TClipboardFormat F) {
    const rtl::TBytes b = ui::Clipboard()->GetData(F);
    return std::string(b.begin(), b.end());
}

}  // namespace gridtest
