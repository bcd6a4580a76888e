// The number editor: number text routines, the value between field and text, typing rules,
// stepping, and the drop-down calculator.
#include <climits>
#include <charconv>
#include <cmath>

#include "controls/editors/CalculatorEh.h"
#include "controls/editors/DBCtrlsEh_Editors.h"
#include "controls/editors/DBCtrlsEh_Hosting.h"
#include "controls/editors/ToolCtrlsEh_Draw.h"
#include "framework/db/DB_FieldClasses.h"
#include "framework/rtl/Exceptions.h"
#include "framework/rtl/Filer.h"
#include "framework/rtl/Ownership.h"
#include "framework/rtl/SysUtils.h"

namespace editors {

namespace {

// Every byte code up to 32, the space and the control characters, counts as blank; the unsigned
// cast keeps bytes above 127 from reading as negative and so counting as blank.
bool IsBlank(char C) { return static_cast<unsigned char>(C) <= 32; }

// The separators are read from rtl::FormatSettings at each call, so a changed setting shows at the
// next parse or format.
char DecSep() { return rtl::FormatSettings().DecimalSeparator; }
char ThouSep() { return rtl::FormatSettings().ThousandSeparator; }

// The value from a field or variant as a double; Null stays Null.
double VariantToDouble(const Variant& V) { return V.AsDouble(); }

// Only right and centre alignment map to a window style bit; left and any other value give none,
// which CreateParams and DataChanged both rely on.
uint32_t AlignmentStyle(ui::TAlignment A) {
    switch (A) {
        case ui::TAlignment::taRightJustify: return ui::ES_RIGHT;
        case ui::TAlignment::taCenter: return ui::ES_CENTER;
        default: return 0;
    }
}

// Only these five variant types count as a number; CloseUp takes the calculator's result only when
// its type is one of them.
bool IsNumericVarType(rtl::TVarType T) {
    return T == rtl::varSmallint || T == rtl::varInteger || T == rtl::varSingle || T == rtl::varDouble ||
           T == rtl::varCurrency;
}

// The bound that Bound reads from a numeric field that has one; 0 for any other field.
template <class TBound>
long double FieldBound(db::TField* F, TBound Bound) {
    // The field classes are tried in turn; a BCD field's currency bound goes through CurrToDouble,
    // and a null field or any other class gives 0.
    if (auto* x = dynamic_cast<db::TIntegerField*>(F)) return Bound(x);
    if (auto* x = dynamic_cast<db::TLargeintField*>(F)) return static_cast<long double>(Bound(x));
    if (auto* x = dynamic_cast<db::TFloatField*>(F)) return Bound(x);
    if (auto* x = dynamic_cast<db::TBCDField*>(F)) return rtl::CurrToDouble(Bound(x));
    return 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Number text routines

AnsiString TrimLeadingBlanks(const AnsiString& S) {
    // Stops at the first non-blank; a text made only of blanks gives an empty string.
    size_t i = 0;
    while (i < S.size() && IsBlank(S[i])) ++i;
    return S.substr(i);
}

// Counts back from the end over blanks; the substring keeps everything before them.
AnsiString TrimTrailingBlanks(const AnsiString& S) {
    size_t n = S.size();
    while (n > 0 && IsBlank(S[n - 1])) --n;
    return S.substr(0, n);
}

// Both ends are trimmed; blanks inside the text stay, and NormalizeNumberText relies on this.
AnsiString TrimBlanks(const AnsiString& S) { return TrimTrailingBlanks(TrimLeadingBlanks(S)); }

// Replaces every non-overlapping match from left to right; an empty Old returns S unchanged, since
// find would otherwise match at every position. Example: ReplaceAllText("1,234,5", ",", "") gives
// "12345".
AnsiString ReplaceAllText(const AnsiString& S, const AnsiString& Old, const AnsiString& New) {
    if (Old.empty()) return S;
    AnsiString r;
    size_t start = 0;
    // Each search resumes past the last match, so text put in by New is never searched again.
    for (size_t p; (p = S.find(Old, start)) != AnsiString::npos; start = p + Old.size()) {
        r.append(S, start, p - start);
        r += New;
    }
    // Copies the tail after the last match, or the whole of S when nothing matched.
    r.append(S, start, AnsiString::npos);
    return r;
}

// Repeated multiplication: N of 0 or less gives 1, and N of 3 gives 1000.
long double PowerOfTen(int N) {
    long double r = 1;
    for (int i = 0; i < N; ++i) r *= 10;
    return r;
}

// The character filter lets through only the current decimal separator, signs, digits and E or e,
// so any thousands separator, blank or other separator fails; a lone sign reads as 0.
bool TryNumberTextToFloat(const AnsiString& S, double& X) {
    for (char c : S)
        if (c != DecSep() && c != '+' && c != '-' && !(c >= '0' && c <= '9') && c != 'E' && c != 'e') return false;
    if (S == "+" || S == "-") {
        X = 0;
        return true;
    }
    // Only the first 63 characters are handed to the parser.
    return rtl::TryStrToFloat(std::string_view(S).substr(0, 63), X);
}

// Expects text without separators. Between an optional sign and the first decimal separator or
// exponent mark, a thousands separator goes before each group of three digits counted from the
// right. With ',' and '.': "-1234567.5" has digits "1234567", separators at i=1 and i=4, giving
// "-1,234,567.5".
AnsiString GroupThousands(const AnsiString& T, bool Use) {
    if (!Use) return T;
    size_t first = (!T.empty() && (T[0] == '+' || T[0] == '-')) ? 1 : 0;
    size_t end = first;
    while (end < T.size() && T[end] != DecSep() && T[end] != 'E' && T[end] != 'e') ++end;
    const std::string_view digits = std::string_view(T).substr(first, end - first);
    AnsiString grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ThouSep();
        grouped += digits[i];
    }
    return T.substr(0, first) + grouped + T.substr(end);
}

// Grouping plus CurrencyDecimals zeros: with 2 decimals this is ",#.00", and its comma makes
// ReformatEditText group thousands.
AnsiString CurrencyEditFormat() { return ",#." + AnsiString(rtl::FormatSettings().CurrencyDecimals, '0'); }

// ---------------------------------------------------------------------------------------------
// Construction and properties

TCustomDBNumberEditEh::TCustomDBNumberEditEh(rtl::TComponent* Owner) : TCustomDBEditEh(Owner) {
    FControlStyle.Exclude(ui::csSetCaption);
}

// The base finishes first; Reload then loads the value and sets the edit format once the whole
// object exists.
void TCustomDBNumberEditEh::AfterConstruction() {
    TCustomDBEditEh::AfterConstruction();
    SetMaxLength(0);
    Reload();
}

// DataChanged reloads the value and rebuilds the edit format; the currency, display format and
// decimal setters all come through here.
void TCustomDBNumberEditEh::Reload() {
    DataChanged();
    UpdateEditButtonControls();
}

// A drop-down button; EditButtonDown turns it into stepping when its style is up/down.
TEditButtonEh* TCustomDBNumberEditEh::CreateEditButton() { return rtl::Create<TDropDownEditButtonEh>(this); }

// A bound editor keeps the base's default; without a field, numbers right-justify.
ui::TAlignment TCustomDBNumberEditEh::DefaultAlignment() const {
    if (Field()) return TCustomDBEditEh::DefaultAlignment();
    return ui::TAlignment::taRightJustify;
}

// Both alignment bits the base may have set are cleared first, so at most the one for the current
// Alignment() remains.
void TCustomDBNumberEditEh::CreateParams(ui::TCreateParams& Params) {
    TCustomDBEditEh::CreateParams(Params);
    Params.Style &= ~static_cast<uint32_t>(ui::ES_CENTER | ui::ES_RIGHT);
    Params.Style |= AlignmentStyle(Alignment());
}

// Only numeric, date-time and SQL timestamp fields give a format; any other field, or none, gives
// an empty one.
AnsiString TCustomDBNumberEditEh::FieldDisplayFormat() const {
    db::TField* f = Field();
    if (auto* n = dynamic_cast<db::TNumericField*>(f)) return n->DisplayFormat();
    if (auto* d = dynamic_cast<db::TDateTimeField*>(f)) return d->DisplayFormat();
    if (auto* t = dynamic_cast<db::TSQLTimeStampField*>(f)) return t->DisplayFormat();
    return {};
}

// False unless the field is a float, BCD or FMTBCD field with Currency set.
bool TCustomDBNumberEditEh::FieldCurrency() const {
    db::TField* f = Field();
    if (auto* x = dynamic_cast<db::TFloatField*>(f)) return x->Currency();
    if (auto* x = dynamic_cast<db::TBCDField*>(f)) return x->Currency();
    if (auto* x = dynamic_cast<db::TFMTBCDField*>(f)) return x->Currency();
    return false;
}

// The generic lambda is instantiated for each field class that FieldBound tries.
long double TCustomDBNumberEditEh::FieldMinValue() const {
    return FieldBound(Field(), [](auto* F) { return F->MinValue(); });
}

long double TCustomDBNumberEditEh::FieldMaxValue() const {
    return FieldBound(Field(), [](auto* F) { return F->MaxValue(); });
}

// Once SetCurrency has been called, the editor's own value wins and the field's setting no longer
// applies.
bool TCustomDBNumberEditEh::Currency() const { return FCurrencyAssigned ? FCurrency : FieldCurrency(); }

// The first call always takes effect, even with the value FCurrency already holds, because it
// marks the property as assigned; Reload rebuilds the edit format from the new setting.
void TCustomDBNumberEditEh::SetCurrency(bool Value) {
    if (FCurrencyAssigned && Value == FCurrency) return;
    FCurrency = Value;
    FCurrencyAssigned = true;
    Invalidate();
    Reload();
}

// An assigned format wins even when it is empty, so an empty assigned format hides the field's
// format.
AnsiString TCustomDBNumberEditEh::DisplayFormat() const {
    return FDisplayFormatAssigned ? FDisplayFormat : FieldDisplayFormat();
}

// Same pattern as SetCurrency: the first call always counts and marks the format assigned.
void TCustomDBNumberEditEh::SetDisplayFormat(const AnsiString& Value) {
    if (FDisplayFormatAssigned && Value == FDisplayFormat) return;
    FDisplayFormat = Value;
    FDisplayFormatAssigned = true;
    Invalidate();
    Reload();
}

// Reload rounds nothing by itself; the new places apply to values that pass CheckValue and to
// typing checked by IsValidChar.
void TCustomDBNumberEditEh::SetDecimalPlaces(unsigned Value) {
    if (Value == FDecimalPlaces) return;
    FDecimalPlaces = Value;
    Reload();
    Invalidate();
}

// Only the getters fall back to the field's bound; CheckValue and IsValidChar read FMinValue and
// FMaxValue directly.
long double TCustomDBNumberEditEh::MinValue() const { return FMinValueAssigned ? FMinValue : FieldMinValue(); }

long double TCustomDBNumberEditEh::MaxValue() const { return FMaxValueAssigned ? FMaxValue : FieldMaxValue(); }

// Only when not loading from a stream and unbound does the editor call UpdateData; the assigned
// flag is set after that call, so on a first assignment MinValue() inside it still reports the
// field's bound.
void TCustomDBNumberEditEh::SetMinValue(long double Value) {
    if (FMinValueAssigned && Value == FMinValue) return;
    FMinValue = Value;
    if (!ComponentState().Contains(rtl::csLoading) && IsUnbound()) UpdateData();
    FMinValueAssigned = true;
}

// Mirrors SetMinValue for the upper bound.
void TCustomDBNumberEditEh::SetMaxValue(long double Value) {
    if (FMaxValueAssigned && Value == FMaxValue) return;
    FMaxValue = Value;
    if (!ComponentState().Contains(rtl::csLoading) && IsUnbound()) UpdateData();
    FMaxValueAssigned = true;
}

// ---------------------------------------------------------------------------------------------
// Form streaming

namespace {

// The stream has no floating-point value: the shortest text that reads back the same number.
template <class T>
AnsiString ExactFloatText(T X) {
    // std::to_chars without a format gives the shortest text that reads back to the same value.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, X);
    return AnsiString(buf, r.ptr);
}

template <class T>
T ReadExactFloat(const AnsiString& S) {
    T x = 0;
    const auto r = std::from_chars(S.data(), S.data() + S.size(), x);
    if (S.empty() || r.ec != std::errc() || r.ptr != S.data() + S.size() || !std::isfinite(x))
        throw rtl::EReadError("Invalid property value");
    return x;
}

}  // namespace

// Each property has a reader, a writer and a store condition: currency, display format and both
// bounds are stored only when assigned, decimal places when not 2, and increment when not 1. The
// float values are written as exact text.
void TCustomDBNumberEditEh::DefineValueProperties(rtl::TFiler* Filer) {
    TCustomDBEditEh::DefineValueProperties(Filer);
    Filer->DefineProperty(
        "currency", [this](rtl::TReader& R) { SetCurrency(R.ReadBoolean()); },
        [this](rtl::TWriter& W) { W.WriteBoolean(FCurrency); }, FCurrencyAssigned);
    Filer->DefineProperty(
        "DecimalPlaces",
        [this](rtl::TReader& R) {
            // Read as a 64-bit integer and range-checked, so a negative or too-large number throws
            // instead of wrapping into the unsigned field.
            const int64_t v = R.ReadInteger();
            if (v < 0 || v > static_cast<int64_t>(UINT_MAX)) throw rtl::EReadError("Invalid property value");
            SetDecimalPlaces(static_cast<unsigned>(v));
        },
        [this](rtl::TWriter& W) { W.WriteInteger(FDecimalPlaces); }, FDecimalPlaces != 2);
    Filer->DefineProperty(
        "DisplayFormat", [this](rtl::TReader& R) { SetDisplayFormat(R.ReadString()); },
        [this](rtl::TWriter& W) { W.WriteString(FDisplayFormat); }, FDisplayFormatAssigned);
    Filer->DefineProperty(
        "Increment", [this](rtl::TReader& R) { SetIncrement(ReadExactFloat<long double>(R.ReadString())); },
        [this](rtl::TWriter& W) { W.WriteString(ExactFloatText(FIncrement)); }, FIncrement != 1);
    Filer->DefineProperty(
        "MaxValue", [this](rtl::TReader& R) { SetMaxValue(ReadExactFloat<long double>(R.ReadString())); },
        [this](rtl::TWriter& W) { W.WriteString(ExactFloatText(FMaxValue)); }, FMaxValueAssigned);
    Filer->DefineProperty(
        "MinValue", [this](rtl::TReader& R) { SetMinValue(ReadExactFloat<long double>(R.ReadString())); },
        [this](rtl::TWriter& W) { W.WriteString(ExactFloatText(FMinValue)); }, FMinValueAssigned);
}

// The shown text may be a rounded display format; the value goes whole.
AnsiString TCustomDBNumberEditEh::StoredText() const {
    // Null stores as empty text; otherwise the full double goes out, e.g. 1.2345 even if the
    // display format shows "1.23".
    return FValue.IsNull() ? AnsiString() : ExactFloatText(FValue.AsDouble());
}

// Empty text throws in ReadExactFloat rather than reading back as Null.
void TCustomDBNumberEditEh::ReadStoredText(const AnsiString& S) { SetValue(Variant(ReadExactFloat<double>(S))); }

// ---------------------------------------------------------------------------------------------
// Number routines of the editor

AnsiString TCustomDBNumberEditEh::NormalizeNumberText(const AnsiString& S) const {
    // Trims, drops thousands separators, then turns each of '.' and ',' that is not a separator
    // into the decimal one. With decimal ',' and thousands ' ': "1 234.5" becomes "1234.5", then
    // "1234,5". When both separators are equal, none is dropped.
    AnsiString r = TrimBlanks(S);
    const char dec = DecSep(), thou = ThouSep();
    if (dec != thou) r = ReplaceAllText(r, AnsiString(1, thou), "");
    if (dec != '.' && thou != '.') r = ReplaceAllText(r, ".", AnsiString(1, dec));
    if (dec != ',' && thou != ',') r = ReplaceAllText(r, ",", AnsiString(1, dec));
    return r;
}

// Keeps only '#', ',', '.' and '0' from the first section, up to ';', and skips quoted literals.
// "$#,##0.00;(#,##0.00)" gives "#,##0.00"; "0.00E+00" gives "0.00".
AnsiString TCustomDBNumberEditEh::EditFormatOf(const AnsiString& DisplayFormat) {
    AnsiString r;
    char quote = 0;
    int droppedZeros = 0;
    bool inExponent = false;
    for (size_t i = 0; i < DisplayFormat.size(); ++i) {
        const char c = DisplayFormat[i];
        if (quote) {
            if (c == quote) quote = 0;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            continue;
        }
        if (c == ';') break;
        // The exponent's digits have no place in the edited text.
        if (c == '+' && i >= 1 && (DisplayFormat[i - 1] == 'E' || DisplayFormat[i - 1] == 'e')) {
            inExponent = true;
            continue;
        }
        if (inExponent && c == '0') {
            // The count runs over the whole format, and at the fourth exponent zero the scan ends.
            if (++droppedZeros >= 4) break;
            continue;
        }
        inExponent = false;
        if (c == '#' || c == ',' || c == '.' || c == '0') r += c;
    }
    return r;
}

// The order is: a display format, then the currency layout, then plain FloatToStr.
AnsiString TCustomDBNumberEditEh::FormatDisplayValue(double X) const {
    const AnsiString fmt = DisplayFormat();
    if (!fmt.empty()) return rtl::FormatFloat(fmt, X);
    if (Currency()) {
        // Beyond the currency range the float form shows the same layout instead of failing.
        rtl::Currency c;
        const int digits = rtl::FormatSettings().CurrencyDecimals;
        if (rtl::TryDoubleToCurr(X, c)) return rtl::CurrToStrF(c, rtl::ffCurrency, digits);
        // 18 significant digits with the same currency decimals.
        return rtl::FloatToStrF(X, rtl::ffCurrency, 18, digits);
    }
    return rtl::FloatToStr(X);
}

// Clamps, then rounds to FDecimalPlaces. Equal bounds, both 0 included, do not clamp. A max of 0
// under a positive min keeps only the lower bound: min 5 turns 3 into 5 and leaves 100. A min of 0
// over a negative max keeps only the upper bound.
double TCustomDBNumberEditEh::CheckValue(double X) const {
    // Only bounds set on the editor clamp; a field's own range is the field's to enforce on write.
    const long double lo = FMinValue, hi = FMaxValue;
    long double v = X;
    if (lo != hi) {
        if (hi > lo) {
            if (v < lo) v = lo;
            if (v > hi) v = hi;
        } else if (hi == 0) {
            if (v < lo) v = lo;
        } else if (lo == 0) {
            if (v > hi) v = hi;
        }
    }
    // Rounding through a 64-bit integer is skipped where the scaled value does not fit it.
    constexpr long double limit = 9.2e18L;
    // Above 37 places the value is left unrounded.
    if (FDecimalPlaces <= 37) {
        const long double scale = PowerOfTen(static_cast<int>(FDecimalPlaces));
        const long double scaled = v * scale;
        // Scale, round to an integer and scale back: with 2 places, 3.14159 becomes 314.159, then
        // 314, then 3.14. A NaN fails the comparison and passes through unchanged.
        if (std::fabs(scaled) < limit) v = static_cast<long double>(std::llrint(scaled)) / scale;
    }
    return static_cast<double>(v);
}

AnsiString TCustomDBNumberEditEh::DisplayTextOfValue() {
    if (FValue.IsNull()) return {};
    return FormatDisplayValue(FValue.AsDouble());
}

// Created on first use, hidden and parented to the editor; its window is made now only if the
// editor already has one.
TPopupCalculatorEh* TCustomDBNumberEditEh::PopupCalculator() {
    if (!FCalculator) {
        FCalculator = rtl::Create<TPopupCalculatorEh>(this);
        FCalculator->SetVisible(false);
        FCalculator->SetParent(this);
        if (HandleAllocated()) FCalculator->HandleNeeded();
    }
    return FCalculator;
}

// ---------------------------------------------------------------------------------------------
// Value and text

void TCustomDBNumberEditEh::SetTextGuarded(const AnsiString& S) {
    // Change() skips reformatting and re-reading while the guard is set. The previous guard value
    // is restored, not false, so a nested call keeps an outer guard, and TryFinally restores it
    // even if SetText throws.
    const bool saved = FSetTextGuard;
    FSetTextGuard = true;
    rtl::TryFinally([&] { ui::TCustomMaskEdit::SetText(S); }, [&] { FSetTextGuard = saved; });
}

// The edit format comes from CurrencyEditFormat only when no display format exists and Currency()
// holds; otherwise EditFormatOf is used, and an empty format gives an empty one.
void TCustomDBNumberEditEh::DataChanged() {
    const AnsiString fmt = DisplayFormat();
    FEditFormat = fmt.empty() && Currency() ? CurrencyEditFormat() : EditFormatOf(fmt);
    if (db::TField* f = Field()) {
        // The window aligns the focused text by its style: a field aligned otherwise than the
        // window was made needs a new one, unless the user chose the alignment.
        if (!AlignmentAssigned() && HandleAllocated() &&
            (WindowStyle() & (ui::ES_CENTER | ui::ES_RIGHT)) != AlignmentStyle(Alignment()))
            RecreateWnd();
        InternalSetValue(f->Value());
    } else if (IsUnbound())
        InternalSetValue(DataLink()->UnboundValue());
    else
        InternalSetValue(Variant::Null());
    UpdateControlReadOnly();
    // Last, so loading the data source's value leaves the editor unmodified.
    SetModified(false);
}

// Both Null and Empty clear the value. Otherwise the value is stored as a double, and the text is
// the edit form (regrouped) while focused and modifiable, or the display text otherwise.
void TCustomDBNumberEditEh::InternalSetValue(const Variant& AValue) {
    if (AValue.IsNull() || AValue.IsEmpty()) {
        // The value first: the text's change event shows the image of the value it now holds.
        FValue = Variant::Null();
        SetTextGuarded(AnsiString());
        return;
    }
    FValue = Variant(VariantToDouble(AValue));
    DataLink()->FlagModified();
    if (EditFocused() && DataLink()->CanModify()) {
        const double x = FValue.AsDouble();
        ReformatEditText(FEditFormat.empty() ? rtl::FloatToStr(x) : rtl::FormatFloat(FEditFormat, x));
        return;
    }
    SetTextGuarded(DisplayTextOfValue());
}

// Unlike UpdateValueFromText, this converts with StrToFloat, not the Try form, and the value does
// not pass through CheckValue.
void TCustomDBNumberEditEh::InternalSetText(const AnsiString& AText) {
    if (AText.empty()) {
        InternalSetValue(Variant::Null());
        return;
    }
    InternalSetValue(Variant(rtl::StrToFloat(NormalizeNumberText(AText))));
}

Variant TCustomDBNumberEditEh::GetValueVariant() const { return FValue; }

// Writes FValue, not the shown text, so a rounded display format never reaches the field.
void TCustomDBNumberEditEh::StoreTextToLink() { DataLink()->StoreFieldValue(FValue); }

// Empty text and a lone '-' are left as they are; any other text is normalized, then grouped only
// if the edit format has a comma. Unchanged text returns early, leaving the caret alone.
void TCustomDBNumberEditEh::ReformatEditText(const AnsiString& S) {
    AnsiString t = (S.empty() || S == "-") ? S : NormalizeNumberText(S);
    t = GroupThousands(t, FEditFormat.find(',') != AnsiString::npos);
    if (t == EditText()) return;
    const int oldStart = SelStart();
    // S may be the edit's own text, which the next line replaces.
    const int givenLen = static_cast<int>(S.size());
    SetTextGuarded(t);
    if (Focused() && !ComponentState().Contains(rtl::csDesigning)) {
        // The caret keeps its distance from the end of the text as given: typing keeps it after
        // the key however the digits regroup, and a value written by code leaves it in place.
        const int pos = static_cast<int>(t.size()) + oldStart - givenLen;
        SetSelStart(std::clamp(pos, 0, static_cast<int>(t.size())));
    }
}

// Reads the value without rewriting the text, except that a text of blanks only is cleared.
void TCustomDBNumberEditEh::UpdateValueFromText() {
    const AnsiString t = NormalizeNumberText(EditText());
    if (t.empty()) {
        FValue = Variant::Null();
        if (!EditText().empty()) SetTextGuarded(AnsiString());
        return;
    }
    if (t == "+" || t == "-") {
        FValue = Variant(0);
        return;
    }
    // Deleting or cutting can leave a text that is no number; the value is then empty.
    double x;
    if (!TryNumberTextToFloat(t, x)) {
        FValue = Variant::Null();
        return;
    }
    FValue = Variant(CheckValue(x));
}

// Only text changed by the user is regrouped and re-read; text set through SetTextGuarded skips
// both. The base Change runs in every case.
void TCustomDBNumberEditEh::Change() {
    if (!FSetTextGuard) {
        ReformatEditText(EditText());
        UpdateValueFromText();
    }
    TCustomDBEditEh::Change();
}

// ---------------------------------------------------------------------------------------------
// Typing and stepping

bool TCustomDBNumberEditEh::IsValidChar(char Key) {
    // Checks the text as it would be once Key replaced the selection, not the key alone.
    AnsiString text = EditText();
    // The clamps keep the replace inside the text if the selection reported lies past its end.
    const int start = std::clamp(SelStart(), 0, static_cast<int>(text.size()));
    const int len = std::clamp(SelLength(), 0, static_cast<int>(text.size()) - start);
    text.replace(static_cast<size_t>(start), static_cast<size_t>(len), 1, Key);
    const AnsiString t = NormalizeNumberText(text);
    const size_t p = t.find(DecSep());
    if (p != AnsiString::npos) {
        size_t e = p + 1;
        while (e < t.size() && t[e] != 'E' && t[e] != 'e') ++e;
        // Counts the digits between the decimal separator and any exponent mark: with 2 places,
        // "1.23" followed by '4' gives three digits and is refused.
        if (e - p - 1 > FDecimalPlaces) return false;
    }
    if (t.empty()) return true;
    double x;
    if (!TryNumberTextToFloat(t, x)) return false;
    // A minimum of 0 or more with a positive maximum rules out negative numbers while typing.
    if (FMinValue >= 0 && FMaxValue > 0 && x < 0) return false;
    return true;
}

void TCustomDBNumberEditEh::KeyPress(char& Key) {
    // With the calculator open, Enter closes it and takes its result, and Esc closes it and
    // discards the result.
    if (FCalculatorOpen && (Key == '\r' || Key == '\x1B')) {
        CloseUp(Key == '\r');
        Key = 0;
        return;
    }
    // Backspace just after a thousands separator only moves the caret over it and deletes nothing,
    // since regrouping would put it back.
    if (Key == '\b' && SelLength() == 0 && SelStart() > 0 &&
        EditText()[static_cast<size_t>(SelStart() - 1)] == ThouSep()) {
        SetSelStart(SelStart() - 1);
        Key = 0;
        return;
    }
    TCustomDBEditEh::KeyPress(Key);
    // Both '.' and ',' become the decimal separator before IsValidChar checks the key.
    if (Key == ',' || Key == '.') Key = DecSep();
    if (static_cast<unsigned char>(Key) >= 32 && !IsValidChar(Key)) {
        Key = 0;
        return;
    }
    if (Key == '\x1B') {
        Reset();
        Key = 0;
    }
}

// The base runs first; Up and Down then step the value, and Key is cleared so the arrow does no
// other work.
void TCustomDBNumberEditEh::KeyDown(uint16_t& Key, ui::TShiftState Shift) {
    TCustomDBEditEh::KeyDown(Key, Shift);
    if (ReadOnly()) return;
    if (Key == ui::VK_UP || Key == ui::VK_DOWN) {
        IncrementValue(Key == ui::VK_UP);
        Key = 0;
    }
}

// An empty value starts at the increment itself whichever way is stepped. Example: increment 1,
// value 4.5, maximum 5: stepping up gives 5.5, which CheckValue clamps to 5.
void TCustomDBNumberEditEh::IncrementValue(bool Up) {
    if (FIncrement == 0 || !EditCanModify()) return;
    double v;
    if (FValue.IsNull())
        v = static_cast<double>(FIncrement);
    else
        v = static_cast<double>(Up ? FValue.AsDouble() + FIncrement : FValue.AsDouble() - FIncrement);
    InternalSetValue(Variant(CheckValue(v)));
    if (Focused()) SelectAll();
}

// Returns false, leaving the wheel unhandled, with Shift, Ctrl or Alt held, when read-only, or
// when the link will not start editing. Otherwise it returns true even if IncrementValue then
// changes nothing.
bool TCustomDBNumberEditEh::DoMouseWheel(ui::TShiftState Shift, int WheelDelta, ui::TPoint MousePos) {
    if (TCustomDBEditEh::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
    const bool shifted = Shift.Contains(ui::ssShift) || Shift.Contains(ui::ssCtrl) || Shift.Contains(ui::ssAlt);
    if (shifted || ReadOnly() || !DataLink()->BeginFieldEdit()) return false;
    IncrementValue(WheelDelta > 0);
    return true;
}

// With the up/down style, a Flag of false steps up and true steps down; any other style goes to
// the base.
void TCustomDBNumberEditEh::EditButtonDown(bool Flag) {
    if (EditButton()->Style() == ebsUpDownEh) {
        if (!ReadOnly()) IncrementValue(!Flag);
        return;
    }
    TCustomDBEditEh::EditButtonDown(Flag);
}

// ---------------------------------------------------------------------------------------------
// The calculator

void TCustomDBNumberEditEh::DropDown() {
    // The base runs first; an open calculator is not prepared again and OnDropDown does not fire
    // twice.
    TCustomDBEditEh::DropDown();
    if (FCalculatorOpen) return;
    if (OnDropDown) OnDropDown(this);
    TPopupCalculatorEh* calc = PopupCalculator();
    // An empty value opens the calculator at 0.
    calc->SetValue(FValue.IsNull() ? Variant(0.0) : FValue);
    calc->SetFlat(Flat());
    calc->HandleNeeded();
    ShowDropDownUnder(calc, daLeft);
    FCalculatorOpen = true;
    SetDroppedDown(true);
    // The calculator takes the keys: no caret may blink in the editor meanwhile.
    FCaretHidden = HandleAllocated() && ui::HideCaret(Handle());
    SetSelLength(0);
}

void TCustomDBNumberEditEh::CloseUp(bool Accept) {
    if (!FCalculatorOpen) return;
    // Any mouse capture is cancelled before the calculator hides.
    if (ui::TControl* capture = ui::GetCaptureControl()) capture->Perform(ui::WM_CANCELMODE);
    HideDropDown(FCalculator);
    FCalculatorOpen = false;
    SetDroppedDown(false);
    // The caret is shown only if DropDown hid it, keeping hide and show calls paired.
    if (FCaretHidden && HandleAllocated()) ui::ShowCaret(Handle());
    FCaretHidden = false;
    TCustomDBEditEh::CloseUp(Accept);
    PostDropDownClosed();
    // The result is written only when accepted, the editor is not read-only and the link starts
    // editing; a non-numeric result is ignored. OnCloseUp still fires in every case.
    if (Accept && !ReadOnly() && DataLink()->BeginFieldEdit()) {
        const Variant v = FCalculator->GetValue();
        if (IsNumericVarType(v.VType())) {
            // A computed result keeps to the range and decimals as a typed or stepped one does.
            InternalSetValue(Variant(CheckValue(v.AsDouble())));
            if (Focused()) SelectAll();
        }
    }
    if (OnCloseUp) OnCloseUp(this, Accept);
}

bool TCustomDBNumberEditEh::IsCalculatorWindow(ui::HWND Wnd) const {
    // False when no calculator exists yet or it has no window.
    return FCalculator && FCalculator->HandleAllocated() && Wnd == FCalculator->Handle();
}

void TCustomDBNumberEditEh::WMKillFocus(ui::TWMKillFocus& Message) {
    // Focus moving into the calculator keeps it open; focus going anywhere else closes it without
    // taking its result.
    if (FCalculatorOpen && !IsCalculatorWindow(reinterpret_cast<ui::HWND>(Message.FocusedWnd))) CloseUp(false);
    TCustomDBEditEh::WMKillFocus(Message);
}

void TCustomDBNumberEditEh::CMCancelMode(ui::TCMCancelMode& Message) {
    TCustomDBEditEh::CMCancelMode(Message);
    // Runs after the base; the helper gets the sender to decide whether the calculator closes.
    if (FCalculatorOpen) CloseDropDownOnCancelMode(Message.Sender(), FCalculator);
}

void TCustomDBNumberEditEh::CMWantSpecialKey(ui::TCMWantSpecialKey& Message) {
    // The base is asked only when WantDropDownKey did not take the key.
    if (!WantDropDownKey(Message, FCalculatorOpen)) TCustomDBEditEh::CMWantSpecialKey(Message);
}

void TCustomDBNumberEditEh::WMPaste(ui::TMessage& Message) {
    // The text before the paste, restored by undo.
    const AnsiString saved = EditText();
    // A paste that fails, or leaves no number, is undone and goes no further.
    const auto undo = [&] {
        SetTextGuarded(saved);
        UpdateValueFromText();
        SelectAll();
        if (CanFocus()) SetFocus();
    };
    // Only std::exception is caught here; any other exception leaves the method.
    try {
        TCustomDBEditEh::WndProc(Message);
        UpdateValueFromText();
    } catch (const std::exception&) {
        undo();
        return;
    }
    const AnsiString t = NormalizeNumberText(EditText());
    double x;
    // Empty text or a number keeps the paste; anything else is undone.
    if (t.empty() || TryNumberTextToFloat(t, x)) return;
    undo();
}

void TCustomDBNumberEditEh::WndProc(ui::TMessage& Message) {
    // The look stays alive through the base WndProc below, so the holder sees the message once.
    const THolderFirstLookEh look(this, Message);
    if (look.Answered()) return;
    // The open calculator takes Backspace, Enter and the printable keys, and every character but
    // Esc: Ctrl+V, Ctrl+X or Ctrl+Z would otherwise change the hidden text of the editor, and
    // Ctrl+C copies what the calculator shows.
    if (FCalculatorOpen && PassKeyToDropDown(Message, FCalculator, [&Message](ui::WPARAM Code) {
            // As WM_CHAR every code but Esc (27) goes to the calculator, so Esc reaches KeyPress
            // and closes it; key messages pass only Backspace, Enter and codes 32 to 126.
            if (Message.Msg == ui::WM_CHAR) return Code != 27;
            return Code == 8 || Code == 13 || (Code >= 32 && Code <= 126);
        }))
        return;
    // A paste reaches WMPaste before the wheel check; WMPaste then runs the base WndProc itself.
    if (Message.Msg == ui::WM_PASTE) {
        WMPaste(Message);
        return;
    }
    // With the calculator open, the wheel goes to it instead of stepping the value.
    if (FCalculatorOpen && PassWheelToDropDown(Message, FCalculator)) return;
    TCustomDBEditEh::WndProc(Message);
}

}  // namespace editors
