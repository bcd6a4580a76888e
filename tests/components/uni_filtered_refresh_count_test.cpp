// A filtered query that is refreshed still counts and numbers only the records it shows.
#include "uni_fixture.h"

namespace unitest {
namespace {

struct FilteredRefreshTest : UniFixture {};

TEST_F(FilteredRefreshTest, RecordCountAndNumbersHoldAcrossARefresh) {
    // The sources of kind 1 are S2, S4 and S6; by a filter event and by a search typed in.
    for (bool byEvent : {true, false}) {
        SCOPED_TRACE(byEvent ? "filter event" : "text filter");
        VUdeVizov* q = Query("SELECT id, name, kind FROM sources ORDER BY id");
        if (byEvent)
            q->SetOnFilterRecord(
                [](db::TDataSet* ds, bool& accept) { accept = ds->FieldByName("kind")->AsInteger() == 1; });
        else
            q->SetTextFilter(u"name", [](std::string_view t, bool) { return t == "S2" || t == "S4" || t == "S6"; });
        q->SetFiltered(true);
        q->Open();
        EXPECT_EQ(q->RecordCount(), 3);
        q->Refresh();
        EXPECT_EQ(q->RecordCount(), 3);
        q->Last();
        EXPECT_EQ(q->RecNo(), 3);
        q->SetRecNo(2);
        EXPECT_EQ(q->FieldByName("name")->AsString(), "S4");
        q->Close();
    }
}

}  // namespace
}  // namespace unitest
