// A dump given options or option lines keeps copies of them.
#include "data/components/UniDump.h"
#include "uni_fixture.h"

namespace unitest {
namespace {

using UniDumpCopyingSettersTest = UniFixture;

TEST_F(UniDumpCopyingSettersTest, OptionsAndLinesAreCopied) {
    rtl::TOwnedPtr<TUniDump> dump(rtl::Create<TUniDump>(nullptr));
    dump->SetConnection(Conn.get());

    rtl::TOwnedPtr<TDADumpOptions> options(rtl::Create<TDADumpOptions>());
    options->SetGenerateHeader(false);
    options->SetAddDrop(false);
    options->SetQuoteNames(true);
    options->SetCompleteInsert(true);
    dump->SetOptions(options.get());
    // `SetOptions` keeps its own object, not the pointer given; the later `SetAddDrop(true)` on
    // `options` leaves the dump's `AddDrop` false.
    ASSERT_NE(dump->Options(), options.get());
    options->SetAddDrop(true);
    EXPECT_FALSE(dump->Options()->GenerateHeader());
    EXPECT_FALSE(dump->Options()->AddDrop());
    EXPECT_TRUE(dump->Options()->QuoteNames());
    EXPECT_TRUE(dump->Options()->CompleteInsert());

    rtl::TOwnedPtr<rtl::TStringList> lines(rtl::Create<rtl::TStringList>());
    lines->Add("Depth=1");
    lines->Add("MySQL.Depth=2");
    // Clearing `lines` afterwards leaves the dump's two lines. The unprefixed "Depth=1" is stored
    // with the connection's provider name in front, and "MySQL.Depth=2" is kept as given.
    dump->SetSpecificOptions(lines.get());
    lines->Clear();
    EXPECT_EQ(dump->SpecificOptions()->Text(), "SQLite.Depth=1\r\nMySQL.Depth=2\r\n");

    // The copied options shape the backup.
    dump->SetTableNames("numbers");
    // With no header and no drop statements, the text starts with an empty line and then holds
    // only the inserts: names quoted because of `QuoteNames`, and the column list written because
    // of `CompleteInsert`.
    dump->Backup();
    EXPECT_EQ(dump->SQL()->Text(),
              "\r\nINSERT INTO \"numbers\"(\"kind\", \"last\") VALUES (1, 10);\r\n"
              "INSERT INTO \"numbers\"(\"kind\", \"last\") VALUES (2, 20);\r\n");
}

}  // namespace
}  // namespace unitest
