// The date-time editor: the edit format in effect, the value between field and masked text,
// completion on leaving, element stepping and the drop-down month calendar.
#include <algorithm>
#include <charconv>
#include <cmath>

#include "controls/editors/DBCtrlsEh_Editors.h"
#include "controls/editors/DBCtrlsEh_Hosting.h"
#include "controls/editors/ToolCtrlsEh_Draw.h"
#include "framework/rtl/DateUtils.h"
#include "framework/rtl/Exceptions.h"
#include "framework/rtl/Filer.h"
#include "framework/rtl/Ownership.h"
#include "framework/rtl/SysUtils.h"
#include "framework/rtl/Text.h"

namespace editors {

namespace {

// Arrow, wheel and separator handling steps aside whenever any of Shift, Ctrl or Alt is held,
// leaving the key to the base class.
bool IsShiftHeld(ui::TShiftState Shift) {
    return Shift.Contains(ui::ssShift) || Shift.Contains(ui::ssCtrl) || Shift.Contains(ui::ssAlt);
}

// The formatter reads "MM" after an hour as minutes, as "hh:mm" asks, even across literals; in
// an edit format it is always the month. Each month run therefore starts a formatting of its own.
AnsiString FormatEditValue(const AnsiString& Format, rtl::TDateTime Value) {
    // Splits the display format before the first M of each month run, and formats each piece on
    // its own. For example, "HH:NN' 'DD/MM" is formatted as "HH:NN' 'DD/" and then "MM". Quoted
    // sections are skipped, so an M inside quotes never splits. A split happens only past the
    // current start, so a format beginning with M is not split before its first letter.
    AnsiString out;
    size_t from = 0;
    char quote = 0;
    for (size_t i = 0; i < Format.size(); ++i) {
        const char c = Format[i];
        if (quote) {
            if (c == quote) quote = 0;
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
            continue;
        }
        const bool monthStarts = (c == 'M' || c == 'm') && (i == 0 || (Format[i - 1] != 'M' && Format[i - 1] != 'm'));
        if (monthStarts && i > from) {
            out += rtl::FormatDateTime(std::string_view(Format).substr(from, i - from), Value);
            from = i;
        }
    }
    if (from < Format.size()) out += rtl::FormatDateTime(std::string_view(Format).substr(from), Value);
    return out;
}

}  // namespace

TCustomDBDateTimeEditEh::TCustomDBDateTimeEditEh(rtl::TComponent* Owner) : TCustomDBEditEh(Owner) {
    FControlStyle.Exclude(ui::csSetCaption);
}

void TCustomDBDateTimeEditEh::AfterConstruction() {
    TCustomDBEditEh::AfterConstruction();
    FFourDigitYear = !FFourDigitYear;  // makes the first check count as a change
    UpdateYearDigits();
}

TEditButtonEh* TCustomDBDateTimeEditEh::CreateEditButton() { return rtl::Create<TVisibleEditButtonEh>(this); }

// Re-reading the value from the field or the unbound value rewrites the text in the current edit
// format.
void TCustomDBDateTimeEditEh::Reload() {
    DataChanged();
    UpdateEditButtonControls();
}

// ---------------------------------------------------------------------------------------------
// Formats

void TCustomDBDateTimeEditEh::UpdateYearDigits() {
    // For example, a locale format "dd.MM.yyyy" counts as a four-digit year. Only a change of this
    // setting rebuilds the format.
    const bool four = rtl::AnsiUpperCase(rtl::FormatSettings().ShortDateFormat).find("YYY") != AnsiString::npos;
    if (four == FFourDigitYear) return;
    FFourDigitYear = four;
    UpdateEditFormat();
}

// A custom kind keeps whatever FEditFormat already holds. An empty format clears the display
// format and the elements, and removes the mask.
void TCustomDBDateTimeEditEh::UpdateEditFormat() {
    switch (FKind) {
        case dtkDateEh: FEditFormat = DefaultDateEditFormat(FFourDigitYear); break;
        case dtkTimeEh: FEditFormat = DefaultTimeEditFormat(); break;
        case dtkDateTimeEh: FEditFormat = DefaultDateEditFormat(FFourDigitYear) + " " + DefaultTimeEditFormat(); break;
        case dtkCustomEh: break;
    }
    if (FEditFormat.empty()) {
        FDisplayFormat.clear();
        FElements = TDateTimeElementsEh{};
        ui::TCustomMaskEdit::SetEditMask(AnsiString());
        return;
    }
    AnsiString mask;
    TDateTimeElementsEh elements{};
    CompileDateTimeEditFormat(FEditFormat, mask, elements);  // raises on a bad format, changing nothing
    FDisplayFormat = DateTimeEditDisplayFormat(FEditFormat);
    FElements = elements;
    // The text guard stays set while the mask is applied, so a Change raised by the mask's own
    // text update leaves FValue alone. The guard is restored even if SetEditMask throws.
    const bool saved = FTextSetting;
    FTextSetting = true;
    rtl::TryFinally([&] { ui::TCustomMaskEdit::SetEditMask(mask); }, [&] { FTextSetting = saved; });
}

// Rebuilds the format first, then reloads, so the value is shown in the new layout. Choosing
// dtkCustomEh here keeps the current FEditFormat.
void TCustomDBDateTimeEditEh::SetKind(TDateTimeKindEh Value) {
    if (Value == FKind) return;
    FKind = Value;
    UpdateEditFormat();
    Reload();
}

// The kind becomes custom even when Value equals the current format, because the kind changes
// before the early return. A format that fails to compile restores the old kind and format and
// passes the exception on.
void TCustomDBDateTimeEditEh::SetEditFormat(const AnsiString& Value) {
    const TDateTimeKindEh oldKind = FKind;
    const AnsiString oldFormat = FEditFormat;
    FKind = dtkCustomEh;
    if (Value == FEditFormat) return;
    FEditFormat = Value;
    try {
        UpdateEditFormat();
    } catch (...) {
        FKind = oldKind;
        FEditFormat = oldFormat;
        throw;
    }
    Reload();
}

// Kind is written only for the time and date-time kinds. Reading EditFormat goes through
// SetEditFormat, which sets the custom kind.
void TCustomDBDateTimeEditEh::DefineValueProperties(rtl::TFiler* Filer) {
    TCustomDBEditEh::DefineValueProperties(Filer);
    // Read before the stored value, which is laid out by the kind's format.
    Filer->DefineProperty(
        "Kind",
        [this](rtl::TReader& R) {
            const int64_t v = R.ReadInteger();
            if (v < dtkDateEh || v > dtkDateTimeEh) throw rtl::EReadError("Invalid property value");
            SetKind(static_cast<TDateTimeKindEh>(v));
        },
        [this](rtl::TWriter& W) { W.WriteInteger(FKind); }, FKind != dtkDateEh && FKind != dtkCustomEh);
    // The other kinds take their format from the locale in force where the form is read.
    Filer->DefineProperty(
        "EditFormat", [this](rtl::TReader& R) { SetEditFormat(R.ReadString()); },
        [this](rtl::TWriter& W) { W.WriteString(FEditFormat); }, FKind == dtkCustomEh);
}

// The shown text lacks what the format leaves out (a date editor's time of day): the value goes
// whole.
AnsiString TCustomDBDateTimeEditEh::StoredText() const {
    // Writes the raw TDateTime number as the shortest decimal that reads back to the same value. A
    // Null value is written as an empty string.
    if (FValue.IsNull()) return {};
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, FValue.AsDateTime());
    return AnsiString(buf, r.ptr);
}

// The text is taken as a number only if all of it parses and the result is finite. Anything else
// is treated as shown text.
void TCustomDBDateTimeEditEh::ReadStoredText(const AnsiString& S) {
    if (S.empty()) {
        SetValue(Variant::Null());
        return;
    }
    rtl::TDateTime d = 0;
    const auto r = std::from_chars(S.data(), S.data() + S.size(), d);
    if (r.ec == std::errc() && r.ptr == S.data() + S.size() && std::isfinite(d)) {
        SetValue(Variant::FromDate(d));
        return;
    }
    // A form stored with the shown text instead.
    SetText(S);
}

// ---------------------------------------------------------------------------------------------
// Value and text

void TCustomDBDateTimeEditEh::SetTextGuarded(const AnsiString& S) {
    const bool saved = FTextSetting;
    FTextSetting = true;
    rtl::TryFinally([&] { ui::TCustomMaskEdit::SetEditText(S); }, [&] { FTextSetting = saved; });
}

// Unmasked text uses the locale's DateTimeToStr. Masked text uses the display format so that each
// part lands in its mask slot.
AnsiString TCustomDBDateTimeEditEh::FormatValue(const Variant& V) const {
    if (V.IsNull()) return {};
    const rtl::TDateTime d = V.AsDateTime();
    if (!IsMasked()) return rtl::DateTimeToStr(d);
    return FormatEditValue(FDisplayFormat, d);
}

// Result starts from FValue, so parts the format lacks keep the current value's. When masked, the
// return value of ParseDateTimeText is not needed, because ComposeDateTimeValues rejects present
// elements left at -1. When unmasked, blank text is Null, and unparseable text is Null with false.
bool TCustomDBDateTimeEditEh::TextToValue(const AnsiString& Text, bool FixUp, Variant& Result) const {
    Result = FValue;
    if (IsMasked()) {
        TDateTimeValuesEh values;
        ParseDateTimeText(Text, FElements, values);
        return ComposeDateTimeValues(values, FElements, Result, FixUp);
    }
    if (TrimBlanks(Text).empty()) {
        Result = Variant::Null();
        return true;
    }
    rtl::TDateTime d;
    if (!rtl::TryStrToDateTime(Text, d)) {
        Result = Variant::Null();
        return false;
    }
    Result = Variant::FromDate(d);
    return true;
}

// Fills present but blank elements (date parts from today, time parts with 0), then composes
// without FixUp, so a typed value out of range fails instead of being clamped. For example, with a
// blank day, month 02 of a non-leap year and today being the 30th, the day becomes 28.
bool TCustomDBDateTimeEditEh::CompletedTextToValue(const AnsiString& Text, Variant& Result) const {
    TDateTimeValuesEh v;
    ParseDateTimeText(Text, FElements, v);
    Result = FValue;
    // Entirely blank text becomes Null.
    if (std::all_of(v.begin(), v.end(), [](int e) { return e == -1; }))
        return ComposeDateTimeValues(v, FElements, Result, false);
    const auto blank = [&](TDateTimeElementEh E) { return FElements[E].Present && v[E] < 0; };
    int ty = 0, tm = 0, td = 0;
    rtl::DecodeDate(rtl::Date(), ty, tm, td);
    if (blank(dteYear)) v[dteYear] = ty;
    if (blank(dteMonth)) v[dteMonth] = tm;
    if (blank(dteDay)) {
        // Today's day may lie past the end of the month the user typed.
        int by = 1900, bm = 1;
        if (!FValue.IsNull()) {
            int bd = 0;
            rtl::DecodeDate(FValue.AsDateTime(), by, bm, bd);
        }
        const int y = FElements[dteYear].Present ? v[dteYear] : by;
        const int m = FElements[dteMonth].Present ? v[dteMonth] : bm;
        // An out-of-range month or year keeps today's day, and the compose step then rejects it.
        v[dteDay] = (y >= 1 && y <= 9999 && m >= 1 && m <= 12) ? std::min(td, rtl::DaysInMonth(y, m)) : td;
    }
    for (TDateTimeElementEh e : {dteHour, dteMinute, dteSecond})
        if (blank(e)) v[e] = 0;
    return ComposeDateTimeValues(v, FElements, Result, false);
}

// The value is taken from the field if there is one, otherwise from the unbound value, otherwise
// Null. The modified flag is then cleared.
void TCustomDBDateTimeEditEh::DataChanged() {
    if (db::TField* f = Field())
        InternalSetValue(f->Value());
    else if (IsUnbound())
        InternalSetValue(DataLink()->UnboundValue());
    else
        InternalSetValue(Variant::Null());
    Invalidate();
    SetModified(false);
}

// The value is kept as a date Variant. The text is set under the guard, so Change does not parse
// it back.
void TCustomDBDateTimeEditEh::InternalSetValue(const Variant& AValue) {
    if (AValue.IsNull() || AValue.IsEmpty()) {
        FValue = Variant::Null();
        SetTextGuarded(AnsiString());
        return;
    }
    FValue = Variant::FromDate(AValue.AsDateTime());
    SetTextGuarded(FormatValue(FValue));
}

void TCustomDBDateTimeEditEh::InternalSetText(const AnsiString& AText) {
    Variant v;
    if (IsMasked()) {
        // A masked text that does not form a valid date-time raises, and FValue keeps its old
        // value.
        if (!TextToValue(AText, false, v)) throw rtl::Exception(SInvalidDateTimeEh + ("\"" + AText + "\""));
    } else {
        v = TrimBlanks(AText).empty() ? Variant::Null() : Variant::FromDate(rtl::StrToDateTime(AText));
    }
    InternalSetValue(v);
}

// Only text changed by the user is parsed, and it is parsed without FixUp. Text set under the
// guard leaves FValue as it was.
void TCustomDBDateTimeEditEh::Change() {
    if (!FTextSetting) {
        Variant v;
        // Typing never raises: the value is Null until the input forms a date-time.
        try {
            TextToValue(EditText(), false, v);
        } catch (const rtl::Exception&) {
            v = Variant::Null();
        }
        FValue = v;
    }
    UpdateImageIndex();
    TCustomDBEditEh::Change();
}

// FValidating stops this method from being entered again while it is already running.
void TCustomDBDateTimeEditEh::ValidateEdit() {
    if (FValidating) return;
    FValidating = true;
    rtl::TryFinally(
        [&] {
            ui::TCustomMaskEdit::ValidateEdit();
            if (!IsMasked()) return;
            Variant v;
            // A typed day, month or time that no calendar holds is the user's to mend, never
            // clamped behind their back.
            if (!CompletedTextToValue(EditText(), v)) {
                const AnsiString shown = EditText();
                FocusToMend(0, static_cast<int>(shown.size()));
                throw rtl::Exception(SInvalidDateTimeEh + ("\"" + shown + "\""));
            }
            // On success, the text is rewritten from the completed value, so blanks filled from
            // today become visible.
            FValue = v;
            SetTextGuarded(FormatValue(FValue));
        },
        [&] { FValidating = false; });
}

// When unmasked, the trimmed text is parsed directly. When masked, the field's current value,
// reduced to a date Variant with Empty turned into Null, serves as the base. FValue's parts are
// composed onto it with FixUp. The result of that compose is not checked: on failure, the target
// becomes Null and Null is stored. A Null FValue also stores Null.
void TCustomDBDateTimeEditEh::StoreTextToLink() {
    if (!IsMasked()) {
        const AnsiString t = TrimBlanks(EditText());
        DataLink()->StoreFieldValue(t.empty() ? Variant::Null() : Variant::FromDate(rtl::StrToDateTime(t)));
        return;
    }
    // The parts the format lacks keep the field's own (a date editor keeps the time of day).
    Variant target;
    if (db::TField* f = Field())
        target = f->Value();
    else
        target = DataLink()->UnboundValue();
    if (!target.IsNull() && !target.IsEmpty()) target = Variant::FromDate(target.AsDateTime());
    if (target.IsEmpty()) target = Variant::Null();
    ComposeDateTimeValues(DecomposeDateTimeValue(FValue), FElements, target, true);
    DataLink()->StoreFieldValue(target);
}

// At design time with an inactive link, the component's name is shown. When painting a copy, the
// field's value is formatted.
AnsiString TCustomDBDateTimeEditEh::PaintCopyText() {
    if (ComponentState().Contains(rtl::csDesigning) && !DataLink()->IsActive()) return Name();
    db::TField* f = Field();
    if (ControlState().Contains(ui::csPaintCopy) && f) {
        if (f->IsNull()) return {};
        return FormatValue(Variant::FromDate(f->AsDateTime()));
    }
    return EditText();
}

void TCustomDBDateTimeEditEh::FilterMRUItem(const AnsiString& Item, bool& Accept) {
    AnsiString t = EditText();
    const char sep = rtl::FormatSettings().DateSeparator;
    while (!t.empty() && (static_cast<unsigned char>(t.back()) <= 32 || t.back() == sep)) t.pop_back();
    Accept = Item.size() >= t.size() && rtl::AnsiSameText(std::string_view(Item).substr(0, t.size()), t);
}

// ---------------------------------------------------------------------------------------------
// Keys and stepping

void TCustomDBDateTimeEditEh::StepElement(bool Up) {
    // SelStart is 0-based while the stepping routines use 1-based positions, hence the +1 here and
    // the -1 below.
    if (!IsMasked()) return;
    int pos = SelStart() + 1;
    int len = SelLength();
    const AnsiString stepped = StepDateTimeElement(EditText(), DateTimeEditStepTemplate(FEditFormat), Up, pos, len);
    // Returns without raising Change when the caret was not on an element and nothing changed.
    if (stepped == EditText() && len == SelLength() && pos == SelStart() + 1) return;
    SetTextGuarded(stepped);
    // Change runs after the text guard is lifted, so it parses the stepped text into FValue.
    Change();
    SetSelStart(pos - 1);
    SetSelLength(len);
}

// Only Up and Down (stepping), and Left and Right with a selection longer than one character
// (collapsing), are handled here. Everything else, any modifier key, and an unmasked editor all go
// to the base class.
void TCustomDBDateTimeEditEh::KeyDown(uint16_t& Key, ui::TShiftState Shift) {
    const bool step = (Key == ui::VK_UP || Key == ui::VK_DOWN) && !ReadOnly();
    const bool collapse = (Key == ui::VK_LEFT || Key == ui::VK_RIGHT) && SelLength() > 1;
    if (!IsMasked() || IsShiftHeld(Shift) || !(step || collapse)) {
        TCustomDBEditEh::KeyDown(Key, Shift);
        return;
    }
    // OnKeyDown, then the holder, may take the key before the editor acts on it.
    if (OnKeyDown) OnKeyDown(this, Key, Shift);
    if (Key != 0)
        if (IInplaceEditHolderEh* holder = HolderIntf()) holder->EditorKeyDown(this, Key, Shift);
    if (Key == 0) return;
    if (step) {
        // Stepping happens only when BeginFieldEdit returns true.
        if (DataLink()->BeginFieldEdit()) StepElement(Key == ui::VK_UP);
    } else {
        // Collapses the selection to its first character for Left, or its last for Right.
        SetCursor(Key == ui::VK_LEFT ? SelStart() : SelStart() + SelLength() - 1);
    }
    // The base handling, without asking OnKeyDown and the holder a second time.
    ui::TKeyEvent saved = std::move(OnKeyDown);
    OnKeyDown = nullptr;
    // OnKeyDown is restored even if the base handling throws.
    rtl::TryFinally([&] { KeyDownPastHolder(Key, Shift); }, [&] { OnKeyDown = std::move(saved); });
    // The text is one line: a vertical arrow must not move the caret off the stepped element.
    if (step) Key = 0;
}

// While the calendar is open, Enter closes it and accepts, and Esc closes it and discards.
void TCustomDBDateTimeEditEh::KeyPress(char& Key) {
    if (FCalendarOpen && (Key == '\r' || Key == '\x1B')) {
        CloseUp(Key == '\r');
        Key = 0;
        return;
    }
    const rtl::TFormatSettings& fs = rtl::FormatSettings();
    // Typing a separator selects the element that begins right after the next matching separator
    // at or after the caret. For example, in "15/06/2024 10:30:00" with the caret at 0, '/' is
    // found at index 2, and the month at Pos 4 with length 2 is selected.
    if (IsMasked() && (Key == fs.DateSeparator || Key == fs.TimeSeparator)) {
        const AnsiString& text = EditText();
        const size_t next = text.find(Key, static_cast<size_t>(SelStart()));
        int pos = 0, len = 0;
        if (next != AnsiString::npos) {
            // The element that follows the separator in the editor's own layout; a time separator
            // must not land on a date element of the same position.
            pos = static_cast<int>(next) + 2;
            for (const auto& e : FElements)
                if (e.Present && e.Pos == pos) len = e.Length;
            if (len == 0) {
                pos = static_cast<int>(next) + 1;
                DateElementAtSeparator(text, pos, len, FFourDigitYear);
            }
        }
        if (len == 0) {
            // No separator ahead: back to the first element.
            pos = INT32_MAX;
            for (const auto& e : FElements)
                if (e.Present && e.Pos < pos) {
                    pos = e.Pos;
                    len = e.Length;
                }
            if (pos == INT32_MAX) pos = 1;
        }
        SetSelStart(pos - 1);
        SetSelLength(len);
        // The separator key is consumed rather than typed.
        Key = 0;
        return;
    }
    TCustomDBEditEh::KeyPress(Key);
}

bool TCustomDBDateTimeEditEh::DoMouseWheel(ui::TShiftState Shift, int WheelDelta, ui::TPoint MousePos) {
    if (TCustomDBEditEh::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
    if (IsShiftHeld(Shift) || ReadOnly() || !IsMasked() || !DataLink()->BeginFieldEdit()) return false;
    // A positive wheel delta steps up. The wheel is handled here only when the base class declined
    // it.
    StepElement(WheelDelta > 0);
    return true;
}

void TCustomDBDateTimeEditEh::EditButtonDown(bool Flag) {
    if (EditButton()->Style() == ebsUpDownEh) {
        // A Flag of true steps down, and false steps up.
        if (IsMasked() && !ReadOnly() && DataLink()->BeginFieldEdit()) StepElement(!Flag);
        return;
    }
    TCustomDBEditEh::EditButtonDown(Flag);
}

void TCustomDBDateTimeEditEh::CMEnter(ui::TCMEnter& Message) {
    // The locale may have changed while the editor was unfocused, so the year width is checked
    // again on entry.
    UpdateYearDigits();
    TCustomDBEditEh::CMEnter(Message);
}

// ---------------------------------------------------------------------------------------------
// The calendar

TPopupMonthCalendarEh* TCustomDBDateTimeEditEh::Calendar() {
    // Created on first use, owned and parented by the editor, and hidden until dropped down.
    if (!FCalendar) {
        FCalendar = rtl::Create<TPopupMonthCalendarEh>(this);
        FCalendar->SetVisible(false);
        FCalendar->SetParent(this);
    }
    return FCalendar;
}

void TCustomDBDateTimeEditEh::EditButtonMouseMove(rtl::TObject* Sender, ui::TShiftState Shift, int X, int Y) {
    TCustomDBEditEh::EditButtonMouseMove(Sender, Shift, X, Y);
    if (FCalendarOpen) PassButtonDragToDropDown(Sender, X, Y, FCalendar);
}

void TCustomDBDateTimeEditEh::DropDown() {
    TCustomDBEditEh::DropDown();
    if (FCalendarOpen) return;
    if (OnDropDown) OnDropDown(this);
    TPopupMonthCalendarEh* cal = Calendar();
    // The calendar opens on the value's date, or on today when the value is Null.
    cal->SetDate(FValue.IsNull() ? rtl::Date() : rtl::DateOf(FValue.AsDateTime()));
    cal->HandleNeeded();
    ShowDropDownUnder(cal, daLeft);
    FCalendarOpen = true;
    SetDroppedDown(true);
}

void TCustomDBDateTimeEditEh::CloseUp(bool Accept) {
    if (!FCalendarOpen) return;
    FCalendarOpen = false;
    // Any mouse capture is cancelled, and focus returns to the editor if it was inside the
    // calendar.
    if (ui::TControl* capture = ui::GetCaptureControl()) capture->Perform(ui::WM_CANCELMODE);
    if (FCalendar->Focused() || FCalendar->ContainsControl(ui::FindControlOfWindow(ui::GetFocus()))) SetFocus();
    HideDropDown(FCalendar);
    SetDroppedDown(false);
    TCustomDBEditEh::CloseUp(Accept);
    PostDropDownClosed();
    if (Accept && !ReadOnly() && DataLink()->BeginFieldEdit()) {
        // The chosen day is composed onto FValue with FixUp. A format without date elements
        // therefore drops the chosen day and keeps FValue's date, which is 1900-01-01 when FValue
        // is Null.
        rtl::TDateTime d = rtl::DateOf(FCalendar->Date());
        // The chosen day keeps the value's time of day (counted away from zero before 1900).
        if (!FValue.IsNull()) d = rtl::ComposeDateTime(d, FValue.AsDateTime());
        Variant v = FValue;
        ComposeDateTimeValues(DecomposeDateTimeValue(Variant::FromDate(d)), FElements, v, true);
        InternalSetValue(v);
        DataLink()->FlagModified();
        SetModified(true);
        if (Focused()) SelectAll();
    }
    // OnCloseUp fires whenever an open calendar closes, whether or not the choice was accepted.
    if (OnCloseUp) OnCloseUp(this, Accept);
}

// True for the calendar's own window or any control it contains.
bool TCustomDBDateTimeEditEh::IsCalendarWindow(ui::HWND Wnd) const {
    if (!FCalendar || !FCalendar->HandleAllocated()) return false;
    if (Wnd == FCalendar->Handle()) return true;
    ui::TWinControl* c = ui::FindControlOfWindow(Wnd);
    return c && FCalendar->ContainsControl(c);
}

void TCustomDBDateTimeEditEh::WMKillFocus(ui::TWMKillFocus& Message) {
    // Focus moving into the calendar keeps it open. Focus going anywhere else closes it without
    // accepting.
    if (FCalendarOpen && !IsCalendarWindow(reinterpret_cast<ui::HWND>(Message.FocusedWnd))) CloseUp(false);
    TCustomDBEditEh::WMKillFocus(Message);
}

void TCustomDBDateTimeEditEh::CMCancelMode(ui::TCMCancelMode& Message) {
    TCustomDBEditEh::CMCancelMode(Message);
    if (FCalendarOpen) CloseDropDownOnCancelMode(Message.Sender(), FCalendar);
}

void TCustomDBDateTimeEditEh::CMWantSpecialKey(ui::TCMWantSpecialKey& Message) {
    if (!WantDropDownKey(Message, FCalendarOpen)) TCustomDBEditEh::CMWantSpecialKey(Message);
}

void TCustomDBDateTimeEditEh::WndProc(ui::TMessage& Message) {
    // The holder sees each message first. A message it answers goes no further.
    const THolderFirstLookEh look(this, Message);
    if (look.Answered()) return;
    // The open calendar takes the page and arrow keys, and Ctrl+End, Ctrl+Home.
    if (FCalendarOpen && PassKeyToDropDown(Message, FCalendar, [](ui::WPARAM Code) {
            // A negative GetKeyState result means Ctrl is held down.
            return Code == 33 || Code == 34 || (Code >= 37 && Code <= 40) ||
                   ((Code == 35 || Code == 36) && ui::GetKeyState(ui::VK_CONTROL) < 0);
        }))
        return;
    // While the calendar is open, wheel messages are handed to it as well.
    if (FCalendarOpen && PassWheelToDropDown(Message, FCalendar)) return;
    TCustomDBEditEh::WndProc(Message);
}

}  // namespace editors
