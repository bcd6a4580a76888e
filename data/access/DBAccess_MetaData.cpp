// The metadata dataset: a provider metadata reader's result shown as read-only records.
#include "data/access/DBAccess_DataSet.h"
#include "data/store/DAConsts.h"
#include "framework/rtl/SysUtils.h"

namespace daccess {

// ---------------------------------------------------------------------------------------------
// TDAMetaData

TDAMetaData::TDAMetaData(rtl::TComponent* Owner)
    : TMemDataSet(Owner),
      FRestrictions(rtl::Create<rtl::TStringList>()),
      FDesignCreated(ComponentState().Contains(rtl::csDesigning)) {
    // Editing restrictions closes the dataset, so the next open uses them. Streaming in is exempt
    // so that loading does not close the dataset.
    FRestrictions->OnChange = [this](rtl::TObject*) {
        if (!ComponentState().Contains(rtl::csReading) && !ComponentState().Contains(rtl::csLoading)) Close();
    };
}

void TDAMetaData::Loaded() {
    TMemDataSet::Loaded();
    // Once loading has finished, the dataset no longer counts as created at design time.
    FDesignCreated = false;
}

void TDAMetaData::Release() {
    // FReleased makes a second call, such as a release followed by BeforeDestruction, do nothing.
    if (FReleased) return;
    FReleased = true;
    try {
        Close();
    } catch (...) {
        // Going away regardless.
    }
    // The reader's result is detached before the connection is dropped.
    ReleaseResult();
    if (FConnection) {
        FConnection->UnRegisterClient(this);
        FConnection->RemoveFreeNotification(this);
        FConnection = nullptr;
    }
    FIMetaData.reset();
}

void TDAMetaData::BeforeDestruction() {
    // Releasing first unregisters from the connection while this object is still whole.
    Release();
    TMemDataSet::BeforeDestruction();
}

TDAMetaData::~TDAMetaData() {
    // The result belongs to the reader, never to the memory dataset.
    FIRecordSet.release();
}

void TDAMetaData::Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) {
    TMemDataSet::Notification(AComponent, Operation);
    // Only removals matter; a removed transaction or connection must not be referenced afterwards.
    if (Operation != rtl::opRemove) return;
    if (AComponent == FTransaction) FTransaction = nullptr;
    if (AComponent == FConnection) SetConnection(nullptr);
}

void TDAMetaData::ReleaseResult() {
    // SetIRecordSet would free the reader's store.
    FIRecordSet.release();
}

void TDAMetaData::SetMetaDataKind(const AnsiString& Value) {
    if (Value == FMetaDataKind) return;
    // Streaming in a kind does not close the dataset.
    if (!ComponentState().Contains(rtl::csReading) && !ComponentState().Contains(rtl::csLoading)) Close();
    FMetaDataKind = Value;
}

// The old connection is closed and unregistered before the new one registers the disconnect
// callback and free notification.
void TDAMetaData::SetConnection(TCustomDAConnection* Value) {
    if (Value == FConnection) return;
    if (FConnection) {
        if (!ComponentState().Contains(rtl::csReading)) Close();
        FConnection->UnRegisterClient(this);
        FConnection->RemoveFreeNotification(this);
    }
    FConnection = Value;
    if (Value) {
        Value->RegisterClient(this, [this](rtl::TObject*, bool Connecting) {
            if (!Connecting) ClientDisconnect();
        });
        Value->FreeNotification(this);
    }
}

// Rows read in disconnected mode outlive the connection and the transaction they were read in.
void TDAMetaData::ClientDisconnect() {
    if (FConnection && FConnection->Options()->DisconnectedMode()) {
        if (TCRRecordSet* rs = FIMetaData ? FIMetaData->RecordSet() : nullptr) rs->UnprepareFields();
    } else {
        Close();
    }
}

void TDAMetaData::SetTransaction(TDATransaction* Value) { SetNotifiedReference(FTransaction, Value); }

void TDAMetaData::ClientForgetTransaction(TDATransaction* Transaction) {
    if (Transaction == FTransaction) FTransaction = nullptr;
}

// Its own transaction is used only when the connection supports several and one is set. Otherwise
// the connection's transaction is used, and with no connection there is none.
TDATransaction* TDAMetaData::UsedTransaction() const {
    if (!FConnection) return nullptr;
    if (FConnection->IsMultipleTransactionsSupported() && FTransaction) return FTransaction;
    return FConnection->UsedTransaction();
}

// Connects first, then auto-starts the transaction that will be used. EndConnection reverses this.
void TDAMetaData::BeginConnection() {
    if (!FConnection) db::DatabaseError(SConnectionNotDefined);
    FConnection->InternalConnect();
    if (FConnection->IsMultipleTransactionsSupported()) {
        TDATransaction* tr = UsedTransaction();
        if (!tr) rtl::AssertFail(store::SAssertionFailure, DBAccessUnit, __LINE__);
        tr->AutoStart();
    }
}

void TDAMetaData::EndConnection() {
    if (!FConnection) return;
    FConnection->InternalDisconnect();
    if (FConnection->IsMultipleTransactionsSupported())
        if (TDATransaction* tr = UsedTransaction()) tr->AutoEnd();
}

void TDAMetaData::OpenCursorStep(bool InfoQuery) {
    TCustomDAConnection* conn = FConnection;
    // The open is the connection's current operation also while it connects and lets go, so a
    // loss there is known as a lost open.
    if (conn) conn->PushOperation(clOpen, conn->IsFailOverAllowed());
    rtl::TryFinally(
        [&] {
            BeginConnection();
            rtl::TryFinally(
                [&] {
                    // This allows up to MaxFailoverRetries + 1 attempts. Each earlier EFailOver
                    // restores the connection and tries again. The final attempt runs with
                    // fail-over disallowed, and its error is rethrown.
                    for (int attempt = 0;; ++attempt) {
                        // The last attempt may not fail over: a connection that drops on every
                        // open gets its own error raised, not a fail-over that carries no text.
                        const bool last = conn && attempt >= MaxFailoverRetries;
                        if (last) conn->PushOperation(clOpen, false);
                        try {
                            rtl::TryFinally([&] { TMemDataSet::OpenCursorStep(InfoQuery); },
                                            [&] {
                                                if (last) conn->PopOperation();
                                            });
                            break;
                        } catch (const EFailOver&) {
                            if (attempt >= MaxFailoverRetries) throw;
                            conn->RestoreAfterFailover();
                        }
                    }
                },
                [&] { EndConnection(); });
        },
        [&] {
            if (conn) conn->PopOperation();
        });
}

void TDAMetaData::OpenStep() {
    if (!FConnection) rtl::AssertFail(store::SAssertionFailure, DBAccessUnit, __LINE__);
    // A reader of a class other than the one the connection now creates is dropped and recreated.
    if (FIMetaData && FIMetaData->ClassType() != &FConnection->GetIMetaDataClass()) FIMetaData.reset();
    if (!FIMetaData) FIMetaData.reset(FConnection->CreateIMetaData());
    TDATransaction* tr = UsedTransaction();
    // The previous result is detached before the new one is fetched. If the open fails, the new
    // one is detached again, so the dataset never keeps a result it did not open.
    ReleaseResult();
    store::TData* data = FIMetaData->GetMetaDataFor(FConnection->IConnection(), tr ? tr->ITransaction() : nullptr,
                                                    FMetaDataKind, FRestrictions.get());
    SetIRecordSet(std::unique_ptr<store::TData>(data));
    try {
        TMemDataSet::OpenStep();
    } catch (...) {
        ReleaseResult();
        throw;
    }
}

void TDAMetaData::CloseStep() {
    TMemDataSet::CloseStep();
    // Marking the field definitions stale makes the next open rebuild them from the new result.
    FieldDefs().SetUpdated(false);
    ReleaseResult();
}

}  // namespace daccess
