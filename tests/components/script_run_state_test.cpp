// What a script run holds between its statements: the connection it opens for the whole run, the
// stop a caller requests from another thread, the place of a failed statement, and the input it
// reads (its lines or an attached stream).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/components/script_fixture.h"

using namespace scripttest;

namespace {

// A stop requested while a statement runs lets that statement finish and runs no other.
TEST_F(ScriptFixture, StopFromAnotherThreadEndsTheRunAfterTheRunningStatement) {
    Conn->ExecSQL("CREATE TABLE t (a INTEGER)");
    std::thread stopper;
    Script->BeforeExecute = [&](rtl::TObject*, AnsiString& SQL, bool&) {
        if (SQL.find("(1)") == AnsiString::npos) return;
        stopper = std::thread([&] { Script->BreakExec(); });
        // The other thread now waits for the statement; this one goes on once the stop is asked.
        while (!Script->Stopped()) std::this_thread::yield();
    };
    Run("INSERT INTO t VALUES (1);INSERT INTO t VALUES (2);INSERT INTO t VALUES (3);");
    stopper.join();
    EXPECT_EQ(Rows("SELECT a FROM t"), std::vector<std::string>{"i:1"});
    // The next run starts from the beginning.
    Script->BeforeExecute = nullptr;
    Script->Execute();
    EXPECT_EQ(Rows("SELECT count(*) FROM t"), std::vector<std::string>{"i:4"});
}

// A connection that closes when no operation holds it stays open for a whole run, unless the
// script is told not to open it beforehand: then each statement opens and closes it.
TEST_F(ScriptFixture, TheRunHoldsTheConnectionUnlessNoPreconnect) {
    Conn->Options()->SetDisconnectedMode(true);
    int connects = 0;
    Conn->AfterConnect = [&](rtl::TObject*) { ++connects; };
    const AnsiString text =
        "CREATE TEMP TABLE scratch (a INTEGER);\nINSERT INTO scratch VALUES (1);\nCREATE TABLE kept AS SELECT * FROM "
        "scratch;";
    Run(text);
    EXPECT_EQ(connects, 1);
    EXPECT_FALSE(Conn->Connected());
    EXPECT_EQ(Rows("SELECT a FROM kept"), std::vector<std::string>{"i:1"});

    Conn->ExecSQL("DROP TABLE kept");
    connects = 0;
    Script->SetNoPreconnect(true);
    // A temporary table lives as long as its connection: the second statement no longer finds it.
    EXPECT_THROW(Run(text), rtl::Exception);
    EXPECT_EQ(connects, 2);
    EXPECT_FALSE(Conn->Connected());
}

// The error offset names where the failed statement begins, for the handler to show; the handler
// hears from the script, the statement handlers from the processor.
TEST_F(ScriptFixture, ErrorOffsetNamesTheFailedStatement) {
    Conn->ExecSQL("CREATE TABLE t (a INTEGER)");
    Script->SQL()->SetText("INSERT INTO t VALUES (1);\n  INSERT INTO nowhere VALUES (2);\nINSERT INTO t VALUES (3);");
    const auto failedAt = static_cast<int64_t>(Script->SQL()->Text().find("INSERT INTO nowhere"));
    std::vector<int64_t> offsets;
    rtl::TObject* errorSender = nullptr;
    std::vector<rtl::TObject*> statementSenders;
    Script->BeforeExecute = [&](rtl::TObject* Sender, AnsiString&, bool&) { statementSenders.push_back(Sender); };
    Script->AfterExecute = [&](rtl::TObject* Sender, const AnsiString&) {
        statementSenders.push_back(Sender);
        offsets.push_back(Script->ErrorOffset());
    };
    Script->OnError = [&](rtl::TObject* Sender, rtl::Exception&, const AnsiString&, TErrorAction& Action) {
        errorSender = Sender;
        offsets.push_back(Script->ErrorOffset());
        Action = eaContinue;
    };
    Script->Execute();
    ASSERT_GE(offsets.size(), 3u);
    EXPECT_EQ(offsets[1], failedAt);
    // Each statement starts with no error recorded.
    EXPECT_EQ(offsets.back(), 0);
    EXPECT_EQ(errorSender, Script.get());
    for (rtl::TObject* s : statementSenders) EXPECT_EQ(s, Script->Processor());
    EXPECT_EQ(Rows("SELECT a FROM t ORDER BY a"), (std::vector<std::string>{"i:1", "i:3"}));
}

// An attached stream is the input in place of the lines until it is detached; a second stream
// cannot be attached over the first.
TEST_F(ScriptFixture, AnAttachedStreamReplacesTheLinesUntilCleared) {
    Conn->ExecSQL("CREATE TABLE t (a INTEGER)");
    Script->SQL()->SetText("INSERT INTO t VALUES (1);");
    rtl::TMemoryStream stream;
    const std::string text = "INSERT INTO t VALUES (2);\nINSERT INTO t VALUES (3)";
    stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
    stream.SetPosition(0);
    TDAScriptUtils::SetStream(Script.get(), &stream);
    rtl::TMemoryStream other;
    EXPECT_THROW(TDAScriptUtils::SetStream(Script.get(), &other), rtl::EAssertionFailed);
    Script->Execute();
    EXPECT_EQ(Rows("SELECT a FROM t ORDER BY a"), (std::vector<std::string>{"i:2", "i:3"}));
    TDAScriptUtils::ClearStream(Script.get());
    Script->Execute();
    EXPECT_EQ(Rows("SELECT a FROM t ORDER BY a"), (std::vector<std::string>{"i:1", "i:2", "i:3"}));
}

// A walk through an attached stream that was stopped, or that reached the end, starts again where
// the stream's text begins (the stream's position when it was attached), as a walk through the
// lines does, whatever the encoding and whichever way the processor reads it.
TEST_F(ScriptFixture, AStoppedStreamWalkStartsAgainAtTheStreamsText) {
    Conn->ExecSQL("CREATE TABLE t (a INTEGER)");
    const std::string text = "INSERT INTO t VALUES (1);\nINSERT INTO t VALUES (2);";
    std::string wide;
    for (char c : text) wide += std::string{c, '\0'};
    const struct {
        const char* Name;
        std::string Bytes;
    } encodings[] = {{"single-byte", text}, {"UTF-8", "\xEF\xBB\xBF" + text}, {"UTF-16", "\xFF\xFE" + wide}};
    for (const auto& e : encodings) {
        for (bool quick : {true, false}) {
            SCOPED_TRACE(std::string(e.Name) + (quick ? ", quick" : ""));
            Conn->ExecSQL("DELETE FROM t");
            dynamic_cast<sqlite::TLiteScriptProcessor*>(Script->EnsureProcessor())->SetQuickScan(quick);
            rtl::TMemoryStream stream;
            const std::string bytes = "-- not the script's\n" + e.Bytes;
            stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
            stream.SetPosition(static_cast<int64_t>(bytes.size() - e.Bytes.size()));
            TDAScriptUtils::SetStream(Script.get(), &stream);
            EXPECT_TRUE(Script->ExecuteNext());
            Script->BreakExec();
            EXPECT_TRUE(Script->ExecuteNext());
            EXPECT_TRUE(Script->ExecuteNext());
            EXPECT_FALSE(Script->ExecuteNext());
            Script->Execute();
            TDAScriptUtils::ClearStream(Script.get());
            EXPECT_EQ(Rows("SELECT a FROM t ORDER BY rowid"),
                      (std::vector<std::string>{"i:1", "i:1", "i:2", "i:1", "i:2"}));
        }
    }
}

// Lines assigned with the text they already hold leave a walk where it was; other text starts it
// again from its beginning.
TEST_F(ScriptFixture, AssigningTheSameLinesKeepsTheWalk) {
    Conn->ExecSQL("CREATE TABLE t (a INTEGER)");
    Script->SQL()->SetText("INSERT INTO t VALUES (1);\nINSERT INTO t VALUES (2);");
    rtl::TOwnedPtr<rtl::TStringList> same(rtl::Create<rtl::TStringList>());
    same->SetText(Script->SQL()->Text());
    EXPECT_TRUE(Script->ExecuteNext());
    Script->SetSQL(same.get());
    EXPECT_TRUE(Script->ExecuteNext());
    same->SetText("INSERT INTO t VALUES (10);\nINSERT INTO t VALUES (20);");
    Script->SetSQL(same.get());
    EXPECT_TRUE(Script->ExecuteNext());
    EXPECT_EQ(Rows("SELECT a FROM t ORDER BY a"), (std::vector<std::string>{"i:1", "i:2", "i:10"}));
}

// A dataset freed by a statement handler leaves the step on the script's own state.
TEST_F(ScriptFixture, DataSetFreedByAHandlerIsLetGo) {
    Conn->ExecSQL("CREATE TABLE t (a INTEGER)");
    rtl::TOwnedPtr<daccess::TCustomDADataSet> ds(Conn->CreateDataSet());
    Script->SetDataSet(ds.get());
    Script->AfterExecute = [&](rtl::TObject*, const AnsiString&) { ds.reset(); };
    Script->SQL()->SetText("INSERT INTO t VALUES (1);\nINSERT INTO t VALUES (2);");
    EXPECT_TRUE(Script->ExecuteNext());
    EXPECT_EQ(Script->DataSet(), nullptr);
    Script->AfterExecute = nullptr;
    EXPECT_TRUE(Script->ExecuteNext());
    EXPECT_EQ(Rows("SELECT a FROM t ORDER BY a"), (std::vector<std::string>{"i:1", "i:2"}));
}

}  // namespace
