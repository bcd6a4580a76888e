// A fund card's pending edits while the inventory card is worked over it: the source's edits and a
// fund inventory still being typed stay pending whether the inventory is saved or given up, and
// the card's "Сохранить" then writes them all.

#include "fund_card_fixture.h"
#include "controls/grid/DBGridEh.h"
#include "controls/editors/DBCtrlsEh_Editors.h"

namespace apptest {
namespace {

class FundCardPendingTest : public FundCardFixture {};

TEST_F(FundCardPendingTest, AnInventoryAddedOverTheCardLeavesItsEditsPending) {
    // Each pass opens source 2 again, so the two passes use different names and numbers (31, 32)
    // to keep the second's checks from matching what the first wrote.
    for (const bool saveOpis : {true, false}) {
        SCOPED_TRACE(saveOpis ? "inventory saved" : "inventory given up");
        TFundCardForm* card = CardOf(2);
        const std::string name = saveOpis ? U(u8"Собрание А") : U(u8"Собрание Б");
        const std::string num = saveOpis ? "31" : "32";
        // Taken before each pass, so the last check can expect one more inventory only in the pass
        // that saves it.
        const int opisi = std::stoi(Sql("SELECT count(*) FROM opisi"));
        // Renaming puts the source in edit, and Insert on the inventories page starts a fund row
        // that TypeFundRow fills but does not post.
        std::vector<std::function<void()>> steps = {[&] { TypeInto(card, "edName", rtl::UTF8ToAnsi(name)); },
                                                    [&] { ClickTab(card, fpOpisi); },
                                                    [&] { card->grOpisFond->SetFocus(); }, [] { Key(ui::VK_INSERT); }};
        TypeFundRow(steps, card, num, A(u8"Открытки"));
        steps.push_back([&] {
            EXPECT_EQ(Fund()->State(), db::dsInsert);
            // The fund row is still being inserted when the inventory card opens over the card.
            Click(card->btnAdd);
        });
        steps.push_back([&] {
            ASSERT_TRUE(OpisForm->Visible());
            VUdeVizov* q = DBMod->zOpisi.get();
            q->FieldByName("source_id")->SetAsInteger(2);
            q->FieldByName("reg_date")->SetAsDateTime(rtl::EncodeDate(2020, 3, 4));
            q->FieldByName("units_count")->SetAsInteger(3);
            q->FieldByName("year_from")->SetAsInteger(1990);
            q->FieldByName("year_to")->SetAsInteger(1995);
            q->FieldByName("num_from")->SetAsString("1");
            q->FieldByName("num_to")->SetAsInteger(3);
            Click(saveOpis ? OpisForm->btnSave : OpisForm->btnCancel);
        });
        // Whichever button closed the inventory card, the source is still in edit and the same
        // fund row is still being inserted with its number.
        steps.push_back([&] {
            EXPECT_FALSE(OpisForm->Visible());
            EXPECT_EQ(Sources()->State(), db::dsEdit);
            ASSERT_TRUE(Fund()->Active());
            EXPECT_EQ(Fund()->State(), db::dsInsert);
            EXPECT_EQ(Fund()->FieldByName("opis_num")->AsString(), num);
            Click(card->btnSave);
        });
        // Only the card's "Сохранить" gives mrOk; no messages means no field was asked for.
        EXPECT_EQ(Open(2, steps), ui::mrOk);
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{});
        EXPECT_EQ(Sql("SELECT source_name FROM sources WHERE id = 2"), name);
        EXPECT_EQ(Sql("SELECT opis_name FROM opisi_fond WHERE source_id = 2 AND opis_num = '" + num + "'"),
                  U(u8"Открытки"));
        EXPECT_EQ(std::stoi(Sql("SELECT count(*) FROM opisi")), opisi + (saveOpis ? 1 : 0));
    }
}

}  // namespace
}  // namespace apptest
