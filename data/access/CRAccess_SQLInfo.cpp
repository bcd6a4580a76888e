// The SQL dialect object: quoting and normalising names, splitting dotted names, and reading the
// table list and the select list of a SELECT statement; the tables and columns it reads into.
#include <algorithm>
#include <cctype>

#include "data/access/CRAccess_SQLInfo.h"
#include "data/store/DAConsts.h"
#include "framework/rtl/SysUtils.h"
#include "framework/rtl/Text.h"

namespace daccess {

using store::lcEnd;
using store::lcIdent;
using store::lcNumber;
using store::lcString;

namespace {

bool IsUpperLetter(char c) { return c >= 'A' && c <= 'Z'; }
bool IsLowerLetter(char c) { return c >= 'a' && c <= 'z'; }

bool LetterOfMode(char c, int mode) {
    switch (mode) {
        case 0: return IsUpperLetter(c);
        case 1: return IsLowerLetter(c);
        default: return IsUpperLetter(c) || IsLowerLetter(c);
    }
}

bool IsWordChar(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '_' || c == '$' || c == '#' || u >= 128;
}

// A keyword of the parser's table (symbols have positive codes too, but are not words).
bool IsKeyword(int code, const AnsiString& lexem) {
    return code > 0 && !lexem.empty() && IsWordChar(lexem[0]) && !std::isdigit(static_cast<unsigned char>(lexem[0]));
}

bool IsJoinWord(int code) {
    using namespace store;
    return code == lxFULL || code == lxINNER || code == lxJOIN || code == lxLEFT || code == lxOUTER || code == lxRIGHT;
}

// Words that join or qualify operands inside an expression: the word after one is an operand,
// not the column's alias, and none of them is an alias itself.
bool IsOperatorWord(const AnsiString& Upper) {
    static constexpr std::string_view words[] = {"AND",    "BETWEEN", "CASE",   "COLLATE", "ELSE", "ESCAPE",
                                                 "EXISTS", "GLOB",    "IN",     "IS",      "LIKE", "MATCH",
                                                 "NOT",    "OR",      "REGEXP", "THEN",    "WHEN"};
    return std::find(std::begin(words), std::end(words), Upper) != std::end(words);
}

// Words that may follow a table reference without naming it: taken for its alias, USING would
// also make the table look like a function call and drop it from the list.
bool IsTableFollowerWord(const AnsiString& Upper) {
    return Upper == "CROSS" || Upper == "NATURAL" || Upper == "USING" || Upper == "INDEXED" || Upper == "NOT";
}

// Operators that open an expression: an item starting with one is no column name.
bool IsPrefixOperatorWord(const AnsiString& Upper) { return Upper == "NOT" || Upper == "CASE" || Upper == "EXISTS"; }

// Operators that close an operand: no alias either, but a word after one may be.
bool IsPostfixOperatorWord(const AnsiString& Upper) { return Upper == "ISNULL" || Upper == "NOTNULL"; }

// The text between the first and the last character, a doubled closing quote made single.
AnsiString StripQuotes(const AnsiString& Value, char Right) {
    AnsiString out;
    out.reserve(Value.size() - 2);
    for (size_t i = 1; i + 1 < Value.size(); ++i) {
        out += Value[i];
        if (Value[i] == Right && i + 2 < Value.size() && Value[i + 1] == Right) ++i;
    }
    return out;
}

store::TSQLParser* CreateSQLParser(const store::TParserClass* parserClass, const AnsiString& sql, int line) {
    if (!parserClass) rtl::AssertFail(store::SAssertionFailure, CRAccessUnit, line);
    store::TParser* parser = parserClass->Create(sql);
    auto* sqlParser = dynamic_cast<store::TSQLParser*>(parser);
    if (!sqlParser) {
        rtl::TObject::Free(parser);
        rtl::AssertFail(store::SAssertionFailure, CRAccessUnit, line);
    }
    sqlParser->SetSkipComments(true);
    sqlParser->SetUpperCaseKeywords(false);
    return sqlParser;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TSQLInfo

TSQLInfo* TSQLInfoClass::Create(const store::TParserClass* ParserClass) const {
    return rtl::Create<TSQLInfo>(ParserClass);
}

void TSQLInfo::ParseExtColumnName(store::TParser* /*Parser*/, int& /*Code*/, AnsiString& /*St*/) {}

bool TSQLInfo::FirstCharQuotesNeed(char Ch, int IdCase) const { return !LetterOfMode(Ch, IdCase); }

bool TSQLInfo::NextCharQuotesNeed(char Ch, int IdCase) const {
    if (Ch == '$' || Ch == '_' || (Ch >= '0' && Ch <= '9')) return false;
    return !LetterOfMode(Ch, IdCase);
}

AnsiString TSQLInfo::Quote(const AnsiString& Value, char Left, char Right) const {
    if (IsQuoted(Value)) return Value;
    // A closing quote inside the name is doubled, so that the name cannot end the quoted text and
    // put the rest of it into the statement.
    AnsiString out(1, Left);
    out.reserve(Value.size() + 2);
    for (char c : Value) {
        if (c == Right) out += c;
        out += c;
    }
    out += Right;
    return out;
}

AnsiString TSQLInfo::UnQuote(const AnsiString& Value) const {
    if (!IsQuoted(Value)) return Value;
    return StripQuotes(Value, RightQuote());
}

bool TSQLInfo::IsQuoted(const AnsiString& Value) const {
    return Value.size() > 1 && Value.front() == LeftQuote() && Value.back() == RightQuote();
}

bool TSQLInfo::QuotesNeeded(const AnsiString& Value) const {
    if (Value.empty()) return false;
    const int idCase = IdentCase();
    if (FirstCharQuotesNeed(Value[0], idCase)) return true;
    for (size_t i = 1; i < Value.size(); ++i)
        if (NextCharQuotesNeed(Value[i], idCase)) return true;
    return false;
}

AnsiString TSQLInfo::NormalizeName(const AnsiString& Value, bool QuoteNames, bool UnQuoteNames) const {
    return NormalizeNameEx(Value, LeftQuote(), RightQuote(), QuoteNames, UnQuoteNames);
}

AnsiString TSQLInfo::NormalizeNameEx(const AnsiString& Value, char Left, char Right, bool QuoteNames,
                                     bool UnQuoteNames) const {
    if (Value.empty()) return {};
    size_t point = AnsiString::npos;
    if (Value.front() == Left) {
        for (size_t i = 1; i + 1 < Value.size(); ++i)
            if (Value[i] == Right && Value[i + 1] == '.') {
                point = i + 1;
                break;
            }
    } else {
        point = Value.find('.');
    }
    if (point != AnsiString::npos)
        return NormalizeNameEx(Value.substr(0, point), Left, Right, QuoteNames, UnQuoteNames) + "." +
               NormalizeNameEx(Value.substr(point + 1), Left, Right, QuoteNames, UnQuoteNames);

    AnsiString result = Value;
    const bool quoted = result.size() > 1 && result.front() == Left && result.back() == Right;
    if (!QuoteNames && !quoted) {
        if (IdentCase() == 0)
            result = rtl::AnsiUpperCase(result);
        else if (IdentCase() == 1)
            result = rtl::AnsiLowerCase(result);
    }
    // Whether the name needs quotes is a question about the bare name: a needlessly quoted name
    // loses its quotes. The name is quoted with Left and Right, which need not be this dialect's.
    const bool own = Left == LeftQuote() && Right == RightQuote();
    const AnsiString bare = own ? UnQuote(result) : quoted ? StripQuotes(result, Right) : result;
    if (UnQuoteNames || (!QuoteNames && !QuotesNeeded(bare))) return bare;
    return quoted ? result : Quote(result, Left, Right);
}

void TSQLInfo::SplitObjectName(const AnsiString& Name, AnsiString& Catalog, AnsiString& Schema,
                               AnsiString& ObjName) const {
    Catalog.clear();
    Schema.clear();
    ObjName.clear();
    AnsiString* parts[3] = {&ObjName, &Schema, &Catalog};
    int part = 0;
    bool inQuotes = false;
    size_t end = Name.size();
    for (size_t i = Name.size(); i-- > 0;) {
        const char c = Name[i];
        if (!inQuotes && c == RightQuote()) {
            inQuotes = true;
        } else if (inQuotes && c == LeftQuote()) {
            inQuotes = false;
        } else if (!inQuotes && c == '.') {
            *parts[part] = Name.substr(i + 1, end - i - 1);
            end = i;
            if (++part == 3) return;
        }
    }
    *parts[part] = Name.substr(0, end);
}

void TSQLInfo::ParseTableList(store::TSQLParser* Parser, int& Code, AnsiString& St, TCRTablesInfo* TablesInfo,
                              bool /*TopLevel*/) {
    using namespace store;
    auto next = [&] { Code = Parser->GetNext(St); };
    auto skipBracketed = [&] {  // at "(": past its ")"
        int depth = 0;
        do {
            if (St == "(")
                ++depth;
            else if (St == ")")
                --depth;
            next();
        } while (Code != lcEnd && depth > 0);
    };
    // LIMIT ends the list as the clause keywords do: taken for an alias, it would go into the
    // refresh statements made from the list.
    auto endsList = [&] { return Parser->IsClauseCode(Code) || Code == lxLIMIT; };
    // A clause keyword ends the list at any depth, so that a malformed nested list cannot stall.
    while (Code != lcEnd && St != ")" && !endsList()) {
        if (IsJoinWord(Code) || St == ",") {
            next();
            continue;
        }
        if (St == "(") {
            next();
            if (Code == lxSELECT) {
                int depth = 1;
                while (Code != lcEnd && depth > 0) {
                    if (St == "(")
                        ++depth;
                    else if (St == ")")
                        --depth;
                    if (depth > 0) next();
                }
            } else {
                ParseTableList(Parser, Code, St, TablesInfo, false);
            }
            if (St == ")") next();
        } else {
            AnsiString name;
            bool expectPart = true;
            while (Code != lcEnd) {
                if (expectPart &&
                    (Code == lcIdent || (IsKeyword(Code, St) && !IsJoinWord(Code) && Code != lxON && !endsList()))) {
                    name += St;
                    expectPart = false;
                } else if (!expectPart && St == ".") {
                    name += St;
                    expectPart = true;
                } else {
                    break;
                }
                next();
            }
            if (!name.empty()) {
                const bool afterAs = Code == lxAS;
                if (afterAs) next();
                AnsiString alias;
                if ((Code == lcIdent || (IsKeyword(Code, St) && !IsJoinWord(Code) && Code != lxON && !endsList())) &&
                    (afterAs || !IsTableFollowerWord(rtl::AnsiUpperCase(St)))) {
                    alias = St;
                    next();
                }
                if (St != "(") {
                    TCRTableInfo* info = TablesInfo->Add();
                    info->SetTableName(NormalizeName(name, false, false));
                    info->SetTableAlias(NormalizeName(alias, false, false));
                }
            } else if (Code != lcEnd && St != ")" && St != "," && !IsJoinWord(Code) && !endsList()) {
                // Neither a name nor a bracket: step over it so the loop moves on.
                if (St == "(")
                    skipBracketed();
                else
                    next();
            }
        }
        // ON conditions and anything else up to the next item.
        while (Code != lcEnd && St != "," && St != ")" && !IsJoinWord(Code) && !endsList()) {
            if (St == "(")
                skipBracketed();
            else
                next();
        }
    }
}

void TSQLInfo::ParseTablesInfo(const AnsiString& SQL, TCRTablesInfo* TablesInfo) {
    TablesInfo->Clear();
    rtl::TOwnedPtr<store::TSQLParser> parser(CreateSQLParser(FParserClass, SQL, __LINE__));
    TablesInfo->BeginUpdate();
    rtl::TryFinally(
        [&] {
            AnsiString st;
            int code = parser->SkipTo(store::lxSELECT);
            if (code != lcEnd) code = parser->SkipTo(store::lxFROM, true);
            if (code != lcEnd) {
                code = parser->GetNext(st);
                ParseTableList(parser.get(), code, st, TablesInfo, true);
            }
        },
        [&] { TablesInfo->EndUpdate(); });
}

// One entry per item of the SELECT list up to FROM: a plain column gets its name, table prefix and
// alias; anything else (calls, arithmetic, literals, NULL) its whole text as Expr with the alias
// after it.
void TSQLInfo::ParseColumnsInfo(const AnsiString& SQL, TColumnsInfo* ColumnsInfo) {
    using namespace store;
    rtl::TOwnedPtr<TSQLParser> parser(CreateSQLParser(FParserClass, SQL, __LINE__));
    AnsiString st;
    int code = parser->SkipTo(lxSELECT);
    if (code == lcEnd) return;
    // Where the current lexeme is read from and where it ends in the statement: an expression's text is taken
    // from there as written, since the engine names an unaliased expression column by that text.
    int64_t lexStart = 0, lexEnd = 0;
    auto next = [&] {
        code = parser->GetNext(st);
        lexStart = parser->LastLexemPos();
        lexEnd = parser->CurrentPos();
    };
    auto isWord = [&] { return code == lcIdent || (IsKeyword(code, st) && code != lxFROM); };
    auto upper = [&] { return isWord() ? rtl::AnsiUpperCase(st) : AnsiString(); };
    next();
    while (code != lcEnd && code != lxFROM) {
        while (parser->IsSelectModifier(code)) next();
        if (code == lcEnd || code == lxFROM) break;
        AnsiString name, table, alias, expr;
        const int64_t itemStart = lexStart;
        int64_t exprEnd = itemStart, aliasEnd = itemStart;
        bool isExpr = false;
        if ((isWord() && !IsPrefixOperatorWord(upper())) || st == "*") {
            std::vector<AnsiString> parts{st};
            exprEnd = lexEnd;
            next();
            while (st == "." && parts.size() < 4) {
                next();
                if (code == lcEnd) break;
                parts.push_back(st);
                exprEnd = lexEnd;
                next();
            }
            name = parts.back();
            for (size_t i = 0; i + 1 < parts.size(); ++i) table += (i ? "." : "") + parts[i];
            ParseExtColumnName(parser.get(), code, st);
            if (code == lxAS) next();
            if (isWord() && !IsOperatorWord(upper()) && !IsPostfixOperatorWord(upper())) {
                alias = st;
                aliasEnd = lexEnd;
                next();
            }
        }
        if (code != lcEnd && code != lxFROM && st != ",") {
            // Not a plain column: everything up to the next comma at depth 0 is an expression.
            isExpr = true;
            // A word taken for the alias that another lexeme follows belongs to the expression.
            auto keepAlias = [&] {
                if (!alias.empty()) exprEnd = aliasEnd;
                alias.clear();
            };
            keepAlias();
            bool prevIsValue = exprEnd > itemStart;
            int depth = 0;
            // CASE ... END pairs still open: such an END closes a value rather than naming it.
            int openCases = 0;
            bool afterAs = false;
            while (code != lcEnd && !(depth == 0 && (st == "," || code == lxFROM))) {
                if (depth == 0 && code == lxAS) {
                    afterAs = true;
                    next();
                    continue;
                }
                const AnsiString word = upper();
                const bool operatorWord = IsOperatorWord(word);
                const bool closesCase = code == lxEND && openCases > 0;
                if (word == "CASE") ++openCases;
                if (closesCase) --openCases;
                if (depth == 0 && isWord() &&
                    (afterAs || (prevIsValue && !operatorWord && !closesCase && !IsPostfixOperatorWord(word)))) {
                    keepAlias();
                    alias = st;
                    aliasEnd = lexEnd;
                } else {
                    if (st == "(")
                        ++depth;
                    else if (st == ")")
                        --depth;
                    keepAlias();
                    exprEnd = lexEnd;
                }
                afterAs = false;
                prevIsValue =
                    (code == lcIdent || code == lcNumber || code == lcString || IsKeyword(code, st) || st == ")") &&
                    !operatorWord;
                next();
            }
            expr = SQL.substr(static_cast<size_t>(itemStart), static_cast<size_t>(exprEnd - itemStart));
            // The position a lexeme is read from lies before the blanks ahead of it.
            expr.erase(0, std::min(expr.size(), expr.find_first_not_of(" \t\r\n")));
        } else if (table.empty() && parser->IsNullWord(rtl::AnsiUpperCase(name))) {
            isExpr = true;
            expr = name;
        }
        TColumnInfo* info = ColumnsInfo->AddColumn();
        if (isExpr) {
            info->Expr = expr;
        } else {
            info->Name = NormalizeName(name, false, true);
            info->Table = NormalizeName(table, false, true);
        }
        info->Alias = NormalizeName(alias, false, true);
        info->TableIndex = -1;
        if (st == ",") next();
    }
}

AnsiString TSQLInfo::NamesFromList(const rtl::TStrings* List) const {
    AnsiString result;
    for (int i = 0; i < List->Count(); ++i) {
        if (i) result += ";";
        result += List->Strings(i);
    }
    return result;
}

void TSQLInfo::NamesToList(const AnsiString& Value, rtl::TStrings* List) const {
    List->Clear();
    const AnsiString text = rtl::Trim(Value);
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == ',' || text[i] == ';') {
            AnsiString piece = rtl::Trim(std::string_view(text).substr(start, i - start));
            if (!piece.empty()) List->Add(piece);
            start = i + 1;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Columns

TColumnsInfo::~TColumnsInfo() { TColumnsInfo::Clear(); }

void TColumnsInfo::Clear() {
    for (int i = 0; i < Count(); ++i) rtl::TObject::Free(Items(i));
    TList::Clear();
}

TColumnInfo* TColumnsInfo::AddColumn() {
    auto* info = rtl::Create<TColumnInfo>();
    Add(info);
    return info;
}

// ---------------------------------------------------------------------------------------------
// Tables

TCRTableInfo* TCRTableInfoClass::Create(TCRTablesInfo* Owner) const { return rtl::Create<TCRTableInfo>(Owner); }

void TCRTableInfo::SetTableName(const AnsiString& Value) {
    FTableName = Value;
    if (FOwner && FIndex >= 0) FOwner->RebuildNames();
}

void TCRTableInfo::SetTableAlias(const AnsiString& Value) {
    FTableAlias = Value;
    if (FOwner && FIndex >= 0) FOwner->RebuildAliases();
}

TCRTablesInfo::TCRTablesInfo(const TCRTableInfoClass& TableInfoClass)
    : FTableInfoClass(&TableInfoClass),
      FNames(rtl::Create<rtl::TStringList>()),
      FAliases(rtl::Create<rtl::TStringList>()) {
    for (rtl::TStringList* list : {FNames.get(), FAliases.get()}) {
        list->SetDuplicates(rtl::dupAccept);
        list->SetSorted(true);
    }
}

TCRTablesInfo::~TCRTablesInfo() = default;

void TCRTablesInfo::BeginUpdate() { ++FUpdateCount; }

void TCRTablesInfo::EndUpdate() {
    --FUpdateCount;
    RebuildNames();
    RebuildAliases();
}

TCRTableInfo* TCRTablesInfo::Add() {
    TCRTableInfo* info = FTableInfoClass->Create(this);
    FItems.emplace_back(info);
    info->FIndex = static_cast<int>(FItems.size()) - 1;
    RebuildNames();
    RebuildAliases();
    return info;
}

void TCRTablesInfo::Clear() {
    FItems.clear();
    RebuildNames();
    RebuildAliases();
}

TCRTableInfo* TCRTablesInfo::Items(int Index) const {
    if (Index < 0 || Index >= Count()) throw rtl::EListError(rtl::Format(SListIndexOutOfBounds, {Index}));
    return FItems[static_cast<size_t>(Index)].get();
}

void TCRTablesInfo::SetCaseSensitive(bool Value) {
    FCaseSensitive = Value;
    FNames->SetCaseSensitive(Value);
    FAliases->SetCaseSensitive(Value);
    RebuildNames();
    RebuildAliases();
}

void TCRTablesInfo::RebuildNames() { Rebuild(FNames.get(), false); }

void TCRTablesInfo::RebuildAliases() { Rebuild(FAliases.get(), true); }

void TCRTablesInfo::Rebuild(rtl::TStringList* List, bool Aliases) {
    if (FUpdateCount > 0) return;
    List->Clear();
    // Added unsorted and sorted once.
    List->SetSorted(false);
    for (const auto& item : FItems) List->AddObject(Aliases ? item->FTableAlias : item->FTableName, item.get());
    List->SetSorted(true);
}

int TCRTablesInfo::Lookup(const rtl::TStringList* List, const AnsiString& Value, bool Aliases) const {
    if (FUpdateCount > 0) {
        for (const auto& item : FItems) {
            const AnsiString& s = Aliases ? item->FTableAlias : item->FTableName;
            if (FCaseSensitive ? s == Value : rtl::AnsiSameText(s, Value)) return item->FIndex;
        }
        return -1;
    }
    int index = 0;
    if (!List->Find(Value, index)) return -1;
    return static_cast<TCRTableInfo*>(List->Objects(index))->FIndex;
}

TCRTableInfo* TCRTablesInfo::FindByName(const AnsiString& Name) const {
    const int i = IndexOf(Name);
    return i < 0 ? nullptr : FItems[static_cast<size_t>(i)].get();
}

int TCRTablesInfo::IndexOf(const AnsiString& Name) const { return Lookup(FNames.get(), Name, false); }

int TCRTablesInfo::IndexByAlias(const AnsiString& Alias) const { return Lookup(FAliases.get(), Alias, true); }

}  // namespace daccess
