// List boxes, the combo box with its drop-down list, and the scroll bar control.
#include <algorithm>
#include <cstring>

#include "framework/rtl/Ownership.h"
#include "framework/rtl/Text.h"
#include "framework/ui/Forms.h"
#include "framework/ui/StdCtrls.h"
#include "framework/ui/Themes.h"

namespace ui {

// ---------------------------------------------------------------------------------------------
// TCustomListBox

TCustomListBox::TCustomListBox(TComponent* Owner)
    : TWinControl(Owner), FItems(std::make_unique<rtl::TStringList>()), FCanvas(std::make_unique<TCanvas>()) {
    // OnClick follows a change of selection, not any mouse release.
    FControlStyle = TControlStyle{csSetCaption, csDoubleClicks, csCaptureMouse};
    // Window background colour; the next line turns off taking the parent's colour so this value
    // is not replaced.
    FColor = clWindow;
    SetParentColor(false);
    SetTabStop(true);
    // Default size of 121 by 97 pixels until the form or caller moves it.
    SetBounds(0, 0, 121, 97);
    // Every edit of the string list runs ItemsChanged, which keeps the selection flags, the
    // current index, the top row and the scroll bar in step with the new count.
    FItems->OnChange = [this](TObject*) { ItemsChanged(); };
}

// The hook captures this, so it is cleared first; a change notice raised while the string list is
// torn down then cannot reach ItemsChanged.
TCustomListBox::~TCustomListBox() { FItems->OnChange = nullptr; }

rtl::TStrings* TCustomListBox::Items() const noexcept { return FItems.get(); }

void TCustomListBox::SetItems(rtl::TStrings* Value) { FItems->Assign(Value); }

// The style picks the row height in ItemHeight and feeds the virtual test in Count, so a new style
// recomputes everything derived from both.
void TCustomListBox::SetStyle(TListBoxStyle Value) {
    if (FStyle == Value) return;
    FStyle = Value;
    ItemsChanged();
}

// A plain list counts its strings; a virtual list returns the cached FCount after checking it
// against VirtualCount.
int TCustomListBox::Count() const {
    if (!IsVirtual()) return FItems->Count();
    FollowVirtualCount();
    return FCount;
}

// Brings the cached virtual count up to date. A negative VirtualCount counts as 0, and only a real
// change runs ItemsChanged, so repeated queries cost nothing once in step.
void TCustomListBox::FollowVirtualCount() const {
    if (!IsVirtual()) return;
    const int n = std::max(0, VirtualCount());
    if (n == FCount) return;
    // A query finds the count moved: the list, not the caller, is brought up to date.
    auto* self = const_cast<TCustomListBox*>(this);
    // The const_cast lets const getters such as ItemIndex and Selected resize the selection flags
    // and clamp indexes before they answer.
    self->FCount = n;
    self->ItemsChanged();
}

int TCustomListBox::ItemIndex() const {
    // Syncing first means an index past a shrunk virtual count has already been reset to -1 by
    // ItemsChanged when it is returned.
    FollowVirtualCount();
    return FItemIndex;
}

int TCustomListBox::TopIndex() const {
    FollowVirtualCount();
    return FTopIndex;
}

void TCustomListBox::SetCount(int Value) {
    // Negative values become 0. In a virtual list the next query replaces this count whenever
    // VirtualCount reports a different one.
    FCount = std::max(0, Value);
    ItemsChanged();
}

AnsiString TCustomListBox::ItemText(int Index) const {
    // Out-of-range indexes give an empty string rather than an error; a virtual list without an
    // OnData handler also yields empty text.
    if (Index < 0 || Index >= Count()) return {};
    if (IsVirtual()) {
        AnsiString s;
        if (OnData) OnData(const_cast<TCustomListBox*>(this), Index, s);
        return s;
    }
    return FItems->Strings(Index);
}

void TCustomListBox::SetSorted(bool Value) {
    FSorted = Value;
    FItems->SetSorted(Value);
}

void TCustomListBox::ItemsChanged() {
    // Count may itself run FollowVirtualCount, which lands here again; by then the counts match
    // and the nested call returns at once.
    const int n = Count();
    // resize keeps the flags of surviving items, marks new items unselected and drops flags past
    // the end.
    FSelected.resize(static_cast<size_t>(n), false);
    if (FItemIndex >= n) FItemIndex = -1;
    // The top row may not leave empty space below the last item: with 10 items and 4 visible rows
    // it is held to at most 6.
    if (FTopIndex > std::max(0, n - VisibleRows())) FTopIndex = std::max(0, n - VisibleRows());
    UpdateScrollBar();
    Invalidate();
}

int TCustomListBox::ItemHeight() const {
    // Standard and virtual lists take the font's text height, at least 1; the owner-draw styles
    // use the stored FItemHeight.
    if (FStyle == lbStandard || FStyle == lbVirtual) return std::max(1, MeasureTextMetrics().tmHeight);
    return FItemHeight;
}

void TCustomListBox::SetItemHeight(int Value) {
    // Zero or negative heights are ignored. In the standard and virtual styles the value is kept
    // but ItemHeight does not read it.
    if (Value <= 0) return;
    FItemHeight = Value;
    UpdateScrollBar();
    Invalidate();
}

int TCustomListBox::ItemHeightOf(int Index) const {
    int h = ItemHeight();
    // In the variable owner-draw style OnMeasureItem may change h, starting from the fixed height;
    // the result is never below 1.
    if (FStyle == lbOwnerDrawVariable && OnMeasureItem) OnMeasureItem(const_cast<TCustomListBox*>(this), Index, h);
    return std::max(1, h);
}

// The y offset is relative to the top row, so rows scrolled above it get a negative top. With
// 16-pixel rows and top row 5, item 7 spans 32..48 and item 3 starts at -32.
TRect TCustomListBox::ItemRect(int Index) const {
    FollowVirtualCount();
    const int w = ClientWidth();
    int y = 0;
    if (Index >= FTopIndex) {
        for (int i = FTopIndex; i < Index; ++i) y += ItemHeightOf(i);
    } else {
        for (int i = Index; i < FTopIndex; ++i) y -= ItemHeightOf(i);
    }
    return Rect(0, y, w, y + ItemHeightOf(Index));
}

// Walks the rows from the top, adding their heights until the point falls inside one. With
// 16-pixel rows, top 2 and Y 40, the sums are 16, 32 and 48, so item 4. A miss, or a point left,
// right or above, gives -1 when Existing is set, else Count.
int TCustomListBox::ItemAtPos(TPoint Pos, bool Existing) const {
    const int n = Count();
    if (Pos.X >= 0 && Pos.X < ClientWidth() && Pos.Y >= 0) {
        int y = 0;
        for (int i = FTopIndex; i < n; ++i) {
            y += ItemHeightOf(i);
            if (Pos.Y < y) return i;
        }
    }
    return Existing ? -1 : n;
}

// Only whole rows count, using the fixed height even in the variable style, and never fewer than
// 1, which keeps paging and scrolling from standing still.
int TCustomListBox::VisibleRows() const { return std::max(1, ClientHeight() / ItemHeight()); }

void TCustomListBox::SetTopIndex(int Value) {
    // The clamp matches ItemsChanged: with 10 items and 4 visible rows the top row stays between 0
    // and 6, so SB_BOTTOM passing Count still lands on 6.
    Value = std::clamp(Value, 0, std::max(0, Count() - VisibleRows()));
    if (Value == FTopIndex) return;
    FTopIndex = Value;
    UpdateScrollBar();
    Invalidate();
}

// Scrolls as little as needed. With top 0 and 4 visible rows, index 6 sets the top to 3 so it
// shows as the last row; -1 scrolls nothing.
void TCustomListBox::MakeVisible(int Index) {
    if (Index < 0) return;
    if (Index < FTopIndex)
        SetTopIndex(Index);
    else if (Index >= FTopIndex + VisibleRows())
        SetTopIndex(Index - VisibleRows() + 1);
}

void TCustomListBox::SetItemIndex(int Value) {
    // Any out-of-range value, including Count itself, means no current item.
    if (Value < -1 || Value >= Count()) Value = -1;
    FItemIndex = Value;
    // A single-select list mirrors the index into the flags. A multi-select list leaves the flags
    // alone and only moves the anchor for later Shift ranges.
    if (!FMultiSelect)
        SyncSelection();
    else if (Value >= 0)
        FAnchorIndex = Value;
    MakeVisible(Value);
    Invalidate();
}

void TCustomListBox::SyncSelection() {
    std::fill(FSelected.begin(), FSelected.end(), false);
    // Clears every flag, then sets the one at FItemIndex if it lies inside the flag vector.
    if (FItemIndex >= 0 && FItemIndex < static_cast<int>(FSelected.size())) FSelected[FItemIndex] = true;
}

void TCustomListBox::SetMultiSelect(bool Value) {
    FMultiSelect = Value;
    // Leaving multi-select drops every flag except the current item's.
    if (!Value) SyncSelection();
    Invalidate();
}

bool TCustomListBox::Selected(int Index) const {
    FollowVirtualCount();
    // FSelected is kept the size of Count by ItemsChanged, so this bound is the item count after
    // the virtual sync.
    if (Index < 0 || Index >= static_cast<int>(FSelected.size()))
        throw rtl::Exception("List index out of bounds (" + std::to_string(Index) + ")");
    return FSelected[Index];
}

void TCustomListBox::SetSelected(int Index, bool Value) {
    FollowVirtualCount();
    if (Index < 0 || Index >= static_cast<int>(FSelected.size()))
        throw rtl::Exception("List index out of bounds (" + std::to_string(Index) + ")");
    // Without multi-select a flag is only another way to set ItemIndex; clearing an item that is
    // not current changes nothing.
    if (!FMultiSelect) {
        if (Value)
            SetItemIndex(Index);
        else if (FItemIndex == Index)
            SetItemIndex(-1);
        return;
    }
    FSelected[Index] = Value;
    Invalidate();
}

int TCustomListBox::SelCount() const {
    FollowVirtualCount();
    // -1 marks a list without multi-select, as opposed to one with nothing selected.
    if (!FMultiSelect) return -1;
    return static_cast<int>(std::count(FSelected.begin(), FSelected.end(), true));
}

void TCustomListBox::ClearSelection() {
    FollowVirtualCount();
    if (FMultiSelect)
        std::fill(FSelected.begin(), FSelected.end(), false);
    else
        SetItemIndex(-1);
    Invalidate();
}

void TCustomListBox::SelectAll() {
    FollowVirtualCount();
    // A single-select list is left as it is.
    if (!FMultiSelect) return;
    std::fill(FSelected.begin(), FSelected.end(), true);
    Invalidate();
}

// Case-insensitive prefix search that starts just after Start and wraps around, so Start itself is
// checked last. With 5 items and Start 3 the order is 4, 0, 1, 2, 3; a Start outside -1..Count-1
// counts as -1 and the search begins at item 0.
int TCustomListBox::FindPrefix(const AnsiString& Prefix, int Start) const {
    const int n = Count();
    // An empty prefix or an empty list finds nothing.
    if (n == 0 || Prefix.empty()) return -1;
    const AnsiString p = rtl::AnsiUpperCase(Prefix);
    if (Start < -1 || Start >= n) Start = -1;
    for (int k = 1; k <= n; ++k) {
        const int i = (Start + k) % n;
        const AnsiString t = ItemText(i);
        if (t.size() >= p.size() && rtl::AnsiUpperCase(std::string_view(t).substr(0, p.size())) == p) return i;
    }
    return -1;
}

// Applies a user's choice in the current selection mode, scrolls to it and fires Click, so OnClick
// follows each selection made by mouse or keyboard.
void TCustomListBox::UserSelect(int Index, TShiftState Shift) {
    if (Index < 0 || Index >= Count()) return;
    if (!FMultiSelect) {
        FItemIndex = Index;
        SyncSelection();
    } else if (!FExtendedSelect) {
        FItemIndex = Index;
        FSelected[Index] = !FSelected[Index];
    } else if (Shift.Contains(ssShift)) {
        // Shift selects from the anchor to Index; with no anchor yet the range is the item alone.
        // With anchor 2 and Index 5, items 2 to 5 are set; Ctrl keeps the earlier flags, otherwise
        // they are cleared first.
        if (FAnchorIndex < 0) FAnchorIndex = Index;
        if (!Shift.Contains(ssCtrl)) std::fill(FSelected.begin(), FSelected.end(), false);
        for (int i = std::min(FAnchorIndex, Index); i <= std::max(FAnchorIndex, Index); ++i) FSelected[i] = true;
        FItemIndex = Index;
    } else if (Shift.Contains(ssCtrl)) {
        // Ctrl toggles one item and makes it the anchor of the next Shift range.
        FSelected[Index] = !FSelected[Index];
        FItemIndex = FAnchorIndex = Index;
    } else {
        // A plain choice in extended mode selects only this item and moves the anchor to it.
        std::fill(FSelected.begin(), FSelected.end(), false);
        FSelected[Index] = true;
        FItemIndex = FAnchorIndex = Index;
    }
    MakeVisible(Index);
    Invalidate();
    Click();
}

void TCustomListBox::HandleKey(uint16_t Key) {
    const int n = Count();
    if (n == 0) return;
    // A page is one row less than a screen, so one row stays in view: 5 visible rows page by 4.
    const int page = std::max(1, VisibleRows() - 1);
    const int cur = FItemIndex;
    int to;
    switch (Key) {
        // With no current item (-1), Up gives -2 and Down gives 0; both clamp to 0, so either key
        // selects the first item.
        case VK_UP: to = cur - 1; break;
        case VK_DOWN: to = cur + 1; break;
        case VK_PRIOR: to = cur - page; break;
        case VK_NEXT: to = cur + page; break;
        case VK_HOME: to = 0; break;
        case VK_END: to = n - 1; break;
        case VK_SPACE:
            // Space toggles the focused item in multi-select lists; in extended mode it is passed
            // as a Ctrl choice so the other flags stay.
            if (FMultiSelect && cur >= 0) UserSelect(cur, FExtendedSelect ? TShiftState{ssCtrl} : TShiftState{});
            return;
        default: return;
    }
    to = std::clamp(to, 0, n - 1);
    if (to == cur) return;
    TShiftState shift;
    // Only Shift is read from the keyboard state, so arrow keys in extended mode either extend the
    // range or select one item.
    if (GetKeyState(VK_SHIFT) < 0) shift.Include(ssShift);
    // Simple multi-select moves only the focus; no flags change and Click does not fire.
    if (FMultiSelect && !FExtendedSelect) {
        FItemIndex = to;  // the focus moves; Space toggles
        MakeVisible(to);
        Invalidate();
        return;
    }
    UserSelect(to, shift);
}

void TCustomListBox::HandleChar(char C) {
    // Control characters below 32 never search. The two owner-draw styles also stop when their own
    // string list is empty; a virtual list goes on and searches its OnData text.
    if (static_cast<unsigned char>(C) < 32 || FStyle == lbOwnerDrawFixed || FStyle == lbOwnerDrawVariable) {
        if (static_cast<unsigned char>(C) < 32) return;
        if (FItems->Count() == 0) return;
    }
    const uint32_t now = GetTickCount();
    int start = FItemIndex;
    // Typing within the timeout grows the prefix. If typing began with no current item, start
    // becomes -2, which FindPrefix treats as -1, so the grown prefix is sought from item 0.
    if (!FTypeAhead.empty() && now - FTypeAheadTick <= TypeAheadTimeout) {
        FTypeAhead += C;
        // A grown prefix is looked for from the item the typing began on, that item included:
        // "А" moves on from "Анна", but "Ан" belongs to it.
        start = FTypeAheadFrom - 1;
    } else {
        FTypeAhead.assign(1, C);
        FTypeAheadFrom = FItemIndex;
    }
    FTypeAheadTick = now;
    const int i = FindPrefix(FTypeAhead, start);
    // The current item is not chosen again, so Click does not repeat.
    if (i >= 0 && i != FItemIndex) UserSelect(i, {});
}

void TCustomListBox::UpdateScrollBar() {
    // Without a window there is no scroll bar yet; CreateWnd and WMSize push the values later.
    if (!HandleAllocated()) return;
    TScrollInfo si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    // The range is item indexes and the page is the visible rows, so the thumb's highest position
    // equals SetTopIndex's limit: 10 items and 4 rows give range 0..9, page 4, top position 6.
    si.nMax = std::max(0, Count() - 1);
    si.nPage = static_cast<UINT>(VisibleRows());
    si.nPos = FTopIndex;
    SetScrollInfo(SB_VERT, si);
}

void TCustomListBox::CreateParams(TCreateParams& Params) {
    TWinControl::CreateParams(Params);
    Params.Style |= WS_VSCROLL | WS_TABSTOP;
    Params.ExStyle |= WS_EX_CLIENTEDGE;
    Params.WinClassName = "LISTBOX";
}

void TCustomListBox::CreateWnd() {
    // A new window starts without focus until WM_SETFOCUS arrives.
    FWindowFocused = false;
    TWinControl::CreateWnd();
    UpdateScrollBar();
}

void TCustomListBox::WMSize(TWMSize& Message) {
    TWinControl::WMSize(Message);
    // The client height decides VisibleRows, so the scroll page and range are resent after each
    // resize.
    UpdateScrollBar();
}

// What the list window itself does with what the control left to it: one named handler per message.
struct TListBoxWindowProc {
    using TList = TCustomListBox;
    // The low word of WParam carries the virtual key code.
    static void KeyDown(TList& L, TMessage& M) { L.HandleKey(M.WParamLo); }
    static void Char(TList& L, TMessage& M) { L.HandleChar(static_cast<char>(M.WParamLo)); }
    // Takes the focus first, then selects the item under the press. A double-click comes here too,
    // but only a plain press selects.
    static void LButtonDown(TList& L, TMessage& M) {
        if (L.CanFocus() && !L.Focused()) L.SetFocus();
        const int i = L.ItemAtPos(LParamToPoint(M.LParam), true);
        TShiftState shift;
        if (M.WParam & MK_SHIFT) shift.Include(ssShift);
        if (M.WParam & MK_CONTROL) shift.Include(ssCtrl);
        if (i >= 0 && M.Msg == WM_LBUTTONDOWN) L.UserSelect(i, shift);
        // Only single-select lists track the mouse, so dragging over rows moves the selection
        // until the button goes up.
        L.FTracking = !L.FMultiSelect;
    }
    static void MouseMove(TList& L, TMessage& M) {
        if (!L.FTracking) return;
        const int i = L.ItemAtPos(LParamToPoint(M.LParam), true);
        // Dragged-over items are chosen without modifier keys, so each one fires Click once.
        if (i >= 0 && i != L.FItemIndex) L.UserSelect(i, {});
    }
    static void LButtonUp(TList& L, TMessage&) { L.FTracking = false; }
    static void VScroll(TList& L, TMessage& M) {
        TWMScroll m(M);
        const int page = L.VisibleRows();
        switch (m.ScrollCode) {
            case SB_LINEUP: L.SetTopIndex(L.FTopIndex - 1); break;
            case SB_LINEDOWN: L.SetTopIndex(L.FTopIndex + 1); break;
            case SB_PAGEUP: L.SetTopIndex(L.FTopIndex - page); break;
            case SB_PAGEDOWN: L.SetTopIndex(L.FTopIndex + page); break;
            case SB_THUMBPOSITION:
            case SB_THUMBTRACK: {
                TScrollInfo si;
                si.fMask = SIF_TRACKPOS;
                L.GetScrollInfo(SB_VERT, si);
                // While dragging, the live thumb position is read back through SIF_TRACKPOS; on
                // release the position carried by the message is used.
                L.SetTopIndex(m.ScrollCode == SB_THUMBTRACK ? si.nTrackPos : m.Pos);
                break;
            }
            case SB_TOP: L.SetTopIndex(0); break;
            case SB_BOTTOM: L.SetTopIndex(L.Count()); break;
        }
    }
    static void MouseWheel(TList& L, TMessage& M) {
        // The high word is the signed wheel delta, 120 per notch, and a positive delta scrolls up.
        // A delta of 240 with 3 lines per notch moves the top row up by 6; a delta under 120 moves
        // nothing.
        L.SetTopIndex(L.FTopIndex - M.WParamHiS / 120 * GetWheelScrollLines());
        // A nonzero result marks the wheel message as handled.
        M.Result = 1;
    }
    // Asks the dialog to pass arrow keys and typed characters to the list instead of using them
    // for navigation.
    static void GetDlgCode(TList&, TMessage& M) { M.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; }
    static void FocusChanged(TList& L, TMessage& M) {
        // Remembers window focus separately from Focused so PaintWindow can still draw the focus
        // rectangle.
        L.FWindowFocused = M.Msg == WM_SETFOCUS;
        L.Invalidate();
    }
    static void Paint(TList& L, TMessage& M) {
        // The canvas comes through WParam; a message without one paints nothing.
        if (auto* dc = reinterpret_cast<TCanvas*>(M.WParam)) L.PaintWindow(dc);
    }
    static void GetCount(TList& L, TMessage& M) { M.Result = L.Count(); }
    static void GetCurSel(TList& L, TMessage& M) { M.Result = L.FItemIndex; }
    static void SetCurSel(TList& L, TMessage& M) {
        L.SetItemIndex(static_cast<int32_t>(M.WParam));
        M.Result = L.FItemIndex;
    }
    static void GetTopIndex(TList& L, TMessage& M) { M.Result = L.FTopIndex; }
    static void SetTopIndex(TList& L, TMessage& M) { L.SetTopIndex(static_cast<int32_t>(M.WParam)); }
    static void GetItemHeight(TList& L, TMessage& M) { M.Result = L.ItemHeightOf(static_cast<int32_t>(M.WParam)); }
    // The height arrives in the low word of LParam and goes through the positive-only check in
    // SetItemHeight.
    static void SetItemHeight(TList& L, TMessage& M) { L.SetItemHeight(M.LParamLo); }
    static void GetItemRect(TList& L, TMessage& M) {
        // The rectangle is written only when a buffer is passed, but the message always reports
        // success.
        if (auto* r = reinterpret_cast<TRect*>(M.LParam)) *r = L.ItemRect(static_cast<int32_t>(M.WParam));
        M.Result = 1;
    }
    static void ItemFromPoint(TList& L, TMessage& M) {
        const int i = L.ItemAtPos(LParamToPoint(M.LParam), true);
        // A miss returns the last index with 1 in the high word, marking a point outside every
        // item.
        M.Result = i >= 0 ? i : static_cast<LRESULT>(MakeWParam(std::max(0, L.Count() - 1), 1));
    }
    static void FindString(TList& L, TMessage& M) {
        const char* s = reinterpret_cast<const char*>(M.LParam);
        // WParam is the start index for the wrapping prefix search; a null string becomes empty
        // and finds nothing.
        const int i = L.FindPrefix(s ? AnsiString(s) : AnsiString(), static_cast<int32_t>(M.WParam));
        // LB_SELECTSTRING also makes the found item current.
        if (i >= 0 && M.Msg == LB_SELECTSTRING) L.SetItemIndex(i);
        M.Result = i >= 0 ? i : LB_ERR;
    }
    static void GetText(TList& L, TMessage& M) {
        const int i = static_cast<int32_t>(M.WParam);
        if (i < 0 || i >= L.Count()) {
            M.Result = LB_ERR;
            return;
        }
        const AnsiString t = L.ItemText(i);
        if (auto* buf = reinterpret_cast<char*>(M.LParam)) {
            // The buffer must hold the text plus its terminating zero; the result is the length
            // without it.
            std::memcpy(buf, t.c_str(), t.size() + 1);
        }
        M.Result = static_cast<LRESULT>(t.size());
    }
    static void AddString(TList& L, TMessage& M) {
        const char* s = reinterpret_cast<const char*>(M.LParam);
        const auto at = static_cast<int32_t>(M.WParam);
        // Appending, or inserting at a negative position, returns the index Add reports, which a
        // sorted list may place anywhere.
        if (M.Msg == LB_ADDSTRING || at < 0)
            M.Result = L.FItems->Add(s ? s : "");
        else {
            L.FItems->Insert(at, s ? s : "");
            M.Result = at;
        }
    }
    static void DeleteString(TList& L, TMessage& M) {
        L.FItems->Delete(static_cast<int32_t>(M.WParam));
        // Returns the number of strings left.
        M.Result = L.FItems->Count();
    }
    static void ResetContent(TList& L, TMessage&) { L.FItems->Clear(); }

    using THandler = void (*)(TList&, TMessage&);
    // The handler of a message the list window knows; null for the rest.
    static THandler Find(UINT Msg) {
        // The matching handler for the messages listed below; any other message gets nullptr and
        // falls to the base window handler.
        switch (Msg) {
            case WM_KEYDOWN: return KeyDown;
            case WM_CHAR: return Char;
            case WM_LBUTTONDOWN:
            case WM_LBUTTONDBLCLK: return LButtonDown;
            case WM_MOUSEMOVE: return MouseMove;
            case WM_LBUTTONUP: return LButtonUp;
            case WM_VSCROLL: return VScroll;
            case WM_MOUSEWHEEL: return MouseWheel;
            case WM_GETDLGCODE: return GetDlgCode;
            case WM_SETFOCUS:
            case WM_KILLFOCUS: return FocusChanged;
            case WM_PAINT: return Paint;
            case LB_GETCOUNT: return GetCount;
            case LB_GETCURSEL: return GetCurSel;
            case LB_SETCURSEL: return SetCurSel;
            case LB_GETTOPINDEX: return GetTopIndex;
            case LB_SETTOPINDEX: return SetTopIndex;
            case LB_GETITEMHEIGHT: return GetItemHeight;
            case LB_SETITEMHEIGHT: return SetItemHeight;
            case LB_GETITEMRECT: return GetItemRect;
            case LB_ITEMFROMPOINT: return ItemFromPoint;
            case LB_FINDSTRING:
            case LB_SELECTSTRING: return FindString;
            case LB_GETTEXT: return GetText;
            case LB_ADDSTRING:
            case LB_INSERTSTRING: return AddString;
            case LB_DELETESTRING: return DeleteString;
            case LB_RESETCONTENT: return ResetContent;
            default: return nullptr;
        }
    }
};

void TCustomListBox::DefaultHandler(TMessage& Message) {
    // The virtual count is synced first because several handlers read FItemIndex and FTopIndex
    // directly rather than through the syncing getters.
    FollowVirtualCount();
    if (const TListBoxWindowProc::THandler h = TListBoxWindowProc::Find(Message.Msg))
        h(*this, Message);
    else
        TWinControl::DefaultHandler(Message);
}

void TCustomListBox::DrawItem(int Index, TRect R, TOwnerDrawState State) {
    TCanvas* c = Canvas();
    // Owner-draw styles with an OnDrawItem handler draw the whole row themselves.
    if (OnDrawItem && FStyle != lbStandard && FStyle != lbVirtual) {
        OnDrawItem(this, Index, R, State);
        return;
    }
    c->FillRect(R);
    // The row's background is already filled, so text is drawn on a clear brush and the solid
    // brush is restored for the next row.
    c->Brush()->SetStyle(bsClear);
    // Text sits two pixels in from the row's left edge.
    c->TextRect(R, R.Left + 2, R.Top, ItemText(Index));
    c->Brush()->SetStyle(bsSolid);
}

void TCustomListBox::PaintWindow(HDC DC) {
    FollowVirtualCount();
    TCanvas* c = FCanvas.get();
    // The canvas borrows the paint surface, its clip region and its viewport origin for this paint
    // only and lets go of the surface at the end.
    c->SetSurface(DC->Surface());
    c->SelectClipRgn(nullptr);
    TRegion clip;
    if (DC->GetClipRgn(clip)) c->SelectClipRgn(&clip);
    const TPoint org = DC->ViewportOrg();
    c->SetViewportOrgEx(org.X, org.Y);
    c->Font()->Assign(Font());
    c->Brush()->SetColor(Color());
    const TRect client = GetClientRect();
    // The whole client area is cleared first, so space below the last row shows the background
    // colour.
    c->FillRect(client);
    const bool focused = Focused() || FWindowFocused;
    // Starts at the top row and stops at the first row that begins below the client area.
    for (int i = FTopIndex, n = Count(); i < n; ++i) {
        const TRect r = ItemRect(i);
        if (r.Top >= client.Bottom) break;
        TOwnerDrawState st;
        const bool sel = i < static_cast<int>(FSelected.size()) && FSelected[i];
        if (sel) st.Include(odSelected);
        if (focused && i == FItemIndex) st.Include(odFocused);
        if (!Enabled()) st.Include(odDisabled);
        // Selection colours are set on the canvas before DrawItem, so owner-draw handlers find
        // them already chosen.
        c->Brush()->SetColor(sel ? clHighlight : Color());
        c->Font()->SetColor(sel ? clHighlightText : Font()->Color());
        DrawItem(i, r, st);
        // The focus rectangle is drawn after the item, over what the handler painted.
        if (st.Contains(odFocused)) c->DrawFocusRect(ItemFocusRect(i, r));
    }
    c->SetSurface(nullptr);
}

TRect TCustomListBox::ItemFocusRect(int /*Index*/, const TRect& ItemRect) const { return ItemRect; }

// ---------------------------------------------------------------------------------------------
// The combo box's drop-down list

class TComboDropDown : public TCustomListBox {
    RTL_CLASS(TComboDropDown, TCustomListBox)
public:
    // The drop-down list belongs to one combo box and stays hidden and out of the tab order until
    // the combo opens it.
    TComboDropDown(TComponent* Owner, TCustomComboBox* Combo) : TCustomListBox(Owner), FCombo(Combo) {
        FControlStyle.Exclude(csCaptureMouse);  // it holds the mouse from opening to closing
        SetTabStop(false);
        SetVisible(false);
    }

protected:
    // Styles are replaced, not added to: a bordered topmost popup tool window with a scroll bar,
    // without the list box's client edge or tab stop.
    void CreateParams(TCreateParams& Params) override {
        TCustomListBox::CreateParams(Params);
        Params.Style = WS_POPUP | WS_BORDER | WS_VSCROLL;
        Params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
    }
    void DefaultHandler(TMessage& Message) override {
        switch (Message.Msg) {
            // Clicks do not activate the popup, so the focus and keyboard stay with the combo box.
            case WM_MOUSEACTIVATE: Message.Result = MA_NOACTIVATE; return;
            case WM_LBUTTONDOWN:
            case WM_LBUTTONDBLCLK:
            case WM_RBUTTONDOWN:
            case WM_MBUTTONDOWN: {
                // The list holds the mouse while open: a press anywhere else closes it.
                const TPoint p = LParamToPoint(Message.LParam);
                const TPoint screen = ClientToScreen(p);
                // Mouse messages arrive in client coordinates because the list holds capture; they
                // are turned into screen points to tell presses on the popup from presses
                // elsewhere.
                if (!WindowRectOnScreen().Contains(screen)) {
                    // A press outside the popup closes it without taking the highlighted item.
                    FCombo->CloseUp(false);
                    return;
                }
                if (!GetClientRect().Contains(p)) {
                    // Its scroll bar.
                    const LRESULT hit = Perform(WM_NCHITTEST, 0, PointToLParam(screen.X, screen.Y));
                    // Only the left button is passed on as a non-client press, so the scroll bar
                    // responds to it; other buttons there are ignored.
                    if (Message.Msg == WM_LBUTTONDOWN || Message.Msg == WM_LBUTTONDBLCLK)
                        Perform(WM_NCLBUTTONDOWN, static_cast<WPARAM>(hit), PointToLParam(screen.X, screen.Y));
                    return;
                }
                // A press inside the rows highlights the item under it, the same way a move does.
                [[fallthrough]];
            }
            case WM_MOUSEMOVE: {
                // Hot tracking without taking the focus from the combo box.
                const int i = ItemAtPos(LParamToPoint(Message.LParam), true);
                // SetItemIndex moves the highlight only; the combo's item and text change when
                // CloseUp accepts.
                if (i >= 0 && i != FItemIndex) SetItemIndex(i);
                return;
            }
            case WM_LBUTTONUP:
                // Releasing over an item accepts it; releasing elsewhere, such as after using the
                // scroll bar, keeps the list open.
                if (ItemAtPos(LParamToPoint(Message.LParam), true) >= 0) FCombo->CloseUp(true);
                return;
            case WM_CANCELMODE: FCombo->CloseUp(false); return;
            case WM_CAPTURECHANGED:
                // Losing capture to another window closes the list. Release clears FHolding before
                // it gives up capture, so its own release does not close the list a second time.
                if (FHolding && static_cast<HWND>(Message.LParam) != Handle()) {
                    FHolding = false;
                    FCombo->CloseUp(false);
                }
                return;
            default: TCustomListBox::DefaultHandler(Message);
        }
    }

public:
    // While open the list captures the mouse.
    void Hold() {
        // From here every mouse message goes to the popup until Release or a capture change.
        SetCapture(Handle());
        FHolding = true;
    }
    void Release() {
        if (!FHolding) return;
        FHolding = false;
        // Capture is released only if this window still holds it.
        if (GetCapture() == Handle()) ReleaseCapture();
    }

private:
    TCustomComboBox* FCombo;
    // True from Hold until Release or the loss of capture.
    bool FHolding = false;
};

// ---------------------------------------------------------------------------------------------
// TCustomComboBox

namespace {
// Width in pixels of the drop-down button at the right edge of the box.
constexpr int ComboButtonWidth = 17;
}

TCustomComboBox::TCustomComboBox(TComponent* Owner) : TCustomEdit(Owner), FItems(std::make_unique<rtl::TStringList>()) {
    SetBounds(0, 0, 145, 24);
    // The edit's text stops one pixel short of the button.
    FRightMargin = ComboButtonWidth + 1;
    FItems->OnChange = [this](TObject*) {
        // A current index past the new end becomes -1, and an existing list is given the new
        // strings at once.
        if (FItemIndex >= FItems->Count()) FItemIndex = -1;
        if (FList) FList->Items()->Assign(FItems.get());
    };
}

TCustomComboBox::~TCustomComboBox() { FItems->OnChange = nullptr; }

rtl::TStrings* TCustomComboBox::Items() const noexcept { return FItems.get(); }

void TCustomComboBox::SetItems(rtl::TStrings* Value) { FItems->Assign(Value); }

void TCustomComboBox::SetStyle(TComboBoxStyle Value) {
    FStyle = Value;
    Invalidate();
}

void TCustomComboBox::SetSorted(bool Value) {
    FSorted = Value;
    FItems->SetSorted(Value);
}

// Open means the list exists and its window is showing.
bool TCustomComboBox::DroppedDown() const noexcept { return FList && FList->IsWindowVisible(); }

TCustomListBox* TCustomComboBox::DropDownList() const noexcept { return DroppedDown() ? FList : nullptr; }

// Sets the index (any out-of-range value means none) and shows that item's text, or empty text.
void TCustomComboBox::SetItemIndex(int Value) {
    if (Value < -1 || Value >= FItems->Count()) Value = -1;
    FItemIndex = Value;
    {
        // FInSetText is true only while the text is set and is restored when the scope ends.
        rtl::TScopedValue inSetText(FInSetText, true);
        TControl::SetText(Value >= 0 ? FItems->Strings(Value) : AnsiString());
    }
    // Keeps the list's highlight on the same item.
    if (FList) FList->SetItemIndex(Value);
}

void TCustomComboBox::SetDroppedDown(bool Value) {
    if (Value == DroppedDown()) return;
    if (!Value) {
        CloseUp(false);
        return;
    }
    // OnDropDown runs before the list is built and filled, so a handler may still change Items.
    if (OnDropDown) OnDropDown(this);
    if (!FList) {
        // The list is created on first opening and reused afterwards.
        FList = rtl::Create<TComboDropDown>(this, this);
    }
    // The popup's parent is the top-level window, or none when the combo has no window yet.
    FList->SetParentWindow(HandleAllocated() ? TopLevelWindow()->Handle() : 0);
    FList->Font()->Assign(Font());
    FList->Items()->Assign(FItems.get());
    FList->SetBoundsRect(
        DropDownRect(WindowRectOnScreen(), std::clamp(FItems->Count(), 1, FDropDownCount), FList->ItemHeight()));
    // The window exists before the index is set, so SetItemIndex and its scroll bar update act on
    // a real window.
    FList->HandleNeeded();
    FList->SetItemIndex(FItemIndex);
    // Shown without activation, then Hold captures the mouse so a press elsewhere closes it.
    FList->ShowWindow(SW_SHOWNA);
    FList->Hold();
    Invalidate();
}

TRect TCustomComboBox::DropDownRect(const TRect& Box, int Rows, int RowHeight) {
    // Under the box, or above it when there is no room below and more above; never off the
    // work area of the box's monitor, cut to whole rows when it must be shorter.
    const TRect work = Screen()->MonitorFromRect(Box).WorkareaRect;
    const int border = 2;
    const int below = work.Bottom - Box.Bottom, above = Box.Top - work.Top;
    // Two pixels of border are added to the rows' height.
    int height = Rows * RowHeight + border;
    // Opens upward only when the rows do not fit below and there is more room above.
    const bool up = height > below && above > below;
    const int room = up ? above : below;
    // Too tall for the chosen side means cut to whole rows, at least one: 100 pixels of room with
    // 16-pixel rows gives (100 - 2) / 16 = 6 rows, 98 pixels.
    if (height > room) height = std::max(1, (room - border) / std::max(1, RowHeight)) * RowHeight + border;
    const int width = std::min(Box.Width(), work.Width());
    // Slides the list sideways to stay within the work area, narrowed to it if needed.
    const int left = std::clamp(Box.Left, work.Left, work.Right - width);
    return Bounds(left, up ? Box.Top - height : Box.Bottom, width, height);
}

void TCustomComboBox::CloseUp(bool Accept) {
    // Closing a list that is not open does nothing, so focus handlers may call it freely.
    if (!DroppedDown()) return;
    // The highlighted index is read before the popup is hidden.
    const int i = FList->ItemIndex();
    FList->Release();
    FList->ShowWindow(SW_HIDE);
    Invalidate();
    // Only an accepted, different item changes the selection; OnCloseUp then runs after any close.
    if (Accept && i >= 0 && i != FItemIndex) ChooseItem(i);
    if (OnCloseUp) OnCloseUp(this);
}

void TCustomComboBox::ChooseItem(int Index) {
    // The text is set and selected before Click and Select, so their handlers see the new item.
    SetItemIndex(Index);
    SelectAll();
    Click();
    Select();
}

void TCustomComboBox::Select() {
    // An OnSelect handler takes the place of Change.
    if (OnSelect)
        OnSelect(this);
    else
        Change();
}

void TCustomComboBox::Change() {
    // A typed text that names an item selects it.
    if (FItemIndex < 0 || FItems->Strings(FItemIndex) != FText) FItemIndex = FItems->IndexOf(FText);
    if (FItemIndex >= 0 && FItems->Strings(FItemIndex) != FText) {
        FItemIndex = -1;
        for (int i = 0; i < FItems->Count(); ++i)
            if (FItems->Strings(i) == FText) {
                FItemIndex = i;
                break;
            }
    }
    // The edit's own change handling runs after FItemIndex has followed the text.
    TCustomEdit::Change();
}

void TCustomComboBox::KeyDown(uint16_t& Key, TShiftState Shift) {
    // The edit sees the key first; a key it consumes (Key 0) goes no further.
    TCustomEdit::KeyDown(Key, Shift);
    if (Key == 0) return;
    const bool dropped = DroppedDown();
    // F4 or Alt+Up/Down toggles the list open and closed.
    if (Key == VK_F4 || (Shift.Contains(ssAlt) && (Key == VK_DOWN || Key == VK_UP))) {
        SetDroppedDown(!dropped);
        Key = 0;
        return;
    }
    // While the list is open, Return accepts the highlighted item and Escape closes without it.
    if (dropped) {
        switch (Key) {
            case VK_RETURN:
                CloseUp(true);
                Key = 0;
                return;
            case VK_ESCAPE:
                CloseUp(false);
                Key = 0;
                return;
            default: break;
        }
    }
    const int n = FItems->Count();
    // -2 marks a key that moves nothing, such as Home or End in an editable closed box, which
    // stays with the edit's caret.
    int to = -2;
    switch (Key) {
        // With no item (-1), Up and Down both reach 0.
        case VK_UP: to = std::max(0, FItemIndex - 1); break;
        case VK_DOWN: to = std::min(n - 1, FItemIndex + 1); break;
        // Page keys move by one less than the drop-down row count: from item 3 with count 8 and 20
        // items, Page Down goes to 10.
        case VK_PRIOR: to = std::max(0, FItemIndex - (FDropDownCount - 1)); break;
        case VK_NEXT: to = std::min(n - 1, FItemIndex + (FDropDownCount - 1)); break;
        case VK_HOME:
        case VK_END:
            if (FStyle == csDropDownList || dropped) to = Key == VK_HOME ? 0 : n - 1;
            break;
        case VK_DELETE:
            // In the drop-down-list style Delete is swallowed, since the text is not editable.
            if (FStyle == csDropDownList) Key = 0;
            return;
        default: return;
    }
    if (to == -2) return;
    Key = 0;
    // The key is consumed even when nothing moves; an empty list gives a negative target and stops
    // here.
    if (n == 0 || to < 0 || to == FItemIndex) return;
    ChooseItem(to);
}

void TCustomComboBox::KeyPress(char& Key) {
    TCustomEdit::KeyPress(Key);
    // Only the drop-down-list style searches by typing; an editable box leaves characters to the
    // edit.
    if (FStyle != csDropDownList || Key == 0) return;
    const char c = Key;
    // Return, Escape and Tab pass on; every other character is consumed.
    if (c == '\r' || c == '\x1B' || c == '\t') return;
    Key = 0;
    if (static_cast<unsigned char>(c) < 32) return;
    const uint32_t now = GetTickCount();
    int start = FItemIndex;
    if (!FTypeAhead.empty() && now - FTypeAheadTick <= TCustomListBox::TypeAheadTimeout) {
        FTypeAhead += c;
        start = FTypeAheadFrom - 1;  // as in the list box
    } else {
        FTypeAhead.assign(1, c);
        FTypeAheadFrom = FItemIndex;
    }
    FTypeAheadTick = now;
    const AnsiString p = rtl::AnsiUpperCase(FTypeAhead);
    const int n = FItems->Count();
    for (int k = 1; k <= n; ++k) {
        // Same wrapping search as the list box's: a start below -1 counts as -1, so the order
        // begins at item 0.
        const int i = ((start < -1 ? -1 : start) + k + n) % n;
        const AnsiString t = FItems->Strings(i);
        if (t.size() >= p.size() && rtl::AnsiUpperCase(std::string_view(t).substr(0, p.size())) == p) {
            if (i != FItemIndex) ChooseItem(i);
            // The open list is moved to the item even when it was already chosen.
            if (DroppedDown()) FList->SetItemIndex(i);
            return;
        }
    }
}

void TCustomComboBox::DefaultHandler(TMessage& Message) {
    switch (Message.Msg) {
        case WM_GETDLGCODE:
            TCustomEdit::DefaultHandler(Message);
            // While the list is open, every key, Return and Escape included, is asked for, so
            // KeyDown sees them instead of the dialog.
            if (DroppedDown()) Message.Result |= DLGC_WANTALLKEYS;
            return;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            const TPoint p = LParamToPoint(Message.LParam);
            // In the drop-down-list style a press anywhere toggles the list; an editable box
            // reacts only on the button.
            if (FStyle == csDropDownList || p.X >= ClientWidth() - ComboButtonWidth) {
                if (CanFocus() && !Focused()) SetFocus();
                SetDroppedDown(!DroppedDown());
                return;
            }
            break;
        }
        case WM_PASTE:
        case WM_CUT:
        case WM_CLEAR:
        case WM_UNDO:
            // The text of a drop-down list cannot be pasted, cut, cleared or undone.
            if (FStyle == csDropDownList) return;
            break;
        default: break;
    }
    TCustomEdit::DefaultHandler(Message);
}

void TCustomComboBox::PaintEdit(TCanvas* DC) {
    // The button is drawn over the right end after the edit's own painting.
    TCustomEdit::PaintEdit(DC);
    const TRect button = Rect(ClientWidth() - ComboButtonWidth, 0, ClientWidth(), ClientHeight());
    if (ThemeServices().ThemesEnabled()) {
        // The themed part reflects disabled, open and hover in that order of priority.
        TThemedComboBox part = tcDropDownButtonNormal;
        if (!Enabled())
            part = tcDropDownButtonDisabled;
        else if (DroppedDown())
            part = tcDropDownButtonPressed;
        else if (GetMouseControl() == this)
            part = tcDropDownButtonHot;
        ThemeServices().DrawElement(DC, ThemeServices().GetElementDetails(part), button);
    } else {
        DrawFrameControl(DC, button, DFC_SCROLL,
                         DFCS_SCROLLCOMBOBOX | (DroppedDown() ? DFCS_PUSHED : 0) | (Enabled() ? 0 : DFCS_INACTIVE));
    }
}

void TCustomComboBox::CMMouseEnter(TMessage& Message) {
    // Repaints so the button's hover look appears.
    Invalidate();  // the button's hover look
    TCustomEdit::CMMouseEnter(Message);
}

void TCustomComboBox::CMMouseLeave(TMessage& Message) {
    // Repaints so the button's hover look goes away.
    Invalidate();
    TCustomEdit::CMMouseLeave(Message);
}

void TCustomComboBox::CMExit(TCMExit& Message) {
    // Leaving the control closes an open list without accepting.
    CloseUp(false);
    TCustomEdit::CMExit(Message);
}

void TCustomComboBox::WMKillFocus(TWMKillFocus& Message) {
    // Losing focus closes the list without accepting, as leaving does.
    CloseUp(false);
    TCustomEdit::WMKillFocus(Message);
}

// ---------------------------------------------------------------------------------------------
// TScrollBar

TScrollBar::TScrollBar(TComponent* Owner) : TWinControl(Owner) {
    // Default horizontal size: 121 pixels long, as tall as the system's horizontal scroll bar.
    FControlStyle = TControlStyle{csFramed, csDoubleClicks, csOpaque, csCaptureMouse};
    SetTabStop(true);
    SetBounds(0, 0, 121, GetSystemMetrics(SM_CYHSCROLL));
}

void TScrollBar::SetKind(TScrollBarKind Value) {
    if (FKind == Value) return;
    FKind = Value;
    // Width and height swap, so a horizontal bar turned vertical keeps its thickness as width.
    SetBounds(Left(), Top(), Height(), Width());
    Invalidate();
}

void TScrollBar::SetParams(int APosition, int AMin, int AMax) {
    // An inverted range is rejected before any field changes.
    if (AMax < AMin) throw rtl::Exception("Scroll bar property out of range");
    // The position is clamped into the new range (15 in 0..10 becomes 10), and Change fires only
    // when the position moves, not the range alone.
    APosition = std::clamp(APosition, AMin, AMax);
    const bool changed = APosition != FPosition;
    FMin = AMin;
    FMax = AMax;
    FPosition = APosition;
    Invalidate();
    if (changed) Change();
}

void TScrollBar::SetPosition(int Value) { SetParams(Value, FMin, FMax); }

void TScrollBar::SetPageSize(int Value) {
    // The page may be 0 up to the whole span: 0..99 allows up to 100.
    if (Value < 0 || Value > FMax - FMin + 1) throw rtl::Exception("Scroll bar property out of range");
    FPageSize = Value;
    Invalidate();
}

void TScrollBar::Change() {
    TControl::Changed();
    if (OnChange) OnChange(this);
}

void TScrollBar::Scroll(TScrollCode Code, int Pos) {
    int p = FPosition;
    // top is the highest position that still fits a full page: range 0..99 with page 10 gives 90.
    const int top = FMax - std::max(FPageSize - 1, 0);
    switch (Code) {
        case TScrollCode::scLineUp: p -= FSmallChange; break;
        case TScrollCode::scLineDown: p += FSmallChange; break;
        case TScrollCode::scPageUp: p -= FLargeChange; break;
        case TScrollCode::scPageDown: p += FLargeChange; break;
        case TScrollCode::scPosition:
        case TScrollCode::scTrack: p = Pos; break;
        case TScrollCode::scTop: p = FMin; break;
        // Bottom asks for FMax, but the clamp below brings it down to top.
        case TScrollCode::scBottom: p = FMax; break;
        case TScrollCode::scEndScroll: break;
    }
    // Every code ends clamped into FMin..top, and OnScroll sees that clamped value before the
    // position is set.
    p = std::clamp(p, FMin, std::max(FMin, top));
    if (OnScroll) OnScroll(this, Code, p);
    SetPosition(p);
}

void TScrollBar::DefaultHandler(TMessage& Message) {
    const bool vert = FKind == TScrollBarKind::sbVertical;
    switch (Message.Msg) {
        case SBM_SETSCROLLINFO: {
            const auto& info = *reinterpret_cast<const TScrollInfo*>(Message.LParam);
            // Fields whose mask bit is clear keep their current values; an inverted range leaves
            // everything unchanged.
            const int lo = info.fMask & SIF_RANGE ? info.nMin : FMin, hi = info.fMask & SIF_RANGE ? info.nMax : FMax;
            if (hi >= lo) {
                // A new page is held to the span; an old page is shrunk to fit a narrower span.
                FPageSize = info.fMask & SIF_PAGE ? std::clamp(static_cast<int>(info.nPage), 0, hi - lo + 1)
                                                  : std::min(FPageSize, hi - lo + 1);
                SetParams(info.fMask & SIF_POS ? info.nPos : FPosition, lo, hi);
            }
            Message.Result = FPosition;
            return;
        }
        case SBM_GETSCROLLINFO: {
            auto& info = *reinterpret_cast<TScrollInfo*>(Message.LParam);
            if (info.fMask & SIF_RANGE) {
                info.nMin = FMin;
                info.nMax = FMax;
            }
            if (info.fMask & SIF_PAGE) info.nPage = static_cast<UINT>(FPageSize);
            if (info.fMask & SIF_POS) info.nPos = FPosition;
            // The track position reports the current position, which follows the thumb during a
            // drag.
            if (info.fMask & SIF_TRACKPOS) info.nTrackPos = FPosition;
            Message.Result = 1;
            return;
        }
        case SBM_ENABLE_ARROWS:
            // A WParam of UINT(-1) changes nothing and only reports the current disabled-arrow
            // flags.
            if (Message.WParam != WPARAM(UINT(-1)) && (Message.WParam & ESB_DISABLE_BOTH) != FDisabledArrows) {
                FDisabledArrows = static_cast<UINT>(Message.WParam & ESB_DISABLE_BOTH);
                Invalidate();
            }
            Message.Result = static_cast<LRESULT>(FDisabledArrows);
            return;
        case WM_KEYDOWN:
            switch (Message.WParamLo) {
                // Up and Left, and Down and Right, do the same on both kinds of bar.
                case VK_UP:
                case VK_LEFT: Scroll(TScrollCode::scLineUp); return;
                case VK_DOWN:
                case VK_RIGHT: Scroll(TScrollCode::scLineDown); return;
                case VK_PRIOR: Scroll(TScrollCode::scPageUp); return;
                case VK_NEXT: Scroll(TScrollCode::scPageDown); return;
                case VK_HOME: Scroll(TScrollCode::scTop); return;
                case VK_END: Scroll(TScrollCode::scBottom); return;
            }
            break;
        case WM_GETDLGCODE: Message.Result = DLGC_WANTARROWS; return;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            const TPoint p = LParamToPoint(Message.LParam);
            const int at = vert ? p.Y : p.X;
            const int len = vert ? ClientHeight() : ClientWidth();
            const int arrow = ArrowSize();
            int start = 0, size = 0;
            ScrollThumb(len, arrow, FMin, FMax, FPageSize, FPosition, start, size);
            // With both arrows disabled the bar ignores presses entirely.
            if (FDisabledArrows == ESB_DISABLE_BOTH) return;
            // Each end holds an arrow ArrowSize pixels long; the rest is track and thumb.
            if (at < arrow) {
                if (FDisabledArrows & ESB_DISABLE_LTUP) return;
                Scroll(TScrollCode::scLineUp);
            } else if (at >= len - arrow) {
                if (FDisabledArrows & ESB_DISABLE_RTDN) return;
                Scroll(TScrollCode::scLineDown);
            } else if (at >= start && at < start + size) {
                // The thumb follows the mouse until the button goes up.
                FDragOffset = at - start;
                FDragging = true;
                Invalidate();
                return;
            } else {
                // Pages toward the press from where the thumb is.
                Scroll(at < start ? TScrollCode::scPageUp : TScrollCode::scPageDown);
            }
            // Each step that is not a drag ends with scEndScroll.
            Scroll(TScrollCode::scEndScroll);
            return;
        }
        case WM_MOUSEMOVE:
            if (FDragging) {
                const TPoint p = LParamToPoint(Message.LParam);
                const int len = vert ? ClientHeight() : ClientWidth();
                const int pos =
                    ScrollThumbPos(len, ArrowSize(), FMin, FMax, FPageSize, (vert ? p.Y : p.X) - FDragOffset);
                if (pos != FPosition) Scroll(TScrollCode::scTrack, pos);
                return;
            }
            break;
        case WM_LBUTTONUP:
        case WM_CANCELMODE:
        case WM_CAPTURECHANGED:
            // Ending a drag reports the final position and scEndScroll; a cancel or lost capture
            // ends here, while a button release goes on to the base handler.
            if (FDragging) {
                FDragging = false;
                Invalidate();
                Scroll(TScrollCode::scPosition, FPosition);
                Scroll(TScrollCode::scEndScroll);
                if (Message.Msg != WM_LBUTTONUP) return;
            }
            break;
        default: break;
    }
    TWinControl::DefaultHandler(Message);
}

int TScrollBar::ArrowSize() const {
    // Arrows are as long as the bar is thick, but at most half its length: a vertical bar 17 wide
    // and 20 tall gets 10-pixel arrows.
    return FKind == TScrollBarKind::sbVertical ? std::min(ClientWidth(), ClientHeight() / 2)
                                               : std::min(ClientHeight(), ClientWidth() / 2);
}

void TScrollBar::PaintWindow(HDC DC) {
    const TRect r = GetClientRect();
    const bool vert = FKind == TScrollBarKind::sbVertical;
    int start = 0, size = 0;
    ScrollThumb(vert ? r.Height() : r.Width(), ArrowSize(), FMin, FMax, FPageSize, FPosition, start, size);
    // The enabled look needs a nonempty range and at least one usable arrow.
    DrawScrollBarParts(DC, r, vert, start, size, Enabled() && FMax > FMin && FDisabledArrows != ESB_DISABLE_BOTH,
                       FDragging);
}

}  // namespace ui
