/*
 * Formats TDateTime values by walking a format string letter by letter, and parses dates and times
 * back with a small scanner, both driven by a TFormatSettings. FormatDateTimeTo decodes the value
 * once into a TFormatState. It first decides whether the format asks for a twelve-hour clock, then
 * hands each run of one letter to that letter's writer, which may consume only part of the run. It
 * also keeps a mark of whether an hour was just written, so that a following m means minutes.
 * Letters that name another format recurse through Nested with a depth counter. On the parsing
 * side, ScanDate orders its fields by the short date format and windows two-digit years, ScanTime
 * reads fractions and am/pm words, and each Try function writes its result only when the whole
 * text was consumed.
 */
#include "framework/rtl/SysUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "framework/rtl/Clock.h"
#include "framework/rtl/DateUtils.h"
#include "framework/rtl/SysUtils_Internal.h"
#include "framework/rtl/Text.h"

namespace rtl {

using namespace sysutils_detail;

// --- dates and times: formatting -------------------------------------------------------------

namespace {

void AppendNumber(AnsiString& out, int value, int width) {
    std::string s = std::to_string(value);
    PadLeft(s, width);
    out += s;
}

// False when what would run past the end of s, so callers may probe any position without a bounds
// check of their own.
bool StartsWithNoCase(std::string_view s, size_t pos, std::string_view what) {
    if (pos + what.size() > s.size()) return false;
    return CompareText(s.substr(pos, what.size()), what) == 0;
}

// How a token leaves the "an hour was just written" mark, which makes a following m or mm the
// minutes rather than the month.
enum class THourMark { Keep, Clear, Set };

// Everything a token writer needs: the output, the format being walked, the decoded fields and the
// nesting depth. A nested format gets a state of its own, decoded again, so its Twelve and
// AfterHour never reach the outer walk.
struct TFormatState {
    AnsiString& Out;
    std::string_view Fmt;
    TDateTime Value;
    const TFormatSettings& Fs;
    // 0 for the caller's format; each Nested call passes one more, and FormatDateTimeTo writes
    // nothing above 2.
    int Depth;
    int Year, Month, Day, Hour, Min, Sec, MSec, DayOfWeek;
    bool Twelve;     // a twelve-hour clock: the format names an am/pm part outside quotes
    bool AfterHour;  // the last token (separators aside) was the hour
};

void FormatDateTimeTo(AnsiString& out, std::string_view fmt, TDateTime value, const TFormatSettings& fs, int depth);

void Nested(TFormatState& S, std::string_view Fmt) { FormatDateTimeTo(S.Out, Fmt, S.Value, S.Fs, S.Depth + 1); }

// The am/pm forms: lower case when the format's "a" is, "ampm" from the settings.
struct TAmPmForm {
    std::string_view Text;
    std::string_view Lower[2], Upper[2];  // morning, afternoon
    bool FromSettings;
};
// Each entry is tried at the same position. At "ampm" the first two forms fail on their third and
// second characters, so the third matches. Lower stays empty for "ampm" because that form never
// takes the lower case.
constexpr TAmPmForm kAmPmForms[] = {
    {"am/pm", {"am", "pm"}, {"AM", "PM"}, false},
    {"a/p", {"a", "p"}, {"A", "P"}, false},
    {"ampm", {}, {"AM", "PM"}, true},
};

// The first form whose text starts at At, ignoring case, or null when none does; FormatDateTimeTo
// also uses it to decide Twelve.
const TAmPmForm* AmPmFormAt(std::string_view Fmt, size_t At) {
    for (const TAmPmForm& form : kAmPmForms)
        if (StartsWithNoCase(Fmt, At, form.Text)) return &form;
    return nullptr;
}

// One letter (or quote) of the format. Write gets the run of that letter, in either case, that
// starts at At, and answers how many characters it used; the rest of a long run is read again.
struct TFormatToken {
    char Letter;  // upper case
    THourMark Mark;
    size_t (*Write)(TFormatState& S, size_t At, size_t Run);
};

// Width is the least number of digits and Used is how many format characters the token consumes.
// They differ for y, where "yyyyy" writes four digits but consumes all five.
size_t WriteNumber(TFormatState& S, int Value, size_t Width, size_t Used) {
    AppendNumber(S.Out, Value, static_cast<int>(Width));
    return Used;
}

// Copies up to the next quote of the same kind and consumes both quotes: for 'h'x at At 0, close
// is 2, so "h" is written and 3 is returned. An unclosed quote copies the rest and returns one
// past the end, which still ends the format loop.
size_t WriteQuoted(TFormatState& S, size_t At, size_t) {
    size_t close = S.Fmt.find(S.Fmt[At], At + 1);
    if (close == std::string_view::npos) close = S.Fmt.size();
    S.Out.append(S.Fmt.substr(At + 1, close - At - 1));
    return close + 1 - At;
}

// Returns 1 whatever the run, so "cc" writes the date and time twice.
size_t WriteDateTime(TFormatState& S, size_t, size_t) {
    Nested(S, S.Fs.ShortDateFormat);
    // Midnight is a date alone.
    if (S.Hour != 0 || S.Min != 0 || S.Sec != 0 || S.MSec != 0) {
        S.Out.push_back(' ');
        Nested(S, S.Fs.LongTimeFormat);
    }
    return 1;
}

// Runs of 1 and 2 write the day number, 3 and 4 the short or long day name, 5 the short date
// format and 6 or more the long date format. A run of 7 consumes 6, and the last d is read again
// as a day number.
size_t WriteDay(TFormatState& S, size_t, size_t Run) {
    const AnsiString* names[] = {S.Fs.ShortDayNames, S.Fs.LongDayNames};
    switch (Run) {
        case 1:
        case 2: return WriteNumber(S, S.Day, Run, Run);
        case 3:
        // names[0] is the short list and names[1] the long one; DayOfWeek counts from 1, and 0 or
        // less writes nothing.
        case 4: S.Out += S.DayOfWeek > 0 ? names[Run - 3][S.DayOfWeek - 1] : ""; return Run;
        case 5: Nested(S, S.Fs.ShortDateFormat); return 5;
        default: Nested(S, S.Fs.LongDateFormat); return 6;
    }
}

// m and mm give the minutes when an hour was just written, as in h:mm, and the month otherwise.
// mmm gives the short name and mmmm the long one; longer runs consume four and leave the rest for
// another pass.
size_t WriteMonth(TFormatState& S, size_t, size_t Run) {
    if (Run <= 2) return WriteNumber(S, S.AfterHour ? S.Min : S.Month, Run, Run);
    const AnsiString* names = Run == 3 ? S.Fs.ShortMonthNames : S.Fs.LongMonthNames;
    S.Out += S.Month > 0 ? names[S.Month - 1] : "";
    return std::min<size_t>(Run, 4);
}

size_t WriteYear(TFormatState& S, size_t, size_t Run) {
    // A run of any length is one year: two digits up to "yy", four from "yyy".
    return Run <= 2 ? WriteNumber(S, S.Year % 100, 2, Run) : WriteNumber(S, S.Year, 4, Run);
}

// With Twelve, hour 0 becomes 12, 13 becomes 1 and 12 stays 12. A run longer than two consumes
// two, so "hhh" writes the hour twice.
size_t WriteHour(TFormatState& S, size_t, size_t Run) {
    const int hour = S.Twelve ? (S.Hour % 12 == 0 ? 12 : S.Hour % 12) : S.Hour;
    return WriteNumber(S, hour, Run >= 2 ? 2 : 1, std::min<size_t>(Run, 2));
}

size_t WriteMinute(TFormatState& S, size_t, size_t Run) {
    return WriteNumber(S, S.Min, Run >= 2 ? 2 : 1, std::min<size_t>(Run, 2));
}

size_t WriteSecond(TFormatState& S, size_t, size_t Run) {
    return WriteNumber(S, S.Sec, Run >= 2 ? 2 : 1, std::min<size_t>(Run, 2));
}

// Only a run of three or more pads to three digits; "zz" consumes two characters but writes the
// milliseconds at width one.
size_t WriteMillisecond(TFormatState& S, size_t, size_t Run) {
    return WriteNumber(S, S.MSec, Run >= 3 ? 3 : 1, std::min<size_t>(Run, 3));
}

// t is the short time format, tt the long one.
size_t WriteTime(TFormatState& S, size_t, size_t Run) {
    Nested(S, Run >= 2 ? S.Fs.LongTimeFormat : S.Fs.ShortTimeFormat);
    return std::min<size_t>(Run, 2);
}

// Case follows the format's first character: "am/pm" writes am or pm, while "AM/PM" or "Am/pm"
// writes the upper forms. "ampm" uses TimeAMString or TimePMString and falls back to AM or PM when
// that string is empty. Hours 0 to 11 are the morning half.
size_t WriteAmPm(TFormatState& S, size_t At, size_t) {
    const TAmPmForm* form = AmPmFormAt(S.Fmt, At);
    if (!form) {
        S.Out.push_back(S.Fmt[At]);  // a lone "a" is text
        return 1;
    }
    const int half = S.Hour < 12 ? 0 : 1;
    const AnsiString& own = half == 0 ? S.Fs.TimeAMString : S.Fs.TimePMString;
    if (form->FromSettings && !own.empty())
        S.Out += own;
    else
        S.Out += (S.Fmt[At] == 'a' && !form->FromSettings ? form->Lower : form->Upper)[half];
    return form->Text.size();
}

// The format's / and : stand for the settings' separators rather than for themselves.
size_t WriteDateSeparator(TFormatState& S, size_t, size_t) {
    S.Out.push_back(S.Fs.DateSeparator);
    return 1;
}

size_t WriteTimeSeparator(TFormatState& S, size_t, size_t) {
    S.Out.push_back(S.Fs.TimeSeparator);
    return 1;
}

// Mark says what the token leaves in AfterHour: h sets it, while quotes, c and the separators keep
// it. Every other token clears it, so in "hh:mm" the mm still follows the hour.
constexpr TFormatToken kFormatTokens[] = {
    {'"', THourMark::Keep, WriteQuoted},        {'\'', THourMark::Keep, WriteQuoted},
    {'C', THourMark::Keep, WriteDateTime},      {'D', THourMark::Clear, WriteDay},
    {'M', THourMark::Clear, WriteMonth},        {'Y', THourMark::Clear, WriteYear},
    {'H', THourMark::Set, WriteHour},           {'N', THourMark::Clear, WriteMinute},
    {'S', THourMark::Clear, WriteSecond},       {'Z', THourMark::Clear, WriteMillisecond},
    {'T', THourMark::Clear, WriteTime},         {'A', THourMark::Clear, WriteAmPm},
    {'/', THourMark::Keep, WriteDateSeparator}, {':', THourMark::Keep, WriteTimeSeparator},
};

// ASCII only, so bytes above 127 never join a run with another case.
char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// Appends the value as the format's tokens write it; any other character is copied as it stands.
// The tokens that name another format (c, ddddd, dddddd, t, tt) are followed two levels deep at most.
void FormatDateTimeTo(AnsiString& out, std::string_view fmt, TDateTime value, const TFormatSettings& fs, int depth) {
    // Depths 0 to 2 are formatted, that is, the caller's format and two nested levels; anything
    // deeper writes nothing.
    if (depth > 2) return;
    TFormatState state{out, fmt, value, fs, depth, 0, 0, 0, 0, 0, 0, 0, DayOfWeek(value), false, false};
    DecodeDateTime(value, state.Year, state.Month, state.Day, state.Hour, state.Min, state.Sec, state.MSec);
    // Quoted text is a literal: an "am/pm" inside it turns no clock to twelve hours.
    for (size_t i = 0; i < fmt.size() && !state.Twelve; ++i) {
        if (fmt[i] == '\'' || fmt[i] == '"') {
            const size_t close = fmt.find(fmt[i], i + 1);
            if (close == std::string_view::npos) break;
            i = close;
            continue;
        }
        state.Twelve = AmPmFormAt(fmt, i) != nullptr;
    }
    size_t i = 0;
    // Each pass measures the run of the current letter in either case, lets the token take some of
    // it and goes on from there. With "hhh", WriteHour takes two and the third h starts a new
    // pass.
    while (i < fmt.size()) {
        const char letter = UpperAscii(fmt[i]);
        size_t run = 1;
        while (i + run < fmt.size() && UpperAscii(fmt[i + run]) == letter) ++run;
        const auto token = std::find_if(std::begin(kFormatTokens), std::end(kFormatTokens),
                                        [&](const TFormatToken& t) { return t.Letter == letter; });
        THourMark mark;
        if (token != std::end(kFormatTokens)) {
            i += token->Write(state, i, run);
            mark = token->Mark;
        } else {
            out.push_back(fmt[i++]);
            // A blank or a dot keeps the hour mark, so "h mm" and "h.mm" still write minutes; any
            // other unknown character clears it.
            mark = letter == ' ' || letter == '.' ? THourMark::Keep : THourMark::Clear;
        }
        // Example, "h:mm" at 14:05 in March: h writes 14 and sets the mark, : keeps it, and mm
        // writes 5 rather than 3.
        if (mark != THourMark::Keep) state.AfterHour = mark == THourMark::Set;
    }
}

// --- dates and times: parsing ----------------------------------------------------------------

struct TScanner {
    // Every read skips spaces (only spaces) first, and a failed read leaves Pos after them.
    std::string_view S;
    size_t Pos = 0;
    void SkipBlanks() {
        while (Pos < S.size() && S[Pos] == ' ') ++Pos;
    }
    bool Char(char c) {
        SkipBlanks();
        if (Pos < S.size() && S[Pos] == c) {
            ++Pos;
            return true;
        }
        return false;
    }
    // Reads at most nine digits so the value fits an int; a tenth digit stays for the next read,
    // so "1234567890" gives 123456789 with length 9. length lets the caller tell "05" from "5".
    bool Number(int& value, int& length) {
        SkipBlanks();
        size_t start = Pos;
        int v = 0;
        while (Pos < S.size() && S[Pos] >= '0' && S[Pos] <= '9' && Pos - start < 9) {
            v = v * 10 + (S[Pos] - '0');
            ++Pos;
        }
        length = static_cast<int>(Pos - start);
        if (length == 0) return false;
        value = v;
        return true;
    }
    bool AtEnd() {
        SkipBlanks();
        return Pos >= S.size();
    }
};

enum TDateOrder { doMDY, doDMY, doYMD };

// The first d, m or y in the format, in either case, decides the order; a format with none reads
// as month first.
TDateOrder GetDateOrder(std::string_view fmt) {
    for (char c : fmt) {
        switch (c) {
            case 'd':
            case 'D': return doDMY;
            case 'm':
            case 'M': return doMDY;
            case 'y':
            case 'Y': return doYMD;
            default: break;
        }
    }
    return doMDY;
}

// Reads two or three numbers split by the date separator. Pos advances even when the date fails,
// so callers that fall back start a fresh scanner.
bool ScanDate(TScanner& sc, TDateTime& date, const TFormatSettings& fs) {
    const TDateOrder order = GetDateOrder(fs.ShortDateFormat);
    int n1, n2, n3 = 0, l1, l2, l3 = 0;
    if (!sc.Number(n1, l1)) return false;
    if (!sc.Char(fs.DateSeparator)) return false;
    if (!sc.Number(n2, l2)) return false;
    // When a second separator has no number after it, Pos goes back before it, so the
    // trailing-separator step below can take it.
    const size_t save = sc.Pos;
    bool three = false;
    if (sc.Char(fs.DateSeparator)) {
        if (sc.Number(n3, l3))
            three = true;
        else
            sc.Pos = save;
    }
    int y, m, d, yl;
    int curY, curM, curD;
    // Today's date supplies the year when only two numbers are given, and the base for windowing
    // two-digit years.
    DecodeDate(ClockNow(), curY, curM, curD);
    if (three) {
        switch (order) {
            case doMDY:
                m = n1;
                d = n2;
                y = n3;
                yl = l3;
                break;
            case doDMY:
                d = n1;
                m = n2;
                y = n3;
                yl = l3;
                break;
            default:
                y = n1;
                yl = l1;
                m = n2;
                d = n3;
                break;
        }
    } else {
        // With two numbers, the date falls in the current year and year-first formats read them as
        // month then day; yl 4 keeps that year out of the windowing below.
        y = curY;
        yl = 4;
        if (order == doMDY) {
            m = n1;
            d = n2;
        } else if (order == doDMY) {
            d = n1;
            m = n2;
        } else {
            m = n1;
            d = n2;
        }
    }
    // Only years of one or two digits are windowed, so "099" stays year 99. Example: in 2024 with
    // window 50, century is 1974, so 30 becomes 1930 and, being before 1974, 2030, while 80
    // becomes 1980. With window 0, 30 simply becomes 2030.
    if (y <= 99 && yl <= 2) {
        const int window = fs.TwoDigitYearCenturyWindow;
        const int century = curY - window;
        y += century / 100 * 100;
        if (window > 0 && y < century) y += 100;
    }
    // A trailing date separator ("31.12.2020.") is tolerated.
    if (sc.Pos < sc.S.size() && sc.S[sc.Pos] == fs.DateSeparator) ++sc.Pos;
    return TryEncodeDate(y, m, d, date);
}

// Reads an hour, then optional minutes, seconds and a fraction, then an optional am/pm word. A
// bare hour counts only when a suffix follows it, so "3 PM" is 15:00 but "3" fails.
bool ScanTime(TScanner& sc, TDateTime& time, const TFormatSettings& fs) {
    int h, m = 0, s = 0, ms = 0, l;
    if (!sc.Number(h, l)) return false;
    bool hasMin = false;
    if (sc.Char(fs.TimeSeparator)) {
        if (!sc.Number(m, l)) return false;
        hasMin = true;
        if (sc.Char(fs.TimeSeparator)) {
            if (!sc.Number(s, l)) return false;
            // The fraction mark must follow the seconds directly, with no space before it.
            if (sc.Pos < sc.S.size() && (sc.S[sc.Pos] == '.' || sc.S[sc.Pos] == fs.DecimalSeparator)) {
                ++sc.Pos;
                int raw;
                if (!sc.Number(raw, l)) return false;
                if (l > 3) return false;
                // Scaled to milliseconds by digit count: "5" is 500, "25" is 250, "250" is 250;
                // four or more digits fail.
                ms = raw * (l == 1 ? 100 : l == 2 ? 10 : 1);
            }
        }
    }
    // Twelve-hour suffixes.
    sc.SkipBlanks();
    int ampm = 0;
    auto tryWord = [&](std::string_view w, int kind) {
        if (!w.empty() && StartsWithNoCase(sc.S, sc.Pos, w)) {
            sc.Pos += w.size();
            ampm = kind;
            return true;
        }
        return false;
    };
    // The settings' own words are tried before plain AM and PM, all ignoring case; empty settings
    // words are skipped.
    if (!(tryWord(fs.TimeAMString, 1) || tryWord(fs.TimePMString, 2) || tryWord("AM", 1) || tryWord("PM", 2))) {
        if (!hasMin) return false;
    }
    // With a suffix the hour must be 1 to 12: 12 AM becomes 0, 1 to 11 PM add 12, and 12 PM stays
    // 12, so "12:30 AM" is 0:30.
    if (ampm != 0) {
        if (h < 1 || h > 12) return false;
        if (ampm == 1 && h == 12)
            h = 0;
        else if (ampm == 2 && h < 12)
            h += 12;
    }
    return TryEncodeTime(h, m, s, ms, time);
}

// Scans the whole text with one scanner; value changes only when nothing is left over.
template <class Scan>
bool ScanWhole(std::string_view s, TDateTime& value, Scan&& scan) {
    TScanner sc{s};
    TDateTime v;
    if (!scan(sc, v) || !sc.AtEnd()) return false;
    value = v;
    return true;
}

}  // namespace

AnsiString FormatDateTime(std::string_view format, TDateTime value) {
    return FormatDateTime(format, value, FormatSettings());
}

AnsiString FormatDateTime(std::string_view format, TDateTime value, const TFormatSettings& fs) {
    AnsiString out;
    // An empty format means c, the short date plus the long time unless the time is midnight.
    FormatDateTimeTo(out, format.empty() ? std::string_view("c") : format, value, fs, 0);
    return out;
}

AnsiString DateToStr(TDateTime value) { return DateToStr(value, FormatSettings()); }
// ddddd is the short date format, tt the long time format and c both.
AnsiString DateToStr(TDateTime value, const TFormatSettings& fs) { return FormatDateTime("ddddd", value, fs); }
AnsiString TimeToStr(TDateTime value) { return TimeToStr(value, FormatSettings()); }
AnsiString TimeToStr(TDateTime value, const TFormatSettings& fs) { return FormatDateTime("tt", value, fs); }
AnsiString DateTimeToStr(TDateTime value) { return DateTimeToStr(value, FormatSettings()); }
AnsiString DateTimeToStr(TDateTime value, const TFormatSettings& fs) { return FormatDateTime("c", value, fs); }

bool TryStrToDate(std::string_view s, TDateTime& value) { return TryStrToDate(s, value, FormatSettings()); }
bool TryStrToDate(std::string_view s, TDateTime& value, const TFormatSettings& fs) {
    return ScanWhole(s, value, [&](TScanner& sc, TDateTime& d) { return ScanDate(sc, d, fs); });
}
TDateTime StrToDate(std::string_view s) { return StrToDate(s, FormatSettings()); }
TDateTime StrToDate(std::string_view s, const TFormatSettings& fs) {
    return ParseOrRaise<TDateTime>(s, kInvalidDate,
                                   [&](std::string_view t, TDateTime& r) { return TryStrToDate(t, r, fs); });
}
TDateTime StrToDateDef(std::string_view s, TDateTime def) {
    // Uses the default settings; no overload here takes others.
    return ParseOrDefault<TDateTime>(s, def, [](std::string_view t, TDateTime& r) { return TryStrToDate(t, r); });
}

bool TryStrToTime(std::string_view s, TDateTime& value) { return TryStrToTime(s, value, FormatSettings()); }
bool TryStrToTime(std::string_view s, TDateTime& value, const TFormatSettings& fs) {
    return ScanWhole(s, value, [&](TScanner& sc, TDateTime& t) { return ScanTime(sc, t, fs); });
}
TDateTime StrToTime(std::string_view s) { return StrToTime(s, FormatSettings()); }
TDateTime StrToTime(std::string_view s, const TFormatSettings& fs) {
    return ParseOrRaise<TDateTime>(s, kInvalidTime,
                                   [&](std::string_view t, TDateTime& r) { return TryStrToTime(t, r, fs); });
}
TDateTime StrToTimeDef(std::string_view s, TDateTime def) {
    return ParseOrDefault<TDateTime>(s, def, [](std::string_view t, TDateTime& r) { return TryStrToTime(t, r); });
}

bool TryStrToDateTime(std::string_view s, TDateTime& value) { return TryStrToDateTime(s, value, FormatSettings()); }
// Tries a date followed by nothing or by a time, on one scanner. When that fails, the whole text
// is read again as a time alone, so a plain time is accepted. value is written only on success.
bool TryStrToDateTime(std::string_view s, TDateTime& value, const TFormatSettings& fs) {
    {
        TScanner sc{s};
        TDateTime d, t;
        if (ScanDate(sc, d, fs)) {
            if (sc.AtEnd()) {
                value = d;
                return true;
            }
            if (ScanTime(sc, t, fs) && sc.AtEnd()) {
                value = ComposeDateTime(d, t);
                return true;
            }
        }
    }
    return ScanWhole(s, value, [&](TScanner& sc, TDateTime& t) { return ScanTime(sc, t, fs); });
}
TDateTime StrToDateTime(std::string_view s) { return StrToDateTime(s, FormatSettings()); }
TDateTime StrToDateTime(std::string_view s, const TFormatSettings& fs) {
    return ParseOrRaise<TDateTime>(s, kInvalidDateTime,
                                   [&](std::string_view t, TDateTime& r) { return TryStrToDateTime(t, r, fs); });
}
TDateTime StrToDateTimeDef(std::string_view s, TDateTime def) {
    return ParseOrDefault<TDateTime>(s, def, [](std::string_view t, TDateTime& r) { return TryStrToDateTime(t, r); });
}

}  // namespace rtl
