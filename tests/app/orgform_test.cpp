// The organisation card on the fixture's database, driven as a user would: a new source inserted
// as the focus leaves its main group, contacts posted as it leaves theirs, pages that refuse to
// change for an unsaved source, detail queries open only on their page, the document grids, the
// document-type boxes, ownership and store years, passport years and every way of closing.

#include <sqlite3.h>

#include "app/cards/DocsFormUnit.h"
#include "app/cards/EventFormUnit.h"
#include "app/cards/LossesFormUnit.h"
#include "app/cards/NomenclatureFormUnit.h"
#include "app/cards/OrgFormUnit.h"
#include "app/cards/TransferFormUnit.h"
#include "app/journals/OpisListFrame.h"
#include "app/pickers/BranchSelectionFormUnit.h"
#include "app/shell/Main.h"
#include "card_fixture.h"
#include "controls/grid/DBGridEh.h"
#include "controls/editors/DBCtrlsEh_Editors.h"

namespace apptest {
namespace {

const std::string Missing = U(u8"Заполните, пожалуйста, следующие поля: ");

class OrgCardTest : public CardFixture {
public:
    void SetUp() override {
        CardFixture::SetUp();
        LogInAs(1, u8"Администратор", alAdministrator);
        // The seed's organisation with what its card requires.
        Raw(u8"UPDATE sources SET ownership = 1, form_recieve = 1 WHERE id = 1");
        DBMod->SetYear(ThisYear);
        DBMod->zSources->Close();
        DBMod->zSources->Open();
        DBMod->zLSources->Open();
    }
    TOrgForm* Card() { return OrgForm; }
    void LocateSource(int Id) { ASSERT_TRUE(DBMod->zSources->Locate(u"id", rtl::Variant(Id), {})); }
    void ClickTab(int Index) {
        ui::TPageControl* pc = Card()->PageControl1;
        const ui::TRect r = pc->TabRect(Index);
        const ui::TPoint p = pc->ClientToScreen(ui::Point((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
        ui::ResetDoubleClick();
        ui::MouseInput(ui::WM_LBUTTONDOWN, p);
        ui::MouseInput(ui::WM_LBUTTONUP, p);
    }
    static void DoubleClick(ui::TControl* Control, int Y) {
        const ui::TPoint p = Control->ClientToScreen(ui::Point(Control->Width() / 2, Y));
        ui::ResetDoubleClick();
        for (int i = 0; i < 2; ++i) {
            ui::MouseInput(ui::WM_LBUTTONDOWN, p);
            ui::MouseInput(ui::WM_LBUTTONUP, p);
        }
    }
    // The main group filled as a user fills it, a step for each editor typed into (the combos by
    // their items); the last step moves the focus to the contacts.
    std::vector<std::function<void()>> FillMain(const char8_t* Name, const char8_t* Fullname, int Ownership,
                                                int FormRecieve) {
        return {[=, this] {
                    if (*Name) TypeInto(Card(), "edSourceName", A(Name));
                },
                [=, this] {
                    if (*Fullname) TypeInto(Card(), "edSourceFullname", A(Fullname));
                },
                [=, this] {
                    Card()->cbOwnership->SetFocus();
                    Card()->cbOwnership->SetItemIndex(Ownership);
                    Card()->cbFormRecieve->SetFocus();
                    Card()->cbFormRecieve->SetItemIndex(FormRecieve);
                    Card()->edDirector->SetFocus();
                }};
    }
    // Steps run one after another.
    static std::vector<std::function<void()>> Then(std::vector<std::function<void()>> First,
                                                   std::vector<std::function<void()>> Next) {
        for (auto& s : Next) First.push_back(std::move(s));
        return First;
    }
    int Count(const char* Table) { return std::stoi(Sql(std::string("SELECT count(*) FROM ") + Table)); }
    static bool Editing(VUdeVizov* Q) {
        return Q->Active() && (Q->State() == db::dsEdit || Q->State() == db::dsInsert);
    }
};

// Typing a new organisation's main group and tabbing out inserts it with its number and makes it
// the source context; the contacts then post with its id; the card closes without a question.
TEST_F(OrgCardTest, ANewSourceIsInsertedAsTheFocusLeavesItsMainGroupAndItsContactsFollow) {
    const int before = Count("sources");
    int32_t id = 0;
    const int result = [&] {
        int r = 0;
        Drive(
            [&] { r = AddOrganisation(1); },
            Then(FillMain(u8"Архив", u8"Городской архив", 2, 0),
                 {[&] {
                      ASSERT_EQ(Count("sources"), before + 1);
                      id = DBMod->zSources->FieldByName("id")->AsInteger();
                      EXPECT_GT(id, 0);
                      EXPECT_EQ(DBMod->FSource, id);
                      EXPECT_EQ(
                          Sql("SELECT (num > 0) || '/' || sourcekind_id || '/' || ownership || '/' || form_recieve || "
                              "'/' || store_years FROM sources WHERE id = " +
                              std::to_string(id)),
                          "1/1/3/1/5");
                      EXPECT_TRUE(DBMod->zLSources->Locate(u"id", rtl::Variant(id), {}));
                      EXPECT_EQ(DBMod->zLSources->FieldByName("source_name")->AsString(), A(u8"Архив"));
                      TypeInto(Card(), "edDirector", A(u8"Петров"));
                  },
                  [&] { Card()->edStorage->SetFocus(); },
                  [&] {
                      EXPECT_EQ(Sql("SELECT source_id || ':' || director FROM organisations"),
                                std::to_string(id) + ":" + U(u8"Петров"));
                      Click(Card()->btnCancel);
                  }}));
        return r;
    }();
    EXPECT_EQ(result, ui::mrCancel);
    EXPECT_TRUE(Messages.empty()) << Messages[0].Text;
}

// Leaving the main group with a required value missing inserts nothing and says nothing; a page
// change then names the empty fields in order and keeps the page.
TEST_F(OrgCardTest, AnUnsavedSourceKeepsItsPageUntilTheRequiredFieldsAreFilled) {
    struct Case {
        const char8_t* Name;
        const char8_t* Fullname;
        int Ownership, FormRecieve;
        const char8_t* Labels;  // nullptr: the page changes
    } cases[] = {
        {u8"", u8"", -1, -1, u8"Сокр. название, Полное название, Форма собственности, Форма приёма"},
        {u8"A", u8"", 0, -1, u8"Полное название, Форма приёма"},
        {u8"A", u8"B", -1, 0, u8"Форма собственности"},
        {u8"A", u8"B", 1, 2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Labels ? U(c.Labels) : "complete");
        Messages.clear();
        const int before = Count("sources");
        auto steps = Then(FillMain(c.Name, c.Fullname, c.Ownership, c.FormRecieve),
                          {[&] {
                               EXPECT_EQ(Count("sources"), before + (c.Labels ? 0 : 1));
                               EXPECT_TRUE(Messages.empty());
                               ClickTab(2);
                           },
                           [&] {
                               if (c.Labels) {
                                   ASSERT_EQ(Messages.size(), 1u);
                                   EXPECT_EQ(Messages[0].Text, Missing + U(c.Labels));
                                   EXPECT_EQ(Messages[0].Caption, U(u8"Не заполнены обязательные поля"));
                                   EXPECT_EQ(Card()->PageControl1->ActivePageIndex(), 0);
                               } else {
                                   EXPECT_TRUE(Messages.empty());
                                   EXPECT_EQ(Card()->PageControl1->ActivePageIndex(), 2);
                               }
                               Answers = {ui::IDNO};
                               Click(Card()->btnCancel);
                           }});
        Drive([&] { AddOrganisation(1); }, std::move(steps));
        EXPECT_EQ(Count("sources"), before + (c.Labels ? 0 : 1));
        EXPECT_FALSE(Editing(DBMod->zSources.get()));
    }
}

// Each page opens its detail queries and closes the others'.
TEST_F(OrgCardTest, DetailQueriesAreOpenOnlyOnTheirPage) {
    LocateSource(1);
    VUdeVizov* const all[] = {DBMod->zPassport.get(),     DBMod->zDocs.get(),   DBMod->zOpisi.get(),
                              DBMod->zTransfer.get(),     DBMod->zLosses.get(), DBMod->zDocsApp.get(),
                              DBMod->zNomenclature.get(), DBMod->zEvents.get(), DBMod->zRenames.get()};
    const std::vector<std::vector<VUdeVizov*>> open = {{},
                                                       {DBMod->zPassport.get(), DBMod->zDocs.get()},
                                                       {DBMod->zOpisi.get()},
                                                       {DBMod->zTransfer.get(), DBMod->zLosses.get()},
                                                       {DBMod->zDocsApp.get(), DBMod->zNomenclature.get()},
                                                       {DBMod->zEvents.get()},
                                                       {DBMod->zRenames.get()},
                                                       {}};
    std::vector<std::function<void()>> steps;
    for (int page : {1, 2, 3, 4, 5, 6, 0}) {
        steps.push_back([=, this] { ClickTab(page); });
        steps.push_back([=, this] {
            ASSERT_EQ(Card()->PageControl1->ActivePageIndex(), page);
            for (VUdeVizov* q : all) {
                const bool want = std::find(open[page].begin(), open[page].end(), q) != open[page].end();
                EXPECT_EQ(q->Active(), want) << "page " << page << " query " << (&q - all);
            }
            EXPECT_EQ(DBMod->FKind, 0);
        });
    }
    steps.push_back([this] { Click(Card()->btnCancel); });
    RunModal(Card(), steps);
    // The passport page offers the year filter's passport, which this source does not have.
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{U(u8"Паспорт за указанный год ещё не существует. Создать?")});
}

// Each document grid fits its columns to its width from what they show: every column's own title
// line shows whole, a protocol's number is no wider than a date, a result as wide as its longest word.
TEST_F(OrgCardTest, DocumentGridsSizeTheirColumnsByContent) {
    LocateSource(1);
    grid::TDBGridEh* TOrgForm::*const grids[] = {&TOrgForm::grOpisi,   &TOrgForm::grTransfers,    &TOrgForm::grLosses,
                                                 &TOrgForm::grAppDocs, &TOrgForm::grNomenclature, &TOrgForm::grEvents};
    std::vector<std::function<void()>> steps;
    for (int page : {2, 3, 4, 5}) steps.push_back([=, this] { ClickTab(page); });
    steps.push_back([&, this] {
        for (grid::TDBGridEh* TOrgForm::*member : grids) {
            grid::TDBGridEh* g = Card()->*member;
            SCOPED_TRACE(g->Name());
            auto* columns = g->Columns();
            int total = 0;
            for (int i = 0; i < columns->Count(); ++i) {
                grid::TColumnEh* c = columns->Items(i);
                if (!c->Visible()) continue;
                total += c->Width();
                const AnsiString caption = c->Title()->Caption();
                const AnsiString own =
                    caption.substr(caption.rfind('|') == AnsiString::npos ? 0 : caption.rfind('|') + 1);
                EXPECT_GE(c->Width(), g->MeasureTextExtent(own).cx) << own;
                for (int k = 0; k < c->PickList()->Count(); ++k)
                    EXPECT_GE(c->Width(), g->MeasureTextExtent(c->PickList()->Strings(k)).cx);
            }
            EXPECT_LE(total, g->ClientWidth()) << "fitted to the grid";
        }
        auto* columns = Card()->grOpisi->Columns();
        const auto width = [&](const char* Field) {
            for (int i = 0; i < columns->Count(); ++i)
                if (columns->Items(i)->FieldName() == rtl::AnsiToWide(Field)) return columns->Items(i)->Width();
            ADD_FAILURE() << Field;
            return 0;
        };
        EXPECT_LE(width("epmk_num"), width("epmk_date"));
    });
    steps.push_back([this] { Click(Card()->btnCancel); });
    RunModal(Card(), steps);
}

// A year typed into "Паспорт за" makes its passport current, or offers a copy of the current one
// with the new year; years below 1000 do nothing, and each change of the text asks at most once.
TEST_F(OrgCardTest, PassportYears) {
    const int y = ThisYear;
    Raw(reinterpret_cast<const char8_t*>(("INSERT INTO passport (id, year_of, address, staff, fire_signals, source_id) "
                                          "VALUES (1, " +
                                          std::to_string(y - 6) + ", 'Old', 2, 1, 1), (2, " + std::to_string(y - 4) +
                                          ", 'New', 3, 1, 1)")
                                             .c_str()));
    struct Case {
        std::string Typed;
        int Answer;
        int Questions;
        int CurrentYear;  // of zPassport's current row
        bool Appended;    // a copy of the current passport in insert state
    } cases[] = {
        {std::to_string(y - 6), ui::IDYES, 0, y - 6, false},
        {std::to_string(y - 5), ui::IDNO, 1, y - 4, false},
        {std::to_string(y - 5), ui::IDYES, 1, y - 5, true},
        {"999", ui::IDYES, 0, y - 4, false},
        {"abc", ui::IDYES, 0, y - 4, false},
    };
    LocateSource(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Typed);
        Messages.clear();
        Answers = {c.Answer};
        RunModal(Card(), {[this] { ClickTab(1); },
                          [&] {
                              EXPECT_EQ(Card()->edPassYear->Text(), std::to_string(y - 4));
                              EXPECT_TRUE(Messages.empty());
                              TypeInto(Card(), "edPassYear", c.Typed);
                          },
                          [&] {
                              VUdeVizov* q = DBMod->zPassport.get();
                              EXPECT_EQ(static_cast<int>(Messages.size()), c.Questions);
                              if (c.Questions) {
                                  EXPECT_EQ(Messages[0].Caption, U(u8"Паспорт не существует"));
                                  EXPECT_EQ(Messages[0].Flags, ui::MB_YESNO | ui::MB_ICONQUESTION);
                              }
                              EXPECT_EQ(q->FieldByName("year_of")->AsInteger(), c.CurrentYear);
                              EXPECT_EQ(q->State() == db::dsInsert, c.Appended);
                              if (c.Appended) {
                                  EXPECT_EQ(q->FieldByName("address")->AsString(), "New");
                                  EXPECT_EQ(q->FieldByName("staff")->AsInteger(), 3);
                              }
                              Answers = {ui::IDNO};
                              Click(Card()->btnCancel);
                          }});
        EXPECT_EQ(Count("passport"), 2) << "nothing is written until it is saved";
    }
}

// A year beyond the year edit's bounds offers no passport while typed: the edit brings it back to
// its bound as the focus leaves, and only that year's passport is offered and, on Yes, written.
TEST_F(OrgCardTest, AYearBeyondTheYearEditsBoundsOffersNoPassport) {
    const int y = ThisYear;
    Raw(reinterpret_cast<const char8_t*>(
        ("INSERT INTO passport (id, year_of, address, source_id) VALUES (1, " + std::to_string(y - 4) + ", 'Old', 1)")
            .c_str()));
    const std::string question = U(u8"Паспорт за указанный год ещё не существует. Создать?");
    struct Case {
        std::string Typed;
        int Kept;  // the year the edit holds once the focus has left it
    } cases[] = {{std::to_string(y + 5), y}, {"1500", 1999}};
    LocateSource(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Typed);
        Raw(u8"DELETE FROM passport WHERE id <> 1");
        Messages.clear();
        // The kept year's passport, then the closing question.
        Answers = {ui::IDYES, ui::IDYES};
        RunModal(Card(), {[this] { ClickTab(1); }, [&] { TypeInto(Card(), "edPassYear", c.Typed); },
                          [&] {
                              EXPECT_TRUE(Messages.empty());
                              EXPECT_EQ(DBMod->zPassport->State(), db::dsBrowse);
                              EXPECT_EQ(DBMod->zPassport->FieldByName("year_of")->AsInteger(), y - 4);
                              Card()->edPassAddress->SetFocus();
                          },
                          [&] {
                              EXPECT_EQ(Card()->edPassYear->Text(), std::to_string(c.Kept));
                              EXPECT_EQ(MessageTexts(), std::vector<std::string>{question});
                              Click(Card()->btnCancel);
                          }});
        EXPECT_EQ(Sql("SELECT group_concat(year_of) FROM (SELECT year_of FROM passport ORDER BY year_of)"),
                  c.Kept < y - 4 ? std::to_string(c.Kept) + "," + std::to_string(y - 4)
                                 : std::to_string(y - 4) + "," + std::to_string(c.Kept));
    }
}

// The six boxes show and set doctypes' bits, and the passport grid's "Тип" column follows them.
TEST_F(OrgCardTest, DocumentTypeBoxesAreTheBitsOfDocTypes) {
    struct Case {
        int Stored;
        std::vector<int> Ticked;  // boxes ticked by the user
        int Written;
    } cases[] = {{0, {}, 0}, {5, {1}, 7}, {33, {0, 5}, 0}, {0, {0, 1, 2, 3, 4, 5}, 63}};
    LocateSource(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Stored);
        Raw(reinterpret_cast<const char8_t*>(
            ("UPDATE sources SET doctypes = " + std::to_string(c.Stored) + " WHERE id = 1").c_str()));
        DBMod->zSources->Close();
        DBMod->zSources->Open();
        LocateSource(1);
        RunModal(Card(), {[&] {
                              for (int i = 0; i < 6; ++i)
                                  EXPECT_EQ(Card()->cbDocType[i]->Checked(), ((c.Stored >> i) & 1) != 0) << i;
                              EXPECT_EQ(Card()->grDocs->Columns()->Items(1)->Visible(), c.Stored > 0);
                              for (int i : c.Ticked) {
                                  Card()->cbDocType[i]->SetFocus();
                                  Card()->cbDocType[i]->SetChecked(!Card()->cbDocType[i]->Checked());
                              }
                              Card()->edStorage->SetFocus();
                          },
                          [&] {
                              EXPECT_EQ(DBMod->zSources->FieldByName("doctypes")->AsInteger(), c.Written);
                              EXPECT_EQ(Card()->grDocs->Columns()->Items(1)->Visible(), c.Written != 0);
                              Answers = {ui::IDYES};
                              Click(Card()->btnCancel);
                          }});
        EXPECT_EQ(Sql("SELECT doctypes FROM sources WHERE id = 1"), std::to_string(c.Written));
    }
}

// The rubric edit shows the source's rubric as "code. name" each time the card opens, whichever
// rubric or source the card showed before; a source without one shows nothing.
TEST_F(OrgCardTest, RubricFollowsTheSourceFromOpenToOpen) {
    Raw(u8"INSERT INTO branches (id, branch_name, parent_id, code) VALUES (900, 'Культура', 0, '09')");
    const std::string stored = Sql("SELECT code || '. ' || branch_name FROM branches WHERE id = 1");
    const AnsiString first = A(reinterpret_cast<const char8_t*>(stored.c_str()));
    struct Case {
        const char* Rubric;
        AnsiString Shown;
    } cases[] = {{"1", first}, {"1", first}, {"900", A(u8"09. Культура")}, {"NULL", ""}, {"900", A(u8"09. Культура")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Rubric);
        Raw(reinterpret_cast<const char8_t*>(
            (std::string("UPDATE sources SET rubric_id = ") + c.Rubric + " WHERE id = 1").c_str()));
        DBMod->zSources->Close();
        DBMod->zSources->Open();
        LocateSource(1);
        RunModal(Card(), {[&] {
                     EXPECT_EQ(Card()->edBranch->Text(), c.Shown);
                     Click(Card()->btnCancel);
                 }});
    }
    // Two sources of different rubrics opened in turn, nothing written between: each shows its own.
    Raw(u8"UPDATE sources SET rubric_id = 1 WHERE id = 1;"
        u8"INSERT INTO sources (id, sourcekind_id, num, source_name, ownership, form_recieve, rubric_id) "
        u8"VALUES (3, 1, 2, 'Второй', 1, 1, 900)");
    DBMod->zSources->Close();
    DBMod->zSources->Open();
    for (const auto& [id, shown] : {std::pair{1, first}, {3, A(u8"09. Культура")}, {1, first}}) {
        SCOPED_TRACE(id);
        LocateSource(id);
        RunModal(Card(), {[&] {
                     EXPECT_EQ(Card()->edBranch->Text(), shown);
                     Click(Card()->btnCancel);
                 }});
    }
}

// A rubric renamed while the program runs, by another program or through this program's own
// connection, shows its new name the next time the card opens.
TEST_F(OrgCardTest, ARenamedRubricShowsItsNewNameOnTheNextOpen) {
    Raw(u8"INSERT INTO branches (id, branch_name, parent_id, code) VALUES (900, 'Культура', 0, '09');"
        u8"UPDATE sources SET rubric_id = 900 WHERE id = 1");
    DBMod->zSources->Close();
    DBMod->zSources->Open();
    const auto shown = [&] {
        LocateSource(1);
        AnsiString text;
        RunModal(Card(), {[&] {
                     text = Card()->edBranch->Text();
                     Click(Card()->btnCancel);
                 }});
        return rtl::AnsiToUTF8(text);
    };
    EXPECT_EQ(shown(), U(u8"09. Культура"));
    const struct {
        const char* Who;
        std::function<void()> Rename;
        std::string Shown;
    } cases[] = {
        {"another program", [&] { Raw(u8"UPDATE branches SET branch_name = 'Культура и искусство' WHERE id = 900"); },
         U(u8"09. Культура и искусство")},
        {"this program",
         [&] {
             DBMod->zServer->ExecSQL(A(u8"UPDATE branches SET code = '10', branch_name = 'Искусство' WHERE id = 900"));
         },
         U(u8"10. Искусство")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Who);
        c.Rename();
        EXPECT_EQ(shown(), c.Shown);
    }
}

// Choosing an ownership proposes its store years and unlocks the edit only for the non-state one;
// an ownership cleared leaves the years as they are. Leaving the main group posts them.
TEST_F(OrgCardTest, OwnershipProposesStoreYears) {
    struct Case {
        int Position;
        int Years;  // -1: left as stored (7)
        bool Enabled;
    } cases[] = {{0, 15, false}, {1, 10, false}, {2, 5, false}, {3, 5, true}, {-1, 7, false}};
    LocateSource(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Position);
        Raw(reinterpret_cast<const char8_t*>((std::string("UPDATE sources SET store_years = 7, ownership = ") +
                                              (c.Position < 0 ? "1" : "NULL") + " WHERE id = 1")
                                                 .c_str()));
        DBMod->zSources->Close();
        DBMod->zSources->Open();
        LocateSource(1);
        RunModal(Card(), {[&] {
                              Card()->cbOwnership->SetFocus();
                              Card()->cbOwnership->SetItemIndex(c.Position);
                          },
                          [&] {
                              EXPECT_EQ(DBMod->zSources->FieldByName("store_years")->AsInteger(), c.Years);
                              EXPECT_EQ(Card()->edStoreYears->Enabled(), c.Enabled);
                              EXPECT_EQ(DBMod->zSources->State(), db::dsEdit);
                              Answers = {ui::IDNO};
                              Click(Card()->btnCancel);
                          }});
        EXPECT_EQ(Sql("SELECT store_years FROM sources WHERE id = 1"), std::to_string(c.Years));
    }
}

// The card listens to the ownership again once a window it showed has closed: a choice made after
// the rubric picker was shown and closed still proposes store years.
TEST_F(OrgCardTest, OwnershipProposesYearsAgainAfterAnotherWindow) {
    Raw(u8"UPDATE sources SET ownership = 4, store_years = 7 WHERE id = 1");
    DBMod->zSources->Close();
    DBMod->zSources->Open();
    LocateSource(1);
    RunModal(Card(), {[this] { Click(Card()->edBranch->ButtonControls()[1].EditButtonControl); },
                      [] {
                          EXPECT_TRUE(BranchSelectionForm->Visible());
                          Click(BranchSelectionForm->btnCancel);
                      },
                      [this] {
                          EXPECT_FALSE(BranchSelectionForm->Visible());
                          Card()->cbOwnership->SetFocus();
                          Card()->cbOwnership->SetItemIndex(1);
                      },
                      [this] {
                          EXPECT_EQ(DBMod->zSources->FieldByName("store_years")->AsInteger(), 10);
                          EXPECT_FALSE(Card()->edStoreYears->Enabled());
                          Click(Card()->btnOk);
                      }});
    EXPECT_TRUE(Messages.empty()) << Messages[0].Text;
    EXPECT_EQ(Sql("SELECT ownership || '/' || store_years FROM sources WHERE id = 1"), "2/10");
}

// Only the user's choice proposes store years: an ownership the card merely shows again (its own
// edit dropped by "Нет", or another program's change read after a refusal) leaves the stored years
// and no pending edit behind, and the years' edit follows the ownership shown.
TEST_F(OrgCardTest, OwnershipShownAgainProposesNoYears) {
    const auto changeOwnership = [this] {
        Card()->cbOwnership->SetFocus();
        Card()->cbOwnership->SetItemIndex(0);
    };
    struct Case {
        const char* Name;
        std::vector<std::function<void()>> Steps;
        bool Enabled;  // the years' edit once the ownership is shown again
    };
    const Case cases[] = {
        {"own choice dropped by No",
         {changeOwnership,
          [this] {
              EXPECT_EQ(DBMod->zSources->FieldByName("store_years")->AsInteger(), 15);
              Answers = {ui::IDNO};
              ui::PostMessage(Card()->Handle(), ui::WM_CLOSE);
          }},
         true},
        {"another program's change read after a refusal",
         {[this] {
              Raw(u8"UPDATE sources SET ownership = 1, store_years = 15 WHERE id = 1;"
                  "UPDATE organisations SET director = 'Козлов'");
              TypeInto(Card(), "edDirector", A(u8"Сидоров"));
          },
          [this] { Click(Card()->edSourceName); },
          [this] {
              ASSERT_EQ(Messages.size(), 1u);
              EXPECT_EQ(Messages[0].Caption, U(u8"Запись изменена"));
              EXPECT_EQ(Card()->cbOwnership->ItemIndex(), 0);
              EXPECT_EQ(DBMod->zSources->FieldByName("store_years")->AsInteger(), 15);
              EXPECT_FALSE(Editing(DBMod->zSources.get()));
              EXPECT_FALSE(Card()->edStoreYears->Enabled());
              Click(Card()->btnCancel);
          }},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Raw(u8"DELETE FROM organisations; INSERT INTO organisations (source_id, director) VALUES (1, 'Петров');"
            "UPDATE sources SET ownership = 4, store_years = 7 WHERE id = 1");
        Messages.clear();
        DBMod->zSources->Close();
        DBMod->zSources->Open();
        LocateSource(1);
        RunModal(Card(), c.Steps);
        EXPECT_FALSE(Card()->Visible());
        EXPECT_FALSE(Editing(DBMod->zSources.get()));
        EXPECT_EQ(Card()->edStoreYears->Enabled(), c.Enabled);
        const std::string stored = c.Enabled ? "4/7" : "1/15";
        EXPECT_EQ(Sql("SELECT ownership || '/' || store_years FROM sources WHERE id = 1"), stored);
        EXPECT_EQ(DBMod->zSources->FieldByName("ownership")->AsString() + "/" +
                      DBMod->zSources->FieldByName("store_years")->AsString(),
                  stored);
    }
}

// "Наличие файла" shows any attached file as present and cannot be ticked from the grid.
TEST_F(OrgCardTest, FilePresenceShowsAnyAttachedFile) {
    Raw(u8"INSERT INTO docs_approval (id, num, kind_id, source_id, reg_date, file_id) VALUES "
        "(1, 1, 1, 1, '2020-01-01', NULL), (2, 2, 1, 1, '2020-01-01', 0), (3, 3, 1, 1, '2020-01-01', 1), "
        "(4, 4, 1, 1, '2020-01-01', 5)");
    DBMod->SetYear(0);
    LocateSource(1);
    RunModal(Card(), {[this] { ClickTab(4); },
                      [this] {
                          grid::TColumnEh* file = Card()->grAppDocs->Columns()->Items(3);
                          EXPECT_TRUE(file->ReadOnly());
                          VUdeVizov* q = DBMod->zDocsApp.get();
                          const std::pair<int, ui::TCheckBoxState> want[] = {
                              {1, ui::cbUnchecked}, {2, ui::cbUnchecked}, {3, ui::cbChecked}, {4, ui::cbChecked}};
                          for (const auto& [id, state] : want) {
                              ASSERT_TRUE(q->Locate(u"id", rtl::Variant(id), {}));
                              rtl::TOwnedPtr<grid::TColCellParamsEh> params(rtl::Create<grid::TColCellParamsEh>());
                              file->GetColCellParams(false, params.get());
                              EXPECT_EQ(params->CheckboxState, state) << id;
                          }
                          Click(Card()->btnCancel);
                      }});
    EXPECT_EQ(Sql("SELECT group_concat(coalesce(file_id, 'NULL')) FROM docs_approval"), "NULL,0,1,5");
}

// Every way out asks when any query of the card holds edits: Yes saves them all when the required
// check passes and keeps the card open when it fails; No drops them all.
TEST_F(OrgCardTest, ClosingAsksForEveryPendingEdit) {
    struct Case {
        const char* Name;
        int Page;
        bool NewSource;  // a new source with only its name, which the check refuses
        std::function<void()> Edit;
        int Answer;
        bool StaysOpen;
        const char* Written;  // the rows of the card's tables afterwards
    };
    auto setText = [](VUdeVizov* Q, const char* Field, const char* Text) {
        if (Q->State() != db::dsInsert) Q->IsEmpty() ? Q->Append() : Q->Edit();
        Q->FieldByName(Field)->SetAsString(Text);
    };
    auto contacts = [=] { setText(DBMod->zOrgs.get(), "director", "D"); };
    auto renames = [=] {
        DBMod->zRenames->Append();
        setText(DBMod->zRenames.get(), "shortname", "R");
    };
    auto passport = [=] {
        DBMod->NewPassport(ThisYear, false);
        setText(DBMod->zPassport.get(), "address", "P");
    };
    auto documents = [=] {
        DBMod->zDocs->Append();
        DBMod->zDocs->FieldByName("total")->SetAsInteger(4);
    };
    const Case cases[] = {
        {"nothing", 0, false, [] {}, ui::IDYES, false, "||||"},
        {"contacts yes", 0, false, contacts, ui::IDYES, false, "|D|||"},
        {"contacts no", 0, false, contacts, ui::IDNO, false, "||||"},
        {"renames yes", 6, false, renames, ui::IDYES, false, "||||R"},
        {"renames no", 6, false, renames, ui::IDNO, false, "||||"},
        {"passport yes", 1, false, [=] { passport(), documents(); }, ui::IDYES, false, "||P|4|"},
        {"passport no", 1, false, [=] { passport(), documents(); }, ui::IDNO, false, "||||"},
        {"new source yes", 0, true, contacts, ui::IDYES, true, "||||"},
        {"new source no", 0, true, contacts, ui::IDNO, false, "||||"},
    };
    auto written = [this] {
        return Sql("SELECT coalesce(group_concat(source_name), '') FROM sources WHERE id > 2") + "|" +
               Sql("SELECT coalesce(group_concat(director), '') FROM organisations") + "|" +
               Sql("SELECT coalesce(group_concat(address), '') FROM passport") + "|" +
               Sql("SELECT coalesce(group_concat(total), '') FROM documents") + "|" +
               Sql("SELECT coalesce(group_concat(shortname), '') FROM renames");
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Raw(u8"DELETE FROM organisations; DELETE FROM passport; DELETE FROM documents; DELETE FROM renames; "
            "DELETE FROM sources WHERE id > 2");
        Messages.clear();
        LocateSource(1);
        std::vector<std::function<void()>> steps;
        if (c.NewSource) steps.push_back([this] { TypeInto(Card(), "edSourceName", "N"); });
        if (c.Page) {
            steps.push_back([&] { ClickTab(c.Page); });
        }
        steps.push_back([&] {
            c.Edit();
            Messages.clear();
            Answers = {c.Answer};
            Click(Card()->btnCancel);
        });
        if (c.StaysOpen)
            steps.push_back([&] {
                EXPECT_TRUE(Card()->Visible());
                EXPECT_TRUE(Editing(DBMod->zSources.get()));
                EXPECT_TRUE(Editing(DBMod->zOrgs.get()));
                ASSERT_EQ(Messages.size(), 2u);
                EXPECT_EQ(Messages[1].Caption, U(u8"Не заполнены обязательные поля"));
                // Then no: everything goes.
                Answers = {ui::IDNO};
                Click(Card()->btnCancel);
            });
        Drive([&] { c.NewSource ? AddOrganisation(1) : Card()->ShowModal(); }, steps);
        EXPECT_FALSE(Card()->Visible());
        if (!c.StaysOpen) {
            const bool pending = std::string(c.Name) != "nothing";
            ASSERT_EQ(Messages.size(), pending ? 1u : 0u) << ::testing::PrintToString(MessageTexts());
            if (pending) {
                EXPECT_EQ(Messages[0].Text, U(u8"Сохранить изменения?"));
                EXPECT_EQ(Messages[0].Caption, U(u8"Закрытие карточки"));
                EXPECT_EQ(Messages[0].Flags, ui::MB_YESNO | ui::MB_ICONQUESTION);
            }
        }
        EXPECT_EQ(written(), c.Written);
        for (VUdeVizov* q : {DBMod->zSources.get(), DBMod->zOrgs.get(), DBMod->zPassport.get(), DBMod->zDocs.get(),
                             DBMod->zRenames.get()})
            EXPECT_FALSE(Editing(q));
    }
}

// On each of the six document grids: add opens the journal's card on a new row of this source,
// the saved row shows, a double click opens the card of a row, and delete asks first.
TEST_F(OrgCardTest, DocumentGridsOpenTheirCards) {
    struct Case {
        const char* Table;
        int Page;
        ui::TButton* TOrgForm::*Add;
        ui::TButton* TOrgForm::*Del;
        grid::TDBGridEh* TOrgForm::*Grid;
        TCardForm* (*Card)();
        VUdeVizov* (*Query)();
        std::function<void(VUdeVizov*)> Fill;  // what the card requires
    };
    auto set = [](VUdeVizov* Q, std::initializer_list<std::pair<const char*, int>> Values) {
        for (const auto& [f, v] : Values) Q->FieldByName(f)->SetAsInteger(v);
    };
    const Case cases[] = {
        {"opisi", 2, &TOrgForm::btnAddOpis, &TOrgForm::btnDelOpis, &TOrgForm::grOpisi,
         []() -> TCardForm* { return OpisForm; }, [] { return DBMod->zOpisi.get(); },
         [=](VUdeVizov* q) {
             set(q, {{"kind_id", 1}, {"units_count", 3}, {"year_from", 1990}, {"year_to", 1991}, {"num_to", 3}});
             q->FieldByName("num_from")->SetAsString("1");
         }},
        {"transfer", 3, &TOrgForm::btnAddTransfer, &TOrgForm::btnDelTransfer, &TOrgForm::grTransfers,
         []() -> TCardForm* { return TransferForm; }, [] { return DBMod->zTransfer.get(); }, [](VUdeVizov*) {}},
        {"losses", 3, &TOrgForm::btnAddLoss, &TOrgForm::btnDelLoss, &TOrgForm::grLosses,
         []() -> TCardForm* { return LossesForm; }, [] { return DBMod->zLosses.get(); },
         [=](VUdeVizov* q) {
             q->FieldByName("epmk_date")->SetAsDateTime(TodayDate);
             set(q, {{"epmk_num", 7}, {"units_count", 3}});
         }},
        {"docs_approval", 4, &TOrgForm::btnAddAppDoc, &TOrgForm::btnDelAppDoc, &TOrgForm::grAppDocs,
         []() -> TCardForm* { return DocsForm; }, [] { return DBMod->zDocsApp.get(); }, [](VUdeVizov*) {}},
        {"nomenclature", 4, &TOrgForm::btnAddNomenclature, &TOrgForm::btnDelNomenclature, &TOrgForm::grNomenclature,
         []() -> TCardForm* { return NomenclatureForm; }, [] { return DBMod->zNomenclature.get(); },
         [=](VUdeVizov* q) {
             q->FieldByName("epmk_date")->SetAsDateTime(TodayDate);
             q->FieldByName("epmk_num")->SetAsString("12");
             set(q, {{"epmk_id", 1}, {"units_total", 30}, {"result_id", 1}});
         }},
        {"events", 5, &TOrgForm::btnAddEvent, &TOrgForm::btnDelEvent, &TOrgForm::grEvents,
         []() -> TCardForm* { return EventForm; }, [] { return DBMod->zEvents.get(); }, [](VUdeVizov*) {}},
    };
    LocateSource(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Table);
        const std::string count = std::string("SELECT count(*) FROM ") + c.Table + " WHERE source_id = 1";
        const int before = std::stoi(Sql(count));
        int32_t saved = 0;
        Messages.clear();
        RunModal(Card(), {[&] { ClickTab(c.Page); }, [&] { Click(Card()->*c.Add); },
                          [&] {
                              // The journal's card, on a new row of this source.
                              EXPECT_TRUE(c.Card()->Visible());
                              EXPECT_EQ(c.Query()->State(), db::dsInsert);
                              EXPECT_EQ(c.Query()->FieldByName("source_id")->AsInteger(), 1);
                              c.Fill(c.Query());
                              Click(c.Card()->btnSave);
                          },
                          [&] {
                              EXPECT_FALSE(c.Card()->Visible());
                              ASSERT_EQ(std::stoi(Sql(count)), before + 1);
                              saved = std::stoi(Sql(std::string("SELECT max(id) FROM ") + c.Table));
                              EXPECT_TRUE(c.Query()->Locate(u"id", rtl::Variant(saved), {}));
                              c.Query()->First();
                              grid::TDBGridEh* g = Card()->*c.Grid;
                              const ui::TRect r = g->SingleCellRect(g->DataToGridCol(1), g->FixedRows());
                              const ui::TPoint p =
                                  g->ClientToScreen(ui::Point((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
                              ui::ResetDoubleClick();
                              ui::MouseInput(ui::WM_LBUTTONDOWN, p);
                              ui::MouseInput(ui::WM_LBUTTONUP, p);
                              ui::MouseInput(ui::WM_LBUTTONDBLCLK, p);
                              ui::MouseInput(ui::WM_LBUTTONUP, p);
                          },
                          [&] {
                              EXPECT_TRUE(c.Card()->Visible());
                              EXPECT_EQ(c.Query()->State(), db::dsBrowse);
                              EXPECT_EQ(c.Query()->FieldByName("source_id")->AsInteger(), 1);
                              Click(c.Card()->btnCancel);
                          },
                          [&] {
                              EXPECT_FALSE(c.Card()->Visible());
                              ASSERT_TRUE(c.Query()->Locate(u"id", rtl::Variant(saved), {}));
                              Answers = {ui::IDNO};
                              Click(Card()->*c.Del);
                          },
                          [&] {
                              EXPECT_EQ(std::stoi(Sql(count)), before + 1);
                              Answers = {ui::IDYES};
                              Click(Card()->*c.Del);
                          },
                          [&] {
                              EXPECT_EQ(std::stoi(Sql(count)), before);
                              Click(Card()->btnCancel);
                          }});
        ASSERT_EQ(Messages.size(), 2u) << ::testing::PrintToString(MessageTexts());
        for (const auto& m : Messages) {
            EXPECT_EQ(m.Text, U(u8"Действительно удалить запись?"));
            EXPECT_EQ(m.Caption, U(u8"Внимание! Удаление записи"));
            EXPECT_EQ(m.Flags, ui::MB_YESNO | ui::MB_ICONWARNING);
        }
    }
}

// Contacts typed before the main group can be saved wait for the source, not posted without it
// when it is inserted, and are saved with its id as the focus leaves them.
TEST_F(OrgCardTest, ContactsTypedFirstAreSavedWithTheNewSource) {
    const int before = Count("sources");
    std::vector<std::function<void()>> steps = {[this] { TypeInto(Card(), "edDirector", "D"); },
                                                [this] { TypeInto(Card(), "edAddress", "Street"); }};
    for (auto& s : FillMain(u8"Архив", u8"Городской архив", 0, 0)) steps.push_back(std::move(s));
    steps.push_back([this] {
        EXPECT_EQ(Count("organisations"), 0);
        Click(Card()->btnOk);
    });
    int result = 0;
    Drive([&] { result = AddOrganisation(5); }, steps);
    EXPECT_EQ(result, ui::mrOk);
    ASSERT_EQ(Count("sources"), before + 1);
    EXPECT_EQ(Sql("SELECT o.director || ' ' || o.address || ' ' || s.sourcekind_id FROM organisations o JOIN sources s "
                  "ON s.id = o.source_id"),
              "D Street 5");
    EXPECT_TRUE(Messages.empty()) << Messages[0].Text;
}

// A post the database refuses as the focus leaves the main group shows its error and keeps the
// focus and the edits where they were; the card stays usable and closes without them.
TEST_F(OrgCardTest, ARefusedPostOnLeavingTheMainGroupKeepsTheFocus) {
    Raw(u8"CREATE TRIGGER refuse_rename BEFORE UPDATE ON sources BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    LocateSource(1);
    std::optional<TExpectError> refused(std::in_place, "refused");
    RunModal(Card(), {[this] { TypeInto(Card(), "edSourceName", "X"); }, [this] { Click(Card()->edDirector); },
                      [this, &refused] {
                          ASSERT_EQ(Messages.size(), 1u);
                          EXPECT_NE(Messages[0].Text.find("refused"), std::string::npos) << Messages[0].Text;
                          EXPECT_EQ(Card()->ActiveControl(), Card()->edSourceName);
                          EXPECT_TRUE(Editing(DBMod->zSources.get()));
                          EXPECT_EQ(Card()->edSourceName->Text(), "X");
                          refused.reset();
                          Messages.clear();
                          Answers = {ui::IDNO};
                          Key(ui::VK_ESCAPE);
                      }});
    EXPECT_FALSE(Card()->Visible());
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{U(u8"Сохранить изменения?")});
    EXPECT_FALSE(Editing(DBMod->zSources.get()));
    EXPECT_EQ(Sql("SELECT source_name FROM sources WHERE id = 1"), U(u8"Завод"));
}

// The inventory filter names the kinds as the inventory journal's tabs do, and the passport's
// "Тип" column has its two empty kinds, so that a stored 7 or 8 shows as nothing.
TEST_F(OrgCardTest, KindListsNameWhatTheJournalsShow) {
    ui::TTabControl* tabs = MainForm->OpisListFrame1->tcKinds;
    ASSERT_EQ(Card()->cbOpisKindFilter->Items()->Count(), tabs->Tabs()->Count());
    for (int i = 0; i < tabs->Tabs()->Count(); ++i)
        EXPECT_EQ(Card()->cbOpisKindFilter->Items()->Strings(i), tabs->Tabs()->Strings(i)) << i;
    grid::TColumnEh* kind = Card()->grDocs->Columns()->Items(1);
    ASSERT_EQ(kind->FieldName(), u"dockind");
    ASSERT_EQ(kind->KeyList()->Count(), 8);
    for (int key : {7, 8}) {
        EXPECT_EQ(kind->KeyList()->Strings(key - 1), std::to_string(key));
        EXPECT_EQ(kind->PickList()->Strings(key - 1), "");
    }
}

// Another program's changes reach the card: on every open (the journal's row as it read it is
// not shown) and, after a group's save is refused over such a change, in every other group too.
TEST_F(OrgCardTest, TheCardShowsWhatIsStoredOnOpenAndAfterARefusal) {
    Raw(u8"UPDATE sources SET fund_num = '202' WHERE id = 1;"
        "INSERT INTO organisations (source_id, director) VALUES (1, 'Петров');");
    LocateSource(1);
    RunModal(Card(), {[this] {
                 EXPECT_EQ(Card()->edDirector->Text(), A(u8"Петров"));
                 Click(Card()->btnCancel);
             }});
    // Changed while the card is closed: the next open shows it.
    Raw(u8"UPDATE sources SET fund_num = '303' WHERE id = 1; UPDATE organisations SET director = 'Сидоров';");
    RunModal(Card(), {[this] {
                          EXPECT_EQ(Card()->edFundNum->Text(), "303");
                          EXPECT_EQ(Card()->edDirector->Text(), A(u8"Сидоров"));
                          // Changed while the card is open; this user's own change of the name is
                          // refused as the focus leaves the group.
                          Raw(u8"INSERT INTO branches (id, branch_name, parent_id, code) VALUES "
                              u8"(900, 'Культура', 0, '09');"
                              u8"UPDATE sources SET source_name = 'Завод А', fund_num = '404', rubric_id = 900, "
                              u8"doctypes = 5 WHERE id = 1;"
                              "UPDATE organisations SET director = 'Козлов', hist_refer = 'Справка';");
                          TypeInto(Card(), "edSourceName", A(u8"Завод Б"));
                      },
                      [this] { Click(Card()->edDirector); },
                      [this] {
                          ASSERT_EQ(Messages.size(), 1u);
                          EXPECT_EQ(Messages[0].Caption, U(u8"Запись изменена"));
                          EXPECT_EQ(Card()->edSourceName->Text(), A(u8"Завод А"));
                          EXPECT_EQ(Card()->edFundNum->Text(), "404");
                          EXPECT_EQ(Card()->edDirector->Text(), A(u8"Козлов"));
                          // And what the editors do not read from their fields.
                          EXPECT_EQ(Card()->edBranch->Text(), A(u8"09. Культура"));
                          std::string boxes;
                          for (ui::TCheckBox* b : Card()->cbDocType) boxes += b->Checked() ? '1' : '0';
                          EXPECT_EQ(boxes, "101000");
                          EXPECT_EQ(Card()->mmHistRefer->Text(), A(u8"Справка"));
                          Click(Card()->btnCancel);
                      }});
    EXPECT_EQ(Sql("SELECT source_name || ' ' || fund_num FROM sources WHERE id = 1"), U(u8"Завод А 404"));
    EXPECT_EQ(Sql("SELECT director FROM organisations"), U(u8"Козлов"));
}

// Opened for two sources in turn, as a user goes down the journal, the card shows each as stored:
// a change made between two opens by another program, by another connection of this program or
// through this program's own connection is on the next open.
TEST_F(OrgCardTest, ACardOpenedInTurnShowsWhatWasChangedBetweenOpens) {
    Raw(u8"INSERT INTO sources (id, sourcekind_id, num, source_name, ownership, form_recieve) "
        u8"VALUES (3, 1, 2, 'Второй', 1, 1);"
        u8"INSERT INTO organisations (source_id, director) VALUES (1, 'Петров'), (3, 'Иванов');");
    DBMod->zSources->Close();
    DBMod->zSources->Open();
    const auto shown = [&](int Id) {
        LocateSource(Id);
        std::string text;
        RunModal(Card(), {[&] {
                     text = rtl::AnsiToUTF8(Card()->edSourceName->Text() + " / " + Card()->edDirector->Text());
                     Click(Card()->btnCancel);
                 }});
        return text;
    };
    const std::string second = U(u8"Второй / Иванов");
    EXPECT_EQ(shown(3), second);
    EXPECT_EQ(shown(1), U(u8"Завод / Петров"));
    const auto otherProgram = [&](const std::string& SQL) { WriteAsAnotherProgram(Dir / "velmorat.sdb", SQL); };
    const struct {
        const char* Who;
        std::function<void(const std::string&)> Write;
    } writers[] = {
        {"another program", otherProgram},
        {"another connection", [&](const std::string& SQL) { Raw(reinterpret_cast<const char8_t*>(SQL.c_str())); }},
        {"this program", [&](const std::string& SQL) { DBMod->zServer->ExecSQL(SQL); }},
    };
    for (const auto& w : writers) {
        SCOPED_TRACE(w.Who);
        const std::string who = w.Who;
        w.Write("UPDATE sources SET source_name = '" + who + "' WHERE id = 1");
        w.Write("UPDATE organisations SET director = '" + who + "' WHERE source_id = 1");
        EXPECT_EQ(shown(3), second);
        EXPECT_EQ(shown(1), who + " / " + who);
        EXPECT_EQ(shown(3), second);
        EXPECT_EQ(shown(1), who + " / " + who);
    }
}

// A source another program deleted while its card was open: "Да" to saving as the close box is
// clicked tells the user it is gone and closes the card, which has nothing left to show.
TEST_F(OrgCardTest, ACardWhoseSourceWasDeletedClosesOnSaving) {
    LocateSource(1);
    Drive([&] { Card()->ShowModal(); }, {[this] { TypeInto(Card(), "edSourceName", A(u8"Новое имя")); },
                                         [this] {
                                             Raw(u8"DELETE FROM sources WHERE id = 1");
                                             Messages.clear();
                                             Answers = {ui::IDYES};
                                             Card()->Close();
                                         }});
    EXPECT_FALSE(Card()->Visible());
    ASSERT_EQ(Messages.size(), 2u) << ::testing::PrintToString(MessageTexts());
    EXPECT_EQ(Messages[0].Text, U(u8"Сохранить изменения?"));
    EXPECT_EQ(Messages[1].Caption, U(u8"Запись удалена"));
    EXPECT_EQ(Sql("SELECT count(*) FROM sources WHERE id = 1"), "0");
}

// A source another program deleted after the journal read it is not shown: the user is told and
// the card closes, the row gone from the journal.
TEST_F(OrgCardTest, ASourceDeletedMeanwhileIsNotShown) {
    LocateSource(1);
    Raw(u8"DELETE FROM sources WHERE id = 1");
    Card()->ShowModal();
    EXPECT_FALSE(Card()->Visible());
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Caption, U(u8"Запись удалена"));
    EXPECT_FALSE(DBMod->zSources->Locate(u"id", rtl::Variant(1), {}));
}

}  // namespace
}  // namespace apptest
