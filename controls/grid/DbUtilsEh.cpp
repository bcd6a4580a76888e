// Parsing and rendering the filter expressions of filter cells, the default text search of a
// grid, and the registry of dataset features by dataset class.
#include "controls/grid/DbUtilsEh.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "controls/grid/DBGridEh.h"
#include "framework/rtl/Ownership.h"
#include "framework/rtl/SysUtils.h"
#include "framework/rtl/Text.h"

namespace grid {

namespace {

// Indexed directly by the operator value up to stfoValue, so the entries must stay in the order of
// TSTFilterOperatorEh. Both null operators read "Null" here, and ConditionText writes "=Null" and
// "<>Null" for them itself.
constexpr const char* OperatorTexts[] = {"",   "=",  "<>",  ">",    "<",    ">=",  "<=", "~",
                                         "!~", "In", "!In", "Null", "Null", "AND", "OR", ""};

// Keywords with the resource text a translated build may give them (compared upper-cased too).
enum class TKeyword { None, Not, And, Or, Like, In, Null };
// The English text of a keyword is always recognised. A non-empty resource text is recognised as
// well.
struct TKeywordText {
    const char* English;
    const char* Resource;
    TKeyword Keyword;
};
// LIKE has an empty resource text, so only its English spelling is a keyword.
constexpr TKeywordText Keywords[] = {{"NOT", "Not", TKeyword::Not}, {"AND", "AND", TKeyword::And},
                                     {"OR", "OR", TKeyword::Or},    {"LIKE", "", TKeyword::Like},
                                     {"IN", "In", TKeyword::In},    {"NULL", "Null", TKeyword::Null}};

// Bounds only a keyword candidate in Read's default branch: control characters, the space and
// operator punctuation end a word. A value is measured by ReadOneValue, which uses its own stops.
// For example "Null." yields the word "Null", while "Nullable" is one word and no keyword.
bool IsWordDelimiter(unsigned char c) {
    if (c < 32 || c == ' ') return true;
    return std::string_view("!\"&'()+,-.<=>|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// Both sides are compared upper-cased, so "null", "Null" and "NULL" all give TKeyword::Null. An
// empty word occurs when P stands on a delimiter that the switch does not handle, such as ')' or
// ','.
TKeyword KeywordOf(std::string_view Word) {
    if (Word.empty()) return TKeyword::None;
    const AnsiString upper = rtl::AnsiUpperCase(Word);
    for (const TKeywordText& k : Keywords) {
        if (upper == k.English) return k.Keyword;
        if (*k.Resource && upper == rtl::AnsiUpperCase(k.Resource)) return k.Keyword;
    }
    return TKeyword::None;
}

// Reads the tokens of one expression text. A peeking read only tells what kind of token stands at
// the position and moves nothing; like a read, it refuses an IN without its bracket and a quote
// without its closing quote.
class TSTFilterLexer {
public:
    // Keeps a reference to Text, so the string must outlive the lexer. ParseSTFilterExpression
    // passes its local trimmed copy.
    explicit TSTFilterLexer(const AnsiString& Text) : S(Text) {}

    const AnsiString& S;
    // Public because ReadCondition checks and steps over the closing bracket of a list itself.
    size_t P = 0;

    bool AtEnd() const { return P >= S.size(); }
    void SkipSpaces() {
        while (P < S.size() && S[P] == ' ') ++P;
    }
    // The message is followed by the whole expression text, so the user sees what was refused.
    [[noreturn]] void Error(const char* Message) const { throw rtl::Exception(AnsiString(Message) + S); }

    // The token at P; a value is left in Value (Null when none was read). stfoNone: no token.
    TSTFilterOperatorEh Read(bool ListMode, Variant* Value, bool Peek = false, bool AfterNot = false) {
        // Reset first so that a caller reading an operator or keyword always finds Null here.
        if (Value) *Value = Variant::Null();
        if (AtEnd()) return stfoNone;
        TSTFilterOperatorEh op = stfoNone;
        const char c = S[P];
        const char next = P + 1 < S.size() ? S[P + 1] : '\0';
        TKeyword keyword = TKeyword::None;
        switch (c) {
            // A lone '!' is NOT and combines with the token after it. "!=" is not-equal, just as
            // "<>" is below.
            case '!':
                if (next == '=') {
                    op = stfoNotEqual;
                    P += 2;
                } else {
                    keyword = TKeyword::Not;
                    P += 1;
                }
                break;
            // '&' and '|' are the symbolic spellings of AND and OR.
            case '&': keyword = TKeyword::And, P += 1; break;
            case '|': keyword = TKeyword::Or, P += 1; break;
            case '~': op = stfoLike, P += 1; break;
            case '=': op = stfoEqual, P += 1; break;
            case '<':
                if (next == '=')
                    op = stfoLessOrEqual, P += 2;
                else if (next == '>')
                    op = stfoNotEqual, P += 2;
                else
                    op = stfoLess, P += 1;
                break;
            case '>':
                if (next == '=')
                    op = stfoGreaterOrEqual, P += 2;
                else
                    op = stfoGreater, P += 1;
                break;
            // The bracket is consumed and no token is reported, so ReadCondition treats it as no
            // condition. IN takes its own bracket in the keyword case below.
            case '(':
                P += 1;
                SkipSpaces();
                return stfoNone;
            case '\'': return ReadValues(ListMode, Value, Peek);
            default: {
                // A word that is not a keyword is read again from P as a value, so its delimiters
                // do not cut it short.
                size_t end = P;
                while (end < S.size() && !IsWordDelimiter(static_cast<unsigned char>(S[end]))) ++end;
                keyword = KeywordOf(std::string_view(S).substr(P, end - P));
                if (keyword == TKeyword::None) return ReadValues(ListMode, Value, Peek);
                P = end;
            }
        }
        // Spaces after an operator or keyword are skipped, so the next read starts on its first
        // character.
        SkipSpaces();
        switch (keyword) {
            case TKeyword::None: return op;
            case TKeyword::Not: {
                // Only LIKE, IN and NULL can be negated; a negated value or a second NOT is no
                // token, which the caller refuses with its message.
                if (AfterNot) return stfoNone;
                // NOT reads the following token in the same mode, peeking included, and folds it
                // into a negated operator. For example "!Null" gives stfoNull after the '!', so
                // the result is stfoNotNull.
                Variant negated;
                switch (Read(ListMode, &negated, Peek, true)) {
                    case stfoLike: return stfoNotLike;
                    case stfoIn: return stfoNotIn;
                    case stfoNull: return stfoNotNull;
                    default: return stfoNone;
                }
            }
            // Only spaces may come between IN and its '(', which is consumed here. ReadCondition
            // requires the ')' after the list.
            case TKeyword::In:
                if (AtEnd() || S[P] != '(') Error(msg::SLeftBracketExpected);
                ++P;
                return stfoIn;
            case TKeyword::And: return stfoAnd;
            case TKeyword::Or: return stfoOr;
            case TKeyword::Like: return stfoLike;
            case TKeyword::Null: return stfoNull;
        }
        return stfoNone;
    }

private:
    // A peek checks only that an opening quote has a closing one. A real read gathers one value,
    // or a comma-separated list in list mode: "'a','b'" gives a two-element array, while a single
    // item is returned as a plain variant.
    TSTFilterOperatorEh ReadValues(bool ListMode, Variant* Value, bool Peek) {
        if (Peek || !Value) {
            if (S[P] == '\'' && S.find('\'', P + 1) == AnsiString::npos) Error(msg::SQuoteIsAbsent);
            return stfoValue;
        }
        std::vector<Variant> items;
        Variant v = ReadOneValue(ListMode);
        // Gathering stops at the first empty value, so a trailing comma adds nothing.
        while (!v.IsNull()) {
            items.push_back(std::move(v));
            if (!ListMode) break;
            SkipSpaces();
            if (AtEnd() || S[P] != ',') break;
            ++P;
            v = ReadOneValue(ListMode);
        }
        // Nothing readable at P means no token, which the caller reports.
        if (items.empty()) return stfoNone;
        *Value = items.size() == 1 ? std::move(items.front()) : Variant::VarArray(std::move(items));
        return stfoValue;
    }

    // A quoted value is the text between the quotes, kept exactly, with no way to write a quote
    // inside it. An unquoted value runs to a bracket, to a comma in list mode, or to a space after
    // which an operator or keyword follows.
    Variant ReadOneValue(bool ListMode) {
        SkipSpaces();
        if (AtEnd()) return Variant::Null();
        if (S[P] == '\'') {
            const size_t close = S.find('\'', P + 1);
            if (close == AnsiString::npos) Error(msg::SQuoteIsAbsent);
            // The quotes are removed and inner spaces kept, so "' a b '" gives " a b ".
            Variant v(S.substr(P + 1, close - P - 1));
            P = close + 1;
            return v;
        }
        size_t end = P;
        while (end < S.size()) {
            const char c = S[end];
            if (c == '(' || c == ')' || (ListMode && c == ',')) break;
            if (c != ' ') {
                ++end;
                continue;
            }
            // A run of spaces is looked past once, so that a long run costs no more than its length.
            if (StopsValue(end)) break;
            while (end < S.size() && S[end] == ' ') ++end;
        }
        // Spaces before a comma or a bracket are no part of the value: "Yes , No" lists Yes.
        size_t last = end;
        while (last > P && S[last - 1] == ' ') --last;
        // Only spaces before the stop: the position still moves past them, and Null signals an
        // empty value.
        if (last == P) {
            P = end;
            return Variant::Null();
        }
        Variant v(S.substr(P, last - P));
        P = end;
        return v;
    }

    // A space ends an unquoted value when an operator or keyword follows it.
    bool StopsValue(size_t Space) {
        // The peek may move P, for instance past NOT or an IN bracket, so P is always restored.
        const size_t saved = P;
        P = Space;
        SkipSpaces();
        const TSTFilterOperatorEh op = Read(false, nullptr, true);
        P = saved;
        // Operators and keywords from stfoEqual through stfoOr end the value: "a AND b" gives "a".
        // A peek at "in" not followed by '(' raises the bracket error, so an unquoted "Made in
        // Italy" is refused unless it is quoted.
        return op >= stfoEqual && op <= stfoOr;
    }
};

// Operators without an operand get Null. Number columns convert text with StrToFloat and date
// columns with StrToDateTime. The literal NOW, in any case and spacing, stays text.
void ConvertOperand(uint8_t ValueType, TSTFilterOperatorEh Operator, Variant& Operand) {
    if (!STFilterOperatorHasOperand(Operator)) {
        Operand = Variant::Null();
        return;
    }
    auto convert = [ValueType](const Variant& v) -> Variant {
        if (v.IsNull()) return v;
        const AnsiString text = v.AsAnsiString();
        if (ValueType == stvtNumber) return Variant(rtl::StrToFloat(text));
        if (ValueType == stvtDateTime) {
            if (rtl::AnsiUpperCase(rtl::Trim(text)) == "NOW") return v;
            return Variant::FromDate(rtl::StrToDateTime(text));
        }
        return v;
    };
    // Text, boolean and untyped columns keep their operands as read.
    if (ValueType != stvtNumber && ValueType != stvtDateTime) return;
    // Each element of a list is converted in place, and null elements stay null.
    if (Operand.IsArray()) {
        for (int i = Operand.ArrayLowBound(); i <= Operand.ArrayHighBound(); ++i)
            Operand.SetElement(i, convert(Operand.GetElement(i)));
    } else {
        Operand = convert(Operand);
    }
}

// One condition from the position: a value alone, or an operator with its operand. False when
// the position holds no token at all.
bool ReadCondition(TSTFilterLexer& L, uint8_t ValueType, bool ListMode, TSTFilterOperatorEh& Operator,
                   Variant& Operand) {
    // The first token decides the form: a bare value or an operator with its operand.
    Variant value;
    const TSTFilterOperatorEh token = L.Read(ListMode, &value);
    if (token == stfoNone) return false;
    if (token == stfoValue) {
        // A bare value picks its operator from its shape. "Smith" in a text column becomes LIKE
        // 'Smith'. "1,2" in a number column whose decimal separator is '.' becomes IN with two
        // values. "5" in a number column becomes = 5.
        Operator = value.IsArray() ? stfoIn : ValueType == stvtText ? stfoLike : stfoEqual;
        Operand = std::move(value);
        return true;
    }
    // Only a list operator reads its operand in list mode and must then find a closing bracket.
    const bool list = STFilterOperatorIsList(token);
    L.SkipSpaces();
    Operator = token;
    // Only IN takes a list: any other operator compares with one value, commas and all.
    const TSTFilterOperatorEh next = L.Read(list, &value);
    // NULL may follow only = or <>, becoming stfoNull or stfoNotNull. For example "> Null" raises
    // an error.
    if (next == stfoNull) {
        if (token == stfoEqual)
            Operator = stfoNull;
        else if (token == stfoNotEqual)
            Operator = stfoNotNull;
        else
            L.Error(msg::SUnexpectedExpressionBeforeNull);
        Operand = Variant::Null();
        return true;
    }
    // NULL, AND and OR take no operand: a value after them is no condition.
    if (next != stfoValue || !STFilterOperatorHasOperand(token)) L.Error(msg::SUnexpectedExpressionAfterOperator);
    Operand = std::move(value);
    // Spaces may stand before the ')'. Anything else there raises the error.
    if (list) {
        L.SkipSpaces();
        if (L.AtEnd() || L.S[L.P] != ')') L.Error(msg::SRightBracketExpected);
        ++L.P;
    }
    return true;
}

}  // namespace

// Any operator past stfoValue renders as an empty text.
const char* STFilterOperatorText(TSTFilterOperatorEh Op) noexcept { return Op <= stfoValue ? OperatorTexts[Op] : ""; }

// Groups field types into the value types that decide how operands are converted. Types not listed
// get stvtNone.
TSTFilterValueTypeEh STFilterValueTypeOf(db::TFieldType DataType) noexcept {
    using namespace db;
    switch (DataType) {
        case ftString:
        case ftMemo:
        case ftFmtMemo:
        case ftFixedChar:
        case ftWideString:
        case ftGuid:
        case ftFixedWideChar:
        case ftWideMemo:
        case ftOraInterval: return stvtText;
        case ftSmallint:
        case ftInteger:
        case ftWord:
        case ftFloat:
        case ftCurrency:
        case ftBCD:
        case ftAutoInc:
        case ftLargeint:
        case ftFMTBcd: return stvtNumber;
        case ftDate:
        case ftTime:
        case ftDateTime:
        case ftTimeStamp: return stvtDateTime;
        case ftBoolean: return stvtBoolean;
        default: return stvtNone;
    }
}

// Leaves ValueType alone, as parsing reads it before clearing and relies on it afterwards.
void ClearSTFilterExpression(TSTFilterExpressionEh& Expression) {
    Expression.FirstOperator = stfoNone;
    Expression.FirstOperand = Variant::Null();
    Expression.Conjunction = stfoNone;
    Expression.SecondOperator = stfoNone;
    Expression.SecondOperand = Variant::Null();
}

bool ParseSTFilterExpression(const AnsiString& Text, TSTFilterExpressionEh& Expression) {
    // A comma is the decimal separator of a number column's single value, not a list separator.
    const bool listMode = !(Expression.ValueType == stvtNumber && rtl::FormatSettings().DecimalSeparator == ',');
    // The expression is cleared before anything can raise an error, so a failed parse leaves no
    // parts from an earlier one.
    ClearSTFilterExpression(Expression);
    const AnsiString text = rtl::Trim(Text);
    if (text.empty()) return false;

    // The lexer refers to the trimmed copy, which lives until the end of this function.
    TSTFilterLexer L(text);
    L.SkipSpaces();
    if (!ReadCondition(L, Expression.ValueType, listMode, Expression.FirstOperator, Expression.FirstOperand))
        L.Error(msg::SErrorInExpression);

    // The second condition is held to the same rules as the first: its list must be closed and
    // nothing may follow it.
    L.SkipSpaces();
    // For example "> 5 AND < 10" gives Greater 5, then And, then Less 10, and returns true.
    if (!L.AtEnd()) {
        Variant ignored;
        // Anything other than AND, OR or their symbols here raises an error.
        const TSTFilterOperatorEh conjunction = L.Read(listMode, &ignored);
        if (conjunction == stfoNone) L.Error(msg::SIncorrectExpression);
        if (conjunction != stfoAnd && conjunction != stfoOr) L.Error(msg::SUnexpectedANDorOR);
        Expression.Conjunction = conjunction;
        L.SkipSpaces();
        // A conjunction with nothing after it is kept, while the second condition stays stfoNone
        // and the result is false.
        if (!L.AtEnd()) {
            if (!ReadCondition(L, Expression.ValueType, listMode, Expression.SecondOperator, Expression.SecondOperand))
                L.Error(msg::SErrorInExpression);
            L.SkipSpaces();
            if (!L.AtEnd()) L.Error(msg::SIncorrectExpression);
        }
    }

    // Conversion runs only after both conditions have parsed, so a syntax error is raised before
    // any conversion error.
    ConvertOperand(Expression.ValueType, Expression.FirstOperator, Expression.FirstOperand);
    ConvertOperand(Expression.ValueType, Expression.SecondOperator, Expression.SecondOperand);
    // True only when a second condition was read. A single condition or empty text gives false.
    return Expression.SecondOperator != stfoNone;
}

// Renders one operand for a condition's text. Floating and currency values appear unquoted in the
// current format, and any other type is quoted.
AnsiString ValueText(const Variant& Value) {
    switch (Value.VType()) {
        case rtl::varSingle:
        case rtl::varDouble:
        case rtl::varCurrency: return rtl::FloatToStr(Value.AsDouble());
        // The time of day belongs to the condition; a whole day still reads as its date alone.
        case rtl::varDate: return rtl::DateTimeToStr(Value.AsDateTime());
        default: return "'" + Value.AsAnsiString() + "'";
    }
}

// A single value appears as plain text, or empty for null. A list appears with each element quoted
// and separated by commas, for example 'a','b'.
AnsiString ValueListText(const Variant& Value) {
    if (!Value.IsArray()) return Value.IsNull() ? AnsiString() : Value.AsAnsiString();
    AnsiString r;
    for (int i = Value.ArrayLowBound(); i <= Value.ArrayHighBound(); ++i) {
        if (i > Value.ArrayLowBound()) r += ",";
        r += "'" + Value.GetElement(i).AsAnsiString() + "'";
    }
    return r;
}

// Null operators have fixed texts. A list operator gives, for example, In ('a','b'). Others give
// the operator, a space and the value, for example ">= 5".
AnsiString ConditionText(TSTFilterOperatorEh Operator, const Variant& Operand) {
    if (Operator == stfoNull) return "=Null";
    if (Operator == stfoNotNull) return "<>Null";
    if (STFilterOperatorIsList(Operator)) {
        AnsiString r = AnsiString(STFilterOperatorText(Operator)) + " (";
        if (Operand.IsArray()) {
            for (int i = Operand.ArrayLowBound(); i <= Operand.ArrayHighBound(); ++i) {
                if (i > Operand.ArrayLowBound()) r += ",";
                r += ValueText(Operand.GetElement(i));
            }
        } else {
            r += ValueText(Operand);
        }
        return r + ")";
    }
    return AnsiString(STFilterOperatorText(Operator)) + " " + ValueText(Operand);
}

}  // namespace grid

// ---------------------------------------------------------------------------------------------
// Text search and dataset features

namespace grid {

namespace {

// Compares as given, so callers upper-case both sides for a case-insensitive search. An empty Text
// matches every cell unless the whole cell must match.
bool TextMatches(const AnsiString& Cell, const AnsiString& Text, TLocateTextMatchTypeEh MatchType) {
    switch (MatchType) {
        case lmtWholeEh: return Cell == Text;
        case lmtFromBeginEh: return Cell.compare(0, Text.size(), Text) == 0;
        default: return Cell.find(Text) != AnsiString::npos;
    }
}

// Peeks at the grid's queue without removing the message, so the Escape key-down is still
// delivered afterwards. A grid without a handle has no queue and reports false.
bool EscapeWaiting(TCustomDBGridEh* Grid) {
    if (!Grid->HandleAllocated()) return false;
    ui::TMsg m;
    return ui::PeekMessage(m, Grid->Handle(), ui::WM_KEYDOWN, ui::WM_KEYDOWN, ui::PM_NOREMOVE) &&
           m.wParam == ui::VK_ESCAPE;
}

}  // namespace

// Searches the displayed columns cell by cell from the chosen start, with controls disabled. A
// match leaves the dataset on that record and selects its column. A miss restores the grid's saved
// position. False when there is no source, dataset, open dataset or displayed column.
bool DefaultGridLocateText(TCustomDBGridEh* Grid, const WideString& FieldName, const AnsiString& Text,
                           TLocateTextTreeFindRangeEh, TLocateTextMatchTypeEh MatchType,
                           TLocateTextDirectionEh Direction, TLocateTextOptionsEh Options) {
    if (!Grid || !Grid->DataSource()) return false;
    db::TDataSet* ds = Grid->DataSet();
    if (!ds || !ds->Active()) return false;
    TColumnsEhList* cols = Grid->DisplayedColumnList();
    const int n = cols->Count();
    if (n == 0) return false;
    int pos = -1;
    // A named field must be a displayed column, compared case-insensitively. Otherwise an
    // exception is raised.
    if (!FieldName.empty()) {
        const AnsiString wanted = rtl::WideToAnsi(FieldName);
        for (int i = 0; i < n && pos < 0; ++i)
            if (rtl::AnsiCompareText(rtl::WideToAnsi(cols->Items(i)->FieldName()), wanted) == 0) pos = i;
        if (pos < 0) throw rtl::Exception(rtl::Format(msg::SFieldNameNotFound, {wanted}));
    } else if (!Grid->Options().Contains(dgRowSelect)) {
        // A current column that is not displayed gives -1, which becomes the first column.
        pos = std::max(cols->IndexOf(Grid->CurrentColumn()), 0);
    } else {
        // The column shown first after the indicator: a frozen one, else the one scrolled to.
        const int first = Grid->FixedCols() > Grid->IndicatorColCount() ? Grid->IndicatorColCount() : Grid->LeftCol();
        const int dataCol = Grid->GridToDataCol(first);
        if (dataCol >= 0 && dataCol < Grid->Columns()->Count())
            pos = std::max(cols->IndexOf(Grid->Columns()->Items(dataCol)), 0);
        else
            pos = 0;
    }
    // Each option is one bit of Options.
    const bool caseInsensitive = Options & ltoCaseInsensitiveEh;
    const bool allColumns = Options & ltoAllFieldsEh;
    const bool display = Options & ltoMatchFormatEh;
    // The text is upper-cased once here, and each cell is upper-cased before its comparison.
    const AnsiString text = caseInsensitive ? rtl::AnsiUpperCase(Text) : Text;
    const bool up = Direction == ltdUpEh;
    // The search ends when a step leaves the records, not on the dataset's end flags: a move to the
    // first or the last record sets them, and that record's later cells are still to be looked at.
    bool ended = ds->IsEmpty();
    // Bof or Eof is read after the move, so a step off either end ends the search.
    auto moveRecord = [&] {
        if (up)
            ds->Prior();
        else
            ds->Next();
        ended = up ? ds->Bof() : ds->Eof();
    };
    // Every visible column is searched, not only those on screen.
    auto step = [&] {
        // One column: each step goes to the next record. All columns: for example with three
        // columns, pos 2 going down wraps to 0 and moves to the next record.
        if (!allColumns) {
            moveRecord();
        } else if (up) {
            if (--pos < 0) {
                pos = n - 1;
                moveRecord();
            }
        } else if (++pos >= n) {
            pos = 0;
            moveRecord();
        }
    };
    // Columns whose display text is the field's own are read straight from the field.
    std::vector<db::TField*> plainFields(static_cast<size_t>(n), nullptr);
    // Filled only when matching display text, so otherwise every cell reads its field's Text.
    for (int i = 0; i < n && display; ++i) {
        TColumnEh* c = cols->Items(i);
        db::TField* f = c->Field();
        const bool memo = f && (f->DataType() == db::ftMemo || f->DataType() == db::ftWideMemo);
        // Key lists, display formats, drawn memo text, images and lookups make the shown text
        // differ from the field's own.
        if (f && !c->HasKeyList() && c->DisplayFormat().empty() && !(memo && Grid->DrawMemoText()) &&
            c->CellKind() != cckImage && c->CellKind() != cckLookup)
            plainFields[static_cast<size_t>(i)] = f;
    }
    bool found = false;
    // The finally part re-enables controls even when a read or a move raises an exception.
    ds->DisableControls();
    rtl::TryFinally(
        [&] {
            const TCustomDBGridEh::TSavedPosition saved = Grid->SavePosition();
            if (ended) {
                // No record, no cell.
            } else if (Direction == ltdAllEh) {
                // Searching all records starts at the first record, at the first column when all
                // columns are searched.
                ds->First();
                if (allColumns) pos = 0;
            } else {
                // Other directions step first, so the cell where the search starts is not matched
                // again.
                step();
            }
            while (!ended) {
                TColumnEh* c = cols->Items(pos);
                AnsiString cell;
                // A column without a field, when display text is not wanted, compares as an empty
                // cell.
                if (db::TField* plain = plainFields[static_cast<size_t>(pos)])
                    cell = plain->DisplayText();
                else if (display)
                    cell = c->KeyListDisplayText();
                else if (db::TField* f = c->Field())
                    cell = f->Text();
                if (caseInsensitive) cell = rtl::AnsiUpperCase(cell);
                if (TextMatches(cell, text, MatchType)) {
                    found = true;
                    break;
                }
                // Checked once per cell, so a long search can be cancelled with Escape.
                if ((Options & ltoStopOnEscape) && EscapeWaiting(Grid)) break;
                step();
            }
            // On a match the cursor is left on the found record.
            if (!found) Grid->RestorePosition(saved);
        },
        [&] { ds->EnableControls(); });
    // The match is mapped back from the displayed list to the column's index for selection.
    if (found) {
        const int dataCol = Grid->Columns()->IndexOf(cols->Items(pos));
        if (dataCol >= 0) Grid->SelectDataColumn(dataCol);
    }
    return found;
}

// The default features search exactly as the grid's built-in search does.
bool TDatasetFeaturesEh::LocateText(TCustomDBGridEh* Grid, const WideString& FieldName,
                                    TLocateTextTreeFindRangeEh TreeFindRange, TLocateTextMatchTypeEh MatchType,
                                    TLocateTextDirectionEh Direction, TLocateTextOptionsEh Options,
                                    const AnsiString& Text) {
    return DefaultGridLocateText(Grid, FieldName, Text, TreeFindRange, MatchType, Direction, Options);
}

// Default features move no records, and their sorting, filtering and find dialog do nothing.
bool TDatasetFeaturesEh::MoveRecords(TCustomDBGridEh*, const std::vector<db::TBookmark>&, int, bool) { return false; }
void TDatasetFeaturesEh::ApplySorting(TCustomDBGridEh*, db::TDataSet*, bool) {}
void TDatasetFeaturesEh::ApplyFilter(TCustomDBGridEh*, db::TDataSet*, bool) {}
void TDatasetFeaturesEh::ExecuteFindDialog(TCustomDBGridEh*, const AnsiString&, bool, const WideString&) {}

namespace {

// Each entry owns its features object.
struct TFeaturesEntry {
    AnsiString ClassName;
    rtl::TOwnedPtr<TDatasetFeaturesEh> Features;
};

// Created on the first registration or look-up, which fixes its construction order.
std::vector<TFeaturesEntry>& Registry() {
    static std::vector<TFeaturesEntry> r;
    return r;
}

}  // namespace

void RegisterDatasetFeaturesEh(const AnsiString& ClassName, TDatasetFeaturesEh* Features) {
    // Adopted before the duplicate check, so a refused object is already held by owned when the
    // exception leaves.
    auto owned = rtl::Adopt(Features);
    for (const TFeaturesEntry& e : Registry())
        if (rtl::AnsiCompareText(e.ClassName, ClassName) == 0)
            throw rtl::Exception("String list does not allow duplicates");
    Registry().push_back({ClassName, std::move(owned)});
}

// Removes every entry of that name, compared case-insensitively. An unknown name removes nothing.
void UnregisterDatasetFeaturesEh(const AnsiString& ClassName) {
    auto& r = Registry();
    r.erase(std::remove_if(r.begin(), r.end(),
                           [&](const TFeaturesEntry& e) { return rtl::AnsiCompareText(e.ClassName, ClassName) == 0; }),
            r.end());
}

// The class's nearest registered ancestor wins. For example, with entries for a class and for its
// grandparent, the class's own entry at distance 0 beats the grandparent's at distance 2. Null
// when no ancestor is registered.
TDatasetFeaturesEh* FeaturesForClass(const rtl::ClassRef* Class) {
    TDatasetFeaturesEh* best = nullptr;
    int bestDistance = -1;
    for (const TFeaturesEntry& e : Registry()) {
        int distance = 0;
        // Walks from the class itself up through its parents, counting the steps.
        for (const rtl::ClassRef* c = Class; c; c = c->ClassParent(), ++distance) {
            if (rtl::AnsiCompareText(c->ClassName(), e.ClassName) == 0) {
                // Equal distances keep the earlier registration.
                if (bestDistance < 0 || distance < bestDistance) {
                    best = e.Features.get();
                    bestDistance = distance;
                }
                break;
            }
        }
    }
    return best;
}

// A null dataset has no features.
TDatasetFeaturesEh* FeaturesForDataSet(db::TDataSet* DataSet) {
    return DataSet ? FeaturesForClass(DataSet->ClassType()) : nullptr;
}

}  // namespace grid
