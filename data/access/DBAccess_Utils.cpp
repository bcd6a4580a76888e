// The data source of the component layer and the access utilities through which the update
// machinery and providers reach the components' internals.
#include "data/access/DBAccess.h"
#include "data/store/DAConsts.h"
#include "framework/rtl/Ownership.h"

namespace daccess {

// Builds one TSQLInfo on first call through its class reference, with no owner. The function-local
// static makes creation happen once, and the owned pointer frees it at program exit; callers only
// borrow the pointer.
TSQLInfo* DefaultSQLInfo() {
    static const rtl::TOwnedPtr<TSQLInfo> instance(TSQLInfo::StaticClass().Create(nullptr));
    return instance.get();
}

// ---------------------------------------------------------------------------------------------
// Wait cursor

TChangeCursorHook ChangeCursorHook;

namespace {
// Counts the TWaitCursor objects now alive, so only the outermost one switches the cursor and
// nested waits leave it alone.
int WaitCursorDepth = 0;
}

// Shows the wait cursor only when no other wait is active and a hook is installed. FShown marks
// the instance that did it. Example: the outer wait sees depth 0, shows the cursor and sets depth
// 1; an inner wait sees depth 1, skips the hook and sets depth 2.
TWaitCursor::TWaitCursor() {
    if (WaitCursorDepth == 0 && ChangeCursorHook) {
        ChangeCursorHook(crSQLWait);
        FShown = true;
    }
    ++WaitCursorDepth;
}

// The depth drops even for instances that showed nothing, which keeps it in step with the
// constructor. Only the instance that showed the cursor restores crDefault, and only if a hook is
// still installed.
TWaitCursor::~TWaitCursor() {
    --WaitCursorDepth;
    if (!FShown || !ChangeCursorHook) return;
    // A hook exception may not leave the destructor: during unwinding it would end the program.
    try {
        ChangeCursorHook(crDefault);
    } catch (...) {
        // The operation's own outcome is what the caller hears.
    }
}

// ---------------------------------------------------------------------------------------------
// TCRDataSource

TCRDataSource::TCRDataSource(rtl::TComponent* Owner)
    : db::TDataSource(Owner), FDesignCreated(ComponentState().Contains(rtl::csDesigning)) {}

// Loaded runs after stored properties are read, so a data source read from a stream loses the
// design-created flag; only one made fresh in the designer keeps it.
void TCRDataSource::Loaded() {
    db::TDataSource::Loaded();
    FDesignCreated = false;
}

// Any TDataSource target, plain or derived, gets the data set, AutoEdit and Enabled; every other
// target goes to the base AssignTo.
void TCRDataSource::AssignTo(rtl::TPersistent* Dest) {
    if (auto* d = dynamic_cast<db::TDataSource*>(Dest)) {
        d->SetDataSet(DataSet());
        d->SetAutoEdit(AutoEdit());
        d->SetEnabled(Enabled());
        return;
    }
    db::TDataSource::AssignTo(Dest);
}

// ---------------------------------------------------------------------------------------------
// TDBAccessUtils

void TDBAccessUtils::WrongClass(const rtl::TObject* Obj, int Line) {
    // Reports a missing or wrong argument through AssertFail. The text is the object's class name,
    // or the store's assertion text when there is no object, together with the unit and the line
    // of the accessor that rejected it.
    rtl::AssertFail(Obj ? Obj->ClassName() : store::SAssertionFailure, DBAccessUnit, Line);
}

// Each accessor checks its argument for null and hands its own __LINE__ to WrongClass before it
// reaches into the component.
void TDBAccessUtils::CheckConnection(TCustomDADataSet* DataSet) {
    if (!DataSet) WrongClass(nullptr, __LINE__);
    DataSet->CheckConnection();
}

TCustomDAConnection* TDBAccessUtils::UsedConnection(TCustomDADataSet* DataSet) {
    if (!DataSet) WrongClass(nullptr, __LINE__);
    return DataSet->UsedConnection();
}

TCustomDAConnection* TDBAccessUtils::SQLUsedConnection(TCustomDASQL* SQL) {
    if (!SQL) WrongClass(nullptr, __LINE__);
    return SQL->UsedConnection();
}

// Dispatches on the dynamic type: first an SQL object, then a data set. dynamic_cast turns a null
// Obj into null, so null and any other class reach WrongClass.
void TDBAccessUtils::SetAutoCommit(rtl::TComponent* Obj, bool Value) {
    if (auto* sql = dynamic_cast<TCustomDASQL*>(Obj)) return sql->SetAutoCommit(Value);
    if (auto* ds = dynamic_cast<TCustomDADataSet*>(Obj)) return ds->SetAutoCommit(Value);
    WrongClass(Obj, __LINE__);
}

TCRConnection* TDBAccessUtils::GetIConnection(TCustomDAConnection* Connection) {
    if (!Connection) WrongClass(nullptr, __LINE__);
    return Connection->IConnection();
}

void TDBAccessUtils::InternalConnect(TCustomDAConnection* Connection) {
    if (!Connection) WrongClass(nullptr, __LINE__);
    Connection->InternalConnect();
}

void TDBAccessUtils::InternalDisconnect(TCustomDAConnection* Connection) {
    if (!Connection) WrongClass(nullptr, __LINE__);
    Connection->InternalDisconnect();
}

// A data set without a record set yields null here instead of a failure.
TCRTablesInfo* TDBAccessUtils::GetTablesInfo(TCustomDADataSet* DataSet) {
    if (!DataSet) WrongClass(nullptr, __LINE__);
    TCRRecordSet* rs = DataSet->ICRRecordSet();
    return rs ? rs->TablesInfo() : nullptr;
}

TDATransaction* TDBAccessUtils::SQLGetTransaction(TCustomDASQL* SQL) {
    if (!SQL) WrongClass(nullptr, __LINE__);
    return SQL->Transaction();
}

void TDBAccessUtils::SQLSetTransaction(TCustomDASQL* SQL, TDATransaction* Transaction) {
    if (!SQL) WrongClass(nullptr, __LINE__);
    SQL->SetTransaction(Transaction);
}

// Returns the FTransaction member itself, not the Transaction() result that SQLGetTransaction
// gives.
TDATransaction* TDBAccessUtils::SQLTransactionField(TCustomDASQL* SQL) {
    if (!SQL) WrongClass(nullptr, __LINE__);
    return SQL->FTransaction;
}

TCustomDAConnection* TDBAccessUtils::GetConnection(TDATransaction* Transaction, int Index) {
    if (!Transaction) WrongClass(nullptr, __LINE__);
    // Index goes to Connections unchecked.
    return Transaction->Connections(Index);
}

const rtl::ClassRef& TDBAccessUtils::SQLMonitorClass(TCustomDAConnection* Connection) {
    if (!Connection) WrongClass(nullptr, __LINE__);
    return Connection->SQLMonitorClass();
}

void TDBAccessUtils::SetTraceSuppressed(rtl::TComponent* Obj, bool Value) {
    if (auto* sql = dynamic_cast<TCustomDASQL*>(Obj)) return sql->SetTraceSuppressed(Value);
    // For a data set the flag is set on its internal SQL object.
    if (auto* ds = dynamic_cast<TCustomDADataSet*>(Obj)) return ds->InternalSQL()->SetTraceSuppressed(Value);
    // Unlike WrongClass, the text names the class after an "Obj is " prefix.
    rtl::AssertFail(Obj ? AnsiString("Obj is ") + Obj->ClassName() : AnsiString(store::SAssertionFailure), DBAccessUnit,
                    __LINE__);
}

AnsiString TDBAccessUtils::GetSQL(rtl::TComponent* Obj) {
    if (auto* sql = dynamic_cast<TCustomDASQL*>(Obj)) return sql->SQL();
    if (auto* ds = dynamic_cast<TCustomDADataSet*>(Obj)) return ds->SQL();
    WrongClass(Obj, __LINE__);
}

AnsiString TDBAccessUtils::GetFinalSQL(rtl::TComponent* Obj) {
    if (auto* sql = dynamic_cast<TCustomDASQL*>(Obj)) return sql->GetFinalSQL();
    if (auto* ds = dynamic_cast<TCustomDADataSet*>(Obj)) return ds->GetFinalSQL();
    WrongClass(Obj, __LINE__);
}

TDAParams* TDBAccessUtils::GetParams(rtl::TComponent* Obj) {
    if (auto* sql = dynamic_cast<TCustomDASQL*>(Obj)) return sql->Params();
    if (auto* ds = dynamic_cast<TCustomDADataSet*>(Obj)) return ds->Params();
    WrongClass(Obj, __LINE__);
}

void TDBAccessUtils::Execute(rtl::TComponent* Obj) {
    if (auto* sql = dynamic_cast<TCustomDASQL*>(Obj)) return sql->Execute();
    if (auto* ds = dynamic_cast<TCustomDADataSet*>(Obj)) return ds->Execute();
    WrongClass(Obj, __LINE__);
}

int TDBAccessUtils::GetRowsAffected(rtl::TComponent* Obj) {
    if (auto* sql = dynamic_cast<TCustomDASQL*>(Obj)) return sql->RowsAffected();
    if (auto* ds = dynamic_cast<TCustomDADataSet*>(Obj)) return ds->RowsAffected();
    WrongClass(Obj, __LINE__);
}

void TDBAccessUtils::SetSQLText(rtl::TComponent* Obj, const AnsiString& Text, bool NoMacroScan, bool KeepParams) {
    // A data set's text is set through its internal SQL object, so both kinds share the same path.
    TCustomDASQL* sql = dynamic_cast<TCustomDASQL*>(Obj);
    if (!sql)
        if (auto* ds = dynamic_cast<TCustomDADataSet*>(Obj)) sql = ds->InternalSQL();
    if (!sql) WrongClass(Obj, __LINE__);
    // The two scoped values set FNoMacroScan and FKeepParams for the SetSQL call; the object
    // releases them when this function's scope ends.
    rtl::TScopedValue<bool> macros(sql->FNoMacroScan, NoMacroScan);
    rtl::TScopedValue<bool> params(sql->FKeepParams, KeepParams);
    sql->SetSQL(Text);
}

TCRRecordSet* TDBAccessUtils::GetIRecordSet(TCustomDADataSet* DataSet) {
    if (!DataSet) WrongClass(nullptr, __LINE__);
    return DataSet->ICRRecordSet();
}

TCRCommand* TDBAccessUtils::GetICommand(TCustomDADataSet* DataSet) {
    if (!DataSet) WrongClass(nullptr, __LINE__);
    return DataSet->ICommand();
}

int64_t TDBAccessUtils::GetLastInsertId(TCustomDADataSet* DataSet) {
    if (!DataSet) WrongClass(nullptr, __LINE__);
    return DataSet->LastInsertId();
}

}  // namespace daccess
