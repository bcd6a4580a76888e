// A detail query linked to its master locally, over a database file: it follows the master in
// its own sort, a new record takes the master's key and reaches the file; and cached changes of
// which one is reverted reach the file without it.
#include <gtest/gtest.h>

#include "tests/components/uni_fixture.h"

namespace {

using namespace unitest;

struct UniLocalDetailOnFile : UniFixture {};

TEST_F(UniLocalDetailOnFile, DetailFollowsTheMasterInItsSortAndWritesNewRecords) {
    // These become contacts 1 to 5. Source 1 gets b then a, and source 3 gets e then d, so sorting
    // by person reverses the insert order.
    Raw("INSERT INTO contacts (source_id, person) VALUES (1,'b'),(1,'a'),(2,'c'),(3,'e'),(3,'d')");
    VUdeVizov* master = Query("SELECT id, name FROM sources ORDER BY id");
    VUdeVizov* detail = Query("SELECT id, source_id, person FROM contacts");
    rtl::TOwnedPtr<db::TDataSource> source(rtl::Create<db::TDataSource>(nullptr));
    source->SetDataSet(master);
    // Local master-detail and the detail's index are set before either query opens. Master opens
    // first so the detail has a current master row to follow.
    detail->Options()->SetLocalMasterDetail(true);
    detail->SetMasterSource(source.get());
    detail->SetMasterFields(u"id");
    detail->SetDetailFields(u"source_id");
    detail->SetIndexFieldNames("person");
    master->Open();
    detail->Open();
    auto persons = [&] {
        std::vector<std::string> r;
        for (detail->First(); !detail->Eof(); detail->Next())
            r.push_back(detail->FieldByName("person")->AsString().c_str());
        return r;
    };
    EXPECT_EQ(persons(), (std::vector<std::string>{"a", "b"}));
    master->Next();
    // Two Next calls move the master to source id 3.
    master->Next();
    EXPECT_EQ(persons(), (std::vector<std::string>{"d", "e"}));
    detail->Append();
    // Append fills the detail field source_id from the master's current id.
    EXPECT_EQ(detail->FieldByName("source_id")->AsInteger(), 3);
    detail->FieldByName("person")->SetAsString("c3");
    detail->Post();
    EXPECT_EQ(persons(), (std::vector<std::string>{"c3", "d", "e"}));
    // The new contact takes id 6, the next one after the five rows already inserted.
    EXPECT_EQ(Column("SELECT source_id || ':' || person FROM contacts WHERE id = 6"),
              (std::vector<std::string>{"3:c3"}));
    master->First();
    EXPECT_EQ(persons(), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(detail->Locate(u"person", Variant(AnsiString("b")), {}));
    // Lookup finds 'a', which was inserted second and so has id 2, without moving the cursor away
    // from 'b'.
    EXPECT_EQ(detail->Lookup(u"person", Variant(AnsiString("a")), u"id").AsInteger(), 2);
    EXPECT_EQ(detail->FieldByName("person")->AsString(), "b");
    // The master link is cleared before the test ends.
    detail->SetMasterSource(nullptr);
}

TEST_F(UniLocalDetailOnFile, RevertedCachedChangeNeverReachesTheFile) {
    VUdeVizov* q = Query("SELECT id, name FROM sources ORDER BY id");
    q->SetCachedUpdates(true);
    q->Open();
    // With cached updates, the edit of row 1, the delete of the last row and the append stay in
    // memory; the file is unchanged until ApplyUpdates.
    PostName(q, "edited");
    q->Last();
    q->Delete();
    q->Append();
    q->FieldByName("name")->SetAsString("new");
    q->Post();
    EXPECT_EQ(Column("SELECT name FROM sources ORDER BY id"),
              (std::vector<std::string>{"S1", "S2", "S3", "S4", "S5", "S6"}));
    // After Post the current record is the appended one, so reverting it drops only the insert.
    // ApplyUpdates then writes the edit and the delete: S6 is gone and "new" never appears.
    q->RevertRecord();
    q->ApplyUpdates();
    q->CommitUpdates();
    EXPECT_EQ(Column("SELECT name FROM sources ORDER BY id"),
              (std::vector<std::string>{"edited", "S2", "S3", "S4", "S5"}));
    EXPECT_FALSE(q->UpdatesPending());
}

}  // namespace
