// What the SQL monitor tells the monitor tool and OnSQL of prepared statements, connects and a
// transaction component, checked on a real database file and over loopback.
#include <gtest/gtest.h>

#include "framework/rtl/Clock.h"
#include "framework/rtl/Ownership.h"
#include "loopback_server.h"
#include "monitored_lite_fixture.h"
#include "traced_transaction.h"

using namespace daccess;
using namespace monitortest;

namespace {

struct StatementEventsTest : MonitoredLiteFixture {
    bool Hears(TDATraceFlag Flag) const override { return Flag == tfQPrepare; }
};

template <class T>
std::vector<T*> Events(const std::vector<TMessagePtr>& Messages, int EventType) {
    std::vector<T*> out;
    for (const TMessagePtr& m : Messages)
        if (auto* e = dynamic_cast<T*>(m.get()); e && e->EventType == EventType) out.push_back(e);
    return out;
}

WideString W(const AnsiString& s) { return rtl::AnsiToWide(s); }

// One message as the tool saw it: its kind, event type, description and event id.
struct TSeen {
    int Kind;
    int Type;
    AnsiString Description;
    int32_t EventID;
    bool operator==(const TSeen&) const = default;
    friend std::ostream& operator<<(std::ostream& Out, const TSeen& S) {
        return Out << S.Kind << "/" << S.Type << " '" << S.Description << "' #" << S.EventID;
    }
};

}  // namespace

TEST_F(StatementEventsTest, PrepareConnectAndTransactionEventsAsTheToolReceivesThem) {
    // The process has one client: what an earlier monitor queued must be gone before this one
    // points it elsewhere, and the clock far from any connect that failed then.
    WaitForMonitorQueue();
    ASSERT_EQ(GetDBMonitor()->QueuedCount(), 0);
    rtl::TScopedManualClock clock(46000.0, 0x60000000);
    looptest::TCapture capture;
    ASSERT_TRUE(capture.Valid());
    Monitor->DBMonitorOptions()->Host = "127.0.0.1";
    Monitor->DBMonitorOptions()->Port = capture.Port();
    Monitor->DBMonitorOptions()->ReconnectTimeout = 7000;
    Monitor->DBMonitorOptions()->SendTimeout = 2000;
    Monitor->SetActive(true);
    // Switched on while active: the client takes the settings and starts.
    Monitor->SetOptions({moDBMonitor, moHandled});
    EXPECT_EQ(GetDBMonitor()->ReconnectTimeout, 7000);
    EXPECT_EQ(GetDBMonitor()->SendTimeout, 2000);
    EXPECT_EQ(GetDBMonitor()->Caption, u"DataAccess");

    TCustomDADataSet* q = Query("SELECT id FROM sources WHERE kind = :k   \r\n");
    q->SetName("q");
    q->Params()->Items(0)->SetAsInteger(1);
    q->Prepare();
    q->UnPrepare();
    Conn->Disconnect();
    Conn->Connect();
    rtl::TOwnedPtr<TDATransaction> tr(rtl::Create<accesstest::TTracedTransaction>(nullptr));
    tr->SetName("tr1");
    tr->SetDefaultConnection(Conn.get());
    tr->StartTransaction();
    tr->Commit();
    Monitor->SetActive(false);
    GetDBMonitor()->ReconnectTimeout = 5000;
    GetDBMonitor()->SendTimeout = 1000;

    // OnSQL hears the statement without the object part, trimmed, and with its parameters.
    EXPECT_EQ(Heard, (std::vector<AnsiString>{"Prepare: SELECT id FROM sources WHERE kind = :k\r\n:k(Integer)=1",
                                              "Unprepare: SELECT id FROM sources WHERE kind = :k\r\n:k(Integer)=1"}));

    const std::vector<TMessagePtr> messages = DecodeAll(capture.Join());
    const AnsiString conn = "conn1$" + MonitorAddressText(Conn.get());
    const AnsiString query = "q$" + MonitorAddressText(q);
    const struct {
        int Type;
        const char* Word;
    } statements[] = {{ET_PREPARE, "Prepare"}, {ET_UNPREPARE, "Unprepare"}};
    for (const auto& s : statements) {
        SCOPED_TRACE(s.Word);
        auto starts = Events<TEventStartMessage>(messages, s.Type);
        auto ends = Events<TEventEndMessage>(messages, s.Type);
        ASSERT_EQ(starts.size(), 1u);
        ASSERT_EQ(ends.size(), 1u);
        EXPECT_EQ(starts[0]->Description, W(AnsiString("SQL ") + s.Word + " [" + query + "; " + conn +
                                            "] : SELECT id FROM sources WHERE kind = :k\r\n:k(Integer)=1"));
        EXPECT_EQ(starts[0]->SQL, u"SELECT id FROM sources WHERE kind = :k");
        ASSERT_EQ(starts[0]->Params.size(), 1u);
        EXPECT_EQ(starts[0]->Params[0].Name, u"k");
        EXPECT_EQ(starts[0]->Params[0].DataType, u"Integer");
        EXPECT_EQ(starts[0]->Params[0].Value, u"1");
        EXPECT_EQ(starts[0]->ObjectType, OK_DATASET);
        EXPECT_EQ(starts[0]->ParentName, u"conn1");
        EXPECT_EQ(ends[0]->EventID, starts[0]->EventID);
    }

    // A connect tells the tool who connected where; a disconnect does not.
    auto connects = Events<TEventStartMessage>(messages, ET_CONNECT);
    ASSERT_FALSE(connects.empty());
    EXPECT_EQ(connects.back()->SQL, u"Username=u\r\nServer=s");
    EXPECT_EQ(connects.back()->Description, W("Connect: u@s [" + conn + "] "));
    EXPECT_EQ(connects.back()->ObjectType, OK_CONNECTION);
    EXPECT_EQ(connects.back()->ParentID, 0);
    auto disconnects = Events<TEventStartMessage>(messages, ET_DISCONNECT);
    ASSERT_EQ(disconnects.size(), 1u);
    EXPECT_TRUE(disconnects[0]->SQL.empty());

    // A transaction component has no user or server of its own; its connection is its parent.
    const AnsiString trPart = " [tr1$" + MonitorAddressText(tr.get()) + "] ";
    auto starts = Events<TEventStartMessage>(messages, ET_TRANSACTION_START);
    auto commits = Events<TEventStartMessage>(messages, ET_COMMIT);
    ASSERT_EQ(starts.size(), 1u);
    ASSERT_EQ(commits.size(), 1u);
    EXPECT_EQ(starts[0]->Description, W("Start: " + trPart));
    EXPECT_EQ(commits[0]->Description, W("Commit: " + trPart));
    EXPECT_EQ(starts[0]->ObjectType, OK_TRANSACTION);
    EXPECT_EQ(starts[0]->ParentName, u"conn1");
    EXPECT_EQ(starts[0]->ParentType, OK_CONNECTION);
}

// Savepoints are heard by the tool at both ends under one id, like every other event; a freed
// transaction is a start and an end of its own; each start carries the call stack the hook gives.
TEST_F(StatementEventsTest, SavepointsAndAFreedTransactionAsTheToolReceivesThem) {
    WaitForMonitorQueue();
    ASSERT_EQ(GetDBMonitor()->QueuedCount(), 0);
    rtl::TScopedManualClock clock(46000.0, 0x58000000);
    looptest::TCapture capture;
    ASSERT_TRUE(capture.Valid());
    Monitor->DBMonitorOptions()->Host = "127.0.0.1";
    Monitor->DBMonitorOptions()->Port = capture.Port();
    Monitor->SetTraceFlags(Monitor->TraceFlags() + TDATraceFlags{tfObjDestroy} - TDATraceFlags{tfConnect});
    Monitor->SetOptions({moDBMonitor});
    SQLMonitorCallStackHook = [](TWideStringDynArray& Stack) { Stack.push_back(u"frame"); };
    rtl::TScopeExit unhook([] { SQLMonitorCallStackHook = nullptr; });
    Conn->Connect();
    Monitor->SetActive(true);
    {
        rtl::TOwnedPtr<TDATransaction> tr(rtl::Create<accesstest::TTracedTransaction>(nullptr));
        tr->SetName("tr1");
        tr->SetDefaultConnection(Conn.get());
        tr->StartTransaction();
        tr->Savepoint("sp1");
        tr->RollbackToSavepoint("sp1");
        tr->ReleaseSavepoint("sp1");
        tr->Rollback();
    }
    Monitor->SetActive(false);

    std::vector<TSeen> seen;
    for (const TMessagePtr& m : DecodeAll(capture.Join())) {
        if (auto* s = dynamic_cast<TEventStartMessage*>(m.get())) {
            EXPECT_EQ(s->CallStack, TWideStringDynArray{u"frame"});
            seen.push_back({MSG_EVENT_START, s->EventType, rtl::WideToAnsi(s->Description), s->EventID});
        } else if (auto* e = dynamic_cast<TEventEndMessage*>(m.get())) {
            seen.push_back({MSG_EVENT_END, e->EventType, rtl::WideToAnsi(e->Description), e->EventID});
        }
    }
    ASSERT_FALSE(seen.empty());
    const int32_t first = seen.front().EventID;
    auto both = [&](std::vector<TSeen>& Out, int Type, const AnsiString& Text, int32_t Id) {
        Out.push_back({MSG_EVENT_START, Type, Text, Id});
        Out.push_back({MSG_EVENT_END, Type, Text, Id});
    };
    std::vector<TSeen> expected;
    both(expected, ET_TRANSACTION_START, "Start: ", first);
    both(expected, ET_SAVEPOINT, "Savepoint sp1 ", first + 1);
    both(expected, ET_SAVEPOINT, "Rollback to savepoint sp1 ", first + 2);
    both(expected, ET_SAVEPOINT, "Release savepoint sp1 ", first + 3);
    both(expected, ET_ROLLBACK, "Rollback: ", first + 4);
    both(expected, ET_OBJECT_DESTROYED, "Object destroyed: tr1", first + 5);
    EXPECT_EQ(seen, expected);
}

// A value the parameter's type cannot read is the caller's business and the server's; without a
// monitor the statement prepares, so it must prepare with one.
TEST_F(StatementEventsTest, ATextInADateParameterIsTracedAsItIsAndTheStatementStillPrepares) {
    Monitor->SetActive(true);
    TCustomDADataSet* q = Query("SELECT id FROM sources WHERE name = :d");
    db::TParam* d = q->Params()->Items(0);
    d->SetDataType(db::ftDateTime);
    d->SetValue(Variant(AnsiString("abc")));
    EXPECT_NO_THROW(q->Prepare());
    EXPECT_TRUE(q->Prepared());
    ASSERT_FALSE(Heard.empty());
    EXPECT_EQ(Heard.front(), "Prepare: SELECT id FROM sources WHERE name = :d\r\n:d(DateTime)=abc");
}

TEST(SQLMonitorSettings, TheToolSettingsCopyOnlyToTheirOwnKind) {
    rtl::TOwnedPtr<rtl::TComponent> owner(rtl::Create<rtl::TComponent>(nullptr));
    owner->SetComponentStateFlag(rtl::csLoading, true);
    auto* monitor = rtl::Create<TCustomDASQLMonitor>(owner.get());
    owner->SetComponentStateFlag(rtl::csLoading, false);
    rtl::TOwnedPtr<TDBMonitorOptions> source(rtl::Create<TDBMonitorOptions>());
    EXPECT_EQ(source->Host, "");
    EXPECT_EQ(source->Port, 1000);
    EXPECT_EQ(source->ReconnectTimeout, 5000);
    EXPECT_EQ(source->SendTimeout, 1000);
    source->Host = "tool";
    source->Port = 1234;
    source->ReconnectTimeout = 9000;
    source->SendTimeout = 3000;
    monitor->SetDBMonitorOptions(source.get());
    TDBMonitorOptions* got = monitor->DBMonitorOptions();
    EXPECT_NE(got, source.get());
    EXPECT_EQ(got->Host, "tool");
    EXPECT_EQ(got->Port, 1234);
    EXPECT_EQ(got->ReconnectTimeout, 9000);
    EXPECT_EQ(got->SendTimeout, 3000);

    rtl::TOwnedPtr<rtl::TStringList> other(rtl::Create<rtl::TStringList>());
    other->Add("kept");
    EXPECT_NO_THROW(other->Assign(source.get()));
    EXPECT_EQ(other->Count(), 1);
}
