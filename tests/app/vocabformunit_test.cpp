// The vocabularies dialog on the cards' fixture: adding on each page, posting as the name's editor
// is left, edits in the commissions' grid, deleting, and every way of closing it against the
// stored rows of v_dockind and v_epmk.

#include "app/settings/VocabFormUnit.h"
#include "card_fixture.h"
#include "controls/grid/DBGridEh.h"
#include "controls/editors/DBCtrlsEh_Editors.h"

namespace apptest {
namespace {

class VocabFormTest : public CardFixture {
public:
    void SetUp() override {
        CardFixture::SetUp();
        LogInAs(1, u8"Администратор", alAdministrator);
        // As every journal command leaves it.
        DBMod->zDocKind->Close();
    }
    static TVocabForm* F() { return VocabForm; }
    static void Page(int Index) { F()->PageControl1->SetActivePageIndex(Index); }
    std::string Names(const char* Table, const char* Field) {
        return Sql(std::string("SELECT ") + Field + " FROM " + Table + " ORDER BY id");
    }
    std::string Kinds() { return Names("v_dockind", "dockind_name"); }
    std::string Commissions() { return Names("v_epmk", "epmk_name"); }
};

const std::string SeedKind = U(u8"Прочие документы");
const std::string SeedCommission = U(u8"Экспертно-проверочная методическая комиссия");

// A row added on either page is posted as soon as its editor is left, before the dialog closes;
// the new kind is among the kinds the other-documents journal reads at its next choice.
TEST_F(VocabFormTest, AddedRowIsPostedWhenItsEditorIsLeft) {
    struct Case {
        int Page;
        const char* Edit;
        std::function<std::string(VocabFormTest&)> Stored;
    };
    const Case cases[] = {{0, "edDocKind", [](VocabFormTest& t) { return t.Kinds(); }},
                          {1, "edComissionName", [](VocabFormTest& t) { return t.Commissions(); }}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Edit);
        const std::string before = c.Stored(*this);
        RunModal(F(), {[&] {
                           EXPECT_TRUE(DBMod->zDocKind->Active()) << "the kinds are read on showing";
                           EXPECT_EQ(F()->PageControl1->ActivePage(), F()->tshDocKinds);
                           EXPECT_TRUE(F()->grDocKinds->Showing());
                           EXPECT_FALSE(F()->grEPMK->Showing());
                           EXPECT_EQ(std::to_string(F()->grDocKinds->DataSource()->DataSet()->RecordCount()),
                                     Sql("SELECT count(*) FROM v_dockind"));
                           Page(c.Page);
                           Click(F()->btnAdd);
                       },
                       [&] {
                           EXPECT_EQ(ui::Screen()->ActiveControl(), Named(F(), c.Edit));
                           Type(A(u8"Акты сверки"));
                           Key(ui::VK_TAB);
                       },
                       [&] {
                           EXPECT_EQ(c.Stored(*this), before + "," + U(u8"Акты сверки"));
                           EXPECT_EQ(F()->PageQuery()->State(), db::dsBrowse);
                           Click(F()->btnClose);
                       }});
        EXPECT_EQ(c.Stored(*this), before + "," + U(u8"Акты сверки"));
    }
    // The other-documents journal's kinds, read afresh after the journals were reset.
    DBMod->zDocKind->Close();
    std::vector<AnsiString> names;
    std::vector<int32_t> ids;
    DBMod->LoadDocKinds(names, ids);
    EXPECT_EQ(names, (std::vector<AnsiString>{A(u8"Прочие документы"), A(u8"Акты сверки")}));
}

// "Сохранить" keeps what was typed into a name and not yet left, or edited in the commissions'
// grid; a click on "Закрыть" leaves the name's editor, which keeps the name too. Otherwise
// "Закрыть", Esc and the close box drop the edit, and the next operation on the list posts nothing.
TEST_F(VocabFormTest, SaveOrLeavingTheNameKeepsPendingEdits) {
    struct Edit {
        const char* Name;
        bool Kind, Added;
        bool InEditor;  // typed into the name's editor, not into the grid
        std::function<void()> Do;
    };
    const Edit edits[] = {
        {"a new kind typed", true, true, true,
         [] {
             Page(0);
             Click(F()->btnAdd);
         }},
        {"the kind renamed", true, false, true,
         [] {
             Page(0);
             F()->edDocKind->SetFocus();
             F()->edDocKind->SelectAll();
         }},
        {"a new commission typed", false, true, true,
         [] {
             Page(1);
             Click(F()->btnAdd);
         }},
        {"a commission renamed in the grid", false, false, false,
         [] {
             Page(1);
             F()->grEPMK->SetFocus();
         }},
    };
    struct Close {
        const char* Name;
        std::function<void()> Do;
        bool Saves;
        bool LeavesEditor = false;
        bool Twice = false;  // the first Esc takes back the editor's text
    };
    const Close closes[] = {
        {"Сохранить", [] { Click(F()->btnOk); }, true},
        {"Закрыть", [] { Click(F()->btnClose); }, false, true},
        {"Esc", [] { Key(ui::VK_ESCAPE); }, false, false, true},
        {"close box", [] { ui::PostMessage(F()->Handle(), ui::WM_CLOSE); }, false},
    };
    const std::string typed = U(u8"Комиссия по описям");
    for (const Edit& e : edits) {
        for (const Close& c : closes) {
            SCOPED_TRACE(std::string(e.Name) + ", " + c.Name);
            Raw(u8"DELETE FROM v_dockind WHERE id > 1; DELETE FROM v_epmk WHERE id > 1;"
                "UPDATE v_dockind SET dockind_name = 'Прочие документы';"
                "UPDATE v_epmk SET epmk_name = 'Экспертно-проверочная методическая комиссия';");
            DBMod->zDocKind->Close();
            DBMod->zEPMK->Refresh();
            std::vector<std::function<void()>> steps = {e.Do, [&] { Type(rtl::UTF8ToAnsi(typed)); }, c.Do};
            if (c.Twice) steps.push_back(c.Do);
            EXPECT_EQ(RunModal(F(), steps), c.Saves ? ui::mrOk : ui::mrCancel);
            EXPECT_EQ(DBMod->zDocKind->State(), db::dsBrowse);
            EXPECT_EQ(DBMod->zEPMK->State(), db::dsBrowse);
            DBMod->zDocKind->Append();
            DBMod->zDocKind->Cancel();
            DBMod->zEPMK->Append();
            DBMod->zEPMK->Cancel();
            std::string kinds = SeedKind, commissions = SeedCommission;
            if (c.Saves || (c.LeavesEditor && e.InEditor)) {
                std::string& list = e.Kind ? kinds : commissions;
                list = e.Added ? list + "," + typed : typed;
            }
            EXPECT_EQ(Kinds(), kinds);
            EXPECT_EQ(Commissions(), commissions);
        }
    }
    EXPECT_TRUE(Messages.empty());
}

// Each list shows its names from the top without a title row, with the row indicator in front that
// marks the current row and one being edited.
TEST_F(VocabFormTest, ListsKeepTheRowIndicatorWithoutTitles) {
    RunModal(F(), {[] {
                 for (const int page : {0, 1}) {
                     SCOPED_TRACE(page);
                     Page(page);
                     grid::TDBGridEh* g = page == 0 ? F()->grDocKinds : F()->grEPMK;
                     EXPECT_EQ(g->IndicatorColCount(), 1);
                     EXPECT_EQ(g->TitleRowCount(), 0);
                     EXPECT_EQ(g->DataToGridCol(0), 1);
                 }
                 Click(F()->btnClose);
             }});
}

// "Удалить" asks first, then deletes the current row of the page shown.
TEST_F(VocabFormTest, RemoveAsksFirstOnEachPage) {
    Raw(u8"INSERT INTO v_dockind (id, dockind_name) VALUES (2, 'Акты');"
        "INSERT INTO v_epmk (id, epmk_name) VALUES (2, 'ЭК');");
    DBMod->zEPMK->Refresh();
    for (const int page : {0, 1}) {
        for (const int answer : {ui::IDNO, ui::IDYES}) {
            SCOPED_TRACE(std::to_string(page) + (answer == ui::IDYES ? " Yes" : " No"));
            Messages.clear();
            Answers = {answer};
            RunModal(F(), {[&] {
                               Page(page);
                               F()->PageQuery()->Last();
                               Click(F()->btnRemove);
                           },
                           [] { Click(F()->btnClose); }});
            ASSERT_EQ(Messages.size(), 1u);
            EXPECT_EQ(Messages[0].Text, U(u8"Действительно удалить запись?"));
            EXPECT_EQ(Messages[0].Caption, U(u8"Удаление"));
            EXPECT_EQ(Messages[0].Flags, unsigned(ui::MB_YESNO | ui::MB_ICONWARNING));
            const std::string left = answer == ui::IDYES ? "1" : "2";
            EXPECT_EQ(Sql(page == 0 ? "SELECT count(*) FROM v_dockind" : "SELECT count(*) FROM v_epmk"), left);
        }
    }
    EXPECT_EQ(Kinds(), SeedKind);
    EXPECT_EQ(Commissions(), SeedCommission);
}

}  // namespace
}  // namespace apptest
