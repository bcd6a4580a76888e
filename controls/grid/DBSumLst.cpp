// Running aggregates over a dataset: the sum items, the producer that hooks the dataset's events
// to keep them current, and the full recalculation walk.
#include "controls/grid/DBSumLst.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "controls/editors/TarnelVCL.h"
#include "framework/rtl/Exceptions.h"
#include "framework/rtl/Ownership.h"
#include "framework/rtl/Text.h"

namespace grid {

namespace sumfix {
void Overflow() { throw rtl::EOverflow("Floating point overflow"); }

// Divides a four-decimal scaled total by a count with round-half-to-even, and gives 0 for a zero
// count. For example, Total 35, Count 10 gives q 3 and rem 5, so twice equals n and the odd q
// moves to 4. For Total -35 the quotient is -3 and the step is -1, giving -4. For Total 25 the q
// of 2 is even and stays.
int64_t Average(int64_t Total, int Count) {
    if (Count == 0) return 0;
    // C++ division truncates toward zero, so q is the truncated quotient and rem carries the sign
    // of Total.
    const int64_t q = Total / Count;
    const int64_t rem = Total % Count;
    // Round the remainder's half to even, away from the truncation otherwise.
    const int64_t twice = 2 * (rem < 0 ? -rem : rem);
    // Taking the count's magnitude in 64 bits keeps the negation of the smallest int from
    // overflowing.
    const int64_t n = Count < 0 ? -static_cast<int64_t>(Count) : Count;
    // The rounding step goes in the direction of the true quotient's sign, which is negative
    // exactly when Total and Count differ in sign.
    const int64_t step = (Total < 0) != (Count < 0) ? -1 : 1;
    if (twice > n || (twice == n && (q % 2 != 0))) return q + step;
    return q;
}
}  // namespace sumfix

using sumfix::Add;
using sumfix::Sub;

// ---------------------------------------------------------------------------------------------
// Sums

void TDBSum::Assign(rtl::TPersistent* Source) {
    // Only a TDBSum source is copied here; anything else goes to the base Assign. The operation
    // and field name go through their setters, so the cached field and the producer's watched list
    // are dropped; RecordPart and SumValue are then copied as they stand.
    auto* src = dynamic_cast<TDBSum*>(Source);
    if (!src) {
        rtl::TCollectionItem::Assign(Source);
        return;
    }
    SetGroupOperation(src->FGroupOperation);
    SetFieldName(src->FFieldName);
    RecordPart = src->RecordPart;
    SumValue = src->SumValue;
}

namespace {
// Walks from an item's collection to the producer that owns it. Nothing happens when the
// collection is not a TDBSumCollection or its owner is not a producer.
void DropWatched(rtl::TCollection* Collection) {
    if (auto* c = dynamic_cast<TDBSumCollection*>(Collection))
        if (auto* p = dynamic_cast<TDBSumListProducer*>(c->GetOwner())) p->DropWatchedSums();
}
}  // namespace

// An equal name returns early, so no cache is dropped and no change is reported.
void TDBSum::SetFieldName(const WideString& Value) {
    if (FFieldName == Value) return;
    FFieldName = Value;
    // The next SumField call looks the field up by the new name instead of keeping the old field's
    // pointer.
    CachedField = nullptr;
    // Watched entries hold the field and its byte place, which no longer match this sum.
    DropWatched(Collection());
    Changed(false);
}

// The operation decides how the edit and post paths read a sum, for example a zero mask for
// goCount. A change therefore drops the watched list before reporting the change.
void TDBSum::SetGroupOperation(TGroupOperation Value) {
    if (FGroupOperation == Value) return;
    FGroupOperation = Value;
    DropWatched(Collection());
    Changed(false);
}

TDBSumCollection::TDBSumCollection(TDBSumListProducer* Owner)
    : rtl::TCollection(TDBSum::StaticClass()), FOwner(Owner) {}

rtl::TPersistent* TDBSumCollection::GetOwner() { return FOwner; }

// Linear search that returns the first sum with this operation whose field name matches
// case-insensitively after ANSI conversion. It returns nullptr when no sum matches.
TDBSum* TDBSumCollection::FindSum(TGroupOperation Operation, const WideString& FieldName) const {
    for (int i = 0; i < Count(); ++i) {
        TDBSum* s = Items(i);
        if (s->GroupOperation() == Operation &&
            rtl::AnsiCompareText(rtl::WideToAnsi(s->FieldName()), rtl::WideToAnsi(FieldName)) == 0)
            return s;
    }
    return nullptr;
}

// Any item change makes the owning producer drop its watched sums and, outside loading and
// destroying, recalculate all sums.
void TDBSumCollection::Update(rtl::TCollectionItem*) {
    if (FOwner) FOwner->SumsChanged();
}

// Adding or removing items invalidates the watched list, because it holds raw TDBSum pointers.
void TDBSumCollection::Notify(rtl::TCollectionItem*, rtl::TCollectionNotification) {
    if (FOwner) FOwner->DropWatchedSums();
}

// The bookmark list has a dataset only through its producer, and none once the producer has no
// dataset.
db::TDataSet* TSLBookmarkListEh::GetDataSet() { return FProducer ? FProducer->DataSet() : nullptr; }

// ---------------------------------------------------------------------------------------------
// Event relays

struct TDBSumListProducer::TEventRelay {
    // Cleared once the relay is released or the dataset is freed. From then on, calls only pass
    // through to the saved handler.
    TDBSumListProducer* Producer = nullptr;
    void (TDBSumListProducer::*Handler)(db::TDataSet*) = nullptr;
    // True runs the saved handler before the producer's; false runs the producer first.
    bool PassOnFirst = false;
    db::TDataSet* DataSet = nullptr;
    // The dataset and member slot the relay was installed in, used by ReleaseRelay to check and
    // restore the slot.
    db::TDataSetNotifyEvent db::TDataSet::*Slot = nullptr;
    // The handler that was in the slot before hooking; it may be empty.
    db::TDataSetNotifyEvent Saved;

    // Events fire on the thread that owns the dataset: a plain count keeps each call cheap.
    void AddRef() noexcept { ++FRefs; }
    // The relay deletes itself when the last reference goes. The count starts at 1 for the
    // reference adopted by its creator.
    void Release() {
        if (--FRefs == 0) delete this;
    }

private:
    int FRefs = 1;
};

namespace {
// The callable placed in a dataset event slot. Its shared reference keeps the relay alive for as
// long as the slot holds the call.
struct TRelayCall {
    rtl::TSharedRef<TDBSumListProducer::TEventRelay> Relay;
    void operator()(db::TDataSet* DataSet) const {
        TDBSumListProducer::TEventRelay* r = Relay.get();
        // Only a relay with a saved handler needs the extra reference and the ordering in Chained.
        if (r->Saved) return Chained(DataSet);
        // Nothing runs after the producer, so the relay need not outlive the call.
        if (r->Producer) (r->Producer->*(r->Handler))(DataSet);
    }
    [[gnu::noinline]] void Chained(db::TDataSet* DataSet) const;
};
}  // namespace

void TRelayCall::Chained(db::TDataSet* DataSet) const {
    // Held for the call: a handler may unhook the producer and so drop the slot's copy.
    const rtl::TSharedRef<TDBSumListProducer::TEventRelay> r = Relay;
    // The AfterScroll, BeforeDelete and AfterCancel relays and the master's AfterScroll relay are
    // hooked with PassOnFirst, so the earlier handler sees these events before the sums change.
    if (r->PassOnFirst && r->Saved) r->Saved(DataSet);
    if (r->Producer) (r->Producer->*(r->Handler))(DataSet);
    // Unhooked by the call, the relay gave its saved handler back to the dataset.
    if (!r->PassOnFirst && r->Saved) r->Saved(DataSet);
}

// Tells the producer when its dataset or the master is freed.
class TSumListWatcherEh : public rtl::TComponent {
    RTL_CLASS(TSumListWatcherEh, rtl::TComponent)
public:
    explicit TSumListWatcherEh(std::function<void(rtl::TComponent*)> OnFreed)
        : rtl::TComponent(nullptr), FOnFreed(std::move(OnFreed)) {}

protected:
    // The base class handles the notification first; then every removal is forwarded, and
    // DataSetFreed ignores components other than the dataset and the master.
    void Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) override {
        rtl::TComponent::Notification(AComponent, Operation);
        if (Operation == rtl::opRemove && FOnFreed) FOnFreed(AComponent);
    }

private:
    std::function<void(rtl::TComponent*)> FOnFreed;
};

// ---------------------------------------------------------------------------------------------
// The producer

TDBSumListProducer::TDBSumListProducer(rtl::TComponent* Owner)
    : FOwner(Owner),
      FSums(rtl::Create<TDBSumCollection>(this)),
      FVirtualRecordList(rtl::Create<TSLBookmarkListEh>(this)),
      FWatcher(rtl::Create<TSumListWatcherEh>([this](rtl::TComponent* C) { DataSetFreed(C); })) {}

// FActive is cleared first, so handlers still reached during teardown return early. UnhookRelays
// puts the earlier handlers back into slots this producer still owns.
TDBSumListProducer::~TDBSumListProducer() {
    FActive = false;
    UnhookRelays();
    // When the master is the dataset itself, its single notification is removed in the next step.
    if (FMaster && FMaster != FDataSet) FMaster->RemoveFreeNotification(FWatcher.get());
    if (FDataSet) FDataSet->RemoveFreeNotification(FWatcher.get());
    // The bookmark list is released here, ahead of the remaining members.
    FVirtualRecordList.reset();
}

void TDBSumListProducer::DataSetFreed(rtl::TComponent* C) {
    // The watcher reports every component it was registered with; only the dataset and the master
    // matter here.
    if (C != FDataSet && C != FMaster) return;
    // Cached fields and watched entries point into the freed dataset.
    DropCachedFields();
    // A freed dataset takes its event slots with it: only the relays are let go.
    for (const auto& r : FRelays) r->Producer = nullptr;
    FRelays.clear();
    // A later attach or switch-on then hooks afresh instead of returning early.
    FEventsHooked = false;
    if (C == FMaster) FMaster = nullptr;
    // Losing the dataset also loses the master taken from it, and the bookmarks that belonged to
    // its records.
    if (C == FDataSet) {
        FDataSet = nullptr;
        FMaster = nullptr;
        if (FVirtualRecordList) FVirtualRecordList->RemoveAll();
    }
}

// The order matters: active is set before the dataset is attached, so the attach switches the new
// dataset on and recalculates it. The copied sums and settings then recalculate again through
// their setters and SumsChanged.
void TDBSumListProducer::Assign(rtl::TPersistent* Source) {
    auto* src = dynamic_cast<TDBSumListProducer*>(Source);
    if (!src) {
        rtl::TPersistent::Assign(Source);
        return;
    }
    SetActive(src->FActive);
    AttachDataSet(src->FDataSet);
    SetExternalRecalc(src->FExternalRecalc);
    FSums->Assign(src->FSums.get());
    SumListChanged = src->SumListChanged;
    SetVirtualRecords(src->FVirtualRecords);
    OnAfterRecalcAll = src->OnAfterRecalcAll;
    OnRecalcAll = src->OnRecalcAll;
}

// True when there is no owner. Otherwise it is false while the owner loads, and false at design
// time unless FWorksAtDesignTime is set.
bool TDBSumListProducer::PastGate() const {
    if (!FOwner) return true;
    const rtl::TComponentState s = FOwner->ComponentState();
    return !s.Contains(rtl::csLoading) && (FWorksAtDesignTime || !s.Contains(rtl::csDesigning));
}

void TDBSumListProducer::FireSumListChanged() {
    if (SumListChanged) SumListChanged(this);
}

void TDBSumListProducer::SetActive(bool Value) {
    if (FActive == Value) return;
    if (Value)
        SwitchOn(true);
    else
        SwitchOff(true);
}

// The flag is stored even when gated, so FinishLoading can switch on later. For example,
// SetActive(true) during loading only stores true; FinishLoading then hooks the events and
// recalculates.
void TDBSumListProducer::SwitchOn(bool Recalc) {
    FActive = true;
    if (!PastGate()) return;
    HookDataSetEvents();
    if (Recalc) RecalcAll();
}

// As in SwitchOn, a gated call only records the flag. Clear also zeroes every sum and reports the
// change.
void TDBSumListProducer::SwitchOff(bool Clear) {
    FActive = false;
    if (!PastGate()) return;
    UnhookDataSetEvents();
    if (Clear) ResetSums();
}

void TDBSumListProducer::FinishLoading() {
    if (FDataSet && FActive) SwitchOn(true);
}

// Passing the current dataset again acts only when it is being destroyed. Its slots still exist
// then, so the relays are unhooked and restored before it is treated as freed.
void TDBSumListProducer::AttachDataSet(db::TDataSet* Value) {
    if (Value == FDataSet) {
        if (Value && Value->ComponentState().Contains(rtl::csDestroying)) {
            UnhookDataSetEvents();
            DataSetFreed(Value);
        }
        return;
    }
    // Cached fields belong to the old dataset.
    DropCachedFields();
    // Moves the free notification from the old dataset to the new one, so DataSetFreed hears when
    // the new one goes.
    auto store = [&] {
        if (FDataSet) FDataSet->RemoveFreeNotification(FWatcher.get());
        FDataSet = Value;
        if (FDataSet) FDataSet->FreeNotification(FWatcher.get());
    };
    if (!PastGate()) {
        store();
        return;
    }
    // Switching off unhooks the old dataset's events and clears the sums. Switching back on hooks
    // the new dataset and recalculates it, but only when the producer was active.
    const bool wasActive = FActive;
    SwitchOff(true);
    store();
    if (wasActive) SwitchOn(true);
}

void TDBSumListProducer::SetExternalRecalc(bool Value) {
    if (FExternalRecalc == Value) return;
    FExternalRecalc = Value;
    // Switching either way recalculates: external mode leaves the sums to OnRecalcAll, and
    // internal mode walks the records.
    RecalcAll();
}

void TDBSumListProducer::SetVirtualRecords(bool Value) {
    if (FVirtualRecords == Value) return;
    FVirtualRecords = Value;
    // Turning the mode on rebuilds the bookmark list by a walk. Turning it off leaves the list,
    // but VirtualListInUse then reports false.
    if (Value) RecalcAll();
}

// The watched list is dropped even while loading or destroying; only the recalculation waits.
void TDBSumListProducer::SumsChanged() {
    DropWatchedSums();
    if (FOwner && FOwner->ComponentState().Contains(rtl::csLoading)) return;
    if (FOwner && FOwner->ComponentState().Contains(rtl::csDestroying)) return;
    RecalcAll();
}

namespace {
// Finds the master dataset through the editors helper, using an accessor that reads the dataset's
// MasterDataSource.
db::TDataSet* MasterOf(db::TDataSet* DataSet) {
    return editors::DataSetOfSourceProperty(
        DataSet, [](rtl::TObject* O) -> rtl::TObject* { return static_cast<db::TDataSet*>(O)->MasterDataSource(); });
}

// The adopted reference is the one returned and kept in FRelays; the TRelayCall copy in the slot
// holds a second one. The slot's previous handler moves into Saved, so the relay can chain it and
// later give it back.
rtl::TSharedRef<TDBSumListProducer::TEventRelay> Relay(TDBSumListProducer* Producer, db::TDataSet* DS,
                                                       db::TDataSetNotifyEvent db::TDataSet::*Slot,
                                                       void (TDBSumListProducer::*Handler)(db::TDataSet*),
                                                       bool PassOnFirst) {
    auto r = rtl::TSharedRef<TDBSumListProducer::TEventRelay>::Adopt(new TDBSumListProducer::TEventRelay);
    r->Producer = Producer;
    r->Handler = Handler;
    r->PassOnFirst = PassOnFirst;
    r->DataSet = DS;
    r->Slot = Slot;
    r->Saved = std::move(DS->*Slot);
    DS->*Slot = TRelayCall{r};
    return r;
}

void ReleaseRelay(TDBSumListProducer::TEventRelay& R) {
    db::TDataSetNotifyEvent& slot = R.DataSet->*(R.Slot);
    const auto* call = slot.target<TRelayCall>();
    // Put the saved handler back only while the slot is still ours; a later hook keeps our
    // relay as its saved handler, which from now on only passes events through.
    if (call && call->Relay.get() == &R) slot = std::move(R.Saved);
    // Calls that still reach this relay through a later hook's saved handler now only pass events
    // through.
    R.Producer = nullptr;
}
}  // namespace

// Returns early without a dataset or when already hooked, so repeated switch-ons never stack
// relays on one slot.
void TDBSumListProducer::HookDataSetEvents() {
    if (!FDataSet || FEventsHooked) return;
    // The master is fixed at hooking time; HandleAfterOpen moves it when the source changes later.
    FMaster = MasterOf(FDataSet);
    auto hook = [this](db::TDataSet* DS, db::TDataSetNotifyEvent db::TDataSet::*Slot,
                       void (TDBSumListProducer::*Handler)(db::TDataSet*),
                       bool PassOnFirst) { FRelays.push_back(Relay(this, DS, Slot, Handler, PassOnFirst)); };
    hook(FDataSet, &db::TDataSet::AfterEdit, &TDBSumListProducer::HandleAfterEdit, false);
    hook(FDataSet, &db::TDataSet::AfterInsert, &TDBSumListProducer::HandleAfterInsert, false);
    hook(FDataSet, &db::TDataSet::AfterOpen, &TDBSumListProducer::HandleAfterOpen, false);
    hook(FDataSet, &db::TDataSet::AfterPost, &TDBSumListProducer::HandleAfterPost, false);
    hook(FDataSet, &db::TDataSet::AfterScroll, &TDBSumListProducer::HandleAfterScroll, true);
    hook(FDataSet, &db::TDataSet::BeforeDelete, &TDBSumListProducer::HandleBeforeDelete, true);
    hook(FDataSet, &db::TDataSet::AfterClose, &TDBSumListProducer::HandleAfterClose, false);
    hook(FDataSet, &db::TDataSet::AfterCancel, &TDBSumListProducer::HandleAfterCancel, true);
    if (FMaster) {
        hook(FMaster, &db::TDataSet::AfterScroll, &TDBSumListProducer::HandleMasterAfterScroll, true);
        // The master may be freed on its own, before the dataset.
        FMaster->FreeNotification(FWatcher.get());
    }
    FEventsHooked = true;
}

void TDBSumListProducer::UnhookRelays() {
    for (const auto& r : FRelays) ReleaseRelay(*r);
    FRelays.clear();
}

void TDBSumListProducer::UnhookDataSetEvents() {
    if (!FEventsHooked) return;
    UnhookRelays();
    // When the master is the dataset, its notification is still needed for the dataset itself.
    if (FMaster && FMaster != FDataSet) FMaster->RemoveFreeNotification(FWatcher.get());
    FMaster = nullptr;
    FEventsHooked = false;
    // Bookmarks gathered under the hooked events are stale once those events stop arriving.
    FVirtualRecordList->RemoveAll();
}

// Every sum is reset, relevant or not, including the average's running total and count.
void TDBSumListProducer::ResetSums() {
    for (int i = 0; i < FSums->Count(); ++i) {
        TDBSum* s = FSums->Items(i);
        s->SumValue = {};
        s->RecordPart = {};
        s->ValueTotal = {};
        s->ValueCount = 0;
    }
    FireSumListChanged();
}

// Recorded after each recalculation, so HandleAfterScroll can tell when the filter has changed
// since.
void TDBSumListProducer::TakeFilterSnapshot() {
    if (!FDataSet) return;
    FFilterSnapshot = FDataSet->Filter();
    FFilteredSnapshot = FDataSet->Filtered();
}

// A dataset that numbers its records itself never needs the bookmark list.
bool TDBSumListProducer::VirtualListInUse() { return FDataSet && FVirtualRecords && !FDataSet->IsSequenced(); }

db::TField* TDBSumListProducer::SumField(TDBSum* Sum) const {
    // An empty name gives no field; goCount then counts every record.
    if (Sum->FieldName().empty()) return nullptr;
    // Each upkeep step looks the field up: once per open is enough.
    if (!Sum->CachedField) Sum->CachedField = FDataSet->FieldByName(Sum->FieldName());
    return Sum->CachedField;
}

// Watched entries hold the field pointers being cleared, so they go too.
void TDBSumListProducer::DropCachedFields() {
    DropWatchedSums();
    for (int i = 0; i < FSums->Count(); ++i) FSums->Items(i)->CachedField = nullptr;
}

void TDBSumListProducer::DropWatchedSums() {
    // An edit's bytes still waiting for their post become the parts the reading path posts.
    if (FBytesSnapped)
        for (size_t i = 0; i < FByteSums; ++i) FoldSnapshot(FWatched[i]);
    // The entries are cleared, so the next edit or post handler rebuilds them through WatchSums.
    FBytesSnapped = false;
    FWatched.clear();
    FByteSums = 0;
    FWatchedValid = false;
}

// Works out, for every relevant sum, where its value is read (the field's bytes in the record
// buffer where the dataset offers them, else the field) for the fast paths of editing.
void TDBSumListProducer::WatchSums() {
    FWatched.clear();
    FByteSums = 0;
    FBytesSnapped = false;
    // Each watched sum's byte place; Size 0 where it is read through its field.
    std::vector<db::TDataSet::TFieldBytes> places;
    // The record holds at least every byte a place names: words are read within that.
    int limit = 0;
    // Only relevant sums are watched; the others are skipped here as in the walk.
    for (int i = 0; i < FSums->Count(); ++i) {
        TDBSum* s = FSums->Items(i);
        if (!s->Relevant()) continue;
        TWatchedSum w{s, SumField(s), s->GroupOperation(), db::ftUnknown};
        db::TDataSet::TFieldBytes place{};
        if (w.Field) {
            w.Type = w.Field->DataType();
            int size = 0;
            // Only these fixed-size numeric types can be read straight from record bytes; every
            // other type is read through its field.
            switch (w.Type) {
                case db::ftSmallint:
                case db::ftWord: size = 2; break;
                case db::ftInteger:
                case db::ftAutoInc: size = 4; break;
                case db::ftLargeint:
                case db::ftFloat:
                case db::ftCurrency: size = 8; break;
                default: break;
            }
            // A byte place is kept only for a field of this very dataset whose reported size
            // matches its type and whose offsets are not negative. For example, Offset 2, size 2
            // and NullFlag 20 raise limit to 21.
            if (size && w.Field->DataSet() == FDataSet && FDataSet->FieldBytes(w.Field, place) && place.Size == size &&
                place.Offset >= 0 && place.NullFlag >= 0)
                limit = std::max({limit, place.Offset + size, place.NullFlag + 1});
            else
                place.Size = 0;
        }
        FWatched.push_back(w);
        places.push_back(place);
    }
    for (size_t i = 0; i < FWatched.size(); ++i) {
        TWatchedSum& w = FWatched[i];
        const db::TDataSet::TFieldBytes& p = places[i];
        // The word ends with the value where the record has room before it, else begins with it.
        const int word = p.Offset + p.Size >= 8 ? p.Offset + p.Size - 8 : p.Offset;
        // A place whose eight-byte word would run past the known record bytes stays read through
        // its field.
        if (p.Size == 0 || word + 8 > limit) continue;
        w.Word = word;
        w.NullFlag = p.NullFlag;
        w.Shift = (p.Offset - word) * 8;
        // Size 2 gives 0xFFFF. The 8-byte case is spelled out because shifting a 64-bit one by 64
        // is undefined.
        const uint64_t bits = p.Size == 8 ? ~uint64_t{0} : (uint64_t{1} << (p.Size * 8)) - 1;
        // A count only reacts to its null flag, so no value bits are compared.
        w.Mask = w.Operation == goCount ? 0 : bits << w.Shift;
    }
    // Byte places first, in their order, then the sums read through their fields.
    const auto readThrough =
        std::stable_partition(FWatched.begin(), FWatched.end(), [](const TWatchedSum& w) { return w.Word >= 0; });
    FByteSums = static_cast<size_t>(readThrough - FWatched.begin());
    FWatchedValid = true;
}

// Turns the edit's raw snapshot into the RecordPart and RecordOldNull that ReadPostPart and the
// delete path use. A non-null count contributes 10000, one unit in the four-decimal scaled form.
void TDBSumListProducer::FoldSnapshot(TWatchedSum& w) {
    w.Sum->RecordOldNull = w.OldNull;
    w.Sum->RecordPart.Value = w.OldNull ? 0 : w.Operation == goCount ? 10000 : WordPart(w, w.OldWord);
}

// The shift moves the value to the low bits. An 8-byte float is reinterpreted from its bits, which
// works because such places always have Shift 0.
inline int64_t TDBSumListProducer::WordPart(const TWatchedSum& w, uint64_t Word) {
    const uint64_t v = Word >> w.Shift;
    if (w.Type == db::ftFloat || w.Type == db::ftCurrency) {
        double d;
        std::memcpy(&d, &v, sizeof d);
        return sumfix::FromDouble(d);
    }
    // Values of up to 32 bits have an exact product; wider ones go through a double, as
    // the walk over all records reads them.
    switch (w.Type) {
        // For example, low bits 0xFFFF read as int16 -1 and give -10000.
        case db::ftSmallint: return static_cast<int16_t>(v) * int64_t{10000};
        case db::ftWord: return static_cast<uint16_t>(v) * int64_t{10000};
        case db::ftLargeint: return sumfix::FromDouble(static_cast<double>(static_cast<int64_t>(v)));
        default: return static_cast<int32_t>(v) * int64_t{10000};
    }
}

// Returns false for a null value or one the dataset reports as missing. A null Part asks only
// whether a value is present, and the stored part is 0 whenever false is returned.
bool TDBSumListProducer::ReadPart(db::TField* Field, int64_t* Part) {
    int64_t ignored;
    int64_t& part = Part ? *Part : ignored;
    part = 0;
    db::TDataSet* ds = Field->DataSet();
    const db::TFieldType type = Field->DataType();
    const bool native = type == db::ftFloat || type == db::ftCurrency || type == db::ftSmallint || type == db::ftWord ||
                        type == db::ftInteger || type == db::ftAutoInc || type == db::ftLargeint;
    // Data fields of native numeric types read their raw value straight from the dataset;
    // calculated or other kinds go through IsNull and AsFloat.
    if (ds && native && Field->FieldKind() == db::fkData) {
        union {
            double d;
            int16_t i16;
            uint16_t u16;
            int32_t i32;
            int64_t i64;
        } raw{};
        if (!ds->GetFieldValue(Field, &raw)) return false;
        if (!Part) return true;
        switch (type) {
            case db::ftSmallint: part = sumfix::FromDouble(raw.i16); break;
            case db::ftWord: part = sumfix::FromDouble(raw.u16); break;
            case db::ftInteger:
            case db::ftAutoInc: part = sumfix::FromDouble(raw.i32); break;
            case db::ftLargeint: part = sumfix::FromDouble(static_cast<double>(raw.i64)); break;
            default: part = sumfix::FromDouble(raw.d); break;
        }
        return true;
    }
    if (Field->IsNull()) return false;
    if (Part) part = sumfix::FromDouble(Field->AsFloat());
    return true;
}

// Recalculates every sum by walking the dataset, with its controls disabled and the cursor put
// back. Does nothing unless the producer is active on an open, hooked dataset. Dataset errors go
// on after the cursor is restored. The after-recalculation handler hears of every recalculation
// the list makes itself, also one that needed no walk.
void TDBSumListProducer::RecalcAll() {
    // Each condition is checked, so handlers and setters may call this freely; a gated or inactive
    // producer leaves the sums as they are.
    if (!PastGate() || !FActive || !FDataSet || !FDataSet->Active() || !FEventsHooked) return;
    DropCachedFields();
    ResetSums();
    // The bookmark list is about to be rebuilt, so an old search position would be meaningless.
    FSearchHint = -1;
    if (OnRecalcAll) OnRecalcAll(this);
    // The reset comes before OnRecalcAll, so in external mode the values the handler leaves in the
    // sums are kept and reported.
    if (FExternalRecalc) {
        TakeFilterSnapshot();
        FRecalculating = false;
        FireSumListChanged();
        return;
    }
    rtl::TryFinally(
        [&] {
            std::vector<TWalkedSum> walked;
            for (int i = 0; i < FSums->Count(); ++i)
                if (FSums->Items(i)->Relevant()) walked.push_back({FSums->Items(i), nullptr});
            const bool virtualList = VirtualListInUse();
            // With no relevant sum and no bookmark list to build, the records are not walked, but
            // OnAfterRecalcAll still runs.
            if (!walked.empty() || virtualList) Walk(walked, virtualList);
            if (OnAfterRecalcAll) OnAfterRecalcAll(this);
        },
        [&] {
            TakeFilterSnapshot();
            FRecalculating = false;
            FireSumListChanged();
        });
}

// Sums are gathered in local scaled totals and stored only after the whole walk.
void TDBSumListProducer::Walk(std::vector<TWalkedSum>& Walked, bool VirtualList) {
    db::TDataSet* ds = FDataSet;
    const db::TBookmark saved = ds->GetBookmark();
    ds->DisableControls();
    rtl::TryFinally(
        [&] {
            FVirtualRecordList->RemoveAll();
            // While set, the producer's AfterScroll and master-scroll handlers ignore the cursor
            // moves made by First and Next. RecalcAll's finally block clears it.
            FRecalculating = true;
            for (TWalkedSum& w : Walked) w.Field = SumField(w.Sum);
            std::vector<int64_t> sums(Walked.size(), 0), totals(Walked.size(), 0);
            std::vector<int> counts(Walked.size(), 0);
            ds->First();
            while (!ds->Eof()) {
                for (size_t i = 0; i < Walked.size(); ++i) {
                    db::TField* f = Walked[i].Field;
                    switch (Walked[i].Sum->GroupOperation()) {
                        case goSum:
                            if (!f->IsNull()) sums[i] = Add(sums[i], sumfix::FromDouble(f->AsFloat()));
                            break;
                        case goAvg:
                            if (!f->IsNull()) {
                                ++counts[i];
                                totals[i] = Add(totals[i], sumfix::FromDouble(f->AsFloat()));
                            }
                            break;
                        case goCount:
                            // A sum without a field counts every record; with a field it counts
                            // the non-null values.
                            if (!f || !f->IsNull()) sums[i] = Add(sums[i], 10000);
                            break;
                    }
                }
                // Bookmarks are appended in walk order, which VirtualIndexOf's stepping search
                // relies on.
                if (VirtualList) FVirtualRecordList->Append(ds->GetBookmark());
                ds->Next();
            }
            // An empty or no longer valid bookmark leaves the cursor on the first record.
            if (!saved.empty() && ds->BookmarkValid(saved))
                ds->GotoBookmark(saved);
            else
                ds->First();
            for (size_t i = 0; i < Walked.size(); ++i) {
                TDBSum* s = Walked[i].Sum;
                if (s->GroupOperation() == goAvg) {
                    s->ValueCount = counts[i];
                    s->ValueTotal = rtl::Currency::FromScaled(totals[i]);
                    // For example, totals 250000 (25.0) over a count of 4 give 62500, that is
                    // 6.25. The raw total and count are kept so that posts and deletes can update
                    // the average without a walk.
                    s->SumValue = rtl::Currency::FromScaled(sumfix::Average(totals[i], counts[i]));
                } else {
                    s->SumValue = rtl::Currency::FromScaled(sums[i]);
                }
            }
        },
        [&] { ds->EnableControls(); });
}

// Records what the current record contributes before the edit, so the post can replace it. A
// count's part is 10000 when it has no field or the value is present.
void TDBSumListProducer::ReadEditPart(const TWatchedSum& w) {
    TDBSum* s = w.Sum;
    if (w.Operation == goCount) {
        s->RecordPart.Value = !w.Field || ReadPart(w.Field, nullptr) ? 10000 : 0;
        return;
    }
    int64_t part;
    s->RecordOldNull = !ReadPart(w.Field, &part);
    s->RecordPart.Value = part;
}

// For example, RecordPart 50000 and a posted 70000 raise a sum by 20000. For goCount, a value
// cleared to null gives 0 and lowers the count by 10000.
void TDBSumListProducer::ReadPostPart(const TWatchedSum& w) {
    TDBSum* s = w.Sum;
    if (w.Operation == goCount) {
        ApplyPost(s, s->RecordPart.Value, s->RecordOldNull, !w.Field || ReadPart(w.Field, nullptr) ? 10000 : 0, false);
        return;
    }
    int64_t now;
    const bool isNull = !ReadPart(w.Field, &now);
    ApplyPost(s, s->RecordPart.Value, s->RecordOldNull, now, isNull);
}

void TDBSumListProducer::HandleAfterEdit(db::TDataSet*) {
    if (!FActive) return;
    if (!FWatchedValid) WatchSums();
    // Byte snapshots are taken only when there are byte places and the dataset offers a record.
    const uint8_t* rec = FByteSums && FDataSet ? FDataSet->FieldBytesRecord() : nullptr;
    FBytesSnapped = rec != nullptr;
    size_t i = 0;
    if (rec) {
        for (TWatchedSum *w = FWatched.data(), *end = w + FByteSums; w != end; ++w) {
            // A null flag counts as set only when its byte is exactly 1.
            w->OldNull = rec[w->NullFlag] == 1;
            // memcpy reads the eight bytes without any alignment demand on the record.
            std::memcpy(&w->OldWord, rec + w->Word, sizeof w->OldWord);
        }
        // Without a record, i stays 0, so byte-place sums are read through their fields as well.
        i = FByteSums;
    }
    for (; i < FWatched.size(); ++i) ReadEditPart(FWatched[i]);
}

// A new record has contributed nothing yet: part 0 and an old null. The post then adds its full
// value and raises an average's count when the value is present.
void TDBSumListProducer::HandleAfterInsert(db::TDataSet*) {
    if (!FActive) return;
    for (int i = 0; i < FSums->Count(); ++i) {
        TDBSum* s = FSums->Items(i);
        if (!s->Relevant()) continue;
        s->RecordPart = {};
        s->RecordOldNull = true;
    }
    // The post for an insert therefore reads every watched sum through ReadPostPart.
    FBytesSnapped = false;
    if (VirtualListInUse()) {
        const db::TBookmark b = FDataSet->GetBookmark();
        // A record without a bookmark yet gets its place in the list when it is posted.
        if (b.empty())
            FInsertPending = true;
        else
            FVirtualRecordList->Append(b);
    }
}

// Replaces a record's old contribution with its new one. An average also moves its count on null
// transitions: old null to present adds one, and present to null takes one away.
inline void TDBSumListProducer::ApplyPost(TDBSum* s, int64_t part, bool oldNull, int64_t now, bool isNull) {
    switch (s->GroupOperation()) {
        case goSum:
        case goCount:
            // An unchanged value leaves the sum alone: nothing to check or store.
            if (now != part) s->SumValue.Value = Add(Sub(s->SumValue.Value, part), now);
            break;
        case goAvg:
            // Both the value and its null state have to be unchanged to skip, because a null and a
            // zero both carry part 0.
            if (now == part && isNull == oldNull) break;
            if (isNull && !oldNull) --s->ValueCount;
            if (!isNull && oldNull) ++s->ValueCount;
            s->ValueTotal.Value = Add(Sub(s->ValueTotal.Value, part), now);
            s->SumValue.Value = sumfix::Average(s->ValueTotal.Value, s->ValueCount);
            break;
    }
}

// The old contribution comes from the edit's snapshot and the new one from the posted word; a
// count's parts are 0 or 10000 by null state.
void TDBSumListProducer::PostWord(const TWatchedSum& w, uint64_t Word, bool IsNull) {
    if (w.Operation == goCount)
        ApplyPost(w.Sum, w.OldNull ? 0 : 10000, w.OldNull, IsNull ? 0 : 10000, IsNull);
    else
        ApplyPost(w.Sum, w.OldNull ? 0 : WordPart(w, w.OldWord), w.OldNull, IsNull ? 0 : WordPart(w, Word), IsNull);
}

void TDBSumListProducer::HandleAfterPost(db::TDataSet*) {
    if (!FActive) return;
    if (!FWatchedValid) WatchSums();
    size_t i = 0;
    // Consumed here, so a second post without an edit falls back to the reading path.
    if (FBytesSnapped) {
        FBytesSnapped = false;
        if (const uint8_t* rec = FDataSet ? FDataSet->FieldBytesRecord() : nullptr) {
            for (const TWatchedSum *w = FWatched.data(), *end = w + FByteSums; w != end; ++w) {
                uint64_t word;
                std::memcpy(&word, rec + w->Word, sizeof word);
                const bool isNull = rec[w->NullFlag] == 1;
                // For example, with Shift 32 only the upper four bytes are compared, so changes to
                // neighbouring bytes in the same word post nothing.
                if (isNull != w->OldNull || ((word ^ w->OldWord) & w->Mask) != 0) PostWord(*w, word, isNull);
            }
            i = FByteSums;
        } else {
            // No record to compare with: post the edit's values through the reading path.
            for (size_t k = 0; k < FByteSums; ++k) FoldSnapshot(FWatched[k]);
        }
    }
    for (; i < FWatched.size(); ++i) ReadPostPart(FWatched[i]);
    // A pending insert gets its bookmark placed where Find reports it belongs, unless it is
    // already listed.
    if (FInsertPending && VirtualListInUse()) {
        const db::TBookmark b = FDataSet->GetBookmark();
        int index = 0;
        if (!FVirtualRecordList->Find(b, index)) FVirtualRecordList->InsertAt(index, b);
        FInsertPending = false;
    }
    FireSumListChanged();
}

void TDBSumListProducer::HandleBeforeDelete(db::TDataSet*) {
    if (!FActive) return;
    // The delete path uses RecordPart, which holds the pre-edit contribution captured by
    // HandleAfterEdit or FoldSnapshot.
    if (FDataSet && FDataSet->State() == db::dsEdit) {
        // Deleted in the middle of its edit, the record takes away what it held before the edit:
        // the edited values were never posted, so the sums never took them in.
        if (!FWatchedValid) WatchSums();
        if (FBytesSnapped)
            for (size_t i = 0; i < FByteSums; ++i) FoldSnapshot(FWatched[i]);
        FBytesSnapped = false;
        for (const TWatchedSum& w : FWatched) {
            TDBSum* s = w.Sum;
            if (w.Operation != goAvg) {
                s->SumValue.Value = Sub(s->SumValue.Value, s->RecordPart.Value);
                continue;
            }
            s->ValueTotal.Value = Sub(s->ValueTotal.Value, s->RecordPart.Value);
            // A pre-edit null took no place in the average's count. This relies on RecordOldNull,
            // which ReadEditPart sets only for non-count sums.
            if (!s->RecordOldNull) --s->ValueCount;
            s->SumValue.Value = sumfix::Average(s->ValueTotal.Value, s->ValueCount);
        }
    } else {
        // Outside an edit, the record's current values are what the sums took in, so these are
        // subtracted.
        for (int i = 0; i < FSums->Count(); ++i) {
            TDBSum* s = FSums->Items(i);
            if (!s->Relevant()) continue;
            db::TField* f = SumField(s);
            switch (s->GroupOperation()) {
                case goSum: s->SumValue.Value = Sub(s->SumValue.Value, FieldPart(f)); break;
                case goAvg:
                    s->ValueTotal.Value = Sub(s->ValueTotal.Value, FieldPart(f));
                    if (!f->IsNull()) --s->ValueCount;
                    s->SumValue.Value = sumfix::Average(s->ValueTotal.Value, s->ValueCount);
                    break;
                case goCount:
                    // Mirrors the walk: no field, or a present value, counted one unit.
                    if (!f || !f->IsNull()) s->SumValue.Value = Sub(s->SumValue.Value, 10000);
                    break;
            }
        }
    }
    // The bookmark of the record about to be deleted leaves the virtual numbering.
    if (VirtualListInUse()) {
        const int index = FVirtualRecordList->IndexOf(FDataSet->GetBookmark());
        if (index >= 0) FVirtualRecordList->DeleteAt(index);
    }
    FireSumListChanged();
}

// An insert cancelled before its post never gets listed.
void TDBSumListProducer::HandleAfterCancel(db::TDataSet*) { FInsertPending = false; }

void TDBSumListProducer::HandleAfterOpen(db::TDataSet*) {
    // A master source given to the dataset since the hooking is watched from this open on, or
    // the sums would stay those of the first master record. Only a producer that hooked the
    // events itself holds relays.
    if (FEventsHooked && FDataSet && !FRelays.empty()) {
        if (db::TDataSet* master = MasterOf(FDataSet); master != FMaster) {
            if (FMaster) {
                // Only the master's scroll relay is released; the dataset's own relays stay.
                std::erase_if(FRelays, [](const rtl::TSharedRef<TEventRelay>& r) {
                    if (r->Handler != &TDBSumListProducer::HandleMasterAfterScroll) return false;
                    ReleaseRelay(*r);
                    return true;
                });
                // A master that is the dataset itself keeps its notification for the dataset's
                // sake.
                if (FMaster != FDataSet) FMaster->RemoveFreeNotification(FWatcher.get());
            }
            FMaster = master;
            if (FMaster) {
                FRelays.push_back(Relay(this, FMaster, &db::TDataSet::AfterScroll,
                                        &TDBSumListProducer::HandleMasterAfterScroll, true));
                FMaster->FreeNotification(FWatcher.get());
            }
        }
    }
    // Runs whether or not the master moved, so every open recalculates.
    RecalcAll();
}

void TDBSumListProducer::HandleAfterClose(db::TDataSet*) {
    // Fields may be recreated on the next open, so cached pointers are dropped even when inactive.
    DropCachedFields();
    if (FActive) {
        ResetSums();
        FireSumListChanged();
        FRecalculating = false;
    }
    FVirtualRecordList->RemoveAll();
}

// Only a change in Filtered, or in the filter text while filtered, since the last snapshot
// triggers a recalculation; plain scrolling leaves the sums alone.
void TDBSumListProducer::HandleAfterScroll(db::TDataSet*) {
    if (FRecalculating || !FDataSet) return;
    if (FDataSet->Filtered() != FFilteredSnapshot || (FDataSet->Filtered() && FDataSet->Filter() != FFilterSnapshot))
        RecalcAll();
}

// Detail records change with each master record, so each master scroll outside a walk
// recalculates.
void TDBSumListProducer::HandleMasterAfterScroll(db::TDataSet*) {
    if (!FRecalculating) RecalcAll();
}

// ---------------------------------------------------------------------------------------------
// Virtual record numbers

bool TDBSumListProducer::RecordsSequenced() {
    // A dataset that numbers its records itself counts as sequenced, whatever the settings.
    if (FDataSet && FDataSet->IsSequenced()) return true;
    if (!FDataSet || !FVirtualRecords || !FActive) return false;
    // Otherwise there must be listed bookmarks, or an empty dataset where Bof and Eof are both
    // true.
    return FVirtualRecordList->Count() > 0 || (FDataSet->Bof() && FDataSet->Eof());
}

// Searches step by step from the last found position, down while items compare greater and up
// while they compare less. This assumes the list is in bookmark order. A miss returns -1 but keeps
// the nearest in-range position as the next hint.
int TDBSumListProducer::VirtualIndexOf(const db::TBookmark& Bookmark) {
    const int n = FVirtualRecordList->Count();
    if (n == 0) return -1;
    int i = FSearchHint < 0 || FSearchHint >= n ? 0 : FSearchHint;
    const int c = FVirtualRecordList->CompareBookmarks(FVirtualRecordList->Items(i), Bookmark);
    if (c > 0) {
        while (i >= 0 && FVirtualRecordList->CompareBookmarks(FVirtualRecordList->Items(i), Bookmark) > 0) --i;
    } else if (c < 0) {
        while (i < n && FVirtualRecordList->CompareBookmarks(FVirtualRecordList->Items(i), Bookmark) < 0) ++i;
    }
    if (i < 0 || i >= n || FVirtualRecordList->CompareBookmarks(FVirtualRecordList->Items(i), Bookmark) != 0) {
        // For example, with n 5 a search stepping below index 0 leaves the hint at 0.
        FSearchHint = std::clamp(i, 0, n - 1);
        return -1;
    }
    FSearchHint = i;
    return i;
}

int TDBSumListProducer::RecordNumber() {
    // Without the list in use, the dataset's own number is returned, or 0 when there is no
    // dataset.
    if (!VirtualListInUse() || !FActive) return FDataSet ? FDataSet->RecNo() : 0;
    // One-based, so a bookmark that is not listed gives 0.
    return VirtualIndexOf(FDataSet->GetBookmark()) + 1;
}

void TDBSumListProducer::GoToRecordNumber(int N) {
    if (!VirtualListInUse() || !FActive) {
        if (FDataSet) FDataSet->SetRecNo(N);
        return;
    }
    // In list mode a number outside 1 to Count is ignored and the cursor stays put.
    if (N >= 1 && N <= FVirtualRecordList->Count()) FDataSet->GotoBookmark(FVirtualRecordList->Items(N - 1));
}

int TDBSumListProducer::RecordTotal() {
    if (!FDataSet) return 0;
    // The list's count replaces the dataset's own only while the list is in use and the producer
    // is active.
    if (!VirtualListInUse() || !FActive) return FDataSet->RecordCount();
    return FVirtualRecordList->Count();
}

}  // namespace grid
