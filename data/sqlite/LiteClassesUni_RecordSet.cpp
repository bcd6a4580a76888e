#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "data/components/DADump.h"
#include "data/sqlite/LiteClassesUni.h"
#include "data/sqlite/LiteConstsUni.h"
#include "data/store/DAConsts.h"
#include "framework/rtl/Bcd.h"
#include "framework/rtl/Clock.h"
#include "framework/rtl/DateUtils.h"
#include "framework/rtl/Ownership.h"
#include "framework/rtl/SysUtils.h"
#include "framework/rtl/Text.h"

namespace sqlite {

using namespace daccess;
using namespace store;

namespace {

void Store16(void* p, int16_t v) { std::memcpy(p, &v, sizeof v); }
void Store32(void* p, int32_t v) { std::memcpy(p, &v, sizeof v); }
void Store64(void* p, int64_t v) { std::memcpy(p, &v, sizeof v); }
void StoreDouble(void* p, double v) { std::memcpy(p, &v, sizeof v); }
void StorePtr(void* p, const void* v) { std::memcpy(p, &v, sizeof v); }

bool Is(const AnsiString& s, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (s == n) return true;
    return false;
}

bool StartsWith(const AnsiString& s, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (s.compare(0, std::strlen(n), n) == 0) return true;
    return false;
}

}  // namespace

namespace {
// The first block of a read of every row, and the most any later one grows to.
constexpr int FetchAllBlockRows = 256;
constexpr int MaxFetchAllBlockRows = 1024;
// The most texts a column's shared-text table takes: a column of texts that do not repeat
// stops filling it there (a table of about 1 MB), and what is in it still serves.
constexpr size_t MaxSharedTexts = 65536;
// The texts a column's table takes before it is given up unless half its texts were repeats.
constexpr size_t SharedTextsTrial = 1024;

// Blob types whose object the reader makes together with the value it reads.
bool IsReadBlob(TMemDataType DataType) { return DataType == mdtBlob || DataType == mdtMemo || DataType == mdtWideMemo; }

// Types read from the value's text alone.
bool IsReadAsText(TMemDataType DataType) {
    switch (DataType) {
        case mdtString:
        case mdtExtString:
        case mdtWideString:
        case mdtExtWideString:
        case mdtDate:
        case mdtTime:
        case mdtDateTime: return true;
        default: return false;
    }
}
}  // namespace

TSQLiteRecordSet::TSQLiteRecordSet() {
    FFetchAll = false;
    FFetchRows = 25;
}

void TSQLiteRecordSet::CreateCommand() { SetCommand(rtl::Create<TSQLiteCommand>()); }

void TSQLiteRecordSet::SetCommand(TCRCommand* Value) {
    TCRRecordSet::SetCommand(Value);
    FLiteCommand = static_cast<TSQLiteCommand*>(Value);
}

void TSQLiteRecordSet::DoPrepare() {
    FLiteCommand->Prepare();
    NoteCommandType();
}

void TSQLiteRecordSet::NoteCommandType() {
    TSQLite3API* api = FLiteCommand->LiteConnection()->API();
    FCommandType = FLiteCommand->Stmt() && api->sqlite3_column_count(FLiteCommand->Stmt()) > 0 ? ctCursor : ctStatement;
}

void TSQLiteRecordSet::DoUnprepare() {
    FLiteCommand->Unprepare();
    FCommandType = ctUnknown;
}

void TSQLiteRecordSet::ExecCommand() {
    FLiteCommand->UpdateDateFormats();
    FLiteCommand->SetOpening(true);
    bool preparedHere = false;
    try {
        if (!FPrepared) {
            // Run at once, so a kept statement serves: its first step prepares it again
            // if the schema changed, before the fields are described from it.
            FLiteCommand->PrepareToRun();
            NoteCommandType();
            preparedHere = true;
        }
        // Run as a query, a statement without rows would change the file and then be refused.
        if (FOpeningQuery && FCommandType != ctCursor) throw rtl::Exception(SNotRows);
        TCRRecordSet::ExecCommand();
        if (FCommandType == ctCursor)
            FLiteCommand->SetCursorState(FLiteCommand->LastStepResult() == SQLITE_DONE ? csFetched : csExecuting);
        else if (preparedHere)
            FLiteCommand->Unprepare();
    } catch (...) {
        FLiteCommand->SetOpening(false);
        // A statement prepared for a command that failed goes with it.
        if (preparedHere) FLiteCommand->Unprepare();
        if (FLiteCommand->AfterExecute) FLiteCommand->AfterExecute(false);
        throw;
    }
    FLiteCommand->SetOpening(false);
    if (FLiteCommand->AfterExecute) FLiteCommand->AfterExecute(true);
}

void TSQLiteRecordSet::DoInitFields() {
    FReshaped = false;
    const bool prepareHere = !FLiteCommand->GetPrepared();
    if (prepareHere) DoPrepare();
    bool described = false;
    rtl::TryFinally(
        [&] {
            if (FCommandType != ctCursor) throw rtl::Exception(SNotRows);
            TSQLiteConnection* conn = FLiteCommand->LiteConnection();
            TSQLite3API* api = conn->API();
            if (!api->HasColumnMetadata()) {
                TablesInfo()->Clear();
                FLiteCommand->SQLInfo()->ParseTablesInfo(FLiteCommand->SQL(), TablesInfo());
            }
            int count = api->sqlite3_column_count(FLiteCommand->Stmt());
            for (int i = 0; i < count; ++i) {
                std::unique_ptr<TFieldDesc> fd = CreateFieldDesc();
                DescribeField(static_cast<TCRFieldDesc*>(fd.get()), i);
                FFields.Add(std::move(fd));
            }
            described = true;
        },
        [&] {
            if (!prepareHere) return;
            // Described fields keep the command's kind for the open that follows.
            const uint8_t kind = FCommandType;
            FLiteCommand->Unprepare();
            if (described) FCommandType = kind;
        });
}

// ---------------------------------------------------------------------------------------------
// Describing the fields

void TSQLiteRecordSet::DescribeField(TCRFieldDesc* Field, int Col) {
    Field->FieldNo = static_cast<uint16_t>(Col + 1);
    Field->ColumnNo = static_cast<int16_t>(Col + 1);
    const WideString actual = DescribeOrigin(Field, Col);
    TMemDataType dt = mdtWideMemo;
    int32_t length = 0;
    int32_t scale = 0;
    if (!FDumpData) {
        TSQLiteConnection* conn = FLiteCommand->LiteConnection();
        const char* declRaw = conn->API()->sqlite3_column_decltype(FLiteCommand->Stmt(), Col);
        const AnsiString decl =
            declRaw ? rtl::AnsiUpperCase(rtl::WideToAnsi(conn->DecodeToWide(declRaw, std::strlen(declRaw))))
                    : AnsiString();
        if (!decl.empty()) {
            dt = TypeOfDeclared(Field, decl, length, scale);
        } else if (!actual.empty()) {
            dt = mdtString;
            Field->DBType = liteUnknown;
        } else {
            dt = TypeOfValue(Field, Col, length, scale);
        }
        dt = AdjustedType(dt, length);
    }
    SetStorage(Field, dt, length, scale);
}

WideString TSQLiteRecordSet::DescribeOrigin(TCRFieldDesc* Field, int Col) {
    TSQLiteConnection* conn = FLiteCommand->LiteConnection();
    TSQLite3API* api = conn->API();
    sqlite3_stmt* stmt = FLiteCommand->Stmt();
    auto decode = [&](const char* s) { return s ? conn->DecodeToWide(s, std::strlen(s)) : WideString(); };

    Field->Name = decode(api->sqlite3_column_name(stmt, Col));
    WideString actual;
    if (api->HasColumnMetadata()) {
        actual = decode(api->sqlite3_column_origin_name(stmt, Col));
        const char* tableRaw = api->sqlite3_column_table_name(stmt, Col);
        if (tableRaw && *tableRaw) {
            AnsiString table = rtl::WideToAnsi(decode(tableRaw));
            AnsiString quoted = FLiteCommand->SQLInfo()->QuoteIfNeeded(table);
            TCRTableInfo* info = TablesInfo()->FindByName(quoted);
            if (!info) {
                info = TablesInfo()->Add();
                info->SetTableName(quoted);
                const char* dbRaw = api->sqlite3_column_database_name(stmt, Col);
                if (dbRaw && *dbRaw)
                    info->SetTableNameFull(rtl::WideToAnsi(decode(dbRaw)) + "." + quoted);
                else
                    info->SetTableNameFull(quoted);
            }
            Field->TableInfo = info;
        }
    } else {
        actual = Field->Name;
    }
    Field->ColumnName = actual;
    return actual;
}

TMemDataType TSQLiteRecordSet::TypeOfDeclared(TCRFieldDesc* Field, const AnsiString& Declared, int32_t& Length,
                                              int32_t& Scale) {
    AnsiString name = Declared;
    Field->DBType = TLiteConverterManager::ParseDeclaredType(name, Length, Scale);
    Field->DBLength = Length;
    Field->DBScale = Scale;
    if (TFetchConverter* conv = GetFieldConverter(rtl::WideToAnsi(Field->Name), Field->DBType, Length, Scale))
        return conv->InternalDataType;
    // "NUMERIC (10, 2)" is a NUMERIC too: the blank before the size is only the author's spelling.
    while (!name.empty() && static_cast<unsigned char>(name.back()) <= ' ') name.pop_back();
    if (Is(name, {"INT2", "SMALLINT", "SMALL INT", "TINYINT", "TINY INT"})) return mdtInt16;
    if (Is(name, {"BIGINT", "BIG INT", "UNSIGNED BIG INT", "UNSIGNED BIGINT", "INT8", "INT64"})) return mdtInt64;
    if (Is(name, {"INT", "INTEGER", "MEDIUMINT", "MEDIUM INT"}) || name.find("INT") != AnsiString::npos)
        return mdtInt32;
    if (name.find("CHAR") != AnsiString::npos) return mdtString;
    if (StartsWith(name, {"TEXT", "CLOB"})) return mdtMemo;
    if (StartsWith(name, {"BLOB"})) return mdtBlob;
    if (StartsWith(name, {"REAL", "FLOAT", "DOUBLE"})) return mdtFloat;
    if (Is(name, {"NUMERIC", "DECIMAL", "NUMBER"})) {
        TSQLiteConnection* conn = FLiteCommand->LiteConnection();
        if (FLiteCommand->EnableFMTBCD() || conn->EnableFMTBCD()) return mdtFmtBCD;
        if (FLiteCommand->EnableBCD() || conn->EnableBCD()) return mdtBCD;
        return mdtFloat;
    }
    if (name == "MONEY") return mdtCurrency;
    if (StartsWith(name, {"BOOL"})) return mdtBoolean;
    if (Is(name, {"BINARY", "VARBINARY"})) return mdtVarBytes;
    if (name == "DATE") return mdtDate;
    if (name == "TIME") return mdtTime;
    if (Is(name, {"DATETIME", "TIMESTAMP"})) return mdtDateTime;
    return mdtString;
}

// An expression: the storage class of the value on the current row (none reads as NULL).
TMemDataType TSQLiteRecordSet::TypeOfValue(TCRFieldDesc* Field, int Col, int32_t& Length, int32_t& Scale) {
    const int sc = FLiteCommand->LiteConnection()->API()->sqlite3_column_type(FLiteCommand->Stmt(), Col);
    Field->DBType = TLiteConverterManager::TypeOfStorageClass(sc, Length, Scale);
    if (TFetchConverter* conv = GetFieldConverter(rtl::WideToAnsi(Field->Name), Field->DBType, Length, Scale))
        return conv->InternalDataType;
    switch (sc) {
        case SQLITE_INTEGER: return mdtInt64;
        case SQLITE_FLOAT: return mdtFloat;
        case SQLITE_TEXT:
        case SQLITE_NULL: return mdtString;
        case SQLITE_BLOB: return mdtBlob;
        default: rtl::AssertFail(SAssertionFailure, LiteClassesUnit, 2237);
    }
}

TMemDataType TSQLiteRecordSet::AdjustedType(TMemDataType DataType, int32_t Length) const {
    TMemDataType dt = DataType;
    if (dt == mdtString && Length >= 255 && !FLongStrings) dt = mdtMemo;
    if (dt == mdtVarBytes && Length < 1) dt = mdtBlob;
    if (FLiteCommand->LiteConnection()->UseUnicode()) {
        if (dt == mdtString)
            dt = mdtWideString;
        else if (dt == mdtMemo)
            dt = mdtWideMemo;
    }
    return dt;
}

int TSQLiteRecordSet::SlotSize(TMemDataType DataType, int32_t Length) {
    switch (DataType) {
        case mdtString: return Length + 1;
        case mdtInt16:
        case mdtBoolean: return 2;
        case mdtInt32: return 4;
        case mdtFloat:
        case mdtDate:
        case mdtTime:
        case mdtDateTime:
        case mdtInt64:
        case mdtCurrency:
        case mdtBCD: return 8;
        case mdtVarBytes: return Length + 2;
        case mdtWideString: return 2 * (Length + 1);
        case mdtFmtBCD: return 34;
        // Blobs and heap values keep a pointer, which takes 8 bytes here.
        default: return PointerSlotSize;
    }
}

void TSQLiteRecordSet::SetStorage(TCRFieldDesc* Field, TMemDataType DataType, int32_t Length, int32_t Scale) {
    TMemDataType dt = DataType;
    int32_t length = std::max(Length, 0);
    int32_t scale = std::max(Scale, 0);
    if (dt == mdtString || dt == mdtWideString) {
        if (length == 0) length = 8192;
        if (length >= 32 && !FFlatBuffers) dt = dt == mdtString ? mdtExtString : mdtExtWideString;
    } else if (dt == mdtVarBytes) {
        if (!FFlatBuffers && length >= 32) dt = mdtExtVarBytes;
    } else if (dt == mdtBCD) {
        if (length < 1 || length > 18) length = 18;
        if (scale > 4) scale = 4;
    } else if (dt == mdtFmtBCD) {
        if (length < 1 || length > 32) length = 32;
        if (scale > length) scale = length;
    }
    // Storage that longer values of this column called for when it was read before.
    const size_t col = static_cast<size_t>(Field->FieldNo) - 1;
    if (!FDumpData && col < FStorage.size() && FStorage[col].Kept && FStorage[col].Described == dt) {
        dt = FStorage[col].Kept;
        length = std::max(length, FStorage[col].Length);
    }
    Field->DataType = dt;
    Field->Length = static_cast<uint16_t>(std::min<int32_t>(length, 65535));
    Field->Scale = static_cast<uint16_t>(std::min<int32_t>(scale, 65535));
    Field->Size = SlotSize(dt, Field->Length);
}

// ---------------------------------------------------------------------------------------------
// Values that outgrow their field

void TSQLiteRecordSet::RaiseForField(const TFieldDesc* Field, const AnsiString& Message) const {
    throw EDataMappingError(AnsiString(SFieldPrefix) + rtl::WideToAnsi(Field->Name) + "\r\n" + Message);
}

void TSQLiteRecordSet::RaiseOutOfRange(const TFieldDesc* Field, int64_t Value) const {
    RaiseOutOfRange(Field, rtl::IntToStr(Value));
}

void TSQLiteRecordSet::RaiseOutOfRange(const TFieldDesc* Field, const AnsiString& Value) const {
    RaiseForField(Field, rtl::Format(SValueOutOfRange, {Value}));
}

void TSQLiteRecordSet::Outgrown(const TCRFieldDesc* Field, size_t Units, bool ZeroChar) {
    const bool toBlob = ZeroChar || Units > 65535;
    // Once the dataset has made its fields from these sizes, or a converter has taken the
    // field's length, the value can no longer be given room; a field of the dataset's own may
    // grow, but never into a blob.
    if (!FGrowFields || Field->OnDemandConverter || (toBlob && FieldBound(Field))) {
        if (ZeroChar) RaiseForField(Field, SZeroCharInText);
        RaiseForField(Field, rtl::Format(SValueLongerThanField, {static_cast<int64_t>(Units), int(Field->Length)}));
    }
    const size_t col = static_cast<size_t>(Field->FieldNo) - 1;
    if (FStorage.size() <= col) FStorage.resize(col + 1);
    TStorage& s = FStorage[col];
    if (!s.Kept) {
        s.Described = Field->DataType;
        s.Length = Field->Length;
    }
    const TMemDataType t = Field->DataType;
    const bool wide = t == mdtWideString || t == mdtExtWideString;
    const bool bytes = t == mdtVarBytes || t == mdtExtVarBytes;
    if (toBlob) {
        // Past what a text or byte field can count: a blob keeps every byte.
        s.Kept = bytes ? mdtBlob : wide ? mdtWideMemo : mdtMemo;
    } else {
        s.Kept = bytes ? mdtExtVarBytes : wide ? mdtExtWideString : mdtExtString;
        s.Length = std::max<int32_t>(s.Length, static_cast<int32_t>(Units));
    }
    if (s.Kept == t) {
        // A heap value takes any length: the field only grows.
        const_cast<TCRFieldDesc*>(Field)->Length = static_cast<uint16_t>(s.Length);
        FReshaped = true;
        return;
    }
    throw TRestartFetch{};
}

void TSQLiteRecordSet::OutOfRange(const TCRFieldDesc* Field, int64_t Value) {
    // The engine's integers are 64-bit whatever the declared type says: while no one has seen the
    // field, it widens to hold them. A field of the dataset's own keeps its type.
    if (!FGrowFields || Field->OnDemandConverter || FieldBound(Field)) RaiseOutOfRange(Field, Value);
    const size_t col = static_cast<size_t>(Field->FieldNo) - 1;
    if (FStorage.size() <= col) FStorage.resize(col + 1);
    FStorage[col] = TStorage{Field->DataType, mdtInt64, Field->Length};
    throw TRestartFetch{};
}

void TSQLiteRecordSet::ApplyStorage() {
    for (const auto& desc : FFields) {
        TFieldDesc* f = desc.get();
        if (f->DescKind != fdkData || f->HasParent()) continue;
        const size_t col = static_cast<size_t>(f->FieldNo) - 1;
        if (col >= FStorage.size() || !FStorage[col].Kept) continue;
        const TStorage& s = FStorage[col];
        f->DataType = s.Kept;
        if (!IsBlobFieldType(s.Kept)) f->Length = static_cast<uint16_t>(std::max<int32_t>(f->Length, s.Length));
        f->Size = SlotSize(s.Kept, f->Length);
    }
    ApplyLayout();
    FBlockMan.RecordSize = FRecordSize;
    FReshaped = true;
    if (FieldsChangedEvent) FieldsChangedEvent();
}

void TSQLiteRecordSet::ForgetOpenStorage() {
    if (!FStorageBefore) return;
    if (FStorage != *FStorageBefore) {
        FStorage = std::move(*FStorageBefore);
        // A store kept prepared still has the fields that storage gave it.
        FReshaped = true;
    }
    FStorageBefore.reset();
}

void TSQLiteRecordSet::OpenRefused() { ForgetOpenStorage(); }

void TSQLiteRecordSet::InternalOpen(bool DisableInitFields) {
    // Until the open is over nobody has seen the fields: they may still take the room their
    // values need. A reopen feeds fields that exist already.
    const bool fresh = !FReopening;
    rtl::TScopedValue<bool> growing(FGrowFields, fresh);
    rtl::TScopedValue<bool> query(FOpeningQuery, true);
    if (fresh) FStorageBefore = FStorage;
    bool noInit = DisableInitFields;
    try {
        for (int restarts = 0;; ++restarts) {
            try {
                TCRRecordSet::InternalOpen(noInit);
                return;
            } catch (const TRestartFetch&) {
                // Every restart moves one field to roomier storage, at most twice per field.
                if (restarts > 2 * FFields.Count()) rtl::AssertFail(SAssertionFailure, LiteClassesUnit, __LINE__);
                FreeData();
                ApplyStorage();
                InitData();
                // Back to where the open left off before its first fetch: InitData marks the
                // records at their end, and the dataset would then see none of those fetched anew.
                FPartlyUsedBlock = false;
                FEof = false;
                if (FLiteCommand->GetCursorState() > csPrepared) FLiteCommand->SetCursorState(csPrepared);
                noInit = true;
            }
        }
    } catch (...) {
        // A failed open forgets what it learnt; a failed reopen keeps what the fields were made of.
        if (fresh) ForgetOpenStorage();
        throw;
    }
}

void TSQLiteRecordSet::SetConnection(TCRConnection* Value) {
    if (Value != FLiteCommand->GetConnection()) {
        FStorage.clear();
        FStorageBefore.reset();
    }
    TCRRecordSet::SetConnection(Value);
}

void TSQLiteRecordSet::SetSQL(const AnsiString& Value) {
    if (Value != FLiteCommand->SQL()) {
        FStorage.clear();
        FStorageBefore.reset();
    }
    TCRRecordSet::SetSQL(Value);
}

// ---------------------------------------------------------------------------------------------
// Dates

namespace {

bool Digits(const char* s, int n, int& value) {
    value = 0;
    for (int i = 0; i < n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        value = value * 10 + (s[i] - '0');
    }
    return true;
}

// ISO 8601 as the engine writes and reads it: "yyyy-mm-dd", a time "hh:nn[:ss[.fff]]", or both
// joined by a blank or 'T', the time optionally followed by a zone ("Z", "+hh:nn", "-hhnn",
// "+hh"); a zoned moment is taken to UTC, as the engine's own date functions do.
bool TryParseIso(std::string_view Text, rtl::TDateTime& Value) {
    const char* s = Text.data();
    const size_t n = Text.size();
    size_t i = 0;
    bool hasDate = false;
    rtl::TDateTime date = 0;
    if (n >= 10 && s[4] == '-' && s[7] == '-') {
        int y, m, d;
        if (!Digits(s, 4, y) || !Digits(s + 5, 2, m) || !Digits(s + 8, 2, d) || !rtl::TryEncodeDate(y, m, d, date))
            return false;
        hasDate = true;
        i = 10;
        if (i == n) {
            Value = date;
            return true;
        }
        if (s[i] != ' ' && s[i] != 'T') return false;
        ++i;
    }
    int hh, nn, ss = 0, ms = 0;
    if (n < i + 5 || s[i + 2] != ':' || !Digits(s + i, 2, hh) || !Digits(s + i + 3, 2, nn)) return false;
    i += 5;
    if (i < n && s[i] == ':') {
        if (n < i + 3 || !Digits(s + i + 1, 2, ss)) return false;
        i += 3;
        if (i < n && s[i] == '.') {
            ++i;
            const size_t start = i;
            int scale = 100;
            for (; i < n && s[i] >= '0' && s[i] <= '9'; ++i, scale /= 10)
                if (scale > 0) ms += (s[i] - '0') * scale;
            if (i == start) return false;
        }
    }
    rtl::TDateTime time;
    if (!rtl::TryEncodeTime(hh, nn, ss, ms, time)) return false;
    int offset = 0;  // minutes east of UTC
    bool zoned = false;
    if (i < n && (s[i] == 'Z' || s[i] == 'z')) {
        zoned = true;
        ++i;
    } else if (i < n && (s[i] == '+' || s[i] == '-')) {
        const int sign = s[i] == '-' ? -1 : 1;
        int oh, om = 0;
        if (n < i + 3 || !Digits(s + i + 1, 2, oh)) return false;
        i += 3;
        if (i < n && s[i] == ':') ++i;
        if (i < n) {
            if (n < i + 2 || !Digits(s + i, 2, om)) return false;
            i += 2;
        }
        if (oh > 23 || om > 59) return false;
        zoned = true;
        offset = sign * (oh * 60 + om);
    }
    if (i != n || (zoned && !hasDate)) return false;
    if (!hasDate) {
        Value = time;
        return true;
    }
    Value = rtl::ComposeDateTime(date, time);
    if (offset) Value = rtl::IncMinute(Value, -offset);
    return true;
}

// Reads Text by a pattern of the date-time formatter, the way FormatDateTime wrote it: y, m, d,
// h, n (m right after an hour), s and z take digits, quoted text and every other character stand
// for themselves. Where a field of digits runs straight into the next ("yyyymmdd") it takes its
// own width; otherwise one digit or more. The general reader cannot follow a pattern without
// separators, or with a blank between the parts of a date.
bool TryParseByPattern(std::string_view Text, std::string_view Pattern, const rtl::TFormatSettings& Settings,
                       rtl::TDateTime& Value) {
    auto lower = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); };
    auto isField = [&](char c) { return std::strchr("ymdhnsz", lower(c)) != nullptr && c != 0; };
    auto digitsOf = [](char Field, size_t Width) -> size_t {
        return Field == 'y' ? (Width <= 2 ? 2 : 4) : Field == 'z' ? 3 : 2;
    };
    // A column of numeric affinity keeps a text of digits, with a point or without, as a number:
    // "090507" loses its leading zero, "13.50" its trailing one, "13.00" its point. Where every
    // field of the pattern has a width of its own, the zeros are put back before it is read.
    auto fixedDigits = [&](std::string_view Part, size_t& Total) {
        Total = 0;
        for (size_t i = 0; i < Part.size();) {
            if (!isField(Part[i])) return false;
            size_t e = i;
            while (e < Part.size() && lower(Part[e]) == lower(Part[i])) ++e;
            if (lower(Part[i]) != 'y' && e - i < 2) return false;
            Total += digitsOf(lower(Part[i]), e - i);
            i = e;
        }
        return true;
    };
    std::string padded;
    const size_t point = Pattern.find('.');
    const size_t textPoint = Text.find('.');
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    size_t leftDigits = 0, rightDigits = 0;
    if (!Text.empty() &&
        Pattern.find('.', point == std::string_view::npos ? Pattern.size() : point + 1) == std::string_view::npos &&
        (point != std::string_view::npos || textPoint == std::string_view::npos) &&
        Text.find('.', textPoint == std::string_view::npos ? Text.size() : textPoint + 1) == std::string_view::npos &&
        std::all_of(Text.begin(), Text.end(), [&](char c) { return isDigit(c) || c == '.'; }) &&
        fixedDigits(Pattern.substr(0, point), leftDigits) &&
        (point == std::string_view::npos || fixedDigits(Pattern.substr(point + 1), rightDigits))) {
        const std::string_view left = Text.substr(0, textPoint);
        const std::string_view right =
            textPoint == std::string_view::npos ? std::string_view() : Text.substr(textPoint + 1);
        if (left.size() <= leftDigits && right.size() <= rightDigits) {
            padded.assign(leftDigits - left.size(), '0');
            padded.append(left);
            if (point != std::string_view::npos) {
                padded += '.';
                padded.append(right);
                padded.append(rightDigits - right.size(), '0');
            }
            Text = padded;
        }
    }
    int year = -1, month = -1, day = -1, hour = -1, minute = 0, second = 0, msec = 0;
    int yearDigits = 0;
    bool afterHour = false;
    size_t t = 0, p = 0;
    while (p < Pattern.size()) {
        const char c = Pattern[p];
        if (c == '"' || c == '\'') {
            const size_t close = Pattern.find(c, p + 1);
            if (close == std::string_view::npos) return false;
            const std::string_view literal = Pattern.substr(p + 1, close - p - 1);
            if (Text.substr(t, literal.size()) != literal) return false;
            t += literal.size();
            p = close + 1;
            continue;
        }
        // Names of months and days, and the half-day marks, are not read back here.
        if (lower(c) == 'a') return false;
        if (!isField(c)) {
            if (t >= Text.size() || Text[t] != c) return false;
            ++t;
            ++p;
            continue;
        }
        const char f = lower(c);
        size_t end = p;
        while (end < Pattern.size() && lower(Pattern[end]) == f) ++end;
        const size_t width = end - p;
        if ((f == 'm' || f == 'd') && width > 2) return false;
        const size_t most = digitsOf(f, width);
        const bool packed = end < Pattern.size() && isField(Pattern[end]);
        const size_t least = packed ? most : 1;
        size_t n = 0;
        int value = 0;
        while (n < most && t + n < Text.size() && Text[t + n] >= '0' && Text[t + n] <= '9')
            value = value * 10 + (Text[t + n++] - '0');
        if (n < least) return false;
        t += n;
        p = end;
        switch (f) {
            case 'y':
                year = value;
                yearDigits = static_cast<int>(n);
                break;
            case 'm':
                if (afterHour)
                    minute = value;
                else
                    month = value;
                break;
            case 'd': day = value; break;
            case 'h': hour = value; break;
            case 'n': minute = value; break;
            case 's': second = value; break;
            default: msec = value; break;
        }
        afterHour = f == 'h';
    }
    if (t != Text.size()) return false;
    const bool hasDate = year >= 0 || month >= 0 || day >= 0;
    if (hasDate && (year < 0 || month < 0 || day < 0)) return false;
    rtl::TDateTime date = 0, time = 0;
    if (hasDate) {
        if (yearDigits <= 2) {
            int curY, curM, curD;
            rtl::DecodeDate(rtl::ClockNow(), curY, curM, curD);
            const int century = curY - Settings.TwoDigitYearCenturyWindow;
            year += century / 100 * 100;
            if (Settings.TwoDigitYearCenturyWindow > 0 && year < century) year += 100;
        }
        if (!rtl::TryEncodeDate(year, month, day, date)) return false;
    }
    if (hour >= 0 && !rtl::TryEncodeTime(hour, minute, second, msec, time)) return false;
    if (!hasDate && hour < 0) return false;
    Value = hasDate ? rtl::ComposeDateTime(date, time) : time;
    return true;
}

}  // namespace

bool TSQLiteRecordSet::ParseDate(std::string_view Text, TMemDataType DataType, const TRowPlan& Plan,
                                 rtl::TDateTime& Value) const {
    rtl::TDateTime d = 0;
    auto general = [&] {
        const AnsiString text(Text);
        auto parse = [&](const AnsiString& t) {
            return rtl::TryStrToDateTime(t, d, Plan.DateSettings) || rtl::TryStrToTime(t, d, Plan.DateSettings);
        };
        if (parse(text)) return true;
        // The engine's date functions also write and accept 'T' between the date and the time.
        const size_t t = text.find('T');
        if (t == AnsiString::npos || t == 0 || t + 1 >= text.size()) return false;
        AnsiString spaced = text;
        spaced[t] = ' ';
        return parse(spaced);
    };
    // What the connection's own formats wrote, read by them letter for letter.
    auto patterned = [&] {
        const rtl::TFormatSettings& fs = Plan.DateSettings;
        // Digits alone may fit either pattern: the column's type says which was written.
        auto time = [&] { return TryParseByPattern(Text, fs.ShortTimeFormat, fs, d); };
        if (DataType == mdtTime && time()) return true;
        return TryParseByPattern(Text, AnsiString(fs.ShortDateFormat + " " + fs.ShortTimeFormat), fs, d) ||
               TryParseByPattern(Text, fs.ShortDateFormat, fs, d) || (DataType != mdtTime && time());
    };
    // A text that is no date in any form the column may hold reads as null, not as day 0.
    // The connection's own forms come first: the general reader would take a time kept as
    // "9.05" for the ninth of May.
    const bool ok =
        Plan.CanonicalDates ? TryParseIso(Text, d) || general() : patterned() || general() || TryParseIso(Text, d);
    if (!ok) return false;
    if (DataType == mdtDate)
        Value = std::trunc(d);
    else if (DataType == mdtTime)
        Value = std::fabs(d - std::trunc(d));
    else
        Value = d;
    return true;
}

bool TSQLiteRecordSet::ReadDate(uint8_t* Slot, const TCRFieldDesc* Field, const char* Text, size_t Length, bool UTF8,
                                const TRowPlan& Plan) {
    rtl::TDateTime d;
    // Decoded text is never longer than its source, so a short value needs no string of its own.
    char buf[40];
    bool ok;
    // A date as the engine writes it is ASCII, which reads the same decoded or not.
    const bool ascii = Text && Length <= sizeof buf &&
                       std::all_of(Text, Text + Length, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
        ok = ParseDate(std::string_view(Text, Length), Field->DataType, Plan, d);
    } else if (Text && Length <= sizeof buf) {
        const size_t n = UTF8 ? TSQLiteConnection::DecodeUTF8To(Text, Length, buf, Length) : Length;
        if (!UTF8 && n) std::memcpy(buf, Text, n);
        ok = ParseDate(std::string_view(buf, n), Field->DataType, Plan, d);
    } else {
        ok = ParseDate(TSQLiteConnection::DecodeString(Text, Length, UTF8), Field->DataType, Plan, d);
    }
    if (ok) StoreDouble(Slot, d);
    return ok;
}

// ---------------------------------------------------------------------------------------------
// Reading values

namespace {
// A stored text as UTF-16 at Dest, which has room for Length units: an ANSI database's bytes
// each give one unit, UTF-8 never gives more units than bytes.
size_t DecodeToWideAt(const char* Text, size_t Length, bool UTF8, char16_t* Dest) {
    if (UTF8) return TSQLiteConnection::DecodeUTF8ToWide(Text, Length, Dest);
    for (size_t i = 0; i < Length; ++i) Dest[i] = rtl::AnsiCharToWide(Text[i]);
    return Length;
}

// Whether decoding put '?' for characters the code page has no room for.
bool LostCharacters(const char* Text, size_t Length, const char* Decoded, size_t N) {
    if (!N || !std::memchr(Decoded, '?', N)) return false;
    return std::count(Decoded, Decoded + N, '?') > std::count(Text, Text + Length, '?');
}
}  // namespace

bool TSQLiteRecordSet::ReadAnsiText(uint8_t* Slot, const TCRFieldDesc* Field, const char* Text, size_t Length,
                                    bool UTF8, TSharedTexts* Shared) {
    const bool heap = Field->DataType == mdtExtString;
    if (Shared && Shared->Off) Shared = nullptr;
    if (heap && Shared && Shared->LastBuf && Shared->LastRaw.size() == Length &&
        std::memcmp(Shared->LastRaw.data(), Text, Length) == 0) {
        ++Shared->Hits;
        FStringHeap.AddRefStr(Shared->LastBuf);
        StorePtr(Slot, Shared->LastBuf);
        return Shared->LastLost;
    }
    if (Length && std::memchr(Text, 0, Length)) Outgrown(Field, Length, true);
    // A text's bytes bound its characters: when they fit the slot, decode straight into it.
    if (!heap && Length <= Field->Length) {
        const size_t n =
            UTF8 ? TSQLiteConnection::DecodeUTF8To(Text, Length, reinterpret_cast<char*>(Slot), Length) : Length;
        if (!UTF8 && n) std::memcpy(Slot, Text, n);
        Slot[n] = 0;
        return UTF8 && LostCharacters(Text, Length, reinterpret_cast<const char*>(Slot), n);
    }
    const char* chars = Text;
    size_t n = Length;
    if (UTF8) {
        if (FScratch.size() < Length) FScratch.resize(Length);
        n = TSQLiteConnection::DecodeUTF8To(Text, Length, FScratch.data(), Length);
        chars = FScratch.data();
    }
    if (n > Field->Length) Outgrown(Field, n, false);
    const bool lost = UTF8 && LostCharacters(Text, Length, chars, n);
    if (heap) {
        const size_t hash = Shared ? std::hash<std::string_view>()(std::string_view(chars, n)) : 0;
        char* kept = Shared ? static_cast<char*>(Shared->Find(std::string_view(chars, n), hash)) : nullptr;
        if (kept) {
            ++Shared->Hits;
            FStringHeap.AddRefStr(kept);
            StorePtr(Slot, kept);
        } else {
            // A stream per column: a pass over one column reads its texts one after another.
            char* buf = static_cast<char*>(
                FStringHeap.AllocBuf(static_cast<int>(n + 1), Field->FieldNo % TStringHeap::StreamCount));
            if (n) std::memcpy(buf, chars, n);
            buf[n] = 0;
            StorePtr(Slot, buf);
            // A text with a zero character in it never gets here (it is refused above).
            if (Shared && Shared->Add(buf, hash)) {
                FStringHeap.AddRefStr(buf);
                kept = buf;
                // Mostly new texts after a fair trial: the table costs more than it saves.
                if (Shared->Count() >= SharedTextsTrial && Shared->Hits < Shared->Count()) {
                    Shared->ForEach([this](void* Buf) { FStringHeap.DisposeBuf(Buf); });
                    Shared->Clear();
                    Shared->Off = true;
                    return lost;
                }
            }
        }
        // Only a buffer the table holds a reference on may serve the next row.
        if (Shared) {
            Shared->LastBuf = kept;
            if (kept) {
                Shared->LastRaw.assign(Text, Length);
                Shared->LastLost = lost;
            }
        }
    } else {
        if (n) std::memcpy(Slot, chars, n);
        Slot[n] = 0;
    }
    return lost;
}

void TSQLiteRecordSet::ReadWideText(uint8_t* Slot, const TCRFieldDesc* Field, const char* Text, size_t Length) {
    if (Length && std::memchr(Text, 0, Length)) Outgrown(Field, Length, true);
    const bool heap = Field->DataType == mdtExtWideString;
    // A wide field of an ANSI database (a mapping rule's) holds its text as it was written.
    const bool utf8 = FLiteCommand->LiteConnection()->IsUTF8();
    // A stored text never has more UTF-16 units than bytes.
    if (!heap && Length <= Field->Length) {
        const size_t n = DecodeToWideAt(Text, Length, utf8, reinterpret_cast<char16_t*>(Slot));
        std::memset(Slot + 2 * n, 0, 2);
        return;
    }
    if (FWideScratch.size() < Length) FWideScratch.resize(Length);
    const size_t n = DecodeToWideAt(Text, Length, utf8, FWideScratch.data());
    if (n > Field->Length) Outgrown(Field, n, false);
    uint8_t* dest = Slot;
    if (heap) {
        dest = static_cast<uint8_t*>(FStringHeap.AllocBuf(static_cast<int>(2 * n + 2)));
        StorePtr(Slot, dest);
    }
    if (n) std::memcpy(dest, FWideScratch.data(), 2 * n);
    std::memset(dest + 2 * n, 0, 2);
}

void TSQLiteRecordSet::StoreBlob(uint8_t* Slot, const TCRFieldDesc* Field, const void* Data, size_t Bytes) {
    TBlob* blob = TCompressedBlob::CreateFilled(Field->DataType == mdtWideMemo, Data, Bytes, FBlobPool);
    blob->EnableRollback();
    StorePtr(Slot, blob);
}

bool TSQLiteRecordSet::ReadBlob(uint8_t* Slot, const TCRFieldDesc* Field, int Col, TSQLite3API* API, sqlite3_stmt* Stmt,
                                bool UTF8) {
    if (Field->DataType == mdtBlob) {
        const int n = API->sqlite3_column_bytes(Stmt, Col);
        const void* p = API->sqlite3_column_blob(Stmt, Col);
        StoreBlob(Slot, Field, p, n > 0 && p ? static_cast<size_t>(n) : 0);
        return false;
    }
    // Text is read to its stored length, zero characters included.
    const char* s = reinterpret_cast<const char*>(API->sqlite3_column_text(Stmt, Col));
    const size_t len = s ? static_cast<size_t>(API->sqlite3_column_bytes(Stmt, Col)) : 0;
    if (!len) {
        StoreBlob(Slot, Field, nullptr, 0);
        return false;
    }
    const bool wide = Field->DataType == mdtWideMemo;
    if (!UTF8 && !wide) {
        StoreBlob(Slot, Field, s, len);
        return false;
    }
    const size_t most = wide ? 2 * len : len;
    if (most > TSharedBlockPool::BlockSize / 4) {
        // A long text gets a block of its own, sized to what it decodes to.
        if (wide) {
            if (FWideScratch.size() < len) FWideScratch.resize(len);
            const size_t n = DecodeToWideAt(s, len, UTF8, FWideScratch.data());
            StoreBlob(Slot, Field, FWideScratch.data(), 2 * n);
            return false;
        }
        if (FScratch.size() < len) FScratch.resize(len);
        const size_t n = TSQLiteConnection::DecodeUTF8To(s, len, FScratch.data(), len);
        StoreBlob(Slot, Field, FScratch.data(), n);
        return LostCharacters(s, len, FScratch.data(), n);
    }
    // Decoded text is never longer than its source (in UTF-16 units: never more units than
    // bytes), so a short one is decoded straight into the blob's room, cut to what it took.
    struct TText {
        const char* Chars;
        size_t Length;
        bool UTF8;
        bool Lost;
    } text{s, len, UTF8, false};
    // A piece's contents start 16-aligned plus its header: room for UTF-16 units.
    static_assert(sizeof(TPieceHeader) % alignof(char16_t) == 0);
    TCompressedBlob::TFillFunc fill =
        wide ? TCompressedBlob::TFillFunc([](void* Context, uint8_t* Dest) {
            const auto* t = static_cast<const TText*>(Context);
            return 2 * DecodeToWideAt(t->Chars, t->Length, t->UTF8, reinterpret_cast<char16_t*>(Dest));
        })
             : TCompressedBlob::TFillFunc([](void* Context, uint8_t* Dest) {
                   auto* t = static_cast<TText*>(Context);
                   const size_t n =
                       TSQLiteConnection::DecodeUTF8To(t->Chars, t->Length, reinterpret_cast<char*>(Dest), t->Length);
                   t->Lost = LostCharacters(t->Chars, t->Length, reinterpret_cast<const char*>(Dest), n);
                   return n;
               });
    TBlob* blob = TCompressedBlob::CreateFilled(wide, most, FBlobPool, fill, &text);
    blob->EnableRollback();
    StorePtr(Slot, blob);
    return text.Lost;
}

void TSQLiteRecordSet::ReadBytes(uint8_t* Slot, const TCRFieldDesc* Field, int Col, TSQLite3API* API,
                                 sqlite3_stmt* Stmt) {
    const int count = API->sqlite3_column_bytes(Stmt, Col);
    const void* p = API->sqlite3_column_blob(Stmt, Col);
    const size_t n = count > 0 && p ? static_cast<size_t>(count) : 0;
    if (n > Field->Length) Outgrown(Field, n, false);
    uint8_t* dest = Slot;
    if (Field->DataType == mdtExtVarBytes) {
        dest = static_cast<uint8_t*>(FStringHeap.AllocBuf(static_cast<int>(n + 2)));
        StorePtr(Slot, dest);
    }
    const auto len = static_cast<uint16_t>(n);
    std::memcpy(dest, &len, 2);
    if (n) std::memcpy(dest + 2, p, n);
}

uint8_t TSQLiteRecordSet::ReadValue(uint8_t* Slot, const TCRFieldDesc* Field, int Col, TSQLite3API* API,
                                    sqlite3_stmt* Stmt, bool UTF8, const TRowPlan& Plan, const char* Text) {
    auto text = [&](size_t& len) {
        const char* s = Text ? Text : reinterpret_cast<const char*>(API->sqlite3_column_text(Stmt, Col));
        len = s ? static_cast<size_t>(API->sqlite3_column_bytes(Stmt, Col)) : 0;
        return s ? s : "";
    };
    size_t len;
    switch (Field->DataType) {
        case mdtString:
        case mdtExtString: {
            const char* s = text(len);
            const auto c = static_cast<size_t>(Col);
            TSharedTexts* shared = c < FSharedTexts.size() ? &FSharedTexts[c] : nullptr;
            return ReadAnsiText(Slot, Field, s, len, UTF8, shared) ? NullFlagInexact : 0;
        }
        case mdtWideString:
        case mdtExtWideString: {
            const char* s = text(len);
            ReadWideText(Slot, Field, s, len);
            return 0;
        }
        case mdtInt16: {
            const int64_t v = API->sqlite3_column_int64(Stmt, Col);
            if (v < INT16_MIN || v > INT16_MAX) OutOfRange(Field, v);
            Store16(Slot, static_cast<int16_t>(v));
            return 0;
        }
        case mdtInt32: {
            const int64_t v = API->sqlite3_column_int64(Stmt, Col);
            if (v < INT32_MIN || v > INT32_MAX) OutOfRange(Field, v);
            Store32(Slot, static_cast<int32_t>(v));
            return 0;
        }
        case mdtInt64: Store64(Slot, API->sqlite3_column_int64(Stmt, Col)); return 0;
        case mdtBoolean: Store16(Slot, API->sqlite3_column_int64(Stmt, Col) != 0 ? 1 : 0); return 0;
        case mdtFloat:
        case mdtCurrency: StoreDouble(Slot, API->sqlite3_column_double(Stmt, Col)); return 0;
        case mdtDate:
        case mdtTime:
        case mdtDateTime: {
            const char* s = text(len);
            return ReadDate(Slot, Field, s, len, UTF8, Plan) ? 0 : 1;
        }
        case mdtBCD: {
            // A whole number is scaled in integers: through a double it would lose its last digits
            // past 2^53.
            if (API->sqlite3_column_type(Stmt, Col) == SQLITE_INTEGER) {
                const int64_t whole = API->sqlite3_column_int64(Stmt, Col);
                int64_t scaled = 0;
                if (__builtin_mul_overflow(whole, int64_t{10000}, &scaled))
                    RaiseOutOfRange(Field, rtl::IntToStr(whole));
                Store64(Slot, scaled);
                return 0;
            }
            const double v = API->sqlite3_column_double(Stmt, Col);
            // Ten-thousandths in 64 bits: a value beyond them is refused rather than stored as garbage.
            const double scaled = std::nearbyint(v * 10000.0);
            if (!(std::fabs(scaled) < 9223372036854775808.0)) RaiseOutOfRange(Field, rtl::FloatToStr(v));
            Store64(Slot, static_cast<int64_t>(scaled));
            return 0;
        }
        case mdtFmtBCD: {
            const rtl::TBcd bcd = API->sqlite3_column_type(Stmt, Col) == SQLITE_INTEGER
                                      ? rtl::StrToBcd(rtl::IntToStr(API->sqlite3_column_int64(Stmt, Col)))
                                      : rtl::DoubleToBcd(API->sqlite3_column_double(Stmt, Col));
            std::memcpy(Slot, &bcd, sizeof bcd);
            return 0;
        }
        case mdtBlob:
        case mdtMemo:
        case mdtWideMemo: return ReadBlob(Slot, Field, Col, API, Stmt, UTF8) ? NullFlagInexact : 0;
        case mdtVarBytes:
        case mdtExtVarBytes: ReadBytes(Slot, Field, Col, API, Stmt); return 0;
        default: rtl::AssertFail(SAssertionFailure, LiteClassesUnit, 2750);
    }
}

void TSQLiteRecordSet::MakeRowPlan(TRowPlan& Plan) const {
    Plan.Values.clear();
    Plan.Complex.clear();
    const int count = FFields.Count();
    for (int i = 0; i < count; ++i) {
        auto* field = static_cast<const TCRFieldDesc*>(FFields.Items(i));
        const bool read = IsRecordSlot(field) && field->DescKind == fdkData;
        // A blob read from a column is made with its value, in one allocation.
        if (IsComplexFieldType(field->DataType) && !(read && IsReadBlob(field->DataType))) Plan.Complex.push_back(i);
        if (read) Plan.Values.push_back(field);
    }
    Plan.CanonicalDates = FLiteCommand->DateSeparator() == '-' && FLiteCommand->TimeSeparator() == ':' &&
                          FLiteCommand->DateFormat() == "yyyy-mm-dd" && FLiteCommand->TimeFormat() == "hh:nn:ss";
    // The command's formats, all other settings empty.
    rtl::TFormatSettings& fs = Plan.DateSettings;
    fs = rtl::TFormatSettings();
    fs.DateSeparator = FLiteCommand->DateSeparator();
    AnsiString df = FLiteCommand->DateFormat();
    std::replace(df.begin(), df.end(), '-', fs.DateSeparator);
    fs.ShortDateFormat = df;
    fs.TimeSeparator = FLiteCommand->TimeSeparator();
    AnsiString tf = FLiteCommand->TimeFormat();
    std::replace(tf.begin(), tf.end(), ':', fs.TimeSeparator);
    fs.ShortTimeFormat = tf;
    fs.LongTimeFormat = tf;
}

void TSQLiteRecordSet::ReadRow(void* RecBuf) {
    TRowPlan plan;
    MakeRowPlan(plan);
    ReadRow(RecBuf, plan);
}

void TSQLiteRecordSet::ReadRowAsText(void* RecBuf, const TRowPlan& Plan) {
    TSQLiteConnection* conn = FLiteCommand->LiteConnection();
    TSQLite3API* api = conn->API();
    sqlite3_stmt* stmt = FLiteCommand->Stmt();
    auto* rec = static_cast<uint8_t*>(RecBuf);
    uint8_t* nulls = rec + FDataSize;
    AnsiString literal;
    WideString wide;
    for (const TCRFieldDesc* field : Plan.Values) {
        const int col = field->FieldNo - 1;
        literal.clear();
        wide.clear();
        switch (api->sqlite3_column_type(stmt, col)) {
            case SQLITE_INTEGER: literal = rtl::IntToStr(api->sqlite3_column_int64(stmt, col)); break;
            case SQLITE_FLOAT: components::AppendFloatDumpText(literal, api->sqlite3_column_double(stmt, col)); break;
            case SQLITE_BLOB: {
                const auto* p = static_cast<const uint8_t*>(api->sqlite3_column_blob(stmt, col));
                const auto n = static_cast<size_t>(api->sqlite3_column_bytes(stmt, col));
                literal = "X'" + (p ? rtl::BytesToHex(p, n) : AnsiString()) + "'";
                break;
            }
            case SQLITE_TEXT: {
                const auto* p = reinterpret_cast<const char*>(api->sqlite3_column_text(stmt, col));
                if (!p) conn->Check(SQLITE_NOMEM);
                const std::string_view text(p, static_cast<size_t>(api->sqlite3_column_bytes(stmt, col)));
                // A quoted literal would end at a zero character.
                if (text.find('\0') != std::string_view::npos) {
                    literal = "CAST(X'" + rtl::BytesToHex(reinterpret_cast<const uint8_t*>(text.data()), text.size()) +
                              "' AS TEXT)";
                    break;
                }
                const WideString value = conn->IsUTF8() ? rtl::UTF8ToWide(text) : rtl::AnsiToWide(text);
                wide.reserve(value.size() + 2);
                wide += u'\'';
                for (char16_t c : value) {
                    if (c == u'\'') wide += u'\'';
                    wide += c;
                }
                wide += u'\'';
                break;
            }
            default: literal = "NULL";
        }
        if (wide.empty()) wide = rtl::AnsiToWide(literal);
        StoreBlob(rec + field->Offset, field, wide.data(), 2 * wide.size());
        nulls[col] = 0;
    }
}

void TSQLiteRecordSet::ReadRow(void* RecBuf, const TRowPlan& Plan) {
    if (FDumpData) {
        ReadRowAsText(RecBuf, Plan);
        return;
    }
    for (int i : Plan.Complex) CreateComplexField(RecBuf, i, true);
    TSQLiteConnection* conn = FLiteCommand->LiteConnection();
    TSQLite3API* api = conn->API();
    sqlite3_stmt* stmt = FLiteCommand->Stmt();
    const bool utf8 = conn->IsUTF8();
    auto* rec = static_cast<uint8_t*>(RecBuf);
    uint8_t* nulls = rec + FDataSize;
    for (const TCRFieldDesc* field : Plan.Values) {
        const int col = field->FieldNo - 1;
        uint8_t* slot = rec + field->Offset;
        // One call to the statement per value: its type and contents then read from the value.
        sqlite3_value* value = api->sqlite3_column_value(stmt, col);
        const int type = api->sqlite3_value_type(value);
        if (IsReadAsText(field->DataType)) {
            if (type == SQLITE_NULL) {
                nulls[col] = 1;
                continue;
            }
            const auto* s = reinterpret_cast<const char*>(api->sqlite3_value_text(value));
            // Running out of memory gives no text for a value that has one.
            if (!s) conn->Check(SQLITE_NOMEM);
            const auto len = static_cast<size_t>(api->sqlite3_value_bytes(value));
            switch (field->DataType) {
                case mdtString:
                case mdtExtString: {
                    const auto c = static_cast<size_t>(col);
                    TSharedTexts* shared = c < FSharedTexts.size() ? &FSharedTexts[c] : nullptr;
                    nulls[col] = ReadAnsiText(slot, field, s, len, utf8, shared) ? NullFlagInexact : 0;
                    break;
                }
                case mdtDate:
                case mdtTime:
                case mdtDateTime: nulls[col] = ReadDate(slot, field, s, len, utf8, Plan) ? 0 : 1; break;
                default: nulls[col] = ReadValue(slot, field, col, api, stmt, utf8, Plan, s);
            }
            continue;
        }
        if (type == SQLITE_NULL) {
            nulls[col] = 1;
            if (IsReadBlob(field->DataType)) StoreBlob(slot, field, nullptr, 0);
            continue;
        }
        if (type == SQLITE_INTEGER) {
            // The common numbers without a second call to the statement.
            const int64_t v = api->sqlite3_value_int64(value);
            switch (field->DataType) {
                case mdtInt32:
                    if (v < INT32_MIN || v > INT32_MAX) OutOfRange(field, v);
                    Store32(slot, static_cast<int32_t>(v));
                    nulls[col] = 0;
                    continue;
                case mdtInt64:
                    Store64(slot, v);
                    nulls[col] = 0;
                    continue;
                case mdtInt16:
                    if (v < INT16_MIN || v > INT16_MAX) OutOfRange(field, v);
                    Store16(slot, static_cast<int16_t>(v));
                    nulls[col] = 0;
                    continue;
                case mdtBoolean:
                    Store16(slot, v != 0 ? 1 : 0);
                    nulls[col] = 0;
                    continue;
                default: break;
            }
        }
        if ((type == SQLITE_TEXT || type == SQLITE_BLOB) && IsNumberType(field->DataType))
            CheckNumberText(field, col, api, stmt, utf8);
        nulls[col] = ReadValue(slot, field, col, api, stmt, utf8, Plan);
    }
}

bool TSQLiteRecordSet::IsNumberType(TMemDataType DataType) {
    switch (DataType) {
        case mdtInt16:
        case mdtInt32:
        case mdtInt64:
        case mdtBoolean:
        case mdtFloat:
        case mdtCurrency:
        case mdtBCD:
        case mdtFmtBCD: return true;
        default: return false;
    }
}

void TSQLiteRecordSet::CheckNumberText(const TCRFieldDesc* Field, int Col, TSQLite3API* API, sqlite3_stmt* Stmt,
                                       bool UTF8) const {
    // The engine reads a text that is no number as 0, or as the number it begins with: a value
    // the field cannot hold as it stands is refused instead.
    const auto* p = reinterpret_cast<const char*>(API->sqlite3_column_text(Stmt, Col));
    const std::string text(p ? p : "", p ? static_cast<size_t>(API->sqlite3_column_bytes(Stmt, Col)) : 0);
    const size_t first = text.find_first_not_of(" \t\r\n");
    const size_t last = text.find_last_not_of(" \t\r\n");
    bool number = first != std::string::npos && text.find('\0') == std::string::npos;
    if (number) {
        const std::string trimmed = text.substr(first, last - first + 1);
        char* end = nullptr;
        std::strtod(trimmed.c_str(), &end);
        number = end == trimmed.c_str() + trimmed.size() && trimmed.find_first_of("xXnNiI") == std::string::npos;
    }
    if (number) return;
    const AnsiString shown = UTF8 ? rtl::UTF8ToAnsi(text) : AnsiString(text);
    RaiseForField(Field, rtl::Format(SValueNotANumber, {AnsiString("'") + shown + "'"}));
}

bool TSQLiteRecordSet::DumpRowReady() const {
    const uint8_t cs = FLiteCommand->GetCursorState();
    return cs == csExecuting || cs == csFetching;
}

bool TSQLiteRecordSet::DumpNextRow() {
    TSQLiteConnection* conn = FLiteCommand->LiteConnection();
    int rc = SQLITE_DONE;
    try {
        conn->ClearPendingError();
        rc = conn->API()->sqlite3_step(FLiteCommand->Stmt());
        conn->RaisePendingError();
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) conn->Check(rc);
    } catch (...) {
        // A statement left stepping would hold the file's lock.
        FLiteCommand->Reset();
        FLiteCommand->SetCursorState(csFetched);
        throw;
    }
    FLiteCommand->SetCursorState(rc == SQLITE_ROW ? csFetching : csFetched);
    return rc == SQLITE_ROW;
}

namespace {

// The block of a one-way read may take the next rows only while it holds exactly the rows in the
// list, in order and untouched: a row put in by the user lies in another block, a deleted row's
// item may since hold a new row or a copy kept for a pending change, and a changed row is cached.
bool HoldsOnlyUntouchedRows(const TBlockManager& Man, TItemBlock* Block, TRecordItem* First) {
    if (!Block || Block->UsedCount != Block->ItemCount) return false;
    int i = 0;
    for (TRecordItem* item = First; item; item = item->Next, ++i)
        if (i >= Block->ItemCount || item != Man.BlockItem(Block, i) || item->Status != isUnmodified || item->Rollback)
            return false;
    return i == Block->ItemCount;
}

bool HasPendingChange(TRecordItem* First) {
    for (TRecordItem* item = First; item; item = item->Next)
        if (item->Status != isUnmodified || item->Rollback) return true;
    return false;
}

}  // namespace

// Contract: the statement stands on a row (cursor state executing or fetching). Reads up to
// FetchRows rows into a new block and links them after the rows read so far; a one-way read
// drops the rows before and reuses their block when nothing else lies in it. A failure drops the
// block and ends the statement, leaving the rows read before it as they were.
bool TSQLiteRecordSet::FetchBlock() {
    TSQLiteConnection* conn = FLiteCommand->LiteConnection();
    TSQLite3API* api = conn->API();
    sqlite3_stmt* stmt = FLiteCommand->Stmt();
    // Fetching everything at open reads in larger blocks, each twice the one before: one
    // allocation per few rows costs more than the rows themselves, and the engine cannot tell
    // how many rows are coming.
    int rows = std::max(1, FFetchRows);
    if (FFetchAll && !FUniDirectional) {
        FBlockRows = FLastItem && FBlockRows ? std::min(MaxFetchAllBlockRows, 2 * FBlockRows) : FetchAllBlockRows;
        rows = std::max(rows, FBlockRows);
    }
    TItemBlock* block = nullptr;
    // A forward-only read drops the rows already handed out, so none is read twice, and keeps
    // one block for them when it can.
    // Rows with a pending change stay in the list, where the cache finds them, and so do the
    // rows around them.
    FRowsKept = FUniDirectional && FLastItem && HasPendingChange(FFirstItem);
    const bool forwardOnly = FUniDirectional && FLastItem && !FRowsKept;
    const bool reuse = forwardOnly && HoldsOnlyUntouchedRows(FBlockMan, FBlockMan.FirstBlock, FFirstItem);
    const int32_t orderBefore = forwardOnly ? FLastItem->Order : 0;
    if (forwardOnly && !reuse) {
        // The rows share their blocks with others: each goes on its own.
        for (TRecordItem* item = FFirstItem; item;) {
            TRecordItem* next = item->Next;
            FreeItemWithFields(item);
            item = next;
        }
        FFirstItem = FLastItem = FCurrentItem = nullptr;
    }
    if (reuse) {
        block = FBlockMan.FirstBlock;
        for (int i = 0; i < block->UsedCount; ++i)
            FreeComplexFields(TBlockManager::RecordOf(FBlockMan.BlockItem(block, i)), true);
        std::memset(reinterpret_cast<uint8_t*>(block) + sizeof(TItemBlock), 0,
                    static_cast<size_t>(block->ItemCount) * FBlockMan.ItemSize());
        block->UsedCount = block->ItemCount;
        rows = std::min<int>(rows, block->ItemCount);
        FFirstItem = FLastItem = FCurrentItem = nullptr;
    } else {
        // Each item is cleared just before its row is read into it, while it is in the cache
        // anyway; the items no row reached are cut off or cleared at the end.
        FBlockMan.AllocBlock(block, rows, false);
    }
    TRecordItem* oldFirst = FFirstItem;
    TRecordItem* oldLast = FLastItem;
    int n = 0;
    int rc = SQLITE_ROW;
    try {
        TRowPlan plan;
        MakeRowPlan(plan);
        if (FSharedTexts.size() != static_cast<size_t>(FFields.Count())) {
            ReleaseSharedTexts();
            FSharedTexts.resize(static_cast<size_t>(FFields.Count()));
        }
        const size_t itemSize = FBlockMan.ItemSize();
        while (true) {
            TRecordItem* item = FBlockMan.BlockItem(block, n);
            // Every pointer slot null until its value is read: a row that fails half-way is
            // released safely.
            if (!reuse) std::memset(item, 0, itemSize);
            void* rec = TBlockManager::RecordOf(item);
            ++n;
            ReadRow(rec, plan);
            conn->ClearPendingError();
            rc = api->sqlite3_step(stmt);
            conn->RaisePendingError();
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) conn->Check(rc);
            if (n == rows) break;
        }
        if (FLiteCommand->GetCursorState() < csFetching) FLiteCommand->SetCursorState(csFetching);
        if (rc == SQLITE_DONE) {
            FLiteCommand->SetCursorState(csFetched);
            FBlobPool.Reset();
            ReleaseSharedTexts();
        }
        if (!reuse && n < block->ItemCount) {
            FBlockMan.ShrinkBlock(block, n);
            // Not cut: the rest go to the free list, which reads their slots.
            if (n < block->ItemCount)
                std::memset(FBlockMan.BlockItem(block, n), 0,
                            static_cast<size_t>(block->ItemCount - n) * FBlockMan.ItemSize());
        }
        TCRRecordSet::FetchBlock(block, n, false);
        // Record numbers go on from the rows already read.
        if (forwardOnly)
            for (int i = 0; i < n; ++i) FBlockMan.BlockItem(block, i)->Order = orderBefore + 1 + i;
    } catch (...) {
        // The run ends here: a statement left stepping would hold the file's lock, and a further
        // step would start it over from its first row.
        FLiteCommand->Reset();
        if (FLiteCommand->GetCursorState() > csPrepared) FLiteCommand->SetCursorState(csFetched);
        ReleaseSharedTexts();
        for (int i = 0; i < n; ++i) FreeComplexFields(TBlockManager::RecordOf(FBlockMan.BlockItem(block, i)), true);
        FBlockMan.FreeBlock(block);
        FFirstItem = oldFirst;
        FLastItem = oldLast;
        if (FFirstItem) FFirstItem->Prev = nullptr;
        if (FLastItem) FLastItem->Next = nullptr;
        throw;
    }
    return rc != SQLITE_DONE;
}

void* TSQLiteRecordSet::TSharedTexts::Find(std::string_view Text, size_t Hash) const noexcept {
    if (FSlots.empty()) return nullptr;
    const size_t n = Text.size();
    for (size_t i = Home(Hash);; i = i + 1 == FSlots.size() ? 0 : i + 1) {
        const char* s = FSlots[i];
        if (!s) return nullptr;
        // Kept texts hold no zero character: equal up to Text's end and ending there.
        if (std::strncmp(s, Text.data(), n) == 0 && s[n] == 0) return FSlots[i];
    }
}

bool TSQLiteRecordSet::TSharedTexts::Add(char* Buf, size_t Hash) {
    if (FCount >= MaxSharedTexts) return false;
    if (5 * (FCount + 1) > 4 * FSlots.size()) Grow();
    size_t i = Home(Hash);
    while (FSlots[i]) i = i + 1 == FSlots.size() ? 0 : i + 1;
    FSlots[i] = Buf;
    ++FCount;
    return true;
}

void TSQLiteRecordSet::TSharedTexts::Grow() {
    std::vector<char*> old(std::max<size_t>(64, FSlots.size() + FSlots.size() / 2));
    old.swap(FSlots);
    for (char* s : old) {
        if (!s) continue;
        size_t i = Home(std::hash<std::string_view>()(std::string_view(s)));
        while (FSlots[i]) i = i + 1 == FSlots.size() ? 0 : i + 1;
        FSlots[i] = s;
    }
}

void TSQLiteRecordSet::ReleaseSharedTexts() noexcept {
    // An emptied heap has taken every buffer back already.
    if (!FStringHeap.Empty())
        for (TSharedTexts& column : FSharedTexts) column.ForEach([this](void* Buf) { FStringHeap.DisposeBuf(Buf); });
    FSharedTexts.clear();
}

void TSQLiteRecordSet::FreeData() {
    ReleaseSharedTexts();
    TCRRecordSet::FreeData();
}

bool TSQLiteRecordSet::FetchNext(int /*Flag*/) {
    bool fetched = false;
    const uint8_t cs = FLiteCommand->GetCursorState();
    if (cs != csInactive && cs != csFetched && !DumpStreamed()) {
        bool cancel = false;
        DoBeforeFetch(cancel);
        if (!cancel) {
            rtl::TryFinally([&] { FetchBlock(); }, [&] { DoAfterFetch(); });
            fetched = true;
        }
    }
    if (FLiteCommand->GetCursorState() == csFetched && !FPrepared) {
        const uint8_t kind = FCommandType;
        FLiteCommand->Unprepare();
        FCommandType = kind;
    }
    return fetched;
}

void TSQLiteRecordSet::Reopen() {
    if (FLiteCommand->GetCursorState() > csPrepared) FLiteCommand->SetCursorState(csPrepared);
    FreeData();
    InitData();
    if (OnReopen) OnReopen();
    rtl::TScopedValue<bool> reopening(FReopening, true);
    DoOpen(0);
}

void TSQLiteRecordSet::DoClose() {
    FBlobPool.Reset();
    // The open is over and was taken: what it learnt stays for the next.
    FStorageBefore.reset();
    if (FLiteCommand->GetCursorState() > csPrepared) FLiteCommand->SetCursorState(csPrepared);
    TCRRecordSet::DoClose();
    if (!FPrepared) {
        const uint8_t kind = FCommandType;
        FLiteCommand->Unprepare();
        FCommandType = kind;
    } else {
        // A statement kept prepared keeps no read transaction once its query is closed.
        FLiteCommand->Reset();
    }
}

void TSQLiteRecordSet::SetToEnd() {
    FetchAll();
    TCRRecordSet::SetToEnd();
}

bool TSQLiteRecordSet::SetProp(int Prop, const Variant& Value) {
    if (Prop == pidDumpData) {
        FDumpData = Value.AsBoolean();
        return true;
    }
    return TCRRecordSet::SetProp(Prop, Value);
}

bool TSQLiteRecordSet::GetProp(int Prop, Variant& Value) {
    if (Prop == pidRecordCount) {
        Value = GetRecordCount();
        return true;
    }
    if (Prop == pidDumpData) {
        Value = FDumpData;
        return true;
    }
    return TCRRecordSet::GetProp(Prop, Value);
}

}  // namespace sqlite
