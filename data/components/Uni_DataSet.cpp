// The universal query dataset: provider classes and option lines, connection macros in its text
// and conditions, provider errors wrapped, and the transaction it started in kept.
#include "data/components/Uni.h"
#include "data/components/UniConsts.h"
#include "framework/rtl/Ownership.h"

namespace components {

TUniDataSetSpecificOptions::TUniDataSetSpecificOptions(TCustomUniDataSet* DataSet)
    : TSpecificOptionsHolder([DataSet]() -> TUniProvider* {
          // The provider is looked up through the dataset's connection on every request. A dataset
          // with no Uni connection raises SConnectionNotDefined.
          TUniConnection* conn = DataSet->UsedUniConnection();
          if (!conn) db::DatabaseError(SConnectionNotDefined);
          return conn->GetProvider();
      }),
      FDataSet(DataSet) {}

void TUniDataSetSpecificOptions::ValuesChanging(rtl::TObject* Sender) {
    TSpecificOptionsHolder::ValuesChanging(Sender);
    // The holder runs its own handling first. After that, changing a line on an active dataset is
    // refused by CheckInactive.
    FDataSet->CheckInactive();
}

TCustomUniDataSet::TCustomUniDataSet(rtl::TComponent* Owner) : TCustomDADataSet(Owner) {}

void TCustomUniDataSet::AfterConstruction() {
    // The option holder is made before the base AfterConstruction runs.
    FSpecificOptions.reset(rtl::Create<TUniDataSetSpecificOptions>(this));
    TCustomDADataSet::AfterConstruction();
}

void TCustomUniDataSet::BeforeDestruction() {
    TCustomDADataSet::BeforeDestruction();
    // The pinned transaction is not owned here. It is only forgotten, and only after the base
    // teardown.
    FLockTransaction = nullptr;
}

TCustomUniDataSet::~TCustomUniDataSet() = default;

daccess::TCustomDASQL* TCustomUniDataSet::CreateInternalSQL() { return rtl::Create<TUniSQL>(this); }

daccess::TDADataSetOptions* TCustomUniDataSet::CreateOptions() { return rtl::Create<TUniDataSetOptions>(this); }

daccess::TDAEncryptionOptions* TCustomUniDataSet::CreateEncryptionOptions() {
    return rtl::Create<TUniEncryptionOptions>(this);
}

TUniUpdateSQL* TCustomUniDataSet::UpdateObject() const {
    // Gives null when the update object is not a TUniUpdateSQL.
    return dynamic_cast<TUniUpdateSQL*>(TCustomDADataSet::UpdateObject());
}

TUniProvider* TCustomUniDataSet::ProviderOrNull() const {
    // Gives null when there is no Uni connection, or when its provider name finds no registered
    // provider.
    TUniConnection* conn = UsedUniConnection();
    return conn ? conn->ProviderIfAny() : nullptr;
}

const store::TParserClass& TCustomUniDataSet::ParserClass() const {
    if (TUniProvider* prov = ProviderOrNull()) return prov->GetParserClass();
    // Without a provider the generic SQL parser is used, so the text helpers below still work.
    return store::TSQLParser::StaticClass();
}

void TCustomUniDataSet::SetSpecificOptions(rtl::TStrings* Value) {
    TSpecificOptionsList* list = SpecificOptions();
    // The same self-assignment and prefix-check rules apply as in
    // TUniConnection::SetSpecificOptions.
    if (Value == list) return;
    if (Value) list->CheckPrefixes(Value);
    list->Clear();
    if (Value)
        for (int i = 0; i < Value->Count(); ++i) list->Add(Value->Strings(i));
}

// ---------------------------------------------------------------------------------------------
// Provider objects and option lines

void TCustomUniDataSet::ApplyLinesToRecordSet(TUniProvider* Provider) {
    // The lock keeps FetchAll from the dataset's own passing changes, not from the option line.
    FIRecordSetCR->SetProp(daccess::pidLockFetchAll, Variant(false));
    // The finally step puts back the dataset's own lock state even when a line fails, so a bad
    // line never leaves the lock off.
    rtl::TryFinally([&] { Provider->SetObjectProps(FIRecordSetCR, SpecificOptions()); },
                    [&] { FIRecordSetCR->SetProp(daccess::pidLockFetchAll, Variant(FLockFetchAll)); });
}

void TCustomUniDataSet::ApplyLines(bool OnlyWhenModified) {
    // With OnlyWhenModified set, as BeginConnection passes it, unchanged lines are skipped.
    // Without a provider nothing is applied, and the lines stay marked modified until a provider
    // is found.
    if (OnlyWhenModified && !FSpecificOptions->IsModified()) return;
    TUniProvider* prov = ProviderOrNull();
    if (!prov) return;
    if (FIRecordSetCR) ApplyLinesToRecordSet(prov);
    if (store::TDataSetService* service = DataSetService()) prov->SetObjectProps(service, SpecificOptions());
    FSpecificOptions->SetIsModified(false);
}

void TCustomUniDataSet::SetIRecordSet(std::unique_ptr<store::TData> Value) {
    // A new record set gets the lines at once, on both the command and the record set. The dataset
    // service gets them in SetDataSetService.
    TCustomDADataSet::SetIRecordSet(std::move(Value));
    TUniProvider* prov = ProviderOrNull();
    if (!prov) return;
    if (FICommand) prov->SetObjectProps(FICommand, SpecificOptions());
    if (FIRecordSetCR) ApplyLinesToRecordSet(prov);
}

void TCustomUniDataSet::SetDataSetService(rtl::TOwnedPtr<store::TDataSetService> Value) {
    TCustomDADataSet::SetDataSetService(std::move(Value));
    if (TUniProvider* prov = ProviderOrNull())
        if (store::TDataSetService* service = DataSetService()) prov->SetObjectProps(service, SpecificOptions());
}

const store::TFieldTypeMap& TCustomUniDataSet::GetFieldTypeMapClass() const {
    if (TUniProvider* prov = ProviderOrNull()) return prov->GetFieldTypeMapClass();
    return TCustomDADataSet::GetFieldTypeMapClass();
}

db::TFieldClass TCustomUniDataSet::FieldClassFor(db::TFieldType FieldType) {
    // Cursor fields map to TDACursorField. Every other type goes to the base.
    if (FieldType == db::ftCursor) return &daccess::TDACursorField::StaticClass();
    return TCustomDADataSet::FieldClassFor(FieldType);
}

bool TCustomUniDataSet::ArrayDefsAsObjects() const {
    TUniProvider* prov = ProviderOrNull();
    return prov ? prov->IsComplexFieldsSupported() : TCustomDADataSet::ArrayDefsAsObjects();
}

bool TCustomUniDataSet::GetFetchAll() const {
    Variant v;
    // Gives false when there is no record set or the property cannot be read.
    return daccess::TryGetProp(FIRecordSetCR, daccess::pidFetchAll, v) && v.AsBoolean();
}

// The lock is set on both the field and the record set for the duration of the action. The
// previous value comes back even on a throw, so nested calls unwind in order.
void TCustomUniDataSet::WithFetchAllLock(bool Locked, const std::function<void()>& Action) {
    const bool was = FLockFetchAll;
    FLockFetchAll = Locked;
    if (FIRecordSetCR) FIRecordSetCR->SetProp(daccess::pidLockFetchAll, Variant(Locked));
    rtl::TryFinally(Action, [&] {
        FLockFetchAll = was;
        if (FIRecordSetCR) FIRecordSetCR->SetProp(daccess::pidLockFetchAll, Variant(was));
    });
}

void TCustomUniDataSet::SetFetchAll(bool Value) {
    // The lock is off while FetchAll is set, so the change reaches the record set. While field
    // information is read (below) the lock is on.
    WithFetchAllLock(false, [&] { TCustomDADataSet::SetFetchAll(Value); });
}

void TCustomUniDataSet::BeginGetFieldsInfo(TFieldsInfoState& Saved, bool NeedExecute) {
    WithFetchAllLock(true, [&] { TCustomDADataSet::BeginGetFieldsInfo(Saved, NeedExecute); });
}

void TCustomUniDataSet::EndGetFieldsInfo(const TFieldsInfoState& Saved, bool Restore) {
    WithFetchAllLock(true, [&] { TCustomDADataSet::EndGetFieldsInfo(Saved, Restore); });
}

// ---------------------------------------------------------------------------------------------
// Text

AnsiString TCustomUniDataSet::ExpandedPart(const AnsiString& Part) {
    AnsiString text = Part;
    // Macros are expanded only while formatting is enabled and translation is not held. Without a
    // Uni connection the part comes back unchanged.
    if (UniSQL()->FormattingEnabled() && !UniSQL()->TranslationHeld())
        if (TUniConnection* conn = UsedUniConnection()) conn->ExpandMacros(text);
    return text;
}

AnsiString TCustomUniDataSet::SQLTextForParams() {
    // The first attempt translates. On an rtl::Exception the text is read again with translation
    // held and marked untranslated. CheckTextTranslated, called before Prepare, Execute and
    // opening, then translates again and lets a lasting error surface there.
    UniSQL()->SetTextUntranslated(false);
    try {
        return TCustomDADataSet::SQLTextForParams();
    } catch (const rtl::Exception&) {
        AnsiString text;
        // Any other error stands: it is raised again without the translation.
        UniSQL()->WithTranslationHeld([&] { text = TCustomDADataSet::SQLTextForParams(); });
        UniSQL()->SetTextUntranslated(true);
        return text;
    }
}

AnsiString TCustomUniDataSet::AddWhere(const AnsiString& SQL, const AnsiString& Condition) {
    // Conditions and order fields have connection macros expanded before they are merged in. The
    // readers of WHERE, FROM and ORDER BY take the text as given.
    return daccess::AddWhere(SQL, ExpandedPart(Condition), ParserClass(), true);
}

AnsiString TCustomUniDataSet::GetWhere(const AnsiString& SQL) { return daccess::GetWhere(SQL, ParserClass(), true); }

AnsiString TCustomUniDataSet::GetFromPart(const AnsiString& SQL) { return daccess::GetFrom(SQL, ParserClass(), true); }

// An empty condition removes the WHERE clause.
AnsiString TCustomUniDataSet::DeleteWhere(const AnsiString& SQL) { return daccess::SetWhere(SQL, {}, ParserClass()); }

AnsiString TCustomUniDataSet::SetOrderBy(const AnsiString& SQL, const AnsiString& Fields) {
    return daccess::SetOrderBy(SQL, ExpandedPart(Fields), ParserClass());
}

AnsiString TCustomUniDataSet::GetOrderBy(const AnsiString& SQL) { return daccess::GetOrderBy(SQL, ParserClass()); }

// ---------------------------------------------------------------------------------------------
// Cursors

daccess::TCRCursor* TCustomUniDataSet::GetCursor() const { return FCursor.get(); }

void TCustomUniDataSet::SetCursor(daccess::TCRCursor* Value) {
    auto* cursor = dynamic_cast<TUniCursor*>(Value);
    // Only a TUniCursor or null is accepted; anything else fails an assertion. The base gets the
    // native cursor held inside the wrapper, while FCursor retains the wrapper itself, so
    // GetCursor gives back what was set.
    if (Value && !cursor) rtl::AssertFail(store::SAssertionFailure, UniUnit, __LINE__);
    if (cursor == FCursor.get()) return;
    TCustomDADataSet::SetCursor(cursor ? cursor->NativeCursor() : nullptr);
    FCursor = rtl::TSharedRef<TUniCursor>::Retain(cursor);
}

// ---------------------------------------------------------------------------------------------
// Connection, transactions, errors

daccess::TDATransaction* TCustomUniDataSet::UsedTransaction() const {
    // While a connection is in use, the transaction pinned at BeginConnection is used. A statement
    // therefore stays in the transaction it started in, even if Transaction or the connection's
    // choice changes in the meantime.
    if (FLockTransaction && UsedConnection()) return FLockTransaction;
    return TCustomDADataSet::UsedTransaction();
}

void TCustomUniDataSet::BeginConnection(bool Counted) {
    TCustomDADataSet::BeginConnection(Counted);
    // Lines that changed since they were last applied go out before use. The first connect pins
    // the transaction in use at that moment.
    ApplyLines(true);
    if (!FLockTransaction) FLockTransaction = TCustomDADataSet::UsedTransaction();
}

void TCustomUniDataSet::EndConnection() {
    TCustomDADataSet::EndConnection();
    // A fetch that ends while the dataset opens (FetchAll) ends before the store counts as open;
    // an open that fails releases the pin as it closes.
    if (!Prepared() && !RecordSetOpen() && State() != db::dsOpening) ReleasePin();
}

void TCustomUniDataSet::ReleasePin() { FLockTransaction = nullptr; }

bool TCustomUniDataSet::RecordSetOpen() const { return IRecordSet() && IRecordSet()->Active(); }

// Moving a pinned dataset to another transaction, on a provider that runs several transactions,
// disconnects it so that the next use pins the new one. A dataset that is still prepared or open
// keeps its pin.
void TCustomUniDataSet::SetTransaction(daccess::TDATransaction* Value) {
    daccess::TCustomDAConnection* conn = Connection();
    if (FLockTransaction && Value != FLockTransaction && conn && conn->IsMultipleTransactionsSupported()) {
        Disconnect(true);
        if (!Prepared() && !RecordSetOpen()) ReleasePin();
    }
    TCustomDADataSet::SetTransaction(Value);
}

daccess::TDATransaction* TCustomUniDataSet::ProviderTransaction() const {
    daccess::TDATransaction* tr = UsedUpdateTransaction();
    TUniConnection* conn = UsedUniConnection();
    // A statement bound to the connection's internal Uni transaction is reported through the
    // connection's default transaction instead.
    if (conn && tr && tr == conn->UniInternalTransaction()) return conn->DefaultTransaction();
    return tr;
}

bool TCustomUniDataSet::ProviderInTransaction() {
    daccess::TDATransaction* tr = ProviderTransaction();
    return tr && tr->Active();
}

void TCustomUniDataSet::PSStartTransaction() {
    daccess::TCustomDAConnection* conn = UsedConnection();
    // The provider transaction is started only when both the dataset and its connection use
    // AutoCommit.
    if (!conn || !AutoCommit() || !conn->AutoCommit()) return;
    if (daccess::TDATransaction* tr = ProviderTransaction()) tr->StartTransaction();
}

void TCustomUniDataSet::ClientForgetTransaction(daccess::TDATransaction* Transaction) {
    // Forgetting the pinned transaction also releases the pin, before the base forgets it.
    if (Transaction == FLockTransaction) ReleasePin();
    TCustomDADataSet::ClientForgetTransaction(Transaction);
}

void TCustomUniDataSet::Prepare() {
    // Before preparing, untranslated text is translated again, and a macro change since the native
    // text was built rebuilds that text. Errors from the base then come out as Uni errors. Execute
    // and OpenCursorStep follow the same order.
    UniSQL()->CheckTextTranslated();
    UniSQL()->RefreshMacroVersion();
    ReraiseAsUniError([this] { TCustomDADataSet::Prepare(); });
}

void TCustomUniDataSet::UnPrepare() {
    ReraiseAsUniError([this] { TCustomDADataSet::UnPrepare(); });
}

void TCustomUniDataSet::Execute() {
    UniSQL()->CheckTextTranslated();
    UniSQL()->RefreshMacroVersion();
    ReraiseAsUniError([this] { TCustomDADataSet::Execute(); });
}

void TCustomUniDataSet::OpenCursorStep(bool InfoQuery) {
    UniSQL()->CheckTextTranslated();
    UniSQL()->RefreshMacroVersion();
    ReraiseAsUniError([this, InfoQuery] { TCustomDADataSet::OpenCursorStep(InfoQuery); });
}

void TCustomUniDataSet::PostStep() {
    ReraiseAsUniError([this] { TCustomDADataSet::PostStep(); });
}

void TCustomUniDataSet::DeleteStep() {
    ReraiseAsUniError([this] { TCustomDADataSet::DeleteStep(); });
}

void TCustomUniDataSet::ApplyUpdates() {
    ReraiseAsUniError([this] { TCustomDADataSet::ApplyUpdates(); });
}

void TCustomUniDataSet::AssignTo(rtl::TPersistent* Dest) {
    TCustomDADataSet::AssignTo(Dest);
    if (auto* dest = dynamic_cast<TCustomUniDataSet*>(Dest)) dest->SetSpecificOptions(SpecificOptions());
}

void TCustomUniDataSet::CloseCursorStep() {
    ReraiseAsUniError([this] { TCustomDADataSet::CloseCursorStep(); });
    // After closing, an unprepared dataset drops its pin. A prepared one keeps it for its next
    // run.
    if (!Prepared()) ReleasePin();
}

}  // namespace components
