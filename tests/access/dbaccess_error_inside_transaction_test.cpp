// A server error inside an open transaction on an SQLite file, read back with the engine's own
// API: the error leaves the connection usable, so the transaction and what it wrote before stay
// until the commit.
#include <gtest/gtest.h>

#include "tests/access/lite_dataset_fixture.h"
#include "tests/support/lite_file_fixture.h"

namespace {

using namespace daccess;
using ErrorInsideTransactionTest = litedataset::LiteDataSetFixture;

TEST_F(ErrorInsideTransactionTest, TheTransactionAndItsEarlierWritesSurviveTheError) {
    std::vector<bool> reported;
    Conn->OnError = [&](rtl::TObject*, EDAError&, bool& Fail) { reported.push_back(Fail); };
    Conn->StartTransaction();
    Conn->ExecSQL("UPDATE sources SET name = 'kept' WHERE id = 1");
    EXPECT_THROW(Conn->ExecSQL("INSERT INTO sources (id, name) VALUES (2, 'duplicate')"), EDAError);
    EXPECT_EQ(reported, (std::vector<bool>{true}));
    EXPECT_TRUE(Conn->Connected());
    EXPECT_TRUE(Conn->InTransaction());
    EXPECT_EQ(litetest::ReadColumn(Conn->Database, "SELECT name FROM sources WHERE id = 1"),
              (std::vector<std::string>{rtl::AnsiToUTF8(litedataset::A(u8"Архив 1"))}));

    Conn->Commit();
    EXPECT_EQ(litetest::ReadColumn(Conn->Database, "SELECT name FROM sources WHERE id = 1"),
              (std::vector<std::string>{"kept"}));
    EXPECT_EQ(litetest::ReadColumn(Conn->Database, "SELECT count(*) FROM sources"), (std::vector<std::string>{"5"}));
}

}  // namespace
