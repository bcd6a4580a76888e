// The SQLite dump processor's query: every column of a row arrives as ready SQL literal text, which
// the processor writes as it stands.
#include <gtest/gtest.h>

#include "data/components/UniDump.h"
#include "data/sqlite/LiteServicesUni_Processors.h"
#include "data/sqlite/SQLiteUniProvider.h"
#include "uni_fixture.h"

namespace unitest {
namespace {

// Each test gets a dump on the fixture's connection and a processor made from that dump's
// processor class.
struct LiteDumpQueryTest : UniFixture {
    void SetUp() override {
        UniFixture::SetUp();
        Dump.reset(rtl::Create<TUniDump>(nullptr));
        Dump->SetConnection(Conn.get());
        Processor.reset(Dump->GetProcessorClass().Create(Dump.get()));
    }
    // The processor is released before the dump it was created for, the reverse of SetUp.
    void TearDown() override {
        Processor.reset();
        Dump.reset();
        UniFixture::TearDown();
    }
    rtl::TOwnedPtr<TUniDump> Dump;
    rtl::TOwnedPtr<TDADumpProcessor> Processor;
};

TEST_F(LiteDumpQueryTest, EveryColumnIsItsLiteralAndIsWrittenUnchanged) {
    ASSERT_NE(dynamic_cast<sqlite::TCustomLiteDumpProcessor*>(Processor.get()), nullptr);
    // The rows cover NULL, a quote inside text, a blob with a zero byte, negative integer and real
    // values, and empty text and blob.
    Raw("CREATE TABLE d (n, t TEXT, b BLOB, i INTEGER, r REAL);"
        "INSERT INTO d VALUES (NULL, 'it''s', X'00A1FF', -42, 2.5);"
        "INSERT INTO d VALUES (1, '', X'', 0, -0.25);");
    rtl::TOwnedPtr<daccess::TCustomDADataSet> q(Processor->GetQuery());
    EXPECT_TRUE(q->ReadOnly());
    EXPECT_TRUE(q->UniDirectional());
    q->SetSQL("SELECT n, t, b, i, r FROM d ORDER BY rowid");
    q->Open();
    const std::vector<std::vector<std::string>> expected{{"NULL", "'it''s'", "X'00A1FF'", "-42", "2.5"},
                                                         {"1", "''", "X''", "0", "-0.25"}};
    std::vector<std::vector<std::string>> read;
    // For every column the processor's dump value equals the field's text, so what the query reads
    // is written unchanged; NULL arrives as the text "NULL", not as a null field.
    for (; !q->Eof(); q->Next()) {
        std::vector<std::string> row;
        for (int i = 0; i < q->FieldCount(); ++i) {
            db::TField* f = q->Fields()[i];
            EXPECT_FALSE(f->IsNull()) << "a literal is never null";
            EXPECT_EQ(Processor->GetFieldValueForDump(f), f->AsString());
            row.push_back(f->AsString());
        }
        read.push_back(row);
    }
    EXPECT_EQ(read, expected);
}

TEST_F(LiteDumpQueryTest, TextKeepsEveryCharacterTheDatabaseHolds) {
    Raw("CREATE TABLE w (t TEXT);"
        "INSERT INTO w VALUES ('\xe6\x97\xa5''\xd0\xaf');"
        "INSERT INTO w VALUES (CAST(X'610062' AS TEXT));");
    // The option is added before the query is created and opened, so the text is read as wide
    // characters.
    Conn->SpecificOptions()->Add("SQLite.UseUnicode=True");
    rtl::TOwnedPtr<daccess::TCustomDADataSet> q(Processor->GetQuery());
    q->SetSQL("SELECT t FROM w ORDER BY rowid");
    q->Open();
    // Both multibyte characters survive inside the quoted literal, with the quote between them
    // doubled.
    EXPECT_EQ(q->Fields()[0]->AsWideString(), u"'\u65e5''\u042f'");
    // The second row's text holds a zero byte in the middle.
    q->Next();
    // A zero character would end a quoted literal.
    EXPECT_EQ(q->Fields()[0]->AsString(), "CAST(X'610062' AS TEXT)");
}

}  // namespace
}  // namespace unitest
