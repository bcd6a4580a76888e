// The universal connection: the provider chosen by name, the provider connection made and set up
// from the component's settings and option lines, the connection macros.
#include "data/components/Uni.h"
#include "data/components/UniConsts.h"
#include "framework/rtl/Ownership.h"
#include "framework/rtl/SysUtils.h"
#include "framework/rtl/Text.h"

namespace components {

using daccess::TCRConnection;

// ---------------------------------------------------------------------------------------------
// Options

bool TUniConnectionOptions::ConvertEOL() const {
    // The call names TCustomDAConnection, so it reads the base value without virtual dispatch, and
    // no override on TUniConnection is reached. An owner that is not a TUniConnection gives false.
    auto* conn = dynamic_cast<TUniConnection*>(FOwner);
    return conn && conn->TCustomDAConnection::ConvertEOL();
}

// If the owner is not a TUniConnection, the new value is dropped and nothing is raised.
void TUniConnectionOptions::SetConvertEOL(bool Value) {
    if (auto* conn = dynamic_cast<TUniConnection*>(FOwner)) conn->SetConvertEOL(Value);
}

// The holder gets a callback instead of a provider, so it looks the provider up by name each time
// it needs one. With an empty or unregistered name the callback reaches RaiseProviderNotRegistered
// through GetProvider.
TUniConnectionSpecificOptions::TUniConnectionSpecificOptions(TUniConnection* Connection)
    : TSpecificOptionsHolder([Connection] { return Connection->GetProvider(); }), FConnection(Connection) {}

// Changing an option line closes an open connection. The new values then take effect at the next
// connect, when CreateIConnection sees the holder marked modified and applies the lines again.
void TUniConnectionSpecificOptions::ValuesChanging(rtl::TObject* Sender) {
    TSpecificOptionsHolder::ValuesChanging(Sender);
    if (FConnection->Connected()) FConnection->Disconnect();
}

// ---------------------------------------------------------------------------------------------
// Construction

TUniConnection::TUniConnection(rtl::TComponent* Owner) : TCustomDAConnection(Owner) {}

// The base AfterConstruction runs first. After it come the option holder, the macros with their
// change callback, and the name and value lists that CheckSqlFormatter later hands to the
// formatter.
void TUniConnection::AfterConstruction() {
    TCustomDAConnection::AfterConstruction();
    FSpecificOptions.reset(rtl::Create<TUniConnectionSpecificOptions>(this));
    FMacros.reset(rtl::Create<TUniMacros>(this));
    // Each macro change marks the lists stale and raises FMacroVersion.
    // TUniSQL::RefreshMacroVersion compares its saved version with that number to decide whether
    // to rebuild its native text.
    FMacros->OnMacrosChanged = [this] { MacrosChanged(); };
    FMacroNames.reset(rtl::Create<rtl::TStringList>());
    FMacroValues.reset(rtl::Create<rtl::TStringList>());
    // Stands in for the default transaction with providers that run several at once.
    FUniTransaction = rtl::Create<TUniTransaction>(nullptr);
    // Read committed is also the level that the no-argument StartTransaction asks for.
    FUniTransaction->SetIsolationLevel(daccess::ilReadCommitted);
    FUniTransaction->SetDefaultConnection(this);
}

void TUniConnection::BeforeDestruction() {
    TCustomDAConnection::BeforeDestruction();
    // The field is set to null before the transaction is detached and freed, so nothing reached
    // during the free can find it through UsedTransaction.
    if (TUniTransaction* tr = FUniTransaction) {
        FUniTransaction = nullptr;
        tr->SetDefaultConnection(nullptr);
        rtl::TObject::Free(tr);
    }
}

TUniConnection::~TUniConnection() {
    // The callback is cleared first, so resetting the macros cannot call MacrosChanged on a
    // connection that is being destroyed. The formatter goes before FMacroNames and FMacroValues,
    // the lists it was given.
    if (FMacros) FMacros->OnMacrosChanged = nullptr;
    FSqlFormatter.reset();
    FMacroValues.reset();
    FMacroNames.reset();
    FMacros.reset();
    FSpecificOptions.reset();
}

// ---------------------------------------------------------------------------------------------
// Provider

void TUniConnection::SetProviderName(const AnsiString& Value) {
    // Names are trimmed and compared without regard to case, so " Name " and "name" count as the
    // same provider, and setting one after the other changes nothing.
    const AnsiString name = rtl::Trim(Value);
    if (rtl::SameText(name, FProviderName)) return;
    // Changing to a different provider raises on an open connection. Otherwise the existing
    // provider connection is freed, because its class came from the old provider.
    if (Connected()) db::DatabaseError(SNotAllowedOnActiveConnection, this);
    FreeIConnection();
    FProviderName = name;
    // The flag makes the next ExpandMacros rebuild the macro lists for the new provider.
    FMacrosChanged = true;
}

const store::TFieldTypeMap& TUniConnection::GetFieldTypeMapClass() const {
    // With an empty or unregistered name this falls back to the base map and never raises.
    if (TUniProvider* prov = ProviderIfAny()) return prov->GetFieldTypeMapClass();
    return TCustomDAConnection::GetFieldTypeMapClass();
}

TUniProvider* TUniConnection::ProviderIfAny() const {
    // An empty name never reaches the registry and gives null.
    if (FProviderName.empty()) return nullptr;
    // Asked of the registry every time: a provider registered after the name was set is found,
    // and one registered again or taken away is never reached through a freed instance.
    return UniProviders().GetProvider(FProviderName);
}

void TUniConnection::CheckProvider() const {
    // An empty name fails this check too, because ProviderIfAny gives null for it.
    if (!ProviderIfAny()) RaiseProviderNotRegistered(FProviderName);
}

TUniProvider* TUniConnection::GetProvider() const {
    TUniProvider* provider = ProviderIfAny();
    if (!provider) RaiseProviderNotRegistered(FProviderName);
    return provider;
}

const daccess::TCRConnectionClass& TUniConnection::GetIConnectionClass() const {
    // Each of the four class getters goes through GetProvider. Unlike the field type map and the
    // dataset service, they do not fall back to the base without a provider.
    return GetProvider()->GetConnectionClass();
}

const daccess::TCRCommandClass& TUniConnection::GetICommandClass() const { return GetProvider()->GetCommandClass(); }

const daccess::TCRRecordSetClass& TUniConnection::GetIRecordSetClass() const {
    return GetProvider()->GetRecordSetClass();
}

const daccess::TCRMetaDataClass& TUniConnection::GetIMetaDataClass() const { return GetProvider()->GetMetaDataClass(); }

const store::TDataSetServiceClass& TUniConnection::GetDataSetServiceClass() const {
    // Like the field type map, this falls back to the base class when no provider is found.
    if (TUniProvider* prov = ProviderIfAny()) return prov->GetDataSetServiceClass();
    return TCustomDAConnection::GetDataSetServiceClass();
}

bool TUniConnection::IsMultipleTransactionsSupported() const {
    // Asked on the way down (unregistering, closing) too, where a missing provider must not raise;
    // every use that needs the provider has checked it by then.
    TUniProvider* prov = ProviderIfAny();
    return prov && prov->IsMultipleTransactionsSupported();
}

AnsiString TUniConnection::GetCurrentSchema() {
    // Unlike GetProvider, an empty name reports SProviderNotDefined. Only a name the registry does
    // not know reaches the not-registered error.
    if (FProviderName.empty()) db::DatabaseError(SProviderNotDefined);
    TUniProvider* prov = UniProviders().GetProvider(FProviderName);
    if (!prov) RaiseProviderNotRegistered(FProviderName);
    return prov->GetCurrentSchema();
}

// ---------------------------------------------------------------------------------------------
// Where to connect

void TUniConnection::SetDatabase(const AnsiString& Value) {
    const AnsiString name = rtl::Trim(Value);
    if (name == FDatabase) return;
    // An open provider connection that can change database in place stays open. One that cannot is
    // closed before the name changes.
    if (Connected() && FIConnection && !FIConnection->CanChangeDatabase()) Disconnect();
    FDatabase = name;
    // The name reaches an existing provider connection at once, whether or not it is open.
    if (FIConnection) FIConnection->SetProp(daccess::pidDatabase, Variant(name));
}

void TUniConnection::SetPort(int32_t Value) {
    if (Value == FPort) return;
    // Unlike SetDatabase, any change of port closes the connection, without asking the provider
    // connection first.
    Disconnect();
    FPort = Value;
    if (FIConnection) FIConnection->SetProp(daccess::pidPort, Variant(Value));
}

void TUniConnection::SetSpecificOptions(rtl::TStrings* Value) {
    TSpecificOptionsList* list = SpecificOptions();
    // Assigning the list to itself would clear it before copying from it, so that case returns
    // early.
    if (Value == list) return;
    // Prefixes are checked before Clear, so if CheckPrefixes raises, the old lines are still in
    // place.
    if (Value) list->CheckPrefixes(Value);
    list->Clear();
    if (Value)
        for (int i = 0; i < Value->Count(); ++i) list->Add(Value->Strings(i));
}

// ---------------------------------------------------------------------------------------------
// Provider connection

void TUniConnection::ApplyOptionLines() {
    // Every line goes to the existing provider connection, and the holder is then marked as
    // applied.
    GetProvider()->SetObjectProps(FIConnection, SpecificOptions());
    FSpecificOptions->SetIsModified(false);
}

// An existing provider connection is reused, and the option lines are applied to it again only if
// they changed since they were last applied. Otherwise a new one is made, from the pool when
// Pooling is on and the provider supports pooling.
void TUniConnection::CreateIConnection() {
    TUniProvider* prov = GetProvider();
    if (FIConnection) {
        if (FSpecificOptions->IsModified()) ApplyOptionLines();
        return;
    }
    rtl::TOwnedPtr<TCRConnection> conn(Pooling() && prov->IsPoolingSupported() ? PooledIConnection(prov)
                                                                               : prov->GetConnectionClass().Create());
    // A pooled connection was given its IOHandler, database and port through the pool key, so
    // these are set here only on a connection made directly.
    if (!conn->Pool()) {
        conn->SetIOHandler(IOHandler());
        if (prov->IsDatabaseSupported()) conn->SetProp(daccess::pidDatabase, Variant(FDatabase));
        if (prov->IsPortSupported()) conn->SetProp(daccess::pidPort, Variant(FPort));
    }
    // These three Options values go to every newly made connection, pooled or not.
    conn->SetProp(daccess::pidDisconnectedMode, Variant(Options()->DisconnectedMode()));
    conn->SetProp(daccess::pidEnableBCD, Variant(Options()->EnableBCD()));
    conn->SetProp(daccess::pidEnableFMTBCD, Variant(Options()->EnableFMTBCD()));
    // A bad value leaves no half-made provider connection behind.
    prov->SetObjectProps(conn.get(), SpecificOptions(), true);
    FSpecificOptions->SetIsModified(false);
    // Ownership passes to the base only after every setting succeeded.
    SetIConnection(conn.release());
}

// The key describes the connection the pool manager should match or make. It holds the pooling
// options, credentials, server, IOHandler, database, port and option lines, all read from this
// component when the call is made.
TCRConnection* TUniConnection::PooledIConnection(TUniProvider* Provider) {
    rtl::TObject* made = Provider->GetConnectionParametersClass().NewInstance();
    rtl::TOwnedPtr<daccess::TCRConnectionParameters> key(dynamic_cast<daccess::TCRConnectionParameters*>(made));
    // If the parameters class does not make a TCRConnectionParameters, the object is freed and an
    // assertion fails.
    if (!key) {
        rtl::TObject::Free(made);
        rtl::AssertFail(store::SAssertionFailure, UniUnit, __LINE__);
    }
    daccess::TPoolingOptions* pooling = PoolingOptions();
    key->MinPoolSize = pooling->MinPoolSize();
    key->MaxPoolSize = pooling->MaxPoolSize();
    key->ConnectionLifeTime = pooling->ConnectionLifetime();
    key->Validate = pooling->Validate();
    key->Username = Username();
    key->Password = Password();
    key->Server = Server();
    key->IOHandler = IOHandler();
    // Errors raised on the pooled connection reach this component's DoError through the captured
    // this.
    key->OnError = [this](rtl::Exception* E, bool* Fail, daccess::TConnLostCause& Cause, int RetryCount,
                          bool& Reexecute,
                          bool& Reconnect) { DoError(E, Fail, Cause, RetryCount, Reexecute, Reconnect); };
    if (Provider->IsDatabaseSupported()) key->SetProp(daccess::pidDatabase, Variant(FDatabase));
    if (Provider->IsPortSupported()) key->SetProp(daccess::pidPort, Variant(FPort));
    Provider->SetObjectProps(key.get(), SpecificOptions(), true);
    TCRConnection* conn =
        Provider->GetConnectionPoolingManagerClass().GetPooledConnection(key.get(), &SQLMonitorClass());
    // A null result from the pool manager fails an assertion. It is never passed on to
    // CreateIConnection. The key itself is freed when this function returns.
    if (!conn) rtl::AssertFail(store::SAssertionFailure, UniUnit, __LINE__);
    return conn;
}

void TUniConnection::SetIConnection(TCRConnection* Value) { TCustomDAConnection::SetIConnection(Value); }

void TUniConnection::PerformConnect() {
    // Errors from the base connect come back out as Uni errors.
    ReraiseAsUniError([this] { TCustomDAConnection::PerformConnect(); });
    TUniProvider* prov = ProviderIfAny();
    // After connecting, an empty Database is filled in from the provider connection's pidDatabase
    // value, trimmed. This happens only where the provider supports a database and the property
    // can be read.
    if (prov && prov->IsDatabaseSupported() && FDatabase.empty() && FIConnection) {
        Variant v;
        if (daccess::TryGetProp(FIConnection, daccess::pidDatabase, v)) FDatabase = rtl::Trim(v.AsAnsiString());
    }
}

void TUniConnection::PerformDisconnect() {
    ReraiseAsUniError([this] { TCustomDAConnection::PerformDisconnect(); });
}

void TUniConnection::DoError(rtl::Exception* E, bool* Fail, daccess::TConnLostCause& Cause, int RetryCount,
                             bool& Reexecute, bool& Reconnect) {
    auto* error = dynamic_cast<daccess::EDAError*>(E);
    // Errors that are not EDAError, and errors that are already EUniError, go to the base
    // unchanged.
    if (!error || dynamic_cast<EUniError*>(E)) {
        TCustomDAConnection::DoError(E, Fail, Cause, RetryCount, Reexecute, Reconnect);
        return;
    }
    // The EUniError copy lives on the stack only for the duration of the base call. Handlers see
    // the Uni type but must not keep the pointer.
    EUniError wrapped(*error);
    TCustomDAConnection::DoError(&wrapped, Fail, Cause, RetryCount, Reexecute, Reconnect);
}

// ---------------------------------------------------------------------------------------------
// Companions the base asks for

daccess::TDATransaction* TUniConnection::CreateTransaction() {
    // Each companion object below is made with no owner and bound to this connection before it is
    // returned.
    TUniTransaction* tr = rtl::Create<TUniTransaction>(nullptr);
    tr->SetDefaultConnection(this);
    return tr;
}

daccess::IDAConnectionSQL* TUniConnection::CreateSQL() {
    TUniSQL* sql = rtl::Create<TUniSQL>(nullptr);
    sql->SetConnection(this);
    return sql;
}

daccess::TDAMetaData* TUniConnection::CreateMetaData() {
    ZOroReruRure* meta = rtl::Create<ZOroReruRure>(nullptr);
    meta->SetConnection(this);
    return meta;
}

daccess::TCustomDADataSet* TUniConnection::CreateDataSet() {
    TCustomUniDataSet* ds = rtl::Create<TCustomUniDataSet>(nullptr);
    ds->SetConnection(this);
    return ds;
}

// The options object is made with this connection as its owner.
daccess::TDAConnectionOptions* TUniConnection::CreateOptions() { return rtl::Create<TUniConnectionOptions>(this); }

// ---------------------------------------------------------------------------------------------
// Transactions and versions

daccess::TDATransaction* TUniConnection::UsedTransaction() {
    // On a provider that runs several transactions at once, statements use FUniTransaction until
    // the default transaction becomes active. After that they run in the default transaction.
    if (IsMultipleTransactionsSupported() && FUniTransaction && !DefaultTransaction()->Active()) return FUniTransaction;
    return TCustomDAConnection::UsedTransaction();
}

// Only the default transaction is asked. FUniTransaction being active does not count.
bool TUniConnection::InTransaction() { return DefaultTransaction()->Active(); }

void TUniConnection::StartTransaction() { StartTransaction(daccess::ilReadCommitted, false); }

void TUniConnection::StartTransaction(daccess::TCRIsolationLevel IsolationLevel, bool ReadOnly) {
    daccess::TDATransaction* tr = DefaultTransaction();
    // Isolation level and read-only are set only while the default transaction is inactive. A call
    // while it is active keeps its settings and passes on to the base start.
    if (!tr->Active()) {
        tr->SetIsolationLevel(IsolationLevel);
        tr->SetReadOnly(ReadOnly);
    }
    TCustomDAConnection::StartTransaction();
}

AnsiString TUniConnection::ServerVersion() const {
    // Raises when not connected, rather than returning an empty string.
    if (!Connected()) db::DatabaseError(SConnectionIsNotConnected);
    return FIConnection->GetServerVersion();
}

AnsiString TUniConnection::ClientVersion() const {
    if (!Connected()) db::DatabaseError(SConnectionIsNotConnected);
    return FIConnection->GetClientVersion();
}

// ---------------------------------------------------------------------------------------------
// Copying

void TUniConnection::AssignConnect(daccess::TCustomDAConnection* Source) {
    // The base part runs for any source. Provider, database, port and option lines are copied only
    // from another TUniConnection. The provider is set first, because a different provider frees
    // the provider connection, so the database and port set next never reach a connection of the
    // old provider.
    TCustomDAConnection::AssignConnect(Source);
    auto* src = dynamic_cast<TUniConnection*>(Source);
    if (!src) return;
    SetProviderName(src->FProviderName);
    SetDatabase(src->FDatabase);
    SetPort(src->FPort);
    SetSpecificOptions(src->SpecificOptions());
}

// Unlike AssignConnect, this copies the macros as well. SetProviderName on the destination raises
// if it is open and the provider differs.
void TUniConnection::AssignTo(rtl::TPersistent* Dest) {
    TCustomDAConnection::AssignTo(Dest);
    auto* dest = dynamic_cast<TUniConnection*>(Dest);
    if (!dest) return;
    dest->SetProviderName(FProviderName);
    dest->SetDatabase(FDatabase);
    dest->SetPort(FPort);
    dest->FMacros->Assign(FMacros.get());
    dest->SetSpecificOptions(SpecificOptions());
}

// ---------------------------------------------------------------------------------------------
// Macros

void TUniConnection::MacrosChanged() {
    FMacrosChanged = true;
    // FMacroVersion only ever grows. Statements compare the version they saved against it to learn
    // whether macros changed since they built their native text.
    ++FMacroVersion;
}

void TUniConnection::CheckSqlFormatter(TUniProvider* Provider) {
    const TUniSqlFormatterClass& cls = Provider->GetSqlFormatterClass();
    // The formatter is kept as long as the provider's formatter class stays the same. A new
    // formatter is given the connection's lists and the provider's parser, and it forces the lists
    // to be rebuilt.
    if (FSqlFormatter && FSqlFormatter->ClassType() == &cls) return;
    FSqlFormatter.reset(cls.Create());
    FSqlFormatter->SetMacroLists(FMacroNames.get(), FMacroValues.get());
    FSqlFormatter->SetParserClass(&Provider->GetParserClass());
    FMacrosChanged = true;
}

void TUniConnection::ExpandMacros(AnsiString& SQL) {
    TUniProvider* prov = ProviderIfAny();
    // Without a provider the text is left as it is. Otherwise the lists are rebuilt only after a
    // macro, the provider or the formatter changed, and then the text is expanded in place.
    if (!prov) return;
    CheckSqlFormatter(prov);
    if (FMacrosChanged) {
        PrepareMacroLists(FMacros.get(), FSqlFormatter.get(), FMacroNames.get(), FMacroValues.get());
        FMacrosChanged = false;
    }
    FSqlFormatter->Expand(SQL);
}

}  // namespace components
