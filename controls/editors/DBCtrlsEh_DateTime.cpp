// The routines behind the date-time editor's edit format.
#include <algorithm>
#include <cstring>

#include "controls/editors/DBCtrlsEh.h"
#include "framework/rtl/DateUtils.h"
#include "framework/rtl/SysUtils.h"

namespace editors {

namespace {

// The position of each letter in this string serves directly as the element index in every lookup
// below, so the letters must follow the element numbering: year, month, day, hour, minute, second.
constexpr char ElementLetters[DateTimeElementCountEh + 1] = "YMDHNS";

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The element of a letter (either case), or -1.
int ElementOf(char c) {
    const char u = Upper(c);
    // Without this check, strchr would match the string's terminating null and return an index one
    // past the last element.
    if (u == '\0') return -1;
    const char* p = std::strchr(ElementLetters, u);
    return p ? static_cast<int>(p - ElementLetters) : -1;
}

// The mask's own escape character is special too: a literal backslash must not escape the next one.
// So is '_', which the mask shows as a blank.
bool IsMaskSpecial(char c) { return c != '\0' && std::strchr("!#09;<>aAcClL\\_", c) != nullptr; }

AnsiString Quoted(char c) { return AnsiString("\"") + c + "\""; }

}  // namespace

// Returns the order given by whichever of D, M or Y comes first in the locale's short date format,
// in either case. For example, "M/d/yyyy" gives doMDYEh. A format with none of the three letters
// falls back to day-month-year.
TDateOrderEh LocaleDateOrder() {
    for (char c : rtl::FormatSettings().ShortDateFormat) {
        switch (Upper(c)) {
            case 'D': return doDMYEh;
            case 'M': return doMDYEh;
            case 'Y': return doYMDEh;
            default: break;
        }
    }
    return doDMYEh;
}

// Always uses '/' as the date separator. In the mask, an unescaped '/' stands for the locale's
// separator, so the pattern does not need to depend on it.
AnsiString DefaultDateEditFormat(bool FourDigits) {
    const char* year = FourDigits ? "YYYY" : "YY";
    switch (LocaleDateOrder()) {
        case doMDYEh: return AnsiString("MM/DD/") + year;
        case doYMDEh: return AnsiString(year) + "/MM/DD";
        default: return AnsiString("DD/MM/") + year;
    }
}

AnsiString DefaultTimeEditFormat() { return "HH:NN:SS"; }

// Groups consecutive equal element letters into runs and writes one '9' into the mask for each
// letter. Each run's 1-based start and length in the shown text are recorded. For example,
// "DD.MM.YYYY" gives D at 1/2, M at 4/2, Y at 7/4 and the mask "!99.99.9999;1; ". Mask and
// Elements are assigned only at the end, so a throw leaves both unchanged.
void CompileDateTimeEditFormat(const AnsiString& Format, AnsiString& Mask, TDateTimeElementsEh& Elements) {
    TDateTimeElementsEh elements{};
    AnsiString mask;
    // A runElement of -1 means no run is open.
    int runElement = -1, runCount = 0;
    // This is the 1-based position of the next character of the shown text. A backslash is not
    // shown, so it does not advance this position.
    int textPos = 1;
    bool escaped = false;

    // By the time a run is closed, textPos is already past it, so its start is textPos - runCount.
    auto closeRun = [&] {
        if (runElement < 0) return;
        const char letter = ElementLetters[runElement];
        // Two letters are accepted for every element, and four for the year as well. A lone "D" or
        // a "YYY" is rejected here.
        if (!(runCount == 2 || (runElement == dteYear && runCount == 4)))
            throw rtl::Exception("Invalid datetime format element length: " + Quoted(letter));
        TDateTimeElementPosEh& e = elements[static_cast<size_t>(runElement)];
        if (e.Present) throw rtl::Exception("Duplicating datetime format element: " + Quoted(letter));
        e = {textPos - runCount, runCount, true};
        mask.append(static_cast<size_t>(runCount), '9');
        runElement = -1;
        runCount = 0;
    };

    for (size_t i = 0; i < Format.size(); ++i) {
        const char c = Format[i];
        // A letter after a backslash is a literal and never starts a run.
        const int element = escaped ? -1 : ElementOf(c);
        if (element >= 0) {
            if (element == runElement) {
                ++runCount;
                // Throws as soon as a run grows too long. For "DDD", this happens at the third D,
                // and the message reports its 1-based position.
                if (runCount > (element == dteYear ? 4 : 2))
                    throw rtl::Exception("Element in EditFormat: \"" + Format +
                                         "\" is too long. Pos: " + std::to_string(i + 1));
            } else {
                // A different letter closes the previous run, so "MMDD" gives two adjacent
                // elements with no literal between them.
                closeRun();
                runElement = element;
                runCount = 1;
            }
            ++textPos;
            continue;
        }
        // Any literal character ends the open run before it is copied.
        closeRun();
        if (c == '\\' && !escaped) {
            escaped = true;
            continue;
        }
        // An escaped separator is the character itself, not the locale's separator.
        if (IsMaskSpecial(c) || (escaped && (c == '/' || c == ':'))) mask.push_back('\\');
        mask.push_back(c);
        escaped = false;
        ++textPos;
    }
    // Closes a run that ends the format, such as the "SS" of "HH:NN:SS".
    closeRun();
    // The trailing fields keep literals in the edit text and use a space as the blank character.
    // ParseDateTimeText skips that space.
    Mask = "!" + mask + ";1; ";
    Elements = elements;
}

// Element letters and unescaped separators pass through uppercased. Every other run of characters
// is wrapped in single quotes. For example, "DD.MM.YYYY" becomes "DD'.'MM'.'YYYY".
AnsiString DateTimeEditDisplayFormat(const AnsiString& Format) {
    AnsiString out;
    bool escaped = false, quoting = false;
    for (char c : Format) {
        if (c == '\\' && !escaped) {
            escaped = true;
            continue;
        }
        // An escaped letter or separator falls through to the quoted branch, so the formatter
        // prints it literally.
        if (!escaped && (ElementOf(c) >= 0 || c == '/' || c == ':')) {
            if (quoting) out.push_back('\'');
            quoting = false;
            out.push_back(Upper(c));
        } else if (c == '\'') {
            // The formatter drops a doubled apostrophe; a double-quoted one keeps the layout.
            if (quoting) out.push_back('\'');
            quoting = false;
            out += "\"'\"";
        } else {
            if (!quoting) out.push_back('\'');
            quoting = true;
            out.push_back(c);
        }
        escaped = false;
    }
    // Closes a quote left open by trailing literals.
    if (quoting) out.push_back('\'');
    return out;
}

// The result has the same length as the shown text, because backslashes are dropped. Letters and
// separators stay at their shown positions and everything else becomes a space. For example,
// "DD.MM.YYYY" gives "DD MM YYYY".
AnsiString DateTimeEditStepTemplate(const AnsiString& Format) {
    AnsiString out;
    bool escaped = false;
    for (char c : Format) {
        if (c == '\\' && !escaped) {
            escaped = true;
            continue;
        }
        if (!escaped && (ElementOf(c) >= 0 || c == '/' || c == ':'))
            out.push_back(Upper(c));
        else
            out.push_back(' ');
        escaped = false;
    }
    return out;
}

int TodayYear() { return rtl::YearOf(rtl::Now()); }

// Moves a year below 100 into the hundred-year window that starts DateTimeCenturyWindowEh years
// before the current year. For example, with a start of 1980, 25 becomes 1925, which is below the
// start, so it becomes 2025. Meanwhile, 85 becomes 1985.
int ExpandTwoDigitYear(int Year) {
    if (Year >= 100) return Year;
    const int start = TodayYear() - DateTimeCenturyWindowEh;
    Year += 100 * (start / 100);
    if (Year < start) Year += 100;
    return Year;
}

// Each present element is read from its slot, with blanks skipped, so " 5" and "5 " both give 5. A
// non-digit or an all-blank slot leaves the element at -1 and makes the result false. Absent
// elements also stay -1. Any year read below 100 is expanded, even one typed as "0025".
bool ParseDateTimeText(const AnsiString& Text, const TDateTimeElementsEh& Elements, TDateTimeValuesEh& Values) {
    bool all = true;
    for (size_t k = 0; k < Values.size(); ++k) {
        Values[k] = -1;
        const TDateTimeElementPosEh& e = Elements[k];
        if (!e.Present) continue;
        int value = -1;
        bool digits = false, bad = false;
        // A short text simply lacks the characters past its end.
        for (int p = e.Pos; p < e.Pos + e.Length; ++p) {
            // Positions outside the text are skipped.
            if (p < 1 || p > static_cast<int>(Text.size())) continue;
            const char c = Text[static_cast<size_t>(p - 1)];
            if (c == ' ') continue;
            if (c < '0' || c > '9') {
                bad = true;
                break;
            }
            // The first digit replaces the -1 start value instead of being appended to it.
            value = (digits ? value * 10 : 0) + (c - '0');
            digits = true;
        }
        if (bad || !digits) {
            all = false;
            continue;
        }
        if (k == dteYear) value = ExpandTwoDigitYear(value);
        Values[k] = value;
    }
    return all;
}

// A Null or Empty value gives all -1, which ComposeDateTimeValues turns back into Null.
// Milliseconds are dropped.
TDateTimeValuesEh DecomposeDateTimeValue(const Variant& Value) {
    TDateTimeValuesEh v{-1, -1, -1, -1, -1, -1};
    if (Value.IsNull() || Value.IsEmpty()) return v;
    int msec = 0;
    rtl::DecodeDateTime(Value.AsDateTime(), v[dteYear], v[dteMonth], v[dteDay], v[dteHour], v[dteMinute], v[dteSecond],
                        msec);
    return v;
}

// Merges the parts onto the date-time already in Value, which acts as a base of 1900-01-01 00:00
// when Value is Null. Each element present in the format with a usable value replaces the base's
// part, and every other part keeps the base's. FixUp fills missing date parts from today and
// clamps the rest. On failure, Value becomes Null and the result is false.
bool ComposeDateTimeValues(const TDateTimeValuesEh& Values, const TDateTimeElementsEh& Elements, Variant& Value,
                           bool FixUp) {
    // An entirely blank input, such as an empty mask, stands for no value at all.
    if (std::all_of(Values.begin(), Values.end(), [](int v) { return v == -1; })) {
        Value = Variant::Null();
        return true;
    }
    int y = Values[dteYear], m = Values[dteMonth], d = Values[dteDay];
    int h = Values[dteHour], n = Values[dteMinute], s = Values[dteSecond];
    if (FixUp) {
        int ty = 0, tm = 0, td = 0;
        rtl::DecodeDate(rtl::Date(), ty, tm, td);
        if (d < 1) d = td;
        if (m < 1) m = tm;
        if (y < 1) y = ty;
        // For example, day 31 with month 2 of a leap year becomes 29. Month and year cannot be
        // below 1 at this point, because they were replaced by today's.
        m = std::min(m, 12);
        y = ExpandTwoDigitYear(std::min(y, 9999));
        d = std::min(d, rtl::DaysInMonth(y, m));
        h = std::clamp(h, 0, 23);
        n = std::clamp(n, 0, 59);
        s = std::clamp(s, 0, 59);
    } else {
        // Without FixUp, only elements the format lacks get neutral parts, so that the checks
        // below pass. A present element left blank stays -1 and fails.
        if (!Elements[dteYear].Present && y <= 0) y = 1;
        if (!Elements[dteMonth].Present && m <= 0) m = 1;
        if (!Elements[dteDay].Present && d <= 0) d = 1;
        if (!Elements[dteHour].Present && h < 0) h = 0;
        if (!Elements[dteMinute].Present && n < 0) n = 0;
        if (!Elements[dteSecond].Present && s < 0) s = 0;
    }
    bool valid = h >= 0 && h < 24 && n >= 0 && n < 60 && s >= 0 && s < 60;
    // The date check is skipped only when year, month and day are all negative. Without FixUp,
    // that means all three are in the format and all blank; the base's date is then kept.
    if (valid && !(y < 0 && m < 0 && d < 0)) {
        rtl::TDateTime probe = 0;
        // TryEncodeDate also rejects days the month lacks, such as 30 February.
        valid = y >= 1 && y <= 9999 && m > 0 && d > 0 && rtl::TryEncodeDate(y, m, d, probe);
    }
    if (!valid) {
        Value = Variant::Null();
        return false;
    }
    int by = 1900, bm = 1, bd = 1, bh = 0, bn = 0, bs = 0, bms = 0;
    if (!Value.IsNull() && !Value.IsEmpty()) {
        // If decoding the base throws an rtl::Exception, the 1900-01-01 00:00 base is used
        // instead.
        try {
            rtl::DecodeDateTime(Value.AsDateTime(), by, bm, bd, bh, bn, bs, bms);
        } catch (const rtl::Exception&) {
            by = 1900, bm = 1, bd = 1, bh = bn = bs = bms = 0;
        }
    }
    // Only present, usable parts override the base. A time-only format therefore keeps the base's
    // date.
    if (Elements[dteYear].Present && y > 0) by = y;
    if (Elements[dteMonth].Present && m > 0) bm = m;
    if (Elements[dteDay].Present && d > 0) bd = d;
    if (Elements[dteHour].Present && h >= 0) bh = h;
    if (Elements[dteMinute].Present && n >= 0) bn = n;
    if (Elements[dteSecond].Present && s >= 0) bs = s;
    rtl::TDateTime result = 0;
    bool ok = (by == 0 && bm == 0 && bd == 0) ? rtl::TryEncodeTime(bh, bn, bs, bms, result)
                                              : rtl::TryEncodeDateTime(by, bm, bd, bh, bn, bs, bms, result);
    if (!ok) {
        // A kept day that the new month lacks (31 onto February) is no date either.
        Value = Variant::Null();
        return false;
    }
    Value = Variant::FromDate(result);
    return true;
}

namespace {

// Pos is 1-based. The step template keeps only '/' and ':' as separators, so the locale separators
// match only if they are among these.
bool IsSeparatorAt(const AnsiString& Template, int Pos) {
    const char c = Template[static_cast<size_t>(Pos - 1)];
    const rtl::TFormatSettings& fs = rtl::FormatSettings();
    return c == fs.DateSeparator || c == fs.TimeSeparator || c == '/' || c == ':';
}

// Limits Pos to the template and steps over a separator; false when nothing lies there.
bool SettleOnElement(const AnsiString& Template, int& Pos) {
    const int len = static_cast<int>(Template.size());
    if (len == 0) return false;
    // For example, in "DD/MM" Pos 0 becomes 1, and Pos 3 on '/' moves to 4. A blank position (a
    // literal) yields false.
    Pos = std::clamp(Pos, 1, len);
    if (IsSeparatorAt(Template, Pos)) {
        if (Pos + 1 > len) return false;
        ++Pos;
    }
    return ElementOf(Template[static_cast<size_t>(Pos - 1)]) >= 0;
}

// Start (1-based) and length of the element whose letter stands at Pos.
void ElementSpan(const AnsiString& Template, int Pos, int& Start, int& Length) {
    const char letter = Template[static_cast<size_t>(Pos - 1)];
    // Taking the first occurrence works because compiling the format rejects a second run of the
    // same element, and escaped letters are blanks in the template.
    const size_t first = Template.find(letter);
    size_t last = first;
    while (last + 1 < Template.size() && Template[last + 1] == letter) ++last;
    Start = static_cast<int>(first) + 1;
    Length = static_cast<int>(last - first) + 1;
}

}  // namespace

// For example, with template "DD/MM/YYYY", Pos 4 and Up: the span is start 4, length 2. The value
// 12 is the top, so it wraps to 1 and is written as "01". Pos becomes 4 and SelLength becomes 2.
AnsiString StepDateTimeElement(const AnsiString& Text, const AnsiString& Template, bool Up, int& Pos, int& SelLength) {
    int pos = Pos;
    if (!SettleOnElement(Template, pos)) return Text;
    int start = 0, length = 0;
    ElementSpan(Template, pos, start, length);
    const int element = ElementOf(Template[static_cast<size_t>(pos - 1)]);

    AnsiString result = Text;
    // A short text is padded with spaces so that the element's slot exists.
    if (static_cast<int>(result.size()) < start - 1 + length)
        result.resize(static_cast<size_t>(start - 1 + length), ' ');
    int value = 0;
    // A blank or non-numeric slot counts as 0. Stepping a blank day up therefore gives 1, and
    // stepping it down gives 31.
    if (!rtl::TryStrToInt(rtl::Trim(result.substr(static_cast<size_t>(start - 1), static_cast<size_t>(length))), value))
        value = 0;

    int bottom = 0, top = 0;
    switch (element) {
        case dteDay: bottom = 1, top = 31; break;
        case dteMonth: bottom = 1, top = 12; break;
        case dteHour: bottom = 0, top = 23; break;
        case dteMinute:
        case dteSecond: bottom = 0, top = 59; break;
        // This default is the four-digit year. The day's top of 31 ignores the month; the date is
        // checked on leaving.
        default: bottom = 1, top = 9999; break;
    }
    // A two-digit year wraps between 99 and 00 so that it always fits its slot.
    if (element == dteYear && length < 4) bottom = 0, top = length == 1 ? 9 : 99;
    // For example, month 12 stepped Up gives 1, and day 1 stepped down gives 31. The max and min
    // calls also pull an out-of-range value back into range.
    if (Up)
        value = value >= top ? bottom : std::max(value + 1, bottom);
    else
        value = value <= bottom ? top : std::min(value - 1, top);

    AnsiString digits = std::to_string(value);
    // The value is zero-padded to the slot's width: 7 in a day slot becomes "07", and year 5 in a
    // four-digit slot becomes "0005".
    if (static_cast<int>(digits.size()) < length) digits.insert(0, static_cast<size_t>(length) - digits.size(), '0');
    result.replace(static_cast<size_t>(start - 1), static_cast<size_t>(length), digits);
    Pos = start;
    SelLength = length;
    return result;
}

// Ignores Text and looks at the locale's default date pattern instead. A Pos on a separator moves
// to the element after it, then Pos and Len become that element's start and length. For example,
// with "DD/MM/YYYY", Pos 3 gives Pos 4 and Len 2. If nothing lies there, both are left unchanged.
void DateElementAtSeparator(const AnsiString& /*Text*/, int& Pos, int& Len, bool FourDigits) {
    const AnsiString pattern = DefaultDateEditFormat(FourDigits);
    int pos = Pos;
    if (!SettleOnElement(pattern, pos)) return;
    ElementSpan(pattern, pos, Pos, Len);
}

}  // namespace editors
