// A query on a table without a key of its own writes its rows back by a unique index's columns:
// only an index that truly makes them unique may serve, or one edit would reach several rows.
#include <gtest/gtest.h>

#include "tests/components/uni_fixture.h"

namespace {

using namespace unitest;

TEST_F(UniFixture, OnlyATrueUniqueIndexKeysTheRowsWrittenBack) {
    const char* indexes[] = {
        "CREATE INDEX ix_unique_code ON docs (code)",
        "CREATE UNIQUE INDEX ux_code ON docs (code) WHERE code <> 'A'",
        "CREATE UNIQUE INDEX ux_code ON docs (lower(note), code)",
    };
    for (const char* index : indexes) {
        SCOPED_TRACE(index);
        Raw("DROP TABLE IF EXISTS docs; CREATE TABLE docs (code VARCHAR(10), note VARCHAR(10));"
            "INSERT INTO docs VALUES ('A', 'one'), ('A', 'two'), ('B', 'three');");
        Raw(index);
        VUdeVizov* q = Query("SELECT code, note FROM docs ORDER BY note");
        q->Open();
        q->First();  // ('A', 'one')
        q->Edit();
        q->FieldByName("note")->SetAsString("first");
        q->Post();
        q->Close();
        EXPECT_EQ(Column("SELECT note FROM docs ORDER BY note"), (std::vector<std::string>{"first", "three", "two"}));
    }
}

}  // namespace
