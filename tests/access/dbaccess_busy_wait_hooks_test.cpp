// The host's busy indication around the server rounds of a connection and a query dataset:
// connect, prepare, open, execute and refresh each begin it before they reach the server and end
// it afterwards, a round that fails too.
#include <gtest/gtest.h>

#include <functional>

#include "data/access/DBAccess.h"
#include "data/store/MemData_Store.h"
#include "lite_dataset_fixture.h"

using namespace daccess;
using litedataset::LiteDataSetFixture;

namespace {

// Counting hooks for the test's lifetime; whatever the process had installed comes back after.
class TBusyHooks {
public:
    // The constructor saves whatever begin and end procedures were installed into FBegin and FEnd
    // before replacing them, and the destructor puts those saved ones back. The installed lambdas
    // capture this, so copying is deleted: a copy would restore the saved hooks while the live
    // lambdas still point at the first object.
    TBusyHooks() : FBegin(store::TData::BeginBusyWaitProc), FEnd(store::TData::EndBusyWaitProc) {
        store::TData::BeginBusyWaitProc = [this] {
            ++Begins;
            // Depth counts begins not yet ended. For example, a nested begin, begin, end, end goes
            // 1, 2, 1, 0, so Depth is 0 again only when every begin has found its end.
            ++Depth;
        };
        store::TData::EndBusyWaitProc = [this] {
            ++Ends;
            --Depth;
        };
    }
    ~TBusyHooks() {
        store::TData::BeginBusyWaitProc = FBegin;
        store::TData::EndBusyWaitProc = FEnd;
    }
    TBusyHooks(const TBusyHooks&) = delete;
    TBusyHooks& operator=(const TBusyHooks&) = delete;
    // Clears only the counters, not the installed hooks. A round calls it after its scene, so
    // counts from the setup are not included.
    void Reset() { Begins = Ends = Depth = 0; }

    int Begins = 0;
    int Ends = 0;
    int Depth = 0;

private:
    // May hold empty functions if nothing was installed before; those are restored as they are.
    std::function<void()> FBegin;
    std::function<void()> FEnd;
};

// Hooks is a member, so it is built after the base fixture and before SetUp, and it is destroyed
// after TearDown. Source is released before the base fixture tears down.
struct BusyWaitHooksTest : LiteDataSetFixture {
    void SetUp() override {
        LiteDataSetFixture::SetUp();
        Source.reset(rtl::Create<TCRDataSource>(nullptr));
    }
    void TearDown() override {
        Source.reset();
        LiteDataSetFixture::TearDown();
    }
    // BeforeExecute notes whether the host was told of the round it belongs to.
    TCustomDADataSet* Watched(const AnsiString& SQL) {
        TCustomDADataSet* ds = Query(SQL);
        // Depth > 0 here means a begin has run and its end has not, so the host was told of this
        // round before the statement reached the server.
        ds->BeforeExecute = [this](rtl::TObject*) { BusyAtBeforeExecute.push_back(Hooks.Depth > 0); };
        return ds;
    }
    TBusyHooks Hooks;
    std::vector<bool> BusyAtBeforeExecute;
    rtl::TOwnedPtr<TCRDataSource> Source;
};

// Scene runs before the hooks are reset, and Round runs after. The counts therefore cover only
// Round.
struct TRound {
    const char* Name;
    // Sets the scene; the hooks are counted from the round on.
    std::function<void()> Scene;
    std::function<void()> Round;
    // Whether the round runs BeforeExecute of a watched dataset.
    bool Executes;
};

TEST_F(BusyWaitHooksTest, EachServerRoundBeginsTheBusyIndicationAndEndsIt) {
    TCustomDADataSet* ds = nullptr;
    TCustomDADataSet* detail = nullptr;
    const TRound rounds[] = {
        {"connect", [&] { Conn->Disconnect(); }, [&] { Conn->Connect(); }, false},
        {"prepare", [&] { ds = Watched("SELECT * FROM sources"); }, [&] { ds->Prepare(); }, false},
        {"open", [&] { ds = Watched("SELECT * FROM sources"); }, [&] { ds->Open(); }, true},
        {"execute without rows", [&] { ds = Watched("UPDATE sources SET kind = 3"); }, [&] { ds->Execute(); }, true},
        {"execute with rows", [&] { ds = Watched("SELECT * FROM sources"); }, [&] { ds->Execute(); }, true},
        {"refresh",
         [&] {
             ds = Watched("SELECT * FROM sources");
             ds->Open();
         },
         [&] { ds->Refresh(); }, true},
        {"detail following its master",
         [&] {
             // The detail is linked to the master by its id through source_id, and both are opened
             // in the scene. The round's Next on the master makes the detail follow the new master
             // record, so the detail's BeforeExecute runs inside the round.
             ds = Query("SELECT * FROM sources ORDER BY id");
             Source->SetDataSet(ds);
             detail = Watched("SELECT * FROM organisations");
             detail->SetMasterSource(Source.get());
             detail->SetMasterFields(u"id");
             detail->SetDetailFields(u"source_id");
             ds->Open();
             detail->Open();
         },
         [&] { ds->Next(); }, true},
    };
    for (const TRound& r : rounds) {
        // SCOPED_TRACE names the round in any failure message that is raised inside the loop.
        SCOPED_TRACE(r.Name);
        r.Scene();
        Hooks.Reset();
        BusyAtBeforeExecute.clear();
        r.Round();
        // At least one begin is needed, and the ends must match the begins. A round with two
        // begins and two ends passes, but one that leaves a begin open ends with Depth 1 and
        // fails.
        EXPECT_GT(Hooks.Begins, 0);
        EXPECT_EQ(Hooks.Ends, Hooks.Begins);
        EXPECT_EQ(Hooks.Depth, 0);
        if (r.Executes) {
            // ASSERT returns from the whole test, so the rounds after it are skipped. Every
            // BeforeExecute recorded in the round must have seen the indication active.
            ASSERT_FALSE(BusyAtBeforeExecute.empty());
            for (bool busy : BusyAtBeforeExecute) EXPECT_TRUE(busy);
        }
    }
    // detail is set by the last round's scene. After Next, the detail holds the rows whose
    // source_id matches the master's second record.
    EXPECT_EQ(detail->RecordCount(), 3);
}

// Every query names a table called nowhere, and Query is used rather than Watched, so no
// BeforeExecute is recorded and Executes stays false.
TEST_F(BusyWaitHooksTest, ARoundThatFailsStillEndsTheBusyIndication) {
    TCustomDADataSet* ds = nullptr;
    rtl::TOwnedPtr<litedataset::TLiteTestConnection> other;
    const TRound rounds[] = {
        {"prepare", [&] { ds = Query("SELECT * FROM nowhere"); }, [&] { ds->Prepare(); }, false},
        {"open", [&] { ds = Query("SELECT * FROM nowhere"); }, [&] { ds->Open(); }, false},
        {"execute", [&] { ds = Query("UPDATE nowhere SET kind = 3"); }, [&] { ds->Execute(); }, false},
        {"connect to a file that cannot be made",
         [&] {
             other.reset(rtl::Create<litedataset::TLiteTestConnection>(nullptr));
             other->SetLoginPrompt(false);
             // The file lies under a missing folder beneath the fixture's Dir, and the loop
             // requires this connect to throw.
             other->Database = (Dir / "missing" / "none.sdb").string();
         },
         [&] { other->Connect(); }, false},
    };
    for (const TRound& r : rounds) {
        SCOPED_TRACE(r.Name);
        r.Scene();
        Hooks.Reset();
        // EXPECT_ANY_THROW catches the exception, so the counts can still be checked. Ends equal
        // to Begins shows that the end also runs when a round fails.
        EXPECT_ANY_THROW(r.Round());
        EXPECT_GT(Hooks.Begins, 0);
        EXPECT_EQ(Hooks.Ends, Hooks.Begins);
        EXPECT_EQ(Hooks.Depth, 0);
    }
}

}  // namespace
