// The connection component: provider connection, clients, counted connects, statements without a
// dataset, name lists, and the error decisions of a lost connection.
#include <algorithm>
#include <mutex>

#include "data/access/CRConnectionPool.h"
#include "data/access/DASQLMonitor.h"
#include "data/access/DBAccess_BusyWait.h"
#include "data/access/DBAccess.h"
#include "data/store/DAConsts.h"
#include "framework/rtl/Ownership.h"
#include "framework/rtl/SysUtils.h"
#include "framework/rtl/Text.h"

namespace daccess {

// Global hook that ConnectDialogClass calls to get the login dialog class; while it is unset,
// connects have no dialog and a prompt goes to the OnLogin handler instead.
TConnectDialogClassHook ConnectDialogClassHook;

namespace {

// Only the two string variant types count as names, so CheckPairs rejects a pair array whose name
// slot holds a number, a null or any other type.
bool IsStringVariant(const Variant& V) {
    const rtl::TVarType t = V.VType();
    return t == rtl::varString || t == rtl::varOleStr;
}

// A parameter of unknown direction is treated as an input, so ExecProc and SetPairs unbind it when
// no value is given for it.
bool IsInputParam(const db::TParam* P) {
    const db::TParamType t = P->ParamType();
    return t == db::ptUnknown || t == db::ptInput || t == db::ptInputOutput;
}

// The name lists' checks of a pair array, made before anything is set.
void CheckPairs(const std::vector<Variant>& Params) {
    // A single Null element means "no pairs" and passes unchecked. {"A", 1, "B"} throws for its
    // odd size, and {1, 2} throws because the name slot is not a string.
    if (Params.size() == 1 && Params[0].IsNull()) return;
    if (Params.size() % 2 != 0) throw db::EDatabaseError(SInvalidParamsArray);
    for (size_t i = 0; i < Params.size(); i += 2)
        if (!IsStringVariant(Params[i])) throw db::EDatabaseError(SInvalidParamsArray);
}

// True for the two forms that carry no pairs: an empty array, or a single Null element, which
// CheckPairs also lets through.
bool NoPairs(const std::vector<Variant>& Params) {
    return Params.empty() || (Params.size() == 1 && Params[0].IsNull());
}

// The login handler gets the stored values and may change them; what it leaves is kept, so that a
// later connect that asks nothing (disconnected mode) logs in with the answer.
void AskLoginHandler(db::TCustomConnection* Sender, const db::TLoginEvent& OnLogin, AnsiString& Username,
                     AnsiString& Password) {
    // The handler gets a temporary list that is freed on leaving, even when the handler throws; in
    // that case Username and Password stay unchanged, because they are only written back after the
    // call.
    rtl::TOwnedPtr<rtl::TStringList> params(rtl::Create<rtl::TStringList>());
    params->SetValues("Username", Username);
    params->SetValues("Password", Password);
    OnLogin(Sender, params.get());
    // The values are read back after the handler runs, so whatever it leaves in the list replaces
    // the stored credentials.
    Username = params->Values("Username");
    Password = params->Values("Password");
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction and destruction

TCustomDAConnection::TCustomDAConnection(rtl::TComponent* Owner)
    : TCustomConnection(Owner), FTransactions(rtl::Create<TDATransactions>()) {
    // Prompting is on by default; NeedPrompt then asks for a login on every connect except while
    // reading, or at design time when the connection was streamed as connected.
    SetLoginPrompt(true);
}

// The Create* factories are virtual; calling them here rather than in the constructor lets a
// derived provider's overrides supply the options, the pooling options, the type map and the
// transaction.
void TCustomDAConnection::AfterConstruction() {
    TCustomConnection::AfterConstruction();
    FOptions.reset(CreateOptions());
    FPoolingOptions.reset(CreatePoolingOptions());
    FDataTypeMap.reset(CreateDataTypeMap());
    // A provider's connection makes its own kind of transaction.
    TDATransaction* tr = CreateTransaction();
    // The internal transaction is named after the connection, e.g. "Conn1" gives "trConn1"; an
    // unnamed connection leaves it unnamed.
    tr->SetIsInternal(true);
    if (!Name().empty()) tr->SetName("tr" + Name());
    // DefaultTransaction falls back to this transaction whenever no other default is set, so the
    // transaction shortcuts further down have a target once this line has run.
    FInternalTransaction = tr;
    tr->SetDefaultConnection(this);
}

// Destroying is set first: SetIConnection then skips telling clients when the provider connection
// is cleared, and PerformDisconnect drops fatal errors.
void TCustomDAConnection::BeforeDestruction() {
    if (!ComponentState().Contains(rtl::csDestroying)) Destroying();
    // A failing disconnect must not stop destruction, so its error is dropped.
    try {
        Disconnect();
    } catch (...) {
        // Nothing is left to tell of a failing close.
    }
    // The IO handler, the connect dialog and every client lose their link to this connection
    // before anything is freed, so none of them keeps a pointer to a dead object.
    SetIOHandler(nullptr);
    SetConnectDialog(nullptr);
    ClearRefs();
    // The connection's own command goes with it: only the connection is traced as destroyed.
    if (auto* sql = dynamic_cast<TCustomDASQL*>(FCommand.get())) sql->SetTraceSuppressed(true);
    FCommand.reset();
    // The internal transaction leaves the transaction list before it is freed, so the loop below
    // never touches a freed object.
    if (TDATransaction* tr = FInternalTransaction) {
        RemoveTransaction(tr);
        FInternalTransaction = nullptr;
        rtl::TObject::Free(tr);
    }
    // Counting down, because RemoveTransaction deletes the entry from FTransactions; the indexes
    // still to visit stay valid.
    for (int i = FTransactions->Count() - 1; i >= 0; --i) RemoveTransaction(FTransactions->Items(i));
    TCustomDASQLMonitor::TraceObjectDestroyed(this);
    // Runs after the transactions are released; FreeIConnection returns a pooled provider
    // connection to its pool or frees it.
    FreeIConnection();
    TCustomConnection::BeforeDestruction();
}

// FreeIConnection returns at once when BeforeDestruction already cleared the provider connection,
// so this second call is harmless.
TCustomDAConnection::~TCustomDAConnection() {
    FreeIConnection();
    FDataTypeMap.reset();
    FPoolingOptions.reset();
    FOptions.reset();
}

// Both the csReading and the csLoading state count as reading the component from its stream.
bool TCustomDAConnection::Reading() const {
    return ComponentState().Contains(rtl::csReading) || ComponentState().Contains(rtl::csLoading);
}

// Gives null for a client without the connection-client interface; every caller skips such
// clients.
IDAConnectionClient* TCustomDAConnection::ClientLink(rtl::TObject* Client) {
    return dynamic_cast<IDAConnectionClient*>(Client);
}

// ---------------------------------------------------------------------------------------------
// Class queries

void TCustomDAConnection::ClearRefs() {
    // The clients are copied first, because ClientClearConnection may unregister a client and so
    // change the list while it is walked.
    std::vector<rtl::TObject*> clients;
    for (int i = 0; i < ClientCount(); ++i) clients.push_back(Clients(i));
    for (rtl::TObject* c : clients)
        if (IDAConnectionClient* link = ClientLink(c)) link->ClientClearConnection();
}

// Each Get*Class query must be supplied by a provider's connection; the base only fails an
// assertion.
const TCRConnectionClass& TCustomDAConnection::GetIConnectionClass() const {
    rtl::AssertFail(store::SMustBeOverrided, DBAccessUnit, __LINE__);
}

const TCRCommandClass& TCustomDAConnection::GetICommandClass() const {
    rtl::AssertFail(store::SMustBeOverrided, DBAccessUnit, __LINE__);
}

const TCRRecordSetClass& TCustomDAConnection::GetIRecordSetClass() const {
    rtl::AssertFail(store::SMustBeOverrided, DBAccessUnit, __LINE__);
}

const TCRMetaDataClass& TCustomDAConnection::GetIMetaDataClass() const {
    rtl::AssertFail(store::SMustBeOverrided, DBAccessUnit, __LINE__);
}

// Three factories that AfterConstruction calls once; a provider overrides them to use its own
// option and map types.
TDAConnectionMapRules* TCustomDAConnection::CreateDataTypeMap() { return rtl::Create<TDAConnectionMapRules>(this); }

TDAConnectionOptions* TCustomDAConnection::CreateOptions() { return rtl::Create<TDAConnectionOptions>(this); }

TPoolingOptions* TCustomDAConnection::CreatePoolingOptions() { return rtl::Create<TPoolingOptions>(this); }

// Made without an owner; the internal transaction made here is freed by BeforeDestruction, not by
// any owner.
TDATransaction* TCustomDAConnection::CreateTransaction() {
    TDATransaction* tr = rtl::Create<TDATransaction>(nullptr);
    tr->SetDefaultConnection(this);
    return tr;
}

// Made without an owner; CheckSQL keeps the result in FCommand, which frees it with the
// connection.
IDAConnectionSQL* TCustomDAConnection::CreateSQL() {
    TCustomDASQL* sql = rtl::Create<TCustomDASQL>(nullptr);
    sql->SetConnection(this);
    return sql;
}

// Made without an owner; ReadNames wraps the result in an owned pointer so it is freed even when
// the read fails.
TDAMetaData* TCustomDAConnection::CreateMetaData() {
    TDAMetaData* meta = rtl::Create<TDAMetaData>(nullptr);
    meta->SetConnection(this);
    return meta;
}

const store::TDataSetServiceClass& TCustomDAConnection::GetDataSetServiceClass() const {
    return TDADataSetService::StaticClass();
}

// Made without an owner, so the caller must free the dataset.
TCustomDADataSet* TCustomDAConnection::CreateDataSet() {
    TCustomDADataSet* ds = rtl::Create<TCustomDADataSet>(nullptr);
    ds->SetConnection(this);
    return ds;
}

// The provider's metadata class makes the object; the base class asserts if the provider does not
// override it.
TCRMetaData* TCustomDAConnection::CreateIMetaData() { return GetIMetaDataClass().Create(); }

// ---------------------------------------------------------------------------------------------
// Provider connection

bool TCustomDAConnection::GetConnected() const { return FIConnection && FIConnection->GetConnected(); }

// Clients hear of the change before the field is set. This happens when a connection is attached,
// or when one is cleared outside destruction; during destruction ClearRefs has already cut the
// links.
void TCustomDAConnection::SetIConnection(TCRConnection* Value) {
    if (Value || (FIConnection && !ComponentState().Contains(rtl::csDestroying))) {
        std::vector<rtl::TObject*> clients;
        for (int i = 0; i < ClientCount(); ++i) clients.push_back(Clients(i));
        for (rtl::TObject* c : clients)
            if (IDAConnectionClient* link = ClientLink(c)) link->ClientSetIConnection(Value);
    }
    FIConnection = Value;
    if (!Value) return;
    // The provider's error path is routed into DoError; a failed reconnect closes this component,
    // and a successful one fires AfterConnect just as a normal connect does.
    Value->OnError = [this](rtl::Exception* E, bool* Fail, TConnLostCause& Cause, int RetryCount, bool& Reexecute,
                            bool& Reconnect) { DoError(E, Fail, Cause, RetryCount, Reexecute, Reconnect); };
    Value->ReconnectFailedHook = [this] { Disconnect(); };
    Value->ReconnectDoneHook = [this] {
        if (AfterConnect) AfterConnect(this);
    };
    Value->SetComponent(this);
    // The provider starts from this component's settings.
    Value->SetProp(pidAutoCommit, FAutoCommit);
    Value->SetProp(pidConvertEOL, FConvertEOL);
    Value->SetProp(pidDisconnectedMode, FOptions->DisconnectedMode());
    Value->SetProp(pidEnableBCD, FOptions->EnableBCD());
    Value->SetProp(pidEnableFMTBCD, FOptions->EnableFMTBCD());
    Value->SetProp(pidDefaultSortType, static_cast<int>(FOptions->DefaultSortType()));
}

// Only transactions bound to a provider transaction are released; the rest have nothing to let go.
void TCustomDAConnection::ReleaseITransactions() {
    for (int i = 0; i < FTransactions->Count(); ++i) {
        TDATransaction* tr = FTransactions->Items(i);
        if (tr->ITransaction()) tr->ReleaseIConnection(this);
    }
}

// The transactions release their provider transactions first, and the field is cleared (telling
// clients) before the object is returned to its pool or freed, so no one holds it afterwards.
void TCustomDAConnection::FreeIConnection() {
    if (!FIConnection) return;
    ReleaseITransactions();
    TCRConnection* conn = FIConnection;
    SetIConnection(nullptr);
    if (conn->Pool())
        conn->ReturnToPool();
    else
        rtl::TObject::Free(conn);
}

// Without a provider connection the value is not kept anywhere.
void TCustomDAConnection::LinkSetIConnectionProp(int Prop, const Variant& Value) {
    if (FIConnection) FIConnection->SetProp(Prop, Value);
}

// Only the provider is switched off; FAutoCommit is left alone, so RestoreAutoCommit can bring
// back the component's own setting.
void TCustomDAConnection::SuspendAutoCommit() {
    if (FIConnection) FIConnection->SetProp(pidAutoCommit, false);
}

void TCustomDAConnection::RestoreAutoCommit() {
    if (FIConnection) FIConnection->SetProp(pidAutoCommit, FAutoCommit);
}

// ---------------------------------------------------------------------------------------------
// Connect and disconnect

void TCustomDAConnection::SetConnected(bool Value) {
    // While streaming, the value is only recorded by the base; Loaded decides later whether to
    // connect.
    if (Reading()) {
        TCustomConnection::SetConnected(Value);
        return;
    }
    if (GetConnected() == Value) return;
    if (!Value) {
        // FClosing stops reentry: a BeforeDisconnect handler or a client that calls Disconnect
        // again returns at once. The scoped value puts it back to false on every exit.
        if (FClosing) return;
        rtl::TScopedValue<bool> closing(FClosing, true);
        // An explicit disconnect drops all counted connects and fail-over holds, and allows the
        // next counted connect to prompt again.
        FConnectCount = 0;
        FFailOverHolds = 0;
        FConnectCountPrompt = true;
        if (BeforeDisconnect) BeforeDisconnect(this);
        // A client that meets a lost connection while closing is told once more; a second fatal
        // error is not retried, so a dead server cannot hold the disconnect forever.
        for (int attempt = 0;; ++attempt) {
            try {
                SendConnectEvent(false);
                break;
            } catch (const EDAError& e) {
                if (!e.IsFatalError()) throw;
                if (attempt >= 1) break;
            }
        }
        PerformDisconnect();
        if (AfterDisconnect) AfterDisconnect(this);
        return;
    }
    // kept is the count including this connect: a count of 2 gives kept 3, and a refused or failed
    // login puts it back to 2.
    const int kept = ++FConnectCount;
    const rtl::TComponentClass* dialogClass = NeedPrompt() ? ConnectDialogClass() : nullptr;
    // The dialog itself may connect this component through Execute; if it has, the count is kept
    // and the connect steps below are skipped.
    if (dialogClass && !GetConnected()) {
        // The login goes through the dialog; a refusal leaves the count as it was.
        bool accepted = false;
        try {
            accepted = ExecuteConnectDialog(dialogClass);
        } catch (...) {
            FConnectCount = kept - 1;
            throw;
        }
        if (!accepted) {
            FConnectCount = kept - 1;
            // A refusal raises an error at design time or for a streamed connect; otherwise it
            // aborts silently.
            if (StreamedConnected() || ComponentState().Contains(rtl::csDesigning))
                throw db::EDatabaseError(SCannotConnect);
            rtl::Abort();
        }
        if (GetConnected()) {
            FConnectCount = kept;
            return;
        }
    }
    try {
        // A prompt that no dialog answers is the login handler's.
        if (!dialogClass && OnLogin && NeedPrompt()) AskLoginHandler(this, OnLogin, FUsername, FPassword);
        ConnectSteps();
    } catch (...) {
        // A failure that still left the connection open keeps the count.
        if (!GetConnected()) FConnectCount = kept - 1;
        throw;
    }
    // ConnectSteps has already raised the count by one; it is set back to kept so this connect
    // counts once. For example 0 gives kept 1, ConnectSteps makes it 2, and this line sets 1.
    FConnectCount = kept;
}

// With no hook installed there is no dialog class, and SetConnected falls back to the login
// handler.
const rtl::TComponentClass* TCustomDAConnection::ConnectDialogClass() const {
    return ConnectDialogClassHook ? ConnectDialogClassHook() : nullptr;
}

// An attached dialog is used as it is; otherwise one of DialogClass is made for this call only and
// freed on return. A class that does not make a connect dialog has its object freed, then fails an
// assertion.
bool TCustomDAConnection::ExecuteConnectDialog(const rtl::TComponentClass* DialogClass) {
    TCustomConnectDialog* dialog = FConnectDialog;
    rtl::TOwnedPtr<TCustomConnectDialog> made;
    if (!dialog) {
        rtl::TComponent* component = DialogClass->Create(nullptr);
        made.reset(dynamic_cast<TCustomConnectDialog*>(component));
        if (!made) {
            rtl::TObject::Free(component);
            rtl::AssertFail(store::SAssertionFailure, DBAccessUnit, __LINE__);
        }
        dialog = made.get();
    }
    // The dialog is pointed at this connection, even when it is an attached dialog that was last
    // used by another connection.
    dialog->SetConnection(this);
    return dialog->Execute();
}

// Does nothing when already connected. The wait cursor covers the whole sequence and the busy wait
// covers only the provider connect; BeforeConnect runs first, then clients are told, then
// AfterConnect.
void TCustomDAConnection::ConnectSteps() {
    if (GetConnected()) return;
    TWaitCursor wait;
    if (BeforeConnect) BeforeConnect(this);
    {
        TBusyWait busy;
        PerformConnect();
    }
    // Callers that keep their own count, such as SetConnected, overwrite this increment
    // afterwards.
    ++FConnectCount;
    SendConnectEvent(true);
    if (AfterConnect) AfterConnect(this);
}

// The monitor gets a start and an end event; the end event is sent only when the connect
// succeeded. CreateIConnection must leave a provider connection in FIConnection, or an assertion
// fails.
void TCustomDAConnection::PerformConnect() {
    TCustomDASQLMonitor::DBConnect(this, true);
    CreateIConnection();
    if (!FIConnection) rtl::AssertFail(store::SAssertionFailure, DBAccessUnit, __LINE__);
    // The clConnect entry lets DetectConnLostCause tell that a connection loss happened during
    // connect; TryFinally pops it even when the connect throws.
    PushOperation(clConnect, true);
    rtl::TryFinally(
        [&] {
            // The type map and the internal transaction's binding must be in place before Connect,
            // which uses them.
            FDataTypeMap->CopyTo(FIConnection->MapRules());
            if (FInternalTransaction && !FInternalTransaction->ITransaction())
                FInternalTransaction->SetITransaction(FIConnection->GetInternalTransaction());
            FIConnection->SetUsername(FUsername);
            FIConnection->SetPassword(FPassword);
            FIConnection->SetServer(GetServerForConnect());
            FIConnection->Connect("");
        },
        [&] { PopOperation(); });
    TCustomDASQLMonitor::DBConnect(this, false);
}

// Errors from the transactions are kept rather than thrown, so the connection still closes; during
// destruction a fatal one is dropped.
void TCustomDAConnection::PerformDisconnect() {
    const bool destroying = ComponentState().Contains(rtl::csDestroying);
    std::exception_ptr pending;
    try {
        DisconnectTransactions();
    } catch (const EDAError& e) {
        if (!(destroying && e.IsFatalError())) pending = std::current_exception();
    } catch (...) {
        // Kept: raised once the connection is closed.
        pending = std::current_exception();
    }
    if (GetConnected()) {
        TCustomDASQLMonitor::DBDisconnect(this, true);
        try {
            // A valid pooled connection goes back to its pool and is detached; an invalid or
            // unpooled one is only disconnected and stays attached.
            if (FIConnection->Pool() && FIConnection->IsValid()) {
                FIConnection->ReturnToPool();
                SetIConnection(nullptr);
            } else {
                FIConnection->Disconnect();
            }
        } catch (const EDAError& e) {
            // A fatal error is dropped during destruction; anything else propagates, and then the
            // end event is not sent.
            if (!(destroying && e.IsFatalError())) throw;
        }
        TCustomDASQLMonitor::DBDisconnect(this, false);
    }
    // The kept transaction error reaches the caller only now, after the connection has closed.
    if (pending) std::rethrow_exception(pending);
}

// Each transaction is closed before the provider transactions are released.
void TCustomDAConnection::DisconnectTransactions() {
    for (int i = 0; i < FTransactions->Count(); ++i) FTransactions->Items(i)->CloseTransaction(true);
    ReleaseITransactions();
}

// A counted connect for clients and name lists. When FConnectCountPrompt is false, LoginPrompt is
// turned off for this connect only, so in disconnected mode an automatic reconnect does not ask
// again.
void TCustomDAConnection::InternalConnect() {
    const int kept = ++FConnectCount;
    const bool prompt = LoginPrompt();
    SetLoginPrompt(prompt && FConnectCountPrompt);
    // The count is set, LoginPrompt gets its own value back, and a failure to connect allows the
    // next counted connect to prompt again.
    auto restore = [&](int count) {
        FConnectCount = count;
        SetLoginPrompt(prompt);
        FConnectCountPrompt = !GetConnected();
    };
    bool done = false;
    rtl::TryFinally(
        [&] {
            try {
                Connect();
            } catch (const EFailOver&) {
                // The connection was restored meanwhile; the operation goes on.
            }
            done = true;
        },
        [&] {
            // A failed connect keeps its count only when it left the connection open.
            restore(done || GetConnected() ? kept : kept - 1);
        });
}

// The count never goes below zero. In disconnected mode the last release closes the connection
// unless a transaction is open. Clearing FConnectCountPrompt keeps the next counted connect from
// prompting.
void TCustomDAConnection::InternalDisconnect() {
    if (FConnectCount > 0) --FConnectCount;
    if (FConnectCount == 0 && FOptions->DisconnectedMode() && !InTransaction()) Disconnect();
    FConnectCountPrompt = false;
}

// A connection in disconnected mode is streamed as not connected.
bool TCustomDAConnection::IsConnectedStored() { return GetConnected() && !FOptions->DisconnectedMode(); }

// With LoginPrompt off, a prompt is still needed at design time when both username and password
// are empty.
bool TCustomDAConnection::NeedPrompt() {
    const bool designing = ComponentState().Contains(rtl::csDesigning);
    if (Reading() || (designing && StreamedConnected())) return false;
    if (!LoginPrompt()) return designing && FUsername.empty() && FPassword.empty();
    return true;
}

// A streamed connect happens at design time, or at run time only with KeepDesignConnected.
// StreamedConnected is cleared whatever the outcome.
void TCustomDAConnection::Loaded() {
    rtl::TComponent::Loaded();
    const bool streamed = StreamedConnected();
    const bool designing = ComponentState().Contains(rtl::csDesigning);
    rtl::TryFinally(
        [&] {
            if (!streamed || !(FOptions->KeepDesignConnected() || designing)) return;
            try {
                Connect();
            } catch (const rtl::Exception& E) {
                // The designer is not stopped by an unreachable server: it only shows the error.
                if (!designing) throw;
                rtl::HandleException(E);
            }
        },
        [&] { SetStreamedConnected(false); });
}

// ---------------------------------------------------------------------------------------------
// Clients

void TCustomDAConnection::RegisterClient(rtl::TObject* Client, db::TConnectChangeEvent Event) {
    // FLock guards the client list and FSQLs together; an SQL client is listed in FSQLs once,
    // however often it registers.
    std::lock_guard<rtl::TRecursiveLock> lock(FLock);
    TCustomConnection::RegisterClient(Client, std::move(Event));
    IDAConnectionClient* link = ClientLink(Client);
    if (link && link->ClientIsSQL() && std::find(FSQLs.begin(), FSQLs.end(), Client) == FSQLs.end())
        FSQLs.push_back(Client);
}

// Removes every entry of the client from FSQLs, so nothing is left behind from duplicate
// registrations.
void TCustomDAConnection::UnRegisterClient(rtl::TObject* Client) {
    std::lock_guard<rtl::TRecursiveLock> lock(FLock);
    TCustomConnection::UnRegisterClient(Client);
    FSQLs.erase(std::remove(FSQLs.begin(), FSQLs.end(), Client), FSQLs.end());
}

// Cleared references are set through their setters where one exists, so free notifications and
// registrations are undone too. The transactions are walked backwards because RemoveTransaction
// deletes entries.
void TCustomDAConnection::Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) {
    if (Operation == rtl::opRemove && AComponent) {
        // Taken out of its owner: nothing may keep using the database through it.
        if (AComponent == this) Disconnect();
        if (AComponent == FConnectDialog) FConnectDialog = nullptr;
        if (AComponent == FIOHandler) SetIOHandler(nullptr);
        if (AComponent == FDefaultTransaction) SetDefaultTransaction(nullptr);
        for (int i = FTransactions->Count() - 1; i >= 0; --i)
            if (FTransactions->Items(i) == AComponent) RemoveTransaction(FTransactions->Items(i));
    }
    TCustomConnection::Notification(AComponent, Operation);
}

// ---------------------------------------------------------------------------------------------
// Properties

void TCustomDAConnection::SetUsername(const AnsiString& Value) {
    // An equal value changes nothing; otherwise the connection closes first, so the new value only
    // takes effect on the next connect. SetPassword and SetServer follow the same rule.
    if (Value == FUsername) return;
    Disconnect();
    FUsername = Value;
}

void TCustomDAConnection::SetPassword(const AnsiString& Value) {
    if (Value == FPassword) return;
    Disconnect();
    FPassword = Value;
}

void TCustomDAConnection::SetServer(const AnsiString& Value) {
    if (Value == FServer) return;
    Disconnect();
    FServer = Value;
}

// The provider connection is freed as well as closed, by returning it to its pool or freeing it.
void TCustomDAConnection::SetPooling(bool Value) {
    if (Value == FPooling) return;
    Disconnect();
    FreeIConnection();
    FPooling = Value;
}

// A command made later gets the flag from CheckSQL.
void TCustomDAConnection::SetDebug(bool Value) {
    FDebug = Value;
    if (FCommand) FCommand->SetDebug(Value);
}

// The stored value is also pushed by SetIConnection to any provider connection attached later;
// SetConvertEOL works the same way.
void TCustomDAConnection::SetAutoCommit(bool Value) {
    FAutoCommit = Value;
    if (FIConnection) FIConnection->SetProp(pidAutoCommit, Value);
}

void TCustomDAConnection::SetConvertEOL(bool Value) {
    FConvertEOL = Value;
    if (FIConnection) FIConnection->SetProp(pidConvertEOL, Value);
}

// The map's content is copied; Value stays owned by the caller.
void TCustomDAConnection::SetDataTypeMap(TDAConnectionMapRules* Value) { FDataTypeMap->Assign(Value); }

// The old dialog is unlinked only while it still points at this connection. The free notification
// lets Notification clear FConnectDialog when the dialog is destroyed.
void TCustomDAConnection::SetConnectDialog(TCustomConnectDialog* Value) {
    if (Value == FConnectDialog) return;
    if (FConnectDialog) {
        FConnectDialog->RemoveFreeNotification(this);
        if (FConnectDialog->Connection() == this) FConnectDialog->SetConnection(nullptr);
    }
    FConnectDialog = Value;
    if (Value) {
        Value->SetConnection(this);
        Value->FreeNotification(this);
    }
}

// Changing the handler closes the connection; an attached provider connection gets the new handler
// at once.
void TCustomDAConnection::SetIOHandler(TCRIOHandler* Value) {
    if (Value == FIOHandler) return;
    if (FIOHandler) {
        TCRIOHandler::UnRegisterClient(FIOHandler, this);
        FIOHandler->RemoveFreeNotification(this);
    }
    Disconnect();
    FIOHandler = Value;
    if (Value) {
        TCRIOHandler::RegisterClient(Value, this);
        Value->FreeNotification(this);
    }
    if (FIConnection) FIConnection->SetIOHandler(Value);
}

// The credential and pooling setters may close dest. Pooling options are copied before SetPooling.
// Sharing the connect dialog points it at dest, away from this connection.
void TCustomDAConnection::AssignTo(rtl::TPersistent* Dest) {
    auto* dest = dynamic_cast<TCustomDAConnection*>(Dest);
    if (!dest) {
        TCustomConnection::AssignTo(Dest);
        return;
    }
    dest->SetUsername(FUsername);
    dest->SetPassword(FPassword);
    dest->SetServer(FServer);
    dest->SetLoginPrompt(LoginPrompt());
    dest->FPoolingOptions->Assign(FPoolingOptions.get());
    dest->SetPooling(FPooling);
    dest->SetConnectDialog(FConnectDialog);
    dest->OnError = OnError;
    dest->SetConvertEOL(FConvertEOL);
    dest->FOptions->Assign(FOptions.get());
    dest->SetAutoCommit(FAutoCommit);
    dest->FDataTypeMap->Assign(FDataTypeMap.get());
    dest->AfterConnect = AfterConnect;
    dest->BeforeConnect = BeforeConnect;
    dest->AfterDisconnect = AfterDisconnect;
    dest->BeforeDisconnect = BeforeDisconnect;
    dest->OnLogin = OnLogin;
}

// Only the username, the password and the server are copied; a null source is ignored.
void TCustomDAConnection::AssignConnect(TCustomDAConnection* Source) {
    if (!Source) return;
    SetUsername(Source->FUsername);
    SetPassword(Source->FPassword);
    SetServer(Source->FServer);
}

// ---------------------------------------------------------------------------------------------
// Operations stack and fail-over

int TCustomDAConnection::PushOperation(TConnLostCause Cause, bool AllowFailOver) {
    // Without local fail-over nothing is pushed and 0 is returned; PopOperation then returns
    // clUnknown. The stack grows by 50 entries at a time.
    if (!FOptions->LocalFailover()) return 0;
    if (FOperationsStackLen >= static_cast<int>(FOperationsStack.size()))
        FOperationsStack.resize(FOperationsStack.size() + 50);
    const int depth = FOperationsStackLen;
    // The low byte holds the cause and bit 8 whether fail-over is allowed; the depth before the
    // push is returned.
    FOperationsStack[static_cast<size_t>(FOperationsStackLen++)] =
        static_cast<uint16_t>(Cause | (AllowFailOver ? 0x100 : 0));
    return depth;
}

TConnLostCause TCustomDAConnection::PopOperation() {
    if (!FOptions->LocalFailover() || FOperationsStackLen == 0) return clUnknown;
    return static_cast<TConnLostCause>(FOperationsStack[static_cast<size_t>(--FOperationsStackLen)] & 0xFF);
}

// Fail-over is refused while any transaction in progress cannot be restored after it.
bool TCustomDAConnection::IsFailOverAllowed() {
    for (int i = 0; i < FTransactions->Count(); ++i) {
        TCRTransaction* tr = FTransactions->Items(i)->ITransaction();
        if (tr && tr->GetInTransaction() && !tr->CanRestoreAfterFailover()) return false;
    }
    return true;
}

void TCustomDAConnection::ResetOnFatalError() {
    for (int i = 0; i < FTransactions->Count(); ++i) FTransactions->Items(i)->ResetOnFatalError();
}

void TCustomDAConnection::RestoreAfterFailover() {
    // The operation repeats under its own connect now; the hold has done its work.
    ReleaseFailOverHolds();
    for (int i = 0; i < FTransactions->Count(); ++i) FTransactions->Items(i)->RestoreAfterFailover();
}

// The holds are taken back off the count, never going below zero: a count of 3 with 2 holds leaves
// 1.
void TCustomDAConnection::ReleaseFailOverHolds() {
    FConnectCount = std::max(FConnectCount - FFailOverHolds, 0);
    FFailOverHolds = 0;
}

// The stack is read from innermost to outermost, keeping the highest cause by enum order and the
// fail-over bit of that entry.
TConnLostCause TCustomDAConnection::DetectConnLostCause(rtl::TComponent* Component) {
    TConnLostCause result = clUnknown;
    bool mayRetry = true;
    IDAConnectionClient* link = Component ? ClientLink(Component) : nullptr;
    // A repeated non-query statement needs the connection held, by each level it runs through.
    const bool holds = link && (link->ClientIsSQL() || !link->ClientIsQuery());
    for (int i = FOperationsStackLen - 1; i >= 0; --i) {
        const uint16_t entry = FOperationsStack[static_cast<size_t>(i)];
        const auto cause = static_cast<TConnLostCause>(entry & 0xFF);
        if (cause > result) {
            result = cause;
            mayRetry = (entry >> 8) != 0;
        }
        // A hold is counted at every level while the result is clExecute or clOpen: two clExecute
        // entries under an SQL client give two holds.
        if ((result == clExecute || result == clOpen) && holds) {
            ++FConnectCount;
            ++FFailOverHolds;
        }
        // The scan stops at a connect; for the connection itself while prompting is still allowed,
        // the result becomes unknown.
        if (result == clConnect) {
            if (Component == this && FConnectCountPrompt) result = clUnknown;
            break;
        }
    }
    // Causes that need transactions to survive are dropped to unknown when IsFailOverAllowed
    // refuses.
    if (!mayRetry) result = clUnknown;
    if ((result == clExecute || result == clOpen || result == clServiceQuery || result == clTransStart) &&
        !IsFailOverAllowed())
        result = clUnknown;
    return result;
}

void TCustomDAConnection::DoError(rtl::Exception* E, bool* Fail, TConnLostCause& Cause, int RetryCount, bool& Reexecute,
                                  bool& Reconnect) {
    // When the error is not fatal, Reconnect keeps the value passed in by the caller.
    Cause = clUnknown;
    if (E) TCustomDASQLMonitor::DBError(this, E->Message());
    auto* error = dynamic_cast<EDAError*>(E);
    const bool fatal = error && error->IsFatalError();
    rtl::TComponent* component = error ? error->Component() : nullptr;
    const bool localFailover = FOptions->LocalFailover();
    if (fatal) {
        Cause = DetectConnLostCause(component);
        // Reconnect is allowed when the connection is open, when a local fail-over retry is
        // running, or when a connect fails in disconnected mode. The transactions must also be
        // restorable, unless the cause is an apply of cached updates.
        Reconnect = (GetConnected() || (RetryCount > 0 && localFailover) ||
                     (Cause == clConnect && FOptions->DisconnectedMode())) &&
                    (IsFailOverAllowed() || Cause == clConnectionApply);
        if (Reconnect) {
            // A prepared non-SQL client, or one with a fetch pending, blocks a reconnect; a
            // refresh of the client that failed does not.
            for (int i = 0; i < ClientCount() && Reconnect; ++i) {
                IDAConnectionClient* link = ClientLink(Clients(i));
                if (!link || link->ClientIsSQL()) continue;
                if (link->ClientPrepared() ||
                    (link->ClientFetchPending() && !(Cause == clRefresh && Clients(i) == component)))
                    Reconnect = false;
            }
        }
        if (Reconnect) {
            // A prepared SQL client that is not running now would lose its preparation; the
            // running one can be repeated.
            for (rtl::TObject* sql : FSQLs) {
                IDAConnectionClient* link = ClientLink(sql);
                if (!link || !link->ClientIsSQL()) rtl::AssertFail(store::SAssertionFailure, DBAccessUnit, __LINE__);
                if (link->ClientPrepared() && !link->ClientExecuting()) {
                    Reconnect = false;
                    break;
                }
            }
        }
    }
    if (Reconnect && localFailover) {
        // By default an unknown or execute cause raises and any other cause reconnects and
        // executes; the OnConnectionLost handler may change the mode.
        TRetryMode mode = (Cause == clUnknown || Cause == clExecute) ? rmRaise : rmReconnectExecute;
        if (OnConnectionLost) OnConnectionLost(this, component, Cause, mode);
        Reconnect = mode > rmRaise;
        Reexecute = (mode == rmReconnectExecute && Cause != clUnknown) || (Cause == clConnect && mode >= rmReconnect);
        if (Fail) *Fail = !Reexecute;
    }
    // The OnError handler sees only errors that will not be repeated, and may set *Fail.
    if (!Reexecute && OnError && error && Fail) OnError(this, *error, *Fail);
    // Nothing is repeated: a hold would keep the connection counted open for good.
    if (!Reexecute) ReleaseFailOverHolds();
    // A broken provider connection is marked invalid, so the pool drops it and PerformDisconnect
    // disconnects it instead of returning it.
    if (fatal && FIConnection) {
        FIConnection->SetIsValid(false);
        if (FIConnection->Pool()) FIConnection->Pool()->InvalidateConnection(FIConnection);
    }
    if (fatal && RetryCount == 0) ResetOnFatalError();
    // FDisconnectingOnFatal stops a fatal error raised by this Disconnect from starting a second
    // disconnect through DoError.
    if (fatal && RetryCount == 0 && !Reconnect && !FDisconnectingOnFatal) {
        FDisconnectingOnFatal = true;
        try {
            Disconnect();
        } catch (...) {
            // The connection is gone already; the original error is what the caller hears.
        }
        FDisconnectingOnFatal = false;
    }
}

// ---------------------------------------------------------------------------------------------
// Transactions

TDATransaction* TCustomDAConnection::DefaultTransaction() const {
    return FDefaultTransaction ? FDefaultTransaction : FInternalTransaction;
}

void TCustomDAConnection::SetDefaultTransaction(TDATransaction* Value) {
    // The internal transaction is never stored as the default, so removing a replaced default
    // cannot take it out of the list.
    if (Value == FInternalTransaction) Value = nullptr;
    if (Value == FDefaultTransaction) return;
    if (TDATransaction* old = FDefaultTransaction) {
        old->RemoveFreeNotification(this);
        RemoveTransaction(old);
    }
    FDefaultTransaction = Value;
    if (Value) {
        AddTransaction(Value);
        Value->FreeNotification(this);
    }
}

// Only the internal transaction may take over as default when detecting.
bool TCustomDAConnection::DetectInTransaction(bool CanTakeDefault) {
    for (int i = 0; i < FTransactions->Count(); ++i) {
        TDATransaction* tr = FTransactions->Items(i);
        if (tr->DetectInTransaction(tr == FInternalTransaction && CanTakeDefault)) return true;
    }
    return false;
}

TDATransaction* TCustomDAConnection::UsedTransaction() {
    // Without support for several transactions, the first active one in the list is used.
    if (!IsMultipleTransactionsSupported())
        for (int i = 0; i < FTransactions->Count(); ++i)
            if (FTransactions->Items(i)->Active()) return FTransactions->Items(i);
    return DefaultTransaction();
}

void TCustomDAConnection::AddTransaction(TDATransaction* Transaction) {
    // Duplicates are ignored; the transaction also records this connection, so the link runs both
    // ways.
    if (!Transaction || FTransactions->IndexOf(Transaction) >= 0) return;
    FTransactions->Add(Transaction);
    Transaction->AddConnection(this);
}

void TCustomDAConnection::RemoveTransaction(TDATransaction* Transaction) {
    if (!Transaction) return;
    Transaction->RemoveConnection(this);
    const int i = FTransactions->IndexOf(Transaction);
    if (i >= 0) FTransactions->Delete(i);
    if (Transaction == FDefaultTransaction) FDefaultTransaction = nullptr;
}

// These delegate to DefaultTransaction, which is set from AfterConstruction until
// BeforeDestruction clears the internal transaction.
void TCustomDAConnection::StartTransaction() { DefaultTransaction()->StartTransaction(); }
void TCustomDAConnection::Commit() { DefaultTransaction()->Commit(); }
void TCustomDAConnection::Rollback() { DefaultTransaction()->Rollback(); }
void TCustomDAConnection::CommitRetaining() { DefaultTransaction()->CommitRetaining(); }
void TCustomDAConnection::RollbackRetaining() { DefaultTransaction()->RollbackRetaining(); }
void TCustomDAConnection::Savepoint(const AnsiString& Name) { DefaultTransaction()->Savepoint(Name); }
void TCustomDAConnection::RollbackToSavepoint(const AnsiString& Name) {
    DefaultTransaction()->RollbackToSavepoint(Name);
}
void TCustomDAConnection::ReleaseSavepoint(const AnsiString& Name) { DefaultTransaction()->ReleaseSavepoint(Name); }

// ---------------------------------------------------------------------------------------------
// Statements

void TCustomDAConnection::CheckSQL() {
    // One command is made lazily and reused by every statement call.
    if (!FCommand) FCommand.reset(CreateSQL());
    FCommand->SetDebug(FDebug);
}

Variant TCustomDAConnection::ExecuteForResult(bool NullWhenNone) {
    db::TParam* result = FCommand->FindResultParam();
    // A result parameter of unknown type gets the string type before it runs. Without a result
    // parameter, ExecSQL returns Null and the other calls an empty Variant.
    if (result && result->DataType() == db::ftUnknown) result->SetDataType(db::ftString);
    FCommand->Execute();
    if (result) return result->Value();
    return NullWhenNone ? Variant::Null() : Variant();
}

Variant TCustomDAConnection::ExecSQL(const AnsiString& Text, const std::vector<Variant>& Params) {
    CheckSQL();
    FCommand->SetSQLText(Text);
    db::TParams* params = FCommand->Params();
    // Values go in by position: extra values are ignored, and with 3 parameters and 2 values the
    // third is not set here.
    for (int i = 0; i < params->Count() && i < static_cast<int>(Params.size()); ++i)
        params->Items(i)->SetValue(Params[static_cast<size_t>(i)]);
    return ExecuteForResult(true);
}

void TCustomDAConnection::SetPairs(const std::vector<Variant>& Params, bool UnbindInputs) {
    db::TParams* params = FCommand->Params();
    if (UnbindInputs)
        for (int i = 0; i < params->Count(); ++i)
            if (IsInputParam(params->Items(i))) params->Items(i)->SetBound(false);
    if (NoPairs(Params)) return;
    // Pairs are set by name, e.g. {"ID", 5, "NAME", "x"} sets ID and NAME; when UnbindInputs is
    // set, input parameters that are not named stay unbound.
    for (size_t i = 0; i + 1 < Params.size(); i += 2)
        params->ParamByName(Params[i].AsAnsiString())->SetValue(Params[i + 1]);
}

Variant TCustomDAConnection::ExecSQLEx(const AnsiString& Text, const std::vector<Variant>& Params) {
    // The pair array is checked before the command text changes, so a bad array leaves the command
    // as it was.
    CheckPairs(Params);
    CheckSQL();
    FCommand->SetSQLText(Text);
    SetPairs(Params, false);
    return ExecuteForResult(false);
}

void TCustomDAConnection::PrepareProcCall(const AnsiString& Name) {
    CheckSQL();
    // Emptied first: a parameter of the last statement must not stand in for one of the same name
    // that this procedure describes otherwise.
    FCommand->SetSQLText({});
    FCommand->PrepareStoredProc(Name);
}

Variant TCustomDAConnection::ExecProc(const AnsiString& Name, const std::vector<Variant>& Params) {
    PrepareProcCall(Name);
    db::TParams* params = FCommand->Params();
    db::TParam* result = FCommand->FindResultParam();
    size_t next = 0;
    // Values go in by position, skipping the result parameter. With parameters RESULT, A (input),
    // B (input) and C (output) and the values {1}, A is set, B is unbound and C is left alone.
    for (int i = 0; i < params->Count(); ++i) {
        db::TParam* p = params->Items(i);
        if (p == result) continue;
        if (next < Params.size())
            p->SetValue(Params[next++]);
        else if (IsInputParam(p))
            p->SetBound(false);
    }
    return ExecuteForResult(false);
}

Variant TCustomDAConnection::ExecProcEx(const AnsiString& Name, const std::vector<Variant>& Params) {
    CheckPairs(Params);
    PrepareProcCall(Name);
    SetPairs(Params, true);
    return ExecuteForResult(false);
}

// ---------------------------------------------------------------------------------------------
// Name lists

template <class F>
void TCustomDAConnection::ReadNames(rtl::TStrings* List, const AnsiString& Kind, bool Local, bool Counted, F&& AddRow) {
    // InternalConnect restores its own count when it throws, so the release runs only from inside
    // the TryFinally.
    if (Counted) InternalConnect();
    rtl::TryFinally(
        [&] {
            rtl::TOwnedPtr<TDAMetaData> meta(CreateMetaData());
            // Names of an earlier read must not pass for this one's when it fails.
            List->Clear();
            meta->SetMetaDataKind(Kind);
            if (Local) meta->Restrictions()->Add("SCOPE=LOCAL");
            meta->Open();
            // A missing column or a null field gives an empty string; exists tells only whether
            // the column is there.
            auto value = [&](std::u16string_view column, bool& exists) -> AnsiString {
                db::TField* field = meta->FindField(WideString(column));
                exists = field != nullptr;
                if (!field || field->IsNull()) return {};
                return field->AsString();
            };
            // EndUpdate runs even when reading a row fails.
            List->BeginUpdate();
            rtl::TryFinally(
                [&] {
                    for (meta->First(); !meta->Eof(); meta->Next()) List->Add(AddRow(value));
                },
                [&] { List->EndUpdate(); });
            // The close runs only after a full read; the metadata object is freed either way.
            meta->Close();
        },
        [&] {
            if (Counted) InternalDisconnect();
        });
}

void TCustomDAConnection::GetTableNames(rtl::TStrings* List, bool AllTables) {
    // With AllTables each part is quoted if needed: schema "HR", table "EMP" and catalog "DB" give
    // DB.HR.EMP. Otherwise only the local scope is read.
    ReadNames(List, "tables", !AllTables, true, [&](auto& value) {
        bool exists = false;
        TSQLInfo* info = FIConnection->SQLInfo();
        AnsiString name = info->QuoteIfNeeded(value(u"TABLE_NAME", exists));
        const AnsiString schema = value(u"TABLE_SCHEMA", exists);
        if (AllTables) {
            if (!schema.empty()) name = info->QuoteIfNeeded(schema) + "." + name;
            const AnsiString catalog = value(u"TABLE_CATALOG", exists);
            if (!catalog.empty()) name = info->QuoteIfNeeded(catalog) + "." + name;
        } else {
            const AnsiString current = GetCurrentSchema();
            // Both sides without regard to case: a schema reported in upper case is still the current one.
            // A table reported without a schema is the current schema's.
            if (!current.empty() && !schema.empty() && rtl::AnsiCompareText(schema, current) != 0)
                name = schema + "." + name;
        }
        return name;
    });
}

void TCustomDAConnection::GetDatabaseNames(rtl::TStrings* List) {
    // No count of its own: the metadata read holds the connection as a dataset does.
    ReadNames(List, "Databases", false, false, [](auto& value) {
        bool exists = false;
        return value(u"DATABASE_NAME", exists);
    });
}

void TCustomDAConnection::GetStoredProcNames(rtl::TStrings* List, bool AllProcs) {
    ReadNames(List, "procedures", !AllProcs, true, [&](auto& value) {
        bool exists = false;
        TSQLInfo* info = FIConnection->SQLInfo();
        AnsiString name = info->QuoteIfNeeded(value(u"PROCEDURE_NAME", exists));
        const AnsiString package = value(u"PROCEDURE_PACKAGE", exists);
        // The package is added only when the column exists and has a value: package PK and
        // procedure P give PK.P.
        if (exists && !package.empty()) name = info->QuoteIfNeeded(package) + "." + name;
        if (AllProcs) {
            const AnsiString schema = value(u"PROCEDURE_SCHEMA", exists);
            if (!schema.empty()) name = info->QuoteIfNeeded(schema) + "." + name;
            const AnsiString catalog = value(u"PROCEDURE_CATALOG", exists);
            if (!catalog.empty()) name = info->QuoteIfNeeded(catalog) + "." + name;
        }
        const AnsiString overload = value(u"OVERLOAD", exists);
        // The overload number follows the provider's separator, e.g. PK.P, then the separator,
        // then 2.
        if (exists && !overload.empty()) name += AnsiString(1, info->ProcedureOverloadSeparator()) + overload;
        return name;
    });
}

// ---------------------------------------------------------------------------------------------
// Cached updates of several datasets

std::vector<TCustomDADataSet*> TCustomDAConnection::ClientDataSets() {
    // Only clients that are datasets are kept; other kinds of client are skipped.
    std::vector<TCustomDADataSet*> result;
    for (int i = 0; i < ClientCount(); ++i)
        if (auto* ds = dynamic_cast<TCustomDADataSet*>(Clients(i))) result.push_back(ds);
    return result;
}

void TCustomDAConnection::ApplyUpdates() { ApplyUpdatesFor(ClientDataSets()); }

void TCustomDAConnection::ApplyUpdatesFor(const std::vector<TCustomDADataSet*>& DataSets) {
    TWaitCursor wait;
    // Every dataset is checked before anything is applied; a null entry throws with an empty name.
    for (TCustomDADataSet* ds : DataSets)
        if (!ds || ds->UsedConnection() != this)
            throw db::EDatabaseError(
                rtl::Format(SNotOwnedByConnection, {ds ? AnsiString(ds->Name()) : AnsiString(), AnsiString(Name())}));
    std::vector<TDATransaction*> transactions;
    for (TCustomDADataSet* ds : DataSets) {
        // Only active datasets with cached updates take part; each update transaction is listed
        // once, and a missing one raises an error.
        if (!ds->Active() || !ds->CachedUpdates()) continue;
        TDATransaction* tr = ds->UsedUpdateTransaction();
        if (!tr) db::DatabaseError(STransactionNotAssigned);
        if (std::find(transactions.begin(), transactions.end(), tr) == transactions.end()) transactions.push_back(tr);
    }
    // The applies made from here on; earlier ones may be committed already and stay applied.
    std::vector<uint32_t> firstStamp;
    // One stamp per dataset, matching DataSets by index; a dataset without a record set gets 0.
    for (TCustomDADataSet* ds : DataSets)
        firstStamp.push_back(ds->IRecordSet() ? ds->IRecordSet()->LastApplyStamp() + 1 : 0);
    // This marks the transactions the apply started: those are committed or rolled back fully,
    // while ones already active are only retained when several transactions are supported.
    std::vector<bool> startedHere(transactions.size(), false);
    const bool multiple = IsMultipleTransactionsSupported();
    // May run more than once under fail-over; a transaction started on an earlier try stays
    // marked. AutoCommit is off during each apply so no dataset commits alone, and it is restored
    // even when the apply fails.
    auto attempt = [&] {
        for (size_t i = 0; i < transactions.size(); ++i)
            if (!transactions[i]->Active()) {
                transactions[i]->StartTransaction();
                startedHere[i] = true;
            }
        for (TCustomDADataSet* ds : DataSets) {
            if (!ds->Active() || !ds->CachedUpdates()) continue;
            const bool autoCommit = ds->AutoCommit();
            ds->SetAutoCommit(false);
            rtl::TryFinally([&] { ds->ApplyUpdates(); }, [&] { ds->SetAutoCommit(autoCommit); });
        }
        // The transactions commit only when the connection's AutoCommit is set; otherwise they
        // stay open for the caller.
        if (FAutoCommit)
            for (size_t i = 0; i < transactions.size(); ++i) {
                if (!multiple || startedHere[i])
                    transactions[i]->Commit();
                else
                    transactions[i]->CommitRetaining();
            }
    };
    // A change applied inside a transaction that did not commit is not in the database: the
    // dataset must hold it as pending again, or a later apply skips it.
    auto restorePending = [&] {
        for (size_t i = 0; i < DataSets.size(); ++i) {
            TCustomDADataSet* ds = DataSets[i];
            if (ds->Active() && ds->CachedUpdates() && ds->IRecordSet())
                ds->IRecordSet()->RestoreUpdatesOfApplies(firstStamp[i], ds->IRecordSet()->LastApplyStamp());
        }
    };
    try {
        // restorePending is given to the fail-over runner and also runs below on failure.
        ExecuteWithFailover(this, clConnectionApply, attempt, restorePending);
    } catch (...) {
        // A fail-over that outlasted its repetitions ends the apply like any other error: the
        // transactions it started must not stay open behind the caller.
        for (size_t i = 0; i < transactions.size(); ++i) {
            if (!transactions[i]->Active()) continue;
            try {
                if (!multiple || startedHere[i])
                    transactions[i]->Rollback();
                else
                    transactions[i]->RollbackRetaining();
            } catch (...) {
                // The apply's own error is what the caller hears.
            }
        }
        restorePending();
        throw;
    }
    // Cached changes are committed in the datasets only after every apply has succeeded.
    for (TCustomDADataSet* ds : DataSets)
        if (ds->Active() && ds->CachedUpdates()) ds->CommitUpdates();
}

}  // namespace daccess
