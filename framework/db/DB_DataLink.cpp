// Data sources and data links: how datasets reach their controls.
#include <algorithm>

#include "framework/db/DB.h"
#include "framework/rtl/Ownership.h"
#include "framework/rtl/Text.h"

namespace db {

// ---------------------------------------------------------------------------------------------
// TDataSource

TDataSource::TDataSource(rtl::TComponent* AOwner) : TComponent(AOwner) {}

// Runs only when the source was not freed through BeforeDestruction, so the links and the dataset
// may still hold pointers to it; every back pointer is cleared directly.
TDataSource::~TDataSource() {
    // Only reached without Free: let go silently (no virtual notifications from a destructor).
    for (TDataLink* link : FDataLinks) {
        link->FDataSource = nullptr;
        link->FActive = false;
        link->FEditing = false;
    }
    FDataLinks.clear();
    // The source also leaves the dataset's list, so that the dataset never sends events to a
    // destroyed object.
    if (FDataSet) {
        auto& list = FDataSet->FDataSources;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        FDataSet = nullptr;
    }
}

// The handlers are cleared first, so detaching from the dataset and removing the links calls no
// user code on a component that is going away.
void TDataSource::BeforeDestruction() {
    TComponent::BeforeDestruction();
    OnStateChange = nullptr;
    OnDataChange = nullptr;
    OnUpdateData = nullptr;
    // SetDataSet(nullptr) makes the state inactive and tells every link before the links are
    // removed; each RemoveDataLink erases the last entry, so the loop ends.
    SetDataSet(nullptr);
    while (!FDataLinks.empty()) RemoveDataLink(FDataLinks.back());
}

// Walks from DataSet up through each master data source; it returns true when this source is
// already a master somewhere in that chain. The guard bounds the walk so a chain that is already
// circular cannot loop for ever.
bool TDataSource::IsLinkedTo(TDataSet* DataSet) const {
    int guard = 1000;
    while (DataSet && guard-- > 0) {
        TDataSource* master = DataSet->MasterDataSource();
        if (!master) break;
        if (master == this) return true;
        DataSet = master->DataSet();
    }
    return false;
}

void TDataSource::SetDataSet(TDataSet* Value) {
    if (Value == FDataSet) return;
    // The check runs before anything changes, so a rejected dataset leaves the source attached to
    // its old one.
    if (Value && IsLinkedTo(Value)) DatabaseError(msg::SCircularDataLink, this);
    if (FDataSet) {
        FDataSet->RemoveDataSource(this);
        // The links see the source close before they see the other dataset: a swap between two
        // open datasets would otherwise leave them showing the old one's records.
        FDataSet = nullptr;
        UpdateState();
    }
    FDataSet = Value;
    // AddDataSource makes the dataset resize its buffer ring for this source's links before
    // UpdateState activates them.
    if (Value) Value->AddDataSource(this);
    UpdateState();
}

// A disabled source reports dsInactive whatever its dataset's state is, so all links go inactive
// without the dataset being closed.
void TDataSource::SetEnabled(bool Value) {
    if (Value == FEnabled) return;
    FEnabled = Value;
    UpdateState();
}

// Only a source with AutoEdit set and in browse state starts an edit; in any other state the call
// does nothing.
void TDataSource::Edit() {
    if (FAutoEdit && FState == dsBrowse && FDataSet) FDataSet->Edit();
}

// Links are notified only when the computed state really changes. dsOpening is reported as
// dsInactive, so links never see a half-opened dataset.
void TDataSource::UpdateState() {
    TDataSetState state = dsInactive;
    if (FEnabled && FDataSet) {
        state = FDataSet->State();
        if (state == dsOpening) state = dsInactive;
    }
    if (state == FState) return;
    FState = state;
    NotifyDataLinks(deUpdateState, 0);
    if (OnStateChange) OnStateChange(this);
}

// The ring is resized before the link updates its state, so the link's first UpdateRange already
// sees room for its buffer count.
void TDataSource::AddDataLink(TDataLink* DataLink) {
    FDataLinks.push_back(DataLink);
    DataLink->FDataSource = this;
    if (FDataSet) FDataSet->UpdateBufferCount();
    DataLink->UpdateState();
}

// The link goes inactive before the ring is shrunk, so it never keeps a window over buffers that
// are being freed.
void TDataSource::RemoveDataLink(TDataLink* DataLink) {
    DataLink->FDataSource = nullptr;
    FDataLinks.erase(std::remove(FDataLinks.begin(), FDataLinks.end(), DataLink), FDataLinks.end());
    DataLink->UpdateState();
    if (FDataSet) FDataSet->UpdateBufferCount();
}

// Handles only links whose FVisualControl equals LinkType. The list is copied because a handler
// may add or remove links; a link removed during the loop is skipped by the membership check.
void TDataSource::NotifyLinkTypes(TDataEvent Event, intptr_t Info, bool LinkType) {
    std::vector<TDataLink*> links = FDataLinks;
    for (TDataLink* link : links) {
        if (std::find(FDataLinks.begin(), FDataLinks.end(), link) == FDataLinks.end()) continue;
        if (link->FVisualControl != LinkType) continue;
        // deUpdateState reaches every link, inactive ones included, because that event is how they
        // become active; other events reach only active links.
        if (Event == deUpdateState)
            link->UpdateState();
        else if (link->FActive)
            link->DataEvent(Event, Info);
    }
}

void TDataSource::NotifyDataLinks(TDataEvent Event, intptr_t Info) {
    // Non-visual links (details, lookups) first, so that controls paint settled data.
    NotifyLinkTypes(Event, Info, false);
    NotifyLinkTypes(Event, Info, true);
}

// deUpdateState is not forwarded as it arrives: UpdateState recomputes the source's own state and
// forwards it only if it changed.
void TDataSource::DataEvent(TDataEvent Event, intptr_t Info) {
    if (Event == deUpdateState) {
        UpdateState();
        return;
    }
    // An inactive source passes no data events to its links or to OnDataChange.
    if (FState == dsInactive) return;
    NotifyDataLinks(Event, Info);
    switch (Event) {
        case deFieldChange:
        case deRecordChange:
            // Field and record changes pass the changed field to OnDataChange; the wider changes
            // below pass null, meaning the whole record set may differ.
            if (OnDataChange) OnDataChange(this, EventField(Info));
            break;
        case deDataSetChange:
        case deDataSetScroll:
        case deLayoutChange:
            if (OnDataChange) OnDataChange(this, nullptr);
            break;
        case deUpdateRecord:
            if (OnUpdateData) OnUpdateData(this);
            break;
        default: break;
    }
}

void TDataSource::Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
}

// Raises the not-found error, naming Control as the component, when DataSet is null as well as
// when it has no such field.
TField* GetFieldProperty(TDataSet* DataSet, rtl::TComponent* Control, const WideString& FieldName) {
    TField* field = DataSet ? DataSet->FindField(FieldName) : nullptr;
    if (!field) DatabaseErrorFmt(msg::SFieldNotFound, {rtl::WideToAnsi(FieldName)}, Control);
    return field;
}

// ---------------------------------------------------------------------------------------------
// TDataLink

TDataLink::TDataLink() = default;

// The link leaves its source's list without calling virtual methods; the dataset then resizes its
// ring, since this link's buffer count may have been the largest.
TDataLink::~TDataLink() {
    if (FDataSource) {
        auto& list = FDataSource->FDataLinks;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        if (FDataSource->FDataSet) FDataSource->FDataSet->UpdateBufferCount();
        FDataSource = nullptr;
    }
}

TDataSet* TDataLink::DataSet() const noexcept { return FDataSource ? FDataSource->DataSet() : nullptr; }

// A link with a fixed data source refuses any change; otherwise it leaves the old source before
// joining the new one, and each of those steps updates the link's state.
void TDataLink::SetDataSource(TDataSource* Value) {
    if (Value == FDataSource) return;
    if (FDataSourceFixed) DatabaseError(msg::SDataSourceChange);
    if (FDataSource) FDataSource->RemoveDataLink(this);
    if (Value) Value->AddDataLink(this);
}

void TDataLink::SetReadOnly(bool Value) {
    if (Value == FReadOnly) return;
    FReadOnly = Value;
    UpdateState();
}

// Editing requires an active link that is not read-only, with the source in dsEdit, dsInsert or
// dsSetKey; SetActive runs first so that FActive is current here.
void TDataLink::UpdateState() {
    SetActive(FDataSource && FDataSource->State() != dsInactive);
    TDataSetState s = FDataSource ? FDataSource->State() : dsInactive;
    SetEditing(FActive && !FReadOnly && (s == dsEdit || s == dsInsert || s == dsSetKey));
}

// Activation computes the window over the ring; deactivation puts it back at the first buffer.
// ActiveChanged runs after both.
void TDataLink::SetActive(bool Value) {
    if (Value == FActive) return;
    FActive = Value;
    if (Value)
        UpdateRange();
    else
        FFirstRecord = 0;
    ActiveChanged();
}

void TDataLink::SetEditing(bool Value) {
    if (Value == FEditing) return;
    FEditing = Value;
    EditingChanged();
}

// Keeps the dataset's active record inside this link's window of FBufferCount rows. Example: link
// rows 3, active record 5, ring 10 buffers, 10 records: lo = 3, hi = min(7, 5) = 5, so
// FFirstRecord ends in 3..5. With only 6 records, hi becomes max(3, 3) = 3, so the window shows
// records 3 to 5 with no empty rows.
void TDataLink::UpdateRange() {
    TDataSet* ds = DataSet();
    if (!ds) {
        FFirstRecord = 0;
        return;
    }
    int active = ds->FActiveRecord;
    int lo = std::max(0, active - FBufferCount + 1);
    int hi = std::min(std::max(0, ds->FBufferCount - FBufferCount), active);
    // Prefer a full window: do not leave empty rows below while records exist above.
    hi = std::min(hi, std::max(lo, ds->FRecordCount - FBufferCount));
    if (FFirstRecord < lo) FFirstRecord = lo;
    if (FFirstRecord > hi) FFirstRecord = hi;
    if (FFirstRecord < 0) FFirstRecord = 0;
}

// Moves the window back by the number of records the ring dropped from its front, so the same
// records stay visible, then reclamps. It returns how far the visible rows really moved. Example:
// old 5, Shift 2 gives 3; if UpdateRange raises it to 4, the result is 4 - 5 + 2 = 1.
int TDataLink::ApplyShift(int Shift) {
    int old = FFirstRecord;
    FFirstRecord -= Shift;
    UpdateRange();
    return FFirstRecord - old + Shift;
}

// Gives the active record as a row inside this link's window; an inactive link or one without a
// dataset reports row 0.
int TDataLink::ActiveRecord() const {
    TDataSet* ds = DataSet();
    if (!ds || !FActive) return 0;
    return ds->FActiveRecord - FFirstRecord;
}

// Converts the row back to a ring index; the dataset ignores indexes outside its records.
void TDataLink::SetActiveRecord(int Value) {
    TDataSet* ds = DataSet();
    if (ds && FActive) ds->SetActiveRecord(Value + FFirstRecord);
}

// At least one row. An active link makes the dataset recompute its ring, which is the largest
// buffer count among all its links.
void TDataLink::SetBufferCount(int Value) {
    if (Value < 1) Value = 1;
    if (Value == FBufferCount) return;
    FBufferCount = Value;
    TDataSet* ds = DataSet();
    if (ds && FActive) {
        ds->UpdateBufferCount();
        UpdateRange();
    }
}

// Counts the window rows that hold records. Example: 10 records, first record 8, 5 rows gives 2.
int TDataLink::RecordCount() const {
    TDataSet* ds = DataSet();
    if (!ds || !FActive) return 0;
    return std::clamp(ds->FRecordCount - FFirstRecord, 0, FBufferCount);
}

bool TDataLink::Bof() const {
    TDataSet* ds = DataSet();
    return ds ? ds->Bof() : true;
}

bool TDataLink::Eof() const {
    TDataSet* ds = DataSet();
    return ds ? ds->Eof() : true;
}

// Returns whether the link is now editing, which also answers for a read-only link or a source
// with AutoEdit off.
bool TDataLink::Edit() {
    if (!FReadOnly && FDataSource) FDataSource->Edit();
    return FEditing;
}

// FUpdating stays set while UpdateData writes the controls' values into fields, so that the
// field-change events this causes do not call RecordChanged back into the same link.
void TDataLink::UpdateRecord() {
    FUpdating = true;
    rtl::TryFinally([&] { UpdateData(); }, [&] { FUpdating = false; });
}

int TDataLink::MoveBy(int Distance) {
    TDataSet* ds = DataSet();
    return ds ? ds->MoveBy(Distance) : 0;
}

void TDataLink::DataEvent(TDataEvent Event, intptr_t Info) {
    switch (Event) {
        case deFieldChange:
        case deRecordChange:
            if (!FUpdating) RecordChanged(EventField(Info));
            break;
        case deDataSetChange:
        case deDataSetScroll:
        case deLayoutChange: {
            int distance = 0;
            // During dsSetKey the window is left as it is, because the ring is not navigated in
            // that state.
            if (FDataSource && FDataSource->State() != dsSetKey) {
                if (Event == deDataSetScroll)
                    distance = ApplyShift(static_cast<int>(Info));
                else
                    UpdateRange();
            }
            if (Event == deDataSetChange)
                DataSetChanged();
            else if (Event == deDataSetScroll)
                DataSetScrolled(distance);
            else
                LayoutChanged();
            break;
        }
        case deUpdateRecord: UpdateRecord(); break;
        case deUpdateState: UpdateState(); break;
        case deCheckBrowseMode: CheckBrowseMode(); break;
        // For this event Info carries a pointer to a TField pointer, not a number.
        case deFocusControl: FocusControl(reinterpret_cast<TField**>(Info)); break;
        default: break;
    }
}

}  // namespace db
