/*
 * Runs SQL text one statement at a time against a connection or a chosen dataset. The text comes
 * from a stream set through TDAScriptUtils, from the UTF-8 source of lines loaded from a file, or
 * from the lines' text; a processor, created on demand from GetProcessorClass, builds a parser
 * over that input. ExecuteNext cuts out one statement by the delimiter, records its start and end
 * on the script, and passes it through macros, BeforeExecute and CheckOmit to ExecuteSQL, where
 * OnError decides whether to go on, stop or raise. BreakExec, run whenever the text or stream
 * changes, drops the parser and zeroes the positions, so the next run starts from the beginning;
 * FLock keeps a break from landing in the middle of a step.
 */
#include "data/components/DAScript.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include "data/store/CLRClasses.h"
#include "framework/db/DB.h"
#include "framework/rtl/Exceptions.h"
#include "framework/rtl/Filer.h"
#include "framework/rtl/SysUtils.h"
#include "framework/rtl/Text.h"

namespace components {

using daccess::TCustomDAConnection;

TDAScriptProcessor* TDAScriptProcessorClass::Create(TDAScript* Script) const {
    return rtl::Create<TDAScriptProcessor>(Script);
}

namespace {

// Whether the rest of the stream is UTF-8 with at least one character outside ASCII. Cyrillic text
// in the single-byte code page never passes: its letters are not UTF-8 sequences.
bool IsUTF8Text(rtl::TStream* Stream) {
    // Reads the rest of the stream in 64 KiB pieces, stops at the first invalid piece, and puts
    // the position back. Pure ASCII gives false, so such text counts as single-byte.
    const int64_t start = Stream->Position();
    rtl::TUTF8Check check;
    char buf[65536];
    for (int64_t got; (got = Stream->Read(buf, sizeof buf)) > 0;)
        if (!check.Feed(std::string_view(buf, static_cast<size_t>(got)))) break;
    Stream->SetPosition(start);
    return check.Valid() && check.SawNonAscii();
}

}  // namespace

// =============================================================================================
// TScriptLines

void TScriptLines::LoadFromStream(rtl::TStream* Stream) {
    // Only the bytes from the current position onward are read; a negative remainder is treated as
    // zero.
    const int64_t size = Stream->Size() - Stream->Position();
    std::string bytes(static_cast<size_t>(std::max<int64_t>(size, 0)), '\0');
    if (size > 0) Stream->ReadBuffer(bytes.data(), size);
    // Text files: a byte-order mark decides; without one, valid UTF-8 is UTF-8 and any other text
    // the single-byte code page.
    std::string utf8;
    bool unicode = true;
    // A UTF-16LE mark: an odd trailing byte is dropped by the division, so 7 bytes give 2
    // characters after the mark.
    if (bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFF && static_cast<uint8_t>(bytes[1]) == 0xFE) {
        std::u16string wide((bytes.size() - 2) / 2, u'\0');
        std::memcpy(wide.data(), bytes.data() + 2, wide.size() * 2);
        utf8 = rtl::WideToUTF8(wide);
    } else if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        utf8 = bytes.substr(3);
    } else {
        rtl::TMemoryStream probe;
        probe.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
        probe.SetPosition(0);
        unicode = IsUTF8Text(&probe);
        // bytes moves into utf8 only for Unicode text; single-byte text stays in bytes, and utf8
        // stays empty.
        if (unicode) utf8 = std::move(bytes);
    }
    // FLoading keeps Changed, which SetText triggers, from discarding the source while it is being
    // loaded.
    FLoading = true;
    rtl::TryFinally([&] { SetText(unicode ? rtl::UTF8ToAnsi(utf8) : bytes); }, [&] { FLoading = false; });
    FSource = std::move(utf8);
    // The source is kept only for Unicode files; CreateParser then reads from it instead of the
    // single-byte lines, which may have lost characters.
    FHasSource = unicode;
}

// An edit made outside loading drops the UTF-8 source, so the parser reads the edited lines
// instead.
void TScriptLines::Changed() {
    if (!FLoading) {
        FHasSource = false;
        FSource.clear();
    }
    rtl::TStringList::Changed();
}

// =============================================================================================
// TDAScriptProcessor

TDAScriptProcessor::~TDAScriptProcessor() = default;

// The base processor has no parser; derived processors supply one.
const store::TParserClass& TDAScriptProcessor::GetParserClass() {
    rtl::AssertFail("Should be overriden", DAScriptUnit, 381);
}

void TDAScriptProcessor::SetProp(int Prop, const Variant& /*Value*/) {
    rtl::AssertFail(rtl::IntToStr(Prop), DAScriptUnit, 364);
}

Variant TDAScriptProcessor::GetProp(int Prop) { rtl::AssertFail(rtl::IntToStr(Prop), DAScriptUnit, 358); }

// Without a parser, the next ExecuteNext builds a new one that starts again from the beginning of
// the input.
void TDAScriptProcessor::Reset() { FParser.reset(); }

// The first three bytes are read and the position is put back. A UTF-16LE mark gives length 2, a
// UTF-8 mark gives 3, valid UTF-8 with non-ASCII characters gives UTF-8 without a mark, and
// anything else, pure ASCII included, gives the single-byte code page.
const store::Encoding* TDAScriptProcessor::StreamEncoding(rtl::TStream* Stream, int& BOMLength) {
    BOMLength = 0;
    uint8_t head[3] = {0, 0, 0};
    const int64_t start = Stream->Position();
    const int64_t got = Stream->Read(head, 3);
    Stream->SetPosition(start);
    if (got >= 2 && head[0] == 0xFF && head[1] == 0xFE) {
        BOMLength = 2;
        return store::Encoding::UnicodeInstance();
    }
    // All three bytes: a single-byte text may well begin with the first two.
    if (got >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) {
        BOMLength = 3;
        return store::Encoding::Utf8Instance();
    }
    if (IsUTF8Text(Stream)) return store::Encoding::Utf8Instance();
    return store::Encoding::AnsiInstance();
}

rtl::TStream* TDAScriptProcessor::RewindInput() {
    rtl::TStream* stream = FScript->FStream;
    // A reading after a stop or after the end starts from the beginning, as one of the lines does.
    if (stream) stream->SetPosition(FScript->FStreamStart);
    return stream;
}

// FTextOrigin is zero because the parser reads its input from the start, so parser positions map
// directly onto stream positions.
void TDAScriptProcessor::CreateParser() {
    FTextOrigin = 0;
    const store::TParserClass& cls = GetParserClass();
    rtl::TStream* stream = RewindInput();
    // Lines loaded from a UTF-8 file are read from that text, which keeps every character.
    if (const std::string* source = stream ? nullptr : FScript->FSQL->SourceUTF8()) {
        FSourceStream.reset(rtl::Create<rtl::TMemoryStream>());
        FSourceStream->WriteBuffer(source->data(), static_cast<int64_t>(source->size()));
        FSourceStream->SetPosition(0);
        stream = FSourceStream.get();
    }
    if (stream) {
        int bom = 0;
        const store::Encoding* encoding = StreamEncoding(stream, bom);
        // The byte-order mark is skipped so that the parser starts at the first character.
        stream->Seek(bom, rtl::TSeekOrigin::soCurrent);
        FParser.reset(cls.CreateFromStream(stream, encoding));
    } else {
        // Parses FText, which SQLChanged stripped of trailing blanks.
        FParser.reset(cls.Create(FScript->FText));
    }
    // Blanks, comments and quotes are kept, so the collected statement reproduces its source
    // exactly and line numbers count the line breaks inside quoted text.
    FParser->SetSkipBlanks(false);
    FParser->SetSkipComments(false);
    FParser->SetUpperCaseKeywords(false);
    FParser->SetKeepStringQuotes(true);
    FParser->SetCountLinesInQuotes(true);
}

// A statement that begins with a comment is skComment until any lexeme that is neither blank nor a
// comment turns it to skNormal: "-- x\nSELECT 1" ends as skNormal. A comment after other text
// leaves the kind unchanged, because FStatement is no longer blank.
void TDAScriptProcessor::CheckLexem(int Code, const AnsiString& /*Lexem*/, int& StatementKind) {
    if (Code == store::lcComment) {
        if (StatementKind == skNormal && FStatement.find_first_not_of(" \t\r\n") == AnsiString::npos)
            StatementKind = skComment;
    } else if (Code != store::lcBlank) {
        if (StatementKind == skComment) StatementKind = skNormal;
    }
}

namespace {

bool HasLineBreak(const AnsiString& s) { return s.find_first_of("\r\n") != AnsiString::npos; }

bool IsWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

// Appends lexemes to FStatement until the input ends, an end lexeme appears or the delimiter
// closes the statement; it returns true only when the parser ran out of input.
bool TDAScriptProcessor::CollectLexemes(int& kind) {
    bool atEnd = false;
    bool collected = false;
    AnsiString prev;
    int64_t prevEnd = -1;
    AnsiString lexem;
    for (;;) {
        const int code = FParser->GetNext(lexem);
        if (code == store::lcEnd) {
            atEnd = true;
            break;
        }
        // Quoted strings never end a statement, even when their text equals an end lexeme.
        if (code != store::lcString && IsEndLexem(code, lexem)) break;
        const bool plain = code != store::lcString && code != store::lcComment && code != store::lcBlank;
        bool checked = false;
        if (plain) {
            // The delimiter ends the statement and is not appended; inside a block statement it is
            // ordinary text.
            if (!IsBlockStatement(kind) && lexem == FDelimiter) break;
            // A delimiter such as "$$" may be read as the tail of the word before it.
            if (lexem.size() > FDelimiter.size() && !FDelimiter.empty() && !IsWordChar(FDelimiter[0]) &&
                lexem.ends_with(FDelimiter)) {
                const AnsiString head = lexem.substr(0, lexem.size() - FDelimiter.size());
                CheckLexem(code, head, kind);
                checked = true;
                if (!IsBlockStatement(kind)) {
                    FStatement += head;
                    FScript->FEndPos = FParser->CurrentPos() - static_cast<int64_t>(FDelimiter.size());
                    FScript->FEndLine = FParser->CurrentLine();
                    FScript->FEndColumn = FParser->CurrentColumn() - static_cast<int64_t>(FDelimiter.size());
                    break;
                }
            }
            // A two-character delimiter such as "//" may arrive as two one-character lexemes. The
            // second one closes the statement when the first ended exactly where the second
            // begins, and the first, already appended, is removed again.
            if (!IsBlockStatement(kind) && FDelimiter.size() == 2 && lexem.size() == 1 && lexem[0] == FDelimiter[1] &&
                prev.size() == 1 && prev[0] == FDelimiter[0] && prevEnd == FParser->LastLexemPos() &&
                !FStatement.empty()) {
                FStatement.pop_back();
                break;
            }
            // A "/" in the first column ends the statement when it is followed by a line break or
            // by the end of input. Otherwise Back returns the lexeme read ahead, and the "/" is
            // kept as text.
            if (lexem == "/" && FParser->LastLexemColumn() == 0) {
                AnsiString next;
                const int nextCode = FParser->GetNext(next);
                if (nextCode == store::lcEnd) {
                    atEnd = true;
                    break;
                }
                if (nextCode == store::lcBlank && HasLineBreak(next)) break;
                FParser->Back();
            }
        }
        // Blanks before the first lexeme are not collected; instead the start position moves past
        // them.
        if (!collected && code == store::lcBlank) {
            FScript->FStartPos = FParser->CurrentPos();
            FScript->FStartLine = FParser->CurrentLine();
            FScript->FStartColumn = FParser->CurrentColumn();
            continue;
        }
        if (!checked) CheckLexem(code, lexem, kind);
        FStatement += lexem;
        collected = true;
        FScript->FEndPos = FParser->CurrentPos();
        FScript->FEndLine = FParser->CurrentLine();
        FScript->FEndColumn = FParser->CurrentColumn();
        // prev and prevEnd track the last lexeme that is neither blank nor a comment, for the
        // two-character delimiter check.
        if (code != store::lcBlank && code != store::lcComment) {
            prev = lexem;
            prevEnd = FParser->CurrentPos();
        }
    }
    return atEnd;
}

// Contract: runs the next statement of the script (blank ones and delimiter changes are passed
// over) and returns true while statements remain; false at the end or when the error handler
// stopped the script. The script's start and end positions then name the statement run.
bool TDAScriptProcessor::ExecuteNext() {
    // Holds FLock for the whole step, so a BreakExec from elsewhere waits until the statement is
    // done.
    std::lock_guard lock(FScript->FLock);
    if (!FParser) CreateParser();
    daccess::TCustomDADataSet* ds = FScript->FDataSet;
    // The dataset's debug setting is swapped for the script's and restored in the finally step.
    const bool oldDebug = ds ? ds->Debug() : false;
    if (ds) ds->SetDebug(FScript->FDebug);
    bool result = false;
    rtl::TryFinally(
        [&] {
            for (;;) {
                FStatement.clear();
                int kind = skNormal;
                FScript->FErrorOffset = 0;
                FScript->FStartPos = FParser->CurrentPos();
                FScript->FStartLine = FParser->CurrentLine();
                FScript->FStartColumn = FParser->CurrentColumn();
                BeforeStatement();
                bool atEnd = false;
                // ScanStatement may deliver a whole statement, with its positions, already
                // scanned; otherwise the lexemes are collected here.
                if (ScanStatement(FScanned)) {
                    FStatement.swap(FScanned.Text);
                    kind = FScanned.Kind;
                    atEnd = FScanned.AtEnd;
                    FScript->FStartPos = FScanned.StartPos;
                    FScript->FStartLine = FScanned.StartLine;
                    FScript->FStartColumn = FScanned.StartColumn;
                    FScript->FEndPos = FScanned.EndPos;
                    FScript->FEndLine = FScanned.EndLine;
                    FScript->FEndColumn = FScanned.EndColumn;
                } else {
                    atEnd = CollectLexemes(kind);
                }
                // Blank statements and delimiter changes are never executed. At the end of input
                // the parser is dropped, so a later call starts again from the beginning.
                if (FStatement.find_first_not_of(" \t\r\n") == AnsiString::npos || CheckDelimiterChange(FStatement)) {
                    if (atEnd) {
                        FParser.reset();
                        result = false;
                        return;
                    }
                    continue;
                }
                // The index is raised before execution; Execute sets it to -1, so the first
                // statement run has index 0.
                ++FStatementIndex;
                const bool stop = ExecuteStatement(StatementFromSource(FStatement), kind);
                if (stop) {
                    result = false;
                    return;
                }
                // A handler may have called BreakExec during the statement and dropped the parser,
                // hence the check.
                if (FParser) {
                    FScript->FNextOffset = FParser->CurrentPos();
                    // The stream position of the next statement is the parser position shifted by
                    // FTextOrigin.
                    FScript->FNextStreamPos = FTextOrigin + FParser->StreamPosOf(FParser->CurrentPos());
                    FScript->FStartPos = FParser->CurrentPos();
                    FScript->FStartLine = FParser->CurrentLine();
                    FScript->FStartColumn = FParser->CurrentColumn();
                }
                result = true;
                return;
            }
        },
        [&] {
            // A handler may have freed the dataset meanwhile; the script heard of it.
            if (ds && ds == FScript->FDataSet) ds->SetDebug(oldDebug);
        });
    return result;
}

// Order: macros, then BeforeExecute, then CheckOmit. An omitted statement returns false so the
// script goes on, and neither AfterStatement nor AfterExecute runs for it.
bool TDAScriptProcessor::ExecuteStatement(AnsiString text, int StatementKind) {
    // Expanding drops references to unknown names: only a script that has macros expands them.
    if (FScript->FMacros->Count() > 0) FScript->FMacros->Expand(text);
    bool omit = false;
    if (FScript->BeforeExecute) FScript->BeforeExecute(this, text, omit);
    if (!omit) omit = CheckOmit(StatementKind);
    if (omit) return false;
    bool stop = false;
    // AfterStatement runs even when ExecuteSQL throws.
    rtl::TryFinally([&] { stop = FScript->ExecuteSQL(text); }, [&] { AfterStatement(); });
    // A statement whose error handler stopped the script has been dealt with like any other.
    if (FScript->AfterExecute) FScript->AfterExecute(this, text);
    return stop;
}

// =============================================================================================
// TDAScript

TDAScript::TDAScript(rtl::TComponent* Owner) : TComponent(Owner) {
    FSQL.reset(rtl::Create<TScriptLines>());
    // Every change to the lines goes through SQLChanged.
    FSQL->OnChange = [this](rtl::TObject*) { SQLChanged(); };
    FMacros.reset(rtl::Create<daccess::TMacros>(this));
}

// The processor is freed before the SQL component.
TDAScript::~TDAScript() {
    FProcessor.reset();
    FSQLComponent.reset();
}

void TDAScript::AfterConstruction() {
    TComponent::AfterConstruction();
    // Created here rather than in the constructor so that a derived CreateSQL is called; the
    // component's autocommit is switched off.
    FSQLComponent.reset(CreateSQL());
    FSQLComponent->SetAutoCommit(false);
}

void TDAScript::Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == rtl::opRemove && AComponent == FDataSet) FDataSet = nullptr;
}

const TDAScriptProcessorClass& TDAScript::GetProcessorClass() {
    rtl::AssertFail("Assertion failure", DAScriptUnit, 979);
}

// The script's macros and the SQL component's macros take the new processor's parser class; a null
// processor changes neither.
void TDAScript::SetProcessor(TDAScriptProcessor* Value) {
    FProcessor.reset(Value);
    if (!Value) return;
    const store::TParserClass& parser = Value->GetParserClass();
    FMacros->SetParserClass(parser);
    FSQLComponent->Macros()->SetParserClass(parser);
}

TDAScriptProcessor* TDAScript::EnsureProcessor() {
    const TDAScriptProcessorClass& cls = GetProcessorClass();
    // A processor of a class other than the one GetProcessorClass names is replaced. The delimiter
    // is copied only at creation; Execute copies it again on each run.
    if (!FProcessor || FProcessor->ClassType() != &cls) {
        SetProcessor(cls.Create(this));
        FProcessor->SetDelimiter(FDelimiter);
    }
    return FProcessor.get();
}

TCustomDAConnection* TDAScript::UsedConnection() const { return FSQLComponent->UsedConnection(); }

daccess::TCustomDASQL* TDAScript::CreateSQL() { return rtl::Create<daccess::TCustomDASQL>(nullptr); }

void TDAScript::SetSQL(rtl::TStrings* Value) {
    if (FSQL->Text() != Value->Text()) FSQL->Assign(Value);
}

// Trailing blanks are cut: "SELECT 1;\r\n" becomes "SELECT 1;", and all-blank text becomes empty.
// Any execution in progress is broken off.
void TDAScript::SQLChanged() {
    FText = FSQL->Text();
    FMacros->Scan(FText);
    const size_t end = FText.find_last_not_of(" \t\r\n");
    FText.erase(end == AnsiString::npos ? 0 : end + 1);
    BreakExec();
}

// MacroData is written only when the macros differ from the ancestor's.
std::vector<daccess::TFormProperty> TDAScript::WriteFormProperties(const TDAScript* Ancestor) const {
    std::vector<daccess::TFormProperty> out;
    if (daccess::MacroDataNeedsWriting(*FMacros, Ancestor ? Ancestor->FMacros.get() : nullptr))
        out.push_back({"MacroData", daccess::WriteMacroData(*FMacros), {}});
    return out;
}

void TDAScript::ReadFormProperty(const daccess::TFormProperty& Property) {
    // MacroData is the only property read this way; any other name raises.
    if (Property.Name != "MacroData") throw rtl::EReadError("Invalid property value");
    daccess::ReadMacroData(*FMacros, Property.Items);
}

void TDAScript::DefineProperties(rtl::TFiler* Filer) {
    rtl::TComponent::DefineProperties(Filer);
    std::vector<daccess::TFormProperty> written;
    if (dynamic_cast<rtl::TWriter*>(Filer))
        written = WriteFormProperties(dynamic_cast<const TDAScript*>(Filer->Ancestor()));
    daccess::DefineFormProperties(Filer, {"MacroData"}, written,
                                  [this](const daccess::TFormProperty& Property) { ReadFormProperty(Property); });
}

void TDAScript::SetDebug(bool Value) {
    FDebug = Value;
    // The setting also reaches the inner SQL component.
    FSQLComponent->SetDebug(Value);
}

void TDAScript::SetDataSet(daccess::TCustomDADataSet* Value) {
    if (FDataSet == Value) return;
    if (FDataSet) FDataSet->RemoveFreeNotification(this);
    FDataSet = Value;
    // Same free-notification pairing as for a connection: a destroyed dataset clears FDataSet
    // through Notification.
    if (FDataSet) FDataSet->FreeNotification(this);
}

void TDAScript::BreakExec() {
    // FStop is set before the lock is taken, so a running Execute loop stops after its current
    // step while this waits for that step.
    FStop = true;
    std::lock_guard lock(FLock);
    if (FProcessor) FProcessor->Reset();
    FErrorOffset = 0;
    FStartPos = FStartLine = FStartColumn = 0;
    FEndPos = FEndLine = FEndColumn = 0;
    FNextOffset = 0;
    FNextStreamPos = 0;
}

bool TDAScript::ExecuteNext() { return EnsureProcessor()->ExecuteNext(); }

// The connection comes from the dataset when one is set, otherwise from the SQL component; having
// neither is an error. It is connected for the whole run unless FNoPreconnect is set.
void TDAScript::Execute() {
    FStop = false;
    TDAScriptProcessor* processor = EnsureProcessor();
    TCustomDAConnection* conn = FDataSet ? FDataSet->UsedConnection() : UsedConnection();
    if (!conn) db::DatabaseError(daccess::SConnectionNotDefined);
    if (!FNoPreconnect) conn->InternalConnect();
    if (FDataSet) FDataSet->DisableControls();
    rtl::TryFinally(
        [&] {
            processor->SetDelimiter(FDelimiter);
            processor->SetStatementIndex(-1);
            // Runs until the statements run out, a handler stops the script or BreakExec sets
            // FStop.
            while (!FStop) {
                if (!ExecuteNext()) break;
            }
        },
        [&] {
            {
                std::lock_guard lock(FLock);
                // The parser is dropped at the end, so the next Execute starts from the beginning.
                if (FProcessor) FProcessor->Reset();
            }
            if (FDataSet) FDataSet->EnableControls();
            if (!FNoPreconnect) conn->InternalDisconnect();
        });
}

// Returns true when the script should stop. EAbort passes through untouched. With no handler the
// action stays eaException, which raises unless an application exception handler is installed, in
// which case the error is handled there and the script goes on; eaAbort stops without an error,
// eaFail raises, and eaContinue goes on.
bool TDAScript::ExecuteSQL(const AnsiString& SQL) {
    try {
        if (FDataSet) {
            FDataSet->SetSQL(SQL);
            FDataSet->Execute();
        } else {
            FSQLComponent->SetSQL(SQL);
            FSQLComponent->Execute();
        }
    } catch (const rtl::EAbort&) {
        throw;
    } catch (rtl::Exception& E) {
        // Recorded before OnError runs, so the handler can read the error's offset.
        RecordErrorOffset();
        TErrorAction action = eaException;
        if (OnError) OnError(this, E, rtl::Trim(SQL), action);
        switch (action) {
            case eaAbort: return true;
            case eaFail: throw;
            case eaException:
                if (!rtl::ApplicationExceptionHandlerInstalled()) throw;
                rtl::HandleException(E);
                return false;
            case eaContinue: return false;
        }
    }
    return false;
}

// =============================================================================================
// TDAScriptUtils

void TDAScriptUtils::SetStream(TDAScript* Script, rtl::TStream* Stream) {
    // Only one stream at a time: ClearStream must come between two calls. The start position is
    // kept so that every restart rewinds to it rather than to zero.
    rtl::Assert(Script->FStream == nullptr, "Assertion failure", DAScriptUnit, 825);
    Script->BreakExec();
    Script->FStream = Stream;
    Script->FStreamStart = Stream ? Stream->Position() : 0;
}

void TDAScriptUtils::ClearStream(TDAScript* Script) {
    // Breaks any execution in progress before the stream is let go.
    Script->BreakExec();
    Script->FStream = nullptr;
}

}  // namespace components
