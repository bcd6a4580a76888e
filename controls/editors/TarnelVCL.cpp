/*
 * Thin adapters that map platform-style calls (bookmark comparison, window invalidation and
 * scrolling, bitmap loading, text drawing, message sending, locale comparison) onto the
 * framework's dataset, UI and RTL routines, plus a resizable memory stream. Several adapters
 * return a neutral value such as 0, false or an empty region for a null dataset, handle or point
 * list instead of calling through. TMemoryStreamEh keeps FMemory, FCapacity, FSize and FPosition.
 * Write and SetSize grow the block through SetCapacity and GrowCapacity, which round the size up
 * and cap it at the int32 range. Seek may move the position anywhere, and Read and Write treat a
 * position outside the data as having nothing to read or write.
 */
#include "controls/editors/TarnelVCL.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "framework/rtl/Exceptions.h"
#include "framework/rtl/Text.h"
#include "framework/ui/Controls.h"
#include "framework/ui/Forms.h"

namespace editors {

int DataSetCompareBookmarks(db::TDataSet* DataSet, const db::TBookmark& Bookmark1, const db::TBookmark& Bookmark2) {
    // With no dataset the two bookmarks count as equal.
    if (!DataSet) return 0;
    return DataSet->CompareBookmarks(Bookmark1, Bookmark2);
}

db::TDataSet* DataSetOfSourceProperty(rtl::TObject* Object,
                                      const std::function<rtl::TObject*(rtl::TObject*)>& ReadProperty) {
    if (!Object || !ReadProperty) return nullptr;
    try {
        // A property holding an object that is not a data source gives null just as an empty one
        // does.
        auto* source = dynamic_cast<db::TDataSource*>(ReadProperty(Object));
        return source ? source->DataSet() : nullptr;
    } catch (...) {
        // A property that cannot be read holds no data source as far as the caller is concerned,
        // whatever the reader threw.
        return nullptr;
    }
}

void VariantArrayRedim(rtl::Variant& V, int HighBound) {
    // Only array variants can be resized; any other value is rejected before any bound is read.
    if (!V.IsArray()) throw rtl::EVariantInvalidOpError("Invalid variant operation");
    const int low = V.ArrayLowBound();
    // In 64 bits: bounds at the ends of the int range must not overflow.
    if (int64_t{HighBound} < int64_t{low} - 1)
        throw rtl::EVariantBadIndexError("Variant or safe array index out of bounds");
    rtl::Variant bigger = rtl::Variant::CreateArray(low, HighBound, V.ArrayElementType());
    // Only the overlap is copied: bounds 1..5 resized to 3 keep elements 1..3, and resized to 8
    // they copy 1..5 and leave 6..8 as the new array created them.
    const int64_t keep = std::min(HighBound, V.ArrayHighBound());
    for (int64_t i = low; i <= keep; ++i) bigger.SetElement(int(i), V.GetElement(int(i)));
    V = std::move(bigger);
}

void MessageToKeyMessage(const ui::TMessage& Message, ui::TMessage& KeyMessage) {
    // Msg, WParam and LParam are carried over, and the next line copies Result.
    KeyMessage = ui::TMessage(Message.Msg, Message.WParam, Message.LParam);
    KeyMessage.Result = Message.Result;
}

void MessageToMouseMessage(const ui::TMessage& Message, ui::TMessage& MouseMessage) {
    MouseMessage = ui::TMessage(Message.Msg, Message.WParam, Message.LParam);
    MouseMessage.Result = Message.Result;
}

bool WinInvalidateRect(ui::HWND Wnd, const ui::TRect* R, bool Erase) {
    ui::TWinControl* control = ui::FindControl(Wnd);
    if (!control) return false;
    control->InvalidateRect(R, Erase);
    return true;
}

bool WinValidateRect(ui::HWND Wnd, const ui::TRect* R) {
    ui::TWinControl* control = ui::FindControl(Wnd);
    if (!control) return false;
    control->ValidateRect(R);
    return true;
}

bool WinScrollWindow(ui::HWND Wnd, int DX, int DY, const ui::TRect* Rect, const ui::TRect* ClipRect) {
    return ui::ScrollWindow(Wnd, DX, DY, Rect, ClipRect);
}

int WinScrollWindowEx(ui::HWND Wnd, int DX, int DY, const ui::TRect* Rect, const ui::TRect* ClipRect,
                      ui::TRegion* UpdateRgn, ui::TRect* UpdateRect, unsigned Flags) {
    return ui::ScrollWindowEx(Wnd, DX, DY, Rect, ClipRect, UpdateRgn, UpdateRect, Flags);
}

bool WinSystemParametersInfo(ui::UINT Action, void* Param) { return ui::SystemParametersInfo(Action, Param); }

bool WinGetOutlineTextMetrics(ui::HDC DC, ui::TTextMetric& Metrics) {
    if (!DC) return false;
    Metrics = DC->GetTextMetrics();
    return true;
}

bool WinLoadBitmap(ui::HINSTANCE Module, const AnsiString& Name, ui::TBitmap* Bitmap) {
    return ui::LoadBitmapResource(Bitmap, Module, Name);
}

bool WinLoadBitmap(ui::HINSTANCE Module, int Id, ui::TBitmap* Bitmap) {
    // Module 0 selects a system bitmap; otherwise the id becomes a decimal resource name, so 101
    // loads the resource "101".
    return Module == 0 ? ui::LoadSystemBitmap(Bitmap, Id) : ui::LoadBitmapResource(Bitmap, Module, std::to_string(Id));
}

void BitmapLoadFromResource(ui::TBitmap* Bitmap, ui::HINSTANCE Module, const AnsiString& ResName) {
    if (!ui::LoadBitmapResource(Bitmap, Module, ResName))
        throw ui::EResNotFound(rtl::Format("Resource %s not found", {ResName}));
}

ui::TRegion WinCreatePolygonRgn(const ui::TPoint* Points, int Count) {
    // Fewer than three points cannot bound an area, so an empty region is returned.
    if (!Points || Count < 3) return ui::TRegion();
    return ui::TRegion::FromPolygon(Points, Count);
}

// The set is eight 32-bit words; Value 70 reads bit 6 of word 2.
bool ByteInSet(uint8_t Value, const TByteSet32& Set) noexcept { return (Set[Value / 32] >> (Value % 32)) & 1u; }

AnsiString StringFromPChar(const char* Text) { return Text ? AnsiString(Text) : AnsiString(); }

int DrawTextStr(ui::HDC DC, const AnsiString& Text, ui::TRect& R, unsigned Flags) {
    return ui::DrawText(DC, Text, R, Flags);
}

int DrawTextExStr(ui::HDC DC, const AnsiString& Text, ui::TRect& R, unsigned Flags, ui::DRAWTEXTPARAMS* Params) {
    return ui::DrawTextEx(DC, Text, R, Flags, Params);
}

bool ExtTextOutStr(ui::HDC DC, int X, int Y, unsigned Options, const ui::TRect* R, const AnsiString& Text) {
    return ui::ExtTextOut(DC, X, Y, Options, R, Text);
}

ui::LRESULT SendMessageStr(ui::HWND Wnd, ui::UINT Msg, ui::WPARAM WParam, const AnsiString& Text) {
    // The LParam is the address of Text's own buffer, which belongs to Text.
    return ui::SendMessage(Wnd, Msg, WParam, reinterpret_cast<ui::LPARAM>(Text.c_str()));
}

ui::LRESULT SendMessagePointer(ui::HWND Wnd, ui::UINT Msg, ui::WPARAM WParam, const void* LParam) {
    return ui::SendMessage(Wnd, Msg, WParam, reinterpret_cast<ui::LPARAM>(LParam));
}

void SendGetSel(ui::HWND Wnd, int& SelStart, int& SelEnd) {
    uint32_t start = 0, end = 0;
    // The start and end offsets are received through pointers in WParam and LParam into 32-bit
    // unsigned locals, then converted to int.
    ui::SendMessage(Wnd, ui::EM_GETSEL, reinterpret_cast<ui::WPARAM>(&start), reinterpret_cast<ui::LPARAM>(&end));
    SelStart = static_cast<int>(start);
    SelEnd = static_cast<int>(end);
}

ui::TRect RectLPtoDP(ui::HDC DC, const ui::TRect& R) {
    const ui::TPoint a = DC->LPtoDP(ui::TPoint{R.Left, R.Top});
    const ui::TPoint b = DC->LPtoDP(ui::TPoint{R.Right, R.Bottom});
    // Each corner is mapped separately, so a mapping that flips an axis can give Left greater than
    // Right.
    return ui::TRect{a.X, a.Y, b.X, b.Y};
}

AnsiString AnsiUpperCaseStr(const AnsiString& S) { return rtl::AnsiUpperCase(S); }
AnsiString AnsiLowerCaseStr(const AnsiString& S) { return rtl::AnsiLowerCase(S); }

namespace {
// Reduces any comparison result to -1, 0 or 1, for example -5 to -1.
int Sign(int V) { return (V > 0) - (V < 0); }
}  // namespace

int CompareStrByLocale(const AnsiString& S1, const AnsiString& S2) { return Sign(rtl::AnsiCompareStr(S1, S2)); }
int CompareTextByLocale(const AnsiString& S1, const AnsiString& S2) { return Sign(rtl::AnsiCompareText(S1, S2)); }

// ---------------------------------------------------------------------------------------------
// TMemoryStreamEh

// A position before the block (a seek may put it there) reads and writes nothing.
int64_t TMemoryStreamEh::Read(void* Buffer, int64_t Count) {
    // With a size of 16 and a position of 10, a Count of 100 reads 6 bytes.
    if (Count <= 0 || FPosition < 0 || FPosition >= FSize) return 0;
    const int64_t n = std::min(Count, FSize - FPosition);
    std::memcpy(Buffer, FMemory.get() + FPosition, size_t(n));
    FPosition += n;
    return n;
}

int64_t TMemoryStreamEh::Write(const void* Buffer, int64_t Count) {
    int64_t end;
    // A sum that would overflow int64 writes nothing and reports 0.
    if (Count <= 0 || FPosition < 0 || __builtin_add_overflow(FPosition, Count, &end)) return 0;
    if (end > FSize) {
        if (end > FCapacity) SetCapacity(end);
        // A write starting past the end zero-fills the gap: with a size of 4 and a position of 10,
        // writing 2 bytes zeroes bytes 4..9 and leaves a size of 12.
        if (FPosition > FSize) std::memset(FMemory.get() + FSize, 0, size_t(FPosition - FSize));
        FSize = end;
    }
    std::memcpy(FMemory.get() + FPosition, Buffer, size_t(Count));
    FPosition = end;
    return Count;
}

namespace {
// A position moved by an offset, held at the ends of the range instead of overflowing.
int64_t MovePosition(int64_t Base, int64_t Offset) {
    int64_t r;
    if (__builtin_add_overflow(Base, Offset, &r))
        return Offset < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    return r;
}
}  // namespace

int64_t TMemoryStreamEh::Seek(int64_t Offset, rtl::TSeekOrigin Origin) {
    switch (Origin) {
        // The offset is taken as given, even when negative; Read and Write then do nothing until
        // the position is moved back.
        case rtl::soBeginning: FPosition = Offset; break;
        case rtl::soCurrent: FPosition = MovePosition(FPosition, Offset); break;
        case rtl::soEnd: FPosition = MovePosition(FSize, Offset); break;
    }
    return FPosition;
}

void TMemoryStreamEh::SetSize(int64_t NewSize) {
    NewSize = std::max<int64_t>(NewSize, 0);
    const int64_t old = FSize;
    // Capacity is set while FSize still holds the old size, so a NewSize equal to that size is
    // taken exactly, without rounding.
    SetCapacity(NewSize);
    FSize = NewSize;
    if (NewSize > old) std::memset(FMemory.get() + old, 0, size_t(NewSize - old));
    // Shrinking pulls the position back to the new end.
    if (FPosition > NewSize) FPosition = NewSize;
}

void TMemoryStreamEh::SetCapacity(int64_t NewCapacity) { GrowCapacity(NewCapacity); }

void TMemoryStreamEh::SetGrowthDelta(int Value) {
    if (Value < 1) throw rtl::EInvalidOperation("Invalid growth step");
    FDelta = Value;
}

void TMemoryStreamEh::GrowCapacity(int64_t& NewCapacity) {
    constexpr const char* SOutOfMemory = "Out of memory while expanding memory stream";
    // Stream positions and sizes are 32-bit in the exports that use the stream; a larger block is
    // refused before its rounding could overflow.
    constexpr int64_t Limit = std::numeric_limits<int32_t>::max();
    // Rejecting sizes above the limit here keeps the rounding below from overflowing.
    if (NewCapacity > Limit) throw rtl::EStreamError(SOutOfMemory);
    const int64_t step = 2 * int64_t(FDelta);
    // The size is rounded up to a multiple of twice FDelta: with FDelta 8192 the step is 16384,
    // and 20000 becomes 32768.
    if (NewCapacity > 0 && NewCapacity != FSize) NewCapacity = (NewCapacity + step - 1) / step * step;
    if (NewCapacity == FCapacity) return;
    if (NewCapacity == 0) {
        FMemory.reset();
        FCapacity = 0;
        return;
    }
    // Rounding can carry a value just under the limit above it; that case is refused as a failed
    // allocation.
    void* p = NewCapacity > Limit ? nullptr : std::realloc(FMemory.get(), size_t(NewCapacity));
    if (!p) throw rtl::EStreamError(SOutOfMemory);
    (void)FMemory.release();
    FMemory.reset(static_cast<uint8_t*>(p));
    FCapacity = NewCapacity;
}

}  // namespace editors
