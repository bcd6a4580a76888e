// A bitmap to draw faces on and read back pixel by pixel.
#pragma once

#include "framework/ui/Graphics.h"

namespace editorstest {

struct TRaster {
    ui::TBitmap Bmp;
    TRaster(int W, int H, ui::TColor Fill = ui::clWhite) {
        Bmp.SetSize(W, H);
        Bmp.Canvas()->FillSolid(ui::TRect{0, 0, W, H}, Fill);
    }
    ui::HDC DC() { return Bmp.Canvas(); }
    ui::TColor At(int X, int Y) { return Bmp.Canvas()->Pixel(X, Y); }
    bool SameAs(TRaster& Other) {
        for (int y = 0; y < Bmp.Height(); ++y)
            for (int x = 0; x < Bmp.Width(); ++x)
                if (At(x, y) != Other.At(x, y)) return false;
        return true;
    }
};

}  // namespace editorstest
