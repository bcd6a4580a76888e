// Conversions between UTF-16 and other code pages than the process's own, known by their Windows
// numbers, as the platform's code-page conversion gives them with no flags: a character the code
// page lacks becomes '?', bytes that are no character become U+FFFD. Byte texts travel in
// std::string. Every operation answers "unknown" (nullopt or 0) for a code page it has no converter
// for; the caller raises its own error.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "framework/rtl/Types.h"

namespace rtl {

std::optional<WideString> CodePageToWide(int codePage, std::string_view bytes);
std::optional<std::string> WideToCodePage(int codePage, std::u16string_view text);
// The most bytes one UTF-16 unit can need; 0 for an unknown code page.
int CodePageMaxCharSize(int codePage);
// The leading bytes that form whole characters: a character cut by the end stays out, so a block
// reader can carry it over.
std::optional<size_t> CodePageCompletePrefix(int codePage, std::string_view bytes);

}  // namespace rtl
