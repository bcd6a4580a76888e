/*
 * Tests the SQL monitor component: the texts it builds for parameters and objects, its defaults,
 * which monitor a class lookup returns, the traces a connection, statement and dataset hand to
 * OnSQL, the dialog hook under moDialog and moCustom, and the events the monitor tool receives
 * over loopback. MonitorTest builds its monitor while the owner loads, names the connection and
 * its user and server, records every OnSQL call with its flag in Traces and then activates the
 * monitor. Texts filters those records by flag. TearDown frees the monitor's owner before the base
 * fixture's teardown runs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "data/access/DASQLMonitor.h"
#include "data/access/DBMonitorClient.h"
#include "framework/rtl/Clock.h"
#include "framework/rtl/Streams.h"
#include "framework/rtl/SysUtils.h"
#include "lite_dataset_fixture.h"
#include "loopback_server.h"

using namespace daccess;
using litedataset::LiteDataSetFixture;

namespace {

// With the length capped at the prefix's size, a prefix longer than s compares unequal, so the
// result is false rather than an error.
bool StartsWith(const AnsiString& s, const AnsiString& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// A monitor that has not activated: its owner is being loaded.
struct TInactiveMonitor {
    // The loading flag is on only while the monitor is created, so creation does not switch it on;
    // Active stays false until someone sets it.
    TInactiveMonitor() : Owner(rtl::Create<rtl::TComponent>(nullptr)) {
        Owner->SetComponentStateFlag(rtl::csLoading, true);
        Monitor = rtl::Create<TCustomDASQLMonitor>(Owner.get());
        Owner->SetComponentStateFlag(rtl::csLoading, false);
    }
    // Owner owns the monitor: resetting Owner frees it, after which Monitor dangles.
    rtl::TOwnedPtr<rtl::TComponent> Owner;
    TCustomDASQLMonitor* Monitor = nullptr;
};

// One OnSQL call: the text handed over and the flag it was traced under.
struct TTrace {
    AnsiString Text;
    TDATraceFlag Flag;
};

struct MonitorTest : LiteDataSetFixture {
    void SetUp() override {
        LiteDataSetFixture::SetUp();
        Conn->SetName("conn1");
        Conn->SetUsername("u");
        Conn->SetServer("s");
        // Only a copy of the pointer; Inactive.Owner still decides when the monitor is freed.
        Monitor = Inactive.Monitor;
        // The monitor tool is left out here; the loopback test drives it.
        Monitor->SetOptions({});
        // Every trace is kept in arrival order, so tests can compare whole sequences per flag.
        Monitor->OnSQL = [this](rtl::TObject*, const AnsiString& Text, TDATraceFlag Flag) {
            Traces.push_back({Text, Flag});
        };
        Monitor->SetActive(true);
    }
    void TearDown() override {
        // The monitor is freed first, while the base fixture's connection still exists.
        Inactive.Owner.reset();
        LiteDataSetFixture::TearDown();
    }
    std::vector<AnsiString> Texts(TDATraceFlag Flag) const {
        std::vector<AnsiString> out;
        for (const TTrace& t : Traces)
            if (t.Flag == Flag) out.push_back(t.Text);
        return out;
    }

    TInactiveMonitor Inactive;
    TCustomDASQLMonitor* Monitor = nullptr;
    std::vector<TTrace> Traces;
};

rtl::TOwnedPtr<TDAParams> NewParams() { return rtl::TOwnedPtr<TDAParams>(rtl::Create<TDAParams>(nullptr)); }

}  // namespace

// Each entry is ":name(type[,direction])=value"; entries are joined by " \r\n" and the last one
// has no trailing separator.
TEST(SQLMonitorTexts, ParameterTexts) {
    auto params = NewParams();
    auto add = [&](const char* name, db::TFieldType type, db::TParamType dir) {
        auto* p = static_cast<TDAParam*>(params->Add());
        p->SetName(name);
        p->SetDataType(type);
        p->SetParamType(dir);
        return p;
    };
    add("P1", db::ftString, db::ptInput)->SetAsString("abc");
    add("P2", db::ftInteger, db::ptOutput);
    TDAParam* blob = add("P3", db::ftBlob, db::ptInput);
    rtl::TStringStream ten(AnsiString(10, 'x'));
    // Ten bytes loaded from the stream print only as their count, <BLOB:10>; the memo's five
    // characters show the same way.
    blob->LoadFromStream(ten, db::ftBlob);
    add("P4", db::ftVarBytes, db::ptInputOutput)->SetAsBytes(rtl::TBytes(3, 1));
    // ptUnknown prints no direction, giving ":P5(Integer)=42".
    add("P5", db::ftInteger, db::ptUnknown)->SetAsInteger(42);
    TDAParam* cursor = add("P6", db::ftCursor, db::ptResult);
    // The type is set again after the value, so the parameter is ftCursor when the text is built
    // and its value prints as <CURSOR>, not 1.
    cursor->SetAsInteger(1);
    cursor->SetDataType(db::ftCursor);
    add("P7", db::ftMemo, db::ptInput)->SetAsMemo("hello");

    // A string shows its length, [3] for "abc"; the output parameter was never given a value and
    // prints <NULL>.
    EXPECT_EQ(TCustomDASQLMonitor::GetParamsText(params.get()),
              ":P1(String[3],IN)='abc' \r\n"
              ":P2(Integer,OUT)=<NULL> \r\n"
              ":P3(Blob,IN)=<BLOB:10> \r\n"
              ":P4(VarBytes,IN/OUT)=<BLOB:3> \r\n"
              ":P5(Integer)=42 \r\n"
              ":P6(Cursor,RESULT)=<CURSOR> \r\n"
              ":P7(Memo,IN)=<BLOB:5>");
    auto none = NewParams();
    // An empty list gives an empty text, with no separator.
    EXPECT_EQ(TCustomDASQLMonitor::GetParamsText(none.get()), "");
}

TEST(SQLMonitorTexts, DefaultsAndObjectNames) {
    TInactiveMonitor m;
    // Default options and trace flags are compared as bit values, together with the default port
    // and caption.
    EXPECT_EQ(MonitorOptionsToBits(m.Monitor->Options()), 15u);
    EXPECT_EQ(TraceFlagsToBits(m.Monitor->TraceFlags()), 1643);
    EXPECT_EQ(m.Monitor->DBMonitorOptions()->Port, 1000);
    EXPECT_FALSE(m.Monitor->Active());
    EXPECT_EQ(m.Monitor->GetCaption(), "DataAccess");

    rtl::TOwnedPtr<rtl::TComponent> unnamed(rtl::Create<rtl::TComponent>(nullptr));
    // An unnamed object is shown as "TComponent ($" plus 16 characters plus ")"; once named, only
    // the name is shown.
    const AnsiString name = MonitorObjectName(unnamed.get());
    EXPECT_TRUE(StartsWith(name, "TComponent ($")) << name;
    EXPECT_EQ(name.size(), AnsiString("TComponent ($)").size() + 16);
    unnamed->SetName("q1");
    EXPECT_EQ(MonitorObjectName(unnamed.get()), "q1");
    // Ids stay with the object while it lives.
    const int32_t id = MonitorObjectId(unnamed.get());
    EXPECT_NE(id, 0);
    EXPECT_EQ(MonitorObjectId(unnamed.get()), id);
}

TEST(SQLMonitorTexts, TheFirstMonitorOfAClassIsItsMonitorUntilItGoes) {
    TInactiveMonitor first;
    TInactiveMonitor second;
    // first was created before second, so the class lookup returns first.
    EXPECT_EQ(TCustomDASQLMonitor::GetMonitor(TCustomDASQLMonitor::StaticClass()), first.Monitor);
    first.Owner.reset();
    // Freeing the first does not hand the class over to the second: the lookup then gives nullptr.
    EXPECT_EQ(TCustomDASQLMonitor::GetMonitor(TCustomDASQLMonitor::StaticClass()), nullptr);
}

TEST_F(MonitorTest, TransactionAndConnectTextsWithAndWithoutTheObjectPart) {
    Conn->Connect();
    Conn->Disconnect();
    Conn->Connect();
    Conn->StartTransaction();
    Conn->Commit();
    // Each connect and disconnect is traced as "user@server"; the transaction traces have a flag
    // of their own.
    EXPECT_EQ(Texts(tfConnect), (std::vector<AnsiString>{"Connect: u@s", "Disconnect: u@s", "Connect: u@s"}));
    EXPECT_EQ(Texts(tfTransact), (std::vector<AnsiString>{"Start: u@s", "Commit: u@s"}));

    Traces.clear();
    // moHandled adds the object part " [name$address] " after the text.
    Monitor->SetOptions({moHandled});
    Conn->StartTransaction();
    Conn->Rollback();
    const AnsiString object = " [conn1$" + MonitorAddressText(Conn.get()) + "] ";
    EXPECT_EQ(Texts(tfTransact), (std::vector<AnsiString>{"Start: u@s" + object, "Rollback: u@s" + object}));
}

TEST_F(MonitorTest, StatementTextsCarryTheParametersWhenAsked) {
    Conn->ExecSQL("UPDATE sources SET name = :n WHERE id = 1", {Variant(AnsiString("abc"))});
    std::vector<AnsiString> exec = Texts(tfQExecute);
    ASSERT_EQ(exec.size(), 1u);
    // The connection's statements leave the direction unknown, so none is printed.
    EXPECT_EQ(exec[0], "SQL Execute: UPDATE sources SET name = :n WHERE id = 1\r\n:n(String[3])='abc'");

    Traces.clear();
    // Without tfParams the text has no parameter lines, so no CRLF appears in it at all.
    Monitor->SetTraceFlags(Monitor->TraceFlags() - TDATraceFlags{tfParams});
    Monitor->SetOptions({moHandled});
    Conn->ExecSQL("UPDATE sources SET name = :n WHERE id = 1", {Variant(AnsiString("abc"))});
    exec = Texts(tfQExecute);
    ASSERT_EQ(exec.size(), 1u);
    // The internal SQL component has no name; its connection has.
    EXPECT_TRUE(StartsWith(exec[0], "SQL Execute [$")) << exec[0];
    // The object part shows the unnamed statement as "$address" followed by "; conn1$address" for
    // its connection.
    EXPECT_NE(exec[0].find("; conn1$" + MonitorAddressText(Conn.get()) + "] : UPDATE sources"), AnsiString::npos)
        << exec[0];
    EXPECT_EQ(exec[0].find("\r\n"), AnsiString::npos);
}

TEST_F(MonitorTest, APostedRecordIsTracedAsTheDatasetsStatement) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources ORDER BY id");
    ds->Open();
    Traces.clear();
    ds->Edit();
    ds->FieldByName("kind")->SetAsInteger(9);
    ds->Post();
    // The strict check's savepoint around it is traced too.
    std::vector<AnsiString> exec;
    // Only the UPDATE itself is kept; the SAVEPOINT and RELEASE around it are dropped.
    for (const AnsiString& t : Texts(tfQExecute))
        if (!StartsWith(t, "SQL Execute: SAVEPOINT") && !StartsWith(t, "SQL Execute: RELEASE")) exec.push_back(t);
    ASSERT_EQ(exec.size(), 1u);
    // The generated statement uses ? markers, while the parameter lines carry the names kind and
    // Old_id with the values 9 and 1.
    EXPECT_EQ(exec[0],
              "SQL Execute: UPDATE sources\r\nSET\r\n  kind = ?\r\nWHERE\r\n  id = ?\r\n"
              ":kind(Integer,IN)=9 \r\n:Old_id(Integer,IN)=1");
}

TEST_F(MonitorTest, FlagsOffOrInactiveMeanNoTrace) {
    // With tfConnect off, reconnecting traces nothing under that flag.
    Monitor->SetTraceFlags(Monitor->TraceFlags() - TDATraceFlags{tfConnect});
    Conn->Disconnect();
    Conn->Connect();
    EXPECT_TRUE(Texts(tfConnect).empty());

    Monitor->SetTraceFlags(Monitor->TraceFlags() + TDATraceFlags{tfConnect});
    // Inactive means silent for every flag: tfConnect is back on, yet neither the disconnect nor
    // the UPDATE leaves a trace.
    Monitor->SetActive(false);
    Conn->Disconnect();
    Conn->ExecSQL("UPDATE sources SET kind = 1");
    EXPECT_TRUE(Traces.empty());
}

TEST_F(MonitorTest, FreedDatasetsAndConnectionsAreTracedWhenAsked) {
    auto freeQuery = [&](const char* Name) {
        TCustomDADataSet* q = Query("SELECT * FROM sources");
        q->SetName(Name);
        q->Open();
        // Clearing the fixture's DataSets frees the query, which is when the destroy trace is
        // expected.
        DataSets.clear();
    };
    freeQuery("qBefore");
    EXPECT_TRUE(Texts(tfObjDestroy).empty()) << "not among the default flags";
    TDATraceFlags flags = Monitor->TraceFlags();
    Monitor->SetTraceFlags(flags.Include(tfObjDestroy));
    freeQuery("qSources");
    // Freeing the connection traces it under its name, after the dataset.
    Conn.reset();
    EXPECT_EQ(Texts(tfObjDestroy), (std::vector<AnsiString>{"Object destroyed: qSources", "Object destroyed: conn1"}));
}

// A statement of its own tells the monitor it is gone; a dataset's internal one does not (only the
// dataset itself is traced).
TEST_F(MonitorTest, AStatementThatGoesIsTraced) {
    Monitor->SetTraceFlags(Monitor->TraceFlags() + TDATraceFlags{tfObjDestroy});
    {
        rtl::TOwnedPtr<TCustomDASQL> sql(rtl::Create<TCustomDASQL>(nullptr));
        sql->SetName("q1");
        sql->SetConnection(Conn.get());
        sql->SetSQL("UPDATE sources SET kind = 1");
        // The statement is freed at the closing brace, before the dataset is created.
        sql->Execute();
    }
    TCustomDADataSet* q = Query("SELECT * FROM sources");
    q->SetName("qSources");
    q->Open();
    DataSets.clear();
    EXPECT_EQ(Texts(tfObjDestroy), (std::vector<AnsiString>{"Object destroyed: q1", "Object destroyed: qSources"}));
}

TEST_F(MonitorTest, AFailingOutputNeverFailsTheTracedOperation) {
    int calls = 0;
    // Every call throws; the count shows the monitor was still reached.
    Monitor->OnSQL = [&](rtl::TObject*, const AnsiString&, TDATraceFlag) {
        ++calls;
        throw rtl::Exception("monitor broke");
    };
    // The dialog hook throws as well, and the statement must still run.
    SQLMonitorDialogHook = [&](rtl::TComponent*, const AnsiString&, const AnsiString&, const db::TParams*) {
        throw rtl::Exception("dialog broke");
    };
    Monitor->SetOptions({moDialog});
    EXPECT_NO_THROW(Conn->ExecSQL("UPDATE sources SET kind = 1 WHERE id = 2"));
    SQLMonitorDialogHook = nullptr;
    EXPECT_GT(calls, 0);
    TCustomDADataSet* q = Query("SELECT kind FROM sources WHERE id = 2");
    q->Open();
    // The UPDATE took effect despite both throwing outputs: row 2 now reads 1.
    EXPECT_EQ(q->FieldByName("kind")->AsInteger(), 1);
}

TEST_F(MonitorTest, ErrorsAndTheDialogHook) {
    std::vector<AnsiString> operations;
    SQLMonitorDialogHook = [&](rtl::TComponent*, const AnsiString& SQL, const AnsiString& Operation,
                               const db::TParams*) { operations.push_back(Operation + ":" + SQL); };
    // Under moDialog the hook is handed the operation and the text of each statement.
    Monitor->SetOptions({moDialog});
    Conn->ExecSQL("UPDATE sources SET kind = 1");
    EXPECT_THROW(Conn->ExecSQL("UPDATE nowhere SET kind = 1"), rtl::Exception);
    SQLMonitorDialogHook = nullptr;
    // Once for each statement, before it runs.
    EXPECT_EQ(operations,
              (std::vector<AnsiString>{"Execute:UPDATE sources SET kind = 1", "Execute:UPDATE nowhere SET kind = 1"}));
    const std::vector<AnsiString> errors = Texts(tfError);
    ASSERT_FALSE(errors.empty());
    // The failed statement's error is traced as "Error: " followed by a message naming the missing
    // table.
    EXPECT_TRUE(StartsWith(errors[0], "Error: ")) << errors[0];
    EXPECT_NE(errors[0].find("nowhere"), AnsiString::npos) << errors[0];
}

// With moCustom the dialog is shown only the statements of a component being debugged, whether it
// prepares, unprepares or executes them.
TEST_F(MonitorTest, CustomDialogOnlyShowsDebuggedStatements) {
    std::vector<AnsiString> operations;
    SQLMonitorDialogHook = [&](rtl::TComponent*, const AnsiString&, const AnsiString& Operation, const db::TParams*) {
        operations.push_back(Operation);
    };
    // moCustom on top of moDialog limits the dialog to components with Debug on.
    Monitor->SetOptions({moDialog, moCustom});
    for (bool debug : {false, true}) {
        SCOPED_TRACE(debug);
        operations.clear();
        TCustomDADataSet* q = Query("SELECT kind FROM sources");
        q->SetDebug(debug);
        q->Prepare();
        q->Open();
        q->Close();
        q->UnPrepare();
        const bool prepared = std::count(operations.begin(), operations.end(), "Prepare") > 0;
        const bool unprepared = std::count(operations.begin(), operations.end(), "Unprepare") > 0;
        EXPECT_EQ(prepared, debug);
        EXPECT_EQ(unprepared, debug);
        // With Debug off no operation at all reaches the hook, not even Open.
        EXPECT_EQ(operations.empty(), !debug);
    }
    SQLMonitorDialogHook = nullptr;
}

namespace {

// Plain events leave EventID and RowsAffected at 0 and ObjectName empty; only start and end
// messages fill them.
struct TWireEvent {
    int Kind;
    int Type;
    WideString Description;
    int32_t EventID = 0;
    int32_t RowsAffected = 0;
    WideString ObjectName;
};

// Messages are read until no bytes remain, each with the kind ReadMonitorMessage reports; anything
// other than an event is skipped.
std::vector<TWireEvent> DecodeEvents(const std::string& Bytes) {
    std::vector<TWireEvent> out;
    TBufferMessageUnpacker reader(Bytes);
    while (reader.Remaining() > 0) {
        int kind = 0;
        auto msg = ReadMonitorMessage(reader, kind);
        auto* ev = dynamic_cast<TEventMessage*>(msg.get());
        if (!ev) continue;  // probes
        TWireEvent w{kind, ev->EventType, ev->Description, 0, 0, {}};
        // A start carries its id and object name, an end its id and row count.
        if (auto* s = dynamic_cast<TEventStartMessage*>(ev)) {
            w.EventID = s->EventID;
            w.ObjectName = s->ObjectName;
        }
        if (auto* e = dynamic_cast<TEventEndMessage*>(ev)) {
            w.EventID = e->EventID;
            w.RowsAffected = e->RowsAffected;
        }
        out.push_back(w);
    }
    return out;
}

// The sender thread works on its own; this waits (without sleeping) until it has taken every
// queued message.
void WaitUntilClientIdle() {
    // The wait gives up after 20 seconds, and the assertion then fails if messages are still
    // queued.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (GetDBMonitor()->QueuedCount() > 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    ASSERT_EQ(GetDBMonitor()->QueuedCount(), 0);
}

}  // namespace

TEST_F(MonitorTest, TheMonitorToolHearsEveryTraceInOrderOverLoopback) {
    // The process has one client: what an earlier monitor queued must be gone before this one
    // points it elsewhere, and the clock must be far from any connect that failed then.
    WaitUntilClientIdle();
    rtl::TScopedManualClock clock(46000.0, 0x40000000);
    looptest::TCapture capture;
    ASSERT_TRUE(capture.Valid());
    // The options change while the monitor is off; it is then switched on with the tool as its
    // only output.
    Monitor->SetActive(false);
    Monitor->DBMonitorOptions()->Host = "127.0.0.1";
    Monitor->DBMonitorOptions()->Port = capture.Port();
    Monitor->SetTraceFlags(Monitor->TraceFlags() - TDATraceFlags{tfConnect});
    Monitor->SetOptions({moDBMonitor});
    Monitor->SetActive(true);

    Conn->Connect();  // not traced: tfConnect is off
    // Turning tfConnect on from here means the disconnect and the connect after it are traced.
    Monitor->SetTraceFlags(Monitor->TraceFlags() + TDATraceFlags{tfConnect});
    Conn->Disconnect();
    Conn->Connect();
    Conn->ExecSQL("UPDATE sources SET kind = :k WHERE id < 3", {Variant(7)});
    // Switching off sends the finish event, after which the capture can be joined.
    Monitor->SetActive(false);

    std::vector<TWireEvent> events = DecodeEvents(capture.Join());
    std::vector<std::pair<int, int>> kinds;
    for (const TWireEvent& e : events) kinds.emplace_back(e.Kind, e.Type);
    // A startup, then a start and end pair for each traced step, then the finish; the first
    // connect is absent.
    const std::vector<std::pair<int, int>> expected = {{MSG_STARTUP, ET_STARTUP},      {MSG_EVENT_START, ET_DISCONNECT},
                                                       {MSG_EVENT_END, ET_DISCONNECT}, {MSG_EVENT_START, ET_CONNECT},
                                                       {MSG_EVENT_END, ET_CONNECT},    {MSG_EVENT_START, ET_EXECUTE},
                                                       {MSG_EVENT_END, ET_EXECUTE},    {MSG_EVENT, ET_FINISH}};
    ASSERT_EQ(kinds, expected);
    EXPECT_EQ(events[0].Description, u"DataAccess monitoring is started");
    EXPECT_EQ(events[1].Description, u"Disconnect: u@s");
    EXPECT_EQ(events[1].ObjectName, u"conn1");
    // An end repeats the id of its start.
    EXPECT_EQ(events[2].EventID, events[1].EventID);
    EXPECT_EQ(events[6].EventID, events[5].EventID);
    // Different events get different ids.
    EXPECT_NE(events[5].EventID, events[3].EventID);
    EXPECT_EQ(events[5].Description, u"SQL Execute: UPDATE sources SET kind = :k WHERE id < 3\r\n:k(Integer)=7");
    // Two rows of sources match id < 3, and the execute's end reports them.
    EXPECT_EQ(events[6].RowsAffected, 2);
    EXPECT_EQ(events[7].Description, u"DataAccess monitoring is finished");
}
