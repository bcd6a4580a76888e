/*
 * Turns ANSI text, given whole or read from a stream, into a sequence of lexemes with integer
 * codes. TLexemList keeps sorted upper-case tables of symbols and keywords for Scan to look up.
 * TParser holds the scan position, the line bookkeeping and the previous positions used by Back,
 * and TSQLParser swaps in SQL tables, quotes and comment markers. Every public member runs
 * EnsureInit first, so the tables and switches exist before any scan. With a stream source,
 * IsEndAt pulls blocks through LoadBlock on demand and decodes them into FBuf. FBlockStarts
 * records where each block began, so StreamPosOf can map character positions back to stream bytes.
 */
#include "data/store/CRParser.h"

#include <algorithm>
#include <cstdio>

#include "data/store/CLRClasses.h"
#include "data/store/DAConsts.h"
#include "framework/rtl/Exceptions.h"
#include "framework/rtl/Streams.h"
#include "framework/rtl/SysUtils.h"
#include "framework/rtl/Text.h"

namespace store {

namespace {

constexpr const char* kUnit = "CRParser";
// Stream sources are read in blocks of this many bytes.
constexpr int kBlockSize = 65536;

inline unsigned char U(char c) noexcept { return static_cast<unsigned char>(c); }

// Only ASCII letters change. Bytes from 128 up are left as they are, so non-ASCII letters match
// only in the exact case.
inline char UpperAscii(char c) noexcept { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

}  // namespace

// --- TLexemList ---

TLexemList::TLexemList(std::initializer_list<std::pair<const char*, int>> entries) {
    // Each entry goes through Add, so the list ends up sorted and every code is checked whatever
    // the initializer order.
    for (const auto& [text, code] : entries) Add(text, code);
}

// Orders a stored entry against a candidate whose ASCII letters are upper-cased, so lookup ignores
// the candidate's case while entries match only if stored upper-case: 'and' against 'AND' gives 0.
// A text that is a prefix of the other sorts first.
int TLexemList::CompareWithCandidate(std::string_view entry, std::string_view candidate) noexcept {
    const size_t n = std::min(entry.size(), candidate.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned char a = U(entry[i]);
        const unsigned char b = U(UpperAscii(candidate[i]));
        if (a != b) return a < b ? -1 : 1;
    }
    if (entry.size() == candidate.size()) return 0;
    return entry.size() < candidate.size() ? -1 : 1;
}

void TLexemList::Add(std::string_view text, int code) {
    // Codes must be positive: ScanForWord reads any code above zero as a table entry.
    if (code <= 0) rtl::AssertFail(SAssertionFailure, kUnit, __LINE__);
    // Ordinal order; equal texts keep their order of addition so that Find returns the first.
    auto it = std::upper_bound(FItems.begin(), FItems.end(), text,
                               [](std::string_view t, const Entry& e) { return t.compare(e.Text) < 0; });
    FItems.insert(it, Entry{AnsiString(text), code});
}

int TLexemList::Find(std::string_view candidate) const {
    // Binary search with the case-folding comparison. lower_bound lands on the first of equal
    // entries, and the result is an index, not a code, or -1 when absent.
    auto it = std::lower_bound(FItems.begin(), FItems.end(), candidate,
                               [](const Entry& e, std::string_view c) { return CompareWithCandidate(e.Text, c) < 0; });
    if (it != FItems.end() && CompareWithCandidate(it->Text, candidate) == 0)
        return static_cast<int>(it - FItems.begin());
    return -1;
}

TCharSet SymbolFirstChars(const TLexemList& symbols) {
    // Gives Scan a one-byte test that rules out table lookups for symbol characters that no entry
    // starts with.
    TCharSet set;
    for (int i = 0; i < symbols.Count(); ++i)
        if (!symbols[i].Text.empty()) set.set(U(symbols[i].Text[0]));
    return set;
}

// --- TParserClass ---

TParser* TParserClass::Create(const AnsiString& text) const { return rtl::Create<TParser>(text); }

TParser* TParserClass::CreateFromStream(rtl::TStream* stream, const Encoding* encoding) const {
    return rtl::Create<TParser>(stream, encoding);
}

// --- TParser: tables ---

const TLexemList& TParser::ParserSymbols() {
    // Codes 1 to 28, one per single punctuation character. No entry is two characters long, so the
    // longest-match loop in Scan stops after one character.
    static const TLexemList list{{"!", 1},  {"\"", 2}, {"#", 3},   {"$", 4},  {"%", 5},  {"&", 6},  {"'", 7},
                                 {"(", 8},  {")", 9},  {"*", 10},  {"+", 11}, {",", 12}, {"-", 13}, {".", 14},
                                 {"/", 15}, {":", 16}, {";", 17},  {"<", 18}, {"=", 19}, {">", 20}, {"?", 21},
                                 {"@", 22}, {"[", 23}, {"\\", 24}, {"]", 25}, {"^", 26}, {"_", 27}, {"`", 28}};
    return list;
}

const TLexemList& TParser::ParserKeywords() {
    // Upper-case texts, as CompareWithCandidate requires; the codes continue after the symbols
    // from 29.
    static const TLexemList list{{"AND", 29}, {"NOT", 30}, {"OR", 31}};
    return list;
}

const TCharSet& TParser::ParserSymbolChars() {
    static const TCharSet set = SymbolFirstChars(ParserSymbols());
    return set;
}

// --- TParser: construction ---

TParser::TParser(AnsiString text) : FBuf(std::move(text)) {}

// A null encoding falls back to the shared ANSI instance.
TParser::TParser(rtl::TStream* stream, const Encoding* encoding)
    : FStream(stream), FEncoding(encoding ? encoding : Encoding::AnsiInstance()) {
    // The stream's current position, not 0, is where ToBegin rewinds to and where StreamPosOf's
    // byte offsets start.
    FStreamStart = StreamPosition();
}

TParser::~TParser() = default;

void TParser::AfterConstruction() { EnsureInit(); }

void TParser::EnsureInit() {
    if (!FInitialized) InitParser();
}

void TParser::InitParser() {
    // Set first: ToBegin and the setters below must not start a second initialisation.
    FInitialized = true;
    FSymbolLexems = &ParserSymbols();
    FKeywordLexems = &ParserKeywords();
    FSymbolChars = &ParserSymbolChars();
    FBlockCommentBegin = "/*";
    FBlockCommentEnd = "*/";
    // The separator is taken from the format settings once, at initialisation; later changes to
    // those settings do not reach this parser.
    FDecSeparator = rtl::FormatSettings().DecimalSeparator;
    FSkipBlanks = true;
    FUpperCaseKeywords = true;
    FKeepStringQuotes = false;
    ToBegin();
}

// --- TParser: character classes ---

bool TParser::IsBlank(char ch) const { return ch == '\t' || ch == '\n' || ch == '\r' || ch == ' '; }

bool TParser::IsSymbol(char ch) const {
    const unsigned char c = U(ch);
    // All printable ASCII punctuation from '!' to '~' except '_' (95), which therefore starts or
    // continues an identifier instead.
    return (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 94) || c == 96 || (c >= 123 && c <= 126);
}

bool TParser::IsAlpha(char ch) const {
    const unsigned char c = U(ch);
    // Every byte from 128 up counts as a letter, so non-ASCII characters of the code page become
    // identifier characters.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 128;
}

bool TParser::IsNumber(char ch) const { return ch >= '0' && ch <= '9'; }

bool TParser::IsStringQuote(char ch) const { return ch == '"' || ch == '\''; }

bool TParser::IsIdentQuote(char) const { return false; }

bool TParser::IsLineComment(char ch, int64_t pos) {
    // The marker counts only when something follows it.
    return ch == '/' && !IsEndAt(pos + 1) && CharAt(pos + 1) == '/' && !IsEndAt(pos + 2);
}

// --- TParser: source access ---

bool TParser::IsEndAt(int64_t pos) {
    // Loads further blocks until pos falls inside the buffer. For a string source or a used-up
    // stream, any position past the buffer is the end.
    while (pos - FBufStart >= static_cast<int64_t>(FBuf.size())) {
        if (!FStream || !LoadBlock()) return true;
    }
    return false;
}

char TParser::CharAt(int64_t pos) {
    // Text before FBufStart has been dropped by LoadBlock and cannot be read again.
    if (pos < FBufStart) rtl::AssertFail(SAssertionFailure, kUnit, __LINE__);
    // Past the end reads as '\0'.
    if (IsEndAt(pos)) return '\0';
    return FBuf[static_cast<size_t>(pos - FBufStart)];
}

AnsiString TParser::TextRange(int64_t from, int64_t to) {
    if (to <= from) return {};
    if (from < FBufStart) rtl::AssertFail(SAssertionFailure, kUnit, __LINE__);
    // Asking for to - 1 loads the whole range. The end is clamped in case the source ends sooner.
    IsEndAt(to - 1);
    const auto begin = static_cast<size_t>(from - FBufStart);
    const auto end = std::min(static_cast<size_t>(to - FBufStart), FBuf.size());
    return begin < end ? FBuf.substr(begin, end - begin) : AnsiString();
}

bool TParser::SkipLineBreak() {
    if (IsEndAt(FPos)) return false;
    const char ch = CharAt(FPos);
    if (ch == '\r') {
        ++FPos;
        // CR LF counts as one line break; a lone CR or a lone LF each counts as one. FLineStart
        // then marks column 0.
        if (!IsEndAt(FPos) && CharAt(FPos) == '\n') ++FPos;
    } else if (ch == '\n') {
        ++FPos;
    } else {
        return false;
    }
    ++FLine;
    FLineStart = FPos;
    return true;
}

bool TParser::StartsAt(int64_t pos, std::string_view s) {
    // An empty marker never matches, so an empty comment marker turns that comment form off.
    if (s.empty()) return false;
    for (size_t i = 0; i < s.size(); ++i) {
        const int64_t p = pos + static_cast<int64_t>(i);
        if (IsEndAt(p) || CharAt(p) != s[i]) return false;
    }
    return true;
}

// --- TParser: quoted text ---

void TParser::SkipQuotedCounting(char quote) {
    // Stops on the quote without passing it and counts line breaks on the way; if no quote is
    // found it stops at the end.
    while (!IsEndAt(FPos)) {
        if (CharAt(FPos) == quote) return;
        if (!SkipLineBreak()) ++FPos;
    }
}

void TParser::SkipQuoted(char quote) {
    if (FStream) {
        while (!IsEndAt(FPos) && CharAt(FPos) != quote) ++FPos;
        return;
    }
    // The string-source path uses one find over the buffer, so line breaks inside the quotes are
    // not added to FLine.
    const auto from = static_cast<size_t>(std::max<int64_t>(FPos - FBufStart, 0));
    const size_t at = FBuf.find(quote, from);
    FPos = FBufStart + static_cast<int64_t>(at == AnsiString::npos ? FBuf.size() : at);
}

void TParser::SkipToQuote(char quote) {
    // Streams always take the counting path, which reads through CharAt and so loads blocks as it
    // goes.
    if (FCountLinesInQuotes || FStream)
        SkipQuotedCounting(quote);
    else
        SkipQuoted(quote);
}

// --- TParser: positions ---

void TParser::ToBegin() {
    EnsureInit();
    FPos = 0;
    FPrevPos = 0;
    FPrevPrevPos = 0;
    FLine = 0;
    FLineStart = 0;
    FPrevLine = 0;
    FPrevLineStart = 0;
    if (FStream) ResetStream();
}

void TParser::SetText(const AnsiString& text) {
    // Drops the stream for good: with FStream null, IsEndAt treats the buffer end as the end.
    EnsureInit();
    FStream = nullptr;
    FEncoding = nullptr;
    FCarry.clear();
    FBuf = text;
    FBufStart = 0;
    ToBegin();
}

void TParser::Back() {
    // Only one step back: FPrevPos is not moved, so a second Back lands at the same place, and
    // FPrevPrevPos is left as it is.
    EnsureInit();
    FPos = FPrevPos;
    FLine = FPrevLine;
    FLineStart = FPrevLineStart;
}

int64_t TParser::CurrentPos() {
    EnsureInit();
    return FPos;
}

int64_t TParser::LastLexemPos() {
    EnsureInit();
    return FPrevPos;
}

int64_t TParser::LexemPosBeforeLast() {
    EnsureInit();
    return FPrevPrevPos;
}

int64_t TParser::CurrentLine() {
    EnsureInit();
    return FLine;
}

int64_t TParser::CurrentColumn() {
    EnsureInit();
    // Columns are 0-based offsets from the last line start; a tab counts as one.
    return FPos - FLineStart;
}

int64_t TParser::LastLexemLine() {
    EnsureInit();
    return FPrevLine;
}

int64_t TParser::LastLexemColumn() {
    EnsureInit();
    return FPrevPos - FPrevLineStart;
}

// --- TParser: switches ---

bool TParser::SkipBlanks() {
    EnsureInit();
    return FSkipBlanks;
}
// A switch takes effect from the next Scan and does not move the position.
void TParser::SetSkipBlanks(bool value) {
    EnsureInit();
    FSkipBlanks = value;
}
bool TParser::SkipComments() {
    EnsureInit();
    return FSkipComments;
}
void TParser::SetSkipComments(bool value) {
    EnsureInit();
    FSkipComments = value;
}
bool TParser::UpperCaseKeywords() {
    EnsureInit();
    return FUpperCaseKeywords;
}
void TParser::SetUpperCaseKeywords(bool value) {
    EnsureInit();
    FUpperCaseKeywords = value;
}
bool TParser::KeepStringQuotes() {
    EnsureInit();
    return FKeepStringQuotes;
}
void TParser::SetKeepStringQuotes(bool value) {
    EnsureInit();
    FKeepStringQuotes = value;
}
bool TParser::CountLinesInQuotes() {
    EnsureInit();
    return FCountLinesInQuotes;
}
void TParser::SetCountLinesInQuotes(bool value) {
    EnsureInit();
    FCountLinesInQuotes = value;
}
char TParser::DecSeparator() {
    EnsureInit();
    return FDecSeparator;
}
void TParser::SetDecSeparator(char value) {
    EnsureInit();
    FDecSeparator = value;
}

// --- TParser: scanning ---

int TParser::GetNext(AnsiString& lexem) { return Scan(lexem, true); }

int TParser::GetNextCode() {
    AnsiString lexem;
    return GetNext(lexem);
}

// Contract: reads the lexeme at the current position into lexem and returns its code (lcEnd once
// the text or stream is used up, lexem then empty); the position, line and column move past it
// and the previous position is kept for a one-step back-off. Blanks and comments come back as
// lexemes unless the parser skips them; keywords are looked up only when asked.
int TParser::Scan(AnsiString& lexem, bool lookupKeywords) {
    EnsureInit();
    // The positions are saved before blanks and comments are skipped, so Back and LastLexemPos
    // refer to the point before them, not to the lexeme's first character.
    FPrevPrevPos = FPrevPos;
    FPrevPos = FPos;
    FPrevLine = FLine;
    FPrevLineStart = FLineStart;
    lexem.clear();

    // Blanks and comments.
    for (;;) {
        // The end test comes first in each round, so trailing blanks with skipping on give lcEnd
        // with an empty lexem.
        if (IsEndAt(FPos)) return lcEnd;
        const int64_t blankStart = FPos;
        while (!IsEndAt(FPos) && IsBlank(CharAt(FPos)))
            if (!SkipLineBreak()) ++FPos;
        // With skipping off, a run of blanks, line breaks included, is its own lexeme, e.g. ' \r\n
        // ' as lcBlank.
        if (!FSkipBlanks && FPos > blankStart) {
            lexem = TextRange(blankStart, FPos);
            return lcBlank;
        }
        if (IsEndAt(FPos)) return lcEnd;

        const int64_t commentStart = FPos;
        bool comment = false;
        // A line comment stops before its line break, which the next blank pass consumes and
        // counts.
        if (IsLineComment(CharAt(FPos), FPos)) {
            comment = true;
            while (!IsEndAt(FPos) && CharAt(FPos) != '\r' && CharAt(FPos) != '\n') ++FPos;
        } else if (StartsAt(FPos, FBlockCommentBegin)) {
            comment = true;
            FPos += static_cast<int64_t>(FBlockCommentBegin.size());
            // An unterminated block comment runs to the end of the source.
            while (!IsEndAt(FPos)) {
                if (StartsAt(FPos, FBlockCommentEnd)) {
                    FPos += static_cast<int64_t>(FBlockCommentEnd.size());
                    break;
                }
                if (!SkipLineBreak()) ++FPos;
            }
        }
        // No blank or comment here means the next character starts a lexeme. With skipping on, the
        // loop goes round again for blanks after a comment.
        if (!comment) break;
        if (!FSkipComments) {
            lexem = TextRange(commentStart, FPos);
            return lcComment;
        }
    }

    const int64_t start = FPos;
    const char ch = CharAt(FPos);

    if (IsSymbol(ch)) {
        // Quotes are symbol characters, so they are tested inside this branch. No escape is
        // recognised: the first matching quote ends the text, and an unclosed quote takes the rest
        // of the source.
        if (IsStringQuote(ch) || IsIdentQuote(ch)) {
            const bool isString = IsStringQuote(ch);
            ++FPos;
            SkipToQuote(ch);
            const int64_t close = FPos;
            if (!IsEndAt(FPos)) ++FPos;  // past the closing quote
            // Strings lose their quotes unless KeepStringQuotes is set ('abc' gives abc). Quoted
            // identifiers always keep them.
            if (!isString || FKeepStringQuotes)
                lexem = TextRange(start, FPos);
            else
                lexem = TextRange(start + 1, close);
            return isString ? lcString : lcIdent;
        }

        // The longest run of symbol characters found in the table.
        int found = -1;
        int64_t length = 0;
        // Extends the candidate one symbol character at a time while it is still in the table and
        // keeps the last hit: with entries '<' and '<=', the input '<=' gives '<='. A longer entry
        // whose shorter prefix is missing from the table is never reached.
        if (FSymbolChars->test(U(ch))) {
            AnsiString candidate(1, ch);
            int index = FSymbolLexems->Find(candidate);
            while (index >= 0) {
                found = index;
                ++length;
                const int64_t next = start + length;
                if (IsEndAt(next) || !IsSymbol(CharAt(next))) break;
                candidate += CharAt(next);
                index = FSymbolLexems->Find(candidate);
            }
        }
        if (found >= 0) {
            const TLexemList::Entry& entry = (*FSymbolLexems)[found];
            FPos = start + length;
            lexem = entry.Text;
            return entry.Code;
        }
        // A symbol character with no table entry comes back alone as lcSymbol.
        ++FPos;
        lexem.assign(1, ch);
        return lcSymbol;
    }

    // '_' can start an identifier; digits can only continue one.
    if (IsAlpha(ch) || ch == '_') {
        while (!IsEndAt(FPos)) {
            const char c = CharAt(FPos);
            if (!(IsAlpha(c) || IsNumber(c) || c == '_')) break;
            ++FPos;
        }
        lexem = TextRange(start, FPos);
        // The lookup ignores case. FUpperCaseKeywords chooses between the table's upper-case text
        // and the source's own spelling, e.g. 'and'.
        if (lookupKeywords) {
            const int index = FKeywordLexems->Find(lexem);
            if (index >= 0) {
                const TLexemList::Entry& entry = (*FKeywordLexems)[index];
                if (FUpperCaseKeywords) lexem = entry.Text;
                return entry.Code;
            }
        }
        return lcIdent;
    }

    if (IsNumber(ch)) {
        while (!IsEndAt(FPos) && IsNumber(CharAt(FPos))) ++FPos;
        // The separator joins a fraction only when a digit follows it: '3.14' is one number, while
        // '3.x' gives '3' and leaves the separator for the next scan. Signs and exponents are not
        // part of a number.
        if (!IsEndAt(FPos + 1) && CharAt(FPos) == FDecSeparator && IsNumber(CharAt(FPos + 1))) {
            FPos += 2;
            while (!IsEndAt(FPos) && IsNumber(CharAt(FPos))) ++FPos;
        }
        lexem = TextRange(start, FPos);
        return lcNumber;
    }

    // Any other byte, such as a control character or DEL, raises an error with its code as four
    // hex digits, e.g. 007F. The buffer holds those digits and the zero.
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(U(ch)));
    throw rtl::Exception(AnsiString(SUnknownSymbol) + ch + SUnknownSymbolCode + hex);
}

// --- TParser: skipping ---

namespace {

// The bracket a lexeme opens (+1) or closes (-1). Only brackets read as unknown symbols count: a
// dialect that gives brackets codes of their own tests for those codes itself.
int BracketStep(int code, const AnsiString& lexem) {
    if (code != lcSymbol) return 0;
    if (lexem == "(") return 1;
    if (lexem == ")") return -1;
    return 0;
}

}  // namespace

int TParser::SkipTo(int code, bool countBrackets) {
    AnsiString lexem;
    int depth = 0;
    // The code is tested before the bracket is counted. SkipTo(lxFROM, true) over 'a, (SELECT b
    // FROM t) FROM u' passes the inner FROM at depth 1 and stops after the outer one. A missing
    // code ends at lcEnd with the position at the end.
    for (;;) {
        const int c = GetNext(lexem);
        if (c == lcEnd) return lcEnd;
        if (c == code && (!countBrackets || depth == 0)) return c;
        if (countBrackets) depth += BracketStep(c, lexem);
    }
}

// Always counts brackets, unlike SkipTo, and searches codes linearly for each lexeme.
int TParser::SkipToAny(std::span<const int> codes) {
    AnsiString lexem;
    int depth = 0;
    for (;;) {
        const int c = GetNext(lexem);
        if (c == lcEnd) return lcEnd;
        if (depth == 0 && std::find(codes.begin(), codes.end(), c) != codes.end()) return c;
        depth += BracketStep(c, lexem);
    }
}

bool TParser::ScanForWord(const AnsiString& word) {
    EnsureInit();
    // The word is upper-cased once, and identifiers and numbers are upper-cased for each
    // comparison, so the match ignores case.
    const AnsiString sought = rtl::AnsiUpperCase(word);
    AnsiString lexem;
    for (;;) {
        // Keywords are not looked up, so words come back as lcIdent and compare by text; positive
        // codes come only from the symbol table. Strings, comments and blanks never match. The
        // scan stops just past the match, or at the end when the word is absent.
        const int code = Scan(lexem, false);
        if (code == lcEnd) return false;
        bool found = false;
        if (code > 0)
            found = lexem == sought;  // the table's text
        else if (code == lcSymbol)
            found = sought.size() == 1 && lexem == sought;
        else if (code == lcIdent || code == lcNumber)
            found = rtl::AnsiUpperCase(lexem) == sought;
        if (found) return true;
    }
}

// --- TParser: stream source ---

int64_t TParser::StreamPosition() { return FStream ? FStream->Position() : 0; }

// All decode state returns to the stream's start, so blocks are read and decoded again from
// FStreamStart.
void TParser::ResetStream() {
    FBuf.clear();
    FBufStart = 0;
    FCarry.clear();
    FStream->SetPosition(FStreamStart);
    // The end is found by reading, not by a length, so no source is too long for the positions.
    FStreamRemaining = std::max<int64_t>(FStream->Size() - FStreamStart, 0);
    FBlockStarts.clear();
    FDecodedChars = 0;
    FDecodedEnd = FStreamStart;
}

int64_t TParser::StreamPosOf(int64_t pos) {
    EnsureInit();
    if (!FStream) return pos;
    if (pos >= FDecodedChars) return FDecodedEnd;
    // Within a block, bytes are interpolated linearly: exact for fixed-width encodings, an
    // estimate otherwise. A block starting at char 100, byte 200 with the next at char 150, byte
    // 300 maps pos 120 to 240.
    auto next = std::upper_bound(FBlockStarts.begin(), FBlockStarts.end(), pos,
                                 [](int64_t p, const std::pair<int64_t, int64_t>& b) { return p < b.first; });
    if (next == FBlockStarts.begin()) return FStreamStart;
    const auto [chars, bytes] = *std::prev(next);
    const auto [endChars, endBytes] =
        next == FBlockStarts.end() ? std::pair<int64_t, int64_t>{FDecodedChars, FDecodedEnd} : *next;
    // endChars is always above chars, because LoadBlock records only blocks that produced text.
    return bytes + (pos - chars) * (endBytes - bytes) / (endChars - chars);
}

// Returns true once some text has been appended, and false when both stream and carry are used up.
// A round that decodes nothing, such as one that received only part of a character, reads again.
bool TParser::LoadBlock() {
    for (;;) {
        if (FStreamRemaining <= 0 && FCarry.empty()) return false;
        // The bytes carried from the previous round go first, so the split character is whole
        // again.
        rtl::TBytes bytes(FCarry.begin(), FCarry.end());
        const size_t carried = bytes.size();
        const int64_t wanted = std::min<int64_t>(kBlockSize, FStreamRemaining);
        int64_t got = 0;
        if (wanted > 0) {
            bytes.resize(carried + static_cast<size_t>(wanted));
            got = std::max<int64_t>(FStream->Read(bytes.data() + carried, wanted), 0);
            bytes.resize(carried + static_cast<size_t>(got));
        }
        // A read that returns nothing ends the stream even if Size reported more bytes.
        FStreamRemaining = got > 0 ? FStreamRemaining - got : 0;

        // A character cut by the block's end waits for the rest of its bytes in the next block.
        const int count = static_cast<int>(bytes.size());
        // On the final block everything is decoded, a cut character included, because no more
        // bytes will come.
        const int complete = FStreamRemaining > 0 ? FEncoding->CompleteByteCount(bytes, 0, count) : count;
        FCarry.assign(bytes.begin() + complete, bytes.end());
        const AnsiString text = complete > 0 ? FEncoding->BytesToAnsiAt(bytes, 0, complete) : AnsiString();

        // Drop the text before the last GetNext start once a block's worth has gathered there.
        const int64_t keepFrom = std::min(FPrevPos, FPos);
        // Keeping text from min(FPrevPos, FPos) on lets Back and the TextRange of the lexeme being
        // scanned still read it. For example, FBufStart 0 and keepFrom 70000 drop 70000 characters
        // and set FBufStart to 70000.
        if (keepFrom - FBufStart >= kBlockSize) {
            FBuf.erase(0, static_cast<size_t>(keepFrom - FBufStart));
            FBufStart = keepFrom;
        }
        FBuf += text;
        if (!text.empty()) {
            // The pair records where this block's text starts, in characters and in bytes, before
            // the counters move past it.
            FBlockStarts.emplace_back(FDecodedChars, FDecodedEnd);
            FDecodedChars += static_cast<int64_t>(text.size());
        }
        // FDecodedEnd advances by the bytes decoded, not by those read; carried bytes are counted
        // when a later round decodes them.
        FDecodedEnd += complete;
        if (!text.empty()) return true;
    }
}

// --- TSQLParser ---

const TLexemList& TSQLParser::SQLSymbols() {
    // Only these seven symbols get SQL codes; other punctuation comes back as lcSymbol, one
    // character at a time.
    static const TLexemList list{{"*", lxAsterisk}, {"=", lxEqual}, {":", lxColon},    {",", lxComma},
                                 {".", lxPoint},    {"/", lxSlash}, {";", lxSemicolon}};
    return list;
}

const TLexemList& TSQLParser::SQLKeywords() {
    static const TLexemList list{{"ALL", lxALL},
                                 {"AND", lxAND},
                                 {"AS", lxAS},
                                 {"BEGIN", lxBEGIN},
                                 {"BY", lxBY},
                                 {"COMMIT", lxCOMMIT},
                                 {"DELETE", lxDELETE},
                                 {"DISTINCT", lxDISTINCT},
                                 {"END", lxEND},
                                 {"EXECUTE", lxEXECUTE},
                                 {"FETCH", lxFETCH},
                                 {"FOR", lxFOR},
                                 {"FROM", lxFROM},
                                 {"FULL", lxFULL},
                                 {"GROUP", lxGROUP},
                                 {"HAVING", lxHAVING},
                                 {"INNER", lxINNER},
                                 {"INSERT", lxINSERT},
                                 {"INTO", lxINTO},
                                 {"IS", lxIS},
                                 {"JOIN", lxJOIN},
                                 {"LEFT", lxLEFT},
                                 {"LIMIT", lxLIMIT},
                                 {"LOCK", lxLOCK},
                                 {"MINUS", lxMINUS},
                                 {"NOT", lxNOT},
                                 {"OFFSET", lxOFFSET},
                                 {"ON", lxON},
                                 {"OR", lxOR},
                                 {"ORDER", lxORDER},
                                 {"OUTER", lxOUTER},
                                 {"RELEASE", lxRELEASE},
                                 {"RETURNING", lxRETURNING},
                                 {"RIGHT", lxRIGHT},
                                 {"ROLLBACK", lxROLLBACK},
                                 {"SAVEPOINT", lxSAVEPOINT},
                                 {"SELECT", lxSELECT},
                                 {"SET", lxSET},
                                 {"TO", lxTO},
                                 {"TRANSACTION", lxTRANSACTION},
                                 {"UNION", lxUNION},
                                 {"UPDATE", lxUPDATE},
                                 {"WHERE", lxWHERE},
                                 {"WITH", lxWITH}};
    return list;
}

const TCharSet& TSQLParser::SQLSymbolChars() {
    static const TCharSet set = SymbolFirstChars(SQLSymbols());
    return set;
}

void TSQLParser::InitParser() {
    // The base sets every default and rewinds first, and then the SQL tables replace its tables.
    // FClauses lists the clause codes in the order CompareClauses ranks them.
    TParser::InitParser();
    FSymbolLexems = &SQLSymbols();
    FKeywordLexems = &SQLKeywords();
    FSymbolChars = &SQLSymbolChars();
    FClauses = {lxWHERE, lxGROUP, lxHAVING, lxUNION, lxINTERSECT, lxMINUS, lxORDER};
}

// '#' and '$' are also symbol characters, and Scan tests for symbols first, so they continue an
// identifier but never start one: 'A$B' is one identifier, while '$A' gives '$' and then 'A'.
bool TSQLParser::IsAlpha(char ch) const { return TParser::IsAlpha(ch) || ch == '#' || ch == '$'; }

bool TSQLParser::IsStringQuote(char ch) const { return ch == '\''; }

// Double quotes delimit identifiers, which keep their quotes in the lexem, e.g. "Name".
bool TSQLParser::IsIdentQuote(char ch) const { return ch == '"'; }

bool TSQLParser::IsLineComment(char ch, int64_t pos) {
    // '--' followed by at least one character starts a comment.
    return ch == '-' && !IsEndAt(pos + 1) && CharAt(pos + 1) == '-' && !IsEndAt(pos + 2);
}

bool TSQLParser::IsNonStringLexeme(int code) const { return code != lcString; }

bool TSQLParser::ReservedCheck1() const { return false; }

bool TSQLParser::IsSelectModifier(int code) const { return code == lxALL || code == lxDISTINCT; }

// Case-sensitive: only the exact text NULL matches.
bool TSQLParser::IsNullWord(const AnsiString& text) const { return text == "NULL"; }

bool TSQLParser::ReservedCheck2() const { return false; }

bool TSQLParser::IsClauseCode(int code) {
    EnsureInit();
    if (FClauses.empty()) rtl::AssertFail(SAssertionFailure, kUnit, __LINE__);
    return std::find(FClauses.begin(), FClauses.end(), code) != FClauses.end();
}

int TSQLParser::CompareClauses(int a, int b) {
    EnsureInit();
    const auto ia = std::find(FClauses.begin(), FClauses.end(), a);
    const auto ib = std::find(FClauses.begin(), FClauses.end(), b);
    // -2 when either code is not a clause; otherwise the sign of their order in FClauses, so WHERE
    // against ORDER gives -1.
    if (ia == FClauses.end() || ib == FClauses.end()) return -2;
    if (ia == ib) return 0;
    return ia < ib ? -1 : 1;
}

}  // namespace store
