// The organisation card on the fixture's database, driven as a user would: a new source inserted
// as the focus leaves its main group, contacts posted as it leaves theirs, pages that refuse to
// change for an unsaved source, detail queries open only on their page, the document grids, the
// document-type boxes, ownership and store years, passport years and every way of closing.

#include <sqlite3.h>

#include "app/DocsFormUnit.h"
#include "app/EventFormUnit.h"
#include "app/LossesFormUnit.h"
#include "app/NomenclatureFormUnit.h"
#include "app/OrgFormUnit.h"
#include "app/TransferFormUnit.h"
#include "card_fixture.h"

namespace apptest {
namespace {

const std::string Missing = U(u8"Заполните, пожалуйста, следующие поля: ");

class OrgCardTest : public CardFixture {
public:
    void SetUp() override {
        CardFixture::SetUp();
        LogInAs(1, u8"Администратор", alAdministrator);
        DBMod->SetYear(ThisYear);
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

}  // namespace
}  // namespace apptest
