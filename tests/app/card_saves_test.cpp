// Every card query and group saves as the inventory card does, on the fund cards' database: a row
// inserted through its card is edited and saved again in the same run, twice; a save over another
// program's change of the same column is refused under "Запись изменена", the card and the journal
// then show what is stored and the next save goes through; another program's change of another
// column is kept beside the card's; a row another program deleted is refused in the program's words
// and does not come back.

#include "app/cards/DocsFormUnit.h"
#include "app/cards/EventFormUnit.h"
#include "app/cards/ListChangesFormUnit.h"
#include "app/cards/LossesFormUnit.h"
#include "app/cards/NomenclatureFormUnit.h"
#include "app/cards/OrgFormUnit.h"
#include "app/cards/OtherFormUnit.h"
#include "fund_card_fixture.h"
#include "tests/support/programs.h"
#include "controls/editors/DBCtrlsEh_Editors.h"

namespace apptest {
namespace {

using TSteps = std::vector<std::function<void()>>;

class CardSavesTest : public FundCardFixture {
public:
    void SetUp() override {
        FundCardFixture::SetUp();
        Raw(u8"UPDATE sources SET ownership = 1, form_recieve = 1 WHERE id = 1");
        DBMod->SetYear(ThisYear);
        for (VUdeVizov* q : {DBMod->zSources.get(), DBMod->zLSources.get()}) {
            q->Close();
            q->Open();
        }
    }
    void Raw(const std::string& SQL) { CardFixture::Raw(reinterpret_cast<const char8_t*>(SQL.c_str())); }
    using CardFixture::Raw;
};

// A card or a group of one over the current row of Query: how the user opens it on that row,
// types into its editor of Column, saves it and leaves it.
struct TCardCase {
    const char* Name;
    VUdeVizov* (*Query)();
    const char* Table;
    const char* Column;  // a text column the card's editor Editor shows
    const char* Other;   // another column, which another program changes
    const char* Editor;
    // The form the editor stands on.
    std::function<ui::TForm*()> Form;
    // Inserts a row through the card and leaves it current.
    std::function<void(CardSavesTest&)> Insert;
    // Shows the card on the current row and runs the steps meanwhile.
    std::function<void(CardSavesTest&, TSteps)> Open;
    // The user's save: the card's button, or the focus leaving the group.
    std::function<void()> Save;
    // For a group: the card stays after its save and closes with this.
    std::function<void()> Close;
    // The card closes when its own row is found deleted.
    bool ClosesWhenGone;
};

template <class TCard>
std::function<void(CardSavesTest&, TSteps)> ShowOver(TCard*& Card) {
    return [&Card](CardSavesTest& T, TSteps Steps) { T.Drive([&] { Card->ShowModal(); }, std::move(Steps)); };
}

// A journal card's new row, with what its save needs set as its editors would set it, saved by
// "Сохранить".
template <class TCard>
std::function<void(CardSavesTest&)> AddThrough(TCard*& Card, std::function<void()> NewRow) {
    return [&Card, NewRow](CardSavesTest& T) {
        NewRow();
        T.Drive([&] { EXPECT_EQ(Card->ShowModal(), ui::mrOk); }, {[&] { CardFixture::Click(Card->btnSave); }});
    };
}

void Set(VUdeVizov* Q, const char* Field, int Value) { Q->FieldByName(Field)->SetAsInteger(Value); }

template <class TCard>
TCardCase JournalCard(const char* Name, VUdeVizov* (*Query)(), const char* Table, const char* Column, const char* Other,
                      const char* Editor, TCard*& Card, std::function<void()> NewRow) {
    return {Name,
            Query,
            Table,
            Column,
            Other,
            Editor,
            [&Card] { return static_cast<ui::TForm*>(Card); },
            AddThrough(Card, std::move(NewRow)),
            ShowOver(Card),
            [&Card] { CardFixture::Click(Card->btnSave); },
            nullptr,
            true};
}

VUdeVizov* Sources() { return DBMod->zSources.get(); }

// A click on a tab of the organisation card.
void ClickOrgTab(int Page) {
    ui::TPageControl* pc = OrgForm->PageControl1;
    const ui::TRect r = pc->TabRect(Page);
    const ui::TPoint p = pc->ClientToScreen(ui::Point((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
    ui::ResetDoubleClick();
    ui::MouseInput(ui::WM_LBUTTONDOWN, p);
    ui::MouseInput(ui::WM_LBUTTONUP, p);
}

const std::vector<TCardCase>& Cases() {
    static const std::vector<TCardCase> cases = [] {
        std::vector<TCardCase> c;
        c.push_back(JournalCard(
            "inventory", [] { return DBMod->zOpisi.get(); }, "opisi", "note", "note_dates", "edNote", OpisForm,
            [] {
                DBMod->zOpisi->Open();
                DBMod->NewOpis(1, 0);
                VUdeVizov* q = DBMod->zOpisi.get();
                Set(q, "source_id", 1);
                Set(q, "kind_id", 1);
                Set(q, "units_count", 3);
                Set(q, "year_from", 1990);
                Set(q, "year_to", 1995);
                q->FieldByName("num_from")->SetAsString("1");
                Set(q, "num_to", 3);
            }));
        c.push_back(JournalCard(
            "transfer", [] { return DBMod->zTransfer.get(); }, "transfer", "note", "note_dates", "edNote", TransferForm,
            [] {
                DBMod->zTransfer->Open();
                DBMod->NewTransfer(1, true);
            }));
        c.push_back(JournalCard(
            "loss", [] { return DBMod->zLosses.get(); }, "losses", "notes", "years", "edNotes", LossesForm,
            [] {
                DBMod->zLosses->Open();
                DBMod->NewLoss(1);
                VUdeVizov* q = DBMod->zLosses.get();
                q->FieldByName("epmk_date")->SetAsDateTime(TodayDate);
                Set(q, "epmk_num", 7);
                Set(q, "units_count", 3);
            }));
        c.push_back(JournalCard(
            "event", [] { return DBMod->zEvents.get(); }, "events", "subject", "description", "edSubject", EventForm,
            [] {
                DBMod->zEvents->Open();
                DBMod->NewEvent(1);
            }));
        c.push_back(JournalCard(
            "nomenclature", [] { return DBMod->zNomenclature.get(); }, "nomenclature", "epmk_num", "notes", "edEpmkNum",
            NomenclatureForm,
            [] {
                DBMod->zNomenclature->Open();
                DBMod->NewNomenclature(1);
                VUdeVizov* q = DBMod->zNomenclature.get();
                Set(q, "epmk_id", 1);
                q->FieldByName("epmk_date")->SetAsDateTime(TodayDate);
                q->FieldByName("epmk_num")->SetAsString("12");
                Set(q, "units_total", 30);
                Set(q, "result_id", 1);
            }));
        c.push_back(JournalCard(
            "list change", [] { return DBMod->zChanges.get(); }, "changes", "reason", "notes", "edReason",
            ListChangesForm,
            [] {
                DBMod->zChanges->Open();
                DBMod->NewChange(DecisionInclude, 2);
            }));
        c.push_back(JournalCard(
            "act", [] { return DBMod->zDocsApp.get(); }, "docs_approval", "doc_num", "notes", "edDocNum", DocsForm,
            [] {
                DBMod->zDocsApp->Open();
                DBMod->NewDocApproval(1);
            }));
        c.push_back(JournalCard(
            "other work", [] { return DBMod->zOther.get(); }, "docs_other", "notes", "kind_id", "edNotes", OtherForm,
            [] {
                DBMod->zOther->Open();
                DBMod->NewDocOther(1);
            }));
        for (const int kind : {2, 3}) {
            TFundCardForm* (*card)() = kind == 2 ? +[] { return FundCardOf(2); } : +[] { return FundCardOf(3); };
            c.push_back({kind == 2 ? "collection" : "personal fund", Sources, "sources", "source_name", "note",
                         "edName", [card] { return static_cast<ui::TForm*>(card()); },
                         [kind](CardSavesTest& T) {
                             T.Drive([&] { EXPECT_EQ(AddFundSource(kind), ui::mrOk); }, {[=] {
                                         VUdeVizov* q = Sources();
                                         q->FieldByName("source_name")->SetAsString(A(u8"Фонд"));
                                         q->FieldByName("source_fullname")->SetAsString(A(u8"Новый фонд"));
                                         Set(q, "form_recieve", 1);
                                         CardFixture::Click(FundCardOf(kind)->btnSave);
                                     }});
                         },
                         [](CardSavesTest& T, TSteps Steps) { T.Drive([] { OpenFundSource(); }, std::move(Steps)); },
                         [card] { CardFixture::Click(card()->btnSave); }, nullptr, true});
        }
        // The organisation card's groups post as the focus leaves them.
        const auto orgInsert = [](CardSavesTest& T) {
            // As on the program's first card of a run: the contacts are read first for the new source.
            DBMod->zOrgs->Close();
            T.Drive([] { AddOrganisation(1); },
                    {[] { CardFixture::TypeInto(OrgForm, "edSourceName", A(u8"Архив")); },
                     [] { CardFixture::TypeInto(OrgForm, "edSourceFullname", A(u8"Городской архив")); },
                     [] {
                         OrgForm->cbOwnership->SetFocus();
                         OrgForm->cbOwnership->SetItemIndex(1);
                         OrgForm->cbFormRecieve->SetFocus();
                         OrgForm->cbFormRecieve->SetItemIndex(0);
                         OrgForm->edDirector->SetFocus();
                     },
                     [] { CardFixture::TypeInto(OrgForm, "edDirector", A(u8"Руководитель")); },
                     [] { OrgForm->edStorage->SetFocus(); },
                     // The new contacts changed and saved again while the card still shows them.
                     [] { CardFixture::TypeInto(OrgForm, "edDirector", A(u8"Заместитель")); },
                     [] { OrgForm->edStorage->SetFocus(); }, [] { CardFixture::Click(OrgForm->btnCancel); }});
            EXPECT_EQ(T.Sql("SELECT director FROM organisations WHERE source_id = " +
                            Sources()->FieldByName("id")->AsString()),
                      U(u8"Заместитель"));
        };
        const auto orgOpen = [](CardSavesTest& T, TSteps Steps) {
            T.Drive([] { OpenOrganisation(); }, std::move(Steps));
        };
        const auto orgClose = [] { CardFixture::Click(OrgForm->btnCancel); };
        c.push_back({"organisation", Sources, "sources", "source_name", "note", "edSourceName",
                     [] { return static_cast<ui::TForm*>(OrgForm); }, orgInsert, orgOpen,
                     [] { CardFixture::Click(OrgForm->edDirector); }, orgClose, true});
        c.push_back({"contacts", [] { return DBMod->zOrgs.get(); }, "organisations", "director", "address",
                     "edDirector", [] { return static_cast<ui::TForm*>(OrgForm); },
                     [orgInsert](CardSavesTest& T) {
                         orgInsert(T);
                         // The contacts query follows the source shown.
                         ASSERT_TRUE(DBMod->zOrgs->Active());
                     },
                     orgOpen, [] { CardFixture::Click(OrgForm->edStorage); }, orgClose, false});
        // The passport's and the renamings' pages of the organisation "Завод".
        const auto onPage = [](int Page) {
            return [Page](CardSavesTest& T, TSteps Steps) {
                Steps.insert(Steps.begin(), [Page] { ClickOrgTab(Page); });
                T.Drive(
                    [] {
                        ASSERT_TRUE(Sources()->Locate(u"id", rtl::Variant(1), {}));
                        OpenOrganisation();
                    },
                    std::move(Steps));
            };
        };
        c.push_back({"passport", [] { return DBMod->zPassport.get(); }, "passport", "address", "arch_responsible",
                     "edPassAddress", [] { return static_cast<ui::TForm*>(OrgForm); },
                     [onPage](CardSavesTest& T) {
                         T.Answers.push_back(ui::IDYES);
                         onPage(1)(
                             T, {[] { CardFixture::TypeInto(OrgForm, "edPassYear", std::to_string(ThisYear)); },
                                 [] { CardFixture::TypeInto(OrgForm, "edPassAddress", A(u8"Подвал")); },
                                 [] { OrgForm->grDocs->SetFocus(); }, [] { CardFixture::Click(OrgForm->btnCancel); }});
                         // The question to create the year's passport.
                         ASSERT_EQ(T.Messages.size(), 1u);
                         T.Messages.clear();
                     },
                     onPage(1), [] { CardFixture::Click(OrgForm->grDocs); }, orgClose, false});
        c.push_back({"renaming", [] { return DBMod->zRenames.get(); }, "renames", "document", "document_num",
                     "edRenameDocument", [] { return static_cast<ui::TForm*>(OrgForm); },
                     [onPage](CardSavesTest& T) {
                         onPage(6)(T, {[] { CardFixture::TypeInto(OrgForm, "edRenameDocument", A(u8"Приказ")); },
                                       [] { OrgForm->mmHistRefer->SetFocus(); },
                                       [] { CardFixture::Click(OrgForm->btnCancel); }});
                     },
                     onPage(6), [] { CardFixture::Click(OrgForm->mmHistRefer); }, orgClose, false});
        return c;
    }();
    return cases;
}

std::string IdOf(VUdeVizov* Q) { return Q->FieldByName("id")->IsNull() ? "NULL" : Q->FieldByName("id")->AsString(); }

struct TInsertedRow {
    VUdeVizov* Query;
    std::string Id;
    std::string Where;  // " FROM table WHERE id = ..."
};

// Inserts the case's entry through its card, which must say nothing.
TInsertedRow Inserted(const TCardCase& c, CardSavesTest& t) {
    t.Messages.clear();
    c.Insert(t);
    EXPECT_EQ(t.MessageTexts(), std::vector<std::string>{});
    VUdeVizov* q = c.Query();
    const std::string id = IdOf(q);
    return {q, id, " FROM " + std::string(c.Table) + " WHERE id = " + id};
}

TEST_F(CardSavesTest, EveryCardSavesAgainAndRefusesAnotherProgramsChangeOrDelete) {
    for (const TCardCase& c : Cases()) {
        SCOPED_TRACE(c.Name);
        const auto [q, id, where] = Inserted(c, *this);
        ASSERT_NE(id, "NULL") << "the inserted row knows its key";
        const std::string stored = "SELECT " + std::string(c.Column) + where;
        ASSERT_EQ(Sql("SELECT count(*)" + where), "1");
        auto form = [&] { return c.Form(); };
        auto typeShown = [&](const char8_t* Text) { return [&, Text] { TypeInto(form(), c.Editor, A(Text)); }; };
        auto steps = [&](TSteps s) {
            if (c.Close) s.push_back(c.Close);
            return s;
        };

        // Edited and saved again, twice, in the same run.
        for (const char8_t* text : {u8"первое", u8"второе"}) {
            c.Open(*this, steps({typeShown(text), c.Save}));
            EXPECT_EQ(MessageTexts(), std::vector<std::string>{});
            EXPECT_EQ(Sql(stored), U(text));
        }

        // Another program changed the same column: refused, the stored value shown, saved next time.
        c.Open(*this, steps({typeShown(u8"моё"),
                             [&] {
                                 Raw("UPDATE " + std::string(c.Table) + " SET " + c.Column + " = '" + U(u8"чужое") +
                                     "' WHERE id = " + id);
                                 c.Save();
                             },
                             [&] {
                                 ASSERT_EQ(Messages.size(), 1u);
                                 EXPECT_EQ(Messages[0].Caption, U(u8"Запись изменена"));
                                 EXPECT_TRUE(form()->Visible());
                                 EXPECT_EQ(IdOf(q), id);
                                 EXPECT_EQ(q->FieldByName(c.Column)->AsString(), A(u8"чужое"));
                                 auto* e = dynamic_cast<editors::TCustomDBEditEh*>(form()->FindComponent(c.Editor));
                                 ASSERT_NE(e, nullptr);
                                 EXPECT_EQ(e->Text(), A(u8"чужое"));
                             },
                             typeShown(u8"снова"), c.Save}));
        EXPECT_EQ(Messages.size(), 1u);
        EXPECT_EQ(Sql(stored), U(u8"снова"));
        Messages.clear();

        // Another program changed another column: both are kept.
        c.Open(*this, steps({typeShown(u8"своё"), [&] {
                                 Raw("UPDATE " + std::string(c.Table) + " SET " + c.Other + " = '77' WHERE id = " + id);
                                 c.Save();
                             }}));
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{});
        EXPECT_EQ(Sql("SELECT " + std::string(c.Column) + " || '|' || " + c.Other + where), U(u8"своё|77"));

        // Another program deleted the row: refused in words, and nothing comes back.
        TSteps deleted = {typeShown(u8"удалённое"), [&] {
                              Raw("DELETE" + where);
                              c.Save();
                          }};
        if (!c.ClosesWhenGone) deleted.push_back(c.Close);
        c.Open(*this, deleted);
        ASSERT_EQ(Messages.size(), 1u);
        EXPECT_EQ(Messages[0].Caption, U(u8"Запись удалена"));
        EXPECT_EQ(Messages[0].Text.find("Found"), std::string::npos) << Messages[0].Text;
        EXPECT_EQ(Sql("SELECT count(*)" + where), "0");
        EXPECT_FALSE(q->Active() && q->Locate(u"id", rtl::Variant(std::stoi(id)), {}));
        Messages.clear();
    }
}

// Another program deletes the entry while the user reads why the save was refused: the row leaves
// the journal and the card closes, with nothing more said.
TEST_F(CardSavesTest, AnEntryDeletedWhileTheChangeIsToldClosesItsCard) {
    for (const TCardCase& c : Cases()) {
        if (!c.ClosesWhenGone) continue;
        SCOPED_TRACE(c.Name);
        const auto [q, id, where] = Inserted(c, *this);
        const auto told = ui::Application()->MessageBoxHandler;
        ui::Application()->MessageBoxHandler = [&](const AnsiString& Text, const AnsiString& Caption, unsigned Flags) {
            Raw("DELETE" + where);
            return told(Text, Caption, Flags);
        };
        c.Open(*this, {[&] { TypeInto(c.Form(), c.Editor, A(u8"моё")); },
                       [&] {
                           Raw("UPDATE " + std::string(c.Table) + " SET " + c.Column + " = '" + U(u8"чужое") +
                               "' WHERE id = " + id);
                           c.Save();
                       }});
        ui::Application()->MessageBoxHandler = told;
        EXPECT_FALSE(c.Form()->Visible());
        ASSERT_EQ(Messages.size(), 1u) << ::testing::PrintToString(MessageTexts());
        EXPECT_EQ(Messages[0].Caption, U(u8"Запись изменена"));
        EXPECT_EQ(Sql("SELECT count(*)" + where), "0");
        EXPECT_FALSE(q->Active() && q->Locate(u"id", rtl::Variant(std::stoi(id)), {}));
    }
}

// A delete the user confirmed over a row another program changed deletes it, as confirmed; over a
// row another program deleted already, the journal drops it and says so in the program's words.
// Both after an edit saved in the same run, which leaves the query checking the columns it wrote;
// after the dropped row the journal's next edit is written as any other.
TEST_F(CardSavesTest, DeletesOverAnotherProgramsChangeOrDelete) {
    struct TDeleteCase {
        const char* Name;
        VUdeVizov* (*Query)();
        const char* Table;
        std::function<void()> Delete;
    };
    const TDeleteCase cases[] = {
        {"transfer", [] { return DBMod->zTransfer.get(); }, "transfer", [] { DBMod->DeleteTransfer(); }},
        {"fund inventory", [] { return DBMod->zOpisFond.get(); }, "opisi_fond", [] { DBMod->zOpisFond->Delete(); }},
        {"source", [] { return DBMod->zSources.get(); }, "sources", [] { DBMod->DeleteSource(); }},
    };
    DBMod->SetYear(0);
    DBMod->SetSource(2);
    // A row of each table that stays for the edit after a delete.
    Raw(u8"INSERT INTO transfer (num, source_id, kind_id, year_of) VALUES (90, 2, 1, 2000);"
        u8"INSERT INTO opisi_fond (source_id, opis_num, opis_name) VALUES (2, '90', 'Остаётся');"
        u8"INSERT INTO sources (sourcekind_id, num, source_name) VALUES (1, 90, 'Остаётся');");
    for (const bool deleted : {false, true})
        for (const TDeleteCase& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (deleted ? " deleted" : " changed"));
            Messages.clear();
            VUdeVizov* q = c.Query();
            q->Close();
            q->Open();
            ASSERT_FALSE(q->IsEmpty());
            const std::string id = IdOf(q);
            const std::string where = " FROM " + std::string(c.Table) + " WHERE id = " + id;
            q->Edit();
            q->FieldByName(std::string(c.Table) == "opisi_fond" ? "opis_name" : "note")->SetAsString("mine");
            q->Post();
            Raw(deleted ? "DELETE" + where
                        : "UPDATE " + std::string(c.Table) + " SET " +
                              (std::string(c.Table) == "opisi_fond" ? "opis_name" : "note") +
                              " = 'theirs' WHERE id = " + id);
            c.Delete();
            EXPECT_EQ(Sql("SELECT count(*)" + where), "0");
            EXPECT_FALSE(q->Locate(u"id", rtl::Variant(std::stoi(id)), {}));
            if (deleted) {
                ASSERT_EQ(Messages.size(), 1u);
                EXPECT_EQ(Messages[0].Caption, U(u8"Запись удалена"));
                // The journal writes again: its next edit is in the file.
                ASSERT_FALSE(q->IsEmpty());
                const std::string next = IdOf(q);
                q->Edit();
                q->FieldByName(std::string(c.Table) == "opisi_fond" ? "opis_name" : "note")->SetAsString("next");
                q->Post();
                EXPECT_EQ(Sql("SELECT " + std::string(std::string(c.Table) == "opisi_fond" ? "opis_name" : "note") +
                              " FROM " + c.Table + " WHERE id = " + next),
                          "next");
            } else {
                EXPECT_EQ(MessageTexts(), std::vector<std::string>{});
            }
            EXPECT_FALSE(DBMod->zServer->InTransaction());
        }
}

// The file of an entry replaced or removed while another program writes: its row is read and
// deleted once the other's lock is gone, as every write waits, never refused in the engine's words.
TEST_F(CardSavesTest, AFileIsRemovedOnceAnotherProgramsLockIsGone) {
    const std::string picked = (std::filesystem::current_path() / "picked.txt").string();
    std::ofstream(picked) << "text";
    VUdeVizov* q = DBMod->zOpisi.get();
    q->Open();
    ASSERT_FALSE(q->IsEmpty());
    Scripted.Picks.push_back(picked);
    ASSERT_TRUE(DBMod->AttachFile(q));
    q->Post();
    const int32_t file = q->FieldByName("file_id")->AsInteger();
    ASSERT_EQ(Sql("SELECT count(*) FROM files WHERE id = " + std::to_string(file)), "1");

    // Another program in the middle of its commit: no one reads the file until it is done.
    TPipe locked, release;
    TProgram other([&] {
        locked.CloseRead();
        release.CloseWrite();
        sqlite3* db = nullptr;
        sqlite3_open("velmorat.sdb", &db);
        const bool held = sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
        locked.Put(held ? 1 : 0);
        int32_t any;
        release.Get(any);  // until the test lets go
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return held;
    });
    locked.CloseWrite();
    release.CloseRead();
    int32_t held = 0;
    ASSERT_TRUE(locked.Get(held) && held == 1);
    int retries = 0;
    DBMod->OnBusyRetry = [&](int) {
        if (++retries == 1) {
            release.CloseWrite();
            EXPECT_TRUE(other.Wait());
        }
    };
    EXPECT_NO_THROW(DBMod->RemoveAttachment(file));
    DBMod->OnBusyRetry = nullptr;
    release.CloseWrite();
    EXPECT_EQ(retries, 1);
    EXPECT_EQ(Sql("SELECT count(*) FROM files WHERE id = " + std::to_string(file)), "0");
}

}  // namespace
}  // namespace apptest
