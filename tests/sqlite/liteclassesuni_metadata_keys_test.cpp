// Which indexes the metadata reports as unique, and which columns: the dataset takes the first
// unique index's columns as the key it updates and deletes rows by, so an index reported unique
// over columns that do not identify a row would make one edit reach several rows.
#include <gtest/gtest.h>

#include "tests/sqlite/lite_metadata_fixture.h"

using namespace litetest;

namespace {

using TRows = TMetaRows;

class LiteMetaDataKeysTest : public LiteMetaDataTest {
protected:
    void SetUp() override {
        LiteMetaDataTest::SetUp();
        Open();
        Exec(Conn.get(), "CREATE TABLE t (a INT, b TEXT, c TEXT)");
    }
};

TEST_F(LiteMetaDataKeysTest, AnIndexIsUniqueByItsKindAlone) {
    const struct {
        const char* index;
        const char* unique;
        TRows keyColumns;  // as a key is asked for: UNIQUE=1
    } cases[] = {
        {"CREATE UNIQUE INDEX ix ON t (a, b DESC)", "1", {{"a", "ASC"}, {"b", "DESC"}}},
        {"create /* one row each */ unique index ix ON t (b)", "1", {{"b", "ASC"}}},
        {"CREATE INDEX ix_unique_a ON t (a)", "0", {}},
        {"CREATE INDEX \"Unique\" ON t (a)", "0", {}},
        {"CREATE INDEX ix ON t (a) WHERE b <> 'unique'", "0", {}},
        // Unique only among the rows the condition selects: not a key of the table.
        {"CREATE UNIQUE INDEX ix ON t (a) WHERE b IS NOT NULL", "0", {}},
        // The expression's column alone is no key: 'X' and 'x' may share a value of a.
        {"CREATE UNIQUE INDEX ix ON t (lower(b), a)", "0", {}},
        {"CREATE UNIQUE INDEX ix ON t (b COLLATE NOCASE DESC, a)", "1", {{"b", "DESC"}, {"a", "ASC"}}},
    };
    for (const auto& [index, unique, keyColumns] : cases) {
        SCOPED_TRACE(index);
        Exec(Conn.get(), index);
        EXPECT_EQ(Answer("Indexes", "t", {u"INDEX_NAME", u"UNIQUE"}).at(0).at(1), unique);
        EXPECT_EQ(Answer(Get("IndexColumns", {"TABLE_NAME=t", "UNIQUE=1"}), {u"COLUMN_NAME", u"SORT_ORDER"}),
                  keyColumns);
        const bool isUnique = std::string(unique) == "1";
        EXPECT_EQ(Answer(Get("IndexColumns", {"TABLE_NAME=t", "UNIQUE=0"}), {u"COLUMN_NAME"}).empty(), isUnique);
        const std::string name = Answer("Indexes", "t", {u"INDEX_NAME"}).at(0).at(0);
        Exec(Conn.get(), "DROP INDEX \"" + name + "\"");
    }
}

TEST_F(LiteMetaDataKeysTest, TableTextsWithCommentsAndNamedConstraints) {
    Exec(Conn.get(),
         "CREATE TABLE c (a INT -- the first, with a comma\n"
         ", b TEXT /* ) , */ DEFAULT 'x', k INT,\n"
         "CONSTRAINT pk PRIMARY KEY (b DESC) ON CONFLICT ABORT, CHECK (a <> ')'),\n"
         "FOREIGN KEY (a) REFERENCES t (a), CONSTRAINT u UNIQUE (k, a))");
    EXPECT_EQ(Answer("Columns", "c", {u"COLUMN_NAME", u"DATA_TYPE", u"NULLABLE", u"DEFAULT_VALUE"}),
              (TRows{{"a", "INT", "1", "<null>"}, {"b", "TEXT", "1", "'x'"}, {"k", "INT", "1", "<null>"}}));
    EXPECT_EQ(
        Answer("IndexColumns", "c", {u"INDEX_NAME", u"COLUMN_NAME", u"COLUMN_POSITION", u"SORT_ORDER"}),
        (TRows{{"autoindex0", "b", "1", "DESC"}, {"autoindex1", "k", "1", "ASC"}, {"autoindex1", "a", "2", "ASC"}}));
}

// AUTOINCREMENT may follow the column of a key declared after the columns; the key is still that
// column, and the only one the dataset can update and delete rows by.
TEST_F(LiteMetaDataKeysTest, AnAutoincrementTableKeyNamesItsColumn) {
    const struct {
        const char* key;
        const char* order;
    } cases[] = {{"PRIMARY KEY (id AUTOINCREMENT)", "ASC"}, {"PRIMARY KEY (id DESC AUTOINCREMENT)", "DESC"}};
    for (const auto& [key, order] : cases) {
        SCOPED_TRACE(key);
        Exec(Conn.get(), std::string("CREATE TABLE k (id INTEGER, b TEXT, ") + key + ")");
        EXPECT_EQ(
            Answer(Get("IndexColumns", {"TABLE_NAME=k", "UNIQUE=1"}), {u"INDEX_NAME", u"COLUMN_NAME", u"SORT_ORDER"}),
            (TRows{{"autoindex0", "id", order}}));
        EXPECT_EQ(Answer("Columns", "k", {u"COLUMN_NAME", u"NULLABLE"}), (TRows{{"id", "0"}, {"b", "1"}}));
        Exec(Conn.get(), "DROP TABLE k");
    }
}

TEST_F(LiteMetaDataKeysTest, RestrictionsSelectTypesAndNames) {
    Exec(Conn.get(), "CREATE VIEW v AS SELECT a FROM t");
    Exec(Conn.get(), "CREATE VIEW a_view AS SELECT b FROM t");
    const struct {
        std::vector<const char*> restrictions;
        TRows tables;
    } cases[] = {
        {{}, {{"a_view", "view"}, {"t", "table"}, {"v", "view"}}},
        {{"TABLE_TYPE= Table , VIEW "}, {{"a_view", "view"}, {"t", "table"}, {"v", "view"}}},
        {{"TABLE_TYPE=TABLE"}, {{"t", "table"}}},
        {{"TABLE_TYPE=synonym"}, {}},
        {{"TABLE_NAME=V", "TABLE_TYPE=view"}, {{"v", "view"}}},
        {{"TABLE_NAME=v", "TABLE_TYPE=table"}, {}},
    };
    for (const auto& [restrictions, tables] : cases) {
        Restr->Clear();
        for (const char* l : restrictions) Restr->Add(l);
        SCOPED_TRACE(Restr->Text());
        EXPECT_EQ(
            Answer(Meta->GetMetaDataFor(Conn.get(), nullptr, "Tables", Restr.get()), {u"TABLE_NAME", u"TABLE_TYPE"}),
            tables);
    }
    // A view has no table text: no columns and no indexes; the name is given back as asked.
    EXPECT_TRUE(Answer("Columns", "v", {u"COLUMN_NAME"}).empty());
    EXPECT_EQ(Answer("Columns", " T ", {u"TABLE_NAME"}), (TRows{{"T"}, {"T"}, {"T"}}));
    EXPECT_EQ(MessageOf([&] { Get("Indexes", {}); }), rtl::Format(SRestrictionMustBeSet, {AnsiString("TABLE_NAME")}));
    EXPECT_EQ(MessageOf([&] { Get("IndexColumns", {"INDEX_NAME=x"}); }),
              rtl::Format(SRestrictionMustBeSet, {AnsiString("TABLE_NAME")}));
    for (const char* kind : {"Procedures", "ProcedureParameters", "Constraints"}) {
        SCOPED_TRACE(kind);
        store::TData* data = Get(kind, {"TABLE_NAME=t"});
        EXPECT_GT(data->Fields().Count(), 0);
        EXPECT_TRUE(Answer(data, {}).empty());
    }
}

}  // namespace
