// The provider record set: a record store that fills itself from a command a block at a time,
// with on-demand conversion of mapped columns and decryption of encrypted ones.
#include <algorithm>
#include <cstring>
#include <string>

#include "data/access/CRAccess.h"
#include "data/store/DAConsts.h"
#include "framework/rtl/SysUtils.h"
#include "framework/rtl/Text.h"

namespace daccess {

using namespace store;

namespace {

// Types whose Length is a size in characters or bytes, so a rule's FieldLength is compared against
// it.
bool IsSizedTextOrBytes(TMemDataType t) {
    return t == mdtString || t == mdtExtString || t == mdtBytes || t == mdtVarBytes || t == mdtExtVarBytes ||
           t == mdtWideString || t == mdtExtWideString;
}

// Whether the rule asks for exactly what the column already is.
bool RuleDescribesColumn(const TCRMapRule* Rule, const TFieldDesc* Field) {
    if (Rule->DataType() != Field->DataType) return false;
    // A FieldLength of -1 accepts any length. For example, a string rule with length -1 on a
    // 30-character string column describes the column, so nothing is mapped. The same rule with
    // length 40 does not describe it.
    if (IsSizedTextOrBytes(Field->DataType)) return Rule->FieldLength() == -1 || Rule->FieldLength() == Field->Length;
    if (Field->DataType == mdtBCD || Field->DataType == mdtFmtBCD)
        return (Rule->FieldLength() == -1 || Rule->FieldLength() == Field->Length) &&
               (Rule->FieldScale() == -1 || Rule->FieldScale() == Field->Scale);
    return true;
}

// Copied byte by byte, so a pointer slot need not be aligned.
void* ReadPointer(const void* Address) {
    void* p;
    std::memcpy(&p, Address, sizeof(p));
    return p;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TCRFieldDesc

void TCRFieldDesc::Assign(const TFieldDesc& Source) {
    // A source of any other type fails an assertion before anything is copied.
    auto* src = dynamic_cast<const TCRFieldDesc*>(&Source);
    if (!src) rtl::AssertFail(SAssertionFailure, CRAccessUnit, __LINE__);
    TFieldDesc::Assign(Source);
    DBType = src->DBType;
    National = src->National;
    DBLength = src->DBLength;
    DBScale = src->DBScale;
    MapRule = src->MapRule;
    MapLength = src->MapLength;
    MapScale = src->MapScale;
    OnDemandConverter = src->OnDemandConverter;
}

// Falls back to Name when ColumnName is empty.
AnsiString TCRFieldDesc::ActualNameAnsi() const { return rtl::WideToAnsi(ColumnName.empty() ? Name : ColumnName); }

// Two cached results: mode 0, and every other mode sharing slot 1. Mode 0 quotes only when SQLInfo
// says quotes are needed; other modes always quote. Once cached, the result is returned regardless
// of the SQLInfo passed later.
AnsiString TCRFieldDesc::QuotedName(const TSQLInfo* SQLInfo, int Mode) {
    const int slot = Mode == 0 ? 0 : 1;
    if (FQuotedNameKnown[slot]) return FQuotedNames[slot];
    const AnsiString actual = ActualNameAnsi();
    AnsiString result = (Mode != 0 || SQLInfo->QuotesNeeded(actual)) ? SQLInfo->QuoteName(actual) : actual;
    FQuotedNames[slot] = result;
    FQuotedNameKnown[slot] = true;
    return result;
}

// ---------------------------------------------------------------------------------------------
// TCRRecordSet: construction

TCRRecordSet::TCRRecordSet() = default;

void TCRRecordSet::AfterConstruction() {
    rtl::TObject::AfterConstruction();
    // CreateCommand must set FCommand, otherwise an assertion fails. The tables-info and map-rules
    // classes then come from that command's class.
    CreateCommand();
    if (!FCommand) rtl::AssertFail(SAssertionFailure, CRAccessUnit, __LINE__);
    FTablesInfo.reset(rtl::Create<TCRTablesInfo>(FCommand->CommandClass().GetTableInfoClass()));
    FMapRules.reset(FCommand->CommandClass().GetMapRulesClass().Create());
    FLongStrings = true;
    FFlatBuffers = true;
}

TCRRecordSet::~TCRRecordSet() {
    // The command pointer is nulled before the command is freed; the map rules and tables info go
    // after it.
    TCRCommand* command = FCommand;
    FCommand = nullptr;
    rtl::TObject::Free(command);
    FMapRules.reset();
    FTablesInfo.reset();
}

void TCRRecordSet::SetCommand(TCRCommand* Value) { FCommand = Value; }

void TCRRecordSet::SetComponent(rtl::TComponent* Value) {
    if (FCommand) FCommand->SetComponent(Value);
}

TCRFieldDesc* TCRRecordSet::CRField(const TFieldDesc* Field) const {
    return const_cast<TCRFieldDesc*>(dynamic_cast<const TCRFieldDesc*>(Field));
}

// ---------------------------------------------------------------------------------------------
// Store operations

void TCRRecordSet::DoPrepare() { FCommand->Prepare(); }

void TCRRecordSet::DoUnprepare() { FCommand->Unprepare(); }

// The fetch counters are reset before the base opens. If InternalOpen fails, a record set that was
// not prepared beforehand is unprepared again, and a cursor left executing is marked inactive
// before the error is rethrown.
void TCRRecordSet::DoOpen(int Flag) {
    FPartlyUsedBlock = false;
    FFetchedRows = 0;
    TMemData::DoOpen(Flag);
    FEof = false;
    try {
        InternalOpen(Flag != 0);
    } catch (...) {
        if (!FPrepared) DoUnprepare();
        if (FCommand->GetCursorState() == csExecuting) FCommand->SetCursorState(csInactive);
        throw;
    }
}

void TCRRecordSet::DoClose() {
    FPartlyUsedBlock = false;
    FFetchedRows = 0;
    TMemData::DoClose();
}

// False when there is no command or no connection.
bool TCRRecordSet::NeedConvertEOL() const {
    return FCommand && FCommand->GetConnection() && FCommand->GetConnection()->ConvertEOL();
}

// Already prepared: nothing to do. A statement that returns no rows gets no fields. If InitFields
// fails, the preparation is undone and the flag cleared.
void TCRRecordSet::Prepare() {
    if (FPrepared) return;
    TMemData::Prepare();
    if (!ReturnsRows()) return;
    try {
        InitFields();
    } catch (...) {
        FPrepared = false;
        DoUnprepare();
        throw;
    }
}

void TCRRecordSet::Unprepare() {
    // The tables info is cleared even if the base unprepare throws.
    rtl::TryFinally([&] { TMemData::Unprepare(); }, [&] { FTablesInfo->Clear(); });
}

void TCRRecordSet::UnprepareFields() {
    DoUnprepare();
    FPrepared = false;
}

// Two passes over the fields. The first, when map rules are on, gives each field whose rule
// differs from the column a rule, and gives it a converter where one exists, with the mapped
// length and scale. The second marks the fields named as encrypted, after checking that each one
// can hold ciphertext.
void TCRRecordSet::InitFields() {
    TMemData::InitFields();
    // Turns true only when some field gets a converter. ConvertedType checks it first.
    FConvertsFields = false;
    if (FMapRules->Enabled()) {
        for (const auto& desc : FFields) {
            TCRFieldDesc* f = CRField(desc.get());
            if (!f) continue;
            f->MapRule = nullptr;
            f->OnDemandConverter = nullptr;
            TCRMapRule* rule = nullptr;
            // By the name the dataset shows, as the fetch path looks the rule up: an alias names
            // the field, not the table's column.
            TOnDemandConverter* conv = GetMapOnDemandConverter(rtl::WideToAnsi(f->Name), f->DataType, rule, f->DBLength,
                                                               f->DBScale, f->DBType);
            // No rule, or a rule that asks for the column as it is: the field stays unmapped.
            if (!rule || RuleDescribesColumn(rule, f)) continue;
            f->MapRule = rule;
            if (!conv) continue;  // the dataset reports the unsupported mapping
            f->OnDemandConverter = conv;
            FConvertsFields = true;
            // The mapped length is, in order of preference: the rule's own length, the converter's
            // CalcLength, 20 for a text or byte destination, or the column's length. For example,
            // an integer column mapped to a string with no length and no CalcLength gets MapLength
            // 20.
            if (rule->FieldLength() >= 0)
                f->MapLength = rule->FieldLength();
            else if (conv->CalcLength)
                f->MapLength = conv->CalcLength(f->Length);
            else if (IsSizedTextOrBytes(conv->DestDataType))
                f->MapLength = 20;
            else
                f->MapLength = f->Length;
            // The scale follows the same order, without a fixed fallback.
            if (rule->FieldScale() >= 0)
                f->MapScale = rule->FieldScale();
            else if (conv->CalcScale)
                f->MapScale = conv->CalcScale(f->Scale);
            else
                f->MapScale = f->Scale;
        }
    }
    // Runs only with an encryptor and a non-empty list of encrypted fields.
    if (FEncryptor && !FEncryptedFields.empty()) {
        for (const auto& desc : FFields) {
            TCRFieldDesc* f = CRField(desc.get());
            if (!f || !IsEncryptedField(rtl::WideToAnsi(f->Name))) continue;
            // Only top-level data fields of an encryptable type qualify. Anything else raises,
            // naming the server type if known and otherwise the numeric data type.
            if (f->DescKind != fdkData || f->HasParent() || !IsEncryptableDataType(f->DataType)) {
                TDBTypeInfo* info = DBTypeInfos().FindTypeInfo(f->DBType);
                const AnsiString typeName = info ? info->Name : rtl::IntToStr(f->DataType);
                throw rtl::Exception(rtl::Format(SDataTypeCannotBeEncrypted, {typeName}));
            }
            f->Encryptor = FEncryptor;
        }
    }
}

void TCRRecordSet::GetFieldData(const TFieldDesc* Field, const void* Source, void* Dest) {
    // This overload never converts, whatever mapping the field has.
    TMemData::GetFieldData(Field, Source, Dest);
}

void TCRRecordSet::PutFieldData(const TFieldDesc* Field, void* Dest, const void* Source, bool NoRound) {
    TMemData::PutFieldData(Field, Dest, Source, NoRound);
}

TMemDataType TCRRecordSet::ConvertedType(const TFieldDesc* Field) const {
    // A field counts as converted only when its converter works both ways; otherwise the result is
    // mdtUnknown.
    if (!FConvertsFields) return mdtUnknown;
    const auto* f = dynamic_cast<const TCRFieldDesc*>(Field);
    const TOnDemandConverter* conv = f ? f->OnDemandConverter : nullptr;
    return conv && conv->GetConverter && conv->PutConverter ? conv->DestDataType : mdtUnknown;
}

int TCRRecordSet::ConvertedLength(const TFieldDesc* Field) const {
    const auto* f = dynamic_cast<const TCRFieldDesc*>(Field);
    // The mapped length when it is positive; otherwise the column's length.
    return f && f->MapLength > 0 ? f->MapLength : Field->Length;
}

void TCRRecordSet::GetFieldData(const TFieldDesc* Field, const void* Source, void* Dest, bool NeedConvert) {
    TCRFieldDesc* f = CRField(Field);
    // Without a request or a get converter, the stored value is copied as it is.
    if (!NeedConvert || !f || !f->OnDemandConverter || !f->OnDemandConverter->GetConverter) {
        TMemData::GetFieldData(Field, Source, Dest);
        return;
    }
    try {
        uint8_t temp[8] = {};
        const void* src = Source;
        // Date and time fields are first read into an 8-byte value of the kind the converter
        // expects, and the converter reads that value instead of the raw slot.
        switch (f->DataType) {
            case mdtDate:
                GetDateFromBuf(Source, f, dkDate, temp);
                src = temp;
                break;
            case mdtTime:
                GetDateFromBuf(Source, f, dkTime, temp);
                src = temp;
                break;
            case mdtDateTime:
                GetDateFromBuf(Source, f, dkMSecs, temp);
                src = temp;
                break;
            default: break;
        }
        // Converts from the column's length and scale to the mapped ones, allocating any text in
        // the store's string heap. The rule may tell the converter to ignore conversion errors.
        f->OnDemandConverter->GetConverter(&FStringHeap, src, f->Length, f->Scale, Dest, f->MapLength, f->MapScale,
                                           f->MapRule && f->MapRule->IgnoreErrors());
    } catch (const rtl::Exception& e) {
        // The error is raised again with the field's name in front of its message.
        e.CloneWithMessage(SFieldPrefix + rtl::WideToAnsi(f->Name) + "\r\n" + e.Message())->Raise();
    }
}

void TCRRecordSet::PutFieldData(const TFieldDesc* Field, void* Dest, const void* Source, bool NoRound,
                                bool NeedConvert) {
    TCRFieldDesc* f = CRField(Field);
    // Without a request or a put converter, the value is stored as given.
    if (!NeedConvert || !f || !f->OnDemandConverter || !f->OnDemandConverter->PutConverter) {
        TMemData::PutFieldData(Field, Dest, Source, NoRound);
        return;
    }
    try {
        const bool ignore = f->MapRule && f->MapRule->IgnoreErrors();
        int kind = -1;
        switch (f->DataType) {
            case mdtDate: kind = dkDate; break;
            case mdtTime: kind = dkTime; break;
            case mdtDateTime: kind = dkMSecs; break;
            default: break;
        }
        // Converts from the mapped length and scale back to the column's. A date or time first
        // goes into an 8-byte value, which PutDateToBuf then writes into the slot in the field's
        // stored form.
        if (kind < 0) {
            f->OnDemandConverter->PutConverter(&FStringHeap, Source, f->MapLength, f->MapScale, Dest, f->Length,
                                               f->Scale, ignore);
        } else {
            uint8_t temp[8] = {};
            f->OnDemandConverter->PutConverter(&FStringHeap, Source, f->MapLength, f->MapScale, temp, f->Length,
                                               f->Scale, ignore);
            PutDateToBuf(Dest, f, kind, temp);
        }
    } catch (const rtl::Exception& e) {
        e.CloneWithMessage(SFieldPrefix + rtl::WideToAnsi(f->Name) + "\r\n" + e.Message())->Raise();
    }
}

// ---------------------------------------------------------------------------------------------
// Navigation with fetching

void TCRRecordSet::GetNextRecord(void* RecBuf) {
    // Moves to the next visible record. When the linked records run out, the next block is
    // fetched, and end of data is reached only when fetching yields nothing.
    if (GetEof()) return;
    auto endOfData = [this] {
        FCurrentItem = nullptr;
        FEof = true;
    };
    TRecordItem* cur;
    // Nothing fetched yet: the first block is fetched and reading starts at its first record.
    if (!FFirstItem) {
        if (!FetchNext(0) || !FFirstItem) {
            endOfData();
            return;
        }
        cur = FFirstItem;
    } else {
        // With no current record, the position is before the first one.
        cur = FCurrentItem ? FCurrentItem->Next : FFirstItem;
    }
    for (;;) {
        // Keeps fetching until a block yields a record to stand on.
        while (!cur) {
            TRecordItem* last = FLastItem;
            if (!FetchNext(0)) {
                endOfData();
                return;
            }
            if (FUniDirectional || CanFetchBack()) {
                if (FFirstItem) FFirstItem->Prev = nullptr;
                if (FLastItem) FLastItem->Next = nullptr;
            }
            // A forward-only store may have dropped the rows before the new block.
            cur = (!last || (FUniDirectional && !FRowsKept)) ? FFirstItem : last->Next;
        }
        // Records the filter hides are stepped over, fetching more if needed.
        if (!IsItemHidden(cur)) break;
        cur = cur->Next;
    }
    FCurrentItem = cur;
    FBof = false;
    FEof = false;
    // The record is copied out only when a buffer was given; the position moves either way.
    if (RecBuf) GetRecord(RecBuf);
}

void TCRRecordSet::GetPriorRecord(void* RecBuf) {
    // A forward-only store cannot step back; it goes straight to the beginning.
    if (FUniDirectional) {
        FBof = true;
        FCurrentItem = nullptr;
        return;
    }
    // When the cursor cannot fetch backward, the base walks the rows already in memory.
    if (!CanFetchBack()) {
        TMemData::GetPriorRecord(RecBuf);
        return;
    }
    if (GetBof()) return;
    auto beginOfData = [this] {
        FCurrentItem = nullptr;
        FBof = true;
    };
    TRecordItem* cur;
    if (!FLastItem) {
        // Mirrors GetNextRecord, fetching blocks backward from the end.
        if (!FetchNext(1) || !FLastItem) {
            beginOfData();
            return;
        }
        cur = FLastItem;
    } else {
        cur = FCurrentItem ? FCurrentItem->Prev : FLastItem;
    }
    for (;;) {
        while (!cur) {
            TRecordItem* first = FFirstItem;
            if (!FetchNext(1)) {
                beginOfData();
                return;
            }
            if (FFirstItem) FFirstItem->Prev = nullptr;
            if (FLastItem) FLastItem->Next = nullptr;
            // A backward block is linked before the old first record, so the walk goes on from
            // that record's predecessor.
            cur = first ? first->Prev : FLastItem;
        }
        if (!IsItemHidden(cur)) break;
        cur = cur->Prev;
    }
    FCurrentItem = cur;
    FBof = false;
    FEof = false;
    if (RecBuf) GetRecord(RecBuf);
}

bool TCRRecordSet::FilterUpdated() {
    TMemData::FilterUpdated();
    // End of data stands only if the cursor has nothing left to fetch. After a filter change, rows
    // still on the server let navigation fetch again.
    const bool ended = !FCommand || FCommand->GetCursorState() == csInactive || FCommand->GetCursorState() == csFetched;
    FEof = FEof && ended;
    return FEof;
}

void TCRRecordSet::InitSortColumn(TSortColumn& Column) {
    TMemData::InitSortColumn(Column);
    // The connection's default sort type replaces the one the base chose.
    if (FCommand && FCommand->GetConnection())
        Column.SortType = static_cast<TSortType>(FCommand->GetConnection()->DefaultSortType());
}

void TCRRecordSet::SortItems() {
    // Sorting covers only records in memory, so every row is fetched first.
    if (!FSortColumns.empty()) FetchAll();
    TMemData::SortItems();
}

// ---------------------------------------------------------------------------------------------
// Opening and fetching

void TCRRecordSet::InternalOpen(bool DisableInitFields) {
    ExecCommand();
    // Fields are reinitialised only when allowed and needed: the set was not prepared, has no
    // fields yet, or the provider asks for it.
    if (!DisableInitFields && (!FPrepared || FFields.Count() == 0 || NeedReinitFields())) InitFields();
    if (FFetchAll)
        FetchAll();
    else
        FetchNext(0);
}

void TCRRecordSet::ExecCommand() {
    FCommand->Execute(1);
    // Clears any pending break left from an earlier execution.
    FWaitForBreak = false;
}

void TCRRecordSet::FetchAll() {
    // FetchNext returns false once no more rows come.
    while (FetchNext(0)) {
    }
}

bool TCRRecordSet::IsFetchEnded() {
    if (!FCommand) rtl::AssertFail(SAssertionFailure, CRAccessUnit, __LINE__);
    const uint8_t state = FCommand->GetCursorState();
    return state == csInactive || state == csFetched;
}

void TCRRecordSet::DoBeforeFetch(bool& Cancel) {
    // A pending break cancels the fetch, and the handler may cancel it too. A cancelled fetch-all
    // turns into ordinary fetching, so later blocks come on demand.
    Cancel = FWaitForBreak;
    if (OnBeforeFetch) OnBeforeFetch(Cancel);
    if (Cancel && FCommand->GetCursorState() == csFetchingAll) FCommand->SetCursorState(csFetching);
}

void TCRRecordSet::DoAfterFetch() {
    if (OnAfterFetch) OnAfterFetch();
}

void TCRRecordSet::FetchBlock(TItemBlock* Block, int FetchedRows, bool FetchBack) {
    const int n = FetchedRows;
    // Only forward blocks add to the fetched count.
    if (n > 0 && !FetchBack) FFetchedRows += n;
    // Every fetched item starts unmodified, with no rollback, stamps or filter verdict.
    for (int i = 0; i < n; ++i) {
        TRecordItem* item = FBlockMan.BlockItem(Block, i);
        item->Block = Block;
        item->CheckByte = ItemCheckUsed;
        item->Rollback = nullptr;
        item->Status = isUnmodified;
        item->UpdateResult = urNone;
        item->ApplyStamp = 0;
        item->InsertStamp = 0;
        item->FilterState = fsNotChecked;
    }
    // Before the rows are linked: calculated fields and the filter judge the plain values.
    if (FEncryptor)
        for (int i = 0; i < n; ++i) DecryptRecord(FBlockMan.BlockItem(Block, i));
    if (n > 0) {
        // Forward rows are appended. For example, if the last record's order is 10, a block of 3
        // gets orders 11, 12 and 13.
        if (!FetchBack) {
            for (int i = 0; i < n; ++i) {
                TRecordItem* item = FBlockMan.BlockItem(Block, i);
                item->Prev = FLastItem;
                item->Next = nullptr;
                item->Order = FLastItem ? FLastItem->Order + 1 : 1;
                if (FLastItem) FLastItem->Next = item;
                FLastItem = item;
                if (!FFirstItem) FFirstItem = item;
            }
        } else {
            // Backward rows are prepended from the block's end. For example, if the first record's
            // order is 5, items 2, 1 and 0 get 4, 3 and 2. When the list is empty, numbering
            // starts at the record count.
            for (int i = n - 1; i >= 0; --i) {
                TRecordItem* item = FBlockMan.BlockItem(Block, i);
                item->Next = FFirstItem;
                item->Prev = nullptr;
                item->Order = FFirstItem ? FFirstItem->Order - 1 : FRecordCount;
                if (FFirstItem) FFirstItem->Prev = item;
                FFirstItem = item;
                if (!FLastItem) FLastItem = item;
            }
        }
        // The ends are capped, so the list never reaches past its first or last record.
        FFirstItem->Prev = nullptr;
        FLastItem->Next = nullptr;
        ClearRecordNoCache();
        CalcRecords(FBlockMan.BlockItem(Block, 0), FBlockMan.BlockItem(Block, n - 1));
        ProcessFetchedBlock(Block, n, FetchBack);
    }
    // Slots the fetch left unused are freed of their blobs and returned to the free list. A short
    // forward block is marked as partly used.
    if (Block->ItemCount > n) {
        if (!FetchBack) FPartlyUsedBlock = true;
        for (int i = n; i < Block->ItemCount; ++i) {
            TRecordItem* item = FBlockMan.BlockItem(Block, i);
            item->Block = Block;
            if (FHasComplexFields) FreeComplexFields(TBlockManager::RecordOf(item), true);
            item->Status = isUnmodified;
            item->UpdateResult = urNone;
            item->ApplyStamp = 0;
            item->InsertStamp = 0;
            item->Rollback = nullptr;
            FBlockMan.AddFreeItem(item);
        }
    }
    // Records how many of the block's slots hold rows.
    Block->UsedCount = static_cast<uint16_t>(n);
}

void TCRRecordSet::ProcessFetchedBlock(TItemBlock* Block, int FetchedRows, bool FetchBack) {
    if (FetchedRows <= 0) return;
    // A filtered store counts only the rows it shows, whether it reads them all at once or not: a
    // reopen reads every row with the filter already in place, and adding the block's size would
    // count and number the hidden rows too.
    if (HasFilter()) {
        TRecordItem* first = FBlockMan.BlockItem(Block, FetchBack ? FetchedRows - 1 : 0);
        RenumberItems(first, FPartlyUsedBlock, FetchBack);
    } else if (!FetchBack && !FPartlyUsedBlock) {
        FRecordCount += FetchedRows;
    }
}

// Decrypts in place every encrypted field of a fetched record that is not null. A value without
// the encryption tag (stored before the field was encrypted) stays as stored; only a value whose
// digest failed under ihSkipData becomes null. A type that cannot be encrypted raises.
void TCRRecordSet::DecryptRecord(TRecordItem* Item) {
    if (!FEncryptor) return;
    void* rec = TBlockManager::RecordOf(Item);
    for (const auto& desc : FFields) {
        TCRFieldDesc* f = CRField(desc.get());
        // Only fields InitFields gave an encryptor, and only those stored in the record slot.
        if (!f || !f->Encryptor || !IsRecordSlot(f)) continue;
        if (GetNull(f->FieldNo, rec)) continue;
        uint8_t* slot = Slot(rec, f);
        TCRFieldEncryptor* enc = f->Encryptor;
        bool becameNull = false;
        // Empty values are left alone. A value becomes null only when decryption fails and leaves
        // its length at zero.
        auto decrypt = [&](void* data, int& length, int kind) {
            if (length == 0) return;
            if (!enc->DecryptValue(data, length, kind) && length == 0) becameNull = true;
        };
        // The form the provider keeps the value in decides how it is decrypted; where the bytes
        // lie still follows the field's own type.
        const TMemDataType stored = MapEncryptedDataType(f->DataType);
        switch (stored) {
            case mdtString:
            case mdtExtString: {
                // An inline string is read up to its terminator or its Length, whichever comes
                // first, then terminated again at the decrypted length.
                if (f->DataType == mdtString) {
                    char* text = reinterpret_cast<char*>(slot);
                    int length = static_cast<int>(strnlen(text, f->Length));
                    decrypt(text, length, ekAnsiString);
                    text[length] = 0;
                    break;
                }
                char* text = static_cast<char*>(ReadPointer(slot));
                if (!text) break;
                // A heap text is read as filling its buffer, which another record may share: the
                // plain text gets a buffer of its own length, and the stored one is left as it is.
                std::string value(text);
                // The plain-text copy is zeroed when the case ends, whichever way it ends.
                rtl::TScopeExit wipe([&value] { std::fill(value.begin(), value.end(), '\0'); });
                int length = static_cast<int>(value.size());
                decrypt(value.data(), length, ekAnsiString);
                // Left as stored when the value turned null or decryption changed nothing.
                if (becameNull || (length == static_cast<int>(value.size()) && value == text)) break;
                // The plain text gets its own heap string; the old one is disposed only after the
                // slot points to the new one.
                char* plain = FStringHeap.AllocStr(value.data(), false, length);
                WritePtr(slot, plain);
                FStringHeap.DisposeBuf(text);
                break;
            }
            // Fixed bytes are decrypted across the whole Length.
            case mdtBytes: {
                int length = f->Length;
                decrypt(slot, length, ekBytes);
                break;
            }
            case mdtVarBytes:
            case mdtExtVarBytes: {
                // A 2-byte length prefix comes before the bytes and is rewritten afterward. For
                // example, a prefix of 32 covers 32 bytes; if decryption leaves 20, the prefix
                // becomes 20.
                uint8_t* data = f->DataType == mdtVarBytes ? slot : static_cast<uint8_t*>(ReadPointer(slot));
                if (!data) break;
                uint16_t len16;
                std::memcpy(&len16, data, 2);
                int length = len16;
                decrypt(data + 2, length, ekBytes);
                len16 = static_cast<uint16_t>(length);
                std::memcpy(data, &len16, 2);
                break;
            }
            case mdtWideString:
            case mdtExtWideString: {
                auto* text = f->DataType == mdtWideString ? reinterpret_cast<char16_t*>(slot)
                                                          : static_cast<char16_t*>(ReadPointer(slot));
                if (!text) break;
                int chars = 0;
                while (text[chars] && (f->DataType != mdtWideString || chars < f->Length)) ++chars;
                int length = chars * 2;
                decrypt(text, length, ekWideString);
                text[length / 2] = 0;
                break;
            }
            case mdtBlob:
            case mdtMemo:
            case mdtWideMemo: {
                auto* blob = static_cast<TBlob*>(ReadPointer(slot));
                if (!blob) break;
                // Binary blobs and non-Unicode memos are decrypted as bytes; Unicode memos as wide
                // text. A result that comes out empty clears the blob.
                if (stored == mdtBlob || !blob->IsUnicode()) {
                    rtl::TBytes bytes = blob->GetAsBytes();
                    int length = static_cast<int>(bytes.size());
                    decrypt(bytes.data(), length, stored == mdtBlob ? ekBlob : ekAnsiString);
                    bytes.resize(static_cast<size_t>(length));
                    if (bytes.empty())
                        blob->Clear();
                    else
                        blob->SetAsBytes(bytes);
                } else {
                    WideString text = blob->GetAsWideString();
                    int length = static_cast<int>(text.size() * 2);
                    decrypt(text.data(), length, ekWideString);
                    text.resize(static_cast<size_t>(length / 2));
                    if (text.empty())
                        blob->Clear();
                    else
                        blob->SetAsWideString(text);
                }
                break;
            }
            default: throw rtl::Exception(rtl::Format(SDataTypeCannotBeEncrypted, {rtl::IntToStr(f->DataType)}));
        }
        // Set only after the slot has been handled, so the null flag is not overwritten.
        if (becameNull) SetNull(f->FieldNo, rec, true);
    }
}

// ---------------------------------------------------------------------------------------------
// Settings

void TCRRecordSet::SetConnection(TCRConnection* Value) { FCommand->SetConnection(Value); }

void TCRRecordSet::SetTransaction(TCRTransaction* Value) { FCommand->SetTransaction(Value); }

void TCRRecordSet::SetSQL(const AnsiString& Value) { FCommand->SetSQL(Value); }

bool TCRRecordSet::SetProp(int Prop, const Variant& Value) {
    // Setting uni-directional turns fetch-all off, and fetch-all cannot be turned on while
    // uni-directional is set. A locked fetch-all ignores changes. For example, setting fetch-all,
    // then uni-directional, leaves fetch-all false even after uni-directional is cleared again.
    // ReadOnly and RefreshAfterUpdate are accepted and ignored; an unknown id raises.
    switch (Prop) {
        case pidUniDirectional:
            FUniDirectional = Value.AsBoolean();
            if (FUniDirectional) FFetchAll = false;
            break;
        case pidFetchRows: FFetchRows = Value.AsInteger(); break;
        case pidFetchAll:
            if (!FLockFetchAll) FFetchAll = Value.AsBoolean() && !FUniDirectional;
            break;
        case pidLongStrings: FLongStrings = Value.AsBoolean(); break;
        case pidFlatBuffers: FFlatBuffers = Value.AsBoolean(); break;
        case pidIndexFieldNames: SetIndexFieldNames(Value.AsAnsiString()); break;
        case pidCompressBlobMode: FCommand->SetCompressBlobMode(Value.AsInteger()); break;
        case pidReadOnly:
        case pidRefreshAfterUpdate: break;
        case pidLockFetchAll: FLockFetchAll = Value.AsBoolean(); break;
        case pidExtendedFieldsInfo: FExtendedFieldsInfo = Value.AsBoolean(); break;
        case pidDefaultValues: FDefaultValues = Value.AsBoolean(); break;
        case pidFieldsOrigin: FFieldsOrigin = Value.AsBoolean(); break;
        case pidEncryptedFields: FEncryptedFields = Value.AsAnsiString(); break;
        default: PropertyIdFault(Prop);
    }
    return true;
}

bool TCRRecordSet::GetProp(int Prop, Variant& Value) {
    // Only these four properties can be read; any other id raises.
    switch (Prop) {
        case pidFetchAll: Value = FFetchAll; break;
        case pidExtendedFieldsInfo: Value = FExtendedFieldsInfo; break;
        case pidDefaultValues: Value = FDefaultValues; break;
        case pidFieldsOrigin: Value = FFieldsOrigin; break;
        default: PropertyIdFault(Prop);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Mapping and encryption

TCRMapRule* TCRRecordSet::FindMapRule(const AnsiString& FieldName, uint16_t DBType, int32_t DBLength, int32_t DBScale) {
    // The search order is: this record set's rules by name, the connection's rules by name, this
    // set's rules by type, the connection's rules by type. So a connection rule for a field's name
    // beats a type rule set here.
    TCRConnection* connection = FCommand ? FCommand->GetConnection() : nullptr;
    TCRMapRules* connRules = connection ? connection->MapRules() : nullptr;
    if (TCRMapRule* rule = FMapRules->FindRuleByName(FieldName, DBType, DBLength, DBScale)) return rule;
    if (connRules)
        if (TCRMapRule* rule = connRules->FindRuleByName(FieldName, DBType, DBLength, DBScale)) return rule;
    if (TCRMapRule* rule = FMapRules->FindRuleByType(DBType, DBLength, DBScale)) return rule;
    if (connRules) return connRules->FindRuleByType(DBType, DBLength, DBScale);
    return nullptr;
}

TOnDemandConverter* TCRRecordSet::GetMapOnDemandConverter(const AnsiString& FieldName, TMemDataType DataType,
                                                          TCRMapRule*& MapRule, int32_t DBLength, int32_t DBScale,
                                                          uint16_t DBType) {
    MapRule = FindMapRule(FieldName, DBType, DBLength, DBScale);
    if (!MapRule) return nullptr;
    // A rule asking for the declared type, length and scale maps nothing, and the rule reference
    // is cleared.
    if (MapRule->DataType() == DataType && (MapRule->FieldLength() == -1 || MapRule->FieldLength() == DBLength) &&
        (MapRule->FieldScale() == -1 || MapRule->FieldScale() == DBScale)) {
        MapRule = nullptr;
        return nullptr;
    }
    // Looked up in this record set's converter manager. Null when no converter joins the two
    // types.
    return FMapRules->ConverterManager()->FindOnDemandConverter(DataType, MapRule->DataType());
}

TFetchConverter* TCRRecordSet::GetFieldConverter(const AnsiString& FieldName, uint16_t DBType, int32_t DBLength,
                                                 int32_t DBScale) {
    // Rules switched off reach neither the fetch nor the conversion of a column, the connection's
    // included.
    if (!FMapRules->Enabled() || IsEncryptedField(FieldName)) return nullptr;
    // Encrypted fields never get a fetch converter, so their stored form reaches DecryptRecord
    // unchanged.
    TCRMapRule* rule = FindMapRule(FieldName, DBType, DBLength, DBScale);
    if (!rule) return nullptr;
    return FMapRules->ConverterManager()->FindFetchConverter(DBType, DBLength, DBScale, rule->DataType());
}

// Text, byte and large-object types can be encrypted; every other type cannot.
bool TCRRecordSet::IsEncryptableDataType(TMemDataType DataType) {
    switch (DataType) {
        case mdtString:
        case mdtBlob:
        case mdtMemo:
        case mdtExtString:
        case mdtVarBytes:
        case mdtExtVarBytes:
        case mdtWideString:
        case mdtExtWideString:
        case mdtWideMemo: return true;
        default: return false;
    }
}

// The encrypted-field list is split into names through SQLInfo on every call. An empty list means
// no field is encrypted.
bool TCRRecordSet::IsEncryptedField(const AnsiString& FieldName) {
    if (FEncryptedFields.empty()) return false;
    rtl::TOwnedPtr<rtl::TStringList> names(rtl::Create<rtl::TStringList>());
    FCommand->SQLInfo()->NamesToList(FEncryptedFields, names.get());
    return names->IndexOf(FieldName) >= 0;
}

}  // namespace daccess
