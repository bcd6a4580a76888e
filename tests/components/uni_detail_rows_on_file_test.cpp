// A detail query over a real file whose master has no posted current row: it shows nothing, and
// follows again once the master is back on a row.
#include <gtest/gtest.h>

#include "tests/components/uni_fixture.h"

namespace {

using namespace unitest;

class UniDetailRowsOnFileTest : public UniFixture {
protected:
    // Contacts under the sources that MasterSQL selects.
    VUdeVizov* Detail(const AnsiString& MasterSQL) {
        Master = Query(MasterSQL);
        MasterDS.reset(rtl::Create<TUniDataSource>(nullptr));
        MasterDS->SetDataSet(Master);
        VUdeVizov* contacts = Query("SELECT * FROM contacts ORDER BY id");
        contacts->SetMasterSource(MasterDS.get());
        contacts->SetMasterFields(u"id");
        contacts->SetDetailFields(u"source_id");
        Master->Open();
        contacts->Open();
        return contacts;
    }

    VUdeVizov* Master = nullptr;
    rtl::TOwnedPtr<TUniDataSource> MasterDS;
};

TEST_F(UniDetailRowsOnFileTest, AMasterRowNotYetPostedHasNoDetailRows) {
    Raw("INSERT INTO contacts (source_id, person) VALUES (1, 'a1'), (1, 'a2'), (2, 'b1')");
    VUdeVizov* contacts = Detail("SELECT * FROM sources ORDER BY id");
    EXPECT_EQ(Ids(contacts), (std::vector<int>{1, 2}));
    Master->Append();
    EXPECT_EQ(contacts->RecordCount(), 0);
    EXPECT_TRUE(contacts->Eof());
    Master->Cancel();
    Master->First();
    EXPECT_EQ(Ids(contacts), (std::vector<int>{1, 2}));
    Master->Next();
    EXPECT_EQ(Ids(contacts), (std::vector<int>{3}));
}

TEST_F(UniDetailRowsOnFileTest, AMasterWithoutRowsGivesAnEmptyDetail) {
    Raw("INSERT INTO contacts (source_id, person) VALUES (1, 'a1')");
    VUdeVizov* contacts = Detail("SELECT * FROM sources WHERE id > 100");
    EXPECT_EQ(contacts->RecordCount(), 0);
    EXPECT_TRUE(contacts->Eof());
}

}  // namespace
