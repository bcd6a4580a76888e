// A detail query that reads its rows from the file per master row (not filtered locally): a row
// appended to it takes the master's key, holds its new id right after Post and reaches the file.
#include <gtest/gtest.h>

#include "tests/components/uni_fixture.h"

namespace {

using namespace unitest;

struct UniDetailAppendOnFile : UniFixture {};

TEST_F(UniDetailAppendOnFile, AppendedDetailRowTakesTheMasterKeyAndReachesTheFile) {
    VUdeVizov* master = Query("SELECT * FROM sources ORDER BY id");
    rtl::TOwnedPtr<TUniDataSource> ds(rtl::Create<TUniDataSource>(nullptr));
    ds->SetDataSet(master);
    VUdeVizov* contacts = Query("SELECT * FROM contacts ORDER BY id");
    contacts->SetMasterSource(ds.get());
    contacts->SetMasterFields(u"id");
    contacts->SetDetailFields(u"source_id");
    master->Open();
    contacts->Open();
    master->Next();
    contacts->Append();
    EXPECT_EQ(contacts->FieldByName("source_id")->AsInteger(), 2);
    contacts->FieldByName("person")->SetAsString("p");
    contacts->Post();
    EXPECT_EQ(contacts->Fields().Fields(0)->AsInteger(), 1) << "the new row id right after Post";
    EXPECT_EQ(Column("SELECT source_id || ':' || person FROM contacts"), std::vector<std::string>{"2:p"});
    master->First();
    EXPECT_EQ(contacts->RecordCount(), 0);
    master->Next();
    EXPECT_EQ(Ids(contacts), std::vector<int>{1});
}

}  // namespace
