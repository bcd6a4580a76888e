// Parameters, large-object and cursor wrappers, the transaction and the metadata dataset of the
// universal components.
#include <cstring>
#include <vector>

#include "data/components/Uni.h"
#include "data/components/UniConsts.h"

namespace components {

// ---------------------------------------------------------------------------------------------
// Wrappers

void TUniBlob::Disconnect() {
    // Forwards only when a provider blob is attached; otherwise there is nothing to do.
    if (FNativeBlob) FNativeBlob->Disconnect();
}

void TUniCursor::Disconnect() {
    if (FNativeCursor) FNativeCursor->Disconnect();
}

// False while no provider cursor is attached.
bool TUniCursor::NativeCheck() { return FNativeCursor && FNativeCursor->NativeCheck(); }

// ---------------------------------------------------------------------------------------------
// Parameters

TUniParams::TUniParams(rtl::TPersistent* Owner) : TDAParams(Owner, TUniParam::StaticClass()) {}

void TUniParams::Update(rtl::TCollectionItem* Item) {
    // A parameter change drops the SQL's descriptor map, except while that SQL is creating the
    // parameters itself.
    if (FUniSQL && !FUniSQL->CreatingParams()) FUniSQL->ClearDescriptorMap();
    TDAParams::Update(Item);
}

TUniParams* TUniParam::UniParams() const { return dynamic_cast<TUniParams*>(Collection()); }

bool TUniParam::IsObjectDataType(db::TFieldType DataType) const {
    switch (DataType) {
        case db::ftCursor:
        case db::ftADT:
        case db::ftArray:
        case db::ftOraBlob:
        case db::ftOraClob: return true;
        default: return TDAParam::IsObjectDataType(DataType);
    }
}

bool TUniParam::IsBlobDataType(db::TFieldType DataType) const {
    return DataType == db::ftOraBlob || DataType == db::ftOraClob || TDAParam::IsBlobDataType(DataType);
}

void TUniParam::CreateObject() {
    // Only one object may be made per parameter.
    if (FParamObject) rtl::AssertFail("Assertion failure", UniUnit, __LINE__);
    const db::TFieldType type = DataType();
    if (type == db::ftCursor)
        FParamObject = TObjectRef::Adopt(store::CreateSharedObject<TUniCursor>());
    else if (IsBlobDataType(type))
        FParamObject = TObjectRef::Adopt(store::CreateSharedObject<TUniBlob>(type == db::ftWideMemo));
    else
        TDAParam::CreateObject();
}

store::TSharedObject* TUniParam::GetParamObject() const {
    store::TSharedObject* held = HeldObject();
    auto* blob = dynamic_cast<TUniBlob*>(held);
    auto* cursor = dynamic_cast<TUniCursor*>(held);
    // Objects other than the universal wrappers are handled by the base class.
    if (!blob && !cursor) return TDAParam::GetParamObject();
    TUniParams* params = UniParams();
    TUniSQL* sql = params ? params->UniSQL() : nullptr;
    TUniConnection* conn = sql ? sql->UsedUniConnection() : nullptr;
    TUniProvider* prov = conn ? conn->ProviderIfAny() : nullptr;
    // The provider is reached through params, SQL and connection, and any missing link raises.
    if (!prov) db::DatabaseError(SConnectionNotDefined);
    // A provider without objects of this type says so here ("Unknown data type").
    const TParamObjectClass& cls = prov->GetParamObjectClass(DataType());
    // Provider objects are compared by class name with what the provider reports for this type; a
    // missing or different one is replaced.
    auto sameClass = [&cls](const store::TSharedObject* native) {
        return native && std::strcmp(native->ClassName(), cls.ClassName) == 0;
    };
    if (cursor) {
        if (!sameClass(cursor->NativeCursor())) {
            auto made = rtl::TSharedRef<store::TSharedObject>::Adopt(prov->CreateParamObject(DataType()));
            auto* native = dynamic_cast<daccess::TCRCursor*>(made.get());
            if (!native) throw rtl::Exception(SUnknownDataType);
            // The wrapper takes its own reference, and the adopted one is released when made
            // leaves scope.
            cursor->SetNativeCursor(rtl::TSharedRef<daccess::TCRCursor>::Retain(native));
        }
        return cursor->NativeCursor();
    }
    store::TBlob* native = blob->NativeBlob();
    if (!sameClass(native)) {
        auto made = rtl::TSharedRef<store::TSharedObject>::Adopt(prov->CreateParamObject(DataType()));
        native = dynamic_cast<store::TBlob*>(made.get());
        if (!native) throw rtl::Exception(SUnknownDataType);
        // The new blob takes the wrapper's Unicode flag before it is attached.
        native->SetIsUnicode(blob->IsUnicode());
        blob->SetNativeBlob(rtl::TSharedRef<store::TBlob>::Retain(native));
    }
    // The value lives in the wrapper: the provider's blob is given it each time it is asked for.
    const int64_t size = blob->GetSize();
    std::vector<char> bytes(static_cast<size_t>(size));
    if (size > 0) blob->Read(0, size, bytes.data());
    // The provider blob is emptied and refilled from the wrapper, so an empty wrapper leaves it
    // empty.
    native->Truncate(0);
    if (size > 0) native->Write(0, size, bytes.data());
    return native;
}

// ---------------------------------------------------------------------------------------------
// Transaction

const daccess::TCRTransactionClass& TUniTransaction::GetITransactionClass() {
    // Only native transactions use the provider's class; other types keep the base class's choice.
    if (TransactionType() != daccess::ttNative) return TDATransaction::GetITransactionClass();
    TUniConnection* conn = DefaultConnection();
    if (!conn) db::DatabaseError(SConnectionNotDefined);
    return conn->GetProvider()->GetTransactionClass();
}

void TUniTransaction::Commit() {
    // Each of these operations raises on an inactive transaction before the base class is reached.
    CheckActive();
    TDATransaction::Commit();
}

void TUniTransaction::Rollback() {
    CheckActive();
    TDATransaction::Rollback();
}

void TUniTransaction::Savepoint(const AnsiString& Name) {
    CheckActive();
    TDATransaction::Savepoint(Name);
}

void TUniTransaction::ReleaseSavepoint(const AnsiString& Name) {
    CheckActive();
    TDATransaction::ReleaseSavepoint(Name);
}

void TUniTransaction::RollbackToSavepoint(const AnsiString& Name) {
    CheckActive();
    TDATransaction::RollbackToSavepoint(Name);
}

// ---------------------------------------------------------------------------------------------
// Metadata

daccess::TDATransaction* ZOroReruRure::UsedTransaction() const {
    // The pinned transaction is used only while a connection is set.
    if (FLockTransaction && TDAMetaData::Connection()) return FLockTransaction;
    return TDAMetaData::UsedTransaction();
}

void ZOroReruRure::BeginConnection() {
    TDAMetaData::BeginConnection();
    // The first transaction used when a connection begins is pinned for the later steps.
    if (!FLockTransaction) FLockTransaction = TDAMetaData::UsedTransaction();
}

void ZOroReruRure::EndConnection() {
    TDAMetaData::EndConnection();
    // An open ends its connection before the dataset counts as active; a failed one releases the
    // pin as it closes.
    if (!Active() && State() != db::dsOpening) FLockTransaction = nullptr;
}

void ZOroReruRure::SetTransaction(daccess::TDATransaction* Value) {
    daccess::TCustomDAConnection* conn = TDAMetaData::Connection();
    // Changing to another transaction on a connection that supports several closes the dataset;
    // the pin is dropped only if the close left it inactive.
    if (FLockTransaction && Value != FLockTransaction && conn && conn->IsMultipleTransactionsSupported()) {
        Close();
        if (!Active()) FLockTransaction = nullptr;
    }
    TDAMetaData::SetTransaction(Value);
}

void ZOroReruRure::ClientForgetTransaction(daccess::TDATransaction* Transaction) {
    // The pin is cleared when its transaction is forgotten.
    if (Transaction == FLockTransaction) FLockTransaction = nullptr;
    TDAMetaData::ClientForgetTransaction(Transaction);
}

void ZOroReruRure::OpenCursorStep(bool InfoQuery) {
    // Errors from the base open step are raised again as universal errors.
    ReraiseAsUniError([this, InfoQuery] { TDAMetaData::OpenCursorStep(InfoQuery); });
}

void ZOroReruRure::CloseStep() {
    ReraiseAsUniError([this] { TDAMetaData::CloseStep(); });
    // Closing releases the pinned transaction.
    FLockTransaction = nullptr;
}

}  // namespace components
