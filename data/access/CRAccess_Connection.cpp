// The provider connection with its reconnect loop, and the provider transactions, plain and
// distributed.
#include <exception>

#include "data/access/CRAccess.h"
#include "data/access/CRConnectionPool.h"
#include "data/access/MTSCall.h"
#include "data/store/DAConsts.h"
#include "framework/rtl/Clock.h"
#include "framework/rtl/SysUtils.h"

namespace daccess {

// Raised for a property id that a SetProp or GetProp switch does not handle. The id is passed as
// text to the assertion failure, so the report shows which id was asked for.
void PropertyIdFault(int Prop, const char* Unit) { rtl::AssertFail(rtl::IntToStr(Prop), Unit, __LINE__); }

// ---------------------------------------------------------------------------------------------
// TCRConnection

TCRConnection::TCRConnection() : FHttpOptions(rtl::Create<THttpOptions>()) {}

// Runs after construction, so the virtual GetTransactionClass and GetCommandClass reach the
// provider's overrides, which they would not inside the constructor. The internal transaction gets
// this connection in its list, and the map rules come from the command class's map-rules class.
void TCRConnection::AfterConstruction() {
    rtl::TObject::AfterConstruction();
    FInternalTransaction.reset(GetTransactionClass().Create());
    FInternalTransaction->AttachConnection(this);
    FMapRules.reset(CreateMapRules());
}

// Runs while the object is still whole, so Disconnect dispatches to the provider before the
// members are torn down.
void TCRConnection::BeforeDestruction() {
    try {
        Disconnect();
    } catch (...) {
        // Freeing cannot report, and an error leaving Free would strand the object and its members
        // (or end the process when an owning handle frees it); they go all the same.
    }
    rtl::TObject::BeforeDestruction();
}

// Frees the owned members in a set order. The HTTP options go first and the map rules last.
TCRConnection::~TCRConnection() {
    FHttpOptions.reset();
    FInternalTransaction.reset();
    FSQLInfo.reset();
    FMapRules.reset();
}

// The SQL-info and map-rules classes come from the provider's command class, so connection and
// command share one dialect.
TSQLInfo* TCRConnection::CreateSQLInfo() { return GetCommandClass().CreateSQLInfo(); }

TCRMapRules* TCRConnection::CreateMapRules() { return GetCommandClass().GetMapRulesClass().Create(); }

// The base cannot take part in a distributed transaction. A provider that supports one overrides
// both Enlist and UnEnlist.
void TCRConnection::Enlist(TMTSTransaction* /*Transaction*/) { throw rtl::Exception(SMSDTCNotSupported); }

void TCRConnection::UnEnlist(TMTSTransaction* /*Transaction*/) { throw rtl::Exception(SMSDTCNotSupported); }

// Built on first use and kept until destruction.
TSQLInfo* TCRConnection::SQLInfo() {
    if (!FSQLInfo) FSQLInfo.reset(CreateSQLInfo());
    return FSQLInfo.get();
}

// The base only records when the connection was made and marks it valid. The connect string is
// ignored here.
void TCRConnection::Connect(const AnsiString& /*ConnectString*/) {
    FConnectionTime = rtl::GetTickCount();
    FIsValid = true;
}

// Copies the server, the credentials, the BCD flags, the error handler and the I/O handler. It
// does not copy the connected state or the pool.
void TCRConnection::Assign(TCRConnection* Source) {
    FServer = Source->FServer;
    FUsername = Source->FUsername;
    FPassword = Source->FPassword;
    FEnableBCD = Source->FEnableBCD;
    FEnableFMTBCD = Source->FEnableFMTBCD;
    OnError = Source->OnError;
    FIOHandler = Source->FIOHandler;
}

// A connection with no pool is an assertion failure. The error handler and component are cleared
// first, so a pooled connection cannot call back into its last owner. The pool stores whatever the
// manager's CheckConnection returns for it.
void TCRConnection::ReturnToPool() {
    if (!FPool) rtl::AssertFail(store::SAssertionFailure, CRAccessUnit, __LINE__);
    OnError = nullptr;
    FComponent = nullptr;
    TCRConnectionPool* pool = FPool;
    pool->PutConnection(pool->Manager()->CheckConnection(this));
}

// Runs the error handler and reconnects while the handler asks for it. Example: on the first pass
// retryCount is 0 and reconnect starts false. If the handler sets reconnect, the connection is
// closed and reopened. If that Connect fails, retryCount becomes 1 and the next pass starts with
// reconnect true, so it retries unless the handler clears it, which leads to ReconnectFailedHook.
// A nested call made while FInProcessError is set returns without doing anything.
void TCRConnection::DoError(rtl::Exception* E, bool* Fail) {
    int retryCount = 0;
    while (!FInProcessError) {
        bool reconnect = retryCount > 0;
        bool reexecute = false;
        TConnLostCause cause = clUnknown;
        if (OnError) {
            FInProcessError = true;
            rtl::TryFinally([&] { OnError(E, Fail, cause, retryCount, reexecute, reconnect); },
                            [&] { FInProcessError = false; });
        }
        // FInProcessError stays set through the reconnect, so errors raised inside Disconnect or
        // Connect do not start another loop.
        if (reconnect) {
            FReconnected = false;
            FInProcessError = true;
            // Only the first attempt closes the connection. Later passes follow a failed Connect.
            if (retryCount == 0) {
                try {
                    Disconnect();
                } catch (...) {
                    // The connection is being replaced; a failing close changes nothing.
                }
            }
            try {
                Connect("");
                if (ReconnectDoneHook) ReconnectDoneHook();
                FReconnected = true;
            } catch (...) {
                // A failed reconnect is reported by the loop below, not by an exception.
            }
            FInProcessError = false;
            // The caller catches EFailOver and runs the statement again on the new connection.
            if (FReconnected && reexecute) throw EFailOver(cause);
            ++retryCount;
        } else if (retryCount > 0 && !FReconnected && ReconnectFailedHook) {
            FInProcessError = true;
            // The component's hook only acts on a connection that reports itself connected.
            FConnected = true;
            try {
                ReconnectFailedHook();
            } catch (...) {
                // The hook only tells the component; the error being handled is what goes on.
            }
            FConnected = false;
            FInProcessError = false;
        }
        // The loop ends when no reconnect was asked for or one succeeded. Otherwise it goes round
        // with a higher retryCount.
        if (!reconnect || FReconnected) break;
    }
}

// pidDatabase and pidPort are accepted but ignored here. An unknown id is an assertion failure.
bool TCRConnection::SetProp(int Prop, const Variant& Value) {
    switch (Prop) {
        case pidAutoCommit: FAutoCommit = Value.AsBoolean(); break;
        case pidConvertEOL: FConvertEOL = Value.AsBoolean(); break;
        case pidDisconnectedMode: FDisconnectedMode = Value.AsBoolean(); break;
        case pidEnableBCD: FEnableBCD = Value.AsBoolean(); break;
        case pidEnableFMTBCD: FEnableFMTBCD = Value.AsBoolean(); break;
        case pidDefaultSortType: FDefaultSortType = Value.AsInteger(); break;
        case pidDatabase:
        case pidPort: break;
        case pidHttpUrl: FHttpOptions->Url = Value.AsAnsiString(); break;
        case pidHttpUsername: FHttpOptions->Username = Value.AsAnsiString(); break;
        case pidHttpPassword: FHttpOptions->Password = Value.AsAnsiString(); break;
        case pidProxyHostname: FHttpOptions->ProxyOptions()->Hostname = Value.AsAnsiString(); break;
        case pidProxyPort: FHttpOptions->ProxyOptions()->Port = Value.AsInteger(); break;
        case pidProxyUsername: FHttpOptions->ProxyOptions()->Username = Value.AsAnsiString(); break;
        case pidProxyPassword: FHttpOptions->ProxyOptions()->Password = Value.AsAnsiString(); break;
        default: PropertyIdFault(Prop);
    }
    return true;
}

// The string parameter size and the last insert id read as zero in the base.
bool TCRConnection::GetProp(int Prop, Variant& Value) {
    switch (Prop) {
        case pidUsername: Value = FUsername; break;
        case pidStringParamSize: Value = 0; break;
        case pidLastInsertId: Value = int64_t{0}; break;
        default: PropertyIdFault(Prop);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// TCRTransaction

TCRTransaction::TCRTransaction() : FConnections(rtl::Create<TCRConnections>()) {}

TCRTransaction::~TCRTransaction() = default;

// A connection already in the list is not added again, and the call returns false.
bool TCRTransaction::AttachConnection(TCRConnection* Connection) {
    if (FConnections->IndexOf(Connection) >= 0) return false;
    FConnections->Add(Connection);
    return true;
}

// True only when the connection was in the list.
bool TCRTransaction::DetachConnection(TCRConnection* Connection) { return FConnections->Remove(Connection) >= 0; }

bool TCRTransaction::SetProp(int Prop, const Variant& Value) {
    switch (Prop) {
        // The integer is cast without a range check.
        case pidIsolationLevel: FIsolationLevel = static_cast<TCRIsolationLevel>(Value.AsInteger()); break;
        case pidTransactionReadOnly: FReadOnly = Value.AsBoolean(); break;
        default: PropertyIdFault(Prop);
    }
    return true;
}

bool TCRTransaction::GetProp(int Prop, Variant& Value) {
    switch (Prop) {
        case pidIsolationLevel: Value = static_cast<int>(FIsolationLevel); break;
        case pidTransactionReadOnly: Value = FReadOnly; break;
        default: PropertyIdFault(Prop);
    }
    return true;
}

// Example: with a null source or one not in a transaction, FActive becomes false and
// FNativeTransaction becomes true.
void TCRTransaction::AssignConnect(TCRTransaction* Source) {
    FActive = Source && Source->GetInTransaction();
    // The source began it and ends it on the server.
    FNativeTransaction = !FActive;
}

// Begin, commit and rollback must come from a provider; reaching the base is an assertion failure.
// The retaining and savepoint operations below report that they are unsupported instead.
void TCRTransaction::BeginWork() { rtl::AssertFail(store::SAssertionFailure, CRAccessUnit, __LINE__); }
void TCRTransaction::CommitWork() { rtl::AssertFail(store::SAssertionFailure, CRAccessUnit, __LINE__); }
void TCRTransaction::RollbackWork() { rtl::AssertFail(store::SAssertionFailure, CRAccessUnit, __LINE__); }
void TCRTransaction::CommitRetaining() { throw rtl::Exception(SOperationNotSupported); }
void TCRTransaction::RollbackRetaining() { throw rtl::Exception(SOperationNotSupported); }
void TCRTransaction::Savepoint(const AnsiString&) { throw rtl::Exception(SOperationNotSupported); }
void TCRTransaction::ReleaseSavepoint(const AnsiString&) { throw rtl::Exception(SOperationNotSupported); }
void TCRTransaction::RollbackToSavepoint(const AnsiString&) { throw rtl::Exception(SOperationNotSupported); }

void TCRTransaction::CheckActive() {
    if (!GetInTransaction()) throw rtl::Exception(STransactionInactive);
}

void TCRTransaction::CheckInactive() {
    if (GetInTransaction()) throw rtl::Exception(STransactionActive);
}

// ---------------------------------------------------------------------------------------------
// TMTSTransaction

namespace {

// The HRESULT is shown as eight hex digits of its unsigned value.
[[noreturn]] void RaiseOleError(HRESULT hr) {
    throw rtl::EOSError("OLE error " + rtl::IntToHex(static_cast<uint32_t>(hr), 8));
}

}  // namespace

TMTSTransaction::TMTSTransaction() = default;

TMTSTransaction::~TMTSTransaction() = default;

// Only a connection that joins or leaves the list reaches the coordinator: a member is enlisted
// once, and a connection that is not a member may belong to another transaction.
bool TMTSTransaction::AttachConnection(TCRConnection* Connection) {
    const bool result = TCRTransaction::AttachConnection(Connection);
    // A connection attached before BeginWork is enlisted there instead.
    if (result && FActive) {
        try {
            EnlistConnection(Connection);
        } catch (...) {
            // Not enlisted, so not a member: the end would try to release it and fail.
            TCRTransaction::DetachConnection(Connection);
            throw;
        }
    }
    return result;
}

bool TMTSTransaction::DetachConnection(TCRConnection* Connection) {
    const bool result = TCRTransaction::DetachConnection(Connection);
    // Leaves the coordinator only while the transaction is active, as AttachConnection enlists.
    if (result && FActive) UnenlistConnection(Connection);
    return result;
}

// Every connection must be connected before the coordinator is touched. FActive is set before
// enlisting because a failed enlist rolls back through RollbackWork, and that ends the
// coordinator's transaction and unenlists each listed connection.
void TMTSTransaction::BeginWork() {
    CheckInactive();
    for (int i = 0; i < ConnectionsCount(); ++i)
        if (!Connections(i)->GetConnected()) throw rtl::Exception(SConnectionInTransactionNotActive);
    BeginDistributed();
    FActive = true;
    for (int i = 0; i < ConnectionsCount(); ++i) {
        try {
            EnlistConnection(Connections(i));
        } catch (...) {
            // The enlist error is the one to report, not a second one from the rollback.
            try {
                RollbackWork();
            } catch (...) {
                // Dropped on purpose: the enlist error rethrown below is the one to report.
            }
            FActive = false;
            // Released here as well, in case RollbackWork failed before letting it go.
            FMTSGC.reset();
            throw;
        }
    }
}

void TMTSTransaction::CommitWork() {
    CheckActive();
    EndDistributed(true);
}

void TMTSTransaction::RollbackWork() {
    CheckActive();
    EndDistributed(false);
}

// Each connection's own transaction sets the savepoint. The first failure stops the loop, and
// connections already handled keep their savepoint.
void TMTSTransaction::Savepoint(const AnsiString& Name) {
    for (int i = 0; i < ConnectionsCount(); ++i) Connections(i)->GetInternalTransaction()->Savepoint(Name);
}

void TMTSTransaction::ReleaseSavepoint(const AnsiString& Name) {
    for (int i = 0; i < ConnectionsCount(); ++i) Connections(i)->GetInternalTransaction()->ReleaseSavepoint(Name);
}

void TMTSTransaction::RollbackToSavepoint(const AnsiString& Name) {
    for (int i = 0; i < ConnectionsCount(); ++i) Connections(i)->GetInternalTransaction()->RollbackToSavepoint(Name);
}

// The dispenser is fetched once and kept for later transactions. A failure leaves it empty, so the
// next BeginWork tries again.
void TMTSTransaction::BeginDistributed() {
    LoadCoordinator();
    if (!FTransactionDispenser) {
        HRESULT hr =
            DtcGetTransactionManagerEx(nullptr, nullptr, IID_ITransactionDispenser, 0, nullptr, FTransactionDispenser);
        if (!Succeeded(hr) || !FTransactionDispenser) {
            FTransactionDispenser.reset();
            RaiseOleError(hr);
        }
    }
    int32_t level;
    // Only four isolation levels have a coordinator counterpart. Any other level is rejected
    // before a transaction begins.
    switch (FIsolationLevel) {
        case ilReadCommitted: level = ISOLATIONLEVEL_READCOMMITTED; break;
        case ilReadUnCommitted: level = ISOLATIONLEVEL_READUNCOMMITTED; break;
        case ilRepeatableRead: level = ISOLATIONLEVEL_REPEATABLEREAD; break;
        case ilIsolated: level = ISOLATIONLEVEL_SERIALIZABLE; break;
        default: throw rtl::Exception(SUnsupportedIsolationLevelMTS);
    }
    HRESULT hr = FTransactionDispenser->BeginTransaction(nullptr, level, 0, nullptr, FMTSGC);
    if (!Succeeded(hr) || !FMTSGC) {
        FMTSGC.reset();
        RaiseOleError(hr);
    }
}

// The transaction is marked inactive and its handle released before the connections leave it, so
// nothing still refers to the ended transaction. An exception from the end call comes first, then
// a failing HRESULT, then the first unenlist error.
void TMTSTransaction::EndDistributed(bool Commit) {
    if (!FMTSGC) rtl::AssertFail(store::SAssertionFailure, CRAccessUnit, __LINE__);
    FActive = false;
    // Every connection leaves the ended transaction whatever fails on the way; the end's own
    // failure is the one reported, else the first connection's.
    std::exception_ptr endError, unenlistError;
    HRESULT hr = S_OK;
    try {
        hr = Commit ? FMTSGC->Commit(false, 0, 0) : FMTSGC->Abort(nullptr, false, false);
    } catch (...) {
        endError = std::current_exception();
    }
    FMTSGC.reset();
    for (int i = 0; i < ConnectionsCount(); ++i) {
        try {
            UnenlistConnection(Connections(i));
        } catch (...) {
            if (!unenlistError) unenlistError = std::current_exception();
        }
    }
    if (endError) std::rethrow_exception(endError);
    if (!Succeeded(hr)) RaiseOleError(hr);
    if (unenlistError) std::rethrow_exception(unenlistError);
}

// Forwards to the connection, whose base Enlist and UnEnlist report that distributed transactions
// are unsupported.
void TMTSTransaction::EnlistConnection(TCRConnection* Connection) { Connection->Enlist(this); }

void TMTSTransaction::UnenlistConnection(TCRConnection* Connection) { Connection->UnEnlist(this); }

}  // namespace daccess
