// A server error on an SQLite file: the monitor and the application's handler hear it once, the
// connection stays open, and the file keeps what it held.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "data/access/DASQLMonitor.h"
#include "tests/access/lite_dataset_fixture.h"

namespace {

using namespace daccess;

// The fixture traces only errors and records each OnError call. When Swallow is set, the handler
// clears Fail. It also counts connection-lost calls with local failover on, and Lost must stay 0
// for a key violation.
struct ServerErrorReportTest : litedataset::LiteDataSetFixture {
    void SetUp() override {
        LiteDataSetFixture::SetUp();
        // Options are cleared and tfError is added to the trace flags, so OnSQL receives the error
        // text.
        Monitor->SetOptions({});
        Monitor->SetTraceFlags(Monitor->TraceFlags() + TDATraceFlags{tfError});
        // Other trace flags may also reach OnSQL; only error texts are kept.
        Monitor->OnSQL = [this](rtl::TObject*, const AnsiString& Text, TDATraceFlag Flag) {
            if (Flag == tfError) Traces.push_back(Text);
        };
        // The recorded Fail is the value the handler received, before Swallow clears it.
        Conn->OnError = [this](rtl::TObject* Sender, EDAError& E, bool& Fail) {
            EXPECT_EQ(Sender, Conn.get());
            Reported.push_back({E.Message(), E.ErrorCode(), Fail});
            if (Swallow) Fail = false;
        };
        Conn->OnConnectionLost = [this](rtl::TObject*, rtl::TComponent*, TConnLostCause, TRetryMode&) { ++Lost; };
        Conn->Options()->SetLocalFailover(true);
    }

    // What another client of the file reads.
    std::string FileText(const char* SQL) {
        // A second, read-only SQLite connection to the same file shows only what was written
        // there, not what the dataset holds. Every value is followed by ";" and NULL reads as
        // empty, so one row (1, a) gives "1;a;".
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open_v2(Conn->Database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        std::string text;
        sqlite3_exec(
            db, SQL,
            [](void* out, int n, char** values, char**) {
                for (int i = 0; i < n; ++i)
                    *static_cast<std::string*>(out) += std::string(values[i] ? values[i] : "") + ";";
                return 0;
            },
            &text, nullptr);
        sqlite3_close(db);
        return text;
    }

    // One entry per OnError call.
    struct Report {
        AnsiString Message;
        int32_t Code;
        bool Fail;
    };
    std::vector<Report> Reported;
    std::vector<AnsiString> Traces;
    bool Swallow = false;
    int Lost = 0;
    rtl::TOwnedPtr<TCustomDASQLMonitor> Monitor{rtl::Create<TCustomDASQLMonitor>(nullptr)};
};

TEST_F(ServerErrorReportTest, AKeyViolationIsReportedOnceAndTheConnectionAndFileStay) {
    const std::string before = FileText("SELECT id, name FROM sources ORDER BY id");
    TCustomDADataSet* ds = Query("SELECT id, name FROM sources ORDER BY id");
    ds->Open();
    ds->Append();
    ds->FieldByName("id")->SetAsInteger(1);
    ds->FieldByName("name")->SetAsString("duplicate");
    int32_t raisedCode = 0;
    try {
        // id 1 already exists, so the insert breaks the primary key and raises EDAError.
        ds->Post();
        FAIL() << "a second row with id 1 was posted";
    } catch (const EDAError& e) {
        raisedCode = e.ErrorCode();
        EXPECT_FALSE(e.IsFatalError());
    }
    ASSERT_EQ(Reported.size(), 1u);
    EXPECT_TRUE(Reported[0].Fail);
    EXPECT_EQ(Reported[0].Code, raisedCode);
    // SQLite extended result codes keep the primary code in the low byte. For example,
    // SQLITE_CONSTRAINT_PRIMARYKEY is 1555, and 1555 & 0xFF is 19, which is SQLITE_CONSTRAINT.
    EXPECT_EQ(Reported[0].Code & 0xFF, SQLITE_CONSTRAINT);
    // The monitor heard the error once, as "Error: " followed by the same message the handler got.
    EXPECT_EQ(Traces, (std::vector<AnsiString>{"Error: " + Reported[0].Message}));
    // No error of this provider means a lost connection.
    EXPECT_EQ(Lost, 0);
    EXPECT_TRUE(Conn->Connected());
    // Cancel drops the appended row, and the file still matches the text read before the test.
    ds->Cancel();
    EXPECT_EQ(FileText("SELECT id, name FROM sources ORDER BY id"), before);

    // A handler that clears the flag silences the error; the row is still not written.
    Swallow = true;
    // id 2 is rejected too, as the second report shows. Because the handler cleared Fail, Post
    // raises EAbort instead of the server error.
    ds->Append();
    ds->FieldByName("id")->SetAsInteger(2);
    EXPECT_THROW(ds->Post(), rtl::EAbort);
    EXPECT_EQ(Reported.size(), 2u);
    EXPECT_TRUE(Conn->Connected());
    ds->Cancel();
    EXPECT_EQ(FileText("SELECT id, name FROM sources ORDER BY id"), before);
    // The row count stays at 5.
    EXPECT_EQ(FileText("SELECT count(*) FROM sources"), "5;");
}

}  // namespace
