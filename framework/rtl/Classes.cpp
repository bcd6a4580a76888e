/*
 * Implements the runtime's base object model: class references that walk a parent chain,
 * assignable persistent objects, owned components, a pointer list, string lists and item
 * collections. A component is put into its owner's list in its constructor, but the owner's checks
 * and the opInsert notification wait for AfterConstruction; destruction tells watchers and the
 * owner while the object is still whole, then frees its children. TStrings builds Add, Move,
 * Exchange, name=value access and text parsing on a few virtual primitives, wrapping bulk changes
 * in BeginUpdate/EndUpdate, and TStringList stores the items in a vector, kept ordered by binary
 * search while sorted. TCollection owns its items, gives each a fresh ID, and reports additions,
 * removals and changes through Notify and Update unless an update is open or it is being
 * destroyed.
 */
#include "framework/rtl/Classes.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>

#include "framework/rtl/Ownership.h"
#include "framework/rtl/Streams.h"
#include "framework/rtl/SysUtils.h"
#include "framework/rtl/Text.h"

namespace rtl {

namespace {

// A name must start with an ASCII letter or underscore, and every later character must be a
// letter, digit or underscore: "_a1" passes, "1a" and "a-b" fail. The empty string fails here, so
// callers that accept an empty name test for it first.
bool IsValidIdent(std::string_view s) {
    auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    if (s.empty() || !alpha(s[0])) return false;
    for (char c : s)
        if (!alpha(c) && !(c >= '0' && c <= '9')) return false;
    return true;
}

// Format patterns for list and component errors; the %d or %s slot takes the index or name that
// was refused.
constexpr const char* SListIndexError = "List index out of bounds (%d)";
constexpr const char* SListCapacityError = "List capacity out of bounds (%d)";
constexpr const char* SListCountError = "List count out of bounds (%d)";
constexpr const char* SDuplicateString = "String list does not allow duplicates";
constexpr const char* SSortedListError = "Operation not allowed on sorted string list";
constexpr const char* SDuplicateName = "A component named %s already exists";
constexpr const char* SInvalidName = "'%s' is not a valid component name";
constexpr const char* SAssignError = "Cannot assign a %s to a %s";
constexpr const char* SInvalidProperty = "Invalid property value";

}  // namespace

// ---------------------------------------------------------------------------------------------
// ClassRef, TObject

bool ClassRef::InheritsFrom(const ClassRef* other) const noexcept {
    // Walks from this class through each parent up to the null root. A class counts as inheriting
    // from itself, so other == this matches on the first pass.
    for (const ClassRef* c = this; c; c = c->FParent)
        if (c == other) return true;
    return false;
}

// SameText is used, so "tobject" matches a class named TObject.
bool ClassRef::ClassNameIs(std::string_view name) const noexcept { return SameText(FName, name); }

// Same walk as InheritsFrom, but each class is matched by name rather than by identity.
bool ClassRef::IsClassByName(std::string_view name) const noexcept {
    for (const ClassRef* c = this; c; c = c->FParent)
        if (c->ClassNameIs(name)) return true;
    return false;
}

// The base reference has no factory of its own, so asking it for an instance is reported as an
// abstract call.
TObject* ClassRef::NewInstance() const { AbstractError(); }

// A function-local static, built on first use, with a null parent, which makes it the root that
// every parent chain through TObject ends on.
const ClassRef& TObject::StaticClass() {
    static const ClassRef::Of<TObject> ref("TObject", nullptr);
    return ref;
}

// Null is ignored. BeforeDestruction runs before delete so that overrides still see the whole
// object; TComponent and TCollectionItem use this to notify others.
void TObject::Free(TObject* obj) {
    if (!obj) return;
    obj->BeforeDestruction();
    delete obj;
}

// ---------------------------------------------------------------------------------------------
// TPersistent

void TPersistent::Assign(TPersistent* Source) {
    // Assignment is dispatched to the source: Source->AssignTo(this) writes the source into this
    // object. A source that cannot do so reaches the base AssignTo, which reports the error from
    // the destination's side. A null source reports "nil".
    if (Source)
        Source->AssignTo(this);
    else
        AssignError(nullptr);
}

// Reached only when no override handled the pair, so the message names this object as the source
// and Dest as the target.
void TPersistent::AssignTo(TPersistent* Dest) { Dest->AssignError(this); }

void TPersistent::AssignError(TPersistent* Source) {
    const char* sourceName = Source ? Source->ClassName() : "nil";
    // With a TFoo source and a TBar destination, the message reads "Cannot assign a TFoo to a
    // TBar".
    throw EConvertError(Format(SAssignError, {sourceName, ClassName()}));
}

// Recurses through GetOwner. If the owner's path is "Form1", this object's path is
// "Form1.TMyClass"; an empty owner path leaves only the class name.
AnsiString TPersistent::GetNamePath() {
    AnsiString s = ClassName();
    TPersistent* owner = GetOwner();
    if (owner) {
        AnsiString ownerPath = owner->GetNamePath();
        if (!ownerPath.empty()) s = ownerPath + "." + s;
    }
    return s;
}

// ---------------------------------------------------------------------------------------------
// TComponent

TComponent* TComponentClass::Create(TComponent* /*Owner*/) const { AbstractError(); }

TComponent::TComponent(TComponent* Owner) {
    if (Owner) {
        // Ownership holds from here on, so nothing leaks if a derived constructor throws; the
        // checks that need the whole object wait for AfterConstruction.
        Owner->Insert(this);
        // The designing state is copied from the owner only here; later changes go through
        // SetDesigning.
        if (Owner->FComponentState.Contains(csDesigning)) FComponentState.Include(csDesigning);
        // Marks the component as held by the owner but not yet announced. AfterConstruction and
        // RemoveComponent test this flag, so an opRemove never goes out for a component whose
        // opInsert never did.
        FInsertPending = true;
    }
}

void TComponent::AfterConstruction() {
    TPersistent::AfterConstruction();
    if (FInsertPending && FOwner) {
        // If the owner refuses the component here, the flag stays set, so a later removal from the
        // owner sends no opRemove.
        FOwner->ValidateContainer(this);
        FInsertPending = false;
        // Sent only after every derived constructor has finished, so the owner's handler can call
        // the new component's overrides.
        FOwner->Notification(this, opInsert);
    }
    // Also cleared for a component that has no owner.
    FInsertPending = false;
}

// Empties the watch list from the back. Each watcher drops this component from its own list before
// its handler runs, so both sides of the link are gone by the time the handler sees opRemove.
void TComponent::SendFreeNotifications() {
    while (!FFreeNotifies.empty()) {
        TComponent* other = FFreeNotifies.back();
        FFreeNotifies.pop_back();
        auto& back = other->FFreeNotifies;
        back.erase(std::remove(back.begin(), back.end(), this), back.end());
        other->Notification(this, opRemove);
    }
}

void TComponent::DetachFromOwner() {
    // RemoveComponent sends opRemove to the owner (unless the insert was still pending) and clears
    // FOwner, so a second call finds no owner.
    if (FOwner) FOwner->RemoveComponent(this);
}

void TComponent::BeforeDestruction() {
#ifndef NDEBUG
    // A component made with new skipped its second phase: its owner never heard of it and its
    // overrides never ran. Debug builds stop here rather than let that pass unseen.
    if (!MadeByCreate()) AssertFail(Format("%s was made without rtl::Create", {ClassName()}), "Classes", __LINE__);
#endif
    // Destroying marks this component and, recursively, all of its children with csDestroying
    // before any notification goes out.
    if (!FComponentState.Contains(csDestroying)) Destroying();
    // Everyone hears of the removal while this object is still whole.
    SendFreeNotifications();
    // The owner hears of the removal after the watchers do.
    DetachFromOwner();
    TPersistent::BeforeDestruction();
}

TComponent::~TComponent() {
    // Reached through a plain delete, the same steps run here.
    if (!FComponentState.Contains(csDestroying)) Destroying();
    SendFreeNotifications();
    // Children are freed before this component leaves its own owner. After BeforeDestruction, the
    // watch list was already drained and FOwner cleared, so those repeated steps have nothing left
    // to do.
    DestroyComponents();
    DetachFromOwner();
}

TComponent* TComponent::Components(int Index) const {
    // Out-of-range indexes raise EListError through the list's error helper.
    if (Index < 0 || Index >= ComponentCount()) TList::Error(SListIndexError, Index);
    return FComponents[static_cast<size_t>(Index)];
}

// Searches the owner's list linearly and returns -1 when there is no owner.
int TComponent::ComponentIndex() const {
    if (!FOwner) return -1;
    auto& list = FOwner->FComponents;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

// The position is clamped to the sibling range: with 3 siblings, 7 becomes 2 and -1 becomes 0. The
// erase comes before the insert, so Value is the final position.
void TComponent::SetComponentIndex(int Value) {
    if (!FOwner) return;
    auto& list = FOwner->FComponents;
    int cur = ComponentIndex();
    if (cur < 0) return;
    int count = static_cast<int>(list.size());
    if (Value < 0) Value = 0;
    if (Value >= count) Value = count - 1;
    if (Value == cur) return;
    list.erase(list.begin() + cur);
    list.insert(list.begin() + Value, this);
    // The version counter changes on every change to the children list, here as well as in Insert
    // and Remove.
    ++FOwner->FComponentsVersion;
}

void TComponent::SetName(const AnsiString& NewName) {
    if (FName == NewName) return;
    // An empty name is allowed; any other name must be an identifier.
    if (!NewName.empty() && !IsValidIdent(NewName)) throw EComponentError(Format(SInvalidName, {NewName}));
    // Checking through the owner catches a clash with a sibling. Without an owner, the component
    // checks itself with a null component, which the base version accepts.
    if (FOwner)
        FOwner->ValidateRename(this, FName, NewName);
    else
        ValidateRename(nullptr, FName, NewName);
    ChangeName(NewName);
}

void TComponent::ValidateRename(TComponent* AComponent, const AnsiString& CurName, const AnsiString& NewName) {
    // Only the owner's own children are checked, and a change of case alone is skipped: renaming
    // "Btn" to "BTN" never counts as a clash with itself.
    if (AComponent && !SameText(CurName, NewName) && AComponent->FOwner == this) {
        TComponent* found = FindComponent(NewName);
        if (found && found != AComponent) throw EComponentError(Format(SDuplicateName, {NewName}));
    }
}

// The owner-to-be asks the child whether it accepts being inserted; the base ValidateInsert
// accepts every container.
void TComponent::ValidateContainer(TComponent* AComponent) { AComponent->ValidateInsert(this); }

void TComponent::ValidateInsert(TComponent* /*AComponent*/) {}

void TComponent::SetComponentStateFlag(TComponentStateFlag Flag, bool On) {
    if (On)
        FComponentState.Include(Flag);
    else
        FComponentState.Exclude(Flag);
}

void TComponent::SetDesigning(bool Value, bool SetChildren) {
    SetComponentStateFlag(csDesigning, Value);
    // The flag is passed down through the whole subtree only when SetChildren is true.
    if (SetChildren)
        for (TComponent* c : FComponents) c->SetDesigning(Value, true);
}

void TComponent::Destroying() {
    // The guard keeps each component from being marked twice when both a parent and its own
    // destruction path call this.
    if (FComponentState.Contains(csDestroying)) return;
    FComponentState.Include(csDestroying);
    for (TComponent* c : FComponents) c->Destroying();
}

void TComponent::Updating() { FComponentState.Include(csUpdating); }

void TComponent::Updated() { FComponentState.Exclude(csUpdating); }

void TComponent::Loaded() { FComponentState.Exclude(csLoading); }

void TComponent::Insert(TComponent* AComponent) {
    // Insert and Remove change the list and the owner pointer only; callers do the checks and send
    // the notifications.
    FComponents.push_back(AComponent);
    ++FComponentsVersion;
    AComponent->FOwner = this;
}

void TComponent::Remove(TComponent* AComponent) {
    // FOwner is cleared first, and every copy of the pointer is erased from the list.
    AComponent->FOwner = nullptr;
    FComponents.erase(std::remove(FComponents.begin(), FComponents.end(), AComponent), FComponents.end());
    ++FComponentsVersion;
}

void TComponent::InsertComponent(TComponent* AComponent) {
    // Null is ignored, and so is a component that is already a child here.
    if (!AComponent || AComponent->FOwner == this) return;
    ValidateContainer(AComponent);
    // With a null component the base check does nothing; overrides can still refuse the name here.
    ValidateRename(nullptr, {}, AComponent->FName);
    // A name taken among the new siblings is refused before anything moves.
    if (!AComponent->FName.empty() && FindComponent(AComponent->FName))
        throw EComponentError(Format(SDuplicateName, {AComponent->FName}));
    // The component leaves its old owner, which gets opRemove, only after every check has passed.
    if (AComponent->FOwner) AComponent->FOwner->RemoveComponent(AComponent);
    Insert(AComponent);
    if (FComponentState.Contains(csDesigning)) AComponent->SetDesigning(true);
    // Cleared because opInsert goes out immediately below, unlike the constructor path.
    AComponent->FInsertPending = false;
    Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
    // Components that belong to another owner are ignored.
    if (!AComponent || AComponent->FOwner != this) return;
    // A component that was never announced is not announced as removed.
    if (!AComponent->FInsertPending) Notification(AComponent, opRemove);
    AComponent->FInsertPending = false;
    Remove(AComponent);
}

// Frees the children from last to first. Each removal clears the child's owner, so its own
// BeforeDestruction does not call back into this list.
void TComponent::DestroyComponents() {
    while (!FComponents.empty()) {
        TComponent* instance = FComponents.back();
        // A component others watch is removed with notification so that its siblings let go of it.
        if (instance->FComponentState.Contains(csFreeNotification))
            RemoveComponent(instance);
        else
            Remove(instance);
        // Free runs the child's BeforeDestruction, which notifies the child's watchers and frees
        // its own children.
        TObject::Free(instance);
    }
}

TComponent* TComponent::FindComponent(std::string_view AName) const {
    // An empty name never matches, so unnamed children cannot be found by name. The comparison
    // ignores case.
    if (AName.empty()) return nullptr;
    for (TComponent* c : FComponents)
        if (SameText(c->FName, AName)) return c;
    return nullptr;
}

void TComponent::FreeNotification(TComponent* AComponent) {
    // Null and self are ignored.
    if (!AComponent || AComponent == this) return;
    // Components of one owner hear of each other through the owner.
    if (!FOwner || AComponent->FOwner != FOwner) {
        // Each side adds the other and calls back once. When A calls this with B, A adds B and
        // calls B->FreeNotification(A); B adds A and calls back, and A finds B already listed,
        // which stops the recursion.
        if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end()) {
            FFreeNotifies.push_back(AComponent);
            AComponent->FreeNotification(this);
        }
    }
    // This component is flagged even when no link was made, so that DestroyComponents removes it
    // with notification.
    FComponentState.Include(csFreeNotification);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
    if (!AComponent) return;
    auto drop = [](std::vector<TComponent*>& v, TComponent* c) {
        v.erase(std::remove(v.begin(), v.end(), c), v.end());
    };
    // Both directions of the link are dropped.
    drop(FFreeNotifies, AComponent);
    drop(AComponent->FFreeNotifies, this);
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
    // A removed component is first unlinked from this component's watch list, whether or not they
    // were linked.
    if (Operation == opRemove && AComponent) RemoveFreeNotification(AComponent);
    if (Operation != opRemove) return;
    // Copy: a handler may free or move components of this owner.
    std::vector<TComponent*> components = FComponents;
    // Children are notified from last to first. A child that an earlier handler removed from the
    // live list is skipped.
    for (auto it = components.rbegin(); it != components.rend(); ++it) {
        if (std::find(FComponents.begin(), FComponents.end(), *it) == FComponents.end()) continue;
        (*it)->Notification(AComponent, Operation);
    }
}

// ---------------------------------------------------------------------------------------------
// TList

TList::~TList() { Clear(); }

// Raises EListError with the message formatted around Data.
void TList::Error(const char* Msg, int Data) { throw EListError(Format(Msg, {Data})); }

void TList::CheckIndex(int Index) const {
    if (Index < 0 || Index >= Count()) Error(SListIndexError, Index);
}

// Null items are stored but never sent to Notify; returns the new index.
int TList::Add(void* Item) {
    FList.push_back(Item);
    if (Item) Notify(Item, lnAdded);
    return Count() - 1;
}

void TList::Insert(int Index, void* Item) {
    // Index == Count is allowed and appends.
    if (Index < 0 || Index > Count()) Error(SListIndexError, Index);
    FList.insert(FList.begin() + Index, Item);
    if (Item) Notify(Item, lnAdded);
}

void TList::Delete(int Index) {
    CheckIndex(Index);
    void* item = FList[static_cast<size_t>(Index)];
    // The item is erased before Notify, so an override sees the list without it.
    FList.erase(FList.begin() + Index);
    if (item) Notify(item, lnDeleted);
}

// Only the first occurrence goes. Returns its former index, or -1 when the item is absent.
int TList::Remove(void* Item) {
    int i = IndexOf(Item);
    if (i >= 0) Delete(i);
    return i;
}

void* TList::Extract(void* Item) {
    int i = IndexOf(Item);
    if (i < 0) return nullptr;
    void* result = FList[static_cast<size_t>(i)];
    FList.erase(FList.begin() + i);
    // Notified as lnExtracted rather than lnDeleted, and the pointer is returned to the caller.
    Notify(result, lnExtracted);
    return result;
}

int TList::IndexOf(void* Item) const {
    auto it = std::find(FList.begin(), FList.end(), Item);
    return it == FList.end() ? -1 : static_cast<int>(it - FList.begin());
}

void TList::Clear() {
    // Through Delete so that a Notify override sees every item go.
    while (!FList.empty()) Delete(Count() - 1);
    // Capacity is given back once the list is empty.
    FList.shrink_to_fit();
}

void TList::Exchange(int Index1, int Index2) {
    CheckIndex(Index1);
    CheckIndex(Index2);
    // Items only change places, so Notify is not called.
    std::swap(FList[static_cast<size_t>(Index1)], FList[static_cast<size_t>(Index2)]);
}

// Because the erase comes before the insert, NewIndex is the final position: moving index 0 to 2
// in [a,b,c,d] gives [b,c,a,d].
void TList::Move(int CurIndex, int NewIndex) {
    if (CurIndex == NewIndex) return;
    CheckIndex(NewIndex);
    CheckIndex(CurIndex);
    void* item = FList[static_cast<size_t>(CurIndex)];
    FList.erase(FList.begin() + CurIndex);
    FList.insert(FList.begin() + NewIndex, item);
}

// Every null entry goes without notification; nulls were never announced anyway.
void TList::Pack() { FList.erase(std::remove(FList.begin(), FList.end(), nullptr), FList.end()); }

void TList::Sort(const TListSortCompare& Compare) {
    // A stable sort: items that Compare reports as equal keep their order. Compare returns
    // negative, zero or positive.
    std::stable_sort(FList.begin(), FList.end(), [&](void* a, void* b) { return Compare(a, b) < 0; });
}

// Goes through Items, so First and Last on an empty list raise the index error.
void* TList::First() const { return Items(0); }

void* TList::Last() const { return Items(Count() - 1); }

TList* TList::Expand() {
    // Grows only when full: capacity 4 becomes 16, and 8 or 16 doubles to 16 or 32.
    if (FList.size() == FList.capacity()) FList.reserve(FList.capacity() < 8 ? 16 : FList.capacity() * 2);
    return this;
}

void TList::SetCount(int NewCount) {
    if (NewCount < 0) Error(SListCountError, NewCount);
    // Growing pads with nulls without notification; shrinking deletes from the end, so each
    // non-null item that goes is notified.
    if (NewCount > Count())
        FList.resize(static_cast<size_t>(NewCount), nullptr);
    else
        while (Count() > NewCount) Delete(Count() - 1);
}

void TList::SetCapacity(int NewCapacity) {
    if (NewCapacity < Count()) Error(SListCapacityError, NewCapacity);
    // A request at or below the current capacity only calls shrink_to_fit, so the resulting
    // capacity is the vector's choice, not NewCapacity.
    if (NewCapacity > Capacity())
        FList.reserve(static_cast<size_t>(NewCapacity));
    else
        FList.shrink_to_fit();
}

void* TList::Items(int Index) const {
    CheckIndex(Index);
    return FList[static_cast<size_t>(Index)];
}

void TList::SetItems(int Index, void* Item) {
    CheckIndex(Index);
    void* old = FList[static_cast<size_t>(Index)];
    // Storing the same pointer again does nothing. Otherwise the old item is reported as deleted
    // before the new one is reported as added.
    if (old == Item) return;
    FList[static_cast<size_t>(Index)] = Item;
    if (old) Notify(old, lnDeleted);
    if (Item) Notify(Item, lnAdded);
}

// ---------------------------------------------------------------------------------------------
// TStrings

namespace {

// Runs a change of many items as one update; the update ends however the change ends.
template <class T, class F>
void WhileUpdating(T& target, F&& change) {
    // The update is opened before the change runs and closed by the finally part.
    target.BeginUpdate();
    TryFinally(std::forward<F>(change), [&] { target.EndUpdate(); });
}

}  // namespace

void TStrings::Error(const char* Msg, int Data) const { throw EStringListError(Format(Msg, {Data})); }

// The base order ignores case; TStringList can make it case-sensitive.
int TStrings::CompareStrings(const AnsiString& S1, const AnsiString& S2) const { return AnsiCompareText(S1, S2); }

int TStrings::Add(const AnsiString& S) {
    // Appends through Insert at Count; a sorted TStringList overrides Add.
    int result = Count();
    Insert(result, S);
    return result;
}

int TStrings::AddObject(const AnsiString& S, TObject* AObject) {
    // The index comes back from Add because a sorted list may place the string anywhere.
    int result = Add(S);
    PutObject(result, AObject);
    return result;
}

void TStrings::AddStrings(TStrings* Strings) {
    WhileUpdating(*this, [&] {
        // Strings and objects are copied in one update, so a string list raises one change pair
        // for the whole batch.
        for (int i = 0; i < Strings->Count(); ++i) AddObject(Strings->Strings(i), Strings->Objects(i));
    });
}

void TStrings::InsertObject(int Index, const AnsiString& S, TObject* AObject) {
    Insert(Index, S);
    PutObject(Index, AObject);
}

// The base Put deletes and reinserts the line, keeping its object.
void TStrings::Put(int Index, const AnsiString& S) {
    TObject* obj = GetObject(Index);
    Delete(Index);
    InsertObject(Index, S, obj);
}

void TStrings::Exchange(int Index1, int Index2) {
    // Swaps through Put and PutObject inside one update.
    WhileUpdating(*this, [&] {
        AnsiString s = Strings(Index1);
        TObject* o = Objects(Index1);
        Put(Index1, Strings(Index2));
        PutObject(Index1, Objects(Index2));
        Put(Index2, s);
        PutObject(Index2, o);
    });
}

void TStrings::Move(int CurIndex, int NewIndex) {
    if (CurIndex == NewIndex) return;
    // Only NewIndex is checked here; the Get of CurIndex checks the other.
    if (NewIndex < 0 || NewIndex >= Count()) Error(SListIndexError, NewIndex);
    WhileUpdating(*this, [&] {
        AnsiString s = Get(CurIndex);
        TObject* o = GetObject(CurIndex);
        // The copy goes in before the original goes out: a list that refuses the insert (a sorted
        // one) must not lose the line.
        if (NewIndex > CurIndex) {
            // For [a,b,c], Move(0,2) inserts a at 3, giving [a,b,c,a], then deletes index 0,
            // giving [b,c,a].
            InsertObject(NewIndex + 1, s, o);
            Delete(CurIndex);
        } else {
            // For [a,b,c], Move(2,0) inserts c at 0, giving [c,a,b,c], then deletes the shifted
            // original at 3, giving [c,a,b].
            InsertObject(NewIndex, s, o);
            Delete(CurIndex + 1);
        }
    });
}

int TStrings::IndexOf(const AnsiString& S) const {
    // Linear search using the list's own comparison, so case handling follows CompareStrings.
    for (int i = 0; i < Count(); ++i)
        if (CompareStrings(Get(i), S) == 0) return i;
    return -1;
}

AnsiString TStrings::ExtractName(const AnsiString& S) const {
    // The name is the text before the first separator. If the separator is '=', "a=b=c" has the
    // name "a"; a line with no separator has no name.
    auto p = S.find(FNameValueSeparator);
    return p == AnsiString::npos ? AnsiString{} : S.substr(0, p);
}

int TStrings::IndexOfName(const AnsiString& Name) const {
    for (int i = 0; i < Count(); ++i) {
        AnsiString s = Get(i);
        auto p = s.find(FNameValueSeparator);
        // Lines without a separator never match; names are compared with the list's comparison.
        if (p != AnsiString::npos && CompareStrings(s.substr(0, p), Name) == 0) return i;
    }
    return -1;
}

int TStrings::IndexOfObject(TObject* AObject) const {
    // Matches by pointer identity.
    for (int i = 0; i < Count(); ++i)
        if (GetObject(i) == AObject) return i;
    return -1;
}

bool TStrings::Equals(TStrings* Strings) const {
    if (Count() != Strings->Count()) return false;
    for (int i = 0; i < Count(); ++i)
        if (Get(i) != Strings->Get(i)) return false;
    return true;
}

AnsiString TStrings::Names(int Index) const { return ExtractName(Get(Index)); }

AnsiString TStrings::Values(const AnsiString& Name) const {
    int i = IndexOfName(Name);
    // A missing name and an empty value both give an empty string.
    return i >= 0 ? ValueFromIndex(i) : AnsiString{};
}

void TStrings::SetValues(const AnsiString& Name, const AnsiString& Value) {
    int i = IndexOfName(Name);
    // A non-empty value replaces the line or appends a new one; an empty value deletes the entry
    // if there is one.
    if (!Value.empty()) {
        // A new entry is added whole: a sorted list refuses Put, which would leave an empty line.
        if (i < 0)
            Add(Name + FNameValueSeparator + Value);
        else
            Put(i, Name + FNameValueSeparator + Value);
    } else if (i >= 0) {
        Delete(i);
    }
}

AnsiString TStrings::ValueFromIndex(int Index) const {
    AnsiString s = Get(Index);
    auto p = s.find(FNameValueSeparator);
    // Everything after the first separator, so with '=' the line "a=b=c" gives "b=c".
    return p == AnsiString::npos ? AnsiString{} : s.substr(p + 1);
}

void TStrings::SetValueFromIndex(int Index, const AnsiString& Value) {
    // A negative index with a value appends an empty line first and then fills it in.
    if (!Value.empty()) {
        if (Index < 0) Index = Add({});
        Put(Index, Names(Index) + FNameValueSeparator + Value);
    } else if (Index >= 0) {
        Delete(Index);
    }
}

AnsiString TStrings::Text() const {
    AnsiString result;
    for (int i = 0; i < Count(); ++i) {
        result += Get(i);
        // Every line, the last included, ends with CRLF; an empty list gives an empty string.
        result += "\r\n";
    }
    return result;
}

// Breaks on CR, LF or CRLF: "a\r\nb\nc" gives a, b, c, and "a\n\nb" gives a, "", b. A final break
// adds no empty line, and LF followed by CR counts as two breaks.
void TStrings::SetText(const AnsiString& Value) {
    WhileUpdating(*this, [&] {
        Clear();
        size_t p = 0, n = Value.size();
        while (p < n) {
            size_t start = p;
            while (p < n && Value[p] != '\r' && Value[p] != '\n') ++p;
            Add(Value.substr(start, p - start));
            if (p < n && Value[p] == '\r') ++p;
            if (p < n && Value[p] == '\n') ++p;
        }
    });
}

// Always uses ',' and '"', whatever the list's own delimiter and quote are.
AnsiString TStrings::CommaText() const { return JoinDelimited(',', '"'); }

void TStrings::SetCommaText(const AnsiString& Value) {
    char delimiter = FDelimiter, quote = FQuoteChar;
    // SetDelimitedText reads the fields, so they are swapped for the call and restored afterwards
    // even if it throws.
    FDelimiter = ',';
    FQuoteChar = '"';
    TryFinally([&] { SetDelimitedText(Value); },
               [&] {
                   FDelimiter = delimiter;
                   FQuoteChar = quote;
               });
}

namespace {

// Any byte up to space counts as blank, NUL and control characters included; the unsigned cast
// keeps bytes from 0x80 up out of that range.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Wraps the string in quotes and doubles each quote inside: with '"', a"b becomes "a""b".
AnsiString QuotedStr(const AnsiString& s, char quote) {
    AnsiString r(1, quote);
    for (char c : s) {
        r += c;
        if (c == quote) r += c;
    }
    r += quote;
    return r;
}

}  // namespace

AnsiString TStrings::DelimitedText() const { return JoinDelimited(FDelimiter, FQuoteChar); }

AnsiString TStrings::JoinDelimited(char Delimiter, char Quote) const {
    int count = Count();
    // A single empty line is written as two quotes, so parsing it back gives one empty item rather
    // than none. An empty list gives "".
    if (count == 1 && Get(0).empty()) return AnsiString(2, Quote);
    AnsiString result;
    for (int i = 0; i < count; ++i) {
        AnsiString s = Get(i);
        // An item is quoted when it holds a blank other than NUL, the quote or the delimiter. ["a
        // b", "c"] with ',' and '"' gives "a b",c, while ["", "x"] gives ,x.
        bool quote = std::any_of(s.begin(), s.end(),
                                 [&](char c) { return (IsBlank(c) && c != '\0') || c == Quote || c == Delimiter; });
        if (i > 0) result += Delimiter;
        result += quote ? QuotedStr(s, Quote) : s;
    }
    return result;
}

// Unquoted items end at a blank or a delimiter, so blanks separate items too. With ',' and '"',
// a,"b ""c""",,d gives a, b "c", an empty item, and d.
void TStrings::SetDelimitedText(const AnsiString& Value) {
    WhileUpdating(*this, [&] {
        Clear();
        size_t p = 0, n = Value.size();
        auto skipBlanks = [&] {
            while (p < n && IsBlank(Value[p])) ++p;
        };
        skipBlanks();
        while (p < n) {
            AnsiString s;
            if (Value[p] == FQuoteChar) {
                ++p;
                // A quote that is never closed takes the rest of the text as the item.
                while (p < n) {
                    if (Value[p] == FQuoteChar) {
                        if (p + 1 < n && Value[p + 1] == FQuoteChar) {
                            s += FQuoteChar;
                            p += 2;
                            continue;
                        }
                        ++p;
                        break;
                    }
                    s += Value[p++];
                }
            } else {
                size_t start = p;
                while (p < n && !IsBlank(Value[p]) && Value[p] != FDelimiter) ++p;
                s = Value.substr(start, p - start);
            }
            Add(s);
            skipBlanks();
            if (p < n && Value[p] == FDelimiter) {
                // A delimiter at the very end stands for one more, empty, item.
                if (p + 1 == n) Add({});
                ++p;
                skipBlanks();
            }
        }
    });
}

void TStrings::BeginUpdate() {
    // The state change runs before the count goes up, so TStringList's Changing still sees a zero
    // count and fires OnChanging once for the outermost update.
    if (FUpdateCount == 0) SetUpdateState(true);
    ++FUpdateCount;
}

void TStrings::EndUpdate() {
    // An unmatched EndUpdate is ignored. The count drops before the state change, so Changed sees
    // zero and fires OnChange.
    if (FUpdateCount <= 0) return;
    --FUpdateCount;
    if (FUpdateCount == 0) SetUpdateState(false);
}

void TStrings::LoadFromFile(const AnsiString& FileName) {
    // Opened for reading while other writers are refused; the stream closes when it goes out of
    // scope.
    TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&stream);
}

void TStrings::SaveToFile(const AnsiString& FileName) {
    TFileStream stream(FileName, fmCreate);
    SaveToStream(&stream);
}

void TStrings::LoadFromStream(TStream* Stream) {
    // Reads from the current position to the end of the stream.
    int64_t size = Stream->Size() - Stream->Position();
    AnsiString text;
    if (size > 0) {
        text.resize(static_cast<size_t>(size));
        Stream->ReadBuffer(text.data(), size);
    }
    // Text files: a byte-order mark decides; without one, valid UTF-8 is UTF-8 and any other text
    // the single-byte code page.
    if (text.size() >= 2 && static_cast<uint8_t>(text[0]) == 0xFF && static_cast<uint8_t>(text[1]) == 0xFE) {
        // UTF-16 with an FF FE mark. An odd trailing byte is dropped: 7 bytes give (7 - 2) / 2 = 2
        // code units.
        std::u16string wide((text.size() - 2) / 2, u'\0');
        std::memcpy(wide.data(), text.data() + 2, wide.size() * 2);
        text = WideToAnsi(wide);
    } else if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        text = UTF8ToAnsi(std::string_view(text).substr(3));
    } else if (IsUTF8Text(text)) {
        text = UTF8ToAnsi(text);
    }
    SetText(text);
}

void TStrings::SaveToStream(TStream* Stream) {
    // The text is written with CRLF breaks and no byte-order mark.
    AnsiString text = Text();
    Stream->WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

void TStrings::Assign(TPersistent* Source) {
    // Copies the separator, quote and delimiter settings, then the strings and objects. Assigning
    // a list to itself does nothing.
    if (auto* src = dynamic_cast<TStrings*>(Source)) {
        if (src == this) return;
        WhileUpdating(*this, [&] {
            Clear();
            FNameValueSeparator = src->FNameValueSeparator;
            FQuoteChar = src->FQuoteChar;
            FDelimiter = src->FDelimiter;
            AddStrings(src);
        });
        return;
    }
    TPersistent::Assign(Source);
}

void TStrings::AssignTo(TPersistent* Dest) {
    // A string-list destination is filled through its own Assign.
    if (auto* dst = dynamic_cast<TStrings*>(Dest)) {
        dst->Assign(this);
        return;
    }
    TPersistent::AssignTo(Dest);
}

// ---------------------------------------------------------------------------------------------
// TStringList

TStringList::~TStringList() {
    OnChange = nullptr;
    OnChanging = nullptr;
}

void TStringList::CheckIndex(int Index) const {
    if (Index < 0 || Index >= Count()) Error(SListIndexError, Index);
}

void TStringList::Changed() {
    // Change events fire only outside an update; the update's close fires one for the whole batch.
    if (UpdateCount() == 0 && OnChange) OnChange(this);
}

void TStringList::Changing() {
    if (UpdateCount() == 0 && OnChanging) OnChanging(this);
}

void TStringList::SetUpdateState(bool Updating) {
    // Opening the outermost update raises OnChanging, and closing it raises OnChange.
    if (Updating)
        Changing();
    else
        Changed();
}

int TStringList::CompareStrings(const AnsiString& S1, const AnsiString& S2) const {
    return FCaseSensitive ? AnsiCompareStr(S1, S2) : AnsiCompareText(S1, S2);
}

int TStringList::Add(const AnsiString& S) { return AddObject(S, nullptr); }

int TStringList::AddObject(const AnsiString& S, TObject* AObject) {
    int result;
    // Unsorted lists append. Sorted lists insert at the position Find reports.
    if (!FSorted) {
        result = Count();
    } else if (Find(S, result)) {
        // dupIgnore returns the existing index without adding. dupAccept inserts before the first
        // equal entry: adding "b" to ["a","b"] puts it at 1.
        switch (FDuplicates) {
            case dupIgnore: return result;
            case dupError: throw EStringListError(SDuplicateString);
            case dupAccept: break;
        }
    }
    InsertItem(result, S, AObject);
    return result;
}

// Inserts the item without checking the sorted state; callers choose a valid index.
void TStringList::InsertItem(int Index, const AnsiString& S, TObject* AObject) {
    Changing();
    FList.insert(FList.begin() + Index, TStringItem{S, AObject});
    Changed();
}

void TStringList::Insert(int Index, const AnsiString& S) {
    // An explicit position could break the order of a sorted list, so Insert is refused there.
    if (FSorted) throw EStringListError(SSortedListError);
    if (Index < 0 || Index > Count()) Error(SListIndexError, Index);
    InsertItem(Index, S, nullptr);
}

void TStringList::Delete(int Index) {
    CheckIndex(Index);
    Changing();
    FList.erase(FList.begin() + Index);
    Changed();
}

void TStringList::Clear() {
    if (FList.empty()) return;
    Changing();
    FList.clear();
    FList.shrink_to_fit();
    Changed();
}

void TStringList::Exchange(int Index1, int Index2) {
    CheckIndex(Index1);
    CheckIndex(Index2);
    Changing();
    std::swap(FList[static_cast<size_t>(Index1)], FList[static_cast<size_t>(Index2)]);
    Changed();
}

// A lower-bound binary search that assumes the list is ordered by this CompareStrings. In
// ["apple","cherry"], looking for "banana" sets Index to 1 and returns false.
bool TStringList::Find(const AnsiString& S, int& Index) const {
    // The first position whose string is not less than S.
    int lo = 0, hi = Count();
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        if (CompareStrings(FList[static_cast<size_t>(mid)].FString, S) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    Index = lo;
    return lo < Count() && CompareStrings(FList[static_cast<size_t>(lo)].FString, S) == 0;
}

int TStringList::IndexOf(const AnsiString& S) const {
    // Binary search is used only while the list is sorted.
    if (!FSorted) return TStrings::IndexOf(S);
    int i;
    return Find(S, i) ? i : -1;
}

void TStringList::Sort() {
    // A collation key a line orders the list with one key per line instead of a collation per
    // comparison; the order is the same. A derived list may compare otherwise.
    if (typeid(*this) == typeid(TStringList) && FList.size() > 2) {
        Changing();
        std::vector<std::pair<std::string, size_t>> keys(FList.size());
        // Each line's key is caseless when the list is not case-sensitive. The keys compare as
        // plain bytes, and the stable sort keeps lines with equal keys in order.
        for (size_t i = 0; i < FList.size(); ++i) keys[i] = {AnsiSortKey(FList[i].FString, !FCaseSensitive), i};
        std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<TStringItem> sorted;
        sorted.reserve(FList.size());
        for (const auto& k : keys) sorted.push_back(std::move(FList[k.second]));
        FList = std::move(sorted);
        Changed();
        return;
    }
    // Other lists sort with the virtual CompareStrings.
    CustomSort([](TStringList* list, int a, int b) {
        return list->CompareStrings(list->FList[static_cast<size_t>(a)].FString,
                                    list->FList[static_cast<size_t>(b)].FString);
    });
}

void TStringList::CustomSort(const TStringListSortCompare& Compare) {
    if (FList.size() < 2) return;
    Changing();
    // The comparison takes indexes into the list, so sort a permutation and apply it after.
    std::vector<int> order(FList.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    // The items stay in place while the index permutation is sorted, so the comparison always
    // reads the original positions.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return Compare(this, a, b) < 0; });
    std::vector<TStringItem> sorted;
    sorted.reserve(FList.size());
    for (int i : order) sorted.push_back(std::move(FList[static_cast<size_t>(i)]));
    FList = std::move(sorted);
    Changed();
}

void TStringList::SetSorted(bool Value) {
    if (FSorted == Value) return;
    // Sorting happens before the flag is set; turning sorting off keeps the current order.
    if (Value) Sort();
    FSorted = Value;
}

void TStringList::SetCaseSensitive(bool Value) {
    if (FCaseSensitive == Value) return;
    FCaseSensitive = Value;
    // A sorted list is re-sorted under the new case rule, so that Find stays valid.
    if (FSorted) Sort();
}

void TStringList::SetCapacity(int NewCapacity) {
    if (NewCapacity < Count()) Error(SListCapacityError, NewCapacity);
    // Reserving only grows the vector; a smaller request does not shrink it.
    FList.reserve(static_cast<size_t>(NewCapacity));
}

AnsiString TStringList::Get(int Index) const {
    CheckIndex(Index);
    return FList[static_cast<size_t>(Index)].FString;
}

void TStringList::Put(int Index, const AnsiString& S) {
    // Changing a string in place could break a sorted order, so Put is refused on sorted lists.
    if (FSorted) throw EStringListError(SSortedListError);
    CheckIndex(Index);
    Changing();
    FList[static_cast<size_t>(Index)].FString = S;
    Changed();
}

TObject* TStringList::GetObject(int Index) const {
    CheckIndex(Index);
    return FList[static_cast<size_t>(Index)].FObject;
}

// Allowed on sorted lists, because the order depends only on the strings.
void TStringList::PutObject(int Index, TObject* AObject) {
    CheckIndex(Index);
    Changing();
    FList[static_cast<size_t>(Index)].FObject = AObject;
    Changed();
}

// ---------------------------------------------------------------------------------------------
// TCollectionItem, TCollection

TCollectionItem* TCollectionItemClass::Create(TCollection* /*Collection*/) const { AbstractError(); }

TCollectionItem::TCollectionItem(TCollection* Collection) {
    if (Collection) {
        // The item is inserted into the collection, and gets its ID, at once; the class check,
        // cnAdded and Changed wait for AfterConstruction.
        Collection->InsertItem(this);
        FAddPending = true;
    }
}

void TCollectionItem::AfterConstruction() {
    TPersistent::AfterConstruction();
    if (FAddPending && FCollection) {
        // The item's class must derive from the collection's item class; otherwise EListError is
        // raised.
        if (!InheritsFrom(&FCollection->ItemClass())) TList::Error(SInvalidProperty, 0);
        FAddPending = false;
        FCollection->Notify(this, cnAdded);
        // Announced only now, so Notify overrides see a fully built item.
        FCollection->Changed();
    }
    FAddPending = false;
}

void TCollectionItem::BeforeDestruction() {
    // The collection hears of the removal while the item is still whole.
    SetCollection(nullptr);
    TPersistent::BeforeDestruction();
}

TCollectionItem::~TCollectionItem() {
    // The path for a plain delete.
    if (FCollection) FCollection->RemoveItem(this);
}

void TCollectionItem::SetCollection(TCollection* Value) {
    if (FCollection == Value) return;
    // The class is checked before the item leaves its old collection, so a refused move leaves it
    // where it was.
    if (Value && !InheritsFrom(&Value->ItemClass())) TList::Error(SInvalidProperty, 0);
    if (FCollection) FCollection->RemoveItem(this);
    if (Value) {
        // InsertItem hands out the next ID of the new collection, so a moved item gets a new ID.
        Value->InsertItem(this);
        FAddPending = false;
        Value->Notify(this, cnAdded);
        Value->Changed();
    }
}

// -1 when the item has no collection.
int TCollectionItem::Index() const { return FCollection ? FCollection->IndexOf(this) : -1; }

void TCollectionItem::SetIndex(int Value) {
    int cur = Index();
    if (cur >= 0 && cur != Value) {
        // Every other item's index may shift, so the change is reported for the whole collection.
        // An out-of-range Value raises an error from MoveItem.
        FCollection->MoveItem(cur, Value);
        Changed(true);
    }
}

AnsiString TCollectionItem::DisplayName() const { return ClassName(); }

TPersistent* TCollectionItem::GetOwner() { return FCollection; }

AnsiString TCollectionItem::GetNamePath() {
    if (!FCollection) return ClassName();
    // If the collection's path is "X.Items", the third item's path is "X.Items[2]".
    return FCollection->GetNamePath() + "[" + std::to_string(Index()) + "]";
}

void TCollectionItem::Changed(bool AllItems) {
    // Nothing is reported while the collection is updating; EndUpdate then reports the whole
    // collection. A null argument means all items.
    if (FCollection && FCollection->FUpdateCount == 0) FCollection->Update(AllItems ? nullptr : this);
}

// Keeps a pointer to the class reference, not a copy.
TCollection::TCollection(const TCollectionItemClass& ItemClass) : FItemClass(&ItemClass) {}

TCollection::~TCollection() {
    // No notifications from here: overrides of Notify and Update are already gone.
    FDestroying = true;
    while (!FItems.empty()) {
        TCollectionItem* item = FItems.back();
        FItems.pop_back();
        // The back-pointer is cleared before Free, so the item's BeforeDestruction and destructor
        // do not call back into RemoveItem.
        item->FCollection = nullptr;
        TObject::Free(item);
    }
}

// The item class's factory builds the item, whose constructor appends it to this collection.
TCollectionItem* TCollection::Add() { return FItemClass->Create(this); }

TCollectionItem* TCollection::Insert(int Index) {
    // The new item is held in TOwnedPtr while it is moved, then released to the caller.
    TOwnedPtr<TCollectionItem> item = Adopt(Add());
    item->SetIndex(Index);
    return item.release();
}

void TCollection::Delete(int Index) {
    TCollectionItem* item = Items(Index);
    // Notify sees cnDeleting here and then cnExtracting, when the item's destruction removes it.
    Notify(item, cnDeleting);
    TObject::Free(item);
}

void TCollection::Clear() {
    if (FItems.empty()) return;
    // Each Free removes the item from FItems through BeforeDestruction, which is what ends the
    // loop. The per-item Changed calls are muted until EndUpdate calls it once.
    WhileUpdating(*this, [&] {
        while (!FItems.empty()) TObject::Free(FItems.back());
    });
}

TCollectionItem* TCollection::Items(int Index) const {
    if (Index < 0 || Index >= Count()) TList::Error(SListIndexError, Index);
    return FItems[static_cast<size_t>(Index)];
}

int TCollection::IndexOf(const TCollectionItem* Item) const {
    auto it = std::find(FItems.begin(), FItems.end(), Item);
    return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

TCollectionItem* TCollection::FindItemID(int ID) const {
    // IDs are handed out in increasing order and not reused, so at most one item matches.
    for (TCollectionItem* item : FItems)
        if (item->FID == ID) return item;
    return nullptr;
}

// Only counts; unlike TStrings, opening an update raises no event.
void TCollection::BeginUpdate() { ++FUpdateCount; }

void TCollection::EndUpdate() {
    if (FUpdateCount <= 0) return;
    --FUpdateCount;
    // Called on every close, but Changed acts only once the count is back to zero.
    Changed();
}

void TCollection::Changed() {
    // Passes null, meaning the whole collection changed.
    if (FUpdateCount == 0 && !FDestroying) Update(nullptr);
}

void TCollection::Assign(TPersistent* Source) {
    if (auto* src = dynamic_cast<TCollection*>(Source)) {
        if (src == this) return;
        WhileUpdating(*this, [&] {
            Clear();
            // Builds one new item per source item, each copying its source through the item's
            // Assign.
            for (TCollectionItem* item : src->FItems) Add()->Assign(item);
        });
        return;
    }
    TPersistent::Assign(Source);
}

AnsiString TCollection::GetNamePath() {
    TPersistent* owner = GetOwner();
    if (!owner) return ClassName();
    AnsiString path = owner->GetNamePath();
    // With an owner path "Form1", the result is "Form1.Items".
    return path.empty() ? AnsiString(ClassName()) : path + ".Items";
}

void TCollection::InsertItem(TCollectionItem* Item) {
    FItems.push_back(Item);
    Item->FCollection = this;
    // Each insertion takes the next ID from the counter.
    Item->FID = FNextID++;
}

void TCollection::RemoveItem(TCollectionItem* Item) {
    // cnExtracting is skipped while the collection is being destroyed and for an item that was
    // never announced.
    if (!FDestroying && !Item->FAddPending) Notify(Item, cnExtracting);
    Item->FAddPending = false;
    FItems.erase(std::remove(FItems.begin(), FItems.end(), Item), FItems.end());
    Item->FCollection = nullptr;
    Changed();
}

void TCollection::MoveItem(int CurIndex, int NewIndex) {
    // Only NewIndex is checked. The erase comes before the insert, so NewIndex is the item's final
    // position.
    if (NewIndex < 0 || NewIndex >= Count()) TList::Error(SListIndexError, NewIndex);
    TCollectionItem* item = FItems[static_cast<size_t>(CurIndex)];
    FItems.erase(FItems.begin() + CurIndex);
    FItems.insert(FItems.begin() + NewIndex, item);
}

}  // namespace rtl
