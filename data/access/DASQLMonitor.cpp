/*
 * Turns the library's activity into traces and hands each trace to a dialog hook, the monitor
 * tool's TDBMonitor client and the OnSQL event. The static entry points are called by connections,
 * datasets, SQL components and transactions. Each looks up the instance registered for a monitor
 * class in a process-wide registry and calls that instance's trace method. A trace method checks
 * activation and its trace flag, builds its text and passes one TTraceOutput to Output, which
 * feeds SendEvent and OnSQL. The start and end of one operation share an event id passed by
 * reference; the short forms keep that id per thread and object. Activation is held back while the
 * component or its owner is streaming, and is applied in Loaded or by the next trace.
 */
#include "data/access/DASQLMonitor.h"

#include <map>
#include <mutex>

#include "data/access/CRConnectionPool.h"
#include "data/access/DBAccess_DataSet.h"
#include "data/access/DBMonitorClient.h"
#include "framework/rtl/SysUtils.h"
#include "framework/rtl/Text.h"

namespace daccess {

// The hooks start empty; every call site in this file checks the std::function before calling it.
TSQLMonitorDialogHook SQLMonitorDialogHook;
std::function<void(TWideStringDynArray& CallStack)> SQLMonitorCallStackHook;
std::function<AnsiString()> SQLMonitorApplicationTitleHook;

namespace {

// Joins a statement's text to its parameter lines in both outputs.
constexpr const char* CRLF = "\r\n";

// Tracing never fails the traced operation: whatever an output or a hook raises is dropped.
template <class F>
void Quietly(F&& Output) noexcept {
    try {
        Output();
    } catch (...) {
        // Dropped: a trace must never fail the operation it traces.
    }
}

// Function-local statics are built on first call, so the lock and the registry exist whatever
// order the static objects of other files are built in.
std::mutex& RegistryLock() {
    static std::mutex lock;
    return lock;
}

// The monitor of each monitor class; the first instance of a class is its monitor.
std::map<const rtl::ClassRef*, TCustomDASQLMonitor*>& Registry() {
    // Keyed by the address of the class reference, so lookups match the exact class only;
    // try_emplace keeps the first instance of each class.
    static std::map<const rtl::ClassRef*, TCustomDASQLMonitor*> registry;
    return registry;
}

// A separate lock from the registry's; in this file neither is taken while the other is held.
std::mutex& ObjectIdLock() {
    static std::mutex lock;
    return lock;
}

// Ids maps an object's address to its id; Last is the last id handed out and only grows, so ids
// start at 1 and a forgotten id is not handed out again.
struct TObjectIds {
    std::map<const void*, int32_t> Ids;
    int32_t Last = 0;
};

TObjectIds& ObjectIds() {
    static TObjectIds ids;
    return ids;
}

// Event ids of started traces for callers that keep none, per thread and object.
std::map<std::pair<const void*, int>, int32_t>& PendingEventIds() {
    // thread_local, so an end finds its start's id only when both are traced on the same thread.
    thread_local std::map<std::pair<const void*, int>, int32_t> pending;
    return pending;
}

// Returns 0 when no start was kept. The entry is erased, so each kept id serves one end.
int32_t TakePendingEventId(const void* Obj, int Kind) {
    auto& pending = PendingEventIds();
    auto it = pending.find({Obj, Kind});
    if (it == pending.end()) return 0;
    int32_t id = it->second;
    pending.erase(it);
    return id;
}

// The short forms keep a start's id here until its end.
template <class F>
void WithPendingEventId(const void* Obj, int Kind, bool Start, F&& Trace) {
    // A start passes 0 in; an end gets the id its start left. Example: SQLExecute(q, …,
    // Start=true) runs TraceSQL with id 0; if the trace leaves 7 there, {q, ET_EXECUTE} maps to 7
    // until the end takes it.
    int32_t id = Start ? 0 : TakePendingEventId(Obj, Kind);
    Trace(id);
    // Stored after the trace even when no monitor traced it, in which case the stored id is 0. A
    // second start for the same object and kind overwrites the first start's id.
    if (Start) PendingEventIds()[{Obj, Kind}] = id;
}

// Values of these types get a length suffix in the type text and quotes in the value text.
bool IsStringType(db::TFieldType t) {
    return t == db::ftString || t == db::ftFixedChar || t == db::ftWideString || t == db::ftFixedWideChar;
}

// Every text sent to the monitor tool goes through this conversion to a wide string.
WideString W(const AnsiString& s) { return rtl::AnsiToWide(s); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Settings

TMonitorOptions MonitorOptionsFromBits(uint32_t Bits) { return TMonitorOptions::FromBits(Bits & 0x1F); }
uint32_t MonitorOptionsToBits(TMonitorOptions Options) { return static_cast<uint32_t>(Options.Bits()); }
// Reading drops the bits that have no enumerator: the mask keeps thirteen low bits for the
// thirteen trace flags, and MonitorOptionsFromBits keeps five for the five options.
TDATraceFlags TraceFlagsFromBits(uint16_t Bits) { return TDATraceFlags::FromBits(Bits & 0x1FFF); }
uint16_t TraceFlagsToBits(TDATraceFlags Flags) { return static_cast<uint16_t>(Flags.Bits()); }

void TDBMonitorOptions::AssignTo(rtl::TPersistent* Dest) {
    // Only the four TCP settings are copied.
    auto* dest = dynamic_cast<TDBMonitorOptions*>(Dest);
    if (!dest) return;
    dest->Host = Host;
    dest->Port = Port;
    dest->ReconnectTimeout = ReconnectTimeout;
    dest->SendTimeout = SendTimeout;
}

// ---------------------------------------------------------------------------------------------
// Object identity

int32_t MonitorObjectId(const rtl::TObject* Obj) {
    // Null gets 0, an id no object receives because ids start at 1.
    if (!Obj) return 0;
    std::lock_guard<std::mutex> guard(ObjectIdLock());
    TObjectIds& ids = ObjectIds();
    // try_emplace inserts a placeholder and reports whether the entry is new, so only a new object
    // draws ++Last. Example: the first object gets 1, the second 2, and asking for the first again
    // returns 1.
    auto [it, added] = ids.Ids.try_emplace(Obj, 0);
    if (added) it->second = ++ids.Last;
    return it->second;
}

// After this, a new object at the same address draws a fresh id.
void ForgetMonitorObject(const rtl::TObject* Obj) {
    std::lock_guard<std::mutex> guard(ObjectIdLock());
    ObjectIds().Ids.erase(Obj);
}

AnsiString MonitorAddressText(const void* Obj) {
    // The pointer goes through uintptr_t to a signed 64-bit value padded to 16 hex digits; for
    // example, address 0x1A2B prints as "0000000000001A2B".
    return rtl::IntToHex(static_cast<int64_t>(reinterpret_cast<uintptr_t>(Obj)), 16);
}

AnsiString MonitorObjectName(const rtl::TObject* Obj) {
    if (!Obj) return {};
    // Only components with a non-empty Name use it; any other object shows as its class name
    // followed by " ($" + address + ")".
    if (auto* c = dynamic_cast<const rtl::TComponent*>(Obj); c && !c->Name().empty()) return c->Name();
    return AnsiString(Obj->ClassName()) + " ($" + MonitorAddressText(Obj) + ")";
}

// ---------------------------------------------------------------------------------------------
// Construction and activation

TCustomDASQLMonitor::TCustomDASQLMonitor(rtl::TComponent* Owner)
    : TComponent(Owner),
      FOptions(MonitorOptionsFromBits(DefaultMonitorOptions)),
      FTraceFlags(TraceFlagsFromBits(DefaultTraceFlags)),
      FDBMonitorOptions(rtl::Create<TDBMonitorOptions>()) {}

TCustomDASQLMonitor::~TCustomDASQLMonitor() = default;

// Registration comes before activation, so the entry points can find the instance once it is
// active. When CanActivateNow refuses, FStreamedActive keeps its default true, and Loaded or the
// first trace activates the monitor.
void TCustomDASQLMonitor::AfterConstruction() {
    TComponent::AfterConstruction();
    RegisterMonitor();
    if (CanActivateNow()) SetActive(true);
}

// Deactivating first stops the outputs while the instance is still set up.
void TCustomDASQLMonitor::BeforeDestruction() {
    if (FActive) ApplyActive(false);
    {
        std::lock_guard<std::mutex> guard(RegistryLock());
        auto it = Registry().find(ClassType());
        // Erased only when this instance is the one recorded: a second instance of the same class
        // was never recorded and must not remove the first.
        if (it != Registry().end() && it->second == this) Registry().erase(it);
    }
    // Drops the ids and free notifications of every object this monitor watched, so no
    // notification reaches it after it is gone.
    for (rtl::TComponent* c : FWatched) {
        ForgetMonitorObject(c);
        RemoveFreeNotification(c);
    }
    FWatched.clear();
    TComponent::BeforeDestruction();
}

void TCustomDASQLMonitor::RegisterMonitor() {
    std::lock_guard<std::mutex> guard(RegistryLock());
    // When the class already has a monitor, this instance stays unrecorded, and the entry points
    // never reach it.
    Registry().try_emplace(ClassType(), this);
}

bool TCustomDASQLMonitor::CanActivateNow() const {
    // At design time, or with no owner, activation may happen at once; otherwise it waits while
    // the owner is reading or loading.
    if (ComponentState().Contains(rtl::csDesigning) || !Owner()) return true;
    const rtl::TComponentState s = Owner()->ComponentState();
    return !s.Contains(rtl::csReading) && !s.Contains(rtl::csLoading);
}

void TCustomDASQLMonitor::Loaded() {
    TComponent::Loaded();
    // Applies an Active value that was set while streaming. Example: AfterConstruction could not
    // activate, so FStreamedActive is true and FActive is false, and the monitor activates here.
    if (FStreamedActive != FActive) ApplyActive(FStreamedActive);
}

void TCustomDASQLMonitor::Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == rtl::opRemove && FWatched.erase(AComponent)) ForgetMonitorObject(AComponent);
}

void TCustomDASQLMonitor::SetActive(bool Value) {
    // Recorded before the early return, so a value set during streaming is applied later by Loaded
    // or Tracing.
    FStreamedActive = Value;
    const rtl::TComponentState s = ComponentState();
    // An unchanged value returns here, so the client is not started twice.
    if (s.Contains(rtl::csReading) || s.Contains(rtl::csLoading) || Value == FActive) return;
    ApplyActive(Value);
}

void TCustomDASQLMonitor::ApplyActive(bool Value) {
    // FActive is set before the outputs start; only the outputs enabled in FOptions are started or
    // stopped.
    FActive = Value;
    if (FOptions.Contains(moSQLMonitor)) {
        if (Value)
            RegisterSQLMonitorClient();
        else
            UnregisterSQLMonitorClient();
    }
    if (FOptions.Contains(moDBMonitor)) {
        if (Value)
            StartDBMonitor();
        else
            StopDBMonitor();
    }
}

void TCustomDASQLMonitor::SetOptions(TMonitorOptions Value) {
    const TMonitorOptions old = FOptions;
    FOptions = Value;
    // While inactive, new options just wait for the next ApplyActive, which reads them then.
    if (!FActive) return;
    // Only an output whose bit changed is switched. Example: going from {moDialog, moDBMonitor} to
    // {moDialog} while active calls StopDBMonitor and nothing else.
    if (old.Contains(moSQLMonitor) != Value.Contains(moSQLMonitor)) {
        if (Value.Contains(moSQLMonitor))
            RegisterSQLMonitorClient();
        else
            UnregisterSQLMonitorClient();
    }
    if (old.Contains(moDBMonitor) != Value.Contains(moDBMonitor)) {
        if (Value.Contains(moDBMonitor))
            StartDBMonitor();
        else
            StopDBMonitor();
    }
}

void TCustomDASQLMonitor::StartDBMonitor() {
    TDBMonitor* m = GetDBMonitor();
    // The process's sender may be connecting for another monitor right now.
    m->SetOptions(W(GetCaption()), FDBMonitorOptions->Host, FDBMonitorOptions->Port,
                  FDBMonitorOptions->ReconnectTimeout, FDBMonitorOptions->SendTimeout,
                  ComponentState().Contains(rtl::csDesigning));
    // Set before SendStartup, so Output can use the client even when the startup is aborted.
    FDBMonitor = m;
    try {
        // EAbort from the startup is dropped so activation still completes; any other exception
        // reaches the caller.
        m->SendStartup();
    } catch (const rtl::EAbort&) {
    }
}

void TCustomDASQLMonitor::StopDBMonitor() {
    TDBMonitor* m = FDBMonitor;
    // Cleared before SendFinish, so Output stops using the client even if the finish throws.
    // Without a started client nothing is sent.
    FDBMonitor = nullptr;
    if (!m) return;
    try {
        m->SendFinish();
    } catch (const rtl::EAbort&) {
    }
}

bool TCustomDASQLMonitor::Tracing(TDATraceFlag Flag) {
    // Covers a monitor whose Active was held back and never applied by Loaded. Example: the owner
    // was loading at AfterConstruction; the first trace after loading ends activates the monitor.
    if (FStreamedActive != FActive) {
        const rtl::TComponentState s = ComponentState();
        if (!s.Contains(rtl::csReading) && !s.Contains(rtl::csLoading)) ApplyActive(FStreamedActive);
    }
    return FActive && FTraceFlags.Contains(Flag);
}

// ---------------------------------------------------------------------------------------------
// The monitor of a class

TCustomDASQLMonitor* TCustomDASQLMonitor::GetMonitor(const rtl::ClassRef& MonitorClass) {
    std::lock_guard<std::mutex> guard(RegistryLock());
    // Exact match only: a monitor of a derived class is not found for its base class.
    auto it = Registry().find(&MonitorClass);
    return it == Registry().end() ? nullptr : it->second;
}

TCustomDASQLMonitor* TCustomDASQLMonitor::MonitorFor(rtl::TComponent* Obj) {
    {
        std::lock_guard<std::mutex> guard(RegistryLock());
        // With no monitor at all, this returns before any dynamic_cast.
        if (Registry().empty()) return nullptr;
    }
    // A transaction names its own monitor; a connection's internal one stays with its connection.
    if (auto* t = dynamic_cast<TDATransaction*>(Obj); t && !t->IsInternal()) return GetMonitor(t->SQLMonitorClass());
    auto* conn = dynamic_cast<TCustomDAConnection*>(Obj);
    if (!conn) conn = dynamic_cast<TCustomDAConnection*>(GetObjectConnection(Obj));
    // An object with no connection, such as a dataset without one, gets the base class's monitor.
    return GetMonitor(conn ? conn->SQLMonitorClass() : TCustomDASQLMonitor::StaticClass());
}

bool TCustomDASQLMonitor::HasMonitor(rtl::TComponent* Obj) {
    // With an object, it depends on the monitor its connection names; without one, any recorded
    // monitor counts.
    if (Obj) return MonitorFor(Obj) != nullptr;
    std::lock_guard<std::mutex> guard(RegistryLock());
    return !Registry().empty();
}

int TCustomDASQLMonitor::GetObjectKind(const rtl::TObject* Obj) {
    // The first matching cast decides the kind, so the order of these checks sets the kind of an
    // object that matches more than one.
    if (dynamic_cast<const TCustomDAConnection*>(Obj)) return OK_CONNECTION;
    if (dynamic_cast<const TDATransaction*>(Obj)) return OK_TRANSACTION;
    if (dynamic_cast<const TCustomDASQL*>(Obj)) return OK_SQL;
    if (dynamic_cast<const TCustomDADataSet*>(Obj)) return OK_DATASET;
    if (dynamic_cast<const TCRConnectionPoolManager*>(Obj)) return OK_POOL_MANAGER;
    return OK_OTHER;
}

rtl::TComponent* TCustomDASQLMonitor::GetObjectConnection(rtl::TComponent* Obj) {
    // A connection itself gets null here; MonitorFor handles that case before calling this.
    if (auto* t = dynamic_cast<TDATransaction*>(Obj)) return t->GetDefaultConnection();
    if (auto* s = dynamic_cast<TCustomDASQL*>(Obj)) return s->Connection();
    if (auto* d = dynamic_cast<TCustomDADataSet*>(Obj)) return d->Connection();
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Texts

AnsiString TCustomDASQLMonitor::GetParamDataType(const db::TParam* Param) {
    AnsiString s = db::FieldTypeName(Param->DataType());
    // Example: a string parameter holding "abc" gets its field type name followed by "[3]".
    if (IsStringType(Param->DataType())) s += "[" + rtl::IntToStr(static_cast<int>(Param->AsString().size())) + "]";
    return s;
}

AnsiString TCustomDASQLMonitor::GetParamParamType(const db::TParam* Param) {
    switch (Param->ParamType()) {
        case db::ptInput: return "IN";
        case db::ptOutput: return "OUT";
        case db::ptInputOutput: return "IN/OUT";
        case db::ptResult: return "RESULT";
        // An unknown direction gives empty text, which GetParamsText then leaves out.
        default: return {};
    }
}

AnsiString TCustomDASQLMonitor::GetParamValue(const db::TParam* Param) {
    // A null value shows as "<NULL>" whatever its type.
    if (Param->IsNull()) return "<NULL>";
    const db::TFieldType t = Param->DataType();
    switch (t) {
        case db::ftDate:
        case db::ftDateTime:
            // A value that is no date (a string put into a date parameter) is shown as it is: the
            // statement may work without the trace, so the trace must not fail it.
            try {
                const rtl::TDateTime value = Param->AsDateTime();
                return t == db::ftDate ? rtl::DateToStr(value) : rtl::DateTimeToStr(value);
            } catch (const rtl::Exception&) {
                return rtl::VarToStr(Param->Value());
            }
        case db::ftBytes:
        // A byte parameter shows its byte count, never its content.
        case db::ftVarBytes: return "<BLOB:" + rtl::IntToStr(static_cast<int>(Param->AsBytes().size())) + ">";
        case db::ftCursor: return "<CURSOR>";
        default: break;
    }
    if (db::IsBlobType(t)) {
        int64_t size = static_cast<int64_t>(Param->AsBytes().size());
        if (auto* p = dynamic_cast<const TDAParam*>(Param))
            if (auto* blob = dynamic_cast<store::TBlob*>(p->GetParamObject())) size = blob->GetSize();
        return "<BLOB:" + rtl::IntToStr(size) + ">";
    }
    // String values are wrapped in single quotes as they are.
    if (IsStringType(t)) return "'" + Param->AsString() + "'";
    return Param->AsString();
}

AnsiString TCustomDASQLMonitor::GetParamsText(const db::TParams* Params) {
    if (!Params) return {};
    AnsiString text;
    // Example: an input parameter id with value 5 gives ":id(<type name>,IN)=5 " plus CRLF;
    // TrimRight later removes the last line's trailing space and CRLF.
    for (int i = 0; i < Params->Count(); ++i) {
        const db::TParam* p = Params->Items(i);
        AnsiString line = ":" + p->Name();
        const AnsiString type = GetParamDataType(p);
        const AnsiString dir = GetParamParamType(p);
        AnsiString inner = type;
        // The comma appears only when a type text comes first.
        if (!dir.empty()) inner += (inner.empty() ? "" : ",") + dir;
        if (!inner.empty()) line += "(" + inner + ")";
        const AnsiString value = GetParamValue(p);
        // An empty value text leaves out the "=" as well.
        if (!value.empty()) line += "=" + value;
        text += line + " " + CRLF;
    }
    return rtl::TrimRight(text);
}

AnsiString TCustomDASQLMonitor::ObjectText(rtl::TComponent* Obj) const {
    // Without moHandled, trace texts carry no object details.
    if (!FOptions.Contains(moHandled) || !Obj) return {};
    AnsiString s = " [" + Obj->Name() + "$" + MonitorAddressText(Obj);
    if (dynamic_cast<TCustomDASQL*>(Obj) || dynamic_cast<TCustomDADataSet*>(Obj)) {
        rtl::TComponent* conn = GetObjectConnection(Obj);
        // A SQL component or dataset without a connection shows an empty name and the address text
        // of a null pointer.
        s += "; " + (conn ? conn->Name() : AnsiString()) + "$" + MonitorAddressText(conn);
    }
    return s + "] ";
}

void TCustomDASQLMonitor::Watch(rtl::TComponent* Obj) {
    // Skips null, the monitor itself, and objects already watched, so each object gets one free
    // notification.
    if (!Obj || Obj == this || !FWatched.insert(Obj).second) return;
    // The free notification lets Notification hear opRemove and drop the object's id.
    FreeNotification(Obj);
}

// ---------------------------------------------------------------------------------------------
// Outputs

void TCustomDASQLMonitor::SendEvent(rtl::TComponent* Obj, const AnsiString& Description, int EventType, bool Start,
                                    int32_t& EventID, const AnsiString& SQL, const db::TParams* Params, bool Failed,
                                    const AnsiString& ErrorText) {
    TMonitorEvent ev;
    ev.EventType = EventType;
    ev.Description = W(Description);
    ev.SQL = W(SQL);
    if (Params)
        for (int i = 0; i < Params->Count(); ++i) {
            const db::TParam* p = Params->Items(i);
            ev.Params.push_back({W(p->Name()), W(GetParamDataType(p)), W(GetParamParamType(p)), W(GetParamValue(p))});
        }
    ev.Failed = Failed;
    ev.ErrorText = W(ErrorText);
    // A start carries the object, its parent connection and the call stack; an end carries only
    // its id and results.
    if (Start) {
        if (Obj) {
            Watch(Obj);
            ev.ObjectID = MonitorObjectId(Obj);
            ev.ObjectName = W(MonitorObjectName(Obj));
            ev.ObjectType = GetObjectKind(Obj);
            ev.ObjectTypeName = W(Obj->ClassName());
            // A destroyed-object event carries no parent.
            if (EventType != ET_OBJECT_DESTROYED)
                if (rtl::TComponent* conn = GetObjectConnection(Obj)) {
                    Watch(conn);
                    ev.ParentID = MonitorObjectId(conn);
                    ev.ParentName = W(MonitorObjectName(conn));
                    ev.ParentType = GetObjectKind(conn);
                    ev.ParentTypeName = W(conn->ClassName());
                }
        }
        if (SQLMonitorCallStackHook) SQLMonitorCallStackHook(ev.CallStack);
        // The caller's id goes in, and whatever SendEventStart leaves in ev.EventID goes back to
        // the caller, so the matching end can quote it.
        ev.EventID = EventID;
        FDBMonitor->SendEventStart(ev);
        EventID = ev.EventID;
    } else {
        ev.EventID = EventID;
        // Rows affected are sent only on the end of an execute, and only for SQL components and
        // datasets.
        if (EventType == ET_EXECUTE) {
            if (auto* s = dynamic_cast<TCustomDASQL*>(Obj))
                ev.RowsAffected = s->RowsAffected();
            else if (auto* d = dynamic_cast<TCustomDADataSet*>(Obj))
                ev.RowsAffected = d->RowsAffected();
        }
        FDBMonitor->SendEventEnd(ev);
    }
}

void TCustomDASQLMonitor::Output(const TTraceOutput& T, int32_t& EventID) {
    // Built once and used by both outputs.
    const AnsiString paramText = T.ForStatement ? GetParamsText(T.Params) : AnsiString();
    // The COM output has no counterpart here; the monitor tool and OnSQL remain.
    if (FOptions.Contains(moDBMonitor) && FDBMonitor) {
        AnsiString description = T.Text;
        // The tool's description always carries the parameters of a statement; OnSQL gets them
        // only with tfParams.
        if (!paramText.empty()) description += CRLF + paramText;
        Quietly([&] {
            SendEvent(T.Obj, description, T.EventType, T.Start, EventID, T.SQL, T.ForStatement ? T.Params : nullptr,
                      T.Failed, T.ErrorText);
        });
    }
    // OnSQL hears only starts, unless the trace asks for both ends.
    if (OnSQL && (T.Start || T.EventOnBothEnds)) {
        AnsiString text = T.OnSQLText ? *T.OnSQLText : T.Text;
        if (T.ForStatement && FTraceFlags.Contains(tfParams) && !paramText.empty()) text += CRLF + paramText;
        Quietly([&] { OnSQL(T.Obj, text, T.Flag); });
    }
}

// ---------------------------------------------------------------------------------------------
// Instance traces

bool TCustomDASQLMonitor::DialogHears(rtl::TComponent* Obj) const {
    // The dialog needs moDialog and an installed hook.
    if (!FOptions.Contains(moDialog) || !SQLMonitorDialogHook) return false;
    // At run time without moCustom, the dialog hears every statement.
    if (!FOptions.Contains(moCustom) && !ComponentState().Contains(rtl::csDesigning)) return true;
    // A component being debugged is shown whatever the monitor's own settings say.
    if (auto* s = dynamic_cast<TCustomDASQL*>(Obj)) return s->Debug();
    if (auto* d = dynamic_cast<TCustomDADataSet*>(Obj)) return d->Debug();
    return false;
}

void TCustomDASQLMonitor::SQLExecuteTrace(rtl::TComponent* Obj, const AnsiString& SQL, const db::TParams* Params,
                                          const AnsiString& Operation, bool Start, int32_t& EventID) {
    if (!Tracing(tfQExecute)) return;
    if (Start && DialogHears(Obj)) {
        // The dialog hears only a start, before the outputs; an empty operation is shown as
        // "Execute".
        Quietly([&] { SQLMonitorDialogHook(Obj, SQL, Operation.empty() ? AnsiString("Execute") : Operation, Params); });
    }
    Output({.Obj = Obj,
            .Text = "SQL Execute" + ObjectText(Obj) + ": " + SQL,
            .Flag = tfQExecute,
            .EventType = ET_EXECUTE,
            .Start = Start,
            .SQL = SQL,
            .Params = Params,
            .ForStatement = true},
           EventID);
}

void TCustomDASQLMonitor::PrepareTrace(rtl::TComponent* Obj, const AnsiString& SQL, const db::TParams* Params,
                                       bool Start, int32_t& EventID, bool Unprepare) {
    if (!Tracing(tfQPrepare)) return;
    // Unprepare shares the tfQPrepare flag but has its own event type.
    const AnsiString word = Unprepare ? "Unprepare" : "Prepare";
    if (Start && DialogHears(Obj)) Quietly([&] { SQLMonitorDialogHook(Obj, SQL, word, Params); });
    // OnSQL gets the shorter text without the object details.
    Output({.Obj = Obj,
            .Text = "SQL " + word + ObjectText(Obj) + ": " + SQL,
            .OnSQLText = word + ": " + SQL,
            .Flag = tfQPrepare,
            .EventType = Unprepare ? ET_UNPREPARE : ET_PREPARE,
            .Start = Start,
            .SQL = SQL,
            .Params = Params,
            .ForStatement = true},
           EventID);
}

namespace {

AnsiString UserAtServer(rtl::TComponent* Obj) {
    auto* conn = dynamic_cast<TCustomDAConnection*>(Obj);
    // Non-connections give empty text; for example, a transaction passed to TCStart gives "Start:
    // " followed by ObjectText.
    return conn ? conn->Username() + "@" + conn->Server() : AnsiString();
}

}  // namespace

void TCustomDASQLMonitor::ConnectTrace(rtl::TComponent* Obj, bool Start, int32_t& EventID, bool Connect) {
    if (!Tracing(tfConnect)) return;
    auto* conn = dynamic_cast<TCustomDAConnection*>(Obj);
    AnsiString sql;
    // For a connect, the event's SQL field carries the username and server on two lines; a
    // disconnect sends none.
    if (conn) sql = "Username=" + conn->Username() + "\r\nServer=" + conn->Server();
    Output({.Obj = Obj,
            .Text = AnsiString(Connect ? "Connect: " : "Disconnect: ") + UserAtServer(Obj) + ObjectText(Obj),
            .Flag = tfConnect,
            .EventType = Connect ? ET_CONNECT : ET_DISCONNECT,
            .Start = Start,
            .SQL = Connect ? sql : AnsiString()},
           EventID);
}

void TCustomDASQLMonitor::TCStart(rtl::TComponent* Obj, bool Start, int32_t& EventID) {
    if (!Tracing(tfTransact)) return;
    Output({.Obj = Obj,
            .Text = "Start: " + UserAtServer(Obj) + ObjectText(Obj),
            .Flag = tfTransact,
            .EventType = ET_TRANSACTION_START,
            .Start = Start},
           EventID);
}

void TCustomDASQLMonitor::TCCommit(rtl::TComponent* Obj, bool Start, int32_t& EventID) {
    if (!Tracing(tfTransact)) return;
    Output({.Obj = Obj,
            .Text = "Commit: " + UserAtServer(Obj) + ObjectText(Obj),
            .Flag = tfTransact,
            .EventType = ET_COMMIT,
            .Start = Start},
           EventID);
}

void TCustomDASQLMonitor::TCRollback(rtl::TComponent* Obj, bool Start, int32_t& EventID) {
    if (!Tracing(tfTransact)) return;
    Output({.Obj = Obj,
            .Text = "Rollback: " + UserAtServer(Obj) + ObjectText(Obj),
            .Flag = tfTransact,
            .EventType = ET_ROLLBACK,
            .Start = Start},
           EventID);
}

void TCustomDASQLMonitor::RetainingTrace(rtl::TComponent* Obj, bool Start, int32_t& EventID, bool Commit) {
    if (!Tracing(tfTransact)) return;
    // Retaining commits and rollbacks share the plain commit and rollback event types and differ
    // only in their text.
    Output({.Obj = Obj,
            .Text = AnsiString(Commit ? "CommitRetaining: " : "RollbackRetaining: ") + ObjectText(Obj),
            .Flag = tfTransact,
            .EventType = Commit ? ET_COMMIT : ET_ROLLBACK,
            .Start = Start},
           EventID);
}

void TCustomDASQLMonitor::SavepointTrace(rtl::TComponent* Obj, const AnsiString& Text, bool Start, int32_t& EventID) {
    if (!Tracing(tfTransact)) return;
    // Savepoint traces reach OnSQL at both start and end.
    Output({.Obj = Obj,
            .Text = Text + " " + ObjectText(Obj),
            .Flag = tfTransact,
            .EventType = ET_SAVEPOINT,
            .Start = Start,
            .EventOnBothEnds = true},
           EventID);
}

void TCustomDASQLMonitor::ErrorTrace(const AnsiString& Message) {
    if (!Tracing(tfError)) return;
    // The monitor tool hears an error as an end that failed; OnSQL hears it whenever it comes.
    int32_t id = 0;
    // The monitor itself is the event's object, and the trace is an end with id 0; EventOnBothEnds
    // lets OnSQL hear it even though it is not a start.
    Output({.Obj = this,
            .Text = "Error: " + Message,
            .Flag = tfError,
            .EventType = ET_ERROR,
            .Start = false,
            .EventOnBothEnds = true,
            .Failed = true,
            .ErrorText = Message},
           id);
}

void TCustomDASQLMonitor::ObjectDestroyedTrace(rtl::TComponent* Obj) {
    // When the flag is not traced, this returns here; the id is then dropped by Notification if
    // the object was watched.
    if (!Tracing(tfObjDestroy)) return;
    const AnsiString text = "Object destroyed: " + MonitorObjectName(Obj);
    int32_t id = 0;
    // A start and its end are sent back to back with one id, so the tool receives a complete
    // event.
    for (bool start : {true, false})
        Output({.Obj = Obj, .Text = text, .Flag = tfObjDestroy, .EventType = ET_OBJECT_DESTROYED, .Start = start}, id);
    if (FWatched.erase(Obj)) RemoveFreeNotification(Obj);
    // Forgetting the id means a later object at the same address draws a new one.
    ForgetMonitorObject(Obj);
}

// ---------------------------------------------------------------------------------------------
// Class-level entry points

void TCustomDASQLMonitor::TraceSQL(rtl::TComponent* Obj, const AnsiString& SQL, bool Start, int32_t& EventID,
                                   const AnsiString& Operation, const db::TParams* Params) {
    // Without a monitor, the dialog hook still hears starts, so a statement can be shown with no
    // monitor present.
    if (TCustomDASQLMonitor* m = MonitorFor(Obj))
        m->SQLExecuteTrace(Obj, SQL, Params, Operation, Start, EventID);
    else if (Start && SQLMonitorDialogHook) {
        Quietly([&] { SQLMonitorDialogHook(Obj, SQL, Operation.empty() ? AnsiString("Execute") : Operation, Params); });
    }
}

void TCustomDASQLMonitor::TracePrepare(rtl::TComponent* Obj, const AnsiString& SQL, bool Start, int32_t& EventID,
                                       const db::TParams* Params) {
    // Trailing whitespace is trimmed from the SQL before both paths.
    const AnsiString sql = rtl::TrimRight(SQL);
    if (TCustomDASQLMonitor* m = MonitorFor(Obj))
        m->PrepareTrace(Obj, sql, Params, Start, EventID, false);
    else if (Start && SQLMonitorDialogHook) {
        Quietly([&] { SQLMonitorDialogHook(Obj, sql, "Prepare", Params); });
    }
}

void TCustomDASQLMonitor::TraceUnprepare(rtl::TComponent* Obj, const AnsiString& SQL, bool Start, int32_t& EventID,
                                         const db::TParams* Params) {
    const AnsiString sql = rtl::TrimRight(SQL);
    if (TCustomDASQLMonitor* m = MonitorFor(Obj))
        m->PrepareTrace(Obj, sql, Params, Start, EventID, true);
    else if (Start && SQLMonitorDialogHook) {
        Quietly([&] { SQLMonitorDialogHook(Obj, sql, "Unprepare", Params); });
    }
}

void TCustomDASQLMonitor::TraceConnect(rtl::TComponent* Connection, bool Start, int32_t& EventID) {
    // Without a monitor for the connection, nothing is traced.
    if (TCustomDASQLMonitor* m = MonitorFor(Connection)) m->ConnectTrace(Connection, Start, EventID, true);
}

void TCustomDASQLMonitor::TraceDisconnect(rtl::TComponent* Connection, bool Start, int32_t& EventID) {
    if (TCustomDASQLMonitor* m = MonitorFor(Connection)) m->ConnectTrace(Connection, Start, EventID, false);
}

void TCustomDASQLMonitor::ClassTCStart(rtl::TComponent* Obj, bool Start, int32_t& EventID) {
    // The transaction entry points below all resolve the monitor through MonitorFor, so a
    // non-internal transaction uses its own monitor class.
    if (TCustomDASQLMonitor* m = MonitorFor(Obj)) m->TCStart(Obj, Start, EventID);
}

void TCustomDASQLMonitor::ClassTCCommit(rtl::TComponent* Obj, bool Start, int32_t& EventID) {
    if (TCustomDASQLMonitor* m = MonitorFor(Obj)) m->TCCommit(Obj, Start, EventID);
}

void TCustomDASQLMonitor::ClassTCRollback(rtl::TComponent* Obj, bool Start, int32_t& EventID) {
    if (TCustomDASQLMonitor* m = MonitorFor(Obj)) m->TCRollback(Obj, Start, EventID);
}

void TCustomDASQLMonitor::TraceSavepoint(rtl::TComponent* Transaction, const AnsiString& Name, bool Start,
                                         int32_t& EventID) {
    // The operation word and the savepoint name together make the trace text.
    if (TCustomDASQLMonitor* m = MonitorFor(Transaction))
        m->SavepointTrace(Transaction, "Savepoint " + Name, Start, EventID);
}

void TCustomDASQLMonitor::TraceRollbackToSavepoint(rtl::TComponent* Transaction, const AnsiString& Name, bool Start,
                                                   int32_t& EventID) {
    if (TCustomDASQLMonitor* m = MonitorFor(Transaction))
        m->SavepointTrace(Transaction, "Rollback to savepoint " + Name, Start, EventID);
}

void TCustomDASQLMonitor::TraceReleaseSavepoint(rtl::TComponent* Transaction, const AnsiString& Name, bool Start,
                                                int32_t& EventID) {
    if (TCustomDASQLMonitor* m = MonitorFor(Transaction))
        m->SavepointTrace(Transaction, "Release savepoint " + Name, Start, EventID);
}

void TCustomDASQLMonitor::TraceCommitRetaining(rtl::TComponent* Transaction, bool Start, int32_t& EventID) {
    // Commit and rollback variants differ only in the flag passed on.
    if (TCustomDASQLMonitor* m = MonitorFor(Transaction)) m->RetainingTrace(Transaction, Start, EventID, true);
}

void TCustomDASQLMonitor::TraceRollbackRetaining(rtl::TComponent* Transaction, bool Start, int32_t& EventID) {
    if (TCustomDASQLMonitor* m = MonitorFor(Transaction)) m->RetainingTrace(Transaction, Start, EventID, false);
}

void TCustomDASQLMonitor::TraceError(const rtl::Exception& E, rtl::TComponent* Obj) {
    // With an object, only that object's monitor hears the error; the function returns even when
    // there is none.
    if (Obj) {
        if (TCustomDASQLMonitor* m = MonitorFor(Obj)) m->ErrorTrace(E.Message());
        return;
    }
    std::vector<TCustomDASQLMonitor*> monitors;
    {
        std::lock_guard<std::mutex> guard(RegistryLock());
        // The monitors are copied under the lock and called after it is released. ErrorTrace can
        // run OnSQL handlers, and a handler that creates or frees a monitor would otherwise block
        // on this non-recursive mutex.
        for (auto& [cls, m] : Registry()) monitors.push_back(m);
    }
    for (TCustomDASQLMonitor* m : monitors) m->ErrorTrace(E.Message());
}

void TCustomDASQLMonitor::TraceObjectDestroyed(rtl::TComponent* Obj) {
    // Without a monitor the object's id is kept until a watching monitor's Notification drops it.
    if (TCustomDASQLMonitor* m = MonitorFor(Obj)) m->ObjectDestroyedTrace(Obj);
}

// ---------------------------------------------------------------------------------------------
// Short forms
//
// A statement goes on only when its own connection's monitor class has a monitor or it is being
// debugged: a monitor of another class must not hand the dialog every statement.

void TCustomDASQLMonitor::SQLPrepare(rtl::TComponent* Obj, const AnsiString& SQL, const db::TParams* Params, bool Start,
                                     bool Debug) {
    // Debug lets a statement through to the dialog hook even when its connection's monitor class
    // has no monitor.
    if (!Debug && !HasMonitor(Obj)) return;
    // The event-kind key keeps a prepare's id apart from an execute's on the same object.
    WithPendingEventId(Obj, ET_PREPARE, Start, [&](int32_t& id) { TracePrepare(Obj, SQL, Start, id, Params); });
}

void TCustomDASQLMonitor::SQLUnprepare(rtl::TComponent* Obj, const AnsiString& SQL, const db::TParams* Params,
                                       bool Start, bool Debug) {
    if (!Debug && !HasMonitor(Obj)) return;
    WithPendingEventId(Obj, ET_UNPREPARE, Start, [&](int32_t& id) { TraceUnprepare(Obj, SQL, Start, id, Params); });
}

void TCustomDASQLMonitor::SQLExecute(rtl::TComponent* Obj, const AnsiString& SQL, const db::TParams* Params,
                                     const AnsiString& Operation, bool Start, bool Debug) {
    if (!Debug && !HasMonitor(Obj)) return;
    // The execute's start and end pair up through the pending id of {Obj, ET_EXECUTE}.
    WithPendingEventId(Obj, ET_EXECUTE, Start, [&](int32_t& id) { TraceSQL(Obj, SQL, Start, id, Operation, Params); });
}

void TCustomDASQLMonitor::DBConnect(rtl::TComponent* Obj, bool Start) {
    // Checks for any monitor only; TraceConnect still picks the one the connection names.
    if (!HasMonitor()) return;
    WithPendingEventId(Obj, ET_CONNECT, Start, [&](int32_t& id) { TraceConnect(Obj, Start, id); });
}

void TCustomDASQLMonitor::DBDisconnect(rtl::TComponent* Obj, bool Start) {
    if (!HasMonitor()) return;
    WithPendingEventId(Obj, ET_DISCONNECT, Start, [&](int32_t& id) { TraceDisconnect(Obj, Start, id); });
}

// Any recorded monitor lets the error through to TraceError.
void TCustomDASQLMonitor::DBError(rtl::TComponent* Obj, const AnsiString& Message) {
    if (!HasMonitor()) return;
    // The message is wrapped as an exception; with a null Obj, every monitor hears it.
    TraceError(rtl::Exception(Message), Obj);
}

}  // namespace daccess
