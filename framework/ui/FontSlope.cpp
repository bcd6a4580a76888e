#include "framework/ui/FontSlope.h"

#include <utility>

namespace ui {

namespace {

TCharSlopeSource& Source() {
    static TCharSlopeSource s;
    return s;
}

}  // namespace

void SetCharSlopeSource(TCharSlopeSource Value) { Source() = std::move(Value); }

TCharSlope CharSlope(const TFontData& Font) {
    if (!Source()) return {};
    const TCharSlope s = Source()(Font);
    // A slope without height would divide by nothing: take the font as upright.
    return s.Rise > 0 ? s : TCharSlope{};
}

}  // namespace ui
