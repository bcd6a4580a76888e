// Reading column definitions from stored table texts: names in every quote form the engine accepts,
// defaults that are more than one lexeme, and keys over such names.
#include <gtest/gtest.h>

#include "tests/sqlite/lite_fixture.h"

using namespace litetest;

namespace {

using TRows = std::vector<std::vector<std::string>>;

class LiteColumnDefinitionsTest : public LiteTest {
protected:
    void SetUp() override {
        LiteTest::SetUp();
        Open();
        Meta.reset(rtl::Create<TSQLiteMetaData>());
        Restr.reset(rtl::Create<rtl::TStringList>());
    }
    void TearDown() override {
        Meta.reset();
        LiteTest::TearDown();
    }
    // The named columns of a metadata answer as text.
    TRows Answer(const char* Kind, const std::string& Table, const std::vector<std::u16string>& Columns) {
        Restr->Clear();
        Restr->Add("TABLE_NAME=" + Table);
        store::TData* data = Meta->GetMetaDataFor(Conn.get(), nullptr, Kind, Restr.get());
        TRows rows;
        void* buf = data->AllocRecBuf();
        data->SetToBegin();
        for (data->GetNextRecord(buf); !data->GetEof(); data->GetNextRecord(buf)) {
            std::vector<std::string> row;
            for (const auto& name : Columns) {
                Variant v = data->GetFieldValue(data->FieldByName(name)->FieldNo, buf);
                row.push_back(v.IsNull() ? "<null>" : v.AsAnsiString());
            }
            rows.push_back(row);
        }
        data->FreeRecBuf(buf);
        return rows;
    }
    rtl::TOwnedPtr<TSQLiteMetaData> Meta;
    rtl::TOwnedPtr<rtl::TStringList> Restr;
};

TEST_F(LiteColumnDefinitionsTest, EveryColumnIsReportedWithItsWholeNameAndDefault) {
    Exec(Conn.get(),
         "CREATE TABLE t (a INT DEFAULT (0), b TEXT, c INT DEFAULT -1, [other col] INT, "
         "\"q \"\"x\"\"\" TEXT DEFAULT 'it''s, (so)', `bq c` REAL DEFAULT 1.5e-3, 'sq c' BLOB DEFAULT x'0A', "
         "d DEFAULT (abs(-2) + (3)), e DEFAULT + 7, f INT DEFAULT .5, g DEFAULT CURRENT_TIMESTAMP, "
         "h [big int] CONSTRAINT [c,1] NOT NULL, i INT GENERATED ALWAYS AS (a + 1) VIRTUAL, j TEXT AS (b), "
         "CHECK ([other col] > 0), UNIQUE ([other col], \"q \"\"x\"\"\" DESC))");
    EXPECT_EQ(Answer("Columns", "t", {u"COLUMN_NAME", u"POSITION", u"DATA_TYPE", u"NULLABLE", u"DEFAULT_VALUE"}),
              (TRows{{"a", "1", "INT", "1", "(0)"},
                     {"b", "2", "TEXT", "1", "<null>"},
                     {"c", "3", "INT", "1", "-1"},
                     {"other col", "4", "INT", "1", "<null>"},
                     {"q \"x\"", "5", "TEXT", "1", "'it''s, (so)'"},
                     {"bq c", "6", "REAL", "1", "1.5e-3"},
                     {"sq c", "7", "BLOB", "1", "x'0A'"},
                     {"d", "8", "", "1", "(abs(-2) + (3))"},
                     {"e", "9", "", "1", "+ 7"},
                     {"f", "10", "INT", "1", ".5"},
                     {"g", "11", "", "1", "CURRENT_TIMESTAMP"},
                     {"h", "12", "big int", "1", "<null>"},
                     {"i", "13", "INT", "1", "<null>"},
                     {"j", "14", "TEXT", "1", "<null>"}}));

    Exec(Conn.get(), "CREATE INDEX ix ON t (`bq c` DESC, [other col])");
    EXPECT_EQ(Answer("IndexColumns", "t", {u"INDEX_NAME", u"COLUMN_NAME", u"SORT_ORDER"}),
              (TRows{{"autoindex0", "other col", "ASC"},
                     {"autoindex0", "q \"x\"", "DESC"},
                     {"ix", "bq c", "DESC"},
                     {"ix", "other col", "ASC"}}));
}

// The row id column is found by its whole name, whichever quotes it was declared in.
TEST_F(LiteColumnDefinitionsTest, AQuotedRowIdColumnIsTheOneNotNullable) {
    for (const char* name : {"[my id]", "\"my id\"", "`my id`", "'my id'"}) {
        SCOPED_TRACE(name);
        Exec(Conn.get(), std::string("CREATE TABLE k (") + name + " INTEGER PRIMARY KEY, v TEXT DEFAULT -2)");
        EXPECT_EQ(Answer("Columns", "k", {u"COLUMN_NAME", u"DATA_TYPE", u"NULLABLE", u"DEFAULT_VALUE"}),
                  (TRows{{"my id", "INTEGER", "0", "<null>"}, {"v", "TEXT", "1", "-2"}}));
        Exec(Conn.get(), "DROP TABLE k");
    }
}

}  // namespace
