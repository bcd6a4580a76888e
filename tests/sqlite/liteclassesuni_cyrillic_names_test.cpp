// Metadata of tables and columns named in Cyrillic, stored in either encoding: the engine lowers
// only ASCII letters, so names are matched here in the application's own case rules.
#include "tests/sqlite/lite_metadata_fixture.h"

using namespace litetest;

namespace {

using TRows = TMetaRows;

// The bool parameter sets pidUseUnicode, so every test runs once per text encoding.
class LiteCyrillicNamesTest : public LiteMetaDataTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        LiteMetaDataTest::SetUp();
        // The connection is built here rather than through Open, so that pidUseUnicode is set
        // before Connect.
        Conn = NewConnection(DbPath);
        Conn->SetProp(pidUseUnicode, Variant(GetParam()));
        Conn->Connect("");
        Exec(Conn.get(), A(u8"CREATE TABLE \"Фонды\" (Код INTEGER PRIMARY KEY, Название TEXT DEFAULT 'Без имени', "
                           u8"UNIQUE (Название))"));
        Exec(Conn.get(), A(u8"CREATE INDEX \"Инд\" ON \"Фонды\" (Название DESC)"));
        Exec(Conn.get(), "CREATE TABLE other (x INTEGER)");
    }
};

TEST_P(LiteCyrillicNamesTest, TablesAreFoundWhicheverCaseTheyAreAskedIn) {
    // The same table is asked for in three letter cases, and every answer gives the stored name.
    for (const char8_t* asked : {u8"Фонды", u8"фонды", u8"ФОНДЫ"}) {
        const AnsiString table = A(asked);
        SCOPED_TRACE(rtl::AnsiToUTF8(table));
        EXPECT_EQ(Answer("Tables", table, {u"TABLE_NAME"}), (TRows{{"Фонды"}}));
        EXPECT_EQ(Answer("Columns", table, {u"COLUMN_NAME", u"NULLABLE", u"DEFAULT_VALUE"}),
                  (TRows{{"Код", "0", "<null>"}, {"Название", "1", "'Без имени'"}}));
        // autoindex0 is reported for the primary key Код and autoindex1 for the UNIQUE clause on
        // Название, both unique; Инд is not unique.
        EXPECT_EQ(Answer("Indexes", table, {u"INDEX_NAME", u"UNIQUE"}),
                  (TRows{{"autoindex0", "1"}, {"autoindex1", "1"}, {"Инд", "0"}}));
        EXPECT_EQ(
            Answer("IndexColumns", table, {u"INDEX_NAME", u"COLUMN_NAME", u"SORT_ORDER"}),
            (TRows{{"autoindex0", "Код", "ASC"}, {"autoindex1", "Название", "ASC"}, {"Инд", "Название", "DESC"}}));
    }
}

// Names the two instances UTF8 and CodePage.
INSTANTIATE_TEST_SUITE_P(Encodings, LiteCyrillicNamesTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "UTF8" : "CodePage"; });

}  // namespace
