// The query dataset: record set installation, counted connects, open, execute and close.
#include <algorithm>
#include <utility>

#include "data/access/DASQLMonitor.h"
#include "data/access/DBAccess_BusyWait.h"
#include "data/access/DBAccess.h"
#include "data/store/DAConsts.h"
#include "data/store/MemUtils.h"
#include "data/store/MemData_Store.h"
#include "framework/db/DB_FieldClasses.h"
#include "framework/rtl/Ownership.h"
#include "framework/rtl/SysUtils.h"
#include "framework/rtl/Text.h"

namespace daccess {


namespace {

// Empty and Null count as false; AsBoolean is reached only for a value that holds something.
bool VariantTrue(const Variant& V) { return !V.IsEmpty() && !V.IsNull() && V.AsBoolean(); }

// A designer shows the parameters of the text whatever ParamCheck says.
bool ScansParams(const TCustomDADataSet* DataSet) {
    return DataSet->ParamCheck() || DataSet->ComponentState().Contains(rtl::csDesigning);
}

// Asked on every edit and post: the class chain is a walk over a few pointers, where a
// dynamic_cast compares type names.
template <class T, class S>
T* KnownAs(S* Object) noexcept {
    // A null object yields nullptr, as does one whose class is not derived from T.
    return Object && Object->InheritsFrom(&T::StaticClass()) ? static_cast<T*>(Object) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction

TCustomDADataSet::TCustomDADataSet(rtl::TComponent* Owner)
    : TMemDataSet(Owner), FDesignCreated(ComponentState().Contains(rtl::csDesigning)) {}

void TCustomDADataSet::Loaded() {
    // Loading has ended even when the streamed open fails.
    FDesignCreated = false;
    TMemDataSet::Loaded();
}

// Created after the base's AfterConstruction, when the object is fully built, so overrides of the
// Create factories are the ones called.
void TCustomDADataSet::AfterConstruction() {
    TMemDataSet::AfterConstruction();
    FDataSQL = CreateInternalSQL();
    FOptions.reset(CreateOptions());
    FDataTypeMap.reset(CreateDataTypeMap());
    FEncryption.reset(CreateEncryptionOptions());
}

void TCustomDADataSet::Release() {
    // The flag makes the teardown run once, whether Release is reached through BeforeDestruction
    // or called before it.
    if (FReleased) return;
    FReleased = true;
    // Close and UnPrepare give back any connection holds; their errors are swallowed so the
    // unhooking below still runs.
    try {
        Close();
        UnPrepare();
    } catch (...) {
        // Going away regardless.
    }
    // Told while the dataset still names its connection, whose monitor hears it.
    TCustomDASQLMonitor::TraceObjectDestroyed(this);
    // After this the connection no longer calls ConnectChange for this dataset or notifies it when
    // freed.
    if (FConnection) {
        FConnection->UnRegisterClient(this);
        FConnection->RemoveFreeNotification(this);
        FConnection = nullptr;
    }
    // A connection used without being Connection is unhooked too.
    UnRegisterUsed();
    if (FUpdateObject) {
        FUpdateObject->RemoveFreeNotification(this);
        // The update object is detached only while it still serves this dataset; one that moved on
        // is left alone.
        if (FUpdateObject->DataSet() == this) FUpdateObject->SetDataSet(nullptr);
        FUpdateObject = nullptr;
    }
    if (FHoldsFetchConnection) FHoldsFetchConnection = false;
    // The internal SQL component must not reach back into a dataset that is going away.
    if (FDataSQL) FDataSQL->FReleased = true;
}

void TCustomDADataSet::BeforeDestruction() {
    Release();
    TMemDataSet::BeforeDestruction();
}

TCustomDADataSet::~TCustomDADataSet() {
    // The store outlives this part of the dataset: its last close tells nobody.
    if (FIRecordSetCR) FIRecordSetCR->FieldsChangedEvent = nullptr;
    // The stored pointers are views into the record set and command, not owners, so they are only
    // cleared.
    FIRecordSetCR = nullptr;
    FICommand = nullptr;
}

void TCustomDADataSet::Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) {
    TMemDataSet::Notification(AComponent, Operation);
    // Only removals matter: each reference to the component being freed is cleared, the connection
    // through SetConnection so its disconnect and unregistering run.
    if (Operation != rtl::opRemove) return;
    if (AComponent == FTransaction) FTransaction = nullptr;
    if (AComponent == FUpdateTransaction) FUpdateTransaction = nullptr;
    if (AComponent == FConnection) SetConnection(nullptr);
    if (AComponent == FRegisteredConnection) FRegisteredConnection = nullptr;
    if (AComponent == FUpdateObject) FUpdateObject = nullptr;
    // The encryptor belongs to the encryption options, which are told of its removal rather than
    // cleared here.
    if (FEncryption && AComponent == FEncryption->Encryptor()) FEncryption->EncryptorRemoved();
}

TCustomDASQL* TCustomDADataSet::CreateInternalSQL() { return rtl::Create<TCustomDASQL>(this); }

bool TCustomDADataSet::Tracing() const {
    // Needs both the internal SQL not suppressing its trace (Execute suppresses it around its own
    // command) and either Debug or a present monitor.
    return !FDataSQL->TraceSuppressed() && (FDebug || TCustomDASQLMonitor::HasMonitor());
}

void TCustomDADataSet::ServerDetailParams() {
    // Local master/detail filters in memory, so no server parameters are set; with an active
    // master its values go into Params, and with only a link the service may fill them.
    if (FOptions->LocalMasterDetail()) return;
    if (MasterIsActive())
        SetMasterParams(Params());
    else if (HasMasterDetailLink())
        if (auto* service = KnownAs<TDADataSetService>(DataSetService())) service->BeforeExecuteParams(Params());
}

TDADataSetMapRules* TCustomDADataSet::CreateDataTypeMap() { return rtl::Create<TDADataSetMapRules>(this); }

TDADataSetOptions* TCustomDADataSet::CreateOptions() { return rtl::Create<TDADataSetOptions>(this); }

const store::TDataSetServiceClass& TCustomDADataSet::GetDataSetServiceClass() const {
    // The connection picks the service class; without one the generic service class is used.
    if (TCustomDAConnection* conn = UsedConnection()) return conn->GetDataSetServiceClass();
    return TDADataSetService::StaticClass();
}

bool TCustomDADataSet::CanModifyRecords() const {
    if (!Active()) return false;
    // CheckDataSetService may create the service, hence the const_cast; without a DA service the
    // read-only flag decides.
    auto* self = const_cast<TCustomDADataSet*>(this);
    self->CheckDataSetService();
    auto* service = KnownAs<TDADataSetService>(DataSetService());
    return service ? service->CanModify() : !FReadOnly;
}

void TCustomDADataSet::SetKeyFields(const AnsiString& Value) {
    if (Value == FKeyFields) return;
    FKeyFields = Value;
    // Key field descriptions learned from the old value are dropped after a change.
    if (auto* service = dynamic_cast<TDADataSetService*>(DataSetService())) service->ForgetKeyFieldDescs();
}

void TCustomDADataSet::SetUpdatingTable(const AnsiString& Value) {
    if (Value == FUpdatingTable) return;
    FUpdatingTable = Value;
    // Field information is rebuilt only for an open dataset.
    if (auto* service = dynamic_cast<TDADataSetService*>(DataSetService()); service && Active())
        service->ReinitFieldInfo();
}

void TCustomDADataSet::SetUpdateObject(TCustomDAUpdateSQL* Value) {
    // Every statement of the new object is checked before anything changes, so a refused object
    // leaves the current one in place; the check runs even when Value is already the current
    // object.
    if (Value) {
        // The lock statement too: a dataset run as its own lock statement would close itself.
        for (TStatementType t : {stUpdate, stInsert, stDelete, stRefresh, stLock})
            Value->CheckUpdateObject(Value->GetObject(t), this);
    }
    if (Value == FUpdateObject) return;
    if (FUpdateObject) {
        FUpdateObject->RemoveFreeNotification(this);
        if (FUpdateObject->DataSet() == this) FUpdateObject->SetDataSet(nullptr);
    }
    FUpdateObject = Value;
    if (Value) {
        // A copy names the dataset of its original without serving it: that dataset keeps its own.
        TCustomDADataSet* served = Value->DataSet();
        // Taking an object that another dataset uses makes that dataset drop it, so one update
        // object serves one dataset at a time.
        if (served && served != this && served->UpdateObject() == Value) served->SetUpdateObject(nullptr);
        Value->SetDataSet(this);
        Value->FreeNotification(this);
    }
}

// ---------------------------------------------------------------------------------------------
// Connection and transactions

void TCustomDADataSet::SetConnection(TCustomDAConnection* Value) {
    // A repeated assignment still proceeds while a used connection is registered, so that
    // registration is dropped for Connection's own.
    if (Value == FConnection && !FRegisteredConnection) return;
    // Closes and unprepares while the old connection is still set, so its holds are given back to
    // it.
    if (FConnection || FRegisteredConnection) Disconnect(true);
    if (FConnection) {
        FConnection->UnRegisterClient(this);
        FConnection->RemoveFreeNotification(this);
    }
    UnRegisterUsed();
    FConnection = Value;
    if (Value) {
        Value->RegisterClient(this,
                              [this](rtl::TObject* Sender, bool Connecting) { ConnectChange(Sender, Connecting); });
        Value->FreeNotification(this);
        // The record set follows the new connection's internal connection, or none.
        if (FIRecordSetCR) FIRecordSetCR->SetConnection(Value->IConnection());
    } else if (FIRecordSetCR) {
        FIRecordSetCR->SetConnection(nullptr);
    }
    // Data links hear of the property change.
    DataEvent(db::dePropertyChange, 0);
}

void TCustomDADataSet::SetTransaction(TDATransaction* Value) { SetNotifiedReference(FTransaction, Value); }

void TCustomDADataSet::SetUpdateTransaction(TDATransaction* Value) { SetNotifiedReference(FUpdateTransaction, Value); }

TDATransaction* TCustomDADataSet::UsedTransaction() const {
    TCustomDAConnection* conn = UsedConnection();
    if (!conn) return nullptr;
    // An assigned transaction counts only on a connection that supports several; otherwise the
    // connection's own is used, and no connection means none.
    if (conn->IsMultipleTransactionsSupported() && FTransaction) return FTransaction;
    return conn->UsedTransaction();
}

TDATransaction* TCustomDADataSet::UsedUpdateTransaction() const {
    TCustomDAConnection* conn = UsedConnection();
    // Falls back to the read transaction under the same rule.
    if (FUpdateTransaction && conn && conn->IsMultipleTransactionsSupported()) return FUpdateTransaction;
    return UsedTransaction();
}

void TCustomDADataSet::RegisterWith(TCustomDAConnection* Connection) {
    // A call for the same connection does nothing; a different one replaces the previous
    // registration.
    if (FRegisteredConnection == Connection) return;
    UnRegisterUsed();
    Connection->RegisterClient(this,
                               [this](rtl::TObject* Sender, bool Connecting) { ConnectChange(Sender, Connecting); });
    Connection->FreeNotification(this);
    FRegisteredConnection = Connection;
}

void TCustomDADataSet::UnRegisterUsed() {
    if (!FRegisteredConnection) return;
    FRegisteredConnection->UnRegisterClient(this);
    FRegisteredConnection->RemoveFreeNotification(this);
    FRegisteredConnection = nullptr;
}

void TCustomDADataSet::BeginConnection(bool Counted) {
    TCustomDAConnection* conn = UsedConnection();
    if (!conn) db::DatabaseError(SConnectionNotDefined);
    // With Counted, the connection's internal connect count is raised first and lowered again if
    // anything below throws, so each counted call that returns pairs with one EndConnection.
    if (Counted) conn->InternalConnect();
    try {
        if (!conn->Connected()) conn->Connect();
        // A connection that is not Connection tells the dataset of its disconnects only as a client.
        bool registered = FConnection || conn == FRegisteredConnection;
        // Being in the connection's own dataset list also counts as registered.
        for (int i = 0; !registered && i < conn->DataSetCount(); ++i) registered = conn->DataSets(i) == this;
        // Record set and service are made or replaced for this connection before the transaction
        // is handed to the record set.
        CheckRecordSet();
        CheckDataSetService();
        if (conn->IsMultipleTransactionsSupported()) {
            TDATransaction* tr = UsedTransaction();
            if (!tr) db::DatabaseError(STransactionNotAssigned);
            // Counted like the connect: EndConnection's AutoEnd pairs with this AutoStart.
            if (Counted) tr->AutoStart();
            if (!tr->Active()) tr->StartTransaction();
            if (FIRecordSetCR) FIRecordSetCR->SetTransaction(tr->ITransaction());
        }
        // Registration happens only after every step above succeeded.
        if (!registered) RegisterWith(conn);
        if (FIRecordSetCR) FIRecordSetCR->SetConnection(conn->IConnection());
    } catch (...) {
        if (Counted) conn->InternalDisconnect();
        throw;
    }
}

void TCustomDADataSet::EndConnection() {
    TCustomDAConnection* conn = UsedConnection();
    if (!conn) return;
    // Reverses a counted BeginConnection: the transaction's AutoEnd first, then the connection's
    // internal disconnect; with no connection nothing happens.
    if (conn->IsMultipleTransactionsSupported())
        if (TDATransaction* tr = UsedTransaction()) tr->AutoEnd();
    conn->InternalDisconnect();
}

void TCustomDADataSet::Disconnect(bool Hard) {
    // Hard: rows, prepared state and field definitions go; soft (disconnected mode): the rows stay
    // and only the fields' preparation is dropped. Parameters lose their binding either way.
    if (Hard) {
        Close();
        UnPrepare();
        FieldDefs().SetUpdated(false);
    } else if (FIRecordSetCR) {
        FIRecordSetCR->UnprepareFields();
    }
    Params()->Unbind();
}

void TCustomDADataSet::ConnectChange(rtl::TObject* Sender, bool Connecting) {
    if (!Connecting) {
        TCustomDAConnection* conn = UsedConnection();
        // Soft only when the used connection is in disconnected mode; no connection means a hard
        // disconnect.
        Disconnect(!(conn && conn->Options()->DisconnectedMode()));
        return;
    }
    // A connect reported by something other than a connection re-points the record set at the used
    // connection's internal connection.
    if (!dynamic_cast<TCustomDAConnection*>(Sender) && FIRecordSetCR && UsedConnection())
        FIRecordSetCR->SetConnection(UsedConnection()->IConnection());
}

// The cursor ends with its transaction as with its connection: rows read in disconnected mode stay.
void TCustomDADataSet::ClientDisconnect() { ConnectChange(nullptr, false); }

void TCustomDADataSet::ClientSetIConnection(TCRConnection* Value) {
    if (FIRecordSetCR) FIRecordSetCR->SetConnection(Value);
}

void TCustomDADataSet::ClientResetAfterFatalError() {
    if (FIRecordSetCR) FIRecordSetCR->UnprepareFields();
}

void TCustomDADataSet::ClientForgetTransaction(TDATransaction* Transaction) {
    if (Transaction == FTransaction) FTransaction = nullptr;
    if (Transaction == FUpdateTransaction) FUpdateTransaction = nullptr;
    // The dataset also forgets every apply noted against that transaction.
    std::erase_if(FOpenApplies, [&](const TOpenApply& a) { return a.Transaction == Transaction; });
}

void TCustomDADataSet::ClientTransactionEnded(TDATransaction* Transaction, bool Committed) {
    // Restoring needs an open dataset in cached-updates mode; otherwise the records are only
    // dropped.
    store::TData* data = Active() && CachedUpdates() ? IRecordSet() : nullptr;
    std::erase_if(FOpenApplies, [&](const TOpenApply& a) {
        if (a.Transaction != Transaction) return false;
        // Rolled back: what those applies wrote is not in the database, so it is to be written again.
        if (!Committed && data) data->RestoreUpdatesOfApplies(a.First, a.Last);
        return true;
    });
}

TDATransaction* TCustomDADataSet::OpenUpdateTransaction() const {
    TDATransaction* tr = UsedUpdateTransaction();
    // A connection of one transaction at a time writes into whichever of its transactions is open.
    TCustomDAConnection* conn = UsedConnection();
    if (!(tr && tr->Active()) && conn && !conn->IsMultipleTransactionsSupported()) tr = conn->UsedTransaction();
    // Only an active transaction is returned; nullptr means nothing is noted.
    return tr && tr->Active() ? tr : nullptr;
}

void TCustomDADataSet::BeginOpenApply(uint32_t First) {
    // Noted before it writes: a transaction lost with the connection half-way takes back what
    // the apply marked so far.
    if (TDATransaction* tr = OpenUpdateTransaction()) FOpenApplies.push_back({tr, First, UINT32_MAX});
}

void TCustomDADataSet::EndOpenApply(uint32_t First) {
    store::TData* data = IRecordSet();
    // E.g. First = 5: an apply that stamped up to 9 leaves {tr, 5, 9}; one that stamped nothing
    // (last 4) removes its record.
    const uint32_t last = data ? data->LastApplyStamp() : 0;
    auto running = std::find_if(FOpenApplies.begin(), FOpenApplies.end(),
                                [&](const TOpenApply& a) { return a.First == First && a.Last == UINT32_MAX; });
    if (running != FOpenApplies.end()) {
        if (last >= First)
            running->Last = last;
        else
            FOpenApplies.erase(running);
        return;
    }
    // The apply opened the transaction it wrote into, or ended the one it began in.
    if (last < First) return;
    // Noted only when a transaction is active now.
    if (TDATransaction* tr = OpenUpdateTransaction()) FOpenApplies.push_back({tr, First, last});
}

// ---------------------------------------------------------------------------------------------
// Record set

void TCustomDADataSet::CreateIRecordSet() {
    TCustomDAConnection* conn = UsedConnection();
    if (!conn) {
        // Without a connection the record set is removed.
        SetIRecordSet(nullptr);
        return;
    }
    // The connection's record set class creates it; ownership passes to the base with the
    // unique_ptr.
    TCRRecordSet* rs = conn->GetIRecordSetClass().Create();
    rs->SetConnection(conn->IConnection());
    SetIRecordSet(std::unique_ptr<store::TData>(rs));
}

void TCustomDADataSet::SetIRecordSet(std::unique_ptr<store::TData> Value) {
    TMemDataSet::SetIRecordSet(std::move(Value));
    // A store that is not a TCRRecordSet leaves both pointers null and skips the hookup below.
    FIRecordSetCR = dynamic_cast<TCRRecordSet*>(FIRecordSet.get());
    FICommand = FIRecordSetCR ? FIRecordSetCR->GetCommand() : nullptr;
    if (!FIRecordSetCR) return;
    TCRRecordSet* rs = FIRecordSetCR;
    // Uses the assigned Connection and Transaction, not the used ones; BeginConnection later sets
    // the used ones.
    rs->SetConnection(FConnection ? FConnection->IConnection() : nullptr);
    rs->SetTransaction(FTransaction ? FTransaction->ITransaction() : nullptr);
    PassRecordSetProps();
    // Each handler captures this; the destructor clears FieldsChangedEvent because the store can
    // outlive this part.
    rs->OnBeforeFetch = [this](bool& Cancel) { DoBeforeFetch(Cancel); };
    rs->OnAfterFetch = [this] { DoAfterFetch(); };
    rs->FieldsChangedEvent = [this] {
        if (auto* service = KnownAs<TDADataSetService>(DataSetService())) service->FieldDescsChanged();
    };
    rs->SetComponent(this);
    if (FICommand) {
        FICommand->SetProp(pidAutoCommit, FAutoCommit);
        // Parameter scanning follows ParamCheck, or is on in a designer.
        FICommand->SetProp(pidScanParams, ScansParams(this));
        FICommand->AfterExecute = [this](bool Result) { DoAfterExecute(Result); };
    }
}

void TCustomDADataSet::PassRecordSetProps() {
    TCRRecordSet* rs = FIRecordSetCR;
    if (!rs) return;
    rs->SetProp(pidUniDirectional, FUniDirectional);
    rs->SetProp(pidFetchRows, FFetchRows);
    rs->SetProp(pidFetchAll, GetFetchAll());
    rs->SetProp(pidReadOnly, FReadOnly);
    rs->SetProp(pidLongStrings, FOptions->LongStrings());
    rs->SetProp(pidFlatBuffers, FOptions->FlatBuffers());
    rs->SetProp(pidCompressBlobMode, static_cast<int>(FOptions->CompressBlobMode()));
    rs->SetProp(pidDefaultValues, FOptions->DefaultValues());
    rs->SetProp(pidFieldsOrigin, FOptions->FieldsOrigin());
    rs->SetProp(pidExtendedFieldsInfo, FOptions->ExtendedFieldsInfo());
    rs->SetProp(pidRefreshAfterUpdate, FRefreshOptions.Contains(roAfterUpdate));
    rs->TrimFixedChar = FOptions->TrimFixedChar();
    rs->TrimVarChar = FOptions->TrimVarChar();
    rs->SetEmptyStrToNull = FOptions->SetEmptyStrToNull();
    rs->SetProp(pidEncryptedFields, FEncryption->Fields());
    rs->SetEncryptor(FEncryption->FieldEncryptor());
    if (FICommand) {
        FICommand->SetProp(pidQuoteNames, FOptions->QuoteNames());
        FICommand->SetProp(pidEnableBCD, FOptions->EnableBCD());
        FICommand->SetProp(pidEnableFMTBCD, FOptions->EnableFMTBCD());
    }
}

void TCustomDADataSet::CheckRecordSet() {
    TCustomDAConnection* conn = UsedConnection();
    if (!conn) return;
    // Kept while its class matches the connection's record set class; otherwise replaced, e.g.
    // after switching to a connection of another kind.
    if (FIRecordSetCR && FIRecordSetCR->ClassType() == &conn->GetIRecordSetClass()) return;
    CreateIRecordSet();
}

bool TCustomDADataSet::IsQuery() { return FIRecordSetCR && FIRecordSetCR->IsQuery(); }

bool TCustomDADataSet::FetchFinished() {
    if (!FICommand) return false;
    const uint8_t state = FICommand->GetCursorState();
    // Finished once the cursor reached csFetched or beyond, or when an open dataset's cursor is
    // inactive; no command means not finished.
    return state >= csFetched || (Active() && state == csInactive);
}

bool TCustomDADataSet::IsExecuting() {
    // Either the service or the command may report executing; the command's flag counts only where
    // it has that property.
    if (auto* service = KnownAs<TDADataSetService>(DataSetService()); service && service->IsExecuting()) return true;
    if (!FICommand) return false;
    Variant v;
    return TryGetProp(FICommand, pidExecuting, v) && VariantTrue(v);
}

void TCustomDADataSet::BreakExec() {
    // The service is told first, then the command's execute and the record set's fetch are broken
    // off.
    if (auto* service = KnownAs<TDADataSetService>(DataSetService())) service->BeforeBreakExec();
    if (FICommand) FICommand->BreakExec();
    if (FIRecordSetCR) FIRecordSetCR->BreakFetch();
}

store::TMemDataType TCustomDADataSet::GetDataType(const WideString& FieldName) {
    store::TFieldDesc* desc = FIRecordSet ? FIRecordSet->FindField(FieldName) : nullptr;
    // An unknown name raises a database error naming the field, also when there is no record set.
    if (!desc) db::DatabaseError(rtl::Format(store::SFieldNotFound, {rtl::WideToAnsi(FieldName)}));
    return desc->DataType;
}

store::TFieldDesc* TCustomDADataSet::GetFieldDesc(int FieldNo) {
    // FieldNo is 1-based: 1 maps to Fields()[0]; out of range or no record set gives nullptr.
    if (!FIRecordSet || FieldNo < 1 || FieldNo > FIRecordSet->FieldCount()) return nullptr;
    return FIRecordSet->Fields()[FieldNo - 1];
}

// ---------------------------------------------------------------------------------------------
// Text

AnsiString TCustomDADataSet::AddWhere(const AnsiString& SQL, const AnsiString& Condition) {
    TCustomDAConnection* conn = UsedConnection();
    // Without a connection the generic parser is used; with one, the parser of its command class.
    if (!conn) return daccess::AddWhere(SQL, Condition);
    return daccess::AddWhere(SQL, Condition, conn->GetICommandClass().GetParserClass(), true);
}

AnsiString TCustomDADataSet::GetWhere(const AnsiString& SQL) {
    TCustomDAConnection* conn = UsedConnection();
    if (!conn) return daccess::GetWhere(SQL);
    return daccess::GetWhere(SQL, conn->GetICommandClass().GetParserClass(), true);
}

AnsiString TCustomDADataSet::GetFromPart(const AnsiString& SQL) {
    TCustomDAConnection* conn = UsedConnection();
    if (!conn) return daccess::GetFrom(SQL);
    return daccess::GetFrom(SQL, conn->GetICommandClass().GetParserClass(), true);
}

AnsiString TCustomDADataSet::DeleteWhere(const AnsiString& SQL) {
    TCustomDAConnection* conn = UsedConnection();
    // An empty condition removes the WHERE part.
    if (!conn) return daccess::SetWhere(SQL, {});
    return daccess::SetWhere(SQL, {}, conn->GetICommandClass().GetParserClass());
}

AnsiString TCustomDADataSet::SetOrderBy(const AnsiString& SQL, const AnsiString& Fields) {
    TCustomDAConnection* conn = UsedConnection();
    if (!conn) return daccess::SetOrderBy(SQL, Fields);
    return daccess::SetOrderBy(SQL, Fields, conn->GetICommandClass().GetParserClass());
}

AnsiString TCustomDADataSet::GetOrderBy(const AnsiString& SQL) {
    TCustomDAConnection* conn = UsedConnection();
    if (!conn) return daccess::GetOrderBy(SQL);
    return daccess::GetOrderBy(SQL, conn->GetICommandClass().GetParserClass());
}

AnsiString TCustomDADataSet::GetFinalSQL() {
    // Built in order: the internal SQL's text, the filter added as a condition, then the
    // master/detail condition.
    AnsiString text = FDataSQL->GetFinalSQL();
    if (!FFilterSQL.empty()) text = AddWhere(text, FFilterSQL);
    if (HasMasterDetailLink() && !FOptions->LocalMasterDetail()) {
        TSQLInfo* info = FICommand ? FICommand->SQLInfo() : DefaultSQLInfo();
        AnsiString condition;
        size_t mp = 0, dp = 0;
        const WideString& masters = MasterFields();
        const WideString& details = DetailFields();
        // Pairs master and detail names in order and stops at the shorter list: e.g. masters
        // "ID;KIND" and details "MASTER_ID" give one condition, MASTER_ID = :ID, with names as
        // NormalizeName or UnQuote leave them.
        while (mp < masters.size() && dp < details.size()) {
            const AnsiString m = rtl::WideToAnsi(db::ExtractFieldName(masters, mp));
            const AnsiString d = rtl::WideToAnsi(db::ExtractFieldName(details, dp));
            if (!condition.empty()) condition += " and ";
            // A dialect without quoted parameter names would reject :"name": the parameter
            // keeps its bare name there, as the generated update statements do.
            const AnsiString param =
                info->ParamQuoteAllowed() ? info->NormalizeName(m, FOptions->QuoteNames()) : info->UnQuote(m);
            condition += info->NormalizeName(d, FOptions->QuoteNames()) + " = :" + param;
        }
        if (!condition.empty()) text = AddWhere(text, condition);
    }
    return text;
}

void TCustomDADataSet::SQLTextChanged() {
    // A dataset being read is closed already; closing it would drop the open it was read with.
    const rtl::TComponentState state = ComponentState();
    if (!state.Contains(rtl::csReading) && !state.Contains(rtl::csLoading)) Close();
    UnPrepare();
    // What was learned from the old text goes: table name, provider key fields and field
    // definitions.
    FOpenedTableName.clear();
    ForgetProviderKeyFields();
    FieldDefs().SetUpdated(false);
    // The updater's generated statements come with the parameters the generator made.
    if (!ScansParams(this) || FDataSQL->FKeepParams) return;
    const AnsiString text = SQLTextForParams();
    // With a record set the command parses the text and parameters come from it; otherwise the
    // internal SQL scans the text into Params.
    if (FIRecordSetCR) {
        FIRecordSetCR->SetSQL(text);
        FDataSQL->CreateParamsFromCommand();
    } else {
        FDataSQL->ScanParams(text, Params());
    }
}

void TCustomDADataSet::MacrosChanged() { SQLTextChanged(); }

// ---------------------------------------------------------------------------------------------
// Prepare

void TCustomDADataSet::Prepare() {
    // Nothing happens when already prepared or open.
    if (Prepared() || Active()) return;
    TWaitCursor wait;
    // This counted hold lasts as long as the prepared state: UnPrepare gives it back, and a
    // failure here gives it back at once.
    BeginConnection(true);
    try {
        // Master values go into Params before the final text is built.
        if (MasterIsActive() && !FOptions->LocalMasterDetail()) SetMasterParams(Params());
        const AnsiString finalSQL = GetFinalSQL();
        const bool trace = Tracing();
        if (trace) TCustomDASQLMonitor::SQLPrepare(this, finalSQL, Params(), true, FDebug);
        TBusyWait busy;
        FIRecordSetCR->SetSQL(finalSQL);
        auto* service = KnownAs<TDADataSetService>(DataSetService());
        // Values are written at prepare only when the service asks for it.
        FDataSQL->WriteParams(service && service->WriteParamValuesOnPrepare());
        FDataTypeMap->CopyTo(FIRecordSetCR->MapRules());
        TMemDataSet::Prepare();
        Variant described;
        // Parameters the server described are read back only where the command reports doing so.
        if (TryGetProp(FICommand, pidDescribesParams, described) && described.AsBoolean())
            FDataSQL->ReadDescribedParams();
        if (trace) TCustomDASQLMonitor::SQLPrepare(this, finalSQL, Params(), false, FDebug);
    } catch (...) {
        EndConnection();
        throw;
    }
}

void TCustomDADataSet::UnPrepare() {
    // Taken before the base UnPrepare clears the prepared state.
    const bool wasPrepared = Prepared();
    const bool trace = wasPrepared && UsedConnection() && Tracing();
    const AnsiString finalSQL = trace ? GetFinalSQL() : AnsiString();
    if (trace) TCustomDASQLMonitor::SQLUnprepare(this, finalSQL, Params(), true, FDebug);
    rtl::TryFinally([&] { TMemDataSet::UnPrepare(); },
                    [&] {
                        // Only a dataset that was prepared holds Prepare's connection to give
                        // back.
                        if (wasPrepared) EndConnection();
                        if (FIRecordSetCR && FIRecordSetCR->TablesInfo()) FIRecordSetCR->TablesInfo()->Clear();
                    });
    if (trace) TCustomDASQLMonitor::SQLUnprepare(this, finalSQL, Params(), false, FDebug);
}

// ---------------------------------------------------------------------------------------------
// Open and close

void TCustomDADataSet::OpenCursorStep(bool InfoQuery) {
    TWaitCursor wait;
    TCustomDAConnection* conn = UsedConnection();
    // The operation pushed here is popped in the finally below, whatever the open does.
    if (conn) conn->PushOperation(clOpen, conn->IsFailOverAllowed());
    rtl::TryFinally(
        [&] {
            ForgetProviderKeyFields();
            BeginConnection(true);
            // Set right after the connect, so the finally below or CloseCursorStep gives this hold
            // back.
            FHoldsFetchConnection = true;
            if (!Active()) {
                // Left by break after a successful open, or by a rethrow.
                for (int attempt = 0;; ++attempt) {
                    // The last attempt may not fail over: an open lost every time ends with the
                    // connection's own error, not a fail-over that carries no text.
                    const bool last = conn && attempt >= MaxFailoverRetries;
                    if (last) conn->PushOperation(clOpen, false);
                    try {
                        rtl::TryFinally(
                            [&] {
                                BeforeOpenCursor(InfoQuery);
                                ServerDetailParams();
                                // A server record count is asked for only with QueryRecCount and
                                // without FetchAll; otherwise 0.
                                FRecordCount = FOptions->QueryRecCount() && !GetFetchAll() ? GetServerRecCount() : 0;
                                TBusyWait busy;
                                if (BeforeExecute) BeforeExecute(this);
                                FIRecordSetCR->SetSQL(GetFinalSQL());
                                FDataSQL->WriteParams(true);
                                FDataSQL->CheckSQL(1);
                                FDataTypeMap->CopyTo(FIRecordSetCR->MapRules());
                                TMemDataSet::OpenCursorStep(InfoQuery);
                            },
                            [&] {
                                if (last) conn->PopOperation();
                            });
                        break;
                    } catch (const EFailOver&) {
                        // Retried up to MaxFailoverRetries: e.g. with 2, attempts 0 and 1 may fail
                        // over and attempt 2 runs with fail-over off; with no connection the
                        // failure is rethrown.
                        if (!conn || attempt >= MaxFailoverRetries) throw;
                        conn->RestoreAfterFailover();
                    }
                }
                Variant v;
                // Rows affected come from the command only where it reports them on open;
                // otherwise -1.
                FRowsAffected = TryGetProp(FICommand, pidRowsAffectedOnOpen, v) && VariantTrue(v) &&
                                        TryGetProp(FICommand, pidRowsAffected, v)
                                    ? v.AsInteger()
                                    : -1;
                AfterOpenCursor(InfoQuery);
            }
            // Everything is in memory already: the connection is not needed any longer.
            if (InfoQuery || FetchFinished()) {
                FHoldsFetchConnection = false;
                EndConnection();
            }
        },
        [&] {
            // Field information that could not be read holds no cursor to close afterwards.
            if (InfoQuery && FHoldsFetchConnection) {
                FHoldsFetchConnection = false;
                EndConnection();
            }
            if (conn) conn->PopOperation();
        });
}

void TCustomDADataSet::OpenStep() {
    if (FOptions->AutoPrepare()) Prepare();
    // The text is built only for a trace that has somewhere to go.
    const bool trace = Tracing();
    const AnsiString finalSQL = trace ? GetFinalSQL() : AnsiString();
    if (trace) TCustomDASQLMonitor::SQLExecute(this, finalSQL, Params(), "Open", true, FDebug);
    // Open's own counted hold, given back after the base OpenStep whether it succeeds or throws;
    // OpenCursorStep takes its own for fetching.
    BeginConnection(true);
    rtl::TryFinally([&] { TMemDataSet::OpenStep(); }, [&] { EndConnection(); });
    if (trace) TCustomDASQLMonitor::SQLExecute(this, finalSQL, Params(), "Open", false, FDebug);
    // A forward-only store drops the rows it handed out: a buffer keeps its own hold on the values.
    db::TDataSet::SetUniDirectional(FUniDirectional);
    SetBuffersHoldReferences(FUniDirectional);
    if (auto* service = dynamic_cast<TDADataSetService*>(DataSetService())) service->SetFieldProperties();
}

void TCustomDADataSet::CloseCursorStep() {
    rtl::TryFinally(
        [&] {
            TMemDataSet::CloseCursorStep();
            // Field definitions are marked stale when the dataset is not prepared or the store
            // asks for a refresh.
            if (!Prepared() || (FIRecordSet && FIRecordSet->NeedFieldsRefresh())) FieldDefs().SetUpdated(false);
        },
        [&] {
            // Gives back the fetch hold of a cursor closed before its fetch ended.
            if (FHoldsFetchConnection) {
                FHoldsFetchConnection = false;
                EndConnection();
            }
            // Closed during an edit: the edit ends with no cancel to give its connection back.
            if (std::exchange(FHoldsEditConnection, false)) EndConnection();
        });
}

void TCustomDADataSet::CloseStep() {
    rtl::TryFinally(
        [&] {
            try {
                TMemDataSet::CloseStep();
            } catch (const EDAError& e) {
                // Closing after a lost connection must succeed.
                if (!e.IsFatalError()) throw;
            }
        },
        [&] {
            // The rows are gone even when their close raised: what served them goes too.
            if (FIRecordSetCR && FIRecordSetCR->TablesInfo()) FIRecordSetCR->TablesInfo()->Clear();
            // Prepared update statements would hold the connection after the dataset let it go.
            if (store::TDataSetService* service = DataSetService()) {
                if (auto* u = dynamic_cast<TDADataSetUpdater*>(service->Updater())) u->UnPrepareUpdateQueries();
                if (auto* da = KnownAs<TDADataSetService>(service)) da->AfterClose();
            }
        });
}

// ---------------------------------------------------------------------------------------------
// Edits that the updater guards: refresh before edit, record locks

TDADataSetUpdater* TCustomDADataSet::DAUpdater() {
    // Makes sure a service exists; nullptr when its updater is not a DA updater.
    CheckDataSetService();
    return KnownAs<TDADataSetUpdater>(DataSetService()->Updater());
}

void TCustomDADataSet::SetUpdateSQL(TStatementType StatementType, const AnsiString& Value) {
    // Kinds outside stInsert..stRefresh fail an assertion.
    if (StatementType < stInsert || StatementType > stRefresh)
        rtl::AssertFail(store::SAssertionFailure, DBAccessUnit, __LINE__);
    if (FUpdateSQL[StatementType] == Value) return;
    FUpdateSQL[StatementType] = Value;
    // Macros are rescanned after any change to an update statement.
    FDataSQL->ScanMacros();
}

void TCustomDADataSet::SetRefreshOptions(TRefreshOptions Value) {
    FRefreshOptions = Value;
    if (FIRecordSetCR) FIRecordSetCR->SetProp(pidRefreshAfterUpdate, Value.Contains(roAfterUpdate));
}

void TCustomDADataSet::RefreshRecord() {
    CheckActive();
    CheckBrowseMode();
    // An empty dataset has no record to refresh.
    if (IsEmpty()) return;
    UpdateCursorPos();
    if (TDADataSetUpdater* u = DAUpdater()) u->PerformRefreshRecord();
    Resync({});
}

void TCustomDADataSet::RefreshQuick(bool CheckDeleted) {
    CheckActive();
    if (TDADataSetUpdater* u = DAUpdater()) u->PerformRefreshQuick(CheckDeleted);
}

void TCustomDADataSet::Lock() {
    CheckActive();
    if (TDADataSetUpdater* u = DAUpdater()) u->LockRecord();
}

void TCustomDADataSet::UnLock() {
    if (TDADataSetUpdater* u = DAUpdater()) u->UnlockRecord();
}

void TCustomDADataSet::EditStep() {
    TDADataSetUpdater* u = DAUpdater();
    // The edit holds a connection only when the updater asks for it.
    const bool holds = u && u->EditHoldsConnection();
    if (holds) BeginConnection(true);
    // The connection stays held for the edit; only a failed start gives it back.
    try {
        if (u) u->BeforeEdit();
        TMemDataSet::EditStep();
    } catch (...) {
        if (holds) EndConnection();
        throw;
    }
    // Recorded only after the edit started, so PostStep, CancelStep, DeleteStep or CloseCursorStep
    // gives it back once.
    FHoldsEditConnection = holds;
}

void TCustomDADataSet::InsertStep() {
    TDADataSetUpdater* u = DAUpdater();
    const bool holds = u && u->InsertHoldsConnection();
    if (holds) BeginConnection(true);
    try {
        if (u) u->BeforeInsert();
        TMemDataSet::InsertStep();
    } catch (...) {
        if (holds) EndConnection();
        // The new record's buffer was made already: give back what it holds and show the rows
        // as they are, as a cancel would.
        try {
            if (FIRecordSet && FIRecordSet->HasComplexFields()) FIRecordSet->FreeComplexFields(ActiveBuffer(), true);
            UpdateCursorPos();
            Resync({});
        } catch (...) {
            // The refusal is what the caller hears.
        }
        throw;
    }
    FHoldsEditConnection = holds;
}

void TCustomDADataSet::DeleteStep() {
    if (TDADataSetUpdater* u = DAUpdater()) u->BeforeDelete();
    // The updater sees the delete before the base removes the record.
    TMemDataSet::DeleteStep();
    // A delete in the middle of an edit ends the edit with no post or cancel to give it back.
    if (std::exchange(FHoldsEditConnection, false)) EndConnection();
}

void TCustomDADataSet::CancelStep() {
    TDADataSetUpdater* u = DAUpdater();
    // A cancel whose unlock fails leaves the edit open; its hold is given back all the same, and
    // only once however often the cancel is tried again.
    rtl::TryFinally(
        [&] {
            rtl::TryFinally(
                [&] {
                    // The updater's AfterCancel runs first; the base CancelStep runs even when it
                    // throws.
                    if (u) u->AfterCancel();
                },
                [&] { TMemDataSet::CancelStep(); });
        },
        [&] {
            if (std::exchange(FHoldsEditConnection, false)) EndConnection();
        });
}

bool TCustomDADataSet::BelongsToMaster() {
    db::TDataSet* master = MasterSource() ? MasterSource()->DataSet() : nullptr;
    // Without a master every record belongs.
    if (!master) return true;
    // No command means case-sensitive comparison.
    const bool caseSensitive = !FICommand || FIRecordSetCR->IsCaseSensitive();
    size_t mp = 0, dp = 0;
    while (mp < MasterFields().size() && dp < DetailFields().size()) {
        db::TField* m = master->FindField(db::ExtractFieldName(MasterFields(), mp));
        db::TField* d = FindField(db::ExtractFieldName(DetailFields(), dp));
        // Pairs whose field is missing on either side are skipped.
        if (!m || !d) continue;
        const Variant a = m->Value(), b = d->Value();
        bool same;
        // Case-insensitive comparison applies only to two strings of the same variant type.
        if (!caseSensitive && a.VType() == b.VType() && (a.VType() == rtl::varString || a.VType() == rtl::varOleStr))
            same = rtl::WideSameText(a.AsWideString(), b.AsWideString());
        else
            same = store::VarsEqual(a, b);
        if (!same) return false;
    }
    return true;
}

void TCustomDADataSet::PostStep() {
    TMemDataSet::PostStep();
    if (!FOptions->LocalMasterDetail() && MasterIsActive() && !BelongsToMaster()) {
        // Under cached updates a posted row leaving its master fails an assertion.
        if (CachedUpdates()) rtl::AssertFail(SMasterDetailCachedUpdates, DBAccessUnit, __LINE__);
        // The server keeps the row; this detail no longer shows it.
        UpdateCursorPos();
        static_cast<store::TMemData*>(IRecordSet())->RemoveRecord();
    }
    // A refused post leaves the edit open: its cancel or next post gives the connection back.
    if (std::exchange(FHoldsEditConnection, false)) EndConnection();
}

void TCustomDADataSet::DoBeforeFetch(bool& Cancel) {
    if (BeforeFetch) BeforeFetch(this, Cancel);
    // Remembered for AfterScrollStep.
    FFetchInterrupted = Cancel;
}

void TCustomDADataSet::DoAfterFetch() {
    // With FetchAll, AfterFetch fires only once the whole fetch has ended.
    if (AfterFetch && (!GetFetchAll() || (FICommand && FICommand->GetCursorState() >= csFetched))) AfterFetch(this);
    // The fetch hold goes back once the record set reports the fetch ended.
    if (FHoldsFetchConnection && FIRecordSetCR && FIRecordSetCR->IsFetchEnded()) {
        FHoldsFetchConnection = false;
        EndConnection();
    }
}

void TCustomDADataSet::ReopenRecordSet() {
    CheckIRecordSet();
    // A hold is taken only when none is held already.
    if (!FHoldsFetchConnection) {
        BeginConnection(true);
        FHoldsFetchConnection = true;
    }
    try {
        FIRecordSetCR->SetSQL(GetFinalSQL());
        FDataSQL->WriteParams(true);
        const int size = FIRecordSet->RecordSize();
        TMemDataSet::ReopenRecordSet();
        // A changed record size means a changed field layout, so a full close and open follows.
        if (FIRecordSet->RecordSize() != size) {
            Close();
            Open();
        } else if (auto* service = dynamic_cast<TDADataSetService*>(DataSetService())) {
            // The service forgot with the old field descriptions what it learned of them once the
            // fields stood (a provider's identity column among it), and the fields stand still: it
            // learns it again, or a record inserted next would not read its key back.
            service->SetFieldProperties();
        }
    } catch (const EFailOver&) {
        // A fail-over passes through without closing, so the caller can retry.
        throw;
    } catch (...) {
        Close();
        throw;
    }
    // Rows already all in memory need no held connection.
    if (FHoldsFetchConnection && FetchFinished()) {
        FHoldsFetchConnection = false;
        EndConnection();
    }
}

// ---------------------------------------------------------------------------------------------
// Execute

void TCustomDADataSet::Execute() {
    TCustomDAConnection* conn = UsedConnection();
    // An execute already running makes this call return with nothing done.
    if (IsExecuting()) return;
    TWaitCursor wait;
    BeginConnection(true);
    bool held = true;
    // The flag makes the release give the connection back at most once.
    auto release = [&] {
        if (held) {
            held = false;
            EndConnection();
        }
    };
    rtl::TryFinally(
        [&] {
            // An open dataset is closed before it executes.
            if (Active()) Close();
            ExecuteWithFailover(conn, clExecute, [&] {
                TBusyWait busy;
                if (FOptions->AutoPrepare()) Prepare();
                const AnsiString finalSQL = GetFinalSQL();
                FIRecordSetCR->SetSQL(finalSQL);
                bool rows = IsQuery();
                if (!Prepared()) {
                    // Whether the statement returns rows is known once it is prepared.
                    FIRecordSetCR->Prepare();
                    rows = IsQuery();
                    FIRecordSetCR->Unprepare();
                }
                // The open runs BeforeExecute and the detail parameters itself.
                if (rows) {
                    // A statement returning rows opens the dataset instead of executing.
                    Open();
                    return;
                }
                if (BeforeExecute) BeforeExecute(this);
                ServerDetailParams();
                FDataSQL->WriteParams(true);
                FDataSQL->CheckSQL(1);
                const bool trace = Tracing();
                if (trace) TCustomDASQLMonitor::SQLExecute(this, finalSQL, Params(), "Execute", true, FDebug);
                {
                    // The command's own trace would repeat the dataset's.
                    rtl::TScopedValue<bool> quiet(FDataSQL->FTraceSuppressed, true);
                    FIRecordSetCR->ExecCommand();
                }
                if (trace) TCustomDASQLMonitor::SQLExecute(this, finalSQL, Params(), "Execute", false, FDebug);
            });
        },
        release);
}

void TCustomDADataSet::DoAfterExecute(bool Result) {
    TCustomDAConnection* conn = UsedConnection();
    const bool rows = IsQuery();
    if (Result) {
        // Output parameters and counts are read only after a successful execute.
        FDataSQL->ReadOutParams();
        Variant v;
        if (TryGetProp(FICommand, pidRowsAffected, v)) FRowsAffected = v.AsInteger();
        // The last insert id is read only for statements that return no rows.
        if (!rows && conn && TryGetProp(conn->IConnection(), pidLastInsertId, v)) FLastInsertId = v.AsInt64();
    }
    if (!rows && conn && conn->IsMultipleTransactionsSupported())
        if (TDATransaction* tr = UsedTransaction()) tr->AutoCommit(conn->AutoCommit() && FAutoCommit);
    if (AfterExecute) AfterExecute(this, Result);
}

// ---------------------------------------------------------------------------------------------
// Steps after open and scroll, cursors, key count, cached changes

void TCustomDADataSet::AfterOpenStep() {
    TMemDataSet::AfterOpenStep();
    FOpenedTableName = ProviderTableName();
}

bool TCustomDADataSet::NextRecordStep() {
    // Taken before the base step, which can move buffers.
    const bool ringFull = BufferedRecordCount() > 0 && BufferedRecordCount() == BufferCount();
    if (!TMemDataSet::NextRecordStep()) return false;
    // Nothing goes back to the row just left: its blobs and long strings go now, not when its
    // buffer is next filled.
    if (FUniDirectional && ringFull) FreeBufferComplexFields(Buffers(BufferedRecordCount()), true);
    return true;
}

void TCustomDADataSet::SetStateFieldValue(db::TDataSetState State, db::TField* Field, const Variant& Value) {
    if (!dynamic_cast<db::TLargeintField*>(Field) || Field->FieldKind() != db::fkData || !FIRecordSet ||
        Field->FieldNo() < 1 || Field->FieldNo() > FIRecordSet->Fields().Count()) {
        TMemDataSet::SetStateFieldValue(State, Field, Value);
        return;
    }
    // Straight into the record: the 64-bit value whole, past the field's own checks (a key the
    // server generated lands in a read-only field).
    const db::TDataSetState saved = SetTempState(State);
    rtl::TryFinally(
        [&] {
            const db::TRecordBuffer buf = StateRecordBuffer();
            if (!buf) db::DatabaseError(db::msg::SNotEditing, this);
            // The field's 1-based number picks the store's description, whose own FieldNo is used
            // for PutField.
            const int no = FIRecordSet->Fields()[Field->FieldNo() - 1]->FieldNo;
            if (Value.IsNull() || Value.IsEmpty()) {
                // Null and empty values are both written as a null field.
                FIRecordSet->PutField(no, buf, nullptr);
            } else {
                const int64_t v = Value.AsInt64();
                FIRecordSet->PutField(no, buf, &v, false, true);
            }
        },
        [&] { RestoreState(saved); });
}

void TCustomDADataSet::AfterScrollStep() {
    // A fetch that BeforeFetch broke off left the buffers short of rows it may read now.
    if (FFetchInterrupted && Active()) Resync({});
    TMemDataSet::AfterScrollStep();
}

TCRCursor* TCustomDADataSet::GetCursor() const { return FICommand ? FICommand->GetCursor() : nullptr; }

void TCustomDADataSet::SetCursor(TCRCursor* Value) {
    // The same cursor again does nothing.
    if (FICommand && Value == FICommand->GetCursor()) return;
    CheckConnection();
    Close();
    UnPrepare();
    FieldDefs().SetUpdated(false);
    CheckRecordSet();
    if (!FICommand) db::DatabaseError(SConnectionNotDefined);
    FICommand->SetCursor(Value);
    // After the new cursor is set, the record set reads from it as a cursor command.
    FIRecordSetCR->SetCommandType(ctCursor);
}

int TCustomDADataSet::GetKeyFieldsCount() {
    if (!Active()) return 0;
    auto* service = KnownAs<TDADataSetService>(DataSetService());
    // Closed datasets or ones without a DA service report 0.
    return service ? static_cast<int>(service->GetKeyFieldDescs().size()) : 0;
}

void TCustomDADataSet::ApplyUpdatesOfKinds(store::TUpdateKinds Kinds) {
    TWaitCursor wait;
    CheckActive();
    TCustomDAConnection* conn = UsedConnection();
    if (!conn) db::DatabaseError(SConnectionNotDefined);
    TDATransaction* tr = UsedUpdateTransaction();
    const bool multiple = conn->IsMultipleTransactionsSupported();
    // Fail-over is allowed only with AutoCommit off or on a connection of several transactions.
    conn->PushOperation(clApply, conn->IsFailOverAllowed() && (!FAutoCommit || multiple));
    rtl::TryFinally(
        [&] {
            for (int attempt = 0;; ++attempt) {
                // Taken anew each attempt, so each noted apply starts after the last stamp then
                // present.
                const uint32_t first = IRecordSet() ? IRecordSet()->LastApplyStamp() + 1 : 0;
                try {
                    bool startedHere = false;
                    // A transaction is used with several transactions, or in disconnected mode
                    // without AutoCommit.
                    const bool ownTransaction = multiple || (conn->Options()->DisconnectedMode() && !FAutoCommit);
                    const bool autoCommit = FAutoCommit;
                    if (ownTransaction && tr) {
                        startedHere = !tr->Active();
                        if (startedHere) tr->StartTransaction();
                        // AutoCommit is off during the apply and restored in the finally below.
                        SetAutoCommit(false);
                    }
                    BeginOpenApply(first);
                    rtl::TryFinally([&] { TMemDataSet::ApplyUpdatesOfKinds(Kinds); },
                                    [&] {
                                        SetAutoCommit(autoCommit);
                                        EndOpenApply(first);
                                    });
                    if (multiple && FAutoCommit && tr) {
                        // A transaction started here is committed; one already open is committed
                        // retaining, so it stays open.
                        if (startedHere)
                            tr->Commit();
                        else
                            tr->CommitRetaining();
                    }
                    return;
                } catch (const EFailOver& e) {
                    // Only a fail-over whose lost cause is this apply is retried, up to
                    // MaxFailoverRetries.
                    if (e.ConnLostCause() != clApply || attempt >= MaxFailoverRetries) throw;
                    conn->RestoreAfterFailover();
                }
            }
        },
        [&] { conn->PopOperation(); });
}

}  // namespace daccess
