#include <cctype>
#include <cstring>

#include "data/sqlite/LiteClassesUni.h"
#include "data/sqlite/LiteConstsUni.h"
#include "framework/rtl/SysUtils.h"
#include "framework/rtl/Text.h"

namespace sqlite {

using namespace daccess;
using namespace store;

namespace {

AnsiString Restriction(rtl::TStrings* Restrictions, const char* Name) {
    if (!Restrictions) return AnsiString();
    for (int i = 0; i < Restrictions->Count(); ++i) {
        const AnsiString& line = Restrictions->Strings(i);
        size_t eq = line.find('=');
        if (eq == AnsiString::npos) continue;
        if (rtl::SameText(rtl::Trim(line.substr(0, eq)), Name)) return rtl::Trim(line.substr(eq + 1));
    }
    return AnsiString();
}

bool IsWord(int code) { return code == lcIdent || code >= 100; }

AnsiString Lower(const AnsiString& s) { return rtl::AnsiLowerCase(s); }

bool IsQuote(char ch) { return ch == '"' || ch == '`' || ch == '\''; }

// The lexer of a stored table or index text. Plain lexemes cut some of what the engine accepts
// there: a bracketed name at its blanks, a default expression after its first lexeme, a number at
// its decimal point or exponent. These read such pieces whole from the text.
class TTableTextParser : public TLiteParser {
public:
    using TLiteParser::TLiteParser;

    // GetNext, except that a name in brackets is one identifier with its brackets, whatever it holds.
    int Next(AnsiString& Lexem) {
        const int code = GetNext(Lexem);
        if (code != lcSymbol || Lexem != "[") return code;
        const size_t from = static_cast<size_t>(FPos);
        const size_t close = Text().find(']', from);
        const size_t end = close == std::string_view::npos ? Text().size() : close + 1;
        Lexem += Text().substr(from, end - from);
        FPos = static_cast<int64_t>(end);
        return lcIdent;
    }

    // The name that begins with the lexeme just read (by Next), unquoted: a name in double quotes,
    // backquotes or single quotes reads on over doubled quotes; a bare identifier or keyword is its
    // own name. False for any other lexeme.
    bool ReadName(int Code, const AnsiString& Lexem, AnsiString& Name) {
        if (Code == lcIdent && !Lexem.empty() && Lexem[0] == '[') {
            Name = Lexem.substr(1, Lexem.back() == ']' ? Lexem.size() - 2 : AnsiString::npos);
            return true;
        }
        if ((Code == lcIdent || Code == lcString) && !Lexem.empty() && IsQuote(Lexem[0])) {
            // The lexeme is its own source text and ends at the first quote after the opening one.
            Name = ReadQuoted(FPos - static_cast<int64_t>(Lexem.size()));
            return true;
        }
        if (!IsWord(Code)) return false;
        Name = Lexem;
        return true;
    }

    // The source text of the default value that follows DEFAULT: a bracketed expression, a signed
    // number, a text or blob literal with its doubled quotes, or a single lexeme. False at the end
    // of the text.
    bool ReadDefault(AnsiString& Value) {
        AnsiString st;
        int code = GetNext(st);
        if (code == lcEnd) return false;
        const int64_t start = FPos - static_cast<int64_t>(st.size());
        if (code == lcSymbol && st == "(") {
            int depth = 1;
            while (depth > 0 && (code = GetNext(st)) != lcEnd) {
                if (code != lcSymbol) continue;
                if (st == "(") ++depth;
                if (st == ")") --depth;
            }
        } else if (code == lcSymbol && (st == "-" || st == "+")) {
            if ((code = GetNext(st)) == lcNumber || (code == lxPoint && NumberFollows()))
                ReadNumberRest();
            else if (code != lcEnd)
                Back();
        } else if (code == lcNumber || (code == lxPoint && NumberFollows())) {
            ReadNumberRest();
        } else if (code == lcString) {
            ReadQuoted(start);
        } else if (code == lcIdent && (st == "x" || st == "X") && !IsEndAt(FPos) && CharAt(FPos) == '\'') {
            ReadQuoted(FPos);
        } else {
            Value = st;
            return true;
        }
        Value = AnsiString(Text().substr(static_cast<size_t>(start), static_cast<size_t>(FPos - start)));
        return true;
    }

private:
    // Reads a quoted piece that opens at the position; a doubled quote stands for one.
    AnsiString ReadQuoted(int64_t Open) {
        const std::string_view text = Text();
        const char quote = text[static_cast<size_t>(Open)];
        AnsiString out;
        size_t i = static_cast<size_t>(Open) + 1;
        while (i < text.size()) {
            if (text[i] == quote) {
                if (i + 1 < text.size() && text[i + 1] == quote) {
                    out += quote;
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            out += text[i++];
        }
        FPos = static_cast<int64_t>(i);
        return out;
    }

    bool NumberFollows() { return !IsEndAt(FPos) && IsNumber(CharAt(FPos)); }

    // The rest of a numeric literal the lexer began: fraction, exponent with its sign, hex digits.
    void ReadNumberRest() {
        const std::string_view text = Text();
        while (!IsEndAt(FPos)) {
            const char ch = CharAt(FPos);
            const char prev = text[static_cast<size_t>(FPos - 1)];
            const bool sign = (ch == '+' || ch == '-') && (prev == 'e' || prev == 'E');
            if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '.' && !sign) break;
            ++FPos;
        }
    }
};

TTableTextParser* NewParser(const AnsiString& SQL) {
    auto* p = rtl::Create<TTableTextParser>(SQL);
    p->SetSkipBlanks(true);
    p->SetSkipComments(true);
    p->SetKeepStringQuotes(true);
    p->SetUpperCaseKeywords(false);
    p->SetDecSeparator('.');
    return p;
}

int FindColumn(const TTableMembers& Table, const AnsiString& Name) {
    const AnsiString key = Lower(Name);
    for (size_t i = 0; i < Table.Columns.size(); ++i)
        if (Lower(Table.Columns[i].Name) == key) return static_cast<int>(i);
    return -1;
}

// The column list of a key or index after its "(": each term that is a column of the table (with
// its collation and DESC mark); any other term is an expression, which no column stands for.
// Returns the code of the last lexeme read (the ")" or the end).
int ReadIndexColumns(TTableTextParser* Parser, const TTableMembers& Table, TTableMembers::Index& Idx) {
    AnsiString st;
    int code;
    while ((code = Parser->Next(st)) != lcEnd && st != ")") {
        if (st == ",") continue;
        AnsiString name;
        const int col = Parser->ReadName(code, st, name) ? FindColumn(Table, name) : -1;
        bool desc = false;
        bool plain = col >= 0;
        // The rest of the term, up to its "," or the list's ")": a column may be followed by
        // COLLATE and a name, then by ASC or DESC, then (in a table's key) by AUTOINCREMENT.
        enum { AfterName, AfterCollate, AfterCollation, AfterOrder } state = AfterName;
        int depth = st == "(" ? 1 : 0;
        while ((code = Parser->Next(st)) != lcEnd) {
            if (depth == 0 && (st == "," || st == ")")) break;
            if (st == "(") ++depth;
            if (st == ")") --depth;
            const AnsiString low = Lower(st);
            if (state == AfterName && low == "collate") {
                state = AfterCollate;
            } else if (state == AfterCollate && (IsWord(code) || code == lcString)) {
                state = AfterCollation;
            } else if ((state == AfterName || state == AfterCollation) && (low == "asc" || low == "desc")) {
                desc = low == "desc";
                state = AfterOrder;
            } else if (state != AfterCollate && low == "autoincrement") {
                // A table's PRIMARY KEY (id AUTOINCREMENT): still the column itself.
                state = AfterOrder;
            } else {
                plain = false;
            }
        }
        if (plain) {
            Idx.Columns.push_back(col);
            Idx.Descending.push_back(desc);
        } else {
            Idx.Expression = true;
        }
        if (code == lcEnd || st == ")") break;
    }
    return code;
}

// Whether an index's columns identify a row: a unique index by its kind, not a partial one, and
// over columns only. Its name or a text inside it that reads "unique" says nothing.
bool IndexIsKey(const AnsiString& IndexText, const TTableMembers& Table) {
    TTableMembers idx;
    TSQLiteMetaData::ParseIndexText(IndexText, Table, idx);
    return !idx.Indexes.empty() && idx.Indexes[0].IsKey();
}

}  // namespace

TCRRecordSet* TSQLiteMetaData::CreateRecordSet() {
    TCRRecordSet* rs = rtl::Create<TSQLiteRecordSet>();
    return rs;
}

std::vector<std::vector<AnsiString>> TSQLiteMetaData::QueryRows(const AnsiString& SQL, int Columns) {
    auto* conn = static_cast<TSQLiteConnection*>(FRecordSet->GetCommand()->GetConnection());
    if (!conn) throw rtl::Exception(SConnectionNotDefined);
    TSQLite3API* api = conn->API();
    AnsiString sql = conn->EncodeString(SQL);
    TStatementOwner owner(TFinalizeStatement{api});
    int rc = api->sqlite3_prepare_v2(api->SQLite, sql.c_str(), static_cast<int>(sql.size()), owner.Receive(), nullptr);
    conn->Check(rc);
    sqlite3_stmt* stmt = owner.get();
    std::vector<std::vector<AnsiString>> rows;
    while ((rc = api->sqlite3_step(stmt)) == SQLITE_ROW) {
        std::vector<AnsiString> row;
        for (int c = 0; c < Columns; ++c) {
            const char* s = reinterpret_cast<const char*>(api->sqlite3_column_text(stmt, c));
            row.push_back(conn->DecodeString(s, s ? static_cast<size_t>(api->sqlite3_column_bytes(stmt, c)) : 0));
        }
        rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) conn->Check(rc);
    return rows;
}

std::pair<AnsiString, AnsiString> TSQLiteMetaData::FindTable(const AnsiString& TableName) {
    const AnsiString wanted = LiteSQLInfo()->UnQuote(TableName);
    const AnsiString key = Lower(wanted);
    std::pair<AnsiString, AnsiString> found;
    for (auto& r : QueryRows("SELECT name, sql FROM sqlite_master WHERE type = 'table'", 2)) {
        if (Lower(r[0]) != key) continue;
        // Names that differ in a letter outside ASCII are distinct tables to the engine.
        if (r[0] == wanted) return {r[0], r[1]};
        if (found.first.empty()) found = {r[0], r[1]};
    }
    return found;
}

std::vector<std::vector<AnsiString>> TSQLiteMetaData::IndexRows(const AnsiString& TableName) {
    const AnsiString key = Lower(TableName);
    std::vector<std::vector<AnsiString>> rows;
    for (auto& r :
         QueryRows("SELECT name, sql, tbl_name FROM sqlite_master WHERE type = 'index' AND sql is not null", 3))
        if (Lower(r[2]) == key) rows.push_back({r[0], r[1]});
    return rows;
}

store::TData* TSQLiteMetaData::GetTables(rtl::TStrings* Restrictions) {
    AnsiString tableName = Restriction(Restrictions, "TABLE_NAME");
    AnsiString tableType = Restriction(Restrictions, "TABLE_TYPE");
    const AnsiString nameKey = Lower(FRecordSet->GetCommand()->SQLInfo()->NormalizeName(tableName, false, true));
    bool tables = tableType.empty(), views = tableType.empty();
    size_t start = 0;
    while (!tableType.empty() && start <= tableType.size()) {
        size_t comma = tableType.find(',', start);
        AnsiString part = rtl::AnsiUpperCase(
            rtl::Trim(tableType.substr(start, comma == AnsiString::npos ? AnsiString::npos : comma - start)));
        if (part == "TABLE") tables = true;
        if (part == "VIEW") views = true;
        if (comma == AnsiString::npos) break;
        start = comma + 1;
    }
    AnsiString list;
    if (tables) list = "'table'";
    if (views) list += AnsiString(list.empty() ? "" : ", ") + "'view'";
    if (list.empty()) list = "''";
    auto rows = QueryRows(
        rtl::Format("SELECT name, type FROM sqlite_master WHERE lower(type) IN (%s) ORDER BY name", {list}), 2);
    CreateTablesFields();
    OpenResult();
    for (auto& r : rows) {
        if (!nameKey.empty() && Lower(r[0]) != nameKey) continue;
        FMemDataHelper->InitRecord();
        FMemDataHelper->SetFieldValue(3, r[0]);
        FMemDataHelper->SetFieldValue(4, r[1]);
        FMemDataHelper->AppendRecord();
    }
    FMemData->SetToBegin();
    return FMemData.get();
}

void TSQLiteMetaData::MarkRowIdAlias(const AnsiString& StoredName, TTableMembers& Members) {
    // The engine decides which column is the row id, whichever way the key was declared: a key
    // of one column that needs no index of its own. A key it keeps in an index (a type other than
    // INTEGER, a column key declared DESC, a table WITHOUT ROWID) is an ordinary column.
    const AnsiString name = rtl::QuotedStr(StoredName);
    const auto key = QueryRows("SELECT name FROM pragma_table_info(" + name + ") WHERE pk > 0", 1);
    const bool alias =
        key.size() == 1 && QueryRows("SELECT 1 FROM pragma_index_list(" + name + ") WHERE origin = 'pk'", 1).empty();
    for (auto& c : Members.Columns) c.IntegerPrimaryKey = alias && Lower(c.Name) == Lower(key[0][0]);
}

store::TData* TSQLiteMetaData::GetColumns(rtl::TStrings* Restrictions) {
    AnsiString tableName = Restriction(Restrictions, "TABLE_NAME");
    if (tableName.empty()) throw rtl::Exception(rtl::Format(SRestrictionMustBeSet, {AnsiString("TABLE_NAME")}));
    AnsiString columnName = Lower(Restriction(Restrictions, "COLUMN_NAME"));
    const auto [stored, text] = FindTable(tableName);
    TTableMembers members;
    if (!text.empty()) {
        ParseTableText(text, members);
        MarkRowIdAlias(stored, members);
    }
    CreateColumnsFields();
    OpenResult();
    for (size_t i = 0; i < members.Columns.size(); ++i) {
        const auto& c = members.Columns[i];
        if (!columnName.empty() && Lower(c.Name) != columnName) continue;
        FMemDataHelper->InitRecord();
        FMemDataHelper->SetFieldValue(3, tableName);
        FMemDataHelper->SetFieldValue(4, c.Name);
        FMemDataHelper->SetFieldValue(5, static_cast<int>(i + 1));
        FMemDataHelper->SetFieldValue(6, c.DataType);
        FMemDataHelper->SetFieldValue(10, c.IntegerPrimaryKey ? 0 : 1);
        if (c.HasDefault) FMemDataHelper->SetFieldValue(11, c.Default);
        FMemDataHelper->AppendRecord();
    }
    FMemData->SetToBegin();
    return FMemData.get();
}

store::TData* TSQLiteMetaData::GetProcedures(rtl::TStrings*) {
    CreateProceduresFields();
    OpenResult();
    return FMemData.get();
}

store::TData* TSQLiteMetaData::GetProcedureParameters(rtl::TStrings*) {
    CreateProcedureParametersFields();
    OpenResult();
    return FMemData.get();
}

store::TData* TSQLiteMetaData::GetConstraints(rtl::TStrings*) {
    CreateConstraintsFields();
    OpenResult();
    return FMemData.get();
}

store::TData* TSQLiteMetaData::GetIndexes(rtl::TStrings* Restrictions) {
    AnsiString tableName = Restriction(Restrictions, "TABLE_NAME");
    if (tableName.empty()) throw rtl::Exception(rtl::Format(SRestrictionMustBeSet, {AnsiString("TABLE_NAME")}));
    TTableMembers members;
    const auto [stored, text] = FindTable(tableName);
    if (!text.empty()) ParseTableText(text, members);
    auto indexes = IndexRows(stored.empty() ? LiteSQLInfo()->UnQuote(tableName) : stored);
    CreateIndexesFields();
    OpenResult();
    auto add = [&](const AnsiString& name, int unique) {
        FMemDataHelper->InitRecord();
        FMemDataHelper->SetFieldValue(3, tableName);
        FMemDataHelper->SetFieldValue(6, name);
        FMemDataHelper->SetFieldValue(7, unique);
        FMemDataHelper->AppendRecord();
    };
    for (size_t i = 0; i < members.Indexes.size(); ++i) add("autoindex" + std::to_string(i), 1);
    for (auto& r : indexes) add(r[0], IndexIsKey(r[1], members) ? 1 : 0);
    FMemData->SetToBegin();
    return FMemData.get();
}

store::TData* TSQLiteMetaData::GetIndexColumns(rtl::TStrings* Restrictions) {
    AnsiString tableName = Restriction(Restrictions, "TABLE_NAME");
    if (tableName.empty()) throw rtl::Exception(rtl::Format(SRestrictionMustBeSet, {AnsiString("TABLE_NAME")}));
    AnsiString indexName = Restriction(Restrictions, "INDEX_NAME");
    AnsiString unique = Restriction(Restrictions, "UNIQUE");
    TTableMembers table;
    const auto [stored, text] = FindTable(tableName);
    if (!text.empty()) ParseTableText(text, table);
    CreateIndexColumnsFields();
    OpenResult();
    auto addIndex = [&](const AnsiString& name, const TTableMembers::Index& idx) {
        for (size_t k = 0; k < idx.Columns.size(); ++k) {
            FMemDataHelper->InitRecord();
            FMemDataHelper->SetFieldValue(3, tableName);
            FMemDataHelper->SetFieldValue(6, name);
            FMemDataHelper->SetFieldValue(7, table.Columns[static_cast<size_t>(idx.Columns[k])].Name);
            FMemDataHelper->SetFieldValue(8, static_cast<int>(k + 1));
            FMemDataHelper->SetFieldValue(9, AnsiString(idx.Descending[k] ? "DESC" : "ASC"));
            FMemDataHelper->AppendRecord();
        }
    };
    if (unique != "0") {
        for (size_t i = 0; i < table.Indexes.size(); ++i) {
            AnsiString name = "autoindex" + std::to_string(i);
            if (!indexName.empty() && !rtl::SameText(indexName, name)) continue;
            addIndex(name, table.Indexes[i]);
        }
    }
    for (auto& r : IndexRows(stored.empty() ? LiteSQLInfo()->UnQuote(tableName) : stored)) {
        if (!indexName.empty() && !rtl::SameText(indexName, r[0])) continue;
        TTableMembers idx;
        ParseIndexText(r[1], table, idx);
        const bool isUnique = !idx.Indexes.empty() && idx.Indexes[0].IsKey();
        if (unique == "0" && isUnique) continue;
        if (unique == "1" && !isUnique) continue;
        for (auto& e : idx.Indexes) addIndex(r[0], e);
    }
    FMemData->SetToBegin();
    return FMemData.get();
}

// Reads a CREATE TABLE text into its columns (name, declared type, default) and the indexes its
// PRIMARY KEY and UNIQUE clauses make, as column and as table constraints; other constraints are
// passed over. Text it cannot follow ends the reading with what was read so far, never an error.
void TSQLiteMetaData::ParseTableText(const AnsiString& SQL, TTableMembers& Members) {
    rtl::TOwnedPtr<TTableTextParser> parser(NewParser(SQL));
    AnsiString st;
    int code;
    do {
        code = parser->Next(st);
    } while (code != lcEnd && st != "(");
    if (code == lcEnd) return;

    bool constraints = false;
    bool done = false;
    while (!done && !constraints) {
        code = parser->Next(st);
        AnsiString name;
        if (!parser->ReadName(code, st, name)) return;
        // Quoted, a constraint keyword is a column's name: the lexeme keeps its quotes.
        AnsiString low = Lower(st);
        if (low == "constraint" || low == "primary" || low == "foreign" || low == "check" || low == "unique") {
            constraints = true;
            break;
        }
        TTableMembers::Column col;
        col.Name = name;
        Members.Columns.push_back(col);
        auto& c = Members.Columns.back();
        const int colIndex = static_cast<int>(Members.Columns.size()) - 1;
        bool typeOpen = true;
        int depth = 0;
        AnsiString prevWord;
        while (true) {
            code = parser->Next(st);
            if (code == lcEnd) {
                done = true;
                break;
            }
            const bool afterSet = prevWord == "set";
            prevWord = IsWord(code) ? Lower(st) : AnsiString();
            if (st == "(") {
                ++depth;
                continue;
            }
            if (st == ")") {
                if (depth == 0) {
                    done = true;
                    break;
                }
                --depth;
                continue;
            }
            if (st == "," && depth == 0) break;
            if (!IsWord(code)) continue;
            low = Lower(st);
            if (low == "primary" || low == "unique") {
                TTableMembers::Index idx;
                idx.Columns.push_back(colIndex);
                idx.Descending.push_back(false);
                if (low == "primary") {
                    if (Lower(c.DataType) == "integer") c.IntegerPrimaryKey = true;
                    parser->Next(st);  // KEY
                    int next = parser->Next(st);
                    if (Lower(st) == "desc")
                        idx.Descending.back() = true;
                    else if (next != lcEnd)
                        parser->Back();
                }
                typeOpen = false;
                Members.Indexes.push_back(idx);
            } else if (low == "foreign" || low == "check" || low == "autoincrement" || low == "not" || low == "null" ||
                       low == "constraint" || low == "references" || low == "collate" || low == "generated" ||
                       low == "as") {
                typeOpen = false;
            } else if (low == "default" && afterSet) {
                // ON DELETE SET DEFAULT of a foreign key: an action, no value follows.
                typeOpen = false;
            } else if (low == "default") {
                typeOpen = false;
                c.HasDefault = parser->ReadDefault(c.Default);
            } else if (typeOpen) {
                AnsiString word;
                parser->ReadName(code, st, word);
                if (!c.DataType.empty()) c.DataType += ' ';
                c.DataType += word;
            }
        }
    }
    if (!constraints) return;
    // Table constraints: the current lexeme is the first constraint's keyword.
    while (true) {
        AnsiString low = Lower(st);
        if (low == "constraint") {
            while ((code = parser->Next(st)) != lcEnd) {
                low = Lower(st);
                if (low == "primary" || low == "foreign" || low == "check" || low == "unique") break;
            }
            if (code == lcEnd) return;
        }
        if (low == "primary" || low == "unique") {
            while ((code = parser->Next(st)) != lcEnd && st != "(") {
            }
            if (code == lcEnd) return;
            TTableMembers::Index idx;
            code = ReadIndexColumns(parser.get(), Members, idx);
            Members.Indexes.push_back(idx);
            if (code == lcEnd) return;
        }
        // Skip to the next constraint at depth 0.
        int depth = 0;
        while ((code = parser->Next(st)) != lcEnd) {
            if (st == "(")
                ++depth;
            else if (st == ")") {
                if (depth == 0) return;
                --depth;
            } else if (st == "," && depth == 0)
                break;
        }
        if (code == lcEnd) return;
        code = parser->Next(st);
        if (code == lcEnd) return;
    }
}

void TSQLiteMetaData::ParseIndexText(const AnsiString& SQL, const TTableMembers& Table, TTableMembers& Members) {
    rtl::TOwnedPtr<TTableTextParser> parser(NewParser(SQL));
    AnsiString st;
    int code;
    while ((code = parser->Next(st)) != lcEnd && Lower(st) != "create") {
    }
    if (code == lcEnd) return;
    parser->Next(st);
    TTableMembers::Index idx;
    idx.Unique = Lower(st) == "unique";
    while ((code = parser->Next(st)) != lcEnd && st != "(") {
    }
    if (code == lcEnd) return;
    if (ReadIndexColumns(parser.get(), Table, idx) != lcEnd && parser->Next(st) != lcEnd)
        idx.Partial = Lower(st) == "where";
    Members.Indexes.push_back(idx);
}

}  // namespace sqlite
