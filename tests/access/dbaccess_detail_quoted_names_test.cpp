// The server detail condition with quoted names over SQLite, whose statements take no quoted
// parameter names.
#include <gtest/gtest.h>

#include "data/access/DBAccess.h"
#include "framework/db/DB.h"
#include "lite_dataset_fixture.h"

using namespace daccess;
using litedataset::LiteDataSetFixture;

namespace {

using DetailQuotedNamesTest = LiteDataSetFixture;

}  // namespace

TEST_F(DetailQuotedNamesTest, QuotedColumnWithABareParameterFollowsTheMaster) {
    TCustomDADataSet* master = Query("SELECT * FROM sources ORDER BY id");
    rtl::TOwnedPtr<TCRDataSource> src(rtl::Create<TCRDataSource>(nullptr));
    src->SetDataSet(master);
    TCustomDADataSet* detail = Query("SELECT * FROM organisations ORDER BY id");
    detail->SetMasterSource(src.get());
    detail->SetMasterFields(u"id");
    detail->SetDetailFields(u"source_id");
    master->Open();
    detail->Open();
    // The option reopens the detail with the condition written anew.
    detail->Options()->SetQuoteNames(true);
    ASSERT_TRUE(detail->Active());
    const AnsiString text = detail->GetFinalSQL();
    // The column comes out quoted while the parameter stays bare, so SQLite can still bind it, and
    // the parameter named after the master field must exist for the master to fill.
    EXPECT_NE(text.find("\"source_id\" = :id"), AnsiString::npos) << text;
    ASSERT_NE(detail->Params()->FindParam("id"), nullptr);
    // Master row 1 owns organisations 1 and 2, row 2 owns 3 to 5, and row 3 owns none.
    EXPECT_EQ(Ids(detail), (std::vector<int>{1, 2}));
    master->Next();
    EXPECT_EQ(Ids(detail), (std::vector<int>{3, 4, 5}));
    master->Next();
    EXPECT_TRUE(detail->IsEmpty());

    // A close and reopen on the empty master row keeps the result empty, and moving back to the
    // first row refills it, so the rewritten condition survives a reopen.
    detail->Close();
    detail->Open();
    EXPECT_TRUE(detail->IsEmpty());
    master->First();
    EXPECT_EQ(Ids(detail), (std::vector<int>{1, 2}));
}
