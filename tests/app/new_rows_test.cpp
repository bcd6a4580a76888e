// What each new journal row starts with, the year its number counts under, and what a source's
// deletion leaves in place.
#include <functional>
#include <string>

#include "dbmod_fixture.h"

namespace apptest {
namespace {

// Gives "NULL" for a null field and the field's text converted to UTF-8 otherwise, so a check can
// tell a null from an empty string.
std::string Val(VUdeVizov* Q, const char* Field) {
    db::TField* f = Q->FieldByName(Field);
    return f->IsNull() ? "NULL" : rtl::AnsiToUTF8(f->AsString());
}

TEST_F(DBModFixture, NewRowsStartWithTheirDefaults) {
    // The user's id 7 is what the event and personal fund rows are expected to take as curator_id.
    CurrentUser = TUser{7, A(u8"Куратор"), alCurator};
    Mod->SetYear(0);
    // Kind 6 set here is the kind_id expected on the inventory, transfer, event and other document
    // rows, while the loss is expected to start with "0".
    Mod->SetKind(6);
    const std::string today = std::to_string(TodayDate);
    // Casting the date to int keeps only the whole day, so a new row's date compares equal to
    // TodayDate whatever the time of day.
    auto date = [](VUdeVizov* Q, const char* Field) {
        db::TField* f = Q->FieldByName(Field);
        return f->IsNull() ? std::string("NULL") : std::to_string(static_cast<int>(f->AsDateTime()));
    };
    struct {
        const char* Name;
        // Make starts a new row on a journal's dataset and returns that dataset; Check then reads
        // the fields of the row being inserted.
        std::function<VUdeVizov*()> Make;
        std::function<void(VUdeVizov*)> Check;
    } const cases[] = {
        {"opis",
         [&] {
             Mod->zOpisi->Open();
             Mod->NewOpis(10, 3);
             return Mod->zOpisi.get();
         },
         [&](VUdeVizov* q) {
             EXPECT_EQ(date(q, "reg_date"), today);
             EXPECT_EQ(Val(q, "kind_id"), "6");
             EXPECT_EQ(Val(q, "source_id"), "3");
         }},
        {"transfer without a source",
         [&] {
             Mod->zTransfer->Open();
             Mod->NewTransfer(0, true);
             return Mod->zTransfer.get();
         },
         [&](VUdeVizov* q) {
             EXPECT_EQ(date(q, "receipt_date"), today);
             EXPECT_EQ(Val(q, "kind_id"), "6");
             EXPECT_EQ(Val(q, "source_id"), "0");
             EXPECT_EQ(Val(q, "is_described"), "1");
         }},
        {"loss",
         [&] {
             Mod->zLosses->Open();
             Mod->NewLoss(0);
             return Mod->zLosses.get();
         },
         [&](VUdeVizov* q) {
             EXPECT_EQ(date(q, "reg_date"), today);
             EXPECT_EQ(Val(q, "kind_id"), "0");
             EXPECT_EQ(Val(q, "source_id"), "NULL");
         }},
        {"event",
         [&] {
             Mod->zEvents->Open();
             Mod->NewEvent(4);
             return Mod->zEvents.get();
         },
         [&](VUdeVizov* q) {
             EXPECT_EQ(Val(q, "curator_id"), "7");
             EXPECT_EQ(Val(q, "kind_id"), "6");
             EXPECT_EQ(Val(q, "source_id"), "4");
             EXPECT_EQ(date(q, "date_held"), "NULL");
         }},
        {"change",
         [&] {
             // The changes dataset is closed rather than opened, yet the loop still expects it in
             // insert state once NewChange returns.
             Mod->zChanges->Close();
             Mod->NewChange(2, 5);
             return Mod->zChanges.get();
         },
         [&](VUdeVizov* q) {
             EXPECT_EQ(date(q, "epmk_date"), today);
             EXPECT_EQ(Val(q, "decision"), "2");
             EXPECT_EQ(Val(q, "source_id"), "5");
         }},
        {"other document",
         [&] {
             Mod->zOther->Open();
             Mod->NewDocOther(0);
             return Mod->zOther.get();
         },
         [&](VUdeVizov* q) {
             EXPECT_EQ(date(q, "reg_date"), today);
             EXPECT_EQ(Val(q, "kind_id"), "6");
             EXPECT_EQ(Val(q, "source_id"), "NULL");
         }},
        {"personal fund",
         [&] {
             Mod->zSources->Open();
             Mod->NewSource(3);
             return Mod->zSources.get();
         },
         [&](VUdeVizov* q) {
             EXPECT_EQ(Val(q, "sourcekind_id"), "3");
             EXPECT_EQ(Val(q, "ownership"), "4");
             EXPECT_EQ(Val(q, "form_recieve"), "2");
             EXPECT_EQ(Val(q, "curator_id"), "7");
         }},
        {"user",
         [&] {
             Mod->zUsers->Open();
             Mod->NewUser();
             return Mod->zUsers.get();
         },
         [&](VUdeVizov* q) {
             // These checks read fields by position, so they depend on the column order of the
             // users query.
             EXPECT_EQ(rtl::AnsiToUTF8(q->Fields()[1]->AsString()), U(u8"Новый пользователь"));
             EXPECT_EQ(q->Fields()[3]->AsInteger(), 1);
             EXPECT_EQ(q->Fields()[4]->AsInteger(), 1);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        VUdeVizov* q = c.Make();
        // Every case must leave its dataset inserting, not browsing, before its defaults are read.
        EXPECT_EQ(q->State(), db::dsInsert);
        c.Check(q);
        // Cancel drops the unposted row, so no case writes anything to the tables.
        q->Cancel();
    }
}

// The number counts under the year filter in force when the row is saved, not under the row's
// own date; the row's year still comes from its date.
TEST_F(DBModFixture, ARunningNumberCountsUnderTheYearFilter) {
    // The year filter is 2020 while the row's date is in 2015, so the two years differ.
    Mod->SetYear(2020);
    Mod->zLosses->Open();
    Mod->NewLoss(0);
    Mod->zLosses->FieldByName("reg_date")->SetAsDateTime(rtl::EncodeDate(2015, 3, 1));
    Mod->zLosses->Post();
    // Traced: the loss is stored as number 1 with year_of 2015, while the counter for journal 4
    // moves on under 2020 to the next number, 2.
    EXPECT_EQ(One("SELECT num || ':' || year_of FROM losses"), "1:2015");
    EXPECT_EQ(Column("SELECT year_of || ':' || next_num FROM numbers WHERE journal = 4"),
              (std::vector<std::string>{"2020:2"}));
}

TEST_F(DBModFixture, DeletingASourceLeavesItsOrganisationFundInventoriesAndDocumentLines) {
    // Source 1 gets one organisation, one fund inventory, passport 8 with one document line, and
    // one loss.
    Raw("INSERT INTO sources (id, sourcekind_id, source_name) VALUES (1, 1, 'a');"
        "INSERT INTO organisations (source_id) VALUES (1); INSERT INTO opisi_fond (source_id) VALUES (1);"
        "INSERT INTO passport (id, source_id, year_of) VALUES (8, 1, 2020);"
        "INSERT INTO documents (passport_id) VALUES (8); INSERT INTO losses (source_id) VALUES (1);");
    // Reopening loads the seeded source, so the Delete that follows removes source 1 as the
    // current row.
    Reopen(Mod->zSources.get());
    Mod->zSources->Delete();
    // The six counts are joined in order. "000111" means the source, its passport and its loss are
    // gone, while the organisation, the fund inventory and the document line remain.
    EXPECT_EQ(One("SELECT (SELECT count(*) FROM sources) || (SELECT count(*) FROM passport) || "
                  "(SELECT count(*) FROM losses) || (SELECT count(*) FROM organisations) || "
                  "(SELECT count(*) FROM opisi_fond) || (SELECT count(*) FROM documents)"),
              "000111");
}

}  // namespace
}  // namespace apptest
