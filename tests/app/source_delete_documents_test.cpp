// A source deleted from its journal takes its documents of every journal with it, and nothing of
// another source; the rows that only refer to it and its entries' attached files stay.
#include <filesystem>
#include <fstream>
#include <string>

#include "dbmod_fixture.h"

namespace apptest {
namespace {

TEST_F(DBModFixture, DeletingASourceDeletesItsDocumentsOfEveryJournalOnly) {
    static const char* const Documents[] = {"opisi",      "passport",      "transfer", "losses",  "events",
                                            "docs_other", "docs_approval", "renames",  "changes", "nomenclature"};
    // Sources 1 and 2 of kind 1; source 1 will be deleted.
    Raw("INSERT INTO sources (id, sourcekind_id, num, source_name) VALUES (1, 1, 1, 'a'), (2, 1, 2, 'b');");
    // Each document table gets rows for sources 1, 2 and 1, so afterwards only "2" may be left in
    // each.
    for (const char* table : Documents) Raw(std::string("INSERT INTO ") + table + " (source_id) VALUES (1), (2), (1);");
    // These rows only refer to source 1 or its documents: file 5 attached to its inventories, one
    // organisation, one opisi_fond row, two documents rows (one per passport) and four
    // opis_transfered rows (two inventories times two transfers).
    Raw("INSERT INTO files (id, file_name) VALUES (5, 'act.pdf'); UPDATE opisi SET file_id = 5 WHERE source_id = 1;"
        "INSERT INTO organisations (source_id) VALUES (1); INSERT INTO opisi_fond (source_id) VALUES (1);"
        "INSERT INTO documents (passport_id) SELECT id FROM passport WHERE source_id = 1;"
        "INSERT INTO opis_transfered (opis_id, transfer_id) SELECT o.id, t.id FROM opisi o, transfer t "
        "WHERE o.source_id = 1 AND t.source_id = 1;");
    // A copy of file 5 is stored on disk under its id.
    const std::string copy = FilesDir + "5.pdf";
    std::ofstream(copy) << "pdf";
    // The dataset is reopened to see the raw rows, then source 1 is made current for DeleteSource.
    Reopen(Mod->zSources.get());
    ASSERT_TRUE(Mod->zSources->Locate(u"id", rtl::Variant(1), {}));

    Mod->DeleteSource();

    EXPECT_EQ(One("SELECT group_concat(id) FROM sources"), "2");
    for (const char* table : Documents) {
        SCOPED_TRACE(table);
        EXPECT_EQ(One(std::string("SELECT group_concat(source_id) FROM ") + table), "2");
    }
    // The counts are concatenated as 1, 1, 2, 4 and 1, giving "11241": none of the referring rows
    // or files went.
    EXPECT_EQ(One("SELECT (SELECT count(*) FROM organisations) || (SELECT count(*) FROM opisi_fond) || "
                  "(SELECT count(*) FROM documents) || (SELECT count(*) FROM opis_transfered) || "
                  "(SELECT count(*) FROM files)"),
              "11241");
    EXPECT_TRUE(std::filesystem::exists(copy));
    // No transaction is left open, and no message was shown.
    EXPECT_FALSE(Mod->zServer->InTransaction());
    EXPECT_EQ(Services.Messages, std::vector<std::string>{});
}

}  // namespace
}  // namespace apptest
