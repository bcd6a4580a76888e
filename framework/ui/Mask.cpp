/*
 * Parses an edit-mask string into one rule per text position. It then uses those rules to turn a
 * stored value into the edit text shown with literals and blanks and back again, to test single
 * characters, and to find the first incomplete position. TCustomMaskEdit keeps its window text in
 * that shape: typing, Backspace, Delete, cut, clear and paste each build a new edit text with
 * Accept, NextInput and Blanked and hand it to TextEdited. Text and SetText convert through TextOf
 * and EditTextOf. The text from entering the control is kept in FOldValue for Esc, and leaving the
 * control validates a modified text.
 */
#include "framework/ui/Mask.h"

#include <algorithm>

#include "framework/rtl/SysUtils.h"
#include "framework/rtl/Text.h"
#include "framework/ui/Clipbrd.h"

namespace ui {

namespace {
// Bytes from 0xC0 up count as letters without a further test; below that a character is a letter
// only when its upper and lower case forms differ, so digits and punctuation fail.
bool IsLetter(char C) {
    return static_cast<unsigned char>(C) >= 0xC0 || rtl::AnsiUpperChar(C) != rtl::AnsiLowerChar(C);
}
bool IsDigit(char C) { return C >= '0' && C <= '9'; }
}  // namespace

// ---------------------------------------------------------------------------------------------
// TEditMask

TEditMask::TEditMask(const AnsiString& Mask) {
    // The mask proper ends at the first separator that no '\' escapes.
    size_t i = 0;
    // The case rule in force, copied into every position parsed after it: '>' sets 1, '<' sets 2,
    // and the pairs "><" and "<>" both return to 0.
    int caseMode = 0;
    for (; i < Mask.size(); ++i) {
        const char c = Mask[i];
        if (c == MaskFieldSeparator) break;
        TMaskPosition p;
        p.CaseMode = caseMode;
        switch (c) {
            case '\\':
                if (i + 1 < Mask.size()) {
                    p.Literal = true;
                    p.Char = Mask[++i];
                    FPositions.push_back(p);
                }
                continue;
            // '!' takes no position, and one anywhere in the mask applies to all of it.
            case '!': FLeading = true; continue;
            case '>':
                if (i + 1 < Mask.size() && Mask[i + 1] == '<') {
                    caseMode = 0;
                    ++i;
                } else {
                    caseMode = 1;
                }
                continue;
            case '<':
                if (i + 1 < Mask.size() && Mask[i + 1] == '>') {
                    caseMode = 0;
                    ++i;
                } else {
                    caseMode = 2;
                }
                continue;
            case 'L':
            case 'A':
            case 'C':
            case '0':
                p.Char = c;
                p.Required = true;
                break;
            case 'l':
            case 'a':
            case 'c':
            case '9':
            case '#': p.Char = c; break;
            case '/':
                p.Literal = true;
                p.Char = rtl::FormatSettings().DateSeparator;
                break;
            case ':':
                p.Literal = true;
                p.Char = rtl::FormatSettings().TimeSeparator;
                break;
            case '_':
                p.Literal = true;
                p.Char = ' ';
                break;
            default:
                p.Literal = true;
                p.Char = c;
                break;
        }
        FPositions.push_back(p);
    }
    // Example: for "00:00;0;*" the loop stops at i = 5 and j = 7; the save field "0" makes FSave
    // false and FBlank becomes '*'. An empty save field, as in "00;;*", keeps literals saved, and
    // a missing blank field keeps DefaultBlank.
    if (i < Mask.size()) {
        const size_t j = Mask.find(MaskFieldSeparator, i + 1);
        const AnsiString save = Mask.substr(i + 1, j == AnsiString::npos ? AnsiString::npos : j - i - 1);
        FSave = save.empty() || save[0] != MaskNoSave;
        if (j != AnsiString::npos && j + 1 < Mask.size()) FBlank = Mask[j + 1];
    }
}

char TEditMask::Accept(int Pos, char C) const {
    if (Pos < 0 || Pos >= Length()) return 0;
    const TMaskPosition& p = FPositions[Pos];
    // A literal position takes only its own character, with no case rule applied.
    if (p.Literal) return C == p.Char ? C : 0;
    // Case is applied before the test, so under '>' a typed 'a' at an 'L' position comes back as
    // 'A'.
    if (p.CaseMode == 1)
        C = rtl::AnsiUpperChar(C);
    else if (p.CaseMode == 2)
        C = rtl::AnsiLowerChar(C);
    bool ok = false;
    switch (p.Char) {
        case 'L':
        case 'l': ok = IsLetter(C); break;
        case 'A':
        case 'a': ok = IsLetter(C) || IsDigit(C); break;
        case 'C':
        case 'c': ok = static_cast<unsigned char>(C) >= 32; break;
        case '0':
        case '9': ok = IsDigit(C); break;
        case '#': ok = IsDigit(C) || C == '+' || C == '-'; break;
    }
    return ok ? C : 0;
}

int TEditMask::NextInput(int Pos) const {
    for (int i = std::max(Pos, 0); i < Length(); ++i)
        if (!FPositions[i].Literal) return i;
    return -1;
}

int TEditMask::PrevInput(int Pos) const {
    // Searches strictly before Pos, clamped to the mask's end; for "00-00", PrevInput(3) skips the
    // literal at 2 and returns 1.
    for (int i = std::min(Pos, Length()) - 1; i >= 0; --i)
        if (!FPositions[i].Literal) return i;
    return -1;
}

AnsiString TEditMask::EditTextOf(const AnsiString& Value) const {
    AnsiString r(Length(), FBlank);
    auto put = [&](int i, char c) {
        // A space or the blank character in the value counts as empty, and a character the
        // position refuses also leaves the blank.
        const char a = c == ' ' || c == FBlank ? 0 : Accept(i, c);
        r[i] = a ? a : FBlank;
    };
    for (int i = 0; i < Length(); ++i)
        if (FPositions[i].Literal) r[i] = FPositions[i].Char;
    if (FSave) {
        // The value stands position by position, literals included.
        for (int i = 0; i < Length() && i < static_cast<int>(Value.size()); ++i)
            if (!FPositions[i].Literal) put(i, Value[i]);
        return r;
    }
    // Without saved literals the value holds input characters only; they fill the input positions
    // in order, and any beyond the last one are dropped.
    std::vector<int> inputs;
    for (int i = 0; i < Length(); ++i)
        if (!FPositions[i].Literal) inputs.push_back(i);
    const int n = static_cast<int>(inputs.size());
    const int count = std::min(n, static_cast<int>(Value.size()));
    // With '!' the value is right-aligned: for "!999;0" and value "5", n = 3, count = 1 and shift
    // = 2, so the edit text is "__5".
    const int shift = FLeading ? n - count : 0;
    for (int k = 0; k < count; ++k) put(inputs[k + shift], Value[k]);
    return r;
}

AnsiString TEditMask::TextOf(const AnsiString& EditText) const {
    AnsiString r;
    for (int i = 0; i < Length(); ++i) {
        const char c = i < static_cast<int>(EditText.size()) ? EditText[i] : FBlank;
        if (FPositions[i].Literal) {
            if (FSave) r += FPositions[i].Char;
        } else {
            r += c == FBlank ? ' ' : c;
        }
    }
    // Only the unsaved form is trimmed, of leading spaces with '!' and trailing ones otherwise, so
    // "_12" or "12_" under "999;0" both give "12"; spaces between typed characters stay.
    if (!FSave) {
        if (FLeading)
            r.erase(0, r.find_first_not_of(' ') == AnsiString::npos ? r.size() : r.find_first_not_of(' '));
        else
            r.erase(r.find_last_not_of(' ') + 1);
    }
    return r;
}

int TEditMask::FirstInvalid(const AnsiString& EditText) const {
    for (int i = 0; i < Length(); ++i) {
        const TMaskPosition& p = FPositions[i];
        if (p.Literal) continue;
        const char c = i < static_cast<int>(EditText.size()) ? EditText[i] : FBlank;
        if (c == FBlank || c == ' ') {
            if (p.Required) return i;
        } else if (Accept(i, c) != c) {
            return i;
        }
    }
    return -1;
}

AnsiString FormatMaskText(const AnsiString& EditMask, const AnsiString& Value) {
    const TEditMask m(EditMask);
    if (m.Empty()) return Value;
    AnsiString r = m.EditTextOf(Value);
    for (int i = 0; i < m.Length(); ++i)
        if (!m[i].Literal && r[i] == m.Blank()) r[i] = ' ';
    return r;
}

// ---------------------------------------------------------------------------------------------
// TCustomMaskEdit

TCustomMaskEdit::TCustomMaskEdit(TComponent* Owner) : TCustomEdit(Owner) {}
TCustomMaskEdit::~TCustomMaskEdit() = default;

void TCustomMaskEdit::SetEditMask(const AnsiString& Value) {
    if (Value == FEditMask) return;
    // The old value is read through Text before the mask changes, so it is in the old mask's saved
    // form and is then laid out by the new one.
    const AnsiString old = Text();
    FEditMask = Value;
    FMask = TEditMask(Value);
    if (IsMasked()) {
        TCustomEdit::SetMaxLength(FMask.Length());
        SetEditText(FMask.EditTextOf(old));
    } else {
        TCustomEdit::SetMaxLength(0);
        TControl::SetText(old);
    }
}

void TCustomMaskEdit::SetEditText(const AnsiString& Value) {
    if (!IsMasked()) {
        TControl::SetText(Value);
        return;
    }
    // Keep the text in the mask's shape whatever is written.
    AnsiString r(FMask.Length(), FMask.Blank());
    for (int i = 0; i < FMask.Length(); ++i) {
        if (FMask[i].Literal)
            r[i] = FMask[i].Char;
        else if (i < static_cast<int>(Value.size()) && Value[i] != FMask.Blank()) {
            const char a = Value[i] == ' ' ? 0 : FMask.Accept(i, Value[i]);
            if (a) r[i] = a;
        }
    }
    TControl::SetText(r);
    CheckCursor();
}

AnsiString TCustomMaskEdit::Text() const {
    if (!IsMasked()) return TControl::Text();
    return FMask.TextOf(TControl::Text());
}

void TCustomMaskEdit::SetText(const AnsiString& Value) {
    if (!IsMasked())
        TControl::SetText(Value);
    else
        SetEditText(FMask.EditTextOf(Value));
}

bool TCustomMaskEdit::EditCanModify() { return true; }

void TCustomMaskEdit::Reset() {
    // An unmodified text is left alone; otherwise the edit text saved on entering comes back and
    // the modified flag is cleared.
    if (Modified()) {
        SetEditText(FOldValue);
        SetModified(false);
    }
}

void TCustomMaskEdit::ValidateError() {
    MessageBeep();
    throw EDBEditError("Invalid input value");
}

void TCustomMaskEdit::ValidateEdit() {
    // An unmodified text is never checked, so a control left untouched passes even with required
    // positions blank.
    if (!IsMasked() || !Modified()) return;
    const int pos = FMask.FirstInvalid(FText);
    if (pos < 0) return;
    FocusToMend(pos, 0);
    ValidateError();
}

void TCustomMaskEdit::FocusToMend(int SelStart, int SelLength) {
    // FReEnter tells CMEnter that this focus is a return for mending, so FOldValue is not replaced
    // by the half-edited text.
    if (!Focused() && CanFocus()) {
        FReEnter = true;
        SetFocus();
    }
    SetSel(SelStart, SelStart + SelLength);
}

void TCustomMaskEdit::SetCursor(int Pos) {
    if (!IsMasked()) {
        SetSel(Pos, Pos);
        return;
    }
    // The caret never rests on a literal: it moves forward to the next input position, or to the
    // end of the text when none follows.
    int p = FMask.NextInput(Pos);
    if (p < 0) p = static_cast<int>(FText.size());
    SetSel(p, p);
}

void TCustomMaskEdit::CheckCursor() {
    if (IsMasked() && SelLength() == 0) SetCursor(FCaret);
}

AnsiString TCustomMaskEdit::Blanked(int From, int To) const {
    AnsiString t = FText;
    for (int i = std::max(From, 0); i < To && i < static_cast<int>(t.size()); ++i)
        if (!FMask[i].Literal) t[i] = FMask.Blank();
    return t;
}

void TCustomMaskEdit::KeyDown(uint16_t& Key, TShiftState Shift) {
    TCustomEdit::KeyDown(Key, Shift);
    if (!IsMasked() || Key == 0 || Shift.Contains(ssAlt)) return;
    if (Key == VK_DELETE && !Shift.Contains(ssShift)) {
        Key = 0;
        if (FReadOnly) {
            MessageBeep();
            return;
        }
        if (!EditCanModify()) return;
        const int s = SelStart();
        // Without a selection Delete blanks the one position at the caret; on a literal the text
        // stays the same and TextEdited is not called.
        const int e = SelLength() > 0 ? s + SelLength() : s + 1;
        const AnsiString t = Blanked(s, e);
        if (t != FText) TextEdited(t, s);
    }
}

void TCustomMaskEdit::KeyPress(char& Key) {
    TCustomEdit::KeyPress(Key);
    if (!IsMasked() || Key == 0 || Key == 3 || Key == 22 || Key == 24 || Key == 26) return;
    if (Key == '\x1B') {
        Reset();
        Key = 0;
        return;
    }
    if (Key == '\b') {
        Key = 0;
        if (FReadOnly) {
            MessageBeep();
            return;
        }
        if (!EditCanModify()) return;
        if (SelLength() > 0) {
            TextEdited(Blanked(SelStart(), SelStart() + SelLength()), SelStart());
            return;
        }
        // Without a selection Backspace blanks the nearest input position before the caret,
        // skipping literals: for "00-00" with the caret at 3 it blanks position 1 and puts the
        // caret there.
        const int p = FMask.PrevInput(FCaret);
        if (p < 0) return;
        TextEdited(Blanked(p, p + 1), p);
        return;
    }
    if (static_cast<unsigned char>(Key) < 32) return;
    const char typed = Key;
    Key = 0;
    if (FReadOnly) {
        MessageBeep();
        return;
    }
    if (!EditCanModify()) return;
    const int selStart = SelStart();
    AnsiString t = SelLength() > 0 ? Blanked(selStart, selStart + SelLength()) : FText;
    int p = FMask.NextInput(selStart);
    // A typed literal steps over the literal it matches.
    if (selStart < FMask.Length() && FMask[selStart].Literal && FMask[selStart].Char == typed && SelLength() == 0) {
        SetCursor(selStart + 1);
        return;
    }
    // The character goes to the first input position at or after the caret; for "00-00" with the
    // caret at 2, a typed '5' lands at 3 and the caret moves to 4. A refused character leaves the
    // text and any selection unchanged.
    const char a = p < 0 ? 0 : FMask.Accept(p, typed);
    if (!a) {
        MessageBeep();
        return;
    }
    t[p] = a;
    int next = FMask.NextInput(p + 1);
    if (next < 0) next = p + 1;
    TextEdited(t, next);
}

void TCustomMaskEdit::CMEnter(TCMEnter& Message) {
    if (IsMasked()) {
        // The base handling and FOldValue are skipped when the focus returns from FocusToMend, so
        // Esc still restores the text from before editing.
        if (!FReEnter) {
            FOldValue = FText;
            TCustomEdit::CMEnter(Message);
        }
        FReEnter = false;
        CheckCursor();
        return;
    }
    TCustomEdit::CMEnter(Message);
}

void TCustomMaskEdit::CMExit(TCMExit& Message) {
    if (IsMasked()) {
        // When the text is incomplete ValidateEdit throws, and the base CMExit below is then not
        // reached.
        ValidateEdit();
        CheckCursor();
    }
    TCustomEdit::CMExit(Message);
}

void TCustomMaskEdit::DoCut() {
    if (!IsMasked()) {
        TCustomEdit::DoCut();
        return;
    }
    if (SelLength() == 0) return;
    if (FReadOnly) {
        MessageBeep();
        return;
    }
    if (!EditCanModify()) return;
    DoCopy();
    TextEdited(Blanked(SelStart(), SelStart() + SelLength()), SelStart());
}

void TCustomMaskEdit::DoClear() {
    if (!IsMasked()) {
        TCustomEdit::DoClear();
        return;
    }
    if (SelLength() == 0 || FReadOnly || !EditCanModify()) return;
    TextEdited(Blanked(SelStart(), SelStart() + SelLength()), SelStart());
}

void TCustomMaskEdit::DoPaste() {
    if (!IsMasked()) {
        TCustomEdit::DoPaste();
        return;
    }
    if (FReadOnly) {
        MessageBeep();
        return;
    }
    AnsiString v;
    if (!ClipboardText(v)) {
        MessageBeep();
        return;
    }
    if (v.empty() || !EditCanModify()) return;
    AnsiString t = SelLength() > 0 ? Blanked(SelStart(), SelStart() + SelLength()) : FText;
    int pos = SelStart();
    // Pasted literals match the mask's literals; every other character takes the next input
    // position. Anything that does not fit refuses the whole paste.
    for (char c : v) {
        // A pasted literal is skipped only when it matches the literal at the current position;
        // for "00-00", pasting "12-34" or "1234" at 0 both fill all four digits.
        if (pos < FMask.Length() && FMask[pos].Literal && FMask[pos].Char == c) {
            ++pos;
            continue;
        }
        const int p = FMask.NextInput(pos);
        const char a = p < 0 ? 0 : FMask.Accept(p, c);
        // The new text is built in t and applied only at the end. A refused character, or more
        // characters than input positions, therefore leaves the control unchanged.
        if (!a) {
            MessageBeep();
            return;
        }
        t[p] = a;
        pos = p + 1;
    }
    const int next = FMask.NextInput(pos);
    TextEdited(t, next < 0 ? pos : next);
}

}  // namespace ui
