// The edit engine: caret, selection, keyboard and mouse editing, undo and the clipboard on 1251
// text, single- and multi-line, and the edit messages.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "framework/rtl/Text.h"
#include "framework/ui/Clipbrd.h"
#include "framework/ui/Forms.h"
#include "framework/ui/StdCtrls.h"

namespace ui {

namespace {
// Counts every MessageBeep call, whether or not a handler is installed; MessageBeepCount reads
// this total.
int gBeepCount = 0;
// A function-local static, so the handler exists on first use and does not depend on the order in
// which namespace-scope objects are built.
std::function<void(UINT)>& BeepHandler() {
    static std::function<void(UINT)> h;
    return h;
}

// True when Pos and Pos + 1 hold a CR LF pair. Any out-of-range Pos, including a negative one,
// gives false, so callers may pass FCaret - 1 or FCaret - 2 without checking. E.g. in "a\r\nb",
// IsBreak(1) is true and IsBreak(2) is false.
bool IsBreak(const AnsiString& S, int Pos) {
    return Pos >= 0 && Pos + 1 < static_cast<int>(S.size()) && S[Pos] == '\r' && S[Pos + 1] == '\n';
}
}  // namespace

// Counts first, then passes the type to the installed handler. With no handler the call only
// counts.
void MessageBeep(UINT Type) {
    ++gBeepCount;
    if (BeepHandler()) BeepHandler()(Type);
}
int MessageBeepCount() { return gBeepCount; }
void SetMessageBeepHandler(std::function<void(UINT)> Handler) { BeepHandler() = std::move(Handler); }

namespace {
// Process-wide text of the last shared selection, plus an optional listener that is told of each
// change.
struct TPrimarySelection {
    AnsiString Text;
    std::function<void(const AnsiString&)> Handler;
};
TPrimarySelection& Primary() {
    static TPrimarySelection p;
    return p;
}
}  // namespace

// The text is stored before the handler runs, so a handler that calls PrimarySelection() already
// sees the new value.
void SetPrimarySelection(const AnsiString& Text) {
    Primary().Text = Text;
    if (Primary().Handler) Primary().Handler(Text);
}
AnsiString PrimarySelection() { return Primary().Text; }
void SetPrimarySelectionHandler(std::function<void(const AnsiString&)> Handler) {
    Primary().Handler = std::move(Handler);
}

// ---------------------------------------------------------------------------------------------

TCustomEdit::TCustomEdit(TComponent* Owner) : TWinControl(Owner) {
    // Default size is 121 by 25. Once a handle exists, AdjustHeight may change the height.
    SetBounds(0, 0, 121, 25);
    SetTabStop(true);
    SetParentColor(false);
    FColor = clWindow;
    FCursor = crIBeam;
    FControlStyle = TControlStyle{csClickEvents, csSetCaption, csDoubleClicks, csFixedHeight};
}

TCustomEdit::~TCustomEdit() = default;

// Builds the window style from the current properties. Setters for style-only properties, such as
// the border, recreate the window so that this runs again.
void TCustomEdit::CreateParams(TCreateParams& Params) {
    TWinControl::CreateParams(Params);
    Params.Style |= ES_AUTOHSCROLL | ES_AUTOVSCROLL | WS_TABSTOP;
    if (FMultiLine) Params.Style |= ES_MULTILINE;
    // A single border becomes a client edge when Ctl3D is on and a plain border otherwise. bsNone
    // adds neither.
    if (FBorderStyle == TBorderStyle::bsSingle) {
        if (FCtl3D)
            Params.ExStyle |= WS_EX_CLIENTEDGE;
        else
            Params.Style |= WS_BORDER;
    }
    if (FReadOnly) Params.Style |= ES_READONLY;
    if (!FHideSelection) Params.Style |= ES_NOHIDESEL;
    if (FCharCase == ecUpperCase) Params.Style |= ES_UPPERCASE;
    if (FCharCase == ecLowerCase) Params.Style |= ES_LOWERCASE;
    if (FPasswordChar != 0) Params.Style |= ES_PASSWORD;
    Params.WinClassName = "EDIT";
}

// Once the window exists, any rect set by EM_SETRECT is dropped. The edit rect is then derived
// afresh from the client area, and the height is fitted to the font.
void TCustomEdit::CreateWnd() {
    TWinControl::CreateWnd();
    FRectSet = false;
    ResetEditRect();
    AdjustHeight();
}

void TCustomEdit::AdjustHeight() {
    // Only a single-line, bordered edit with AutoSize fits its height. E.g. a line height of 16
    // and a non-client border of 2 give 16 + 4 + 2 = 22.
    if (!FAutoSize || MultiLine() || FBorderStyle != TBorderStyle::bsSingle) return;
    const int h = LineHeight() + 2 * BorderWidthNC() + 2;
    if (h != Height()) SetHeight(h);
}

void TCustomEdit::SetAutoSize(bool Value) {
    if (FAutoSize == Value) return;
    FAutoSize = Value;
    // Without a handle nothing can be measured; CreateWnd fits the height later.
    if (HandleAllocated()) AdjustHeight();
}

void TCustomEdit::ResetEditRect() {
    // A rect set through EM_SETRECT stays until a resize, a font change or a margin change clears
    // FRectSet.
    if (FRectSet) return;
    const TRect c = GetClientRect();
    // The text area spans the client height between the margins. Its right edge is never left of
    // the left margin, so a narrow window gives an empty rect rather than a negative one.
    FRect = Rect(FLeftMargin, 0, std::max(FLeftMargin, c.Right - FRightMargin), c.Bottom);
    ScrollCaret();
}

void TCustomEdit::WMSize(TWMSize& Message) {
    TWinControl::WMSize(Message);
    // A resize discards any rect that was set explicitly.
    FRectSet = false;
    ResetEditRect();
    Invalidate();
}

void TCustomEdit::CMFontChanged(TMessage& Message) {
    TWinControl::CMFontChanged(Message);
    if (HandleAllocated()) {
        AdjustHeight();
        ResetEditRect();
    }
}

void TCustomEdit::CMCtl3DChanged(TMessage& Message) {
    // Only a bordered edit looks different under Ctl3D, so only that case is rebuilt, and this
    // happens before the base class hears of the change.
    if (HandleAllocated() && FBorderStyle == TBorderStyle::bsSingle) RecreateWnd();
    TWinControl::CMCtl3DChanged(Message);
}

void TCustomEdit::SetMaxLength(int Value) {
    FMaxLength = Value;
    // A negative limit is sent as 0. ReplaceSelection treats any limit of 0 or less as no limit.
    if (HandleAllocated()) Perform(EM_LIMITTEXT, static_cast<WPARAM>(std::max(Value, 0)));
}

void TCustomEdit::SetReadOnly(bool Value) {
    FReadOnly = Value;
    if (HandleAllocated()) Perform(EM_SETREADONLY, Value ? 1 : 0);
}

// Switching to upper or lower case converts the existing text at once. Switching back to normal
// case leaves the text as it is.
void TCustomEdit::SetCharCase(TEditCharCase Value) {
    if (FCharCase == Value) return;
    FCharCase = Value;
    if (Value == ecUpperCase)
        SetTextDirect(rtl::AnsiUpperCase(FText));
    else if (Value == ecLowerCase)
        SetTextDirect(rtl::AnsiLowerCase(FText));
}

void TCustomEdit::SetPasswordChar(char Value) {
    if (FPasswordChar == Value) return;
    FPasswordChar = Value;
    Invalidate();
}

void TCustomEdit::SetHideSelection(bool Value) {
    FHideSelection = Value;
    Invalidate();
}

void TCustomEdit::SetBorderStyle(TBorderStyle Value) {
    if (FBorderStyle == Value) return;
    FBorderStyle = Value;
    if (HandleAllocated()) RecreateWnd();
}

// Replaces the text but keeps the anchor and caret, clamped into the new length. It does not call
// NotifyChange and does not touch the undo state.
void TCustomEdit::SetTextDirect(const AnsiString& Value) {
    FText = Value;
    const int n = static_cast<int>(FText.size());
    FAnchor = std::clamp(FAnchor, 0, n);
    FCaret = std::clamp(FCaret, 0, n);
    UpdateScrollBars();
    Invalidate();
}

// ---------------------------------------------------------------------------------------------
// Selection

void TCustomEdit::SetSel(int Anchor, int Caret) {
    // Both ends are clamped to 0..length first. An end that lands between CR and LF is then moved
    // back before the CR: in "a\r\nb", position 2 becomes 1.
    const int n = static_cast<int>(FText.size());
    Anchor = std::clamp(Anchor, 0, n);
    Caret = std::clamp(Caret, 0, n);
    // Never split a line break.
    if (IsBreak(FText, Anchor - 1)) --Anchor;
    if (IsBreak(FText, Caret - 1)) --Caret;
    FAnchor = Anchor;
    FCaret = Caret;
    // Any explicit selection change ends the current typing run, so the next typed character saves
    // a fresh undo step.
    FTypingRun = false;
    ScrollCaret();
    Invalidate();
}

void TCustomEdit::SetSelStart(int Value) { SetSel(Value, Value); }

void TCustomEdit::SetSelLength(int Value) {
    // Keeps the start and places the caret after it. A negative length gives an empty selection at
    // the start.
    const int s = SelStart();
    SetSel(s, s + std::max(Value, 0));
}

AnsiString TCustomEdit::SelText() const { return FText.substr(SelStart(), SelLength()); }

void TCustomEdit::SetSelText(const AnsiString& Value) { ReplaceSelection(Value, false); }

void TCustomEdit::SelectAll() { SetSel(0, static_cast<int>(FText.size())); }

void TCustomEdit::ClearSelection() {
    // Clearing an empty selection does nothing, so nothing is saved for undo and no change is
    // sent.
    if (SelLength() > 0) ReplaceSelection(AnsiString(), true);
}

// ---------------------------------------------------------------------------------------------
// Changes

void TCustomEdit::SaveUndo() {
    // Holds a single level of undo: the whole text and both selection ends as they were before the
    // change.
    FUndo.Valid = true;
    FUndo.Text = FText;
    FUndo.Anchor = FAnchor;
    FUndo.Caret = FCaret;
}

// Normalizes the inserted text, applies the case and length limits, replaces the selection, and
// leaves the caret after the insert. Returns false when nothing changed. Typing marks a single
// typed character, which lets consecutive keystrokes share one undo step.
bool TCustomEdit::ReplaceSelection(const AnsiString& Value, bool CanUndo, bool Typing) {
    AnsiString v;
    v.reserve(Value.size());
    // A one-line edit keeps every pasted line, joined by spaces, instead of dropping the rest.
    const bool lines = KeepsLineBreaks();
    for (size_t i = 0; i < Value.size(); ++i) {
        const char c = Value[i];
        // Input stops at the first NUL byte, and everything after it is dropped.
        if (c == '\0') break;
        // In a single-line edit, each CR LF, lone CR or lone LF becomes one space, so "a\r\nb\nc"
        // becomes "a b c".
        if (!lines && (c == '\r' || c == '\n')) {
            if (c == '\r' && i + 1 < Value.size() && Value[i + 1] == '\n') ++i;
            v += ' ';
        } else if (lines && c == '\n' && (i == 0 || Value[i - 1] != '\r')) {
            v += "\r\n";
        } else if (lines && c == '\r' && (i + 1 >= Value.size() || Value[i + 1] != '\n')) {
            v += "\r\n";
        } else {
            v += c;
        }
    }
    // Case is applied after line handling, so the length limit below counts the converted bytes.
    if (FCharCase == ecUpperCase)
        v = rtl::AnsiUpperCase(v);
    else if (FCharCase == ecLowerCase)
        v = rtl::AnsiLowerCase(v);
    const int start = SelStart();
    const int len = SelLength();
    if (FMaxLength > 0) {
        // Room is the limit minus the text that remains. E.g. with a limit of 10, text of 8 bytes
        // and a selection of 2, room is 10 - 6 = 4, so a 7-byte paste beeps and keeps 4 bytes.
        const int room = FMaxLength - (static_cast<int>(FText.size()) - len);
        if (static_cast<int>(v.size()) > room) {
            MessageBeep();
            // With no room and no selection to overwrite, the beep is all that happens. With a
            // selection, the truncated empty insert still deletes it.
            if (room <= 0 && len == 0) return false;
            int keep = std::max(room, 0);
            // Truncation never leaves half a CR LF: if the cut falls between CR and LF, the CR is
            // dropped too.
            if (keep > 0 && IsBreak(v, keep - 1)) --keep;
            v.resize(keep);
        }
    }
    // Inserting nothing over nothing is not a change, so the undo state, the modified flag and the
    // notification stay untouched.
    if (v.empty() && len == 0) return false;
    // A typed character with no selection that follows another typed one joins the saved undo
    // step, so undo removes the whole run. Deletes, pastes and the first keystroke of a run each
    // save a step.
    if (CanUndo && !(Typing && FTypingRun && len == 0)) SaveUndo();
    FText.replace(start, len, v);
    FAnchor = FCaret = start + static_cast<int>(v.size());
    // Only a typed insert starts or continues a run; every other replacement ends it.
    FTypingRun = Typing;
    FModified = true;
    ScrollCaret();
    Invalidate();
    NotifyChange();
    return true;
}

// Swaps rather than copies, so the saved state becomes current. A second undo therefore restores
// what the first one undid.
void TCustomEdit::DoUndo() {
    if (!FUndo.Valid) return;
    std::swap(FText, FUndo.Text);
    std::swap(FAnchor, FUndo.Anchor);
    std::swap(FCaret, FUndo.Caret);
    FTypingRun = false;
    FModified = true;
    ScrollCaret();
    Invalidate();
    NotifyChange();
}

void TCustomEdit::DoClear() {
    // A read-only edit beeps even when nothing is selected.
    if (FReadOnly)
        MessageBeep();
    else
        ClearSelection();
}

// Replaces the whole text as one undoable step and collapses the selection at the clamped caret.
void TCustomEdit::TextEdited(const AnsiString& NewText, int Caret) {
    SaveUndo();
    FText = NewText;
    FAnchor = FCaret = std::clamp(Caret, 0, static_cast<int>(FText.size()));
    FTypingRun = false;
    FModified = true;
    ScrollCaret();
    Invalidate();
    NotifyChange();
}

void TCustomEdit::NotifyChange() {
    // When both windows exist, the change goes to the parent as WM_COMMAND with EN_CHANGE and this
    // handle. Otherwise it is performed on this control as CN_COMMAND, so Change still runs before
    // any window exists.
    if (FParent && FParent->HandleAllocated() && HandleAllocated())
        SendMessage(FParent->Handle(), WM_COMMAND, MakeWParam(0, EN_CHANGE), static_cast<LPARAM>(FHandle));
    else
        Perform(CN_COMMAND, MakeWParam(0, EN_CHANGE), static_cast<LPARAM>(FHandle));
}

void TCustomEdit::CNCommand(TWMCommand& Message) {
    // While FInSetText is set, change notices do not reach Change or OnChange.
    if (Message.NotifyCode == EN_CHANGE && !FInSetText) Change();
}

void TCustomEdit::Change() {
    TControl::Changed();
    if (OnChange) OnChange(this);
}

void TCustomEdit::CMTextChanged(TMessage& Message) {
    (void)Message;
    // Text set by code: the window starts over.
    if (FCharCase == ecUpperCase)
        FText = rtl::AnsiUpperCase(FText);
    else if (FCharCase == ecLowerCase)
        FText = rtl::AnsiLowerCase(FText);
    FAnchor = FCaret = 0;
    FScrollX = 0;
    FTopLine = 0;
    FUndo.Valid = false;
    FTypingRun = false;
    FModified = false;
    UpdateScrollBars();
    Invalidate();
    NotifyChange();
}

// ---------------------------------------------------------------------------------------------
// Clipboard

bool TCustomEdit::ClipboardText(AnsiString& Text) {
    // Succeeds only when every clipboard character before the first NUL has a 1251 form. On
    // failure Text is left unchanged; on success it is cut at its first NUL.
    const rtl::WideString w = Clipboard()->AsWideText();
    for (char16_t c : w) {
        if (c == 0) break;
        if (!rtl::WideCharInAnsi(c)) return false;
    }
    Text = rtl::WideToAnsi(w);
    if (auto z = Text.find('\0'); z != AnsiString::npos) Text.resize(z);
    return true;
}

void TCustomEdit::DoCopy() {
    // Nothing is copied from an empty selection or from a masked edit, so masked text never
    // reaches the clipboard.
    if (SelLength() == 0 || FPasswordChar != 0) return;
    Clipboard()->SetAsText(SelText());
}

void TCustomEdit::DoCut() {
    // A masked edit refuses to cut without a sound; only a read-only edit beeps.
    if (FReadOnly || FPasswordChar != 0) {
        if (FReadOnly) MessageBeep();
        return;
    }
    if (SelLength() == 0) return;
    Clipboard()->SetAsText(SelText());
    // Undo is saved before the removal, so an undo brings the cut text back.
    ReplaceSelection(AnsiString(), true);
}

void TCustomEdit::DoPaste() {
    if (FReadOnly) {
        MessageBeep();
        return;
    }
    AnsiString t;
    // A character with no 1251 form would become '?': the paste is refused instead.
    if (!ClipboardText(t)) {
        MessageBeep();
        return;
    }
    // An empty clipboard neither changes the text nor beeps.
    if (t.empty()) return;
    ReplaceSelection(t, true);
}

// ---------------------------------------------------------------------------------------------
// Lines and geometry

int TCustomEdit::LineCount() const {
    // A single-line edit always reports one line. A multi-line edit reports one more than its CR
    // LF pairs, so "a\r\n" has two lines, the second one empty.
    if (!MultiLine()) return 1;
    int n = 1;
    for (size_t i = 0; i + 1 < FText.size(); ++i)
        if (FText[i] == '\r' && FText[i + 1] == '\n') ++n;
    return n;
}

int TCustomEdit::LineFromChar(int Pos) const {
    if (!MultiLine()) return 0;
    Pos = std::clamp(Pos, 0, static_cast<int>(FText.size()));
    int n = 0;
    for (int i = 0; i + 1 < static_cast<int>(FText.size()) && i < Pos; ++i)
        if (IsBreak(FText, i) && i + 2 <= Pos) ++n;
    return n;
}

// Returns the offset just past the Line-th break, which is where that line starts. Any Line of 0
// or less gives 0, and a line past the last one gives -1.
int TCustomEdit::LineIndex(int Line) const {
    if (Line <= 0) return 0;
    int n = 0;
    for (int i = 0; i + 1 < static_cast<int>(FText.size()); ++i) {
        if (IsBreak(FText, i) && ++n == Line) return i + 2;
    }
    return -1;
}

// The end is the offset of the line's CR. For the last line, and for any line LineIndex rejects,
// it is the text length.
int TCustomEdit::LineEnd(int Line) const {
    const int s = LineIndex(Line);
    if (s < 0) return static_cast<int>(FText.size());
    const auto e = FText.find("\r\n", s);
    return e == AnsiString::npos ? static_cast<int>(FText.size()) : static_cast<int>(e);
}

AnsiString TCustomEdit::DisplayText(std::string_view Part) const {
    // Only a single-line edit is masked. Each byte becomes one mask character, so measured widths
    // match what is on screen.
    if (FPasswordChar != 0 && !MultiLine()) return AnsiString(Part.size(), FPasswordChar);
    return AnsiString(Part);
}

// Widths are measured on the displayed text, so a masked edit places its caret by the widths of
// the mask characters.
int TCustomEdit::TextWidthOf(std::string_view Part) { return MeasureTextExtent(DisplayText(Part)).cx; }

// The result is never below 1, so the geometry code can divide by it safely from the arithmetic
// side.
int TCustomEdit::LineHeight() { return std::max(1, MeasureTextMetrics().tmHeight); }

// Gives the client position of the left edge of byte Pos. The x value is the rect origin plus the
// alignment shift plus the width of the line before Pos, minus the horizontal scroll. The y value
// counts lines from FTopLine, so lines above the view give a negative y.
TPoint TCustomEdit::PosFromChar(int Pos) {
    Pos = std::clamp(Pos, 0, static_cast<int>(FText.size()));
    const int line = LineFromChar(Pos);
    const int start = LineIndex(line);
    const int x = TextWidthOf(std::string_view(FText).substr(start, Pos - start));
    return Point(FRect.Left + LineShift(line) + x - FScrollX, FRect.Top + (line - FTopLine) * LineHeight());
}

int TCustomEdit::LineShift(int Line) {
    // Alignment is read from the created window style, so it follows the flags set in
    // TCustomMemo::CreateParams.
    const uint32_t align = FParams.Style & (ES_CENTER | ES_RIGHT);
    if (align == 0) return 0;
    const int s = LineIndex(Line);
    if (s < 0) return 0;
    const int room = FRect.Width() - TextWidthOf(std::string_view(FText).substr(s, LineEnd(Line) - s));
    if (room <= 0) return 0;
    // A right-aligned line keeps a pixel for the caret after its last character.
    return (align & ES_RIGHT) ? room - 1 : room / 2;
}

// Maps a client point to the nearest byte boundary on the line under it.
int TCustomEdit::CharFromPos(TPoint P) {
    int line = 0;
    if (MultiLine())
        line = std::clamp(FTopLine + (P.Y - FRect.Top) / LineHeight() - (P.Y < FRect.Top ? 1 : 0), 0, LineCount() - 1);
    const int start = LineIndex(line);
    const int end = LineEnd(line);
    const int x = P.X - FRect.Left - LineShift(line) + FScrollX;
    int prev = 0;
    for (int i = start; i < end; ++i) {
        const int w = TextWidthOf(std::string_view(FText).substr(start, i + 1 - start));
        // Each character ends at width w, and the point belongs after it once it passes the
        // character's middle. E.g. with 8-pixel characters, x = 3 gives the line start and x = 5
        // gives the boundary after the first character.
        if (x < (prev + w + 1) / 2) return i;
        prev = w;
    }
    // A point past the last character lands at the line end, before its CR.
    return end;
}

void TCustomEdit::ScrollCaret() {
    // The order matters: the view scrolls first, then the bars reflect the new offsets, and then
    // the caret is placed using them.
    ScrollToCaret();
    UpdateScrollBars();
    PlaceCaret();
}

// Measures every line, so its cost grows with the whole text.
int TCustomEdit::WidestLine() {
    int widest = 0;
    for (int l = 0, n = LineCount(); l < n; ++l) {
        const int s = LineIndex(l);
        widest = std::max(widest, TextWidthOf(std::string_view(FText).substr(s, LineEnd(l) - s)));
    }
    return widest;
}

void TCustomEdit::UpdateScrollBars() {
    if (!HandleAllocated() || !MultiLine()) return;
    // A bar the memo asked for stays in place, greyed while the text fits, as the platform's
    // multi-line edit keeps it.
    TScrollInfo si;
    // A bar the window was created with stays visible but disabled while the text fits.
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    si.nMin = 0;
    const auto apply = [&](int Bar) {
        SetScrollInfo(Bar, si);
        // A bar is enabled only when its range exceeds one page. E.g. 10 lines (nMax 9) with a
        // 5-line page can scroll; 3 lines (nMax 2) with the same page cannot.
        const bool scrolls = si.nMax > 0 && static_cast<int>(si.nPage) <= si.nMax;
        EnableScrollBar(Bar, scrolls ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH);
    };
    if (WindowStyle() & WS_VSCROLL) {
        si.nMax = std::max(0, LineCount() - 1);
        // The vertical bar works in whole lines; the horizontal bar works in pixels.
        si.nPage = static_cast<UINT>(std::max(1, FRect.Height() / LineHeight()));
        si.nPos = FTopLine;
        apply(SB_VERT);
    }
    if (WindowStyle() & WS_HSCROLL) {
        // One pixel past the widest line leaves room for the caret at its end.
        si.nMax = WidestLine();
        si.nPage = static_cast<UINT>(std::max(1, FRect.Width()));
        si.nPos = FScrollX;
        apply(SB_HORZ);
    }
}

// The view moves; the caret keeps its place in the text and follows it on screen.
void TCustomEdit::ScrollView(int Bar, int Code, int ThumbPos) {
    TScrollInfo si;
    si.fMask = SIF_ALL;
    // Reads the range, page and track position that UpdateScrollBars set.
    GetScrollInfo(Bar, si);
    const bool vert = Bar == SB_VERT;
    const int page = std::max(1, static_cast<int>(si.nPage));
    // One horizontal step is the width of "0", and at least one pixel.
    const int line = vert ? 1 : std::max(1, TextWidthOf("0"));
    const int cur = vert ? FTopLine : FScrollX;
    int to = cur;
    switch (Code) {
        case SB_LINEUP: to = cur - line; break;
        case SB_LINEDOWN: to = cur + line; break;
        case SB_PAGEUP: to = cur - page; break;
        case SB_PAGEDOWN: to = cur + page; break;
        case SB_THUMBTRACK: to = si.nTrackPos; break;
        case SB_THUMBPOSITION: to = ThumbPos; break;
        case SB_TOP: to = 0; break;
        case SB_BOTTOM: to = si.nMax; break;
        // Any other code, such as the end-of-scroll notice, changes nothing.
        default: return;
    }
    // The last allowed position still keeps a full page in view. E.g. nMax 19 with a page of 5
    // allows 0..15; a range smaller than one page allows only 0.
    to = std::clamp(to, 0, std::max(0, si.nMax - page + 1));
    if (to == cur) return;
    (vert ? FTopLine : FScrollX) = to;
    UpdateScrollBars();
    PlaceCaret();
    Invalidate();
}

void TCustomEdit::PlaceCaret() {
    // The caret is moved only while the control has focus and this window owns the system caret,
    // which the SetFocus handler creates.
    if (!FFocused || !HandleAllocated() || CaretState().Owner != FHandle) return;
    const TPoint p = PosFromChar(FCaret);
    SetCaretPos(p.X, p.Y);
}

void TCustomEdit::ScrollToCaret() {
    // Moves FScrollX and FTopLine until the caret is inside the rect. An empty rect leaves both
    // unchanged.
    if (FRect.Right <= FRect.Left) return;
    const int line = LineFromChar(FCaret);
    const int start = LineIndex(line);
    const int x = TextWidthOf(std::string_view(FText).substr(start, FCaret - start));
    const int width = FRect.Width();
    if (x < FScrollX)
        FScrollX = std::max(0, x - (MultiLine() ? 0 : width / 4));
    else if (x - FScrollX >= width)
        FScrollX = x - width + 1;
    if (MultiLine()) {
        // A line that is only partly visible at the bottom does not count as visible.
        const int visible = std::max(1, FRect.Height() / LineHeight());
        if (line < FTopLine)
            FTopLine = line;
        else if (line >= FTopLine + visible)
            FTopLine = line - visible + 1;
    }
}

bool TCustomEdit::IsWordChar(char C) noexcept {
    const auto u = static_cast<unsigned char>(C);
    // Every byte from 0xC0 up counts as a word character, as do digits, underscore, and any byte
    // whose upper and lower forms differ.
    if (u >= 0xC0) return true;
    if ((C >= '0' && C <= '9') || C == '_') return true;
    return rtl::AnsiUpperChar(C) != rtl::AnsiLowerChar(C);
}

// Word moves stop at the start of words, as the platform's edit does.
int TCustomEdit::WordLeft(int Pos) const {
    // From just after a CR LF, the move stops at the CR. Otherwise the blanks before Pos are
    // skipped, then a run of word characters or a run of other non-blank bytes, stopping at an LF.
    // E.g. "ab, cd|" goes to just before "cd", and "ab,|" goes to just before ",".
    if (Pos <= 0) return 0;
    int i = Pos;
    if (IsBreak(FText, i - 2)) return i - 2;
    while (i > 0 && (FText[i - 1] == ' ' || FText[i - 1] == '\t')) --i;
    if (i > 0 && IsWordChar(FText[i - 1])) {
        while (i > 0 && IsWordChar(FText[i - 1])) --i;
    } else if (i > 0 && !IsBreak(FText, i - 2) && FText[i - 1] != '\n') {
        while (i > 0 && !IsWordChar(FText[i - 1]) && FText[i - 1] != ' ' && FText[i - 1] != '\t' &&
               FText[i - 1] != '\n')
            --i;
    }
    return i;
}

int TCustomEdit::WordRight(int Pos) const {
    const int n = static_cast<int>(FText.size());
    // At a CR LF the move steps over the whole pair. Otherwise it passes a run of word characters,
    // or a run of other non-blank bytes that stops at a CR, and then skips the blanks that follow.
    // E.g. from 0 in "ab  cd" it reaches 4.
    if (Pos >= n) return n;
    int i = Pos;
    if (IsBreak(FText, i)) return i + 2;
    if (IsWordChar(FText[i])) {
        while (i < n && IsWordChar(FText[i])) ++i;
    } else if (FText[i] != ' ' && FText[i] != '\t') {
        while (i < n && !IsWordChar(FText[i]) && FText[i] != ' ' && FText[i] != '\t' && FText[i] != '\r') ++i;
    }
    while (i < n && (FText[i] == ' ' || FText[i] == '\t')) ++i;
    return i;
}

void TCustomEdit::MoveCaret(int Pos, bool Extend) {
    // Extending keeps the anchor and moves only the caret. During a mouse drag, sharing waits
    // until the button is released.
    SetSel(Extend ? FAnchor : Pos, Pos);
    if (Extend && !FSelecting) ShareSelection();
}

void TCustomEdit::ShareSelection() {
    // A masked edit never shares its text.
    if (SelLength() > 0 && FPasswordChar == 0) SetPrimarySelection(SelText());
}

// ---------------------------------------------------------------------------------------------
// Input

void TCustomEdit::HandleKeyDown(TWMKey& Message) {
    // GetKeyState is negative while the key is held down.
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    const int n = static_cast<int>(FText.size());
    const int line = LineFromChar(FCaret);
    // Up, down and paging keep the caret's current x and take the nearest boundary on the target
    // line, which is clamped to the lines that exist.
    auto vertical = [&](int ToLine) {
        ToLine = std::clamp(ToLine, 0, LineCount() - 1);
        const TPoint p = PosFromChar(FCaret);
        const int pos = CharFromPos(Point(p.X, FRect.Top + (ToLine - FTopLine) * LineHeight()));
        MoveCaret(pos, shift);
    };
    switch (Message.CharCode) {
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN: {
            const bool back = Message.CharCode == VK_LEFT || Message.CharCode == VK_UP;
            if (MultiLine() && (Message.CharCode == VK_UP || Message.CharCode == VK_DOWN)) {
                vertical(line + (back ? -1 : 1));
                break;
            }
            // A plain arrow with a selection collapses it to its left or right edge instead of
            // moving past that edge.
            if (!shift && !ctrl && SelLength() > 0) {
                const int to = back ? SelStart() : SelStart() + SelLength();
                SetSel(to, to);
                break;
            }
            int to;
            // Single steps jump over a CR LF pair as a whole, so the caret never rests inside it.
            if (ctrl)
                to = back ? WordLeft(FCaret) : WordRight(FCaret);
            else if (back)
                to = IsBreak(FText, FCaret - 2) ? FCaret - 2 : FCaret - 1;
            else
                to = IsBreak(FText, FCaret) ? FCaret + 2 : FCaret + 1;
            MoveCaret(std::clamp(to, 0, n), shift);
            break;
        }
        // Home and End go to the line edges in a multi-line edit, and to the text edges with Ctrl
        // or in a single-line edit.
        case VK_HOME: MoveCaret(ctrl || !MultiLine() ? 0 : LineIndex(line), shift); break;
        case VK_END: MoveCaret(ctrl || !MultiLine() ? n : LineEnd(line), shift); break;
        case VK_PRIOR:
        case VK_NEXT:
            if (MultiLine()) {
                const int page = std::max(1, FRect.Height() / LineHeight());
                vertical(line + (Message.CharCode == VK_PRIOR ? -page : page));
            }
            break;
        case VK_DELETE:
            // Shift+Delete cuts, so the read-only and mask checks of cut apply.
            if (shift) {
                CutToClipboard();
                break;
            }
            if (FReadOnly) {
                MessageBeep();
                break;
            }
            if (SelLength() == 0) {
                if (FCaret >= n) break;
                // With no selection, the anchor is pushed past the next byte, past the whole CR LF
                // pair, or with Ctrl to the next word. The replacement below then deletes that
                // span as one undoable step.
                FAnchor = IsBreak(FText, FCaret) ? FCaret + 2 : FCaret + 1;
                if (ctrl) FAnchor = WordRight(FCaret);
            }
            ReplaceSelection(AnsiString(), true);
            break;
        case VK_INSERT:
            // Ctrl+Insert copies and Shift+Insert pastes. A plain Insert does nothing but still
            // counts as handled.
            if (ctrl)
                CopyToClipboard();
            else if (shift)
                PasteFromClipboard();
            break;
        // Any other key leaves Message.Result as it was.
        default: return;
    }
    Message.Result = 0;
}

void TCustomEdit::HandleChar(TWMKey& Message) {
    // Control keys arrive as control codes. Besides Ctrl+A, the codes below lead to copy, paste,
    // cut and undo.
    const char c = static_cast<char>(Message.CharCode);
    switch (c) {
        case 1:  // Ctrl+A
            SelectAll();
            ShareSelection();
            return;
        case 3: CopyToClipboard(); return;
        case 22: PasteFromClipboard(); return;
        case 24: CutToClipboard(); return;
        case 26: Undo(); return;
        case '\b':
            if (FReadOnly) {
                MessageBeep();
                return;
            }
            if (SelLength() == 0) {
                if (FCaret == 0) return;
                // With no selection, the anchor moves back one byte, or two over a CR LF, so
                // backspace removes a line break as a whole.
                FAnchor = IsBreak(FText, FCaret - 2) ? FCaret - 2 : FCaret - 1;
            }
            ReplaceSelection(AnsiString(), true);
            return;
        case '\r':
            // Return inserts only in a multi-line edit that wants returns; otherwise it is dropped
            // without a beep.
            if (!MultiLine() || !FWantReturns) return;
            break;
        case '\t':
            if (!MultiLine()) return;
            break;
        default:
            // The remaining control bytes and DEL are ignored. Bytes from 32 up, including 1251
            // bytes above 127, are inserted.
            if (static_cast<unsigned char>(c) < 32 || c == 0x7F) return;
    }
    if (FReadOnly) {
        MessageBeep();
        return;
    }
    // A typed Return becomes a CR LF pair. Each character is passed as typing, so a run of them
    // undoes together.
    ReplaceSelection(c == '\r' ? AnsiString("\r\n") : AnsiString(1, c), true, true);
}

void TCustomEdit::HandleMouse(TMessage& Message) {
    const TPoint p = LParamToPoint(Message.LParam);
    switch (Message.Msg) {
        case WM_LBUTTONDOWN: {
            // The click takes focus first, so the caret exists by the time MoveCaret places it.
            if (CanFocus() && !Focused()) SetFocus();
            const int pos = CharFromPos(p);
            // Shift extends from the current anchor; otherwise the click collapses the selection
            // at the point.
            MoveCaret(pos, (Message.WParam & MK_SHIFT) != 0);
            FSelecting = true;
            // Capture keeps move and button-up messages coming here while the drag leaves the
            // window.
            if (HandleAllocated()) SetCapture(FHandle);
            break;
        }
        case WM_MOUSEMOVE:
            if (FSelecting) MoveCaret(CharFromPos(p), true);
            break;
        case WM_LBUTTONUP:
            if (FSelecting) {
                FSelecting = false;
                if (GetCapture() == FHandle) ReleaseCapture();
                ShareSelection();
            }
            break;
        case WM_LBUTTONDBLCLK: {
            const int pos = CharFromPos(p);
            const int n = static_cast<int>(FText.size());
            int s = pos, e = pos;
            // On a word character the whole word is selected. Just after a word, that word is
            // selected. On any other byte except CR, that byte alone is selected. Otherwise the
            // selection is empty at the point.
            if (pos < n && IsWordChar(FText[pos])) {
                while (s > 0 && IsWordChar(FText[s - 1])) --s;
                while (e < n && IsWordChar(FText[e])) ++e;
            } else if (pos > 0 && IsWordChar(FText[pos - 1])) {
                while (s > 0 && IsWordChar(FText[s - 1])) --s;
            } else if (pos < n && FText[pos] != '\r') {
                e = pos + 1;
            }
            SetSel(s, e);
            ShareSelection();
            break;
        }
    }
}

void TCustomEdit::Dispatch(TMessage& Message) {
    // CN_COMMAND goes straight to CNCommand and never through the base dispatcher.
    if (Message.Msg == CN_COMMAND) {
        TWMCommand m(Message);
        CNCommand(m);
        return;
    }
    TWinControl::Dispatch(Message);
}

void TCustomEdit::CMEnter(TCMEnter& Message) {
    // Entering a single-line AutoSelect edit by keyboard selects everything. Entering it by a
    // click keeps the caret the click placed.
    if (FAutoSelect && !MultiLine() && !FControlState.Contains(csLButtonDown)) SelectAll();
    TWinControl::CMEnter(Message);
}

// What the edit window itself does with what the control left to it: one named handler per message.
struct TEditWindowProc {
    using TEdit = TCustomEdit;
    static void KeyDown(TEdit& E, TMessage& M) {
        TWMKey m(M);
        E.HandleKeyDown(m);
    }
    static void Char(TEdit& E, TMessage& M) {
        TWMKey m(M);
        E.HandleChar(m);
    }
    static void Mouse(TEdit& E, TMessage& M) { E.HandleMouse(M); }
    static void SetFocus(TEdit& E, TMessage&) {
        E.FFocused = true;
        E.Invalidate();
        // The caret is one pixel wide and one line high. It is shown only when ShowsCaret allows
        // it and CreateCaret succeeds, but focus is reported to the parent either way.
        if (E.ShowsCaret() && CreateCaret(E.FHandle, 1, E.LineHeight())) {
            E.PlaceCaret();
            ShowCaret(E.FHandle);
        }
        NotifyParent(E, EN_SETFOCUS);
    }
    static void KillFocus(TEdit& E, TMessage&) {
        E.FFocused = false;
        // Losing focus also ends any drag selection. The caret is destroyed only if this window
        // owns it.
        E.FSelecting = false;
        if (CaretState().Owner == E.FHandle) DestroyCaret();
        E.Invalidate();
        NotifyParent(E, EN_KILLFOCUS);
    }
    static void GetDlgCode(TEdit& E, TMessage& M) {
        M.Result = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        // A multi-line edit asks for all keys so that Return reaches it; TCustomMemo narrows this
        // request.
        if (E.MultiLine()) M.Result |= DLGC_WANTALLKEYS;
    }
    static void Paint(TEdit& E, TMessage& M) {
        // WParam carries the canvas to paint on; with none, nothing is drawn.
        if (auto* dc = reinterpret_cast<TCanvas*>(M.WParam)) E.PaintEdit(dc);
    }
    // Returns 1 without erasing, because PaintEdit fills the whole client area itself.
    static void EraseBkgnd(TEdit&, TMessage& M) { M.Result = 1; }
    static void Scroll(TEdit& E, TMessage& M) {
        // A single-line edit ignores scroll messages.
        if (!E.MultiLine()) return;
        TWMScroll m(M);
        E.ScrollView(M.Msg == WM_VSCROLL ? SB_VERT : SB_HORZ, m.ScrollCode, m.Pos);
    }
    static void SetText(TEdit& E, TMessage& M) {
        // A null LParam sets empty text, and the result of 1 reports success.
        E.SetText(M.LParam ? AnsiString(reinterpret_cast<const char*>(M.LParam)) : AnsiString());
        M.Result = 1;
    }
    static void GetTextLength(TEdit& E, TMessage& M) { M.Result = static_cast<LRESULT>(E.FText.size()); }
    static void GetText(TEdit& E, TMessage& M) {
        auto* buf = reinterpret_cast<char*>(M.LParam);
        const size_t cap = static_cast<size_t>(M.WParam);
        // Copies at most cap - 1 bytes and always adds a terminator. E.g. cap 5 with text "abcdef"
        // gives "abcd" and a result of 4. A null buffer or a zero cap copies nothing.
        if (!buf || cap == 0) {
            M.Result = 0;
            return;
        }
        const size_t n = std::min(cap - 1, E.FText.size());
        std::memcpy(buf, E.FText.data(), n);
        buf[n] = 0;
        M.Result = static_cast<LRESULT>(n);
    }
    static void Cut(TEdit& E, TMessage&) { E.DoCut(); }
    static void Copy(TEdit& E, TMessage&) { E.DoCopy(); }
    static void Paste(TEdit& E, TMessage&) { E.DoPaste(); }
    static void Clear(TEdit& E, TMessage&) { E.DoClear(); }
    static void Undo(TEdit& E, TMessage& M) {
        // The result tells whether an undo level existed before DoUndo swapped it.
        M.Result = E.FUndo.Valid ? 1 : 0;
        E.DoUndo();
    }
    static void CanUndo(TEdit& E, TMessage& M) { M.Result = E.FUndo.Valid ? 1 : 0; }
    static void EmptyUndoBuffer(TEdit& E, TMessage&) { E.FUndo.Valid = false; }
    static void GetSel(TEdit& E, TMessage& M) {
        const int s = E.SelStart(), e = E.SelStart() + E.SelLength();
        // Either pointer may be null; the start and end are also packed into the result.
        if (auto* ps = reinterpret_cast<uint32_t*>(M.WParam)) *ps = static_cast<uint32_t>(s);
        if (auto* pe = reinterpret_cast<uint32_t*>(M.LParam)) *pe = static_cast<uint32_t>(e);
        M.Result = static_cast<LRESULT>(MakeWParam(s, e));
    }
    static void SetSel(TEdit& E, TMessage& M) {
        const int n = static_cast<int>(E.FText.size());
        const auto a = static_cast<int32_t>(M.WParam);
        const auto b = static_cast<int32_t>(M.LParam);
        // A WParam of -1 removes the selection and leaves the caret where it was.
        if (a == -1) {  // deselect, the caret stays
            E.SetSel(E.FCaret, E.FCaret);
            return;
        }
        const int s = std::clamp(a, 0, n);
        // A negative end means the end of the text. Reversed ends are swapped, so the caret always
        // lands on the larger one: (5, 2) selects 2..5.
        const int e = b < 0 ? n : std::clamp(b, 0, n);
        E.SetSel(std::min(s, e), std::max(s, e));
    }
    static void ReplaceSel(TEdit& E, TMessage& M) {
        // A nonzero WParam makes the replacement undoable.
        E.ReplaceSelection(M.LParam ? AnsiString(reinterpret_cast<const char*>(M.LParam)) : AnsiString(),
                           M.WParam != 0);
    }
    static void GetModify(TEdit& E, TMessage& M) { M.Result = E.FModified ? 1 : 0; }
    static void SetModify(TEdit& E, TMessage& M) { E.FModified = M.WParam != 0; }
    // Stores the limit as given, without the clamping that SetMaxLength applies.
    static void LimitText(TEdit& E, TMessage& M) { E.FMaxLength = static_cast<int>(M.WParam); }
    static void SetReadOnly(TEdit& E, TMessage& M) {
        // Only the flag changes and the control repaints.
        E.FReadOnly = M.WParam != 0;
        M.Result = 1;
        E.Invalidate();
    }
    static void GetRect(TEdit& E, TMessage& M) {
        if (auto* r = reinterpret_cast<TRect*>(M.LParam)) *r = E.FRect;
    }
    static void SetRect(TEdit& E, TMessage& M) {
        // A rect passed by pointer is kept as given until a resize or a margin change. A null
        // pointer returns to the rect derived from the margins. Only EM_SETRECT repaints.
        if (auto* r = reinterpret_cast<const TRect*>(M.LParam)) {
            E.FRect = *r;
            E.FRectSet = true;
        } else {
            E.FRectSet = false;
            E.ResetEditRect();
        }
        E.ScrollCaret();
        if (M.Msg == EM_SETRECT) E.Invalidate();
    }
    static void ScrollCaret(TEdit& E, TMessage&) {
        E.ScrollCaret();
        E.Invalidate();
    }
    static void SetMargins(TEdit& E, TMessage& M) {
        // Each flag updates only its own margin, from the matching half of LParam. The edit rect
        // is then rebuilt from the margins.
        if (M.WParam & EC_LEFTMARGIN) E.FLeftMargin = M.LParamLo;
        if (M.WParam & EC_RIGHTMARGIN) E.FRightMargin = M.LParamHi;
        E.FRectSet = false;
        E.ResetEditRect();
    }
    static void GetMargins(TEdit& E, TMessage& M) {
        M.Result = static_cast<LRESULT>(MakeWParam(E.FLeftMargin, E.FRightMargin));
    }
    static void PosFromChar(TEdit& E, TMessage& M) {
        const TPoint p = E.PosFromChar(static_cast<int>(M.WParam));
        M.Result = static_cast<LRESULT>(MakeWParam(p.X, p.Y));
    }
    static void CharFromPos(TEdit& E, TMessage& M) {
        const int pos = E.CharFromPos(LParamToPoint(M.LParam));
        // Packs the byte offset and the line that holds it into the result.
        M.Result = static_cast<LRESULT>(MakeWParam(pos, E.LineFromChar(pos)));
    }
    static void GetLineCount(TEdit& E, TMessage& M) { M.Result = E.LineCount(); }
    static void LineIndex(TEdit& E, TMessage& M) {
        const auto l = static_cast<int32_t>(M.WParam);
        // A negative line means the caret's line.
        M.Result = E.LineIndex(l < 0 ? E.LineFromChar(E.FCaret) : l);
    }
    static void LineFromChar(TEdit& E, TMessage& M) {
        const auto p = static_cast<int32_t>(M.WParam);
        M.Result = E.LineFromChar(p < 0 ? E.FCaret : p);
    }
    static void LineLength(TEdit& E, TMessage& M) {
        // WParam is a byte offset, not a line number. The result is the length of the line that
        // holds it, not counting its break.
        const int l = E.LineFromChar(static_cast<int32_t>(M.WParam));
        M.Result = E.LineEnd(l) - E.LineIndex(l);
    }
    static void GetFirstVisibleLine(TEdit& E, TMessage& M) { M.Result = E.FTopLine; }
    static void SetPasswordChar(TEdit& E, TMessage& M) { E.SetPasswordChar(static_cast<char>(M.WParam)); }

    static void NotifyParent(TEdit& E, int Code) {
        // The notice is sent only when the parent window exists; otherwise it goes nowhere.
        if (E.FParent && E.FParent->HandleAllocated())
            SendMessage(E.FParent->Handle(), WM_COMMAND, MakeWParam(0, Code), static_cast<LPARAM>(E.FHandle));
    }

    using THandler = void (*)(TEdit&, TMessage&);
    // The handler of a message the edit window knows; null for the rest.
    static THandler Find(UINT Msg) {
        switch (Msg) {
            case WM_KEYDOWN: return KeyDown;
            case WM_CHAR: return Char;
            case WM_LBUTTONDOWN:
            case WM_LBUTTONUP:
            case WM_MOUSEMOVE:
            case WM_LBUTTONDBLCLK: return Mouse;
            case WM_SETFOCUS: return SetFocus;
            case WM_KILLFOCUS: return KillFocus;
            case WM_GETDLGCODE: return GetDlgCode;
            case WM_PAINT: return Paint;
            case WM_ERASEBKGND: return EraseBkgnd;
            case WM_VSCROLL:
            case WM_HSCROLL: return Scroll;
            case WM_SETTEXT: return SetText;
            case WM_GETTEXTLENGTH: return GetTextLength;
            case WM_GETTEXT: return GetText;
            case WM_CUT: return Cut;
            case WM_COPY: return Copy;
            case WM_PASTE: return Paste;
            case WM_CLEAR: return Clear;
            case WM_UNDO:
            case EM_UNDO: return Undo;
            case EM_CANUNDO: return CanUndo;
            case EM_EMPTYUNDOBUFFER: return EmptyUndoBuffer;
            case EM_GETSEL: return GetSel;
            case EM_SETSEL: return SetSel;
            case EM_REPLACESEL: return ReplaceSel;
            case EM_GETMODIFY: return GetModify;
            case EM_SETMODIFY: return SetModify;
            case EM_LIMITTEXT: return LimitText;
            case EM_SETREADONLY: return SetReadOnly;
            case EM_GETRECT: return GetRect;
            case EM_SETRECT:
            case EM_SETRECTNP: return SetRect;
            case EM_SCROLLCARET: return ScrollCaret;
            case EM_SETMARGINS: return SetMargins;
            case EM_GETMARGINS: return GetMargins;
            case EM_POSFROMCHAR: return PosFromChar;
            case EM_CHARFROMPOS: return CharFromPos;
            case EM_GETLINECOUNT: return GetLineCount;
            case EM_LINEINDEX: return LineIndex;
            case EM_LINEFROMCHAR: return LineFromChar;
            case EM_LINELENGTH: return LineLength;
            case EM_GETFIRSTVISIBLELINE: return GetFirstVisibleLine;
            case EM_SETPASSWORDCHAR: return SetPasswordChar;
            default: return nullptr;
        }
    }
};

void TCustomEdit::DefaultHandler(TMessage& Message) {
    // Messages that have no handler here go to the base class.
    if (const TEditWindowProc::THandler h = TEditWindowProc::Find(Message.Msg))
        h(*this, Message);
    else
        TWinControl::DefaultHandler(Message);
}

// Fills the background, draws every visible line in normal colours, then draws the selected part
// of each line again over a highlight.
void TCustomEdit::PaintEdit(TCanvas* DC) {
    const TRect client = GetClientRect();
    const bool enabled = Enabled();
    DC->Brush()->SetColor(Color());
    DC->FillRect(client);
    DC->Font()->Assign(Font());
    const int lh = LineHeight();
    // The selection shows while the control has focus, and at all times when HideSelection is off.
    const bool showSel = SelLength() > 0 && (FFocused || !FHideSelection);
    const int selS = SelStart(), selE = SelStart() + SelLength();
    const int lines = LineCount();
    // Drawing starts at FTopLine and stops at the first line whose top reaches the rect bottom.
    for (int l = FTopLine; l < lines; ++l) {
        const int y = FRect.Top + (l - FTopLine) * lh;
        if (y >= FRect.Bottom) break;
        const int s = LineIndex(l), e = LineEnd(l);
        const std::string_view line = std::string_view(FText).substr(s, e - s);
        const int x0 = FRect.Left + LineShift(l) - FScrollX;
        // Text in a disabled control is drawn grey.
        DC->Font()->SetColor(enabled ? Font()->Color() : clGrayText);
        DC->Brush()->SetStyle(bsClear);
        DC->TextRect(FRect, x0, y, DisplayText(line));
        // Only lines that overlap the selection are highlighted. Here a and b are offsets within
        // the line, so a selection spanning several lines highlights each line's share and never
        // its break.
        if (showSel && selS < e && selE > s) {
            const int a = std::max(selS, s) - s, b = std::min(selE, e) - s;
            const int xa = x0 + TextWidthOf(line.substr(0, a));
            const int xb = x0 + TextWidthOf(line.substr(0, b));
            TRect r = Rect(xa, y, xb, y + lh);
            DC->Brush()->SetStyle(bsSolid);
            DC->Brush()->SetColor(clHighlight);
            DC->Font()->SetColor(clHighlightText);
            // The highlight is clipped to the text rect, so a scrolled line cannot paint over the
            // margins.
            IntersectRect(r, r, FRect);
            DC->TextRect(r, xa, y, DisplayText(line.substr(a, b - a)));
        }
    }
    // Leaves the brush solid after the clear-brush text drawing.
    DC->Brush()->SetStyle(bsSolid);
}

// ---------------------------------------------------------------------------------------------
// TCustomMemo

class TMemoStrings : public rtl::TStrings {
public:
    // Keeps the memo without owning it. Every operation reads or rewrites the memo's text.
    explicit TMemoStrings(TCustomMemo* Memo) : FMemo(Memo) {}
    int Count() const override {
        const AnsiString& t = FMemo->Text();
        // Empty text has no lines, and a final CR LF adds no empty line. E.g. "a\r\nb\r\n" has
        // three memo lines but a Count of 2.
        if (t.empty()) return 0;
        int n = FMemo->LineCount();
        if (t.size() >= 2 && t.compare(t.size() - 2, 2, "\r\n") == 0) --n;
        return n;
    }
    void Insert(int Index, const AnsiString& S) override {
        // Insert, Delete and Put each split the text into lines, edit the list and write the whole
        // text back. Insert accepts Index equal to Count, which appends.
        auto lines = All();
        if (Index < 0 || Index > static_cast<int>(lines.size())) Error("List index out of bounds (%d)", Index);
        lines.insert(lines.begin() + Index, S);
        Store(lines);
    }
    void Delete(int Index) override {
        auto lines = All();
        if (Index < 0 || Index >= static_cast<int>(lines.size())) Error("List index out of bounds (%d)", Index);
        lines.erase(lines.begin() + Index);
        Store(lines);
    }
    void Clear() override { FMemo->SetText(AnsiString()); }
    // Every CR LF, lone CR or lone LF becomes CR LF before the memo sees the text, so "a\nb\rc" is
    // stored as "a\r\nb\r\nc".
    void SetText(const AnsiString& Value) override {
        AnsiString t;
        for (size_t i = 0; i < Value.size(); ++i) {
            if (Value[i] == '\r' || Value[i] == '\n') {
                if (Value[i] == '\r' && i + 1 < Value.size() && Value[i + 1] == '\n') ++i;
                t += "\r\n";
            } else {
                t += Value[i];
            }
        }
        FMemo->SetText(t);
    }

protected:
    AnsiString Get(int Index) const override {
        if (Index < 0 || Index >= Count()) Error("List index out of bounds (%d)", Index);
        const AnsiString& t = FMemo->Text();
        // The line starts at the memo's LineIndex and runs to the next CR LF or to the end of the
        // text.
        const int s = FMemo->LineIndex(Index);
        const auto e = t.find("\r\n", s);
        return t.substr(s, e == AnsiString::npos ? AnsiString::npos : e - s);
    }
    void Put(int Index, const AnsiString& S) override {
        auto lines = All();
        if (Index < 0 || Index >= static_cast<int>(lines.size())) Error("List index out of bounds (%d)", Index);
        lines[Index] = S;
        Store(lines);
    }

private:
    std::vector<AnsiString> All() const {
        std::vector<AnsiString> v;
        for (int i = 0, n = Count(); i < n; ++i) v.push_back(Get(i));
        return v;
    }
    // Joins the lines with CR LF between them and none after the last line.
    void Store(const std::vector<AnsiString>& Lines) {
        AnsiString t;
        for (size_t i = 0; i < Lines.size(); ++i) {
            if (i) t += "\r\n";
            t += Lines[i];
        }
        FMemo->SetText(t);
    }
    TCustomMemo* FMemo;
};

// The lines object is built with a pointer back to this memo.
TCustomMemo::TCustomMemo(TComponent* Owner) : TCustomEdit(Owner), FLines(std::make_unique<TMemoStrings>(this)) {
    // A memo is multi-line, does not fit its height, and inserts a line break on Return.
    FMultiLine = true;
    FAutoSize = false;
    FWantReturns = true;
    SetBounds(0, 0, 185, 89);
}

TCustomMemo::~TCustomMemo() = default;

rtl::TStrings* TCustomMemo::Lines() const noexcept { return FLines.get(); }

void TCustomMemo::SetLines(rtl::TStrings* Value) { FLines->Assign(Value); }

void TCustomMemo::SetWordWrap(bool Value) {
    if (FWordWrap == Value) return;
    FWordWrap = Value;
    if (HandleAllocated()) RecreateWnd();
}

void TCustomMemo::SetScrollBars(TScrollStyle Value) {
    if (FScrollBars == Value) return;
    FScrollBars = Value;
    if (HandleAllocated()) RecreateWnd();
}

void TCustomMemo::SetAlignment(TAlignment Value) {
    if (FAlignment == Value) return;
    FAlignment = Value;
    if (HandleAllocated()) RecreateWnd();
}

void TCustomMemo::CreateParams(TCreateParams& Params) {
    TCustomEdit::CreateParams(Params);
    Params.Style |= ES_MULTILINE;
    if (FScrollBars == TScrollStyle::ssVertical || FScrollBars == TScrollStyle::ssBoth) Params.Style |= WS_VSCROLL;
    if (FScrollBars == TScrollStyle::ssHorizontal || FScrollBars == TScrollStyle::ssBoth) Params.Style |= WS_HSCROLL;
    // Word wrap removes automatic horizontal scrolling from the style.
    if (FWordWrap) Params.Style &= ~ES_AUTOHSCROLL;
    // LineShift reads these alignment flags from the created style.
    if (FAlignment == taRightJustify) Params.Style |= ES_RIGHT;
    if (FAlignment == taCenter) Params.Style |= ES_CENTER;
}

// Returns the column as X and the line as Y, both counted from zero. The column is the byte offset
// within the line.
TPoint TCustomMemo::CaretPosition() const {
    const int line = LineFromChar(FCaret);
    return Point(FCaret - LineIndex(line), line);
}

void TCustomMemo::WMGetDlgCode(TWMGetDlgCode& Message) {
    TCustomEdit::WMGetDlgCode(Message);
    // Tab reaches the memo only when WantTabs is set; otherwise the Tab flag is removed from the
    // dialog code.
    if (FWantTabs)
        Message.Result |= DLGC_WANTTAB;
    else
        Message.Result &= ~static_cast<LRESULT>(DLGC_WANTTAB);
    // Without WantReturns the memo stops asking for all keys.
    if (!FWantReturns) Message.Result &= ~static_cast<LRESULT>(DLGC_WANTALLKEYS);
}

void TCustomMemo::KeyPress(char& Key) {
    TCustomEdit::KeyPress(Key);
    if (Key == '\r' && !FWantReturns) Key = 0;
}

}  // namespace ui
