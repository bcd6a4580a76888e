/*
 * Handles provider-specific option lines of the form "Provider.Name=Value". TSpecificOptionsList
 * makes each stored line carry the provider prefix and raises when none can be found. TOption and
 * its integer, boolean and enumeration kinds convert text to and from Variant values. TOptionsList
 * owns the options, sorted by name, and ApplyOptions matches each option that applies to an object
 * with a line or its default, then sets it.
 */
#include <limits>

#include "data/components/UniConsts.h"
#include "data/components/UniProvider.h"
#include "framework/rtl/SysUtils.h"
#include "framework/rtl/Text.h"

namespace components {

// =============================================================================================
// Option lines of a component

bool TSpecificOptionsList::HasPrefix(const AnsiString& Line) {
    // A line has a prefix only when a point comes before the "=": "Ora.Direct=True" has one,
    // "Direct=1.5" has none.
    const size_t eq = Line.find('=');
    if (eq == AnsiString::npos) return false;
    const size_t dot = Line.find('.');
    return dot != AnsiString::npos && dot < eq;
}

AnsiString TSpecificOptionsList::Prefixed(const AnsiString& Line) const {
    // Empty and already prefixed lines pass unchanged; otherwise, for a provider named Ora,
    // "Direct=True" becomes "Ora.Direct=True".
    if (Line.empty() || HasPrefix(Line)) return Line;
    TUniProvider* provider = FGetProvider ? FGetProvider() : nullptr;
    // With no provider, the attempt to prefix raises instead of storing an unprefixed line.
    if (!provider) RaiseProviderNotRegistered({});
    return provider->ProviderName() + "." + Line;
}

void TSpecificOptionsList::CheckPrefixes(const rtl::TStrings* Lines) const {
    // One line that needs the provider is enough to learn whether there is one.
    for (int i = 0; i < Lines->Count(); ++i) {
        const AnsiString line = Lines->Strings(i);
        if (!line.empty() && !HasPrefix(line)) {
            (void)Prefixed(line);
            return;
        }
    }
}

void TSpecificOptionsList::SetText(const AnsiString& Value) {
    // The new text is checked on a scratch list before the list itself is touched.
    rtl::TOwnedPtr<rtl::TStringList> lines(rtl::Create<rtl::TStringList>());
    lines->SetText(Value);
    CheckPrefixes(lines.get());
    TStringList::SetText(Value);
}

void TSpecificOptionsList::Assign(rtl::TPersistent* Source) {
    // Assigning the list to itself skips the check; a source that is not a string list goes
    // straight to the base.
    if (auto* lines = dynamic_cast<rtl::TStrings*>(Source); lines && lines != this) CheckPrefixes(lines);
    TStringList::Assign(Source);
}

void TSpecificOptionsList::AddStrings(rtl::TStrings* Strings) {
    CheckPrefixes(Strings);
    TStringList::AddStrings(Strings);
}

void TSpecificOptionsList::InsertItem(int Index, const AnsiString& S, rtl::TObject* AObject) {
    TStringList::InsertItem(Index, Prefixed(S), AObject);
}

void TSpecificOptionsList::Put(int Index, const AnsiString& S) { TStringList::Put(Index, Prefixed(S)); }

int TSpecificOptionsList::FindOptionLine(const AnsiString& Name) const {
    int index = TStringList::IndexOfName(Name);
    // A plain name is also tried with the current provider's prefix, e.g. "Direct" finds
    // "Ora.Direct=...".
    if (index < 0 && Name.find('.') == AnsiString::npos && FGetProvider) {
        if (TUniProvider* provider = FGetProvider())
            index = TStringList::IndexOfName(provider->ProviderName() + "." + Name);
    }
    return index;
}

TSpecificOptionsHolder::TSpecificOptionsHolder(TGetProviderFunc GetProvider)
    : FValues(rtl::Create<TSpecificOptionsList>(std::move(GetProvider))) {
    // The handlers capture this, so the destructor clears them before the holder goes away.
    FValues->OnChanging = [this](rtl::TObject* Sender) { ValuesChanging(Sender); };
    FValues->OnChange = [this](rtl::TObject* Sender) { ValuesChanged(Sender); };
}

TSpecificOptionsHolder::~TSpecificOptionsHolder() {
    FValues->OnChanging = nullptr;
    FValues->OnChange = nullptr;
}

// =============================================================================================
// Options

TOption::TOption(AnsiString Name, Variant DefaultValue, std::vector<const rtl::ClassRef*> Classes, int PropertyId)
    : FName(std::move(Name)),
      FDefaultValue(std::move(DefaultValue)),
      FClasses(std::move(Classes)),
      FPropertyId(PropertyId) {}

AnsiString TOption::ValueToText(const Variant& Value) const { return rtl::VarToStr(Value); }

void TOption::CheckText(const AnsiString& Text) const {
    // The message carries the rejected text and the option's name.
    if (!IsValidText(Text)) throw rtl::Exception(SInvalidValue + Text + SForOption + FName);
}

void TOption::GetValuesList(rtl::TStrings* List) {
    // A handler set on the option replaces the type's own list of values.
    if (OnGetValuesList)
        OnGetValuesList(this, List);
    else
        DefaultValuesList(List);
}

bool TOption::AppliesTo(const rtl::TObject* Obj) const {
    // Only an exact class match counts; subclasses of a listed class are not covered.
    const rtl::ClassRef* cls = Obj->ClassType();
    for (const rtl::ClassRef* c : FClasses)
        if (c == cls) return true;
    return false;
}

namespace {
// The integer option parser's "not a number" mark; an option line holding it stays refused, so a
// stored line never changes meaning.
constexpr int32_t InvalidInteger = -std::numeric_limits<int32_t>::max();
}  // namespace

AnsiString TIntegerOption::ValueToText(const Variant& Value) const { return rtl::IntToStr(Value.AsInteger()); }

Variant TIntegerOption::TextToValue(const AnsiString& Text) const {
    int32_t value = 0;
    // Parse failure goes through CheckText, which raises because the text is invalid; surrounding
    // blanks are ignored.
    if (!rtl::TryStrToInt(rtl::Trim(Text), value)) CheckText(Text);
    return Variant(value);
}

bool TIntegerOption::IsValidText(const AnsiString& Text) const {
    int32_t value = 0;
    return rtl::TryStrToInt(rtl::Trim(Text), value) && value != InvalidInteger;
}

void TBooleanOption::DefaultValuesList(rtl::TStrings* List) const {
    List->Add("False");
    List->Add("True");
}

AnsiString TBooleanOption::ValueToText(const Variant& Value) const { return Value.AsBoolean() ? "True" : "False"; }

Variant TBooleanOption::TextToValue(const AnsiString& Text) const {
    // Any text other than "True", case-insensitively, gives false, so callers check it first as
    // ApplyOptions does.
    return Variant(rtl::SameText(rtl::Trim(Text), "True"));
}

bool TBooleanOption::IsValidText(const AnsiString& Text) const {
    const AnsiString t = rtl::Trim(Text);
    return rtl::SameText(t, "True") || rtl::SameText(t, "False");
}

TEnumeratorOption::TEnumeratorOption(AnsiString Name, Variant DefaultValue, std::vector<const rtl::ClassRef*> Classes,
                                     int PropertyId, AnsiString TypeName, std::vector<AnsiString> ValueNames,
                                     int MinValue)
    : TOption(std::move(Name), std::move(DefaultValue), std::move(Classes), PropertyId),
      FTypeName(std::move(TypeName)),
      FValueNames(std::move(ValueNames)),
      FMinValue(MinValue),
      FMaxValue(MinValue + static_cast<int>(FValueNames.size()) - 1),
      FUnderscore(!FTypeName.empty() && FTypeName[0] == '_') {
    // The 0..255 range lets TextToValue store the ordinal in an unsigned char.
    if (FMinValue < 0 || FMaxValue > 255) rtl::AssertFail("Assertion failure", UniProviderUnit, 0);
}

int TEnumeratorOption::Lookup(const AnsiString& Text) const {
    AnsiString t = rtl::Trim(Text);
    // With a type name starting with an underscore, the stored names carry one too, so the text
    // gets it before comparing and shown names drop their first character.
    if (FUnderscore) t = "_" + t;
    for (size_t i = 0; i < FValueNames.size(); ++i)
        if (rtl::SameText(FValueNames[i], t)) return FMinValue + static_cast<int>(i);
    return -1;
}

void TEnumeratorOption::DefaultValuesList(rtl::TStrings* List) const {
    for (const AnsiString& name : FValueNames) List->Add(FUnderscore ? name.substr(1) : name);
}

AnsiString TEnumeratorOption::ValueToText(const Variant& Value) const {
    const int ordinal = Value.AsInteger();
    // An ordinal outside the names is written as its number.
    if (ordinal < FMinValue || ordinal > FMaxValue) return rtl::IntToStr(ordinal);
    const AnsiString& name = FValueNames[static_cast<size_t>(ordinal - FMinValue)];
    return FUnderscore ? name.substr(1) : name;
}

Variant TEnumeratorOption::TextToValue(const AnsiString& Text) const {
    const int ordinal = Lookup(Text);
    if (ordinal < 0) CheckText(Text);
    return Variant(static_cast<unsigned char>(ordinal));
}

bool TEnumeratorOption::IsValidText(const AnsiString& Text) const { return Lookup(Text) >= 0; }

// =============================================================================================
// Option lists

TOptionsList::TOptionsList(AnsiString ProviderName) : FProviderName(std::move(ProviderName)) {
    SetSorted(true);
    // Sorted order lets FindOption search by name; duplicates are accepted, so two options may
    // share a name.
    SetDuplicates(rtl::dupAccept);
}

TOptionsList::~TOptionsList() { TOptionsList::Clear(); }

void TOptionsList::Clear() {
    // The list owns its option objects and frees each one before dropping the entries.
    for (int i = 0; i < Count(); ++i) rtl::TObject::Free(Objects(i));
    TStringList::Clear();
}

void TOptionsList::Delete(int Index) {
    rtl::TObject* obj = Objects(Index);
    // The object is taken before the entry goes and freed only after it.
    TStringList::Delete(Index);
    rtl::TObject::Free(obj);
}

void TOptionsList::AddOption(rtl::TOwnedPtr<TOption> Option) {
    AddObject(Option->OptionName(), Option.get());
    (void)Option.release();
}

TOption* TOptionsList::FindOption(const AnsiString& Name) const {
    int index = -1;
    return Find(Name, index) ? Option(index) : nullptr;
}

TOptionLine TOptionsList::SplitOptionLine(const AnsiString& Line) {
    TOptionLine result;
    const size_t e = Line.find('=');
    size_t d = Line.find('.');
    // A line without "=" gives empty fields, which ApplyOptions skips because the name is empty.
    if (e == AnsiString::npos) return result;
    // A point after the "=" belongs to the value.
    if (d != AnsiString::npos && d > e) d = AnsiString::npos;
    if (d != AnsiString::npos) {
        // "Ora.Direct=True" splits into prefix "Ora", name "Direct", value "True".
        result.Prefix = Line.substr(0, d);
        result.Name = Line.substr(d + 1, e - d - 1);
    } else {
        result.Name = Line.substr(0, e);
    }
    result.Value = Line.substr(e + 1);
    return result;
}

void TOptionsList::ApplyOptions(rtl::TStrings* Lines, rtl::TObject* Obj, const TSetPropFunc& SetProp) {
    std::vector<TOptionLine> parsed;
    const int lineCount = Lines ? Lines->Count() : 0;
    parsed.reserve(static_cast<size_t>(lineCount));
    for (int i = 0; i < lineCount; ++i) parsed.push_back(SplitOptionLine(Lines->Strings(i)));

    for (int i = 0; i < Count(); ++i) {
        TOption* option = Option(i);
        // Every option for the object's class is set, so one that no line names gets its default.
        if (!option->AppliesTo(Obj)) continue;
        const TOptionLine* match = nullptr;
        for (const TOptionLine& line : parsed) {
            if (line.Name.empty()) continue;
            // Lines for other providers are ignored; an unprefixed line counts for any provider,
            // and the first match wins.
            if (!line.Prefix.empty() && !rtl::AnsiSameText(line.Prefix, FProviderName)) continue;
            if (!rtl::AnsiSameText(line.Name, option->OptionName())) continue;
            match = &line;
            break;
        }
        Variant value;
        if (match) {
            // Invalid text raises here, after options earlier in sorted order have already been
            // set.
            option->CheckText(match->Value);
            value = option->TextToValue(match->Value);
        } else {
            value = option->DefaultValue();
        }
        // An option's own setter replaces the property operation passed in.
        if (option->OnSetValue)
            option->OnSetValue(Obj, value);
        else
            SetProp(option->PropertyId(), value);
    }
}

}  // namespace components
