// Statement components an update object supplies for the dataset's writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/access/DBAccess.h"
#include "tests/access/expect_raise.h"
#include "tests/access/writeback_fixture.h"

namespace {

using namespace daccess;
using UpdateObjectComponentTest = writeback::WriteBackFixture;

TEST_F(UpdateObjectComponentTest, AComponentRunsItsOwnTextAndAnEmptyOneIsRefused) {
    rtl::TOwnedPtr<TCustomDAUpdateSQL> update(rtl::Create<TCustomDAUpdateSQL>(nullptr));
    rtl::TOwnedPtr<TCustomDASQL> modify(rtl::Create<TCustomDASQL>(nullptr));
    // The modify component runs its own text, so upper() turns the posted "abc" into "ABC" on the
    // server.
    modify->SetSQL("UPDATE sources SET name = upper(:name) WHERE id = :OLD_id");
    update->SetModifyObject(modify.get());
    TCustomDADataSet* ds = Query("SELECT * FROM sources ORDER BY id");
    ds->SetUpdateObject(update.get());
    ds->Open();
    ds->Edit();
    ds->FieldByName("name")->SetAsString("abc");
    ds->Post();
    EXPECT_EQ(Column("SELECT name FROM sources WHERE id = 1"), std::vector<std::string>{"ABC"});

    modify->SetSQL("");
    ds->Edit();
    ds->FieldByName("name")->SetAsString("def");
    // With the component's text emptied, the post is refused and nothing reaches the server; after
    // Cancel the row still reads "ABC".
    accesstest::ExpectMessage([&] { ds->Post(); }, SUpdateSQLEmpty);
    ds->Cancel();
    EXPECT_EQ(Column("SELECT name FROM sources WHERE id = 1"), std::vector<std::string>{"ABC"});
}

}  // namespace
