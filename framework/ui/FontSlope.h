// How far an outline font's characters lean: what the font's own metrics say of its caret, used
// to find how far an italic text reaches past its advance.
#pragma once

#include <functional>

#include "framework/ui/Graphics.h"

namespace ui {

// Run pixels across for every Rise pixels up; an upright font has Run 0.
struct TCharSlope {
    int Rise = 1;
    int Run = 0;
    friend bool operator==(const TCharSlope&, const TCharSlope&) = default;
};

// The display backend reads its fonts' metrics; without one every font stands upright.
using TCharSlopeSource = std::function<TCharSlope(const TFontData& Font)>;
void SetCharSlopeSource(TCharSlopeSource Source);
TCharSlope CharSlope(const TFontData& Font);

}  // namespace ui
