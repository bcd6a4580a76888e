// The universal SQL command: option lines, connection macros, provider errors wrapped, and a
// parameter model in which one named parameter may stand behind several provider descriptors.
#include "data/components/Uni.h"
#include "data/components/UniConsts.h"
#include "data/store/CRParser.h"
#include "framework/rtl/Ownership.h"
#include "framework/rtl/Text.h"

namespace components {

using daccess::TDAParam;
using daccess::TDAParams;

namespace {

TUniProvider* ProviderOf(const daccess::TCustomDAConnection* Connection) {
    // Gives null for a connection that is not a TUniConnection, or one with no registered
    // provider.
    auto* conn = dynamic_cast<const TUniConnection*>(Connection);
    return conn ? conn->ProviderIfAny() : nullptr;
}

// Copies of the parameters, so that values survive a rebuild of the collection.
rtl::TOwnedPtr<TDAParams> CopyParams(const TDAParams* Params) {
    rtl::TOwnedPtr<TDAParams> copy(rtl::Create<TDAParams>());
    // Each new item is assigned from the matching original, so both values and settings are
    // copied.
    for (int i = 0; i < Params->Count(); ++i) static_cast<TDAParam*>(copy->Add())->Assign(Params->Items(i));
    return copy;
}

// The statement's option lines, and the provider command they last reached.
class TUniSQLSpecificOptions : public TSpecificOptionsHolder {
public:
    using TSpecificOptionsHolder::TSpecificOptionsHolder;
    // ApplyLinesToCommand compares the command and its class against these to tell when a new
    // provider command has arrived.
    const daccess::TCRCommand* Command = nullptr;
    const rtl::ClassRef* CommandClass = nullptr;
};

}  // namespace

TUniSQL::TUniSQL(rtl::TComponent* Owner) : TCustomDASQL(Owner) {}

void TUniSQL::AfterConstruction() {
    // This holder looks up the provider through this statement's own connection, and raises
    // SConnectionNotDefined without one. AutoCommit is turned on after the base construction.
    FSpecificOptions.reset(rtl::Create<TUniSQLSpecificOptions>([this]() -> TUniProvider* {
        TUniConnection* conn = UsedUniConnection();
        if (!conn) db::DatabaseError(SConnectionNotDefined);
        return conn->GetProvider();
    }));
    TCustomDASQL::AfterConstruction();
    SetAutoCommit(true);
}

void TUniSQL::BeforeDestruction() {
    // FDestroying stops ClearDescriptorMap from touching the map during teardown. The destructor
    // clears the map once, itself.
    FDestroying = true;
    TCustomDASQL::BeforeDestruction();
}

TUniSQL::~TUniSQL() {
    FDestroying = true;
    FParamsMap.clear();
}

daccess::TDAParams* TUniSQL::CreateParams() {
    TUniParams* params = rtl::Create<TUniParams>(this);
    // The parameter collection is given a back-pointer to this statement.
    params->SetUniSQL(this);
    return params;
}

TUniConnection* TUniSQL::UsedUniConnection() const { return dynamic_cast<TUniConnection*>(UsedConnection()); }

TUniProvider* TUniSQL::ProviderOrNull() const { return ProviderOf(UsedConnection()); }

void TUniSQL::ClearDescriptorMap() {
    if (!FDestroying) FParamsMap.clear();
}

// ---------------------------------------------------------------------------------------------
// Text

AnsiString TUniSQL::GetFinalSQL() {
    AnsiString text = TCustomDASQL::GetFinalSQL();
    // Macros are expanded only while Uni SQL is enabled (PrepareStoredProc turns it off) and
    // translation is not held.
    if (FEnableUniSQL && !FTranslationHeld)
        if (TUniConnection* conn = UsedUniConnection()) conn->ExpandMacros(text);
    return text;
}

void TUniSQL::RefreshMacroVersion() {
    TUniConnection* conn = UsedUniConnection();
    // Returns at once when there is no Uni connection or this statement already has the current
    // macro version. Otherwise the native text is rebuilt.
    if (!conn || FMacroVersion == conn->MacroVersion()) return;
    // The text given anew may hold the parameters in another order: they are found by name again.
    ClearDescriptorMap();
    if (FDataSet) {
        // A prepared query would run the statement it was prepared with, not its new text.
        const bool reprepare = FDataSet->Prepared() && !FDataSet->Active();
        if (reprepare) FDataSet->UnPrepare();
        // The version is stored before the text is rebuilt, so the dataset Prepare that follows,
        // which calls RefreshMacroVersion, does not rebuild it a second time.
        FMacroVersion = conn->MacroVersion();
        if (ICommand()) SetNativeSQL();
        if (reprepare) FDataSet->Prepare();
        return;
    }
    daccess::TCRCommand* cmd = ICommand();
    // A prepared statement is prepared again for its new text.
    const bool reprepare = cmd && cmd->GetPrepared();
    if (reprepare) cmd->Unprepare();
    if (cmd) SetNativeSQL();
    if (reprepare) {
        try {
            ReraiseAsUniError([cmd] { cmd->Prepare(); });
        } catch (...) {
            // No longer prepared: the connect the preparation held goes with it.
            FMacroVersion = conn->MacroVersion();
            EndConnection();
            throw;
        }
    }
    FMacroVersion = conn->MacroVersion();
}

void TUniSQL::SQLChanged() {
    ClearDescriptorMap();
    // Every text change drops the descriptor map and records the FKeepParams value in force at
    // that moment in FParamsKept.
    FParamsKept = FKeepParams;
    if (!FDataSet && !ProviderOrNull()) {
        // No provider command can hold the text yet: the parameters come from the generic lexer
        // (a designer shows them whatever ParamCheck says).
        if ((ParamCheck() || ComponentState().Contains(rtl::csDesigning)) && !FKeepParams)
            ScanParams(GetFinalSQL(), Params());
        return;
    }
    FTextUntranslated = false;
    // A standalone statement translates at once, so a bad macro is caught here. A dataset's text
    // is checked through the dataset's own path instead.
    if (!FDataSet) {
        try {
            (void)GetFinalSQL();
        } catch (const rtl::Exception&) {
            // Reported when the statement is prepared or run; until then the command must not keep
            // the previous statement, or running this one would run that one.
            FTextUntranslated = true;
            if (daccess::TCRCommand* cmd = ICommand()) cmd->SetSQL({});
            return;
        }
    }
    TCustomDASQL::SQLChanged();
    // The statement now matches the current macros, so the version is stored.
    if (TUniConnection* conn = UsedUniConnection()) FMacroVersion = conn->MacroVersion();
}

void TUniSQL::CheckTextTranslated() {
    // Does nothing unless the text was marked untranslated. Translating again raises if the error
    // still stands. Otherwise the text is rebuilt, and for a dataset only while it is inactive.
    if (!FTextUntranslated) return;
    if (FDataSet) {
        (void)FDataSet->GetFinalSQL();
        FTextUntranslated = false;
        if (FDataSet->State() == db::dsInactive) SQLChanged();
        return;
    }
    (void)GetFinalSQL();
    SQLChanged();
}

void TUniSQL::WithTranslationHeld(const std::function<void()>& Action) {
    const bool was = FTranslationHeld;
    FTranslationHeld = true;
    // The previous value is restored even on a throw, so nested holds unwind in order.
    rtl::TryFinally(Action, [&] { FTranslationHeld = was; });
}

void TUniSQL::ScanParams(const AnsiString& Text, TDAParams* Params) {
    // With a provider, the base scans the text. Without one, the generic lexer's names are used,
    // and each parameter whose name stays keeps its old value and settings. For example, ":a, :b"
    // over old parameters a=1 and c=2 gives a=1 and a new, empty b.
    if (ProviderOrNull()) {
        TCustomDASQL::ScanParams(Text, Params);
        return;
    }
    rtl::TOwnedPtr<TDAParams> scanned(rtl::Create<TDAParams>());
    ParseSQLParams(Text, scanned.get());
    rtl::TOwnedPtr<TDAParams> old = CopyParams(Params);
    Params->BeginUpdate();
    rtl::TryFinally(
        [&] {
            Params->Clear();
            for (int i = 0; i < scanned->Count(); ++i) {
                const AnsiString name = scanned->Items(i)->Name();
                auto* p = static_cast<TDAParam*>(Params->Add());
                if (TDAParam* prev = old->FindParam(name)) p->Assign(prev);
                p->SetName(name);
            }
        },
        [&] { Params->EndUpdate(); });
}

void TUniSQL::ParseSQLParams(const AnsiString& SQL, TDAParams* Params) {
    rtl::TOwnedPtr<store::TParser> parser(store::TSQLParser::StaticClass().Create(SQL));
    parser->SetSkipBlanks(false);
    parser->SetSkipComments(true);
    parser->SetKeepStringQuotes(true);
    // A keyword used as a name keeps the letters it was written with.
    parser->SetUpperCaseKeywords(false);
    Params->BeginUpdate();
    rtl::TryFinally(
        [&] {
            Params->Clear();
            AnsiString lexem;
            // A ":" found outside a string starts a parameter name. Each name is added once, in
            // the order it is first seen.
            for (int code = parser->GetNext(lexem); code != store::lcEnd; code = parser->GetNext(lexem)) {
                if (code == store::lcString || lexem != ":") continue;
                AnsiString name;
                int nameCode = parser->GetNext(name);
                if (nameCode == store::lcEnd) break;
                // ":@x" gives the name "@x", because the "@" and the token after it are joined.
                if (name == "@") {
                    AnsiString rest;
                    nameCode = parser->GetNext(rest);
                    if (nameCode == store::lcEnd) break;
                    name += rest;
                }
                // A keyword written where a name belongs still counts as a name when its first
                // letter is alphabetic.
                const bool keyword = nameCode > 0 && !name.empty() && parser->IsAlpha(name.front());
                if (nameCode != store::lcIdent && nameCode != store::lcNumber && !keyword) continue;
                // A quoted name loses its quotes, so ":\"x y\"" names the parameter x y.
                if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
                    name = name.substr(1, name.size() - 2);
                if (Params->FindParam(name)) continue;
                auto* p = static_cast<TDAParam*>(Params->Add());
                p->SetName(name);
                p->SetParamType(db::ptUnknown);
            }
        },
        [&] { Params->EndUpdate(); });
}

// ---------------------------------------------------------------------------------------------
// Parameters and descriptors

void TUniSQL::CreateParamsFromCommand() {
    daccess::TCRCommand* cmd = ICommand();
    if (!cmd) return;
    TUniParams* params = Params();
    rtl::TOwnedPtr<TDAParams> old = CopyParams(params);
    FCreatingParams = true;
    params->BeginUpdate();
    rtl::TryFinally(
        [&] {
            params->Clear();
            FParamsMap.clear();
            for (int i = 0; i < cmd->ParamCount(); ++i) {
                daccess::TParamDesc* desc = cmd->Params(i);
                const AnsiString& name = desc->GetName();
                // Unnamed placeholders are distinct parameters each.
                TUniParam* p = name.empty() ? nullptr : params->FindParam(name);
                if (!p) {
                    p = static_cast<TUniParam*>(params->Add());
                    // A parameter that existed before the rebuild keeps its value and settings. A
                    // new one takes its type and size from the descriptor.
                    if (TDAParam* prev = name.empty() ? nullptr : old->FindParam(name))
                        p->Assign(prev);
                    else
                        daccess::ReadParamDesc(*p, *desc, GetFieldTypeMapClass());
                }
                FParamsMap.push_back(p);
            }
        },
        [&] {
            params->EndUpdate();
            FCreatingParams = false;
        });
}

void TUniSQL::WriteParams(bool WithValues) {
    daccess::TCRCommand* cmd = ICommand();
    if (!cmd) return;
    TUniParams* params = Params();
    const bool changedByUser = params->ParamsChangeType() == daccess::pbByName;
    // When parameters are kept or ParamCheck is off, the base writer is used, unless the user
    // changed parameters by name.
    if ((!ParamCheck() || FKeepParams || FParamsKept) && !changedByUser) {
        TCustomDASQL::WriteParams(WithValues);
        return;
    }
    daccess::TParamDescOptions options;
    if (daccess::TCustomDAConnection* conn = UsedConnection()) {
        options.ConvertEOL = conn->ConvertEOL();
        Variant size;
        if (daccess::TryGetProp(conn->IConnection(), daccess::pidStringParamSize, size))
            options.DefaultSize = size.AsInteger();
    }
    if (TUniProvider* prov = ProviderOrNull()) options.InOutParamSupported = prov->IsOutParamsSupported();
    const store::TFieldTypeMap& map = GetFieldTypeMapClass();
    // An empty map is filled here by name lookup, one entry per descriptor, so later writes and
    // ReadOutParams work by position. A name with no parameter leaves a null entry, and that
    // descriptor is skipped.
    const bool mapped = !FParamsMap.empty();
    for (int i = 0; i < cmd->ParamCount(); ++i) {
        daccess::TParamDesc* desc = cmd->Params(i);
        TUniParam* p = nullptr;
        if (mapped)
            p = i < static_cast<int>(FParamsMap.size()) ? FParamsMap[i] : nullptr;
        else {
            p = params->FindParam(desc->GetName());
            FParamsMap.push_back(p);
        }
        if (!p) continue;
        daccess::WriteParamDesc(*p, *desc, map, options);
        if (WithValues) daccess::WriteParamValue(*p, *desc, options);
    }
    if (!changedByUser) {
        params->SetParamsChangeType(daccess::pbByNumber);
        return;
    }
    // After a change by name, the map is dropped unless descriptor and parameter names line up one
    // to one in the same order. The base writer then runs as well.
    bool samePositions = cmd->ParamCount() == params->Count();
    for (int i = 0; samePositions && i < params->Count(); ++i)
        samePositions = cmd->Params(i)->GetName() == params->Items(i)->Name();
    if (!samePositions) FParamsMap.clear();
    TCustomDASQL::WriteParams(WithValues);
}

void TUniSQL::ReadOutParams() {
    if (!ParamCheck() || FKeepParams || FParamsKept) {
        TCustomDASQL::ReadOutParams();
        return;
    }
    daccess::TCRCommand* cmd = ICommand();
    if (!cmd) return;
    Variant has;
    // Out values are read only when the command reports that it has them. The flag is cleared at
    // the end, so a second call reads nothing.
    if (!daccess::TryGetProp(cmd, daccess::pidHasOutValues, has) || !has.AsBoolean()) return;
    TUniProvider* prov = ProviderOrNull();
    const bool outSupported = prov && prov->IsOutParamsSupported();
    const bool convertEOL = UsedConnection() && UsedConnection()->ConvertEOL();
    for (int i = 0; i < cmd->ParamCount(); ++i) {
        daccess::TParamDesc* desc = cmd->Params(i);
        TUniParam* p = i < static_cast<int>(FParamsMap.size()) ? FParamsMap[i] : Params()->FindParam(desc->GetName());
        if (!p || p->ParamType() == db::ptInput) continue;
        // Input parameters are skipped. Parameters of unknown direction are read only when the
        // provider supports out parameters.
        if (outSupported || p->ParamType() != db::ptUnknown) daccess::ReadParamValue(*p, *desc, convertEOL);
    }
    cmd->SetProp(daccess::pidHasOutValues, false);
}

daccess::TDAParam* TUniSQL::FindResultParam() {
    TUniParams* params = Params();
    // Finds the last parameter with the result type. One with no data type is given integer.
    for (int i = params->Count() - 1; i >= 0; --i) {
        TUniParam* p = params->Items(i);
        if (p->ParamType() != db::ptResult) continue;
        if (p->DataType() == db::ftUnknown) p->SetDataType(db::ftInteger);
        return p;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Connection and execution

daccess::TDATransaction* TUniSQL::UsedTransaction() const {
    if (FLockTransaction && UsedConnection()) return FLockTransaction;
    return TCustomDASQL::UsedTransaction();
}

void TUniSQL::ApplyLinesToCommand() {
    // A dataset's own statement takes the dataset's lines instead.
    if (FDataSet) return;
    daccess::TCRCommand* cmd = ICommand();
    TUniProvider* prov = ProviderOrNull();
    if (!cmd || !prov) return;
    auto* lines = static_cast<TUniSQLSpecificOptions*>(FSpecificOptions.get());
    // A command is replaced only by one of another class, so the class tells a new command even
    // where it took the place of the old one in memory.
    const bool installed = cmd != lines->Command || cmd->ClassType() != lines->CommandClass;
    if (!installed && !lines->IsModified()) return;
    // Command is null while the lines are being set, so if a line fails the command still counts
    // as new, and the next call tries again.
    lines->Command = nullptr;
    prov->SetObjectProps(cmd, SpecificOptions());
    lines->Command = cmd;
    lines->CommandClass = cmd->ClassType();
    lines->SetIsModified(false);
}

void TUniSQL::BeginConnection(bool Counted) {
    TCustomDASQL::BeginConnection(Counted);
    // A command made since the last statement takes the lines; one that has them takes them
    // again only after they changed.
    ApplyLinesToCommand();
    // The first connect pins the transaction in use at that moment. UsedTransaction keeps
    // returning it while a connection is in use.
    if (!FLockTransaction) FLockTransaction = TCustomDASQL::UsedTransaction();
}

void TUniSQL::EndConnection() {
    TCustomDASQL::EndConnection();
    // A prepared statement keeps its pin between runs.
    if (!Prepared()) FLockTransaction = nullptr;
}

void TUniSQL::ClientForgetTransaction(daccess::TDATransaction* Transaction) {
    if (Transaction == FLockTransaction) FLockTransaction = nullptr;
    TCustomDASQL::ClientForgetTransaction(Transaction);
}

void TUniSQL::PrepareStoredProc(const AnsiString& Name, bool NeedDescribe, bool IsQuery) {
    const bool kept = FParamsKept;
    // Without a describe step, parameters are kept as given during the base call. FParamsKept gets
    // its previous value back afterwards, even on a throw.
    if (!NeedDescribe) FParamsKept = true;
    rtl::TryFinally([&] { TCustomDASQL::PrepareStoredProc(Name, NeedDescribe, IsQuery); }, [&] { FParamsKept = kept; });
    // The call is the provider's own text already.
    FEnableUniSQL = false;
}

bool TUniSQL::NeedRecreateProcCall() const {
    TUniProvider* prov = ProviderOrNull();
    return prov && prov->NeedRecreateProcCall();
}

const store::TFieldTypeMap& TUniSQL::GetFieldTypeMapClass() const {
    if (TUniProvider* prov = ProviderOrNull()) return prov->GetFieldTypeMapClass();
    return TCustomDASQL::GetFieldTypeMapClass();
}

bool TUniSQL::IsInOutParamSupported() const {
    TUniProvider* prov = ProviderOrNull();
    return prov ? prov->IsOutParamsSupported() : TCustomDASQL::IsInOutParamSupported();
}

void TUniSQL::AssignTo(rtl::TPersistent* Dest) {
    TCustomDASQL::AssignTo(Dest);
    auto* dest = dynamic_cast<TUniSQL*>(Dest);
    // Assigning to itself returns early, because clearing the destination's lines would also wipe
    // the source's. The lines are copied without a prefix check.
    if (!dest || dest == this) return;
    TSpecificOptionsList* lines = dest->SpecificOptions();
    lines->Clear();
    for (int i = 0; i < SpecificOptions()->Count(); ++i) lines->Add(SpecificOptions()->Strings(i));
}

void TUniSQL::Prepare() {
    // Untranslated text and stale macros are handled before preparing. Errors from the base come
    // out as Uni errors.
    CheckTextTranslated();
    RefreshMacroVersion();
    ReraiseAsUniError([this] { TCustomDASQL::Prepare(); });
}

void TUniSQL::UnPrepare() {
    ReraiseAsUniError([this] { TCustomDASQL::UnPrepare(); });
}

void TUniSQL::ExecuteIters(int Iters) {
    // The same order as Prepare: translate again, refresh for macros, then run the given number of
    // iterations with errors wrapped.
    CheckTextTranslated();
    RefreshMacroVersion();
    ReraiseAsUniError([this, Iters] { TCustomDASQL::ExecuteIters(Iters); });
}

}  // namespace components
