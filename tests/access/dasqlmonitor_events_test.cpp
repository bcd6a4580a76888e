// What the monitor component does beyond the texts: the remembered Active that a trace or the end
// of loading applies, savepoint traces heard at both ends, and the identity of the traced object
// and its connection as the monitor tool receives them.
#include <gtest/gtest.h>

#include "framework/rtl/Clock.h"
#include "framework/rtl/DateUtils.h"
#include "loopback_server.h"
#include "monitored_lite_fixture.h"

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
