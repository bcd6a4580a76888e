// What the SQL monitor hands its outputs beyond the statement texts: the rows a posted record's
// statement affected, the finish a monitor that goes sends the tool, the dialog at design time, and
// the texts of retaining transaction ends.
#include <gtest/gtest.h>

#include <map>

#include "data/access/DASQLMonitor.h"
#include "data/access/DBAccess.h"
#include "framework/rtl/Clock.h"
#include "fake_connection.h"
#include "loopback_server.h"
#include "monitored_lite_fixture.h"
#include "tests/support/fake_provider.h"
#include "traced_transaction.h"

using namespace daccess;
using namespace monitortest;

namespace {

struct MonitorOutputsTest : MonitoredLiteFixture {
    bool Hears(TDATraceFlag Flag) const override { return Flag == tfQExecute; }

    // Points the monitor at the capture and switches the tool on. The process has one client:
    // what an earlier monitor queued must be gone first, and the clock far from any connect that
    // failed then.
    void ListenWith(looptest::TCapture& Capture) {
        WaitForMonitorQueue();
        ASSERT_EQ(GetDBMonitor()->QueuedCount(), 0);
        ASSERT_TRUE(Capture.Valid());
        Monitor->DBMonitorOptions()->Host = "127.0.0.1";
        Monitor->DBMonitorOptions()->Port = Capture.Port();
        Monitor->SetOptions({moDBMonitor});
        Monitor->SetActive(true);
    }
};

// SQL text of each ended statement with the rows the tool was told, in order.
std::vector<std::pair<WideString, int>> EndedStatements(const std::vector<TMessagePtr>& Messages) {
    std::map<int32_t, WideString> started;
    std::vector<std::pair<WideString, int>> out;
    for (const TMessagePtr& m : Messages) {
        if (auto* s = dynamic_cast<TEventStartMessage*>(m.get()); s && s->EventType == ET_EXECUTE)
            started[s->EventID] = s->SQL;
        if (auto* e = dynamic_cast<TEventEndMessage*>(m.get()); e && e->EventType == ET_EXECUTE)
            out.emplace_back(started[e->EventID], e->RowsAffected);
    }
    return out;
}

bool StartsWith(const WideString& s, const char16_t* Prefix) { return s.rfind(Prefix, 0) == 0; }

TEST_F(MonitorOutputsTest, TheToolHearsTheRowsEachStatementOfADataSetAffected) {
    rtl::TScopedManualClock clock(46000.0, 0x70000000);
    looptest::TCapture capture;
    ListenWith(capture);

    TCustomDADataSet* update = Query("UPDATE sources SET kind = 7 WHERE id <= 3");
    update->Execute();
    TCustomDADataSet* ds = Query("SELECT * FROM sources ORDER BY id");
    ds->Open();
    ds->Edit();
    ds->FieldByName("kind")->SetAsInteger(9);
    ds->Post();
    EXPECT_EQ(ds->RowsAffected(), 1);
    ds->Delete();
    Monitor->SetActive(false);

    std::vector<std::pair<WideString, int>> rows;
    for (auto& [sql, count] : EndedStatements(DecodeAll(capture.Join())))
        if (StartsWith(sql, u"UPDATE") || StartsWith(sql, u"DELETE")) rows.emplace_back(sql.substr(0, 6), count);
    // The posted record's statements are heard as the dataset's, with their own rows and not
    // with what the dataset held before they ran.
    EXPECT_EQ(rows, (std::vector<std::pair<WideString, int>>{{u"UPDATE", 3}, {u"UPDATE", 1}, {u"DELETE", 1}}));
}

TEST_F(MonitorOutputsTest, AMonitorThatGoesTellsTheToolMonitoringFinished) {
    rtl::TScopedManualClock clock(46000.0, 0x71000000);
    looptest::TCapture capture;
    ListenWith(capture);
    // The tool is given the parameters whether or not OnSQL is.
    Monitor->SetTraceFlags(Monitor->TraceFlags() - TDATraceFlags{tfParams});
    Conn->ExecSQL("UPDATE sources SET kind = :k WHERE id = 1", {Variant(3)});
    Owner.reset();  // frees the monitor while it is active

    EXPECT_EQ(Heard, (std::vector<AnsiString>{"SQL Execute: UPDATE sources SET kind = :k WHERE id = 1"}));
    const std::vector<TMessagePtr> messages = DecodeAll(capture.Join());  // the finish closes the connection
    ASSERT_FALSE(messages.empty());
    auto* last = dynamic_cast<TEventMessage*>(messages.back().get());
    ASSERT_TRUE(last);
    EXPECT_EQ(last->EventType, ET_FINISH);
    EXPECT_EQ(last->Description, u"DataAccess monitoring is finished");
    const TEventStartMessage* executed = nullptr;
    for (const TMessagePtr& m : messages)
        if (auto* s = dynamic_cast<TEventStartMessage*>(m.get()); s && s->EventType == ET_EXECUTE) executed = s;
    ASSERT_TRUE(executed);
    EXPECT_EQ(executed->Description, u"SQL Execute: UPDATE sources SET kind = :k WHERE id = 1\r\n:k(Integer)=3");
}

// At design time the dialog is shown only the statements of a component being debugged, even
// without moCustom.
TEST_F(MonitorOutputsTest, AtDesignTimeTheDialogShowsOnlyDebuggedStatements) {
    std::vector<AnsiString> shown;
    SQLMonitorDialogHook = [&](rtl::TComponent*, const AnsiString& SQL, const AnsiString& Operation,
                               const db::TParams*) { shown.push_back(Operation + ": " + SQL); };
    rtl::TScopeExit unhook([] { SQLMonitorDialogHook = nullptr; });
    Monitor->SetComponentStateFlag(rtl::csDesigning, true);
    Monitor->SetOptions({moDialog});
    Monitor->SetActive(true);
    TCustomDADataSet* q = Query("SELECT kind FROM sources");
    q->Open();
    q->Close();
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(Heard.size(), 1u) << "the statement is traced all the same";
    q->SetDebug(true);
    q->Open();
    EXPECT_EQ(shown, (std::vector<AnsiString>{"Open: SELECT kind FROM sources"}));
}

// A connection over the fake provider, whose transactions can end and go on.
using TRetainingConnection = accesstest::TFakeFetchingConnection;

TEST(MonitorRetainingTraces, ATransactionThatGoesOnIsTracedWithItsObjectOnly) {
    rtl::TOwnedPtr<rtl::TComponent> owner(rtl::Create<rtl::TComponent>(nullptr));
    owner->SetComponentStateFlag(rtl::csLoading, true);
    auto* monitor = rtl::Create<TCustomDASQLMonitor>(owner.get());
    owner->SetComponentStateFlag(rtl::csLoading, false);
    monitor->SetOptions({});
    std::vector<AnsiString> heard;
    monitor->OnSQL = [&](rtl::TObject*, const AnsiString& Text, TDATraceFlag Flag) {
        if (Flag == tfTransact) heard.push_back(Text);
    };
    monitor->SetActive(true);
    rtl::TOwnedPtr<TRetainingConnection> conn(rtl::Create<TRetainingConnection>(nullptr));
    conn->SetName("conn1");
    conn->SetUsername("u");
    conn->SetServer("s");
    conn->SetLoginPrompt(false);
    conn->Connect();
    rtl::TOwnedPtr<TDATransaction> tr(rtl::Create<accesstest::TTracedTransaction>(nullptr));
    tr->SetName("tr1");
    tr->SetDefaultConnection(conn.get());
    tr->StartTransaction();
    heard.clear();

    tr->CommitRetaining();
    tr->RollbackRetaining();
    monitor->SetOptions({moHandled});
    tr->CommitRetaining();
    tr->RollbackRetaining();
    const AnsiString object = " [tr1$" + MonitorAddressText(tr.get()) + "] ";
    // Heard once each, at the start; neither names the connection's user and server.
    EXPECT_EQ(heard, (std::vector<AnsiString>{"CommitRetaining: ", "RollbackRetaining: ", "CommitRetaining: " + object,
                                              "RollbackRetaining: " + object}));
    EXPECT_TRUE(tr->Active());
    tr->Rollback();
}

}  // namespace
