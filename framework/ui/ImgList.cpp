// Image lists.
#include "framework/ui/ImgList.h"

#include <algorithm>
#include <unordered_set>

namespace ui {

namespace {

// A colour that none of Used holds, to stand for "transparent" in a keyed blit.
TColorRef ChooseKey(const std::unordered_set<uint32_t>& Used) {
    // Starts at magenta and steps each channel by one, wrapping at 24 bits: 0xFF00FF + 0x010101
    // gives 0x000200 after the mask. The step is odd, so the walk reaches every 24-bit value
    // before it repeats.
    TColorRef key = RGB(255, 0, 255);
    while (Used.count(key)) key = (key + 0x010101u) & 0xFFFFFF;
    return key;
}

}  // namespace

TCustomImageList::TCustomImageList(rtl::TComponent* Owner) : TComponent(Owner) {}

TCustomImageList::~TCustomImageList() {
    // Clears each link's back pointer, so a link destroyed later does not call UnRegisterChanges
    // on this freed list.
    for (TChangeLink* link : FChangeLinks) link->FSender = nullptr;
}

TChangeLink::~TChangeLink() {
    // Removes this link from its list, so the list's Changed never reaches a destroyed link.
    if (FSender) FSender->UnRegisterChanges(this);
}

void TCustomImageList::RegisterChanges(TChangeLink* Value) {
    // A null link, or one already registered here, is ignored, so a link appears at most once in
    // FChangeLinks.
    if (!Value || Value->FSender == this) return;
    // A link held by another list leaves that list first, so each link is tied to only one list.
    if (Value->FSender) Value->FSender->UnRegisterChanges(Value);
    Value->FSender = this;
    FChangeLinks.push_back(Value);
}

void TCustomImageList::UnRegisterChanges(TChangeLink* Value) {
    auto it = std::find(FChangeLinks.begin(), FChangeLinks.end(), Value);
    // A link not registered here is left untouched, and its FSender is not cleared.
    if (it == FChangeLinks.end()) return;
    FChangeLinks.erase(it);
    Value->FSender = nullptr;
}

TCustomImageList* TCustomImageList::CreateSize(int Width, int Height, rtl::TComponent* Owner) {
    auto* list = rtl::Create<TCustomImageList>(Owner);
    // If SetSize throws on a size below 1, the new list is freed and the exception passes on, so
    // the caller never gets a list with a bad size.
    try {
        list->SetSize(Width, Height);
    } catch (...) {
        list->Free();
        throw;
    }
    return list;
}

void TCustomImageList::SetSize(int Width, int Height) {
    if (Width < 1 || Height < 1) throw rtl::EInvalidOperation("Invalid image size");
    // The same size keeps the images and fires no change. Any other size drops every image,
    // because each stored image holds exactly FWidth*FHeight pixels.
    if (Width == FWidth && Height == FHeight) return;
    FWidth = Width;
    FHeight = Height;
    FImages.clear();
    FStripValid = false;
    Changed();
}

void TCustomImageList::SetBkColor(TColor Value) {
    // Like the other setters, this notifies only when the value really changes.
    if (Value == FBkColor) return;
    FBkColor = Value;
    Changed();
}

void TCustomImageList::SetBlendColor(TColor Value) {
    if (Value == FBlendColor) return;
    FBlendColor = Value;
    Changed();
}

void TCustomImageList::SetDrawingStyle(TDrawingStyle Value) {
    if (Value == FDrawingStyle) return;
    FDrawingStyle = Value;
    Changed();
}

void TCustomImageList::SetImageType(TImageType Value) {
    if (Value == FImageType) return;
    FImageType = Value;
    Changed();
}

void TCustomImageList::Changed() {
    // The list's own OnChange runs first, then the links, in the order they registered.
    if (OnChange) OnChange(this);
    // A handler may drop its link while it is told.
    for (TChangeLink* link : std::vector<TChangeLink*>(FChangeLinks))
        if (std::find(FChangeLinks.begin(), FChangeLinks.end(), link) != FChangeLinks.end() && link->OnChange)
            link->OnChange(this);
}

void TCustomImageList::CheckIndex(int Index) const {
    if (Index < 0 || Index >= Count()) throw rtl::EInvalidOperation("Invalid ImageList Index");
}

TCustomImageList::TImage TCustomImageList::Slice(TBitmap* Image, TBitmap* Mask, TColor MaskColor, int Column) const {
    TImage img;
    img.Pixels.resize(size_t(FWidth) * FHeight);
    // Every pixel starts opaque. Only a colour key or a mask can make a pixel transparent.
    img.Opaque.assign(img.Pixels.size(), 1);
    TRasterSurface& src = Image->Surface();
    TRasterSurface* mask = Mask && !Mask->Empty() ? &Mask->Surface() : nullptr;
    const bool keyed = MaskColor != clNone;
    const TColorRef key = keyed ? ColorToRGB(MaskColor) : 0;
    for (int y = 0; y < FHeight; ++y)
        for (int x = 0; x < FWidth; ++x) {
            // Column picks the slice of the source: column 2 at width 16 reads source x from 32 to
            // 47.
            int sx = Column * FWidth + x;
            size_t i = size_t(y) * FWidth + x;
            TColorRef c = static_cast<TColorRef>(src.GetPixel(sx, y));
            img.Pixels[i] = c;
            // A colour key overrides any mask, and a pixel is opaque unless it matches the key
            // exactly.
            if (keyed) {
                img.Opaque[i] = c != key;
            } else if (mask && sx < mask->Width() && y < mask->Height()) {
                // A mask pixel whose low 24 bits are black means opaque. Parts of the source
                // beyond the mask's bounds stay opaque.
                img.Opaque[i] = (static_cast<TColorRef>(mask->GetPixel(sx, y)) & 0xFFFFFF) == 0;
            }
        }
    return img;
}

std::vector<TCustomImageList::TImage> TCustomImageList::Split(TBitmap* Image, TBitmap* Mask, TColor MaskColor) const {
    if (!Image || Image->Height() != FHeight || Image->Width() < FWidth)
        throw rtl::EInvalidOperation("Invalid image size");
    // clDefault becomes the colour of the source's bottom-left pixel, read before slicing.
    if (MaskColor == clDefault) MaskColor = static_cast<TColor>(Image->Surface().GetPixel(0, FHeight - 1));
    std::vector<TImage> out;
    // Extra width is dropped: a 40-pixel-wide source with FWidth 16 gives 2 images and ignores the
    // last 8 columns.
    for (int col = 0; col < Image->Width() / FWidth; ++col) out.push_back(Slice(Image, Mask, MaskColor, col));
    return out;
}

int TCustomImageList::Add(TBitmap* Image, TBitmap* Mask) {
    // Split runs before any change to the list, so a source of the wrong size throws with the list
    // untouched. clNone leaves the Mask alone to decide transparency.
    std::vector<TImage> images = Split(Image, Mask, clNone);
    HandleNeeded();
    // The new images are appended, so the first one takes the old count as its index.
    int first = Count();
    for (TImage& img : images) FImages.push_back(std::move(img));
    FStripValid = false;
    Changed();
    return first;
}

int TCustomImageList::AddMasked(TBitmap* Image, TColor MaskColor) {
    std::vector<TImage> images = Split(Image, nullptr, MaskColor);
    HandleNeeded();
    int first = Count();
    for (TImage& img : images) FImages.push_back(std::move(img));
    FStripValid = false;
    Changed();
    return first;
}

void TCustomImageList::Replace(int Index, TBitmap* Image, TBitmap* Mask) {
    CheckIndex(Index);
    std::vector<TImage> images = Split(Image, Mask, clNone);
    // Only the first slice replaces the image. Any further columns of a wide source are discarded.
    FImages[Index] = std::move(images.front());
    FStripValid = false;
    Changed();
}

void TCustomImageList::Delete(int Index) {
    CheckIndex(Index);
    FImages.erase(FImages.begin() + Index);
    FStripValid = false;
    Changed();
}

void TCustomImageList::Clear() {
    // Clearing an empty list fires no change event.
    if (FImages.empty()) return;
    FImages.clear();
    FStripValid = false;
    Changed();
}

TColor TCustomImageList::ImagePixel(int Index, int X, int Y) const {
    // Out-of-range arguments return clNone instead of throwing, the same as a transparent pixel.
    if (Index < 0 || Index >= Count() || X < 0 || Y < 0 || X >= FWidth || Y >= FHeight) return clNone;
    size_t i = size_t(Y) * FWidth + X;
    const TImage& img = FImages[Index];
    return img.Opaque[i] ? static_cast<TColor>(img.Pixels[i]) : clNone;
}

TRasterSurface& TCustomImageList::Strip() {
    // The strip is rebuilt lazily, on the first keyed draw after any change to the images or the
    // size.
    if (!FStripValid || !FStrip) {
        std::unordered_set<uint32_t> used;
        for (const TImage& img : FImages)
            for (size_t i = 0; i < img.Pixels.size(); ++i)
                if (img.Opaque[i]) used.insert(img.Pixels[i]);
        // The key is chosen from outside the opaque pixels' colours, so a keyed blit hides only
        // transparent pixels.
        FKey = ChooseKey(used);
        FStrip = std::make_unique<TMemorySurface>(FWidth * Count(), FHeight);
        for (int n = 0; n < Count(); ++n)
            for (int y = 0; y < FHeight; ++y)
                for (int x = 0; x < FWidth; ++x) {
                    size_t i = size_t(y) * FWidth + x;
                    const TImage& img = FImages[n];
                    FStrip->SetPixel(n * FWidth + x, y, img.Opaque[i] ? img.Pixels[i] : FKey);
                }
        FStripValid = true;
    }
    return *FStrip;
}

bool TCustomImageList::DrawEx(TCanvas* Canvas, int Index, int X, int Y, int DX, int DY, TColorRef Bk, TColorRef Fg,
                              unsigned Style) {
    // Needs a handle. Draw and GetBitmap call HandleNeeded first, but a direct caller of DrawEx
    // gets false until something has done so.
    if (!Canvas || !FHandleAllocated || Index < 0 || Index >= Count()) return false;
    // A positive DX clips the width: DX 40 with FWidth 16 gives 16, and DX 8 gives 8. DX 0 or
    // below draws the full width.
    const int w = DX > 0 ? std::min(DX, FWidth) : FWidth;
    const int h = DY > 0 ? std::min(DY, FHeight) : FHeight;
    const TRect dest = Bounds(X, Y, w, h);
    const TImage& img = FImages[Index];

    // Mask style ignores Bk, Fg and blending. It copies black for opaque and white for
    // transparent, with no key.
    if (Style & ILD_MASK) {
        TMemorySurface mask(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                mask.SetPixel(x, y, img.Opaque[size_t(y) * FWidth + x] ? RGB(0, 0, 0) : RGB(255, 255, 255));
        Canvas->BlitSurface(dest, mask, Rect(0, 0, w, h), SRCCOPY);
        return true;
    }

    TColor background = clNone;
    // Bk CLR_NONE, or the ILD_TRANSPARENT bit, means no fill. CLR_DEFAULT takes FBkColor, which
    // may itself be clNone.
    if (!(Style & ILD_TRANSPARENT) && Bk != CLR_NONE) {
        if (Bk == CLR_DEFAULT)
            background = FBkColor;
        else
            background = static_cast<TColor>(Bk & 0xFFFFFF);
    }
    if (background != clNone) Canvas->FillSolid(dest, background);

    // When both blend bits are set, 50 percent wins. ILD_FOCUS and ILD_SELECTED are these same
    // bits.
    const int percent = (Style & ILD_BLEND50) ? 50 : (Style & ILD_BLEND25) ? 25 : 0;
    // An Fg of CLR_NONE skips blending, and the image is drawn from the plain strip below.
    if (percent > 0 && Fg != CLR_NONE) {
        TColor blend = Fg == CLR_DEFAULT ? clHighlight : static_cast<TColor>(Fg & 0xFFFFFF);
        std::vector<uint32_t> mixed(size_t(w) * h);
        std::unordered_set<uint32_t> used;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                size_t i = size_t(y) * FWidth + x;
                uint32_t c = static_cast<TColorRef>(MixColors(static_cast<TColor>(img.Pixels[i]), blend, percent));
                mixed[size_t(y) * w + x] = c;
                if (img.Opaque[i]) used.insert(c);
            }
        // Blending makes colours that are not in the strip, so a fresh key is chosen from this
        // draw's opaque mixed colours.
        TColorRef key = ChooseKey(used);
        TMemorySurface temp(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                temp.SetPixel(x, y, img.Opaque[size_t(y) * FWidth + x] ? mixed[size_t(y) * w + x] : key);
        Canvas->BlitSurface(dest, temp, Rect(0, 0, w, h), SRCCOPY, static_cast<TColor>(key));
        return true;
    }

    TRasterSurface& strip = Strip();
    // The source rectangle is the image's column in the strip, starting at Index*FWidth.
    Canvas->BlitSurface(dest, strip, Bounds(Index * FWidth, 0, w, h), SRCCOPY, static_cast<TColor>(FKey));
    return true;
}

void TCustomImageList::Draw(TCanvas* Canvas, int X, int Y, int Index, bool Enabled) {
    // Uses the list's own DrawingStyle and ImageType.
    Draw(Canvas, X, Y, Index, FDrawingStyle, FImageType, Enabled);
}

void TCustomImageList::Draw(TCanvas* Canvas, int X, int Y, int Index, TDrawingStyle Style, TImageType Type,
                            bool Enabled) {
    if (!Canvas || Index < 0 || Index >= Count()) return;
    HandleNeeded();
    if (!Enabled) {
        // Embossed: the opaque shape in the highlight colour one pixel off, the shadow colour on top.
        const TImage& img = FImages[Index];
        // Two passes: the highlight shape offset by one pixel right and down, then the shadow
        // shape at X,Y over it.
        for (auto [dx, colour] : {std::pair{1, clBtnHighlight}, std::pair{0, clBtnShadow}}) {
            TColorRef c = ColorToRGB(colour);
            // The key only has to differ from the single colour drawn, so green stands in when
            // that colour is magenta.
            TColorRef key = c == RGB(255, 0, 255) ? RGB(0, 255, 0) : RGB(255, 0, 255);
            TMemorySurface temp(FWidth, FHeight);
            for (int y = 0; y < FHeight; ++y)
                for (int x = 0; x < FWidth; ++x) temp.SetPixel(x, y, img.Opaque[size_t(y) * FWidth + x] ? c : key);
            Canvas->BlitSurface(Bounds(X + dx, Y + dx, FWidth, FHeight), temp, Rect(0, 0, FWidth, FHeight), SRCCOPY,
                                static_cast<TColor>(key));
        }
        return;
    }
    // dsNormal and any style not named here map to ILD_NORMAL.
    unsigned style = Style == dsFocus         ? ILD_FOCUS
                     : Style == dsSelected    ? ILD_SELECTED
                     : Style == dsTransparent ? ILD_TRANSPARENT
                                              : ILD_NORMAL;
    if (Type == itMask) style |= ILD_MASK;
    // A BlendColor of clNone becomes CLR_DEFAULT, which DrawEx turns into clHighlight.
    DrawEx(Canvas, Index, X, Y, 0, 0, ColorToImageListColor(FBkColor),
           FBlendColor == clNone ? CLR_DEFAULT : ColorToImageListColor(FBlendColor), style);
}

bool TCustomImageList::GetBitmap(int Index, TBitmap* Image) {
    if (!Image || Index < 0 || Index >= Count()) return false;
    HandleNeeded();
    Image->SetSize(FWidth, FHeight);
    // CLR_DEFAULT fills with BkColor. When that is clNone, transparent pixels keep whatever the
    // resized bitmap held.
    return DrawEx(Image->Canvas(), Index, 0, 0, 0, 0, CLR_DEFAULT, CLR_NONE, ILD_NORMAL);
}

bool ImageList_DrawEx(TCustomImageList* List, int Index, HDC DC, int X, int Y, int DX, int DY, TColorRef Bk,
                      TColorRef Fg, unsigned Style) {
    // A null List returns false without drawing.
    return List && List->DrawEx(DC, Index, X, Y, DX, DY, Bk, Fg, Style);
}

}  // namespace ui
