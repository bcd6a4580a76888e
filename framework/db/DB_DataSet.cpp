// The dataset: state machine, record buffer ring, navigation, editing and data events.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "framework/db/DB.h"
#include "framework/rtl/Bcd.h"
#include "framework/rtl/DateUtils.h"
#include "framework/rtl/Ownership.h"
#include "framework/rtl/Streams.h"
#include "framework/rtl/Text.h"

namespace db {

namespace {

// dsSetKey counts as editing here, so UpdateRecord and ClearFields also work while search keys are
// entered.
bool IsEditState(TDataSetState s) { return s == dsEdit || s == dsInsert || s == dsSetKey; }

// Types whose non-native form differs from the native one.
bool NeedsConversion(TFieldType t) { return t == ftBCD || t == ftDate || t == ftTime || t == ftDateTime; }

// Types whose native data is as long as the Size says.
bool IsSizedType(TFieldType t) {
    switch (t) {
        case ftString:
        case ftFixedChar:
        case ftGuid:
        case ftWideString:
        case ftFixedWideChar:
        case ftBytes:
        case ftVarBytes: return true;
        default: return false;
    }
}

}  // namespace

// The fields and field definitions are both created here, so later code can use FFields and
// FFieldDefs without null checks.
TDataSet::TDataSet(rtl::TComponent* AOwner) : TComponent(AOwner) {
    FFields = std::make_unique<TFields>(this);
    FFieldDefs.reset(rtl::Create<TFieldDefs>(this));
}

TDataSet::~TDataSet() {
    // Without Free the buffers cannot be released here (their layout is the descendant's); the
    // links and fields are still let go so that nothing points at this object.
    for (TDataSource* ds : FDataSources) {
        // The sources are cut loose directly, without the notifying SetDataSet path, because no
        // virtual calls can be made here.
        ds->FDataSet = nullptr;
        ds->FState = dsInactive;
    }
    FDataSources.clear();
    if (FFields) FFields->Clear();
}

// The close comes first, so links see the dataset go inactive before their sources are detached
// and before any fields are destroyed.
void TDataSet::BeforeDestruction() {
    TComponent::BeforeDestruction();
    try {
        SetActive(false);
    } catch (...) {
        // A failing close must not stop the dataset from going away.
    }
    while (!FDataSources.empty()) FDataSources.back()->SetDataSet(nullptr);
    // Only fields the open created by default are destroyed; persistent fields are removed from
    // the list but not freed here.
    if (FDefaultFields) DestroyFields();
    FFields->Clear();
}

// ---------------------------------------------------------------------------------------------
// Lifecycle

void TDataSet::CheckActive() const {
    if (!Active()) DatabaseError(msg::SDataSetClosed, const_cast<TDataSet*>(this));
}

void TDataSet::CheckInactive() const {
    if (Active()) DatabaseError(msg::SDataSetOpen, const_cast<TDataSet*>(this));
}

void TDataSet::CheckBiDirectional() const {
    if (FIsUniDirectional)
        DatabaseError("Operation not allowed on a unidirectional dataset", const_cast<TDataSet*>(this));
}

void TDataSet::CheckCanModify() const {
    if (!CanModify()) DatabaseError(msg::SDataSetReadOnly, const_cast<TDataSet*>(this));
}

// While the component is being read or loaded, the wanted value is only stored, and Loaded applies
// it afterwards. Opening fires the before and after events around the cursor open; a closing
// caused by destruction skips the close events.
void TDataSet::SetActive(bool Value) {
    if (ComponentState().Contains(rtl::csReading) || ComponentState().Contains(rtl::csLoading)) {
        FStreamedActive = Value;
        return;
    }
    if (Active() == Value) return;
    if (Value) {
        BeforeOpenStep();
        try {
            // dsOpening is internal: the controls see the dataset become active only once it is.
            FState = dsOpening;
            // The guard puts the state back to dsInactive whether or not the open succeeds, so
            // SetState(dsBrowse) below is a real change and notifies the sources.
            rtl::TScopeExit opened([this] { FState = dsInactive; });
            OpenCursorStep(false);
        } catch (...) {
            // What the failed open left is closed; the open's own error is the one that goes on.
            try {
                CloseCursorStep();
            } catch (...) {
                // The open's own error below is the one the caller must hear.
            }
            throw;
        }
        SetState(dsBrowse);
        AfterOpenStep();
    } else {
        bool destroying = ComponentState().Contains(rtl::csDestroying);
        if (!destroying) BeforeCloseStep();
        // The state changes before the cursor closes, so every link goes inactive while the
        // buffers it points at still exist.
        SetState(dsInactive);
        CloseCursorStep();
        if (!destroying) AfterCloseStep();
    }
}

void TDataSet::Loaded() {
    TComponent::Loaded();
    if (FStreamedActive) {
        FStreamedActive = false;
        SetActive(true);
    }
}

// InfoQuery true only reads the field definitions; false performs a full open.
void TDataSet::OpenCursorStep(bool InfoQuery) {
    if (InfoQuery)
        InitFieldDefsStep();
    else
        DoInternalOpen();
}

// Default fields are those created because the dataset had none before opening; only these are
// destroyed on close. FInternalOpenComplete must be set before UpdateBufferCount, which otherwise
// returns at once, and before SetBufferCount, which fetches records only when it is set.
void TDataSet::DoInternalOpen() {
    FDefaultFields = FFields->Count() == 0;
    OpenStep();
    FInternalOpenComplete = true;
    ClearBuffers();
    UpdateBufferCount();
    FBOF = true;
    // An empty result is at both ends at once; otherwise the cursor starts before the first
    // record.
    FEOF = FRecordCount == 0;
}

void TDataSet::CloseCursorStep() {
    // Cleared first, so that resizing the ring to zero fetches nothing and later UpdateBufferCount
    // calls from detaching links are ignored.
    FInternalOpenComplete = false;
    FreeFieldBuffers();
    FBlockReadSize = 0;
    SetBufferCount(0);
    ClearBuffers();
    CloseStep();
    if (FDefaultFields) DestroyFields();
}

// An open cursor only has its definitions read again; a closed one is opened just for that and
// closed again, so the dataset ends as it began.
void TDataSet::InitFieldDefs() {
    if (CursorOpen()) {
        InitFieldDefsStep();
        return;
    }
    OpenCursorStep(true);
    if (CursorOpen()) CloseCursorStep();
}

// ---------------------------------------------------------------------------------------------
// State

void TDataSet::SetState(TDataSetState Value) {
    // Every real state change clears FModified and notifies the sources.
    if (FState == Value) return;
    FState = Value;
    FModified = false;
    DataEvent(deUpdateState, 0);
}

// Changes the state with no notification and returns the old one for RestoreState; it is used
// around short internal reads such as calculating fields.
TDataSetState TDataSet::SetTempState(TDataSetState Value) {
    TDataSetState old = FState;
    FState = Value;
    return old;
}

void TDataSet::RestoreState(TDataSetState Value) { FState = Value; }

bool TDataSet::IsEmpty() const noexcept { return FRecordCount == 0; }

// ---------------------------------------------------------------------------------------------
// Buffer ring

TRecordBuffer TDataSet::ActiveBuffer() const {
    // FActiveRecord indexes the ring directly; a closed dataset has no buffers and gives null.
    if (FBuffers.empty()) return nullptr;
    return FBuffers[static_cast<size_t>(FActiveRecord)];
}

TRecordBuffer TDataSet::Buffers(int Index) const {
    if (Index < 0 || static_cast<size_t>(Index) >= FBuffers.size()) return nullptr;
    return FBuffers[static_cast<size_t>(Index)];
}

// Removes the buffer at CurIndex and reinserts it at NewIndex, so the buffers between shift by one
// place while no buffer is copied or freed.
void TDataSet::MoveBuffer(int CurIndex, int NewIndex) {
    if (CurIndex == NewIndex) return;
    TRecordBuffer b = FBuffers[static_cast<size_t>(CurIndex)];
    FBuffers.erase(FBuffers.begin() + CurIndex);
    FBuffers.insert(FBuffers.begin() + NewIndex, b);
}

// An empty ring: no records, no current cursor position (-1), and both ends reached.
void TDataSet::ClearBuffers() {
    FRecordCount = 0;
    FActiveRecord = 0;
    FCurrentRecord = -1;
    FBOF = true;
    FEOF = true;
}

// Makes buffer 0 the only record, the active one and the one under the cursor.
void TDataSet::ActivateBuffers() {
    FRecordCount = 1;
    FActiveRecord = 0;
    FCurrentRecord = 0;
    FBOF = false;
    FEOF = false;
}

void TDataSet::SetActiveRecord(int Value) {
    // Indexes outside the records are ignored; an empty ring still accepts 0.
    if (Value < 0 || Value >= std::max(FRecordCount, 1)) return;
    FActiveRecord = Value;
}

// Moves the underlying cursor onto the record held in buffer Index. A BOF or EOF bookmark flag
// marks a new record placed at an end, so the cursor goes to the first or last record instead.
void TDataSet::SetCurrentRecord(int Index) {
    if (FCurrentRecord == Index) return;
    TRecordBuffer buffer = FBuffers[static_cast<size_t>(Index)];
    switch (GetBookmarkFlag(buffer)) {
        case bfCurrent:
        case bfInserted: SetToRecordStep(buffer); break;
        case bfBOF: FirstStep(); break;
        case bfEOF: LastStep(); break;
    }
    FCurrentRecord = Index;
}

void TDataSet::UpdateCursorPos() {
    if (FRecordCount > 0) SetCurrentRecord(FActiveRecord);
}

// Fetches the record after the last buffered one into FBuffers[FRecordCount], the first unused
// slot or the spare one. When the ring is full, the oldest record becomes the spare and
// FBufferShift counts one record dropped from the front.
bool TDataSet::NextRecordStep() {
    if (FRecordCount > 0) SetCurrentRecord(FRecordCount - 1);
    TGetResult r = GetRecordStep(FBuffers[static_cast<size_t>(FRecordCount)], gmNext, true);
    if (r != grOK) {
        CursorPosChanged();
        return false;
    }
    if (FRecordCount == 0) {
        ActivateBuffers();
    } else if (FRecordCount < FBufferCount) {
        ++FRecordCount;
    } else {
        // The ring is full: the first record leaves and the spare slot takes the new one.
        MoveBuffer(0, FRecordCount);
        ++FBufferShift;
    }
    FCurrentRecord = FRecordCount - 1;
    return true;
}

// Fetches the record before the first buffered one into the spare slot and moves it to the front.
// When the ring is full the last record falls into the spare slot; otherwise the count and the
// active index grow by one, so the active record stays the same record.
bool TDataSet::PriorRecordStep() {
    if (FRecordCount > 0) SetCurrentRecord(0);
    TGetResult r = GetRecordStep(FBuffers[static_cast<size_t>(FRecordCount)], gmPrior, true);
    if (r != grOK) {
        CursorPosChanged();
        return false;
    }
    if (FRecordCount == 0) {
        ActivateBuffers();
    } else {
        MoveBuffer(FRecordCount, 0);
        --FBufferShift;
        if (FRecordCount < FBufferCount) {
            ++FRecordCount;
            ++FActiveRecord;
        }
    }
    FCurrentRecord = 0;
    return true;
}

// Stops when the ring is full or no further record exists, and returns how many records were
// added.
int TDataSet::GetNextRecords() {
    int n = 0;
    while (FRecordCount < FBufferCount && NextRecordStep()) ++n;
    return n;
}

// Needs at least one record to step back from, so it never fills an empty ring.
int TDataSet::GetPriorRecords() {
    int n = 0;
    while (FRecordCount > 0 && FRecordCount < FBufferCount && PriorRecordStep()) ++n;
    return n;
}

// The ring always holds Value + 1 buffers: Value records and one spare for fetching. Growing reads
// more records after and then before the existing ones, keeping the old BOF and EOF flags unless
// the ring was empty. FBufferShift counts records dropped from the front, and links apply it to
// keep their windows still.
void TDataSet::SetBufferCount(int Value) {
    if (Value < 0) Value = 0;
    if (Value == FBufferCount) return;
    FBufferShift = 0;
    if (Value == 0) {
        for (TRecordBuffer& b : FBuffers) FreeRecordBuffer(b);
        FBuffers.clear();
        FBufferCount = 0;
        ClearBuffers();
        return;
    }
    if (Value > FBufferCount) {
        FBuffers.reserve(static_cast<size_t>(Value) + 1);
        while (FBuffers.size() < static_cast<size_t>(Value) + 1) FBuffers.push_back(AllocRecordBuffer());
        FBufferCount = Value;
        if (FInternalOpenComplete) {
            bool bof = FBOF, eof = FEOF;
            bool wasEmpty = FRecordCount == 0;
            GetNextRecords();
            if (!wasEmpty && FRecordCount < FBufferCount) GetPriorRecords();
            if (!wasEmpty) {
                FBOF = bof;
                FEOF = eof;
            }
        }
    } else {
        if (FRecordCount > Value) {
            // Keep the active record inside the smaller ring: drop records before it first.
            int drop = std::max(0, FActiveRecord - (Value - 1));
            if (drop > 0) {
                std::rotate(FBuffers.begin(), FBuffers.begin() + drop, FBuffers.end());
                FActiveRecord -= drop;
                FRecordCount -= drop;
                FBufferShift += drop;
            }
            if (FRecordCount > Value) FRecordCount = Value;
        }
        for (size_t i = static_cast<size_t>(Value) + 1; i < FBuffers.size(); ++i) FreeRecordBuffer(FBuffers[i]);
        FBuffers.resize(static_cast<size_t>(Value) + 1);
        FBufferCount = Value;
    }
    CursorPosChanged();
    // Links keep their windows on the same records.
    for (TDataSource* ds : FDataSources)
        for (TDataLink* link : ds->FDataLinks) link->ApplyShift(FBufferShift);
    FBufferShift = 0;
}

// The ring is as large as the largest buffer count of any link, and never below 1; a
// unidirectional dataset keeps a single record. Every link then recomputes its window against the
// new ring.
void TDataSet::UpdateBufferCount() {
    if (!FInternalOpenComplete) return;
    int count = 1;
    if (!FIsUniDirectional)
        for (TDataSource* ds : FDataSources)
            for (TDataLink* link : ds->FDataLinks) count = std::max(count, link->FBufferCount);
    SetBufferCount(count);
    for (TDataSource* ds : FDataSources)
        for (TDataLink* link : ds->FDataLinks) link->UpdateRange();
}

// Rebuilds the ring around the record under the cursor, which is read into the spare buffer.
// rmExact raises if that record is gone; otherwise the record after and then the one before are
// tried, and if none exists the ring is emptied.
void TDataSet::Resync(TResyncMode Mode) {
    if (FBuffers.empty() || !FInternalOpenComplete) return;
    TRecordBuffer spare = FBuffers[static_cast<size_t>(FRecordCount)];
    if (Mode.Contains(rmExact)) {
        CursorPosChanged();
        if (GetRecordStep(spare, gmCurrent, true) != grOK) DatabaseError(msg::SRecordNotFound, this);
    } else if (GetRecordStep(spare, gmCurrent, false) != grOK && GetRecordStep(spare, gmNext, false) != grOK &&
               GetRecordStep(spare, gmPrior, false) != grOK) {
        ClearBuffers();
        DataEvent(deDataSetChange, 0);
        return;
    }
    // The number of records placed above the current one: rmCenter puts it mid-window, e.g. 10
    // buffers give 4; otherwise it keeps its row.
    int count = Mode.Contains(rmCenter) ? (FBufferCount - 1) / 2 : FActiveRecord;
    count = std::min(count, FBufferCount - 1);
    MoveBuffer(FRecordCount, 0);
    ActivateBuffers();
    rtl::TryFinally(
        [&] {
            while (count > 0 && PriorRecordStep()) --count;
            GetNextRecords();
            GetPriorRecords();
        },
        [&] { DataEvent(deDataSetChange, 0); });
}

// ---------------------------------------------------------------------------------------------
// Navigation

void TDataSet::First() {
    // Pending edits are posted or cancelled first. FBOF is set in the finally block because
    // GetNextRecords clears it when it activates the ring.
    CheckBrowseMode();
    BeforeScrollStep();
    ClearBuffers();
    rtl::TryFinally(
        [&] {
            FirstStep();
            GetNextRecords();
        },
        [&] {
            FBOF = true;
            DataEvent(deDataSetChange, 0);
        });
    AfterScrollStep();
}

// LastStep puts the cursor past the end, so the first PriorRecordStep activates the last record
// and GetPriorRecords fills the ring above it.
void TDataSet::Last() {
    CheckBiDirectional();
    CheckBrowseMode();
    BeforeScrollStep();
    ClearBuffers();
    rtl::TryFinally(
        [&] {
            LastStep();
            if (FBufferCount > 0 && PriorRecordStep()) GetPriorRecords();
        },
        [&] {
            FEOF = true;
            DataEvent(deDataSetChange, 0);
        });
    AfterScrollStep();
}

void TDataSet::Next() {
    // A positive block-read size routes Next through BlockReadNextStep.
    if (FBlockReadSize > 0)
        BlockReadNextStep();
    else
        MoveBy(1);
}

void TDataSet::Prior() { MoveBy(-1); }

// Returns the signed number of records actually moved, which is smaller than Distance when an end
// is reached. A move inside the ring only changes the active index; at an edge a record is
// fetched.
int TDataSet::MoveBy(int Distance) {
    CheckBrowseMode();
    if (Distance < 0) CheckBiDirectional();
    int result = 0;
    // Moving towards an end already reached does nothing and fires no scroll events.
    if ((Distance > 0 && !FEOF) || (Distance < 0 && !FBOF)) {
        FBOF = false;
        FEOF = false;
        BeforeScrollStep();
        FBufferShift = 0;
        int shift = 0;
        try {
            // The scope guard collects the records the ring dropped from its front whether the
            // loops end normally or throw; deDataSetScroll carries that count so links can keep
            // their windows on the same records.
            rtl::TScopeExit takeShift([&] { shift = std::exchange(FBufferShift, 0); });
            while (Distance > 0) {
                if (FActiveRecord < FRecordCount - 1) {
                    ++FActiveRecord;
                } else if (NextRecordStep()) {
                    FActiveRecord = FRecordCount - 1;
                } else {
                    FEOF = true;
                    break;
                }
                --Distance;
                ++result;
            }
            while (Distance < 0) {
                if (FActiveRecord > 0) {
                    --FActiveRecord;
                } else if (PriorRecordStep()) {
                    FActiveRecord = 0;
                } else {
                    FBOF = true;
                    break;
                }
                ++Distance;
                --result;
            }
        } catch (...) {
            // A move that failed part-way leaves the controls to draw every record again.
            DataEvent(deDataSetChange, 0);
            throw;
        }
        DataEvent(deDataSetScroll, shift);
        AfterScrollStep();
    }
    return result;
}

bool TDataSet::FindFirst() {
    FFound = FindRecordStep(true, true);
    return FFound;
}

bool TDataSet::FindLast() {
    FFound = FindRecordStep(true, false);
    return FFound;
}

bool TDataSet::FindNext() {
    FFound = FindRecordStep(false, true);
    return FFound;
}

bool TDataSet::FindPrior() {
    FFound = FindRecordStep(false, false);
    return FFound;
}

// ---------------------------------------------------------------------------------------------
// Editing

void TDataSet::CheckOperation(void (TDataSet::*Operation)(), const TDataSetErrorEvent& ErrorEvent) {
    // Retries the operation for as long as the error handler chooses neither daFail nor daAbort.
    // The cursor is resynchronised with the active buffer before each try, since a failed attempt
    // may have moved it.
    for (;;) {
        try {
            UpdateCursorPos();
            (this->*Operation)();
            return;
        } catch (EDatabaseError& E) {
            TDataAction action = daFail;
            if (ErrorEvent) ErrorEvent(this, E, action);
            if (action == daFail) throw;
            // Abort raises a silent exception, ending the operation without an error message.
            if (action == daAbort) rtl::Abort();
        }
    }
}

// Pending edits are settled and the dataset must be modifiable before the before-insert and
// before-scroll events fire.
void TDataSet::BeginInsertAppend() {
    CheckBrowseMode();
    CheckCanModify();
    BeforeInsertStep();
    BeforeScrollStep();
}

// If OnNewRecord fails, the dataset goes back to browse and reloads the ring, so the half-made
// record vanishes before the error continues.
void TDataSet::EndInsertAppend() {
    SetState(dsInsert);
    try {
        NewRecordStep();
    } catch (...) {
        UpdateCursorPos();
        SetState(dsBrowse);
        Resync({});
        throw;
    }
    FModified = false;
    DataEvent(deDataSetChange, 0);
    AfterInsertStep();
    AfterScrollStep();
}

// The spare buffer is moved into the active row, pushing later records down, and the new record is
// placed there. It carries the bookmark of the record it was inserted before, or a BOF flag in an
// empty dataset, so SetCurrentRecord can place the cursor. If the ring was full, the last record
// falls into the spare slot.
void TDataSet::Insert() {
    BeginInsertAppend();
    TBookmark oldCurrent = GetBookmark();
    MoveBuffer(FRecordCount, FActiveRecord);
    TRecordBuffer buffer = ActiveBuffer();
    CursorPosChanged();
    InitNewRecord(buffer);
    if (FRecordCount == 0)
        SetBookmarkFlag(buffer, bfBOF);
    else if (!oldCurrent.empty())
        SetBookmarkData(buffer, oldCurrent.data());
    if (FRecordCount < FBufferCount) ++FRecordCount;
    FBOF = false;
    FEOF = false;
    InsertStep();
    EndInsertAppend();
}

// The new record is put alone in slot 0 with an EOF flag. GetPriorRecords then sets the cursor to
// the last record through that flag and reads the records above it, so the new row ends as the
// ring's bottom row.
void TDataSet::Append() {
    BeginInsertAppend();
    ClearBuffers();
    TRecordBuffer buffer = FBuffers[0];
    InitNewRecord(buffer);
    SetBookmarkFlag(buffer, bfEOF);
    FRecordCount = 1;
    FActiveRecord = 0;
    FBOF = false;
    FEOF = false;
    GetPriorRecords();
    InsertStep();
    EndInsertAppend();
}

// Editing an empty dataset inserts instead. An already editing dataset is left alone.
void TDataSet::Edit() {
    if (FState == dsEdit || FState == dsInsert) return;
    if (FRecordCount == 0) {
        Insert();
        return;
    }
    CheckBrowseMode();
    CheckCanModify();
    BeforeEditStep();
    // Calculated fields are computed only after EditStep succeeded, so the record shown while
    // editing includes them.
    CheckOperation(&TDataSet::EditStep, OnEditError);
    try {
        GetCalcFields(ActiveBuffer());
    } catch (...) {
        // The record is not edited after all: what the edit step prepared is given up, and the
        // buffers show the stored record again.
        CancelStep();
        Resync({});
        throw;
    }
    SetState(dsEdit);
    DataEvent(deRecordChange, 0);
    AfterEditStep();
}

// UpdateRecord first pulls the controls' values into fields; it raises outside the edit states. In
// dsSetKey, posting only returns to browse.
void TDataSet::Post() {
    UpdateRecord();
    if (FState != dsEdit && FState != dsInsert) {
        if (FState == dsSetKey) SetState(dsBrowse);
        return;
    }
    DataEvent(deCheckBrowseMode, 0);
    BeforePostStep();
    CheckOperation(&TDataSet::PostStep, OnPostError);
    // Blob fields that were modified are closed and all modification marks are cleared before the
    // state returns to browse.
    FreeFieldBuffers();
    SetState(dsBrowse);
    Resync({});
    AfterPostStep();
}

// Links are asked to leave their editing first; the cursor is put on the edited record before
// CancelStep, and the ring is reloaded to show the stored data.
void TDataSet::Cancel() {
    switch (FState) {
        case dsEdit:
        case dsInsert: {
            DataEvent(deCheckBrowseMode, 0);
            BeforeCancelStep();
            UpdateCursorPos();
            CancelStep();
            FreeFieldBuffers();
            SetState(dsBrowse);
            Resync({});
            AfterCancelStep();
            break;
        }
        case dsSetKey: SetState(dsBrowse); break;
        default: break;
    }
}

// Deleting a record that is being inserted or a search key just cancels it; deleting from an empty
// dataset raises.
void TDataSet::Delete() {
    CheckActive();
    if (FState == dsInsert || FState == dsSetKey) {
        Cancel();
        return;
    }
    if (FRecordCount == 0) DatabaseError(msg::SDataSetEmpty, this);
    DataEvent(deCheckBrowseMode, 0);
    BeforeDeleteStep();
    BeforeScrollStep();
    CheckOperation(&TDataSet::DeleteStep, OnDeleteError);
    SetState(dsBrowse);
    Resync({});
    AfterDeleteStep();
    AfterScrollStep();
}

// RefreshStep is followed by a resync even when it fails, so the ring never holds records from
// before and after the refresh mixed.
void TDataSet::Refresh() {
    BeforeRefreshStep();
    CheckBrowseMode();
    UpdateCursorPos();
    rtl::TryFinally([&] { RefreshStep(); }, [&] { Resync({}); });
    AfterRefreshStep();
}

// An edit or insert with no modified field is cancelled rather than posted.
void TDataSet::CheckBrowseMode() {
    CheckActive();
    DataEvent(deCheckBrowseMode, 0);
    switch (FState) {
        case dsEdit:
        case dsInsert:
            UpdateRecord();
            if (FModified)
                Post();
            else
                Cancel();
            break;
        case dsSetKey: Post(); break;
        default: break;
    }
}

void TDataSet::UpdateRecord() {
    if (!IsEditState(FState)) DatabaseError(msg::SNotEditing, this);
    DataEvent(deUpdateRecord, 0);
}

// In dsSetKey the buffer holds search keys, so calculated fields are not computed for it.
void TDataSet::ClearFields() {
    if (!IsEditState(FState)) DatabaseError(msg::SNotEditing, this);
    TRecordBuffer buffer = ActiveBuffer();
    InitRecordStep(buffer);
    if (FState != dsSetKey) GetCalcFields(buffer);
    DataEvent(deRecordChange, 0);
}

void TDataSet::PostStep() { CheckRequiredFields(); }

void TDataSet::FreeFieldBuffers() {
    for (TField* f : *FFields) {
        if (!f->Modified()) continue;
        CloseBlobStep(f);
        f->SetModified(false);
    }
}

// The first required data field that is still null gets focus and raises; calculated, lookup and
// read-only fields are not checked.
void TDataSet::CheckRequiredFields() {
    for (TField* f : *FFields) {
        if (f->Required() && !f->ReadOnly() && f->FieldKind() == fkData && f->IsNull()) {
            f->FocusControl();
            DatabaseErrorFmt(msg::SFieldRequired, {f->DisplayNameA()});
        }
    }
}

// Every new record is flagged bfInserted; Insert and Append may overwrite that flag with a
// position flag afterwards.
void TDataSet::InitNewRecord(TRecordBuffer Buffer) {
    InitRecordStep(Buffer);
    ClearCalcFieldsStep(Buffer);
    SetBookmarkFlag(Buffer, bfInserted);
}

void TDataSet::HandleErrorStep() { rtl::HandleException(); }

int TDataSet::CompareBookmarksStep(const TBookmark& /*Bookmark1*/, const TBookmark& /*Bookmark2*/) { return 0; }

// ---------------------------------------------------------------------------------------------
// Bookmarks

bool TDataSet::BookmarkAvailable() const {
    // Only a record read from the cursor, flagged bfCurrent, has a bookmark; a new record does
    // not. While fields are calculated, the buffer being calculated is used instead of the active
    // one.
    switch (FState) {
        case dsInactive:
        case dsSetKey:
        case dsOpening: return false;
        default: break;
    }
    if (FBookmarkSize <= 0 || FRecordCount == 0) return false;
    TRecordBuffer buffer = FState == dsCalcFields && FCalcBuffer ? FCalcBuffer : ActiveBuffer();
    return buffer && const_cast<TDataSet*>(this)->GetBookmarkFlag(buffer) == bfCurrent;
}

TBookmark TDataSet::GetBookmark() const {
    // An unavailable bookmark is returned as an empty vector, which GotoBookmark ignores.
    if (!BookmarkAvailable()) return {};
    TBookmark result(static_cast<size_t>(FBookmarkSize), '\0');
    TRecordBuffer buffer = FState == dsCalcFields && FCalcBuffer ? FCalcBuffer : ActiveBuffer();
    const_cast<TDataSet*>(this)->GetBookmarkData(buffer, result.data());
    return result;
}

void TDataSet::GotoBookmark(const TBookmark& Bookmark) {
    if (Bookmark.empty()) return;
    CheckBrowseMode();
    // The step reads a bookmark of this dataset's size: one of another size is no record here.
    if (Bookmark.size() != static_cast<size_t>(FBookmarkSize)) DatabaseError(msg::SRecordNotFound, this);
    BeforeScrollStep();
    GotoBookmarkStep(Bookmark.data());
    // The ring is rebuilt around the bookmarked record with that record in the middle, and a
    // missing record raises.
    Resync(TResyncMode{rmExact, rmCenter});
    AfterScrollStep();
}

// ---------------------------------------------------------------------------------------------
// Search and filter

bool TDataSet::Locate(const WideString& /*KeyFields*/, const Variant& /*KeyValues*/, TLocateOptions /*Options*/) {
    return false;
}

Variant TDataSet::Lookup(const WideString& /*KeyFields*/, const Variant& /*KeyValues*/,
                         const WideString& /*ResultFields*/) {
    return Variant::Null();
}

void TDataSet::ChangeFiltered(bool Value) { FFiltered = Value; }
void TDataSet::ChangeFilterText(const AnsiString& Value) { FFilterText = Value; }
void TDataSet::ChangeFilterOptions(TFilterOptions Value) { FFilterOptions = Value; }
void TDataSet::ChangeOnFilterRecord(TFilterRecordEvent Value) { FOnFilterRecord = std::move(Value); }

// Values above 0 or below -1 turn block reading on, settling pending edits first; 0 and -1 turn it
// off. The state changes without notification, and leaving block-read mode reloads the ring from
// the cursor.
void TDataSet::ChangeBlockReadSize(int Value) {
    if (Value == FBlockReadSize) return;
    if (Value > 0 || Value < -1) {
        if (FState != dsBlockRead) {
            CheckActive();
            CheckBrowseMode();
        }
        FBlockReadSize = Value;
        FState = dsBlockRead;
    } else {
        FBlockReadSize = Value;
        if (FState == dsBlockRead) {
            FState = dsBrowse;
            CursorPosChanged();
            UpdateCursorPos();
            Resync({});
        }
    }
}

void TDataSet::BlockReadNextStep() { MoveBy(1); }

// ---------------------------------------------------------------------------------------------
// Controls and data events

void TDataSet::DisableControls() {
    // Calls nest. Only the outermost call records the state and whether the dataset was active,
    // and clears the pending event (-1 means none).
    if (FDisableCount == 0) {
        FDisableState = FState;
        FDisabledActive = FState != dsInactive;
        FEnableEvent = -1;
    }
    ++FDisableCount;
}

// Only the call that balances the outermost DisableControls notifies. A state change is reported
// first; the collected event is sent only if the dataset was active when disabled and is active
// now.
void TDataSet::EnableControls() {
    if (FDisableCount == 0) return;
    if (--FDisableCount > 0) return;
    int pending = FEnableEvent;
    FEnableEvent = -1;
    if (FDisableState != FState) NotifyDataSources(deUpdateState, 0);
    if (FDisableState != dsInactive && FState != dsInactive && pending >= 0)
        NotifyDataSources(static_cast<TDataEvent>(pending), 0);
}

// Field changes on data and internal-calculated fields mark the record modified and recompute
// calculated fields before the field's own change event.
void TDataSet::NotifyDataEvent(TDataEvent Event, intptr_t Info) {
    switch (Event) {
        case deFieldChange: {
            TField* field = EventField(Info);
            if (field && (field->FieldKind() == fkData || field->FieldKind() == fkInternalCalc)) FModified = true;
            UpdateCalcFields();
            if (field) field->Change();
            break;
        }
        case dePropertyChange: FFieldDefs->SetUpdated(false); break;
        default: break;
    }
    if (FDisableCount == 0) {
        NotifyDataSources(Event, Info);
        return;
    }
    // While controls are disabled, events are only noted. A layout change outranks a dataset
    // change: a scroll followed by a layout change leaves deLayoutChange to send, and later
    // scrolls keep it.
    switch (Event) {
        case deUpdateState:
            // Controls that keep field references must learn that the fields may be gone.
            if ((FState != dsInactive) != FDisabledActive) {
                FDisabledActive = FState != dsInactive;
                NotifyDataSources(deDisabledStateChange, FDisabledActive ? 1 : 0);
            }
            if (FState == dsInactive)
                FEnableEvent = deLayoutChange;
            else if (FEnableEvent != deLayoutChange)
                FEnableEvent = deDataSetChange;
            break;
        case deLayoutChange:
        case deFieldListChange: FEnableEvent = deLayoutChange; break;
        case deFieldChange:
        case deRecordChange:
        case deDataSetChange:
        case deDataSetScroll:
            if (FEnableEvent != deLayoutChange) FEnableEvent = deDataSetChange;
            break;
        default: break;
    }
}

// The list is copied because a source's handler may detach sources; one removed during the loop is
// skipped.
void TDataSet::NotifyDataSources(TDataEvent Event, intptr_t Info) {
    std::vector<TDataSource*> sources = FDataSources;
    for (TDataSource* ds : sources)
        if (std::find(FDataSources.begin(), FDataSources.end(), ds) != FDataSources.end()) ds->DataEvent(Event, Info);
}

void TDataSet::AddDataSource(TDataSource* DataSource) {
    FDataSources.push_back(DataSource);
    UpdateBufferCount();
}

void TDataSet::RemoveDataSource(TDataSource* DataSource) {
    auto it = std::find(FDataSources.begin(), FDataSources.end(), DataSource);
    if (it != FDataSources.end()) FDataSources.erase(it);
    UpdateBufferCount();
}

// True when this dataset already feeds DataSource, directly or through a chain of master sources,
// so using it as a master here would form a cycle.
bool TDataSet::IsLinkedTo(TDataSource* DataSource) const {
    // A chain longer than this is a cycle already.
    int guard = 1000;
    TDataSet* ds = DataSource ? DataSource->DataSet() : nullptr;
    while (ds && guard-- > 0) {
        if (ds == this) return true;
        TDataSource* master = ds->MasterDataSource();
        ds = master ? master->DataSet() : nullptr;
    }
    return false;
}

void TDataSet::Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
}

void TDataSet::BeforeOpenStep() { FireEvent(BeforeOpen); }
void TDataSet::AfterOpenStep() { FireEvent(AfterOpen); }
void TDataSet::BeforeCloseStep() { FireEvent(BeforeClose); }
void TDataSet::AfterCloseStep() { FireEvent(AfterClose); }
void TDataSet::BeforeInsertStep() { FireEvent(BeforeInsert); }
void TDataSet::AfterInsertStep() { FireEvent(AfterInsert); }
void TDataSet::BeforeEditStep() { FireEvent(BeforeEdit); }
void TDataSet::AfterEditStep() { FireEvent(AfterEdit); }
void TDataSet::BeforePostStep() { FireEvent(BeforePost); }
void TDataSet::AfterPostStep() { FireEvent(AfterPost); }
void TDataSet::BeforeCancelStep() { FireEvent(BeforeCancel); }
void TDataSet::AfterCancelStep() { FireEvent(AfterCancel); }
void TDataSet::BeforeDeleteStep() { FireEvent(BeforeDelete); }
void TDataSet::AfterDeleteStep() { FireEvent(AfterDelete); }
void TDataSet::BeforeScrollStep() { FireEvent(BeforeScroll); }
void TDataSet::AfterScrollStep() { FireEvent(AfterScroll); }
void TDataSet::BeforeRefreshStep() { FireEvent(BeforeRefresh); }
void TDataSet::AfterRefreshStep() { FireEvent(AfterRefresh); }
void TDataSet::NewRecordStep() { FireEvent(OnNewRecord); }
void TDataSet::CalcFieldsStep() { FireEvent(OnCalcFields); }

// ---------------------------------------------------------------------------------------------
// Fields

TField* TDataSet::FieldByName(const WideString& FieldName) const { return FFields->FieldByName(FieldName); }
TField* TDataSet::FieldByName(std::string_view FieldName) const {
    return FFields->FieldByName(rtl::AnsiToWide(FieldName));
}
TField* TDataSet::FindField(const WideString& FieldName) const { return FFields->FindField(FieldName); }
TField* TDataSet::FindField(std::string_view FieldName) const { return FFields->FindField(rtl::AnsiToWide(FieldName)); }

// Reads the names one at a time from FieldNames, ExtractFieldName advancing pos; empty names are
// skipped, and fields are appended in the order named.
void TDataSet::GetFieldList(std::vector<TField*>& List, const WideString& FieldNames) const {
    size_t pos = 0;
    while (pos < FieldNames.size()) {
        WideString name = ExtractFieldName(FieldNames, pos);
        if (!name.empty()) List.push_back(FieldByName(name));
    }
}

// A name with a semicolon reads several fields and returns their values as a variant array in the
// listed order.
Variant TDataSet::FieldValues(const WideString& FieldName) const {
    if (FieldName.find(u';') == WideString::npos) return FieldByName(FieldName)->Value();
    std::vector<TField*> list;
    GetFieldList(list, FieldName);
    std::vector<Variant> values;
    values.reserve(list.size());
    for (TField* f : list) values.push_back(f->Value());
    return Variant::VarArray(std::move(values));
}

void TDataSet::SetFieldValues(const WideString& FieldName, const Variant& Value) {
    if (FieldName.find(u';') == WideString::npos) {
        FieldByName(FieldName)->SetValue(Value);
        return;
    }
    std::vector<TField*> list;
    GetFieldList(list, FieldName);
    // Null clears every field; otherwise each field needs its own value, and all are taken before
    // any is written so that a short or scalar value changes nothing.
    std::vector<Variant> values(list.size(), Variant::Null());
    if (!Value.IsNull() && !Value.IsEmpty()) {
        if (!Value.IsArray()) throw rtl::EVariantBadIndexError("Variant or safe array index out of bounds");
        for (size_t i = 0; i < list.size(); ++i)
            values[i] = Value.GetElement(Value.ArrayLowBound() + static_cast<int>(i));
    }
    for (size_t i = 0; i < list.size(); ++i) list[i]->SetValue(values[i]);
}

// A dataset with no fields lists the names of its field definitions, updating them first.
std::vector<WideString> TDataSet::GetFieldNames() const {
    std::vector<WideString> names;
    if (FFields->Count() == 0) {
        const_cast<TDataSet*>(this)->FFieldDefs->Update();
        for (int i = 0; i < FFieldDefs->Count(); ++i) names.push_back(FFieldDefs->Items(i)->Name());
    } else {
        for (TField* f : *FFields) names.push_back(f->FieldName());
    }
    return names;
}

void TDataSet::GetFieldNames(rtl::TStrings* List) const {
    List->BeginUpdate();
    rtl::TryFinally(
        [&] {
            List->Clear();
            for (const WideString& n : GetFieldNames()) List->Add(rtl::WideToAnsi(n));
        },
        [&] { List->EndUpdate(); });
}

// Flattens the definition tree depth-first, each parent before its children, so BindFields can
// find child fields by full name.
void TDataSet::UpdateFieldDefList() {
    FFieldDefList.clear();
    std::function<void(TFieldDefs&)> add = [&](TFieldDefs& defs) {
        for (int i = 0; i < defs.Count(); ++i) {
            TFieldDef* def = defs.Items(i);
            FFieldDefList.push_back(def);
            if (def->HasChildDefs()) add(*def->ChildDefs());
        }
    };
    add(*FFieldDefs);
}

void TDataSet::SetObjectView(bool Value) {
    CheckInactive();
    FObjectView = Value;
}

void TDataSet::SetSparseArrays(bool Value) {
    CheckInactive();
    FSparseArrays = Value;
}

// Definitions of unknown type are skipped, and hidden columns are skipped unless the definitions
// ask for hidden fields.
void TDataSet::CreateFields() {
    for (int i = 0; i < FFieldDefs->Count(); ++i) {
        TFieldDef* def = FFieldDefs->Items(i);
        if (def->DataType() == ftUnknown) continue;
        if (def->Attributes().Contains(faHiddenCol) && !FFieldDefs->HiddenFields()) continue;
        def->CreateField(this);
    }
}

// Fields are removed from the end; each is detached from the dataset before it is freed.
void TDataSet::DestroyFields() {
    while (FFields->Count() > 0) {
        TField* f = FFields->Fields(FFields->Count() - 1);
        FFields->Remove(f);
        f->FDataSet = nullptr;
        rtl::TObject::Free(f);
    }
}

// Data fields get their field number from the matching definition. Calculated and lookup fields
// are laid out one after another in the calculation area, each taking DataSize + 1 bytes: sizes 4
// and 8 give offsets 0 and 5 and a total of 14.
void TDataSet::BindFields(bool Binding) {
    FCalcFieldsSize = 0;
    FHasCalcFields = false;
    FHasLookupFields = false;
    if (!Binding) return;
    if (FFieldDefList.empty() && FFieldDefs->Count() > 0) UpdateFieldDefList();
    for (TField* f : *FFields) {
        switch (f->FieldKind()) {
            case fkData: {
                TFieldDef* def = nullptr;
                // A child field is matched by full name through the flattened list; if several
                // definitions match, the last one wins.
                if (f->ParentField()) {
                    WideString full = f->FullName();
                    for (TFieldDef* d : FFieldDefList)
                        if (rtl::WideSameText(d->FullName(), full)) def = d;
                } else {
                    def = FFieldDefs->FindDef(f->FieldName());
                }
                if (!def) DatabaseErrorFmt(msg::SFieldNotFound, {f->DisplayNameA()}, this);
                CheckFieldCompatibility(f, def);
                // The dataset copies the definition's bytes into the field's buffer: a smaller
                // field would be overrun, a larger one would leave text unterminated.
                if (IsSizedType(def->DataType()) && f->Size() != def->Size())
                    DatabaseErrorFmt(msg::SFieldSizeMismatch,
                                     {f->DisplayNameA(), rtl::IntToStr(f->Size()), rtl::IntToStr(def->Size())}, this);
                f->FFieldNo = def->FieldNo();
                break;
            }
            case fkInternalCalc: FHasCalcFields = true; break;
            case fkCalculated:
            case fkLookup:
                f->FFieldNo = -1;
                f->FOffset = FCalcFieldsSize;
                FCalcFieldsSize += f->DataSize() + 1;
                FHasCalcFields = true;
                if (f->FieldKind() == fkLookup) {
                    FHasLookupFields = true;
                    if (!f->LookupDataSet() || f->KeyFields().empty() || f->LookupKeyFields().empty() ||
                        f->LookupResultField().empty())
                        DatabaseErrorFmt(msg::SLookupInfoError, {f->DisplayNameA()}, this);
                    // A cached lookup list is filled now only if its lookup dataset is already
                    // open.
                    if (f->LookupCache() && f->LookupDataSet()->Active()) f->RefreshLookupList();
                }
                break;
            case fkAggregate: break;
        }
    }
}

void TDataSet::CheckFieldCompatibility(TField* Field, TFieldDef* FieldDef) {
    // Fixed-width and variable-width forms of the same type match, as do autoincrement and integer
    // fields: a ftFixedChar field binds to a ftString definition.
    auto family = [](TFieldType t) {
        switch (t) {
            case ftFixedChar: return ftString;
            case ftFixedWideChar: return ftWideString;
            case ftAutoInc: return ftInteger;
            case ftOraTimeStamp: return ftTimeStamp;
            default: return t;
        }
    };
    // A field reads and writes its own native layout: another family would misread the record.
    if (family(Field->DataType()) != family(FieldDef->DataType()))
        DatabaseErrorFmt(msg::SFieldTypeMismatch,
                         {Field->DisplayNameA(), FieldTypeName(Field->DataType()), FieldTypeName(FieldDef->DataType())},
                         this);
}

// Registering twice or unregistering an absent dataset changes nothing.
void TDataSet::RegisterNestedDataSet(TDataSet* DataSet, bool Register) {
    auto it = std::find(FNestedDataSets.begin(), FNestedDataSets.end(), DataSet);
    if (Register && it == FNestedDataSets.end()) FNestedDataSets.push_back(DataSet);
    if (!Register && it != FNestedDataSets.end()) FNestedDataSets.erase(it);
}

void TDataSet::ClearCalcFieldsStep(TRecordBuffer Buffer) {
    // The calculation area starts right after the record's own data, at RecordSizeOf().
    if (Buffer && FCalcFieldsSize > 0) std::memset(Buffer + RecordSizeOf(), 0, static_cast<size_t>(FCalcFieldsSize));
}

void TDataSet::GetCalcFields(TRecordBuffer Buffer) {
    if (FHasCalcFields) CalculateFields(Buffer);
}

// The previous calc buffer and state are restored afterwards, even on error, so a calculation
// reached during another calculation leaves the outer one intact. Lookup values are filled before
// OnCalcFields runs, so the handler can read them.
void TDataSet::CalculateFields(TRecordBuffer Buffer) {
    TRecordBuffer previous = FCalcBuffer;
    FCalcBuffer = Buffer;
    TDataSetState saved = SetTempState(dsCalcFields);
    rtl::TryFinally(
        [&] {
            ClearCalcFieldsStep(Buffer);
            if (FHasLookupFields)
                for (TField* f : *FFields)
                    if (f->FieldKind() == fkLookup) f->CalcLookupValue();
            CalcFieldsStep();
        },
        [&] {
            RestoreState(saved);
            FCalcBuffer = previous;
        });
}

// Runs only when automatic calculation is on, the dataset has calculated fields, and a record is
// being edited or inserted.
void TDataSet::UpdateCalcFields() {
    if (!FAutoCalcFields || !FHasCalcFields) return;
    if (FState != dsEdit && FState != dsInsert) return;
    GetCalcFields(ActiveBuffer());
}

// ---------------------------------------------------------------------------------------------
// Field data

Variant TDataSet::StateFieldValue(TDataSetState State, TField* Field) {
    // Reads Field as it appears in another state's buffer; the state is put back even when the
    // read throws.
    TDataSetState saved = SetTempState(State);
    return rtl::TryFinally([&] { return Field->IsNull() ? Variant::Null() : Field->Value(); },
                           [&] { RestoreState(saved); });
}

void TDataSet::SetStateFieldValue(TDataSetState State, TField* Field, const Variant& Value) {
    TDataSetState saved = SetTempState(State);
    rtl::TryFinally([&] { Field->SetValue(Value); }, [&] { RestoreState(saved); });
}

bool TDataSet::GetFieldValue(TField* /*Field*/, void* /*Dest*/) { return false; }

bool TDataSet::FieldBytes(TField* /*Field*/, TFieldBytes& /*Place*/) { return false; }

const uint8_t* TDataSet::FieldBytesRecord() { return nullptr; }

bool TDataSet::FieldText(TField* /*Field*/, std::string_view& /*Text*/, bool& /*IsNull*/) { return false; }

bool TDataSet::GetFieldValueByNo(int FieldNo, void* Dest) {
    TField* f = FFields->FieldByNumber(FieldNo);
    return f ? GetFieldValue(f, Dest) : false;
}

bool TDataSet::GetFieldValueNative(TField* Field, void* Dest, bool NativeFormat) {
    // Only BCD, date, time and date-time fields are converted; a null destination just reports
    // whether the value is present.
    if (NativeFormat || !Dest || !NeedsConversion(Field->DataType())) return GetFieldValue(Field, Dest);
    // Dates and decimals are read on every row of a scan: their native data fits on the stack.
    const size_t size = std::max<size_t>(static_cast<size_t>(Field->DataSize()), sizeof(rtl::TBcd));
    alignas(16) uint8_t local[64];
    std::vector<uint8_t> heap;
    uint8_t* temp = local;
    // Data larger than the 64-byte local buffer goes to the heap.
    if (size > sizeof local) {
        heap.resize(size);
        temp = heap.data();
    } else {
        std::memset(local, 0, size);
    }
    bool present = GetFieldValue(Field, temp);
    // Conversion happens only when a value is present; a null field leaves Dest untouched.
    if (present) ConvertFieldData(Field, temp, Dest, false);
    return present;
}

void TDataSet::PutFieldValue(TField* /*Field*/, const void* /*Source*/) {}

void TDataSet::PutFieldValueNative(TField* Field, const void* Source, bool NativeFormat) {
    if (NativeFormat || !Source || !NeedsConversion(Field->DataType())) {
        PutFieldValue(Field, Source);
        return;
    }
    // The converted value is built in a temporary of at least the field's data size, then written
    // by PutFieldValue.
    std::vector<uint8_t> temp(std::max<size_t>(static_cast<size_t>(Field->DataSize()), sizeof(rtl::TBcd)));
    ConvertFieldData(Field, Source, temp.data(), true);
    PutFieldValue(Field, temp.data());
}

void TDataSet::ConvertFieldData(TField* Field, const void* Source, void* Dest, bool ToNative) {
    switch (Field->DataType()) {
        case ftBCD:
            // The non-native form of a BCD field is a Currency value; the native form is the BCD
            // bytes.
            if (ToNative) {
                rtl::Currency c;
                std::memcpy(&c.Value, Source, sizeof(c.Value));
                rtl::TBcd bcd = rtl::CurrToBcd(c);
                std::memcpy(Dest, &bcd, sizeof(bcd));
            } else {
                rtl::TBcd bcd;
                std::memcpy(&bcd, Source, sizeof(bcd));
                rtl::Currency c = rtl::BcdToCurr(bcd);
                std::memcpy(Dest, &c.Value, sizeof(c.Value));
            }
            return;
        case ftDate:
        case ftTime:
        case ftDateTime: {
            bool date = Field->DataType() == ftDate, time = Field->DataType() == ftTime;
            // The non-native form is a TDateTime. A native date or time keeps only the timestamp's
            // Date or Time part; a native date-time is the timestamp in milliseconds, stored as a
            // double.
            if (ToNative) {
                rtl::TDateTime dt;
                std::memcpy(&dt, Source, sizeof(dt));
                rtl::TTimeStamp ts = rtl::DateTimeToTimeStamp(dt);
                if (date || time) {
                    int32_t v = date ? ts.Date : ts.Time;
                    std::memcpy(Dest, &v, sizeof(v));
                } else {
                    double ms = static_cast<double>(rtl::TimeStampToMSecs(ts));
                    std::memcpy(Dest, &ms, sizeof(ms));
                }
            } else {
                rtl::TTimeStamp ts;
                if (date || time) {
                    int32_t v;
                    std::memcpy(&v, Source, sizeof(v));
                    ts.Date = date ? v : 693594;  // a time alone lies on 1899-12-30
                    ts.Time = date ? 0 : v;
                } else {
                    double ms;
                    std::memcpy(&ms, Source, sizeof(ms));
                    // Non-finite or negative milliseconds, or values past the bound, raise a
                    // conversion error instead of reaching llround.
                    if (!std::isfinite(ms) || ms < 0 || ms > 9.2e18)
                        throw rtl::EConvertError(rtl::Format("'%s' is not a valid timestamp", {rtl::FloatToStr(ms)}));
                    ts = rtl::MSecsToTimeStamp(std::llround(ms));
                }
                rtl::TDateTime dt = rtl::TimeStampToDateTime(ts);
                std::memcpy(Dest, &dt, sizeof(dt));
            }
            return;
        }
        // Other types are copied as they are, DataSize bytes.
        default: CopyFieldData(Field->DataType(), Dest, Source, static_cast<size_t>(Field->DataSize())); return;
    }
}

rtl::TStream* TDataSet::NewBlobStream(TField* Field, TBlobStreamMode /*Mode*/) { Field->AccessError("Blob"); }

// The text read from the stream straight into the value's own block, with no string in between;
// a wide text ignores a trailing odd byte.
template <class C>
static Variant ReadStreamText(rtl::TStream* Stream) {
    int64_t size = Stream ? Stream->Size() : 0;
    // Example: a 5-byte stream read as char16_t gives 2 characters.
    size_t count = size > 0 ? static_cast<size_t>(size) / sizeof(C) : 0;
    C* chars = nullptr;
    Variant v = Variant::UninitTextOf(count, &chars);
    if (count > 0) {
        Stream->SetPosition(0);
        Stream->ReadBuffer(chars, static_cast<int64_t>(count * sizeof(C)));
    }
    return v;
}

Variant TDataSet::ReadBlobText(TField* Field, bool Wide) {
    // The owning pointer frees the blob stream when the text has been read, whether or not the
    // read throws.
    rtl::TOwnedPtr<rtl::TStream> s(NewBlobStream(Field, bmRead));
    return Wide ? ReadStreamText<char16_t>(s.get()) : ReadStreamText<char>(s.get());
}

void TDataSet::CollectDetailLinkFields(std::vector<TField*>& MasterFields, std::vector<TField*>& DetailFields) {
    MasterFields.clear();
    DetailFields.clear();
}

}  // namespace db
