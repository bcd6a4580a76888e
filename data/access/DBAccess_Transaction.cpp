// The transaction component: explicit start, commit and rollback over one or more connections,
// savepoints, the close action, and the automatic part that statements use.
#include <algorithm>

#include "data/access/DASQLMonitor.h"
#include "data/access/DBAccess_Connection.h"
#include "data/store/DAConsts.h"

namespace daccess {

namespace {
// The transaction a client's statements run in: the one it names, else the connection's. A
// connection that keeps one transaction at a time runs them all in it, whatever the client names.
TDATransaction* UsedBy(IDAConnectionClient* Link, TCustomDAConnection* Connection) {
    TDATransaction* named = Connection->IsMultipleTransactionsSupported() ? Link->ClientTransaction() : nullptr;
    return named ? named : Connection->UsedTransaction();
}
}  // namespace

// The connection's own transaction is traced as the connection, so that its user and server show.
rtl::TComponent* TDATransaction::TraceObject() const {
    if (FIsInternal && FDefaultConnection) return FDefaultConnection;
    return const_cast<TDATransaction*>(this);
}

TDATransaction::TDATransaction(rtl::TComponent* Owner)
    : TComponent(Owner), FConnections(rtl::Create<TDAConnections>()) {}

void TDATransaction::BeforeDestruction() {
    // Marking the component as destroying lets CloseTransaction swallow a fatal error from the
    // close even when the close is not forced.
    if (!ComponentState().Contains(rtl::csDestroying)) Destroying();
    try {
        // Forced, so the default close action is tried and any failure still lets destruction go
        // on.
        CloseTransaction(true);
    } catch (...) {
        // Forced: nothing is left to report to.
    }
    // Whatever the close could not end is not committed; no client may keep this transaction.
    NotifyClientsEnded(false);
    // Clients that named this transaction are told to forget it, so none holds a pointer to it
    // after destruction.
    for (int i = 0; i < FConnections->Count(); ++i) {
        TCustomDAConnection* conn = FConnections->Items(i);
        for (int c = 0; c < conn->ClientCount(); ++c)
            if (auto* link = dynamic_cast<IDAConnectionClient*>(conn->Clients(c)))
                if (link->ClientTransaction() == this) link->ClientForgetTransaction(this);
    }
    if (FDefaultConnection) FDefaultConnection->RemoveFreeNotification(this);
    // Walks backwards because RemoveConnection deletes the entry at each index, which keeps the
    // lower indices valid.
    for (int i = FConnections->Count() - 1; i >= 0; --i) RemoveConnection(FConnections->Items(i));
    // Runs after the connections are gone; the provider transaction is freed only when
    // OwnsITransaction reports it as this component's own.
    FreeITransaction();
    // The connection's own transaction goes with the connection, which is traced for both.
    if (!FIsInternal) TCustomDASQLMonitor::TraceObjectDestroyed(this);
    TComponent::BeforeDestruction();
}

TDATransaction::~TDATransaction() = default;

void TDATransaction::Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) {
    if (Operation == rtl::opRemove && AComponent) {
        // Clearing the default removes that connection from the list as well; the loop below then
        // drops it if it is still listed in any other slot.
        if (AComponent == FDefaultConnection) SetDefaultConnection(nullptr);
        for (int i = FConnections->Count() - 1; i >= 0; --i)
            if (FConnections->Items(i) == AComponent) RemoveConnection(FConnections->Items(i));
    }
    TComponent::Notification(AComponent, Operation);
}

// ---------------------------------------------------------------------------------------------
// Provider transaction

const TCRTransactionClass& TDATransaction::GetITransactionClass() {
    // The MTS type picks its transaction class directly; every other type takes the class from the
    // default connection's provider.
    if (FTransactionType == ttMTS) return TMTSTransaction::StaticClass();
    TCustomDAConnection* conn = GetDefaultConnection();
    if (conn && conn->IConnection()) return conn->IConnection()->GetTransactionClass();
    // With no default connection that has a provider connection, no class can be chosen and the
    // assertion fails.
    rtl::AssertFail(store::SMustBeOverrided, DBAccessUnit, __LINE__);
}

const rtl::ClassRef& TDATransaction::SQLMonitorClass() const {
    // The base component has no monitor class to give, so this call always ends in an assertion
    // failure.
    rtl::AssertFail(store::SMustBeOverrided, DBAccessUnit, __LINE__);
}

bool TDATransaction::OwnsITransaction() const {
    if (!FITransaction) return false;
    for (int i = 0; i < FConnections->Count(); ++i) {
        TCRConnection* ic = FConnections->Items(i)->IConnection();
        // A transaction that a member connection hands out as its own internal one belongs to that
        // connection, not to this component.
        if (ic && ic->GetInternalTransaction() == FITransaction) return false;
    }
    return !FIsInternal;
}

void TDATransaction::FreeITransaction() {
    TCRTransaction* tr = FITransaction;
    // Ownership is read before the field is cleared, because OwnsITransaction tests FITransaction
    // itself and would report false once it is null.
    const bool owned = OwnsITransaction();
    FITransaction = nullptr;
    if (owned) rtl::TObject::Free(tr);
}

void TDATransaction::SetITransaction(TCRTransaction* Value) {
    // Setting the same pointer again returns early, so FreeITransaction cannot free the object
    // being set.
    if (Value == FITransaction) return;
    FreeITransaction();
    FITransaction = Value;
    if (!Value) return;
    // A new provider transaction takes the current isolation and read-only settings; later changes
    // reach it through the setters below.
    Value->SetProp(pidIsolationLevel, static_cast<int>(FIsolationLevel));
    Value->SetProp(pidTransactionReadOnly, FReadOnly);
    // Provider errors are routed to DoError, which traces them, calls OnError and closes the
    // transaction on fatal ones.
    Value->OnError = [this](rtl::Exception* E, bool* Fail, TConnLostCause&, int, bool&, bool&) { DoError(E, Fail); };
    Value->SetComponent(this);
}

void TDATransaction::ReleaseIConnection(TCustomDAConnection* Connection) {
    if (!FITransaction) return;
    if (FIsInternal) {
        // The provider connection's own transaction goes with it.
        FITransaction = nullptr;
        return;
    }
    if (Connection->IConnection()) FITransaction->DetachConnection(Connection->IConnection());
}

// Active means a provider transaction exists and reports that it is in a transaction; with none it
// is inactive.
bool TDATransaction::GetActive() { return FITransaction && FITransaction->GetInTransaction(); }

bool TDATransaction::DetectInTransaction(bool /*CanTakeDefault*/) { return GetActive(); }

void TDATransaction::CheckActive() {
    if (!GetActive()) db::DatabaseError(STransactionInactive);
}

void TDATransaction::CheckInactive() {
    if (GetActive()) db::DatabaseError(STransactionActive);
}

// ---------------------------------------------------------------------------------------------
// Settings

void TDATransaction::SetTransactionType(TTransactionType Value) {
    // Settings can change only while inactive; an active transaction raises STransactionActive.
    CheckInactive();
    if (Value == FTransactionType) return;
    // Dropping the provider transaction makes the next PrepareConnections create one of the class
    // the new type selects.
    FreeITransaction();
    FTransactionType = Value;
}

void TDATransaction::SetIsolationLevel(TCRIsolationLevel Value) {
    CheckInactive();
    FIsolationLevel = Value;
    if (FITransaction) FITransaction->SetProp(pidIsolationLevel, static_cast<int>(Value));
}

void TDATransaction::SetReadOnly(bool Value) {
    CheckInactive();
    FReadOnly = Value;
    if (FITransaction) FITransaction->SetProp(pidTransactionReadOnly, Value);
}

TCustomDAConnection* TDATransaction::GetDefaultConnection() const {
    if (FDefaultConnection) return FDefaultConnection;
    // With no explicit default, the first listed connection serves; an empty list gives null.
    return FConnections->Count() > 0 ? FConnections->Items(0) : nullptr;
}

void TDATransaction::SetDefaultConnection(TCustomDAConnection* Value) {
    if (Value == FDefaultConnection) return;
    if (TCustomDAConnection* old = FDefaultConnection) {
        // The old default leaves the connection list too, not just the default slot.
        old->RemoveFreeNotification(this);
        RemoveConnection(old);
    }
    if (Value) {
        AddConnection(Value);
        // The free notification makes Notification run when the new default is destroyed.
        Value->FreeNotification(this);
    }
    FDefaultConnection = Value;
}

void TDATransaction::AddConnection(TCustomDAConnection* Connection) {
    // Null or already listed connections are ignored, so each connection appears once.
    if (!Connection || FConnections->IndexOf(Connection) >= 0) return;
    if (GetActive()) {
        // An MTS transaction takes the new member into the running transaction; any other type
        // first ends it with the default close action, and if that close throws the connection is
        // not added.
        if (FTransactionType == ttMTS) {
            // Joined as a member, it is enlisted now and released with the others at the end.
            if (auto* mts = dynamic_cast<TMTSTransaction*>(FITransaction))
                if (Connection->IConnection()) mts->AttachConnection(Connection->IConnection());
        } else {
            CloseTransaction(false);
        }
    }
    FConnections->Add(Connection);
    Connection->AddTransaction(this);
}

void TDATransaction::RemoveConnection(TCustomDAConnection* Connection) {
    const int index = FConnections->IndexOf(Connection);
    if (index < 0) return;
    // Only a native transaction is closed when a member leaves; other types keep running on the
    // remaining connections.
    if (GetActive() && FTransactionType == ttNative) CloseTransaction(false);
    if (FDefaultConnection == Connection) FDefaultConnection = nullptr;
    // Its counted connect (if any) ends with it.
    auto counted = std::find(FCountedConnections.begin(), FCountedConnections.end(), Connection);
    if (counted != FCountedConnections.end()) FCountedConnections.erase(counted);
    FConnections->Delete(FConnections->IndexOf(Connection));
    // The connection's own internal transaction is not detached here; ReleaseIConnection handles
    // that case.
    if (!FIsInternal && FITransaction && Connection->IConnection())
        FITransaction->DetachConnection(Connection->IConnection());
    Connection->RemoveTransaction(this);
}

// ---------------------------------------------------------------------------------------------
// Start, commit, rollback

void TDATransaction::PrepareConnections(bool ForSavepoint) {
    for (int i = 0; i < FConnections->Count(); ++i) {
        TCustomDAConnection* conn = FConnections->Items(i);
        // Every member must be connected, except that a full prepare may connect a
        // disconnected-mode member itself; savepoints need a live connection.
        if (!conn->Connected() && !(conn->Options()->DisconnectedMode() && !ForSavepoint))
            db::DatabaseError(SConnectionInTransactionNotActive);
    }
    if (!ForSavepoint) {
        for (int i = 0; i < FConnections->Count(); ++i) {
            TCustomDAConnection* conn = FConnections->Items(i);
            if (!conn->Options()->DisconnectedMode()) continue;
            // A connection already in FCountedConnections is skipped, so repeated prepares connect
            // it only once; ReleaseConnections later disconnects each one listed.
            if (std::find(FCountedConnections.begin(), FCountedConnections.end(), conn) != FCountedConnections.end())
                continue;
            try {
                conn->InternalConnect();
            } catch (...) {
                // A connect that failed after opening the connection still holds it.
                if (conn->Connected()) conn->InternalDisconnect();
                // Connections counted before the failing one are disconnected too, and the error
                // reaches the caller.
                ReleaseConnections();
                throw;
            }
            FCountedConnections.push_back(conn);
        }
    }
    const TCRTransactionClass& cls = GetITransactionClass();
    // The provider transaction is replaced when it is missing or of another class, for example
    // after the transaction type or default connection changed.
    if (!FITransaction || FITransaction->ClassType() != &cls) {
        FreeITransaction();
        if (FIsInternal) {
            TCustomDAConnection* conn = GetDefaultConnection();
            if (!conn || !conn->IConnection()) rtl::AssertFail(store::SAssertionFailure, DBAccessUnit, __LINE__);
            SetITransaction(conn->IConnection()->GetInternalTransaction());
        } else {
            SetITransaction(cls.Create());
        }
    }
    // FImplicitEnd stays true only if every member runs in disconnected mode: with one such member
    // and one ordinary member it ends false, and AutoEnd then leaves the transaction open.
    FImplicitEnd = true;
    for (int i = 0; i < FConnections->Count(); ++i) {
        TCustomDAConnection* conn = FConnections->Items(i);
        if (conn->IConnection()) FITransaction->AttachConnection(conn->IConnection());
        FImplicitEnd = FImplicitEnd && conn->Options()->DisconnectedMode();
    }
    // A savepoint prepare does not count as prepared, so the next Commit or Rollback still runs
    // the full prepare with its counted connects.
    FPrepared = !ForSavepoint;
}

void TDATransaction::ReleaseConnections() {
    std::vector<TCustomDAConnection*> counted;
    // The list is emptied before any disconnect, so a later call never disconnects the same
    // connection again.
    counted.swap(FCountedConnections);
    for (TCustomDAConnection* conn : counted)
        if (conn->Connected()) conn->InternalDisconnect();
}

void TDATransaction::StartTransaction() {
    CheckInactive();
    for (int i = 0; i < FConnections->Count(); ++i) {
        TCustomDAConnection* conn = FConnections->Items(i);
        // A connection that holds one transaction at a time and is already in one rejects a
        // second.
        if (!conn->IsMultipleTransactionsSupported() && conn->InTransaction())
            db::DatabaseError(SMultipleTransactionsNotSupported);
    }
    PrepareConnections(false);
    int32_t traceId = 0;
    // The monitor is called with true before the work and false after it, both sharing traceId.
    TCustomDASQLMonitor::ClassTCStart(TraceObject(), true, traceId);
    // Failover retry is offered only when exactly one connection takes part.
    TCustomDAConnection* single = FConnections->Count() == 1 ? FConnections->Items(0) : nullptr;
    if (single) single->PushOperation(clTransStart, single->IsFailOverAllowed());
    try {
        rtl::TryFinally(
            [&] {
                try {
                    FITransaction->BeginWork();
                } catch (const EFailOver& e) {
                    // The retry happens only when the loss happened at transaction start, and only
                    // once.
                    if (e.ConnLostCause() != clTransStart || !single) throw;
                    // Restored once; a second loss goes to the caller.
                    single->RestoreAfterFailover();
                    PrepareConnections(false);
                    FITransaction->BeginWork();
                }
            },
            [&] {
                if (single) single->PopOperation();
            });
    } catch (...) {
        // If the start failed and nothing is running, the counted connects and the prepared flag
        // are undone so the next start begins clean.
        if (!GetActive()) {
            ReleaseConnections();
            FPrepared = false;
        }
        throw;
    }
    for (int i = 0; i < FConnections->Count(); ++i)
        if (!FConnections->Items(i)->IsMultipleTransactionsSupported()) FConnections->Items(i)->SuspendAutoCommit();
    // An explicit start counts as one user; AutoStart clears FExplicitlyStarted afterwards when it
    // is the one starting.
    FTrUsers = 1;
    FExplicitlyStarted = true;
    TCustomDASQLMonitor::ClassTCStart(TraceObject(), false, traceId);
    if (OnStart) OnStart(this);
}

void TDATransaction::DisconnectClients() {
    for (int i = 0; i < FConnections->Count(); ++i) {
        TCustomDAConnection* conn = FConnections->Items(i);
        if (!conn->IsMultipleTransactionsSupported()) continue;
        std::vector<IDAConnectionClient*> clients;
        // Clients are collected first, so the callbacks do not run while the connection's client
        // list is being walked.
        for (int c = 0; c < conn->ClientCount(); ++c)
            if (auto* link = dynamic_cast<IDAConnectionClient*>(conn->Clients(c)))
                if (UsedBy(link, conn) == this) clients.push_back(link);
        for (IDAConnectionClient* link : clients) link->ClientDisconnect();
    }
}

void TDATransaction::NotifyClientsEnded(bool Committed) {
    for (int i = 0; i < FConnections->Count(); ++i) {
        TCustomDAConnection* conn = FConnections->Items(i);
        std::vector<IDAConnectionClient*> clients;
        for (int c = 0; c < conn->ClientCount(); ++c)
            if (auto* link = dynamic_cast<IDAConnectionClient*>(conn->Clients(c))) clients.push_back(link);
        // Every client of every member is told, each with this transaction and the outcome,
        // whichever transaction it uses.
        for (IDAConnectionClient* link : clients) link->ClientTransactionEnded(this, Committed);
    }
}

void TDATransaction::Commit() {
    // Commit may run on a transaction this component did not prepare, so the connections are
    // prepared first.
    if (!FPrepared) PrepareConnections(false);
    int32_t traceId = 0;
    TCustomDASQLMonitor::ClassTCCommit(TraceObject(), true, traceId);
    DisconnectClients();
    rtl::TryFinally([&] { FITransaction->CommitWork(); },
                    [&] {
                        // State is reset only if the provider really left the transaction; a
                        // failed commit keeps counts and counted connects so the caller can retry
                        // or roll back.
                        if (!FITransaction || !FITransaction->GetInTransaction()) ResetAutoState();
                    });
    // Reached only after the work succeeded; an exception skips the notification, the trace end
    // and OnCommit.
    NotifyClientsEnded(true);
    TCustomDASQLMonitor::ClassTCCommit(TraceObject(), false, traceId);
    if (OnCommit) OnCommit(this);
}

void TDATransaction::Rollback() {
    if (!FPrepared) PrepareConnections(false);
    int32_t traceId = 0;
    TCustomDASQLMonitor::ClassTCRollback(TraceObject(), true, traceId);
    DisconnectClients();
    rtl::TryFinally([&] { FITransaction->RollbackWork(); },
                    [&] {
                        if (!FITransaction || !FITransaction->GetInTransaction()) ResetAutoState();
                    });
    NotifyClientsEnded(false);
    TCustomDASQLMonitor::ClassTCRollback(TraceObject(), false, traceId);
    if (OnRollback) OnRollback(this);
}

void TDATransaction::ResetAutoState() {
    // The flag makes the reset run once per prepare.
    if (!FPrepared) return;
    FPrepared = false;
    FTrUsers = 0;
    FExplicitlyStarted = false;
    FPendingChanges = 0;
    for (int i = 0; i < FConnections->Count(); ++i)
        if (!FConnections->Items(i)->IsMultipleTransactionsSupported()) FConnections->Items(i)->RestoreAutoCommit();
    ReleaseConnections();
}

void TDATransaction::CloseTransaction(bool Force) {
    if (!GetActive()) return;
    try {
        if (FDefaultCloseAction == taCommit)
            Commit();
        else
            Rollback();
    } catch (const EDAError& e) {
        // During destruction a fatal error ends the close quietly even without Force.
        if (ComponentState().Contains(rtl::csDestroying) && e.IsFatalError()) return;
        if (!Force) throw;
        // The server could not be told; the transaction ends here all the same.
        if (FITransaction) FITransaction->Reset();
        FPrepared = true;
        ResetAutoState();
        NotifyClientsEnded(false);
    } catch (...) {
        // Other exceptions are swallowed only when forced, with no state reset.
        if (!Force) throw;
    }
}

void TDATransaction::CommitRetaining() {
    CheckActive();
    int32_t traceId = 0;
    TCustomDASQLMonitor::TraceCommitRetaining(this, true, traceId);
    // The transaction stays active; only the pending-change count is cleared and clients are told
    // of the commit.
    FITransaction->CommitRetaining();
    TCustomDASQLMonitor::TraceCommitRetaining(this, false, traceId);
    FPendingChanges = 0;
    NotifyClientsEnded(true);
}

void TDATransaction::RollbackRetaining() {
    CheckActive();
    int32_t traceId = 0;
    TCustomDASQLMonitor::TraceRollbackRetaining(this, true, traceId);
    FITransaction->RollbackRetaining();
    TCustomDASQLMonitor::TraceRollbackRetaining(this, false, traceId);
    FPendingChanges = 0;
    NotifyClientsEnded(false);
}

void TDATransaction::Savepoint(const AnsiString& Name) {
    // The savepoint prepare only checks connections and binds the provider transaction, with no
    // counted connects.
    if (!FPrepared) PrepareConnections(true);
    int32_t traceId = 0;
    TCustomDASQLMonitor::TraceSavepoint(this, Name, true, traceId);
    FITransaction->Savepoint(Name);
    TCustomDASQLMonitor::TraceSavepoint(this, Name, false, traceId);
}

void TDATransaction::ReleaseSavepoint(const AnsiString& Name) {
    if (!FPrepared) PrepareConnections(true);
    int32_t traceId = 0;
    TCustomDASQLMonitor::TraceReleaseSavepoint(this, Name, true, traceId);
    FITransaction->ReleaseSavepoint(Name);
    TCustomDASQLMonitor::TraceReleaseSavepoint(this, Name, false, traceId);
}

void TDATransaction::RollbackToSavepoint(const AnsiString& Name) {
    if (!FPrepared) PrepareConnections(true);
    int32_t traceId = 0;
    TCustomDASQLMonitor::TraceRollbackToSavepoint(this, Name, true, traceId);
    FITransaction->RollbackToSavepoint(Name);
    TCustomDASQLMonitor::TraceRollbackToSavepoint(this, Name, false, traceId);
}

// ---------------------------------------------------------------------------------------------
// Automatic part

void TDATransaction::AutoStart() {
    ++FTrUsers;
    // Only the first user starts a transaction: from 0 it becomes 1 and starts; an explicit start
    // already made it 1, so the next user makes it 2 and starts nothing.
    if (FTrUsers == 1 && !GetActive()) {
        try {
            StartTransaction();
        } catch (...) {
            // Counted, the next user would run outside a transaction that never started.
            --FTrUsers;
            throw;
        }
        // Marks the transaction as started automatically, which lets AutoCommit commit it.
        FExplicitlyStarted = false;
    }
}

void TDATransaction::AutoCommit(bool AutoCommitFlag) {
    // With FTrUsers at 0 a commit request does nothing: no commit and no pending count.
    if (AutoCommitFlag && (!FExplicitlyStarted || CanAutoCommitExplicit())) {
        if (FTrUsers == 1)
            Commit();
        else if (FTrUsers > 1)
            CommitRetaining();
    } else {
        // Uncommitted work is counted so AutoEnd knows not to close the transaction over it.
        ++FPendingChanges;
    }
}

void TDATransaction::AutoEnd() {
    if (FTrUsers == 1) {
        // Unless every member runs in disconnected mode, the last user leaves the transaction
        // open.
        if (!FImplicitEnd) return;
        if (FPendingChanges == 0)
            CloseTransaction(false);
        else
            FTrUsers = 0;
    } else if (FTrUsers > 1) {
        // For example, with two users the first AutoEnd lowers the count to 1 and the second
        // closes the transaction.
        --FTrUsers;
    }
}

// ---------------------------------------------------------------------------------------------
// Failure handling

void TDATransaction::ResetOnFatalError() {
    if (GetActive()) {
        // The user count is kept for RestoreAfterFailover only when the provider can restore after
        // failover; otherwise 0 means no restore.
        FSavedTrUsers = FITransaction->CanRestoreAfterFailover() ? FTrUsers : 0;
        for (int i = 0; i < FConnections->Count(); ++i) {
            TCustomDAConnection* conn = FConnections->Items(i);
            for (int c = 0; c < conn->ClientCount(); ++c) {
                auto* link = dynamic_cast<IDAConnectionClient*>(conn->Clients(c));
                if (!link || UsedBy(link, conn) != this) continue;
                try {
                    link->ClientResetAfterFatalError();
                } catch (...) {
                    // The statement is lost with the connection either way.
                }
            }
        }
        bool committed = false;
        try {
            // The close action goes to the provider directly, so no Commit or Rollback events and
            // no monitor tracing run here.
            if (FDefaultCloseAction == taCommit) {
                FITransaction->CommitWork();
                committed = true;
            } else {
                FITransaction->RollbackWork();
            }
        } catch (...) {
            // The connection died: its work cannot end on the server, so the transaction only
            // forgets it; the fatal error being handled is what the caller hears.
            FITransaction->Reset();
        }
        if (FTrUsers == 1) ReleaseConnections();
        NotifyClientsEnded(committed);
    }
    // These are cleared whether or not the transaction was active; ResetAutoState then restores
    // autocommit and releases counted connections if a prepare was pending.
    FTrUsers = 0;
    FExplicitlyStarted = false;
    FPendingChanges = 0;
    ResetAutoState();
}

void TDATransaction::RestoreAfterFailover() {
    // Nothing was saved, so no transaction is resumed.
    if (FSavedTrUsers <= 0) return;
    // The provider transaction is begun again if needed and the saved user count comes back, then
    // is cleared so a second restore does nothing.
    if (FITransaction && !FITransaction->GetInTransaction()) FITransaction->BeginWork();
    FTrUsers = FSavedTrUsers;
    FSavedTrUsers = 0;
}

void TDATransaction::DoError(rtl::Exception* E, bool* Fail) {
    auto* error = dynamic_cast<EDAError*>(E);
    // Only EDAError instances are traced and handled; other exceptions pass through untouched.
    if (!error) return;
    TCustomDASQLMonitor::DBError(TraceObject(), error->Message());
    // The handler may change *Fail; it is skipped when no flag was passed.
    if (OnError && Fail) OnError(this, *error, *Fail);
    if (error->IsFatalError() && !FClosingOnError) {
        // The flag stops re-entry: errors raised by the close come back through the provider's
        // OnError into DoError.
        FClosingOnError = true;
        try {
            CloseTransaction(true);
        } catch (...) {
            // The fatal error E is the one that goes on to the caller.
        }
        FClosingOnError = false;
    }
}

}  // namespace daccess
