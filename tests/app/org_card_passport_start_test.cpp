// The organisation card's passport page opened for a source with no passport: the year edit starts
// from the year in force, which offers a passport of that year, or offers nothing when every year
// is in force (the sources journal's own setting).

#include "app/cards/OrgFormUnit.h"
#include "card_fixture.h"
#include "controls/editors/DBCtrlsEh_Editors.h"

namespace apptest {
namespace {

class OrgCardPassportStartTest : public CardFixture {
public:
    void SetUp() override {
        CardFixture::SetUp();
        LogInAs(1, u8"Администратор", alAdministrator);
        Raw(u8"UPDATE sources SET ownership = 1, form_recieve = 1 WHERE id = 1");
    }
    void ClickTab(int Index) {
        ui::TPageControl* pc = OrgForm->PageControl1;
        const ui::TRect r = pc->TabRect(Index);
        const ui::TPoint p = pc->ClientToScreen(ui::Point((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
        ui::ResetDoubleClick();
        ui::MouseInput(ui::WM_LBUTTONDOWN, p);
        ui::MouseInput(ui::WM_LBUTTONUP, p);
    }
};

TEST_F(OrgCardPassportStartTest, NoPassportStartsFromTheYearInForce) {
    struct Case {
        int Year;  // in force when the card opens
        size_t Questions;
        bool Appended;  // a passport of that year begun
    } cases[] = {
        {0, 0, false},
        {ThisYear, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Year);
        DBMod->SetYear(c.Year);
        DBMod->zSources->Close();
        DBMod->zSources->Open();
        ASSERT_TRUE(DBMod->zSources->Locate(u"id", rtl::Variant(1), {}));
        Messages.clear();
        Answers = {ui::IDYES};
        RunModal(OrgForm, {[this] { ClickTab(1); },
                           [&] {
                               EXPECT_EQ(OrgForm->PageControl1->ActivePageIndex(), 1);
                               EXPECT_EQ(OrgForm->edPassYear->Text(), std::to_string(c.Year));
                               EXPECT_EQ(Messages.size(), c.Questions);
                               if (c.Questions && !Messages.empty()) {
                                   EXPECT_EQ(Messages[0].Text,
                                             U(u8"Паспорт за указанный год ещё не существует. Создать?"));
                                   EXPECT_EQ(Messages[0].Caption, U(u8"Паспорт не существует"));
                               }
                               VUdeVizov* q = DBMod->zPassport.get();
                               EXPECT_EQ(q->State() == db::dsInsert, c.Appended);
                               if (c.Appended) {
                                   EXPECT_EQ(q->FieldByName("year_of")->AsInteger(), ThisYear);
                               }
                               Answers = {ui::IDNO};
                               Click(OrgForm->btnCancel);
                           }});
        EXPECT_EQ(Sql("SELECT count(*) FROM passport"), "0");
    }
}

}  // namespace
}  // namespace apptest
