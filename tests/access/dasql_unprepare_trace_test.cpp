// Without any monitor an SQL command with Debug on hands its prepare and its unprepare to the
// dialog hook; with Debug off it hands neither.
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

}  // namespace
