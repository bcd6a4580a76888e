// Macros: named pieces of text that stand in SQL as MacroChar followed by a name.
#include <algorithm>
#include <string>
#include <vector>

#include "data/access/DBAccess_Params.h"
#include "data/store/DAConsts.h"
#include "framework/rtl/Streams.h"
#include "framework/rtl/SysUtils.h"
#include "framework/rtl/Text.h"

namespace daccess {

using namespace store;

// A single global marker shared by scanning, expansion and owner notification; changing it changes
// what all macro sets recognise.
char MacroChar = '&';

// ---------------------------------------------------------------------------------------------
// TMacro

TMacros* TMacro::Macros() const { return dynamic_cast<TMacros*>(Collection()); }

// Equal values return early, so the owner is told only about real changes.
void TMacro::SetValue(const AnsiString& Value) {
    if (Value == FValue) return;
    FValue = Value;
    if (TMacros* macros = Macros()) macros->NotifyOwner(this);
}

void TMacro::SetActive(bool Value) {
    if (Value == FActive) return;
    FActive = Value;
    if (TMacros* macros = Macros()) macros->NotifyOwner(this);
}

// Unnamed macros show the collection item's default display name.
AnsiString TMacro::DisplayName() const { return FName.empty() ? TCollectionItem::DisplayName() : FName; }

// The name is copied directly. Value and active go through their setters, so the owner is notified
// only when they differ.
void TMacro::Assign(rtl::TPersistent* Source) {
    if (auto* src = dynamic_cast<TMacro*>(Source)) {
        FName = src->FName;
        SetValue(src->FValue);
        SetActive(src->FActive);
        return;
    }
    TCollectionItem::Assign(Source);
}

// Names are compared with case here, unlike FindMacro, so sets that differ only in spelling count
// as unequal.
bool TMacro::IsEqual(const TMacro* Other) const {
    return Other && FName == Other->FName && FValue == Other->FValue && FActive == Other->FActive;
}

// ---------------------------------------------------------------------------------------------
// Finding references

namespace {

struct TMacroLexem {
    int64_t Start;  // 0-based source range
    int64_t End;
    bool IsReference;
    AnsiString Name;  // of a reference
};

// Splits SQL into lexemes, with blanks and comments kept so that the text can be rebuilt, and marks
// the macro references. A macro character followed by something that is no name stays text
// together with that lexeme.
std::vector<TMacroLexem> ReadMacroLexems(const AnsiString& SQL, const TParserClass& ParserClass) {
    // Blanks, comments and quotes are kept, and case is left as written, so the lexeme ranges
    // reproduce the source text exactly.
    rtl::TOwnedPtr<TParser> parser(ParserClass.Create(SQL));
    parser->SetSkipBlanks(false);
    parser->SetSkipComments(false);
    parser->SetUpperCaseKeywords(false);
    parser->SetKeepStringQuotes(true);
    auto* sqlParser = dynamic_cast<TSQLParser*>(parser.get());

    std::vector<TMacroLexem> result;
    AnsiString lexem;
    int64_t start = parser->CurrentPos();
    for (;;) {
        const int code = parser->GetNext(lexem);
        if (code == lcEnd) break;
        const int64_t afterMacro = parser->CurrentPos();
        // A SQL parser decides which lexeme codes are not strings; any other parser treats
        // everything except lcString as non-string.
        const bool nonString = sqlParser ? sqlParser->IsNonStringLexeme(code) : code != lcString;
        // The macro character counts only as a lexeme of its own, outside strings, blanks and
        // comments.
        const bool isMacroChar =
            nonString && code != lcBlank && code != lcComment && lexem.size() == 1 && lexem[0] == MacroChar;
        if (!isMacroChar) {
            result.push_back({start, afterMacro, false, {}});
            start = afterMacro;
            continue;
        }
        // A macro character at the very end of the text stays plain text.
        const int next = parser->GetNext(lexem);
        if (next == lcEnd) {
            result.push_back({start, afterMacro, false, {}});
            break;
        }
        const int64_t end = parser->CurrentPos();
        // Identifiers and codes of 100 and above count as names. For example, "FROM &tbl" gives
        // the text lexemes, then one reference covering "&tbl" named "tbl". "& 1" gives a text
        // range "& ", and then "1".
        if (next == lcIdent || next >= 100)
            result.push_back({start, end, true, lexem});
        else
            result.push_back({start, end, false, {}});
        start = end;
    }
    return result;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TMacros

TMacro* TMacros::FindMacro(const AnsiString& Name) const {
    // Matching ignores case, and the first match wins.
    for (int i = 0; i < Count(); ++i) {
        TMacro* macro = Items(i);
        if (rtl::AnsiSameText(macro->Name(), Name)) return macro;
    }
    return nullptr;
}

// A missing name raises a database error that names the owner component when the owner is one.
TMacro* TMacros::MacroByName(const AnsiString& Name) const {
    TMacro* macro = FindMacro(Name);
    if (!macro) {
        db::DatabaseError(rtl::Format(SMacroNotFound, {Name}), dynamic_cast<rtl::TComponent*>(FOwner));
    }
    return macro;
}

// Order matters: the same macros in a different order are unequal.
bool TMacros::IsEqual(const TMacros* Other) const {
    if (Other == this) return true;
    if (!Other || Other->Count() != Count()) return false;
    for (int i = 0; i < Count(); ++i)
        if (!Items(i)->IsEqual(Other->Items(i))) return false;
    return true;
}

// An inactive macro expands to empty text.
AnsiString TMacros::MacroText(TMacro* Macro) { return Macro->Active() ? Macro->Value() : AnsiString(); }

void TMacros::Scan(const AnsiString& SQL) { Scan(std::vector<AnsiString>{SQL}); }

// With no macro character in any text, the set is emptied. Otherwise a scratch set is built in
// order of first reference. Repeats are skipped without regard to case, and existing macros carry
// their value and active state over. Macros no longer referenced drop out.
void TMacros::Scan(const std::vector<AnsiString>& Texts) {
    if (std::none_of(Texts.begin(), Texts.end(),
                     [](const AnsiString& t) { return t.find(MacroChar) != AnsiString::npos; })) {
        Clear();
        return;
    }
    rtl::TOwnedPtr<TMacros> scratch(rtl::Create<TMacros>(nullptr));
    scratch->SetParserClass(*FParserClass);
    for (const AnsiString& text : Texts) {
        if (text.find(MacroChar) == AnsiString::npos) continue;
        for (const TMacroLexem& l : ReadMacroLexems(text, *FParserClass)) {
            if (!l.IsReference || scratch->FindMacro(l.Name)) continue;
            auto* macro = static_cast<TMacro*>(scratch->Add());
            if (TMacro* existing = FindMacro(l.Name))
                macro->Assign(existing);
            else
                macro->SetName(l.Name);
        }
    }
    // Assigning only on a real difference avoids notifying the owner when a rescan finds the same
    // macros.
    if (!IsEqual(scratch.get())) Assign(scratch.get());
}

// Text lexemes are copied by range, and each reference is replaced by its macro's text. A
// reference to an unknown macro emits nothing. For example, "WHERE &c" with c active and valued
// "x=1" gives "WHERE x=1".
void TMacros::Expand(AnsiString& SQL) {
    if (SQL.find(MacroChar) == AnsiString::npos) return;
    AnsiString result;
    result.reserve(SQL.size());
    for (const TMacroLexem& l : ReadMacroLexems(SQL, *FParserClass)) {
        if (!l.IsReference) {
            result.append(SQL, static_cast<size_t>(l.Start), static_cast<size_t>(l.End - l.Start));
            continue;
        }
        if (TMacro* macro = FindMacro(l.Name)) result += MacroText(macro);
    }
    SQL = std::move(result);
}

void TMacros::NotifyOwner(TMacro* Item) {
    // Notifications are held back during BeginUpdate/EndUpdate and when there is no owner.
    if (UpdateCount() > 0 || !FOwner) return;
    auto* owner = dynamic_cast<IMacrosOwner*>(FOwner);
    if (!owner) return;
    // A change to one macro while the owner is active reaches the owner only if that macro is
    // referenced in its SQL. Whole-collection changes, where Item is null, always notify.
    if (Item && owner->MacrosOwnerActive()) {
        // Without regard to case, as references are matched: a macro keeps the spelling it was
        // first written with while the text may spell it otherwise.
        const AnsiString reference = rtl::AnsiUpperCase(AnsiString(1, MacroChar) + Item->Name());
        if (rtl::AnsiUpperCase(owner->MacrosOwnerSQLText()).find(reference) == AnsiString::npos) return;
    }
    owner->MacrosChanged();
}

void TMacros::Update(rtl::TCollectionItem* Item) {
    TCollection::Update(Item);
    NotifyOwner(dynamic_cast<TMacro*>(Item));
}

// The collection must already hold the macros. Count() entries are read and each name is looked up
// with MacroByName, which raises for a stored name not present.
void TMacros::ReadBinaryData(rtl::TStream* Stream) {
    auto readByte = [Stream]() {
        uint8_t b = 0;
        Stream->ReadBuffer(&b, 1);
        return b;
    };
    auto readText = [Stream](size_t length) {
        AnsiString s(length, '\0');
        if (length) Stream->ReadBuffer(s.data(), static_cast<int64_t>(length));
        return s;
    };
    constexpr uint8_t withActive = 100;
    // When the first byte equals withActive, one more byte follows and each entry ends with two
    // more bytes, the second being the active flag. Otherwise the first byte is simply consumed.
    const bool hasActive = readByte() == withActive;
    if (hasActive) readByte();
    const int count = Count();
    for (int i = 0; i < count; ++i) {
        // The name length is one byte, so names are at most 255 characters, while the value length
        // is a raw two-byte count.
        const AnsiString name = readText(readByte());
        uint16_t valueLength = 0;
        Stream->ReadBuffer(&valueLength, 2);
        // The whole stored value is read, however long.
        const AnsiString value = readText(valueLength);
        bool active = true;
        if (hasActive) {
            readByte();
            active = readByte() != 0;
        }
        TMacro* macro = MacroByName(name);
        macro->SetValue(value);
        if (hasActive) macro->SetActive(active);
    }
}

}  // namespace daccess
