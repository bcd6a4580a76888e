/*
 * Supplies the base provider that the universal components ask for class references, option lists
 * and parameter objects. Most class getters raise an abstract error, so a concrete provider
 * supplies them. SetObjectProps routes option lines to an object by testing it against a fixed
 * chain of casts and class names, then applies the matching option list through a set-property
 * callback. Kinds known only by name use handlers kept in a process-wide map behind a mutex.
 * TUniProviders holds provider descriptions built from a fixed table on first use, and each
 * description can hold one live provider instance, all under a recursive lock.
 */
#include "data/components/UniProvider.h"

#include <map>
#include <mutex>

#include "data/access/CRServerEnumerator.h"
#include "data/access/DBAccess_Updater.h"
#include "data/components/UniConsts.h"
#include "framework/rtl/SysUtils.h"
#include "framework/rtl/Text.h"

namespace components {

// =============================================================================================
// Connect-dialog service

TConnectDialogService* TConnectDialogServiceClass::Create() const { rtl::AbstractError(); }

// Any property number that reaches this base method fails an assertion whose message is that
// number as text; nothing is stored.
bool TConnectDialogService::SetProp(int Prop, const Variant& /*Value*/) {
    rtl::AssertFail(rtl::IntToStr(Prop), UniProviderUnit, 616);
}

// As with SetProp, every property number reaching the base getter ends in an assertion carrying
// that number.
bool TConnectDialogService::GetProp(int Prop, Variant& /*Value*/) {
    rtl::AssertFail(rtl::IntToStr(Prop), UniProviderUnit, 610);
}

// =============================================================================================
// Parameter objects

namespace {
// Creation hooks stored in the parameter object class descriptors below; each call makes a new
// shared object.
store::TSharedObject* NewBlob() { return store::CreateSharedObject<store::TBlob>(); }
store::TSharedObject* NewCompressedBlob() { return store::CreateSharedObject<store::TCompressedBlob>(); }
}  // namespace

// The function-local static builds the descriptor once, on first call, so callers may keep the
// returned reference.
const TParamObjectClass& BlobParamObjectClass() {
    static const TParamObjectClass cls{"TBlob", &NewBlob};
    return cls;
}

const TParamObjectClass& CompressedBlobParamObjectClass() {
    static const TParamObjectClass cls{"TCompressedBlob", &NewCompressedBlob};
    return cls;
}

// =============================================================================================
// Provider

AnsiString TUniProviderClass::GetProviderName() const { return TUniProvider::GetProviderName(); }

TUniProvider::TUniProvider(rtl::TComponent* Owner) : TComponent(Owner) {}

TUniProvider::~TUniProvider() = default;

// The base class has no name of its own, so calling this static version directly always fails an
// assertion.
AnsiString TUniProvider::GetProviderName() { rtl::AssertFail("Assertion failure", UniProviderUnit, 319); }

// Dispatches through the runtime class object, which the static cast assumes is a
// TUniProviderClass; for the base class this ends in the assertion above.
AnsiString TUniProvider::ProviderName() const {
    return static_cast<const TUniProviderClass*>(ClassType())->GetProviderName();
}

// Each getter here raises the abstract error unless a concrete provider overrides it; the alerter
// class below is the only one with a default.
const rtl::ClassRef& TUniProvider::GetConnectionParametersClass() { rtl::AbstractError(); }
const daccess::TCRConnectionPoolManagerClass& TUniProvider::GetConnectionPoolingManagerClass() { rtl::AbstractError(); }
const daccess::TCRConnectionClass& TUniProvider::GetConnectionClass() { rtl::AbstractError(); }
const rtl::ClassRef& TUniProvider::GetServerEnumeratorClass() { rtl::AbstractError(); }
const daccess::TCRTransactionClass& TUniProvider::GetTransactionClass() { rtl::AbstractError(); }
const store::TParserClass& TUniProvider::GetParserClass() { rtl::AbstractError(); }
const daccess::TCRCommandClass& TUniProvider::GetCommandClass() { rtl::AbstractError(); }
const daccess::TCRRecordSetClass& TUniProvider::GetRecordSetClass() { rtl::AbstractError(); }
const store::TDataSetServiceClass& TUniProvider::GetDataSetServiceClass() { rtl::AbstractError(); }
const rtl::ClassRef& TUniProvider::GetScriptProcessorClass() { rtl::AbstractError(); }
const daccess::TCRLoaderClass& TUniProvider::GetLoaderClass() { rtl::AbstractError(); }
// Defaults to the dummy alerter, so a provider without alert support still yields a class to
// create.
const rtl::ClassRef& TUniProvider::GetAlerterClass() { return daccess::TCRDummyAlerter::StaticClass(); }
const rtl::ClassRef& TUniProvider::GetDumpProcessorClass() { rtl::AbstractError(); }
const store::TFieldTypeMap& TUniProvider::GetFieldTypeMapClass() { rtl::AbstractError(); }
const daccess::TCRMetaDataClass& TUniProvider::GetMetaDataClass() { rtl::AbstractError(); }
const TConnectDialogServiceClass& TUniProvider::GetConnectDialogServiceClass() { rtl::AbstractError(); }
const TUniSqlFormatterClass& TUniProvider::GetSqlFormatterClass() { rtl::AbstractError(); }
const rtl::ClassRef& TUniProvider::GetConverterManagerClass() { rtl::AbstractError(); }

// Blob fields get the compressed blob class; memo and wide memo share the plain blob class; any
// other type, for example an integer field, throws SUnknownDataType.
const TParamObjectClass& TUniProvider::GetParamObjectClass(db::TFieldType DataType) {
    switch (DataType) {
        case db::ftBlob: return CompressedBlobParamObjectClass();
        case db::ftMemo:
        case db::ftWideMemo: return BlobParamObjectClass();
        default: throw rtl::Exception(SUnknownDataType);
    }
}

// Wide memo shares the plain blob class with memo, so the Unicode flag set here is what sets the
// two apart; the cast is checked before the flag is set.
store::TSharedObject* TUniProvider::CreateParamObject(db::TFieldType DataType) {
    store::TSharedObject* made = GetParamObjectClass(DataType).Create();
    if (DataType == db::ftWideMemo)
        if (auto* blob = dynamic_cast<store::TBlob*>(made)) blob->SetIsUnicode(true);
    return made;
}

// Connection, SQL and data set lists must come from a concrete provider, while the script, loader,
// dump and alerter lists are made lazily and owned here.
TOptionsList* TUniProvider::GetConnectionOptions() { rtl::AbstractError(); }
TOptionsList* TUniProvider::GetSQLOptions() { rtl::AbstractError(); }
TOptionsList* TUniProvider::GetDataSetOptions() { rtl::AbstractError(); }
TOptionsList* TUniProvider::GetScriptOptions() { return EnsureList(FScriptOptions); }
TOptionsList* TUniProvider::GetLoaderOptions() { return EnsureList(FLoaderOptions); }
TOptionsList* TUniProvider::GetDumpOptions() { return EnsureList(FDumpOptions); }
TOptionsList* TUniProvider::GetAlerterOptions() { return EnsureList(FAlerterOptions); }

// Each new list is labelled with the provider's name, so on the base class this reaches the
// assertion in GetProviderName.
TOptionsList* TUniProvider::NewOptionsList() { return rtl::Create<TOptionsList>(ProviderName()); }

// The list is made on the first request and the same object is returned by every later call.
TOptionsList* TUniProvider::EnsureList(rtl::TOwnedPtr<TOptionsList>& Slot) {
    if (!Slot) Slot.reset(NewOptionsList());
    return Slot.get();
}

namespace {

// Function-local statics make the lock and the map exist by the first registration, whatever order
// units are initialised in.
std::mutex& HandlersLock() {
    static std::mutex lock;
    return lock;
}

// Keyed by the upper-cased base class name.
std::map<AnsiString, TUniProvider::TObjectSetProp>& SetPropHandlers() {
    static std::map<AnsiString, TUniProvider::TObjectSetProp> handlers;
    return handlers;
}

// Upper-cases the name just as registration does, so letter case never matters; returns the
// handler by value, or nullptr when none is registered.
TUniProvider::TObjectSetProp FindSetPropHandler(const char* BaseClassName) {
    std::lock_guard<std::mutex> guard(HandlersLock());
    auto& handlers = SetPropHandlers();
    auto it = handlers.find(rtl::UpperCase(BaseClassName));
    return it == handlers.end() ? nullptr : it->second;
}

template <class T>
TSetPropFunc SetPropOf(rtl::TObject* Obj) {
    T* target = dynamic_cast<T*>(Obj);
    return [target](int Prop, const Variant& Value) { return target->SetProp(Prop, Value); };
}

}  // namespace

// Registering a name again replaces the earlier handler; names differing only in letter case share
// one slot.
void TUniProvider::RegisterSetPropHandler(const AnsiString& BaseClassName, TObjectSetProp Handler) {
    std::lock_guard<std::mutex> guard(HandlersLock());
    SetPropHandlers()[rtl::UpperCase(BaseClassName)] = std::move(Handler);
}

// The first matching branch wins, so the order decides which option list an object gets; a null
// object is ignored and so is the Initial flag.
void TUniProvider::SetObjectProps(rtl::TObject* Obj, rtl::TStrings* Options, bool /*Initial*/) {
    if (!Obj) return;
    // Kinds without a set-property operation this layer can call are told apart by name and
    // reached through a handler their unit registered; without one, nothing is applied.
    auto byName = [&](const char* BaseClassName, TOptionsList* (TUniProvider::*List)()) -> bool {
        // Returns true on a name match even when no handler is registered, which stops the chain
        // and leaves that object without options.
        if (!Obj->IsClassByName(BaseClassName)) return false;
        if (auto handler = FindSetPropHandler(BaseClassName)) {
            (this->*List)()->ApplyOptions(Options, Obj,
                                          [&](int Prop, const Variant& Value) { return handler(Obj, Prop, Value); });
        }
        return true;
    };

    if (dynamic_cast<daccess::TCRConnection*>(Obj)) {
        GetConnectionOptions()->ApplyOptions(Options, Obj, SetPropOf<daccess::TCRConnection>(Obj));
    } else if (dynamic_cast<daccess::TCRConnectionParameters*>(Obj)) {
        GetConnectionOptions()->ApplyOptions(Options, Obj, SetPropOf<daccess::TCRConnectionParameters>(Obj));
    } else if (dynamic_cast<daccess::TCRServerEnumerator*>(Obj)) {
        GetConnectionOptions()->ApplyOptions(Options, Obj, SetPropOf<daccess::TCRServerEnumerator>(Obj));
    } else if (dynamic_cast<TConnectDialogService*>(Obj)) {
        GetConnectionOptions()->ApplyOptions(Options, Obj, SetPropOf<TConnectDialogService>(Obj));
    } else if (dynamic_cast<daccess::TCRCommand*>(Obj)) {
        GetSQLOptions()->ApplyOptions(Options, Obj, SetPropOf<daccess::TCRCommand>(Obj));
    } else if (auto* recordSet = dynamic_cast<daccess::TCRRecordSet*>(Obj)) {
        // A record set gets the data set options and then, through the same lines, its command
        // gets them too, so one set of lines configures both.
        TOptionsList* list = GetDataSetOptions();
        list->ApplyOptions(Options, Obj, SetPropOf<daccess::TCRRecordSet>(Obj));
        if (daccess::TCRCommand* command = recordSet->GetCommand())
            list->ApplyOptions(Options, command, SetPropOf<daccess::TCRCommand>(command));
    } else if (dynamic_cast<daccess::TDADataSetService*>(Obj)) {
        GetDataSetOptions()->ApplyOptions(Options, Obj, SetPropOf<daccess::TDADataSetService>(Obj));
    } else if (byName("TDAScriptProcessor", &TUniProvider::GetScriptOptions)) {
    } else if (dynamic_cast<daccess::TCRLoader*>(Obj)) {
        GetLoaderOptions()->ApplyOptions(Options, Obj, SetPropOf<daccess::TCRLoader>(Obj));
    } else if (byName("TDADumpProcessor", &TUniProvider::GetDumpOptions)) {
    } else if (dynamic_cast<daccess::TCRAlerter*>(Obj)) {
        GetAlerterOptions()->ApplyOptions(Options, Obj, SetPropOf<daccess::TCRAlerter>(Obj));
    }
}

// =============================================================================================
// Registry

TUniProviderDesc::TUniProviderDesc(AnsiString ProviderName, AnsiString ProviderShortName, AnsiString PackageName,
                                   AnsiString AssemblyName, AnsiString SiblingProduct)
    : FProviderName(std::move(ProviderName)),
      FProviderShortName(std::move(ProviderShortName)),
      FPackageName(std::move(PackageName)),
      FAssemblyName(std::move(AssemblyName)),
      FSiblingProduct(std::move(SiblingProduct)) {}

// Each description owns its provider instance and frees it along with itself.
TUniProviderDesc::~TUniProviderDesc() { rtl::FreeAndNil(FProvider); }

TUniProviders::TUniProviders() = default;
TUniProviders::~TUniProviders() = default;

TUniProviderDesc* TUniProviders::FindProviderDesc(const AnsiString& ProviderName) {
    // Recursive because GetProviderDesc and the register methods call this while already holding
    // the same lock.
    std::lock_guard<rtl::TRecursiveLock> guard(FLock);
    for (auto& item : FItems)
        if (rtl::SameText(item->FProviderName, ProviderName)) return item.get();
    return nullptr;
}

void TUniProviders::RegisterProviderDesc(const AnsiString& ProviderName, const AnsiString& ProviderShortName,
                                         const AnsiString& PackageName, const AnsiString& AssemblyName,
                                         const AnsiString& SiblingProduct) {
    std::lock_guard<rtl::TRecursiveLock> guard(FLock);
    // A duplicate name, in any letter case, is ignored and the first description is kept.
    if (FindProviderDesc(ProviderName)) return;
    FItems.push_back(
        std::make_unique<TUniProviderDesc>(ProviderName, ProviderShortName, PackageName, AssemblyName, SiblingProduct));
}

TUniProviderDesc* TUniProviders::GetProviderDesc(const AnsiString& ProviderName) {
    std::lock_guard<rtl::TRecursiveLock> guard(FLock);
    TUniProviderDesc* desc = FindProviderDesc(ProviderName);
    // Unlike FindProviderDesc, an unknown name throws SInvalidProviderName instead of returning
    // null.
    if (!desc) throw rtl::Exception(rtl::Format(SInvalidProviderName, {ProviderName}));
    return desc;
}

void TUniProviders::RegisterProvider(const TUniProviderClass& ProviderClass) {
    std::lock_guard<rtl::TRecursiveLock> guard(FLock);
    // The description must already exist; otherwise this throws before any instance is created.
    TUniProviderDesc* desc = GetProviderDesc(ProviderClass.GetProviderName());
    // Created without an owner; the description frees it on unregistration, re-registration or
    // destruction.
    auto* provider = static_cast<TUniProvider*>(ProviderClass.Create(nullptr));
    // A second registration must not leak the first instance.
    rtl::FreeAndNil(desc->FProvider);
    desc->FProvider = provider;
}

void TUniProviders::UnRegisterProvider(const TUniProviderClass& ProviderClass) {
    std::lock_guard<rtl::TRecursiveLock> guard(FLock);
    TUniProviderDesc* desc = GetProviderDesc(ProviderClass.GetProviderName());
    // Only the instance is freed; the description stays, so GetProvider then returns null for this
    // name.
    rtl::FreeAndNil(desc->FProvider);
}

TUniProvider* TUniProviders::GetProvider(const AnsiString& ProviderName) {
    std::lock_guard<rtl::TRecursiveLock> guard(FLock);
    TUniProviderDesc* desc = FindProviderDesc(ProviderName);
    // Null both for an unknown name and for a known one whose provider is not registered.
    return desc ? desc->FProvider : nullptr;
}

// Counts descriptions, not registered provider instances.
int TUniProviders::Count() {
    std::lock_guard<rtl::TRecursiveLock> guard(FLock);
    return static_cast<int>(FItems.size());
}

TUniProviders& UniProviders() {
    // Built once, on the first call, and filled from the fixed table before any caller sees it.
    static TUniProviders* registry = [] {
        auto* r = new TUniProviders();
        struct Entry {
            const char* Name;
            const char* Stem;
            const char* Package;
        };
        static const Entry entries[] = {
            {"Access", "Access", "accessprovider"},
            {"Advantage", "Advantage", "adsprovider"},
            {"ASE", "ASE", "aseprovider"},
            {"DB2", "DB2", "db2provider"},
            {"DBF", "DBF", "dbfprovider"},
            {"InterBase", "InterBase", "ibprovider"},
            {"MySQL", "MySQL", "myprovider"},
            {"NexusDB", "NexusDB", "nexusprovider"},
            {"ODBC", "ODBC", "odbcprovider"},
            {"Oracle", "Oracle", "oraprovider"},
            {"PostgreSQL", "PostgreSQL", "pgprovider"},
            {"SQL Server", "SQLServer", "msprovider"},
            {"SQLite", "SQLite", "liteprovider"},
        };
        // The assembly name is a fixed dotted prefix followed by the stem, which differs from the
        // display name only where the name has a space; the sibling product is left empty.
        for (const Entry& e : entries)
            r->RegisterProviderDesc(e.Name, e.Stem, e.Package, AnsiString("Ostrevik.Marbelon.") + e.Stem, "");
        return r;
    }();
    return *registry;
}

void RaiseProviderNotRegistered(const AnsiString& ProviderName) {
    // An empty name is reported through SProviderNotDefined before any registry lookup.
    if (ProviderName.empty()) db::DatabaseError(SProviderNotDefined);
    // A name with no description throws SInvalidProviderName here.
    TUniProviderDesc* desc = UniProviders().GetProviderDesc(ProviderName);
    // For the short name "SQLServer" this gives the unit "SQLServerUniProvider" and the class
    // "TSQLServerUniProvider".
    const AnsiString unitName = desc->ProviderShortName() + "UniProvider";
    throw rtl::Exception(rtl::Format(SProviderNotRegistered, {desc->ProviderName(), unitName, "T" + unitName}));
}

}  // namespace components
