// A cached edit that moves a row in a locally sorted query, then deleted: the row goes back to
// its place with its stored values, and the apply deletes the stored row by its old key.
#include <gtest/gtest.h>

#include "tests/components/uni_fixture.h"

namespace {

using namespace unitest;

class UniSortedEditThenDelete : public UniFixture {
protected:
    std::vector<std::string> Shown(VUdeVizov* q) {
        std::vector<std::string> names;
        for (q->First(); !q->Eof(); q->Next()) names.push_back(q->FieldByName("name")->AsString().c_str());
        return names;
    }
};

TEST_F(UniSortedEditThenDelete, TheDeleteReachesTheStoredRow) {
    VUdeVizov* q = Query("SELECT id, name FROM sources");
    q->SetCachedUpdates(true);
    q->Open();
    q->SetIndexFieldNames("name");
    ASSERT_TRUE(q->Locate(u"name", Variant(AnsiString("S2")), {}));
    q->Edit();
    q->FieldByName("name")->SetAsString("Z2");
    q->Post();
    EXPECT_EQ(Shown(q), (std::vector<std::string>{"S1", "S3", "S4", "S5", "S6", "Z2"}));

    q->Last();
    q->Delete();
    EXPECT_EQ(std::string(q->FieldByName("name")->AsString().c_str()), "S6");
    EXPECT_EQ(q->RecNo(), 5);
    EXPECT_EQ(q->RecordCount(), 5);
    EXPECT_EQ(Shown(q), (std::vector<std::string>{"S1", "S3", "S4", "S5", "S6"}));

    q->ApplyUpdates();
    q->CommitUpdates();
    EXPECT_EQ(Column("SELECT name FROM sources ORDER BY id"), (std::vector<std::string>{"S1", "S3", "S4", "S5", "S6"}));
    q->CancelUpdates();
    EXPECT_EQ(Shown(q), (std::vector<std::string>{"S1", "S3", "S4", "S5", "S6"}));
}

}  // namespace
