// A source's short name may be as long as its column allows; the document journals look it up
// into fields of their own, most of them shorter.

#include "dbmod_fixture.h"

namespace apptest {
namespace {

TEST_F(DBModFixture, ASourceNameLongerThanAJournalsLookUpStillShows) {
    std::string name;
    for (int i = 0; i < 24; ++i) name += U(u8"Управление");  // 240 characters
    Raw("INSERT INTO sources (id, sourcekind_id, num, source_name) VALUES (1, 1, 1, '" + name + "');" +
        "INSERT INTO losses (id, num, source_id, year_of) VALUES (1, 1, 1, 2020);" +
        "INSERT INTO events (id, num, source_id, year_of) VALUES (1, 1, 1, 2020);" +
        "INSERT INTO docs_other (id, num, source_id, year_of) VALUES (1, 1, 1, 2020);" +
        "INSERT INTO opisi (id, num, source_id, year_of) VALUES (1, 1, 1, 2020);");
    Mod->SetYear(0);
    for (VUdeVizov* q : {Mod->zLosses.get(), Mod->zEvents.get(), Mod->zOther.get(), Mod->zOpisi.get()}) {
        SCOPED_TRACE(q->SQL());
        EXPECT_EQ(MessageOf([&] { Mod->OpenWaiting(q); }), "");
        ASSERT_TRUE(q->Active());
        ASSERT_EQ(q->RecordCount(), 1);
        const std::string shown = rtl::AnsiToUTF8(q->FieldByName("source_name")->AsString());
        EXPECT_FALSE(shown.empty());
        EXPECT_EQ(name.substr(0, shown.size()), shown);
    }
}

// A name of an ordinary length shows whole in every document journal.
TEST_F(DBModFixture, EveryJournalShowsAnOrdinarySourceNameWhole) {
    const std::string name = U(u8"Управление культуры администрации Заречного района");
    Raw("INSERT INTO sources (id, sourcekind_id, num, source_name) VALUES (1, 1, 1, '" + name + "');");
    for (const char* table :
         {"opisi", "transfer", "losses", "events", "changes", "nomenclature", "docs_approval", "docs_other"})
        Raw(std::string("INSERT INTO ") + table + " (id, num, source_id, year_of) VALUES (1, 1, 1, 2020);");
    Mod->SetYear(0);
    for (VUdeVizov* q : Mod->DocJournals()) {
        SCOPED_TRACE(q->SQL());
        Mod->OpenWaiting(q);
        EXPECT_EQ(rtl::AnsiToUTF8(q->FieldByName("source_name")->AsString()), name);
    }
}

}  // namespace
}  // namespace apptest
