// What the monitor component does beyond the texts: the remembered Active that a trace or the end
// of loading applies, savepoint traces heard at both ends, and the identity of the traced object
// and its connection as the monitor tool receives them.
#include <gtest/gtest.h>

#include <functional>

#include "data/access/CRConnectionPool.h"
#include "framework/rtl/Clock.h"
#include "framework/rtl/DateUtils.h"
#include "loopback_server.h"
#include "monitored_lite_fixture.h"
#include "traced_transaction.h"

using namespace daccess;
using namespace monitortest;

namespace {

struct MonitorEventsTest : MonitoredLiteFixture {
    bool Hears(TDATraceFlag Flag) const override { return Flag == tfConnect || Flag == tfTransact; }
};

TEST_F(MonitorEventsTest, TheRememberedActiveTakesEffectAtTheFirstTraceOrWhenLoadingEnds) {
    EXPECT_FALSE(Monitor->Active());
    Conn->Connect();
    EXPECT_TRUE(Monitor->Active());
    EXPECT_EQ(Heard, (std::vector<AnsiString>{"Connect: u@s"}));

    // While the monitor itself loads, a new value is only remembered.
    Monitor->SetComponentStateFlag(rtl::csLoading, true);
    Monitor->SetActive(false);
    EXPECT_TRUE(Monitor->Active());
    Monitor->SetComponentStateFlag(rtl::csLoading, false);
    Monitor->Loaded();
    EXPECT_FALSE(Monitor->Active());
    Conn->Disconnect();
    EXPECT_EQ(Heard.size(), 1u);
}

TEST_F(MonitorEventsTest, SavepointsAreHeardWhenTheyBeginAndWhenTheyEnd) {
    Monitor->SetActive(true);
    Conn->Connect();
    Conn->StartTransaction();
    Heard.clear();
    Conn->Savepoint("sp1");
    Conn->RollbackToSavepoint("sp1");
    Conn->ReleaseSavepoint("sp1");
    EXPECT_EQ(Heard, (std::vector<AnsiString>{"Savepoint sp1 ", "Savepoint sp1 ", "Rollback to savepoint sp1 ",
                                              "Rollback to savepoint sp1 ", "Release savepoint sp1 ",
                                              "Release savepoint sp1 "}));
    Conn->Rollback();
}

TEST(MonitorParamTexts, DatesShowAsDateTexts) {
    rtl::TOwnedPtr<TDAParams> params(rtl::Create<TDAParams>(nullptr));
    auto add = [&](const char* Name, db::TFieldType Type, rtl::TDateTime Value) {
        auto* p = static_cast<TDAParam*>(params->Add());
        p->SetName(Name);
        p->SetParamType(db::ptInput);
        p->SetAsDateTime(Value);
        p->SetDataType(Type);
    };
    add("D", db::ftDate, rtl::EncodeDate(2024, 3, 5));
    add("T", db::ftDateTime, rtl::EncodeDateTime(2024, 3, 5, 14, 7, 9, 0));
    EXPECT_EQ(TCustomDASQLMonitor::GetParamsText(params.get()),
              ":D(Date,IN)=05.03.2024 \r\n:T(DateTime,IN)=05.03.2024 14:07:09");
}

// A wide text's length is counted in characters, fixed-width texts are quoted like the others, a
// time is no date, and raw bytes show only their count.
TEST(MonitorParamTexts, WideFixedTimeAndByteParameters) {
    rtl::TOwnedPtr<TDAParams> params(rtl::Create<TDAParams>(nullptr));
    auto add = [&](const char* Name, db::TFieldType Type, const std::function<void(TDAParam*)>& Set) {
        auto* p = static_cast<TDAParam*>(params->Add());
        p->SetName(Name);
        p->SetParamType(db::ptInput);
        Set(p);
        p->SetDataType(Type);
    };
    add("W", db::ftWideString, [](TDAParam* p) { p->SetAsWideString(u"\u0430\u0431\u0432"); });
    add("FW", db::ftFixedWideChar, [](TDAParam* p) { p->SetAsWideString(u"xy"); });
    add("FC", db::ftFixedChar, [](TDAParam* p) { p->SetAsString("q"); });
    add("E", db::ftString, [](TDAParam* p) { p->SetAsString(""); });
    add("T", db::ftTime, [](TDAParam* p) { p->SetAsTime(rtl::EncodeTime(14, 7, 9, 0)); });
    add("B", db::ftBytes, [](TDAParam* p) { p->SetAsBytes(rtl::TBytes(4, 0)); });
    const AnsiString expected = ":W(WideString[3],IN)='" + rtl::WideToAnsi(u"\u0430\u0431\u0432") + "' \r\n" +
                                ":FW(FixedWideChar[2],IN)='xy' \r\n" + ":FC(FixedChar[1],IN)='q' \r\n" +
                                ":E(String[0],IN)='' \r\n" + ":T(Time,IN)=14:07:09 \r\n" + ":B(Bytes,IN)=<BLOB:4>";
    EXPECT_EQ(TCustomDASQLMonitor::GetParamsText(params.get()), expected);
}

class TPoolManager : public TCRConnectionPoolManager {
    RTL_CLASS(TPoolManager, TCRConnectionPoolManager)
public:
    TCRConnectionPool* CreateConnectionPool(TCRConnectionParameters*) override { return nullptr; }
};

// A pool manager is a kind of its own to the tool; an object the tool does not know is kind 0.
TEST_F(MonitorEventsTest, EachTracedComponentHasItsKindAndConnection) {
    rtl::TOwnedPtr<TCustomDASQL> sql(rtl::Create<TCustomDASQL>(nullptr));
    sql->SetConnection(Conn.get());
    rtl::TOwnedPtr<TDATransaction> tr(rtl::Create<accesstest::TTracedTransaction>(nullptr));
    tr->SetDefaultConnection(Conn.get());
    TCustomDADataSet* q = Query("SELECT id FROM sources");
    rtl::TOwnedPtr<TPoolManager> pools(rtl::Create<TPoolManager>());
    rtl::TOwnedPtr<rtl::TComponent> other(rtl::Create<rtl::TComponent>(nullptr));
    const struct {
        rtl::TComponent* Obj;
        int Kind;
        rtl::TComponent* Connection;
    } cases[] = {
        {Conn.get(), OK_CONNECTION, nullptr}, {tr.get(), OK_TRANSACTION, Conn.get()}, {sql.get(), OK_SQL, Conn.get()},
        {q, OK_DATASET, Conn.get()},          {other.get(), OK_OTHER, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Obj->ClassName());
        EXPECT_EQ(TCustomDASQLMonitor::GetObjectKind(c.Obj), c.Kind);
        EXPECT_EQ(TCustomDASQLMonitor::GetObjectConnection(c.Obj), c.Connection);
    }
    EXPECT_EQ(TCustomDASQLMonitor::GetObjectKind(pools.get()), OK_POOL_MANAGER);
}

// --- what the monitor tool receives ---

template <class T>
T* FindEvent(const std::vector<TMessagePtr>& Messages, int EventType) {
    for (const TMessagePtr& m : Messages)
        if (auto* e = dynamic_cast<T*>(m.get()); e && e->EventType == EventType) return e;
    return nullptr;
}

TEST_F(MonitorEventsTest, TheToolLearnsWhichObjectAndConnectionEachEventConcerns) {
    // The process has one client: whatever an earlier monitor queued must be gone first, and the
    // clock far from any connect that failed then.
    WaitForMonitorQueue();
    ASSERT_EQ(GetDBMonitor()->QueuedCount(), 0);
    rtl::TScopedManualClock clock(46000.0, 0x50000000);
    looptest::TCapture capture;
    ASSERT_TRUE(capture.Valid());
    Monitor->DBMonitorOptions()->Host = "127.0.0.1";
    Monitor->DBMonitorOptions()->Port = capture.Port();
    Monitor->SetTraceFlags(Monitor->TraceFlags() + TDATraceFlags{tfObjDestroy});
    Monitor->SetOptions({moDBMonitor});
    Monitor->SetActive(true);

    TCustomDADataSet* q = Query("SELECT id FROM sources");
    q->SetName("qSources");
    q->Open();
    const WideString className = rtl::AnsiToWide(q->ClassName());
    DataSets.clear();
    EXPECT_THROW(Conn->ExecSQL("UPDATE nowhere SET kind = 1"), rtl::Exception);
    // Switching the tool off while active queues the finish and closes the connection after it.
    Monitor->SetOptions({});

    const std::vector<TMessagePtr> messages = DecodeAll(capture.Join());
    auto* open = FindEvent<TEventStartMessage>(messages, ET_EXECUTE);
    ASSERT_TRUE(open);
    EXPECT_EQ(open->ObjectName, u"qSources");
    EXPECT_EQ(open->ObjectType, OK_DATASET);
    EXPECT_EQ(open->ObjectTypeName, className);
    EXPECT_EQ(open->ParentName, u"conn1");
    EXPECT_EQ(open->ParentType, OK_CONNECTION);
    EXPECT_NE(open->ParentID, 0);
    EXPECT_NE(open->ObjectID, open->ParentID);
    EXPECT_EQ(open->SQL, u"SELECT id FROM sources");

    auto* gone = FindEvent<TEventStartMessage>(messages, ET_OBJECT_DESTROYED);
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->Description, u"Object destroyed: qSources");
    EXPECT_EQ(gone->ObjectID, open->ObjectID);
    // A destroyed object's connection is not named.
    EXPECT_EQ(gone->ParentID, 0);
    EXPECT_TRUE(gone->ParentName.empty());

    auto* error = FindEvent<TEventEndMessage>(messages, ET_ERROR);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->Failed, 1);
    EXPECT_NE(error->ErrorText.find(u"nowhere"), WideString::npos);
    EXPECT_EQ(error->Description, u"Error: " + error->ErrorText);

    ASSERT_TRUE(FindEvent<TEventMessage>(messages, ET_FINISH));
    EXPECT_EQ(messages.back()->MsgType(), MSG_EVENT);
}

}  // namespace
