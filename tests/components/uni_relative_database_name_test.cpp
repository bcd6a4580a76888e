// A relative database file name counts from the current folder at connect.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/components/uni_fixture.h"

namespace {

using namespace unitest;

class UniRelativeDatabaseNameTest : public UniFixture {};

TEST_F(UniRelativeDatabaseNameTest, TheFileIsFoundFromTheCurrentFolder) {
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(Dir);
    Conn->SetDatabase("  velmorat.sdb ");
    EXPECT_EQ(Conn->Database(), "velmorat.sdb");
    Conn->Connect();
    std::filesystem::current_path(cwd);
    // The open connection keeps the file it found, whatever the folder is now.
    EXPECT_EQ(Scalar("SELECT count(*) FROM sources").AsInteger(), 6);
    Conn->ExecSQL("DELETE FROM sources WHERE id = :ID", {Variant(6)});
    EXPECT_EQ(Column("SELECT count(*) FROM sources"), std::vector<std::string>{"5"});
}

}  // namespace
