/*
 * Expands the escape syntax of universal SQL text into one dialect: TUniSqlFormatter runs a lexer
 * over the text and copies lexemes to a result, replacing {fn}, {date}, {time}, {timestamp} and
 * macro braces and dropping branches of {if}/{else}/{endif}. Templates come from the FFunctions
 * table, and macros from FMacroNames/FMacroValues plus FPredefinedMacros. Macro text is expanded
 * again, and FMacroDepth bounds that recursion. TUniMacros holds connection macros with optional
 * conditions, and PrepareMacroLists turns them into the name and value lists the formatter reads,
 * so SetMacroLists must happen before any expansion.
 */
#include <algorithm>
#include <cstring>

#include "data/components/UniConsts.h"
#include "data/components/UniProvider.h"
#include "framework/rtl/Ownership.h"
#include "framework/rtl/SysUtils.h"
#include "framework/rtl/Text.h"

namespace components {

namespace {

using store::lcBlank;
using store::lcComment;
using store::lcEnd;
using store::lcIdent;

// An identifier, or a keyword of the lexer (a positive code spelled as a word).
bool IsNameLexeme(store::TParser* Lexer, int Code, const AnsiString& Lexem) {
    if (Code == lcIdent) return true;
    // A keyword counts as a name only when its text starts with a letter, so a positive code for
    // punctuation is refused.
    return Code > 0 && !Lexem.empty() && Lexer->IsAlpha(Lexem[0]);
}

// The table entry's text for the name, case-insensitively; false when there is none.
bool LookupValue(const rtl::TStrings* Table, const AnsiString& Name, AnsiString& Value) {
    // A null table means no templates or macros of that kind, so every lookup misses.
    if (!Table) return false;
    const int index = Table->IndexOfName(Name);
    if (index < 0) return false;
    Value = Table->ValueFromIndex(index);
    return true;
}

// One open {if}: whether its branch is taken now, and whether {else} has flipped it, so a second
// {else} is refused.
struct TCondLevel {
    bool Value;
    bool ElseSeen;
};

}  // namespace

TUniSqlFormatter* TUniSqlFormatterClass::Create() const { rtl::AbstractError(); }

TUniSqlFormatter::TUniSqlFormatter() : FParserClass(&store::TSQLParser::StaticClass()) {}

TUniSqlFormatter::~TUniSqlFormatter() = default;

void TUniSqlFormatter::UnknownFunction(const AnsiString& Name, const std::vector<AnsiString>& /*Args*/,
                                       AnsiString& /*Result*/) {
    throw rtl::Exception(rtl::Format(SUnknownFunction, {Name}));
}

store::TParser* TUniSqlFormatter::CreateLexer(const AnsiString& Text) const {
    store::TParser* lexer = FParserClass->Create(Text);
    // Blanks and comments must come through as lexemes, or the output would lose the spacing and
    // comments of the input.
    lexer->SetSkipBlanks(false);
    lexer->SetSkipComments(false);
    lexer->SetKeepStringQuotes(true);
    // Keywords must reach the output as they were written.
    lexer->SetUpperCaseKeywords(false);
    return lexer;
}

void TUniSqlFormatter::Expand(AnsiString& Text) {
    rtl::TOwnedPtr<store::TParser> lexer(CreateLexer(Text));
    AnsiString result;
    ExpandUntil(lexer.get(), nullptr, result);
    // Text is replaced only after the whole expansion succeeds, so a raise leaves the caller's
    // text unchanged.
    Text = std::move(result);
}

// Copies lexemes into Result up to Terminator (or the end), replacing {fn ...}, {date ...},
// {time ...}, {timestamp ...} and macros by their text and dropping what a false {if} leaves out;
// "quoted" names get the dialect's quotes and line comments become block comments. An {if} left
// open, or an {else} or {endif} without one, raises.
void TUniSqlFormatter::ExpandUntil(store::TParser* Lexer, const char* Terminator, AnsiString& Result) {
    // Result is emptied first, so a body string passed in by a recursive call starts clean.
    Result.clear();
    std::vector<TCondLevel> stack;
    bool active = true;
    // Text is kept only when every level on the stack is true, e.g. {if A}{if B} with A false
    // stays dropped even after the inner {else}.
    auto recompute = [&] {
        active = true;
        for (const TCondLevel& level : stack) active = active && level.Value;
    };

    AnsiString lexem;
    for (;;) {
        const int code = Lexer->GetNext(lexem);
        if (code == lcEnd) break;
        // Only the recursive call reading a body passes "}", so at top level a stray "}" is copied
        // like any other lexeme.
        if (Terminator && lexem == Terminator) break;

        if (lexem == "{") {
            AnsiString name;
            const int nameCode = Lexer->GetNext(name);
            if (!IsNameLexeme(Lexer, nameCode, name)) throw rtl::Exception(SEmptyMacroOrFunctionName);
            AnsiString next;
            const int nextCode = Lexer->GetNext(next);
            AnsiString body;
            // A blank after the name starts a body, which is expanded by itself up to its "}";
            // {if} nesting inside it must close there because that call has its own stack.
            if (nextCode == lcBlank)
                ExpandUntil(Lexer, "}", body);
            else if (next != "}")
                throw rtl::Exception(SUnexpectedChar);

            // The body is read and expanded before the word is tested, even inside a false {if},
            // so errors in it still raise.
            const AnsiString word = rtl::LowerCase(name);
            if (word == "if") {
                // An {if} with an empty body counts as true; otherwise the condition is whether
                // the macro name is defined.
                stack.push_back({IsConditionDefined(body), false});
                recompute();
            } else if (word == "else") {
                if (stack.empty() || stack.back().ElseSeen) throw rtl::Exception(SUnexpectedElse);
                stack.back().ElseSeen = true;
                stack.back().Value = !stack.back().Value;
                recompute();
            } else if (word == "endif") {
                if (stack.empty()) throw rtl::Exception(SUnexpectedEndif);
                stack.pop_back();
                recompute();
            } else if (active) {
                if (word == "fn")
                    Result += TranslateFunction(body);
                else if (word == "date")
                    Result += DateLiteral(body);
                else if (word == "time")
                    Result += TimeLiteral(body);
                else if (word == "timestamp")
                    Result += TimestampLiteral(body);
                else
                    Result += ExpandMacro(name, body);
            }
            continue;
        }

        if (!active) continue;
        // A size over one keeps a lone quote character from being taken as a quoted name; e.g.
        // "Col" becomes Col between the dialect's quotes.
        if (code == lcIdent && lexem.size() > 1 && lexem.front() == '"' && lexem.back() == '"') {
            Result += LeftQuote();
            Result.append(lexem, 1, lexem.size() - 2);
            Result += RightQuote();
        } else if (code == lcComment && lexem.starts_with("--") && lexem.find("*/") == AnsiString::npos) {
            // A line comment would swallow whatever follows once the text is joined on one line.
            Result += "/*";
            Result.append(lexem, 2);
            Result += "*/";
        } else {
            Result += lexem;
        }
    }
    if (!stack.empty()) throw rtl::Exception(SNotCompletedIF);
}

// Body is "name" or "name(arg, ...)": the provider's template for the name with up to three arguments
// put in as written (nested brackets and quotes kept), or what UnknownFunction makes of it. Raises on
// an empty name, unbalanced brackets, text after the call or too many arguments.
AnsiString TUniSqlFormatter::TranslateFunction(const AnsiString& Body) {
    rtl::TOwnedPtr<store::TParser> lexer(FParserClass->Create(Body));
    // Blanks are skipped here, so CurrentPos is used to cut the arguments out of Body with their
    // spacing intact.
    lexer->SetSkipBlanks(true);
    lexer->SetSkipComments(false);
    lexer->SetKeepStringQuotes(true);
    lexer->SetUpperCaseKeywords(false);

    AnsiString name;
    int code = lexer->GetNext(name);
    if (!IsNameLexeme(lexer.get(), code, name)) throw rtl::Exception(SEmptyFunctionName);

    std::vector<AnsiString> args;
    AnsiString lexem;
    code = lexer->GetNext(lexem);
    if (code != lcEnd) {
        if (lexem != "(") throw rtl::Exception(SUnexpectedChar);
        int64_t argStart = lexer->CurrentPos();
        int depth = 0;
        bool closed = false;
        for (;;) {
            code = lexer->GetNext(lexem);
            if (code == lcEnd) break;
            // Nothing may follow the call's closing bracket.
            if (closed) throw rtl::Exception(SInvalidBracketCount);
            if (lexem == "(") {
                ++depth;
            } else if (lexem == ")" || lexem == ",") {
                // Only separators at the call's own level split arguments. For "F(a, g(b,c))" the
                // arguments are "a" and " g(b,c)"; "F()" gives one empty argument.
                if (depth == 0) {
                    // Blanks the lexer skipped before the separator belong to the argument.
                    const int64_t pos = lexer->CurrentPos() - static_cast<int64_t>(lexem.size());
                    args.push_back(Body.substr(static_cast<size_t>(argStart), static_cast<size_t>(pos - argStart)));
                    argStart = lexer->CurrentPos();
                    if (lexem == ")") closed = true;
                } else if (lexem == ")") {
                    --depth;
                }
            }
        }
        if (!closed) throw rtl::Exception(SInvalidBracketCount);
    }

    AnsiString templ;
    // UnknownFunction gets the name and parsed arguments; this class's version raises
    // SUnknownFunction.
    if (!LookupValue(FFunctions, name, templ)) {
        AnsiString result;
        UnknownFunction(name, args, result);
        return result;
    }
    switch (args.size()) {
        case 0: return templ;
        case 1: return rtl::Format(templ, {args[0]});
        case 2: return rtl::Format(templ, {args[0], args[1]});
        case 3: return rtl::Format(templ, {args[0], args[1], args[2]});
        default: throw rtl::Exception(rtl::Format(SWrongArgCnt, {name}));
    }
}

AnsiString TUniSqlFormatter::Literal(const AnsiString& Body, const char* TemplateName, const char* Message,
                                     int Line) const {
    const AnsiString text = rtl::Trim(Body);
    // The trimmed body must be a single-quoted string; the quotes are kept and passed to the
    // template with the text.
    if (text.size() <= 1 || text.front() != '\'' || text.back() != '\'') throw rtl::Exception(Message);
    AnsiString templ;
    // The three literal templates are expected in FFunctions, so a missing one is an assertion
    // failure rather than a user error.
    if (!LookupValue(FFunctions, TemplateName, templ)) rtl::AssertFail("Assertion failure", UniProviderUnit, Line);
    return rtl::Format(templ, {text});
}

AnsiString TUniSqlFormatter::DateLiteral(const AnsiString& Body) const {
    return Literal(Body, "__DATE_LITERAL", SWrongDate, 1127);
}

AnsiString TUniSqlFormatter::TimeLiteral(const AnsiString& Body) const {
    return Literal(Body, "__TIME_LITERAL", SWrongTime, 1144);
}

AnsiString TUniSqlFormatter::TimestampLiteral(const AnsiString& Body) const {
    return Literal(Body, "__DATE_TIME_LITERAL", SWrongTimestamp, 1161);
}

int TUniSqlFormatter::MacroCount() const {
    // Either list may be absent; the sum is the bound the cyclic-macro check in ExpandMacro uses.
    return (FMacroNames ? FMacroNames->Count() : 0) + (FPredefinedMacros ? FPredefinedMacros->Count() : 0);
}

AnsiString TUniSqlFormatter::ExpandMacro(const AnsiString& Name, const AnsiString& Body) {
    // Names are compared upper-cased and trimmed, so the macro lists are expected to hold
    // upper-case names.
    const AnsiString key = rtl::UpperCase(rtl::Trim(Name));
    // A body is appended after one blank, e.g. {M x} with M = "foo" gives "foo x", which is then
    // expanded again.
    const AnsiString suffix = Body.empty() ? AnsiString() : " " + Body;
    AnsiString result;
    const int index = FMacroNames ? FMacroNames->IndexOf(key) : -1;
    // User macros win over predefined ones of the same name; an unknown macro yields empty text
    // without raising.
    if (index >= 0 && FMacroValues && index < FMacroValues->Count())
        result = FMacroValues->Strings(index) + suffix;
    else if (AnsiString value; LookupValue(FPredefinedMacros, key, value))
        result = value + suffix;
    else
        return {};

    // A chain deeper than the number of macros must have met one of them twice.
    if (FMacroDepth >= MacroCount()) throw rtl::Exception(rtl::Format(SCyclicMacros, {key}));
    if (FMacroDepth >= MaxMacroDepth) throw rtl::Exception(rtl::Format(SMacrosTooDeep, {key}));
    ++FMacroDepth;
    // The depth is restored even when the nested expansion raises, so a later Expand starts from
    // the right level.
    rtl::TryFinally([&] { Expand(result); }, [&] { --FMacroDepth; });
    return result;
}

bool TUniSqlFormatter::IsConditionDefined(const AnsiString& Text) const {
    const AnsiString name = rtl::UpperCase(rtl::Trim(Text));
    if (name.empty()) return true;
    return IsMacroDefined(name);
}

bool TUniSqlFormatter::IsMacroDefined(const AnsiString& Name) const {
    // User macro names are matched as whole strings, predefined ones as the name part of
    // "NAME=value" lines.
    if (FMacroNames && FMacroNames->IndexOf(Name) >= 0) return true;
    return FPredefinedMacros && FPredefinedMacros->IndexOfName(Name) >= 0;
}

}  // namespace components

namespace components {

// =============================================================================================
// Connection macros

void TUniMacro::SetName(const AnsiString& Value) {
    FName = Value;
    // Each setter reports the change, which reaches TUniMacros::Update and from there
    // OnMacrosChanged.
    Changed(false);
}

void TUniMacro::SetValue(const AnsiString& Value) {
    FValue = Value;
    Changed(false);
}

void TUniMacro::SetCondition(const AnsiString& Value) {
    FCondition = Value;
    Changed(false);
}

void TUniMacro::Assign(rtl::TPersistent* Source) {
    // All three fields are copied before a single change notice; any other source goes to the
    // collection item's own Assign.
    if (auto* src = dynamic_cast<TUniMacro*>(Source)) {
        FName = src->FName;
        FValue = src->FValue;
        FCondition = src->FCondition;
        Changed(false);
        return;
    }
    TCollectionItem::Assign(Source);
}

TUniMacro* TUniMacros::Add(const AnsiString& Name, const AnsiString& Value, const AnsiString& Condition) {
    // TryFinally pairs this BeginUpdate with EndUpdate even when a setter raises.
    BeginUpdate();
    return rtl::TryFinally(
        [&] {
            auto* macro = static_cast<TUniMacro*>(TCollection::Add());
            macro->SetName(Name);
            macro->SetValue(Value);
            macro->SetCondition(Condition);
            return macro;
        },
        [&] { EndUpdate(); });
}

void TUniMacros::Update(rtl::TCollectionItem* /*Item*/) {
    if (OnMacrosChanged) OnMacrosChanged();
}

namespace {
AnsiString ConditionKey(const AnsiString& Text) { return rtl::AnsiUpperCase(rtl::Trim(Text)); }
}  // namespace

bool IsMacroConditionTrue(TUniMacros* Macros, TUniSqlFormatter* Formatter, int Depth, const AnsiString& Condition) {
    // Each step follows one macro's own condition, so a depth past the number of macros means a
    // name was visited twice.
    if (Depth > Macros->Count()) throw rtl::Exception(SCyclicConditions);
    if (Depth > MaxMacroDepth) throw rtl::Exception(SMacroConditionsTooDeep);
    // A name already in the formatter's lists or among predefined macros is true straight away.
    if (Formatter->IsConditionDefined(Condition)) return true;
    const AnsiString name = ConditionKey(Condition);
    for (int i = 0; i < Macros->Count(); ++i) {
        TUniMacro* macro = Macros->Items(i);
        if (rtl::AnsiUpperCase(macro->Name()) != name) continue;
        const AnsiString own = ConditionKey(macro->Condition());
        // Any macro of that name whose own condition is empty or true makes the condition true.
        if (own.empty() || IsMacroConditionTrue(Macros, Formatter, Depth + 1, own)) return true;
    }
    return false;
}

void PrepareMacroLists(TUniMacros* Macros, TUniSqlFormatter* Formatter, rtl::TStrings* Names, rtl::TStrings* Values) {
    Names->Clear();
    Values->Clear();
    // The formatter is pointed at the lists being filled, so a condition sees only macros accepted
    // earlier in the collection and the predefined ones.
    Formatter->SetMacroLists(Names, Values);
    std::vector<AnsiString> unconditional;
    for (int i = 0; i < Macros->Count(); ++i) {
        TUniMacro* macro = Macros->Items(i);
        const AnsiString condition = ConditionKey(macro->Condition());
        if (!condition.empty() && !IsMacroConditionTrue(Macros, Formatter, 1, condition)) continue;
        const AnsiString name = rtl::AnsiUpperCase(macro->Name());
        const int index = Names->IndexOf(name);
        if (index < 0) {
            Names->Add(name);
            Values->Add(macro->Value());
        } else if (!condition.empty()) {
            auto it = std::find(unconditional.begin(), unconditional.end(), name);
            if (it != unconditional.end()) {
                Values->SetStrings(index, macro->Value());
                unconditional.erase(it);
            }
        }
        if (condition.empty()) unconditional.push_back(name);
    }
}

}  // namespace components
