// The field-type registry, the connection's option objects and the published mapping rules.
#include <string>

#include "data/access/DBAccess_Common.h"
#include "data/store/DAConsts.h"
#include "framework/rtl/SysUtils.h"
#include "framework/rtl/Text.h"

namespace daccess {

using namespace store;

// ---------------------------------------------------------------------------------------------
// Field-type registry

TFieldTypeInfos::TFieldTypeInfos() {
    // Each row names a supported field type and says whether a mapping rule may give it a length
    // (Length) and a scale (Scale).
    struct Entry {
        db::TFieldType Type;
        const char* Name;
        bool Length;
        bool Scale;
    };
    // The order here is the order Items(Index) returns. BCD and FMTBCD allow both length and
    // scale, the string and byte types allow length only, and the rest allow neither. If a type
    // were listed twice, FindTypeInfo would return the first row.
    static constexpr Entry entries[] = {
        {db::ftBoolean, "Boolean", false, false},
        {db::ftSmallint, "Smallint", false, false},
        {db::ftWord, "Word", false, false},
        {db::ftInteger, "Integer", false, false},
        {db::ftLargeint, "Largeint", false, false},
        {db::ftFloat, "Float", false, false},
        {db::ftCurrency, "Currency", false, false},
        {db::ftBCD, "BCD", true, true},
        {db::ftFMTBcd, "FMTBCD", true, true},
        {db::ftDate, "Date", false, false},
        {db::ftTime, "Time", false, false},
        {db::ftDateTime, "DateTime", false, false},
        {db::ftTimeStamp, "TimeStamp", false, false},
        {db::ftString, "String", true, false},
        {db::ftWideString, "WideString", true, false},
        {db::ftMemo, "Memo", false, false},
        {db::ftWideMemo, "WideMemo", false, false},
        {db::ftBytes, "Bytes", true, false},
        {db::ftVarBytes, "VarBytes", true, false},
        {db::ftGuid, "Guid", false, false},
    };
    // The table size is known, so reserving first means the vector never reallocates while the
    // owned infos are appended.
    FItems.reserve(std::size(entries));
    for (const Entry& e : entries)
        FItems.emplace_back(rtl::Create<TFieldTypeInfo>(e.Type, AnsiString(e.Name), e.Length, e.Scale));
}

TFieldTypeInfos::~TFieldTypeInfos() = default;

// Valid indexes are 0 to Count()-1. Any other index goes to TList::Error with the index in the
// message before the vector is touched.
TFieldTypeInfo* TFieldTypeInfos::Items(int Index) const {
    if (Index < 0 || Index >= Count()) rtl::TList::Error("List index out of bounds (%d)", Index);
    return FItems[static_cast<size_t>(Index)].get();
}

// Linear search over the registry in table order. It returns the first match, or nullptr when the
// type is not registered, so callers must test the result.
TFieldTypeInfo* TFieldTypeInfos::FindTypeInfo(db::TFieldType FieldType) const {
    for (const auto& info : FItems)
        if (info->FieldType == FieldType) return info.get();
    return nullptr;
}

// Here -1 means "not given" for length and scale. Checks run in order: unknown type, unregistered
// type, length, then scale. For example, ftInteger with length 10 fails on length, ftString with
// length 10 and scale -1 passes, and ftString with scale 2 fails on scale.
void TFieldTypeInfos::CheckTypeInfo(db::TFieldType FieldType, int32_t FieldLength, int32_t FieldScale) const {
    if (FieldType == db::ftUnknown) throw EInvalidFieldTypeMapping(SFieldTypeNotDefined);
    const TFieldTypeInfo* info = FindTypeInfo(FieldType);
    if (!info)
        throw EInvalidFieldTypeMapping(
            rtl::Format(SUnsupportedFieldType, {std::to_string(static_cast<int>(FieldType))}));
    if (!info->LengthAllowed && FieldLength != -1)
        throw EInvalidFieldTypeMapping(rtl::Format(SFieldTypeLengthNotAllowed, {info->Name}));
    if (!info->ScaleAllowed && FieldScale != -1)
        throw EInvalidFieldTypeMapping(rtl::Format(SFieldTypeScaleNotAllowed, {info->Name}));
}

// A function-local static, so the registry is built on the first call and every later call shares
// that one instance through GetFieldTypeInfos.
TFieldTypeInfos& FieldTypeInfos() {
    static const rtl::TOwnedPtr<TFieldTypeInfos> instance(rtl::Create<TFieldTypeInfos>());
    return *instance;
}

// Same lazy singleton pattern: the map is built on first use and shared by all callers.
const TDAFieldTypeMap& TDAFieldTypeMap::Instance() {
    static const TDAFieldTypeMap instance;
    return instance;
}

// ---------------------------------------------------------------------------------------------
// Connection options

IDAConnectionLink* TDAConnectionOptions::Link() const { return dynamic_cast<IDAConnectionLink*>(FOwner); }

// Returns at once when nothing changes. The linked connection is disconnected before the flag
// flips, so it is not left connected under the old mode. The new value is then passed to the
// connection's property.
void TDAConnectionOptions::SetDisconnectedMode(bool Value) {
    if (Value == FDisconnectedMode) return;
    IDAConnectionLink* link = Link();
    if (link) link->LinkDisconnect();
    FDisconnectedMode = Value;
    if (link) link->LinkSetIConnectionProp(prDisconnectedMode, rtl::Variant(Value));
}

// The property is pushed only on a real change, and the sort type is sent as int32_t.
void TDAConnectionOptions::SetDefaultSortType(store::TSortType Value) {
    if (Value == FDefaultSortType) return;
    FDefaultSortType = Value;
    if (IDAConnectionLink* link = Link())
        link->LinkSetIConnectionProp(prDefaultSortType, rtl::Variant(static_cast<int32_t>(Value)));
}

// There is no equality check here, so every call pushes the value to the connection, even when it
// is the same.
void TDAConnectionOptions::SetEnableBCD(bool Value) {
    FEnableBCD = Value;
    if (IDAConnectionLink* link = Link()) link->LinkSetIConnectionProp(prEnableBCD, rtl::Variant(Value));
}

void TDAConnectionOptions::SetEnableFMTBCD(bool Value) {
    FEnableFMTBCD = Value;
    if (IDAConnectionLink* link = Link()) link->LinkSetIConnectionProp(prEnableFMTBCD, rtl::Variant(Value));
}

// Destinations that are not connection options fall back to the base class. Disconnected mode and
// both BCD flags go through their setters, so the destination's connection is told, and is
// disconnected if the mode differs. KeepDesignConnected and LocalFailover are written directly and
// notify nothing.
void TDAConnectionOptions::AssignTo(rtl::TPersistent* Dest) {
    auto* dest = dynamic_cast<TDAConnectionOptions*>(Dest);
    if (!dest) {
        TPersistent::AssignTo(Dest);
        return;
    }
    dest->FKeepDesignConnected = FKeepDesignConnected;
    dest->SetDisconnectedMode(FDisconnectedMode);
    dest->FLocalFailover = FLocalFailover;
    dest->SetEnableBCD(FEnableBCD);
    dest->SetEnableFMTBCD(FEnableFMTBCD);
}

// A plain field copy: pooling options have no link, so nothing is notified.
void TPoolingOptions::AssignTo(rtl::TPersistent* Dest) {
    auto* dest = dynamic_cast<TPoolingOptions*>(Dest);
    if (!dest) {
        TPersistent::AssignTo(Dest);
        return;
    }
    dest->FMaxPoolSize = FMaxPoolSize;
    dest->FMinPoolSize = FMinPoolSize;
    dest->FConnectionLifetime = FConnectionLifetime;
    dest->FValidate = FValidate;
}

// ---------------------------------------------------------------------------------------------
// Published mapping rules

TDAMapRules* TDAMapRule::Rules() const { return dynamic_cast<TDAMapRules*>(Collection()); }

// Every setter below calls the base setter and then Changed(false). This reaches the collection's
// Update, which for TDAMapRules closes the owner, so an edited rule never stays in effect on an
// open owner.
void TDAMapRule::SetFieldName(const AnsiString& Value) {
    TMapRule::SetFieldName(Value);
    Changed(false);
}
void TDAMapRule::SetDBType(uint16_t Value) {
    TMapRule::SetDBType(Value);
    Changed(false);
}
void TDAMapRule::SetDBLengthMin(int32_t Value) {
    TMapRule::SetDBLengthMin(Value);
    Changed(false);
}
void TDAMapRule::SetDBLengthMax(int32_t Value) {
    TMapRule::SetDBLengthMax(Value);
    Changed(false);
}
void TDAMapRule::SetDBScaleMin(int32_t Value) {
    TMapRule::SetDBScaleMin(Value);
    Changed(false);
}
void TDAMapRule::SetDBScaleMax(int32_t Value) {
    TMapRule::SetDBScaleMax(Value);
    Changed(false);
}
void TDAMapRule::SetFieldLength(int32_t Value) {
    TMapRule::SetFieldLength(Value);
    Changed(false);
}
void TDAMapRule::SetFieldScale(int32_t Value) {
    TMapRule::SetFieldScale(Value);
    Changed(false);
}
void TDAMapRule::SetIgnoreErrors(bool Value) {
    TMapRule::SetIgnoreErrors(Value);
    Changed(false);
}
// The field type is stored on this class itself, not on TMapRule, so it is written directly before
// the change is signalled.
void TDAMapRule::SetFieldType(db::TFieldType Value) {
    FFieldType = Value;
    Changed(false);
}

// The base copy runs in both branches. Only a TDAMapRule destination also gets the field type, and
// its rules' owner is then closed, because the destination's mapping has changed.
void TDAMapRule::AssignTo(rtl::TPersistent* Dest) {
    auto* dest = dynamic_cast<TDAMapRule*>(Dest);
    if (!dest) {
        TMapRule::AssignTo(Dest);
        return;
    }
    TMapRule::AssignTo(Dest);
    dest->FFieldType = FFieldType;
    if (TDAMapRules* rules = dest->Rules()) rules->CloseOwner();
}

// The base class cannot turn a field type into a memory data type, so reaching it is an assertion
// failure. The connection and dataset rules answer through their link instead.
store::TMemDataType TDAMapRules::GetFieldType(db::TFieldType /*FieldType*/) {
    rtl::AssertFail(SMustBeOverrided, "DBAccess", __LINE__);
}

TFieldTypeInfos& TDAMapRules::GetFieldTypeInfos() { return FieldTypeInfos(); }

// Only the field side is checked here; the database-side arguments are unused at this level.
void TDAMapRules::CheckRule(const AnsiString& /*FieldName*/, uint16_t /*DBType*/, int32_t /*DBLengthMin*/,
                            int32_t /*DBLengthMax*/, int32_t /*DBScaleMin*/, int32_t /*DBScaleMax*/,
                            db::TFieldType FieldType, int32_t FieldLength, int32_t FieldScale) {
    GetFieldTypeInfos().CheckTypeInfo(FieldType, FieldLength, FieldScale);
}

// The target is cleared first, so if a rule fails its check, the target holds only the rules
// copied before it. Each field type is translated by GetFieldType into the store's memory data
// type as it is added.
void TDAMapRules::CopyTo(TCRMapRules* Rules) {
    Rules->Clear();
    for (int i = 0; i < Count(); ++i) {
        const TDAMapRule* rule = Items(i);
        // A rule without a valid field side would reach the record set as a type it cannot
        // deliver; the owner refuses it with the rule's own message before it connects or opens.
        CheckRule(rule->FieldName(), rule->DBType(), rule->DBLengthMin(), rule->DBLengthMax(), rule->DBScaleMin(),
                  rule->DBScaleMax(), rule->FieldType(), rule->FieldLength(), rule->FieldScale());
        Rules->AddRule(rule->FieldName(), rule->DBType(), rule->DBLengthMin(), rule->DBLengthMax(), rule->DBScaleMin(),
                       rule->DBScaleMax(), GetFieldType(rule->FieldType()), rule->FieldLength(), rule->FieldScale(),
                       rule->IgnoreErrors());
    }
}

// Any change to an item, or to the whole collection, closes the owner after the base update.
void TDAMapRules::Update(rtl::TCollectionItem* Item) {
    TMapRules::Update(Item);
    CloseOwner();
}

namespace {

// The database side is checked first; an empty FieldName is passed as the last flag. The qualified
// TDAMapRules::CheckRule call skips virtual dispatch. Without it, the overrides that call this
// helper would call themselves without end.
void CheckBothSides(TDAMapRules& rules, const AnsiString& FieldName, uint16_t DBType, int32_t DBLengthMin,
                    int32_t DBLengthMax, int32_t DBScaleMin, int32_t DBScaleMax, db::TFieldType FieldType,
                    int32_t FieldLength, int32_t FieldScale) {
    DBTypeInfos().CheckTypeInfo(DBType, DBLengthMin, DBLengthMax, DBScaleMin, DBScaleMax, FieldName.empty());
    rules.TDAMapRules::CheckRule(FieldName, DBType, DBLengthMin, DBLengthMax, DBScaleMin, DBScaleMax, FieldType,
                                 FieldLength, FieldScale);
}

}  // namespace

IDAConnectionLink* TDAConnectionMapRules::Link() const { return dynamic_cast<IDAConnectionLink*>(FOwner); }

// With a link, the connection's own field type map decides; without one, the call reaches the base
// assertion.
store::TMemDataType TDAConnectionMapRules::GetFieldType(db::TFieldType FieldType) {
    if (IDAConnectionLink* link = Link()) return link->LinkFieldTypeMap().GetDataType(FieldType);
    return TDAMapRules::GetFieldType(FieldType);
}

void TDAConnectionMapRules::CheckRule(const AnsiString& FieldName, uint16_t DBType, int32_t DBLengthMin,
                                      int32_t DBLengthMax, int32_t DBScaleMin, int32_t DBScaleMax,
                                      db::TFieldType FieldType, int32_t FieldLength, int32_t FieldScale) {
    CheckBothSides(*this, FieldName, DBType, DBLengthMin, DBLengthMax, DBScaleMin, DBScaleMax, FieldType, FieldLength,
                   FieldScale);
}

// Connection rules release their owner by disconnecting it, while dataset rules close theirs.
void TDAConnectionMapRules::CloseOwner() {
    if (IDAConnectionLink* link = Link()) link->LinkDisconnect();
}

IDADataSetLink* TDADataSetMapRules::Link() const { return dynamic_cast<IDADataSetLink*>(FOwner); }

store::TMemDataType TDADataSetMapRules::GetFieldType(db::TFieldType FieldType) {
    if (IDADataSetLink* link = Link()) return link->LinkFieldTypeMap().GetDataType(FieldType);
    return TDAMapRules::GetFieldType(FieldType);
}

void TDADataSetMapRules::CheckRule(const AnsiString& FieldName, uint16_t DBType, int32_t DBLengthMin,
                                   int32_t DBLengthMax, int32_t DBScaleMin, int32_t DBScaleMax,
                                   db::TFieldType FieldType, int32_t FieldLength, int32_t FieldScale) {
    CheckBothSides(*this, FieldName, DBType, DBLengthMin, DBLengthMax, DBScaleMin, DBScaleMax, FieldType, FieldLength,
                   FieldScale);
}

void TDADataSetMapRules::CloseOwner() {
    if (IDADataSetLink* link = Link()) link->LinkClose();
}

// ---------------------------------------------------------------------------------------------
// Statement types

TStatementType UpdateKindToStatementType(db::TUpdateKind UpdateKind) {
    // Only the three update kinds have statement types.
    switch (UpdateKind) {
        case db::ukModify: return stUpdate;
        case db::ukInsert: return stInsert;
        case db::ukDelete: return stDelete;
    }
    // Any other update kind falls out of the switch and reaches this assertion.
    rtl::AssertFail(SAssertionFailure, "DBAccess", __LINE__);
}

// Each name is converted to wide and back to ANSI. A parameter is renamed only when the round trip
// changes its name, so names that survive unchanged are left alone.
void ParamNamesToAnsi(db::TParams* Params) {
    for (int i = 0; i < Params->Count(); ++i) {
        db::TParam* param = Params->Items(i);
        const AnsiString name = rtl::WideToAnsi(rtl::AnsiToWide(param->Name()));
        if (name != param->Name()) param->SetName(name);
    }
}

}  // namespace daccess
