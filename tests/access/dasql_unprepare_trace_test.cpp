// Without a monitor of its connection's monitor class an SQL command with Debug on hands its
// prepare, unprepare and execution to the dialog hook; with Debug off it hands none of them, even
// while a monitor of another class exists.
#include <gtest/gtest.h>

#include "data/access/DASQLMonitor.h"
#include "data/access/DBAccess.h"
#include "framework/rtl/Ownership.h"
#include "lite_dataset_fixture.h"

using namespace daccess;
using litedataset::LiteDataSetFixture;

namespace {

using SQLUnprepareTraceTest = LiteDataSetFixture;

TEST_F(SQLUnprepareTraceTest, DebugTracesUnprepareLikePrepare) {
    ASSERT_FALSE(TCustomDASQLMonitor::HasMonitor());
    std::vector<std::pair<AnsiString, AnsiString>> heard;
    SQLMonitorDialogHook = [&](rtl::TComponent*, const AnsiString& SQL, const AnsiString& Operation,
                               const db::TParams*) { heard.emplace_back(Operation, SQL); };
    rtl::TScopeExit unhook([] { SQLMonitorDialogHook = nullptr; });
    rtl::TOwnedPtr<TCustomDASQL> sql(rtl::Create<TCustomDASQL>(nullptr));
    sql->SetConnection(Conn.get());
    sql->SetSQL("UPDATE sources SET kind = 2 WHERE id = 1 \r\n");

    for (bool debug : {true, false}) {
        SCOPED_TRACE(debug);
        heard.clear();
        sql->SetDebug(debug);
        sql->Prepare();
        ASSERT_TRUE(sql->Prepared());
        sql->UnPrepare();
        EXPECT_FALSE(sql->Prepared());
        using Heard = std::vector<std::pair<AnsiString, AnsiString>>;
        const AnsiString text = "UPDATE sources SET kind = 2 WHERE id = 1";
        const Heard expected = debug ? Heard{{"Prepare", text}, {"Unprepare", text}} : Heard{};
        EXPECT_EQ(heard, expected);
    }
}

// A monitor class no connection of this layer names, as the universal components' monitor is.
class TOtherComponentsMonitor : public TCustomDASQLMonitor {
    RTL_CLASS(TOtherComponentsMonitor, TCustomDASQLMonitor)
public:
    using TCustomDASQLMonitor::TCustomDASQLMonitor;
};

TEST_F(SQLUnprepareTraceTest, AMonitorOfAnotherClassDoesNotShowTheDialogUndebuggedStatements) {
    rtl::TOwnedPtr<rtl::TComponent> owner(rtl::Create<rtl::TComponent>(nullptr));
    owner->SetComponentStateFlag(rtl::csLoading, true);
    auto* other = rtl::Create<TOtherComponentsMonitor>(owner.get());
    owner->SetComponentStateFlag(rtl::csLoading, false);
    other->SetOptions({moDialog});
    other->SetActive(true);
    ASSERT_TRUE(TCustomDASQLMonitor::HasMonitor());
    ASSERT_FALSE(TCustomDASQLMonitor::HasMonitor(Conn.get()));

    std::vector<AnsiString> heard;
    SQLMonitorDialogHook = [&](rtl::TComponent*, const AnsiString&, const AnsiString& Operation, const db::TParams*) {
        heard.push_back(Operation);
    };
    rtl::TScopeExit unhook([] { SQLMonitorDialogHook = nullptr; });
    rtl::TOwnedPtr<TCustomDASQL> sql(rtl::Create<TCustomDASQL>(nullptr));
    sql->SetConnection(Conn.get());
    sql->SetSQL("UPDATE sources SET kind = 2 WHERE id = 1");
    for (bool debug : {false, true}) {
        SCOPED_TRACE(debug);
        heard.clear();
        sql->SetDebug(debug);
        sql->Prepare();
        sql->Execute();
        sql->UnPrepare();
        TCustomDADataSet* q = Query("SELECT id FROM sources");
        q->SetDebug(debug);
        q->Open();
        const std::vector<AnsiString> expected =
            debug ? std::vector<AnsiString>{"Prepare", "Execute", "Unprepare", "Open"} : std::vector<AnsiString>{};
        EXPECT_EQ(heard, expected);
    }
}

}  // namespace
