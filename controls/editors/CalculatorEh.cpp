/*
 * Builds a keypad calculator control and a drop-down variant of it, and does the arithmetic behind
 * both. Button clicks, typed characters and the Delete key all become one character that
 * ProcessKey interprets; a click maps the button's tag through kKeyOfTag. ProcessKey keeps its
 * state in three fields. FStatus is 0 while a result or the start value shows, 1 while a number is
 * typed, and 2 after an error; FOperator holds the pending operator and FOperand the first
 * operand. After each key it handles, ProcessKey sets the equals key's caption to "=" or "Ok". The
 * drop-down reads that caption to decide whether Enter closes it with the value or completes the
 * sum, and it draws its own border and handles activation and close messages as a popup window.
 */
#include "controls/editors/CalculatorEh.h"

#include <cmath>
#include <functional>

#include "framework/rtl/SysUtils.h"
#include "framework/ui/Clipbrd.h"
#include "framework/ui/Messages.h"

namespace editors {

using rtl::AnsiString;

namespace {

// Maps a button's tag to the character ProcessKey takes. For example, tag 23 is '=', 18 is
// backspace, 20 is 'I' for +/-, 5 is 'S' for sqrt and 17 is 'R' for 1/x; tag 0 has no key.
constexpr char kKeyOfTag[24] = {'\0', '7', '8', '9', '/', 'S', 'C',  '4', '5', '6', '*', '%',
                                'A',  '1', '2', '3', '-', 'R', '\b', '0', 'I', '.', '+', '='};

// One button: its component name, tag, caption, bounds at the design size and caption colour.
struct KeyLayout {
    const char* Name;
    intptr_t Tag;
    const char* Caption;
    int Left, Top, Width, Height;
    ui::TColor FontColor;
};

// Cancel comes first so that the taller C key, made later, lies over it.
constexpr KeyLayout kKeys[] = {
    {"SpeedButton24", 12, "Cancel", 151, 52, 27, 23, ui::clRed},
    {"SpeedButton1", 1, "7", 6, 29, 27, 22, ui::clBlue},
    {"SpeedButton2", 21, ".", 64, 101, 27, 22, ui::clBlue},
    {"SpeedButton3", 20, "+/-", 35, 101, 27, 22, ui::clBlue},
    {"SpeedButton4", 19, "0", 6, 101, 27, 22, ui::clBlue},
    {"SpeedButton5", 15, "3", 64, 77, 27, 22, ui::clBlue},
    {"SpeedButton6", 14, "2", 35, 77, 27, 22, ui::clBlue},
    {"SpeedButton7", 13, "1", 6, 77, 27, 22, ui::clBlue},
    {"SpeedButton8", 9, "6", 64, 53, 27, 22, ui::clBlue},
    {"SpeedButton9", 8, "5", 35, 53, 27, 22, ui::clBlue},
    {"SpeedButton10", 7, "4", 6, 53, 27, 22, ui::clBlue},
    {"SpeedButton11", 3, "9", 64, 29, 27, 22, ui::clBlue},
    {"SpeedButton12", 2, "8", 35, 29, 27, 22, ui::clBlue},
    {"SpeedButton13", 22, "+", 93, 101, 27, 22, ui::clRed},
    {"SpeedButton14", 16, "-", 93, 77, 27, 22, ui::clRed},
    {"SpeedButton15", 10, "*", 93, 53, 27, 22, ui::clRed},
    {"SpeedButton16", 4, "/", 93, 29, 27, 22, ui::clRed},
    {"spEqual", 23, "Ok", 122, 101, 56, 22, ui::clRed},
    {"SpeedButton18", 17, "1/x", 122, 77, 27, 22, ui::clBlue},
    {"SpeedButton19", 11, "%", 122, 53, 27, 22, ui::clBlue},
    {"SpeedButton20", 5, "sqrt", 122, 29, 27, 22, ui::clBlue},
    {"SpeedButton22", 18, "<-", 151, 77, 27, 22, ui::clRed},
    {"SpeedButton23", 6, "C", 151, 29, 27, 46, ui::clRed},
};

// The most digits an entry can have; a leading minus is not counted.
constexpr size_t kMaxDigits = 15;

bool IsOperatorKey(char Key) {
    return Key == '+' || Key == '-' || Key == '*' || Key == '/' || Key == '%' || Key == '=' || Key == '\r';
}

}  // namespace

// Tags outside 0..23 give '\0', which matches no branch of ProcessKey, so such a click only
// refreshes the equals caption.
char CalculatorKeyOfTag(intptr_t Tag) noexcept { return Tag >= 0 && Tag < 24 ? kKeyOfTag[Tag] : '\0'; }

TCalculatorEh::TCalculatorEh(rtl::TComponent* Owner) : ui::TCustomControl(Owner) {
    FControlStyle.Include(ui::csReplicatable);
    // Sized to the design client size first; ScaleToFont at the end rescales it together with the
    // children.
    ui::TCustomControl::SetBounds(Left(), Top(), DesignClientWidth, DesignClientHeight);
    SetColor(ui::clBtnFace);
    Font()->SetHeight(-11);
    Font()->SetColor(ui::clWindowText);

    FPanel1 = rtl::Create<ui::TPanel>(this);
    FPanel1->SetName("Panel1");
    FPanel1->SetParent(this);
    FPanel1->SetBounds(6, 4, 171, 19);
    FPanel1->SetBevelOuter(ui::TBevelCut::bvNone);
    FPanel1->SetBorderWidth(2);
    FPanel1->SetColor(ui::clWindow);

    FTextBox = rtl::Create<ui::TLabel>(this);
    FTextBox->SetName("TextBox");
    FTextBox->SetParent(FPanel1);
    FTextBox->SetAutoSize(false);
    FTextBox->SetBounds(2, 1, 166, 17);
    FTextBox->SetAlignment(ui::taRightJustify);
    FTextBox->SetLayout(ui::TTextLayout::tlCenter);
    FTextBox->SetColor(ui::clWindow);
    // Starts at "0", which DisplayValue reads as 0.
    FTextBox->SetCaption("0");

    for (const KeyLayout& k : kKeys) {
        auto* b = rtl::Create<TSpeedButtonEh>(this);
        b->SetName(k.Name);
        b->SetParent(this);
        b->SetStyle(ebsGlyphEh);
        b->SetActive(true);
        b->SetBounds(k.Left, k.Top, k.Width, k.Height);
        b->SetTag(k.Tag);
        b->SetCaption(k.Caption);
        b->SetFlat(true);
        b->SetLayout(ui::TButtonLayout::blGlyphRight);
        b->Font()->SetHeight(-11);
        b->Font()->SetColor(k.FontColor);
        // Every key goes through SpeedButtonClick, which maps the tag back to a character.
        b->OnClick = [this](rtl::TObject* Sender) { SpeedButtonClick(Sender); };
        // Tag 23 is the Ok/= key; it is kept so UpdateEqualsCaption can change its caption.
        if (k.Tag == 23) FEqual = b;
        FKeys.push_back(b);
    }
    ScaleToFont();
}

int TCalculatorEh::FontTextHeight() const { return MeasureTextExtent("0").cy; }

void TCalculatorEh::ScaleToFont() {
    // Fonts given in pixels for the design resolution follow the screen's.
    if (ui::ScreenPixelsPerInch != DesignPixelsPerInch) {
        const auto scaleFont = [](ui::TFont* F) {
            F->SetHeight(ui::MulDiv(F->Height(), ui::ScreenPixelsPerInch, DesignPixelsPerInch));
        };
        scaleFont(Font());
        for (TSpeedButtonEh* b : FKeys) scaleFont(b->Font());
    }
    FPixelsPerInch = ui::ScreenPixelsPerInch;
    // After the DPI step, the real text height of the font is measured against the design height.
    // The ratio m/d then scales every child and the client size. A height of zero, or no change,
    // leaves the layout as built.
    const int m = FontTextHeight();
    const int d = DesignTextHeight;
    if (m <= 0 || m == d) return;
    const std::function<void(ui::TWinControl*)> scaleChildren = [&](ui::TWinControl* Parent) {
        for (int i = 0; i < Parent->ControlCount(); ++i) {
            ui::TControl* c = Parent->Controls(i);
            // For example, with d = 13 and m = 16, a key 27 pixels wide becomes about 33.
            c->SetBounds(ui::MulDiv(c->Left(), m, d), ui::MulDiv(c->Top(), m, d), ui::MulDiv(c->Width(), m, d),
                         ui::MulDiv(c->Height(), m, d));
            // Only fonts set on the child itself are scaled; a child using its parent's font
            // follows the parent.
            if (!c->ParentFont()) c->Font()->SetHeight(ui::MulDiv(c->Font()->Height(), m, d));
            // Recurses into containers such as the display panel, so the label inside it is scaled
            // too.
            if (auto* w = dynamic_cast<ui::TWinControl*>(c)) scaleChildren(w);
        }
    };
    scaleChildren(this);
    FClientWidth = ui::MulDiv(DesignClientWidth, m, d);
    FClientHeight = ui::MulDiv(DesignClientHeight, m, d);
    // The scaled client size is kept in FClientWidth and FClientHeight; autosizing adds the frame
    // to these.
    ui::TCustomControl::SetBounds(Left(), Top(), FClientWidth, FClientHeight);
}

TCalculatorEh::~TCalculatorEh() = default;

void TCalculatorEh::AfterConstruction() {
    ui::TCustomControl::AfterConstruction();
    // Applies autosize once construction is complete.
    UpdateAutoSize();
}

void TCalculatorEh::SetBorderStyle(ui::TBorderStyle Value) {
    if (FBorderStyle == Value) return;
    FBorderStyle = Value;
    // The border style is part of the window's creation style, so an existing window has to be
    // rebuilt.
    if (HandleAllocated()) RecreateWnd();
    UpdateAutoSize();
}

void TCalculatorEh::CMCtl3DChanged(ui::TMessage& Message) {
    Ctl3DChanged();
    UpdateAutoSize();
    ui::TCustomControl::CMCtl3DChanged(Message);
}

void TCalculatorEh::Ctl3DChanged() {
    if (HandleAllocated()) RecreateWnd();
}

void TCalculatorEh::SetAutoSize(bool Value) {
    if (FAutoSize == Value) return;
    FAutoSize = Value;
    UpdateAutoSize();
}

void TCalculatorEh::SetPixelsPerInch(int Value) {
    // Accepts only 0 or values above 35; a value such as 20 leaves the setting unchanged.
    if (Value != FPixelsPerInch && (Value == 0 || Value > 35)) FPixelsPerInch = Value;
}

int TCalculatorEh::NonClientHeight() {
    // The frame the creation parameters give, top and bottom, as for a client area of no size.
    ui::TCreateParams params;
    CreateParams(params);
    int side = 0;
    // Per side, WS_BORDER adds 1 pixel and a client edge 2, so a single 3D border gives 2 * 2 = 4.
    if (params.Style & ui::WS_BORDER) side += 1;
    if (params.ExStyle & ui::WS_EX_CLIENTEDGE) side += 2;
    return 2 * side;
}

void TCalculatorEh::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    if (FAutoSize) {
        // The frame's height stands for its width too: the frame is alike on every side.
        const int frame = NonClientHeight() + 2 * PopupBorderWidth();
        // For example, a client edge with a PopupBorderWidth() of 0 makes the width 4 +
        // FClientWidth.
        AWidth = frame + FClientWidth;
        AHeight = frame + FClientHeight;
    }
    ui::TCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TCalculatorEh::UpdateAutoSize() {
    // Calls SetBounds again so the autosize rule replaces the current size.
    if (FAutoSize) SetBounds(Left(), Top(), Width(), Height());
}

void TCalculatorEh::CreateParams(ui::TCreateParams& Params) {
    ui::TCustomControl::CreateParams(Params);
    // Only a single border adds a frame: a client edge when 3D, a flat border otherwise.
    // NonClientHeight counts these same styles.
    if (FBorderStyle == ui::TBorderStyle::bsSingle) {
        if (FCtl3D)
            Params.ExStyle |= ui::WS_EX_CLIENTEDGE;
        else
            Params.Style |= ui::WS_BORDER;
    }
}

void TCalculatorEh::CreateWnd() {
    ui::TCustomControl::CreateWnd();
    UpdateAutoSize();
}

TSpeedButtonEh* TCalculatorEh::KeyOfTag(intptr_t Tag) const noexcept {
    // A linear search by tag; returns null when no key has that tag.
    for (TSpeedButtonEh* b : FKeys)
        if (b->Tag() == Tag) return b;
    return nullptr;
}

const AnsiString& TCalculatorEh::DisplayText() const { return FTextBox->Caption(); }

void TCalculatorEh::SetDisplayText(const AnsiString& Text) { FTextBox->SetCaption(Text); }

double TCalculatorEh::DisplayValue() const {
    // In error the text is "Error", so 0 is returned instead of reading it.
    if (FStatus == 2) return 0;
    return rtl::StrToFloat(rtl::Trim(DisplayText()));
}

void TCalculatorEh::SetDisplayValue(double X) {
    if (!std::isfinite(X)) {
        ShowError();
        return;
    }
    // A negative zero would show "-0", and a digit typed next would make "-05".
    if (X == 0) X = 0;
    // General format with 15 significant digits, so 1/3 shows as 0.333333333333333.
    SetDisplayText(rtl::FloatToStrF(X, rtl::ffGeneral, 15, 0));
}

void TCalculatorEh::ClearAll() {
    FStatus = 0;
    SetDisplayText("0");
    // With '=' as the stored operator, nothing is applied when the next operator comes.
    FOperator = '=';
    FOperand = 0;
    FPastedEntry = false;
    // Nothing pends after a clear: a drop-down reopened after a cancelled sum must close on Enter.
    if (FEqual) UpdateEqualsCaption();
}

void TCalculatorEh::ShowError() {
    // Status 2 locks the keys until C, since ProcessKey lets only C through.
    FStatus = 2;
    SetDisplayText("Error");
}

void TCalculatorEh::BeginNumber() {
    // A pasted number shows as an entry, yet the next digit starts a new number in its place.
    if (FPastedEntry) {
        FPastedEntry = false;
        FStatus = 0;
    }
    // Only a shown result (status 0) is replaced by a fresh "0" to type into; an entry in progress
    // and the error state are left alone.
    if (FStatus != 0) return;
    FStatus = 1;
    SetDisplayText("0");
}

void TCalculatorEh::CopyToClipboard() { ui::Clipboard()->SetAsText(DisplayText()); }

void TCalculatorEh::PasteFromClipboard() {
    if (!ui::Clipboard()->HasFormat(ui::CF_TEXT)) return;
    const double x = rtl::StrToFloat(rtl::Trim(ui::Clipboard()->AsText()));
    // A number pasted over a shown result is an operand as a typed one is, so a pending
    // operator takes it; as a recalled value, it gives way to the next number typed.
    if (FStatus == 0) {
        FStatus = 1;
        FPastedEntry = true;
    }
    SetDisplayValue(x);
}

void TCalculatorEh::UpdateEqualsCaption() {
    // A zero first operand pends as any other: "0 - 5" must not close the drop-down with 5.
    const bool pending = FStatus == 1 && (FOperator == '*' || FOperator == '+' || FOperator == '-' || FOperator == '/');
    // The caption is the state the drop-down reads: "Ok" means Enter closes it with the shown
    // value.
    FEqual->SetCaption(pending ? "=" : "Ok");
}

void TCalculatorEh::ProcessKey(char Key) {
    // Lower-case letters work as upper case, so typed s, r, i and c reach the sqrt, 1/x, +/- and
    // clear branches.
    if (Key >= 'a' && Key <= 'z') Key = static_cast<char>(Key - 'a' + 'A');
    // In error only C passes; every other key becomes '\0' and does nothing.
    if (FStatus == 2 && Key != 'C') Key = '\0';
    const char sep = rtl::FormatSettings().DecimalSeparator;
    // Both '.' and ',' insert the locale's separator, so either key works whatever the settings
    // are.
    if (Key == sep || Key == '.' || Key == ',') {
        BeginNumber();
        // A pasted exponent takes no separator, as it takes no typed digit: "1E20," is no number.
        const AnsiString s = DisplayText();
        if (s.find(sep) == AnsiString::npos && s.find('E') == AnsiString::npos) SetDisplayText(s + sep);
        return;
    }
    if (Key == '\b') {
        BeginNumber();
        AnsiString s = DisplayText();
        // A single character, or a minus and one digit, goes back to "0": "-7" becomes "0".
        if (s.size() == 1 || (s.size() == 2 && s[0] == '-')) {
            s = "0";
        } else {
            s.pop_back();
            // Cutting an exponent's digits leaves "1E+": drop the dangling exponent so the text
            // still reads as a number.
            while (!s.empty() && (s.back() == 'E' || s.back() == '+' || s.back() == '-')) s.pop_back();
            if (s.empty()) s = "0";
        }
        SetDisplayText(s);
    } else if (Key >= '0' && Key <= '9') {
        BeginNumber();
        AnsiString s = DisplayText();
        // A lone "0" is replaced, so typing 5 on "0" shows 5, not 05.
        if (s == "0") s.clear();
        if (s.find('E') == AnsiString::npos) {
            // A number with an exponent takes no more digits. Otherwise it allows up to 15 digits,
            // or 16 characters with a leading minus.
            const size_t limit = !s.empty() && s[0] == '-' ? kMaxDigits + 1 : kMaxDigits;
            if (s.size() < limit) s += Key;
        }
        // An empty text cannot be read back: a zero typed on "0" keeps "0".
        SetDisplayText(s.empty() ? AnsiString("0") : s);
    } else if (IsOperatorKey(Key)) {
        FPastedEntry = false;
        // With a number entered, the pending operator is applied to FOperand and that number
        // before the new operator is stored. Pressing two operators in a row only replaces the
        // operator.
        if (FStatus == 1) {
            FStatus = 0;
            double v = DisplayValue();
            // Percent scales the entry. For example, 200 + 10 % gives 200 * 10 / 100 = 20, so 220
            // shows; after * or /, 50 % becomes 0.5.
            if (Key == '%') {
                if (FOperator == '*' || FOperator == '/')
                    v = v / 100;
                else if (FOperator == '+' || FOperator == '-')
                    v = FOperand * v / 100;
            }
            // With '=', Enter or '%' as the stored operator, the switch falls to default, so the
            // entered number simply stands.
            switch (FOperator) {
                case '+': SetDisplayValue(FOperand + v); break;
                case '-': SetDisplayValue(FOperand - v); break;
                case '*': SetDisplayValue(FOperand * v); break;
                case '/':
                    if (v == 0)
                        ShowError();
                    else
                        SetDisplayValue(FOperand / v);
                    break;
                default: break;
            }
        }
        FOperator = Key;
        // Read after the result is shown, so sums can be chained: 2 + 3 + shows 5 and keeps 5 as
        // the next operand. After a division by zero, DisplayValue gives 0.
        FOperand = DisplayValue();
    } else if (Key == 'I') {
        // Negating keeps the status, so a number being typed stays open for more digits.
        if (FStatus < 2) SetDisplayValue(-DisplayValue());
    } else if (Key == 'R' || Key == 'S') {
        if (FStatus < 2) {
            // 1/x and sqrt produce a result, so the next digit starts a new number.
            FStatus = 0;
            FPastedEntry = false;
            const double v = DisplayValue();
            if (Key == 'R') {
                if (v == 0)
                    ShowError();
                else
                    SetDisplayValue(1 / v);
            } else if (v < 0) {
                ShowError();
            } else {
                SetDisplayValue(std::sqrt(v));
            }
        }
    } else if (Key == '\x1B' || Key == 'C') {
        ClearAll();
    } else if (Key == '\x03') {
        CopyToClipboard();
    } else if (Key == '\x16') {
        PasteFromClipboard();
    }
    UpdateEqualsCaption();
}

void TCalculatorEh::SpeedButtonClick(rtl::TObject* Sender) {
    auto* c = dynamic_cast<rtl::TComponent*>(Sender);
    // A sender that is not a component gives '\0', which does nothing.
    ProcessKey(c ? CalculatorKeyOfTag(c->Tag()) : '\0');
}

void TCalculatorEh::KeyPress(char& Key) {
    ui::TCustomControl::KeyPress(Key);
    // Every typed character goes to ProcessKey, including Ctrl+C, Ctrl+V, Esc and Enter.
    ProcessKey(Key);
}

void TCalculatorEh::KeyDown(uint16_t& Key, ui::TShiftState Shift) {
    ui::TCustomControl::KeyDown(Key, Shift);
    // Delete clears like C, which also ends the error state.
    if (Key == ui::VK_DELETE) ProcessKey('C');
}

bool TCalculatorEh::DoMouseWheelDown(ui::TShiftState Shift, ui::TPoint MousePos) {
    if (ui::TCustomControl::DoMouseWheelDown(Shift, MousePos)) return true;
    // A wheel step that the base class does not take moves the value by one. The status is kept,
    // so an entry in progress continues. The method returns true either way.
    if (FStatus != 2) SetDisplayValue(DisplayValue() - 1);
    return true;
}

bool TCalculatorEh::DoMouseWheelUp(ui::TShiftState Shift, ui::TPoint MousePos) {
    if (ui::TCustomControl::DoMouseWheelUp(Shift, MousePos)) return true;
    if (FStatus != 2) SetDisplayValue(DisplayValue() + 1);
    return true;
}

}  // namespace editors

namespace editors {

namespace {
// The code of the error value GetValue returns while Error shows.
constexpr int32_t kCalculatorErrorCode = 1;
}  // namespace

TPopupCalculatorEh::TPopupCalculatorEh(rtl::TComponent* Owner) : TCalculatorEh(Owner) {
    SetTabStop(false);
    FParentCtl3D = false;
    // The display keeps its own window colour whatever lies under the drop-down.
    Panel1()->SetControlStyle(Panel1()->ControlStyle() - ui::TControlStyle{ui::csParentBackground});
}

void TPopupCalculatorEh::SetParent(ui::TWinControl* AParent) { AttachDropDownToWindow(this, AParent); }

void TPopupCalculatorEh::CreateParams(ui::TCreateParams& Params) {
    TCalculatorEh::CreateParams(Params);
    // Replaces the base styles: a popup window with a plain border only when not 3D. In 3D the
    // frame is drawn on WM_NCPAINT instead of using a client edge.
    Params.Style = ui::WS_POPUP | (Ctl3D() ? 0u : uint32_t(ui::WS_BORDER));
    // Only the tool-window style is set in ExStyle, so any client edge the base set is dropped.
    Params.ExStyle = ui::WS_EX_TOOLWINDOW;
    Params.WindowClassStyle |= ui::CS_SAVEBITS;
}

void TPopupCalculatorEh::Ctl3DChanged() {
    // Two pixels per side in 3D, matching DrawPopupBorder's dark frame plus one raised inner edge;
    // WM_NCCALCSIZE reserves exactly this space.
    FBorderWidth = Ctl3D() ? 2 : 0;
    TCalculatorEh::Ctl3DChanged();
}

void TPopupCalculatorEh::DrawPopupBorder(ui::HDC DC) {
    ui::TRect r = ui::Rect(0, 0, Width(), Height());
    ui::FrameRectColor(DC, r, ui::cl3DDkShadow);
    r.Inflate(-1, -1);
    ui::DrawEdge(DC, r, ui::BDR_RAISEDINNER, ui::BF_RECT);
}

bool TPopupCalculatorEh::CloseUp(bool Accept) {
    IDropDownHostEh* host = DropDownHostOf(this);
    // Without a host it returns false and nothing closes.
    if (!host) return false;
    host->CloseUp(Accept);
    return true;
}

void TPopupCalculatorEh::ProcessKey(char Key) {
    // Enter or = closes the drop-down only when nothing is pending. With a pending sum the key
    // goes to the base class and completes the sum, so a second Enter closes.
    if ((Key == '\r' || Key == '=') && ResultIsFinal()) {
        CloseUp(true);
        return;
    }
    TCalculatorEh::ProcessKey(Key);
}

void TPopupCalculatorEh::KeyDown(uint16_t& Key, ui::TShiftState Shift) {
    TCalculatorEh::KeyDown(Key, Shift);
    if (Key == ui::VK_ESCAPE) {
        CloseUp(false);
        // Zeroed so Escape is not handled again after closing.
        Key = 0;
    }
}

void TPopupCalculatorEh::WndProc(ui::TMessage& Message) {
    switch (Message.Msg) {
        // Clicks do not activate the popup, so the focus stays where it was.
        case ui::WM_MOUSEACTIVATE: Message.Result = ui::MA_NOACTIVATE; return;
        case ui::WM_NCCALCSIZE:
            TCalculatorEh::WndProc(Message);
            if (auto* p = reinterpret_cast<ui::TNCCalcSizeParams*>(Message.LParam)) {
                ui::TRect& r = p->Rgrc[0];
                // Shrinks the client area by the border on each side. The clamps keep a window
                // smaller than its frame from getting a negative client size.
                r.Inflate(-FBorderWidth, -FBorderWidth);
                if (r.Right < r.Left) r.Right = r.Left;
                if (r.Bottom < r.Top) r.Bottom = r.Top;
            }
            return;
        case ui::WM_NCPAINT:
            TCalculatorEh::WndProc(Message);
            // Drawn on the drop-down's own surface, which it has as a top-level window.
            if (Ctl3D() && HandleAllocated() && !Parent() && Surface()) {
                ui::TCanvas dc(Surface());
                DrawPopupBorder(&dc);
            }
            return;
        case ui::WM_GETDLGCODE:
            TCalculatorEh::WndProc(Message);
            // Arrows, Tab and characters are delivered to the control rather than used for dialog
            // navigation.
            Message.Result |= ui::DLGC_WANTARROWS | ui::DLGC_WANTTAB | ui::DLGC_WANTCHARS;
            return;
        case ui::CM_WANTSPECIALKEY:
            if (Message.WParam == ui::VK_RETURN || Message.WParam == ui::VK_ESCAPE) {
                // Enter closes and accepts the value, Escape closes without it; a Result of 1
                // tells the sender the key was used.
                CloseUp(Message.WParam == ui::VK_RETURN);
                Message.Result = 1;
                return;
            }
            break;
        // A close request from outside closes the drop-down without accepting.
        case ui::WM_DROPDOWNCLOSE: CloseUp(false); return;
        case ui::CM_MOUSEWHEEL:
            // The wheel is the drop-down's, also a fine wheel's step short of a notch: the number
            // editor under it would step its own value otherwise.
            TCalculatorEh::WndProc(Message);
            Message.Result = 1;
            return;
        default: break;
    }
    TCalculatorEh::WndProc(Message);
}

// The result is final when the equals key shows "Ok", as UpdateEqualsCaption sets it.
bool TPopupCalculatorEh::ResultIsFinal() { return EqualsKey()->Caption() == "Ok"; }

rtl::Variant TPopupCalculatorEh::GetValue() {
    // In error the value is an error variant, not 0.
    if (Status() == 2) return rtl::Variant::FromError(kCalculatorErrorCode);
    return rtl::Variant(DisplayValue());
}

void TPopupCalculatorEh::SetFlat(bool Value) {
    if (FFlat == Value) return;
    FFlat = Value;
    // Tags 1..23 cover every key; a null return from KeyOfTag is skipped.
    for (intptr_t tag = 1; tag <= 23; ++tag)
        if (TSpeedButtonEh* b = KeyOfTag(tag)) b->SetFlat(Value);
}

void TPopupCalculatorEh::SetValue(const rtl::Variant& Value) {
    // Cleared first, so no operator is pending and the status is 0; the next digit typed replaces
    // the set value. A non-finite value shows Error.
    ClearAll();
    SetDisplayValue(Value.AsDouble());
}

}  // namespace editors
