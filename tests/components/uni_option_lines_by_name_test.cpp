// A component's option lines looked up and changed by option name, and refused while the query is
// open.
#include "uni_fixture.h"

namespace unitest {
namespace {

using UniOptionLinesByNameTest = UniFixture;

// A bare name matches the line whose prefix is this connection's provider, so "FetchAll" finds
// index 1 ("SQLite.") and not the "MySQL." line; a fully prefixed name finds its own line, and a
// prefix with no line gives -1.
TEST_F(UniOptionLinesByNameTest, AnOptionNameFindsItsPrefixedLine) {
    VUdeVizov* q = Query("SELECT * FROM sources", false);
    TSpecificOptionsList* lines = q->SpecificOptions();
    lines->Add("MySQL.FetchAll=False");
    lines->Add("SQLite.FetchAll=True");

    EXPECT_EQ(lines->IndexOfName("FetchAll"), 1);
    EXPECT_EQ(lines->Values("FetchAll"), "True");
    EXPECT_EQ(lines->IndexOfName("MySQL.FetchAll"), 0);
    EXPECT_EQ(lines->IndexOfName("Oracle.FetchAll"), -1);

    // Setting by name rewrites that line; a second line would never be read.
    lines->SetValues("FetchAll", "False");
    // Only the matching SQLite line is rewritten in place; the MySQL line and the order of the
    // lines stay as they were.
    EXPECT_EQ(lines->Text(), "MySQL.FetchAll=False\r\nSQLite.FetchAll=False\r\n");
    q->Open();
    EXPECT_EQ(q->RecordCount(), 6);
    // The open query follows the rewritten line, so fetch-all is off.
    EXPECT_FALSE(q->GetFetchAll());
    q->Close();

    // An empty value removes the line; setting the name again appends a fresh line at the end,
    // here index 1.
    lines->SetValues("FetchAll", "");
    EXPECT_EQ(lines->Text(), "MySQL.FetchAll=False\r\n");
    lines->SetValues("FetchAll", "True");
    EXPECT_EQ(lines->Strings(1), "SQLite.FetchAll=True");
    q->Open();
    EXPECT_TRUE(q->GetFetchAll());
}

TEST_F(UniOptionLinesByNameTest, AnOpenQueryRefusesChangesAndKeepsItsLines) {
    VUdeVizov* q = Query("SELECT * FROM sources");
    q->Open();
    rtl::TOwnedPtr<rtl::TStringList> other(rtl::Create<rtl::TStringList>());
    other->Add("SQLite.FetchAll=False");
    const std::vector<std::function<void()>> changes{
        [&] { q->SpecificOptions()->Add("SQLite.ExtendedFieldsInfo=False"); },
        [&] { q->SpecificOptions()->Clear(); },
        [&] { q->SpecificOptions()->SetStrings(0, "SQLite.FetchAll=False"); },
        [&] { q->SpecificOptions()->Delete(0); },
        [&] { q->SetSpecificOptions(other.get()); },
    };
    for (const auto& change : changes) {
        // Each change raises the open-dataset error and leaves the single line the fixture's query
        // starts with.
        EXPECT_EQ(MessageOf(change), "Cannot perform this operation on an open dataset");
        EXPECT_EQ(q->SpecificOptions()->Text(), "SQLite.FetchAll=True\r\n");
    }
    EXPECT_TRUE(q->Active());
}

}  // namespace
}  // namespace unitest
