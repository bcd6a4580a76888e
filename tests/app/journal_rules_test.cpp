// The rules every journal's rows follow on the real database file: the counter of numbers each
// journal draws from and the date its year comes from, the new rows the less used journals start
// with, and which journals' deletes take their entry's attached file along.
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "dbmod_fixture.h"

namespace apptest {
namespace {

// Each journal: its query, the date its year comes from, the new row it starts with.
struct TJournalRule {
    const char* Table;
    TJournal Journal;
    const char* DateField;
    std::function<VUdeVizov*(TDBMod&)> NewRow;
};

std::vector<TJournalRule> JournalRules() {
    return {
        {"opisi", jOpisi, "reg_date", [](TDBMod& m) { return m.NewOpis(1, 0), m.zOpisi.get(); }},
        {"transfer", jTransfer, "receipt_date", [](TDBMod& m) { return m.NewTransfer(0, true), m.zTransfer.get(); }},
        {"losses", jLosses, "reg_date", [](TDBMod& m) { return m.NewLoss(0), m.zLosses.get(); }},
        {"events", jEvents, "date_held", [](TDBMod& m) { return m.NewEvent(0), m.zEvents.get(); }},
        {"changes", jChanges, "epmk_date", [](TDBMod& m) { return m.NewChange(1, 1), m.zChanges.get(); }},
        {"nomenclature", jNomenclature, "reg_date",
         [](TDBMod& m) { return m.NewNomenclature(0), m.zNomenclature.get(); }},
        {"docs_approval", jDocsApproval, "reg_date", [](TDBMod& m) { return m.NewDocApproval(0), m.zDocsApp.get(); }},
        {"docs_other", jDocsOther, "reg_date", [](TDBMod& m) { return m.NewDocOther(0), m.zOther.get(); }},
    };
}

// Every journal draws from its own counter under the year filter and the row's kind, and takes its
// year from its own date on every save; the number stays once drawn.
TEST_F(DBModFixture, EachJournalNumbersUnderItsCodeAndDatesItsYear) {
    Raw("INSERT INTO sources (id, sourcekind_id, num, source_name) VALUES (1, 1, 1, 'a');");
    Mod->SetYear(2030);
    Mod->SetKind(3);
    for (VUdeVizov* q : Mod->DocJournals()) q->Open();
    for (const TJournalRule& j : JournalRules()) {
        SCOPED_TRACE(j.Table);
        const std::string table = j.Table;
        const std::string counter =
            "SELECT year_of || ':' || kind_id || ':' || next_num FROM numbers WHERE journal = " +
            std::to_string(j.Journal);
        VUdeVizov* q = j.NewRow(*Mod);
        ASSERT_EQ(q->State(), db::dsInsert);
        q->FieldByName("kind_id")->SetAsInteger(3);
        q->FieldByName(j.DateField)->SetAsDateTime(rtl::EncodeDate(2011, 5, 6));
        q->Post();
        const std::string id = std::to_string(q->FieldByName("id")->AsInteger());
        const std::string row = "SELECT num || ':' || year_of FROM " + table + " WHERE id = " + id;
        EXPECT_EQ(One(row), "1:2011");
        EXPECT_EQ(Column(counter), std::vector<std::string>{"2030:3:2"});

        q = j.NewRow(*Mod);
        q->FieldByName("kind_id")->SetAsInteger(3);
        q->FieldByName(j.DateField)->SetAsDateTime(rtl::EncodeDate(2012, 1, 1));
        q->Post();
        EXPECT_EQ(One("SELECT num FROM " + table + " WHERE id = " + std::to_string(q->FieldByName("id")->AsInteger())),
                  "2");
        EXPECT_EQ(Column(counter), std::vector<std::string>{"2030:3:3"});

        // A later save keeps the number and reads the year again from the date.
        ASSERT_TRUE(q->Locate(u"id", rtl::Variant(std::stoi(id)), {}));
        q->Edit();
        q->FieldByName(j.DateField)->SetAsDateTime(rtl::EncodeDate(2014, 2, 3));
        q->Post();
        EXPECT_EQ(One(row), "1:2014");
        EXPECT_EQ(Column(counter), std::vector<std::string>{"2030:3:3"});
    }
    EXPECT_EQ(One("SELECT units_count FROM transfer WHERE num = 1"), "0") << "a transfer's count is never empty";
}

// The new rows the tables of the other tests leave out.
TEST_F(DBModFixture, NewRowsOfTheOtherJournalsAndSourcesStartWithTheirDefaults) {
    CurrentUser = TUser{7, A(u8"Начальник"), alDepartmentHead};
    Mod->SetYear(0);
    Mod->SetKind(4);
    const auto text = [](VUdeVizov* Q, const char* Field) {
        db::TField* f = Q->FieldByName(Field);
        return f->IsNull() ? std::string("NULL") : rtl::AnsiToUTF8(f->AsString());
    };
    const std::string today = std::to_string(TodayDate);
    const auto date = [](VUdeVizov* Q, const char* Field) {
        db::TField* f = Q->FieldByName(Field);
        return f->IsNull() ? std::string("NULL") : std::to_string(static_cast<int>(f->AsDateTime()));
    };

    Mod->zNomenclature->Open();
    Mod->NewNomenclature(5);
    EXPECT_EQ(date(Mod->zNomenclature.get(), "reg_date"), today);
    EXPECT_EQ(text(Mod->zNomenclature.get(), "source_id"), "5");
    Mod->zNomenclature->Cancel();

    Mod->zDocsApp->Open();
    Mod->NewDocApproval(0);
    EXPECT_EQ(date(Mod->zDocsApp.get(), "reg_date"), today);
    EXPECT_EQ(text(Mod->zDocsApp.get(), "kind_id"), "4");
    EXPECT_EQ(text(Mod->zDocsApp.get(), "source_id"), "NULL");
    Mod->zDocsApp->Cancel();

    Mod->zChanges->Close();
    Mod->NewChange(0, 0);
    EXPECT_TRUE(Mod->zChanges->Active());
    EXPECT_EQ(text(Mod->zChanges.get(), "decision"), "NULL");
    EXPECT_EQ(text(Mod->zChanges.get(), "source_id"), "NULL");
    Mod->zChanges->Cancel();

    // A kind of 0 or less is an organisation; the short name starts empty, not unknown; a user who
    // is no curator leaves the curator to the card.
    Mod->zSources->Open();
    for (int kind : {0, -1}) {
        SCOPED_TRACE(kind);
        Mod->NewSource(kind);
        EXPECT_EQ(text(Mod->zSources.get(), "sourcekind_id"), "1");
        EXPECT_EQ(text(Mod->zSources.get(), "source_name"), "");
        EXPECT_EQ(text(Mod->zSources.get(), "curator_id"), "NULL");
        EXPECT_EQ(text(Mod->zSources.get(), "ownership"), "NULL");
        Mod->zSources->Cancel();
    }

    // A fund's inventory belongs to the source in context.
    Mod->SetSource(9);
    Mod->zOpisFond->Open();
    Mod->zOpisFond->Append();
    EXPECT_EQ(Mod->zOpisFond->Fields()[1]->AsInteger(), 9);
    Mod->zOpisFond->Cancel();
}

// A passport copied from the one shown takes its values but the flags' places too, leaves its
// source to the master link and takes the year asked for.
TEST_F(DBModFixture, APassportCopiedTakesEveryValueButItsKeyAndSource) {
    Raw("INSERT INTO sources (id, sourcekind_id, num, source_name) VALUES (1, 1, 1, 'a');"
        "INSERT INTO passport (id, source_id, year_of, address, area, staff, fire_signals, intr_signals, "
        "reading_hall, th_regime) VALUES (4, 1, 2019, 'ул.', 50, 3, 1, 1, 1, 1);");
    Reopen(Mod->zSources.get());
    Mod->zPassport->Open();
    ASSERT_EQ(Mod->zPassport->RecordCount(), 1);
    Mod->NewPassport(2021, true);
    Mod->zPassport->Post();
    EXPECT_EQ(One("SELECT year_of || ':' || address || ':' || area || ':' || staff || ':' || fire_signals || "
                  "intr_signals || reading_hall || th_regime || ':' || source_id FROM passport WHERE id <> 4"),
              U(u8"2021:ул.:50.0:3:1111:1"));
    Mod->NewPassport(2022, false);
    Mod->zPassport->Post();
    EXPECT_EQ(One("SELECT coalesce(address, '-') || ':' || fire_signals || intr_signals || reading_hall || "
                  "th_regime || ':' || source_id FROM passport WHERE year_of = 2022"),
              "-:0000:1");
}

// The entries of the inventories, losses, acts, events and other documents take their file along
// when deleted; a nomenclature leaves its file in place.
TEST_F(DBModFixture, WhichJournalsDeleteTakesTheAttachedFile) {
    const std::string picked = (Dir / "act.txt").string();
    std::ofstream(picked) << "act";
    struct {
        const char* Table;
        std::function<VUdeVizov*()> NewRow;
        bool TakesFile;
    } const cases[] = {
        {"opisi", [&] { return Mod->NewOpis(1, 0), Mod->zOpisi.get(); }, true},
        {"losses", [&] { return Mod->NewLoss(0), Mod->zLosses.get(); }, true},
        {"docs_approval", [&] { return Mod->NewDocApproval(0), Mod->zDocsApp.get(); }, true},
        {"events", [&] { return Mod->NewEvent(0), Mod->zEvents.get(); }, true},
        {"docs_other", [&] { return Mod->NewDocOther(0), Mod->zOther.get(); }, true},
        {"nomenclature", [&] { return Mod->NewNomenclature(0), Mod->zNomenclature.get(); }, false},
    };
    for (VUdeVizov* q : Mod->DocJournals()) q->Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Table);
        VUdeVizov* q = c.NewRow();
        Services.Picks.push_back(picked);
        ASSERT_TRUE(Mod->AttachFile(q));
        q->Post();
        const std::string id = One(std::string("SELECT file_id FROM ") + c.Table);
        const std::string copy = FilesDir + id + ".txt";
        ASSERT_TRUE(std::filesystem::exists(copy));
        q->Delete();
        EXPECT_EQ(One(std::string("SELECT count(*) FROM ") + c.Table), "0");
        EXPECT_EQ(std::filesystem::exists(copy), !c.TakesFile);
        EXPECT_EQ(One("SELECT count(*) FROM files WHERE id = " + id), c.TakesFile ? "0" : "1");
    }
}

// A copy is named by its files row and the picked name's extension as it stands, none for a name
// without one; the row keeps the name without its folder, and opening finds the copy.
TEST_F(DBModFixture, ACopyIsNamedByItsRowAndThePickedExtension) {
    const struct {
        const char8_t* Picked;
        const char* Extension;
    } cases[] = {{u8"Отчёт.PDF", ".PDF"}, {u8"README", ""}, {u8"архив.tar.gz", ".gz"}};
    std::filesystem::create_directory(Dir / "picked");
    Mod->zLosses->Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(U(c.Picked));
        const std::filesystem::path picked = Dir / "picked" / U(c.Picked);
        std::ofstream(picked) << U(c.Picked);
        Mod->NewLoss(0);
        Services.Picks.push_back(picked.string());
        ASSERT_TRUE(Mod->AttachFile(Mod->zLosses.get()));
        Mod->zLosses->Post();
        const std::string id = std::to_string(Mod->zLosses->FieldByName("file_id")->AsInteger());
        EXPECT_EQ(One("SELECT file_name FROM files WHERE id = " + id), U(c.Picked));
        const std::string copy = FilesDir + id + c.Extension;
        std::ifstream in(copy);
        std::string content;
        std::getline(in, content);
        EXPECT_EQ(content, U(c.Picked));
        Services.Opened.clear();
        Mod->OpenAttachedFile(Mod->zLosses.get());
        EXPECT_EQ(Services.Opened, std::vector<std::string>{copy});
    }
    EXPECT_EQ(Services.Messages, std::vector<std::string>{});
}

}  // namespace
}  // namespace apptest
