// A curator on a fund card: the card's own deletions are open to every level, while an approved
// inventory stays only read, its delete refused in the program's words.

#include "fund_card_fixture.h"
#include "controls/grid/DBGridEh.h"

namespace apptest {
namespace {

class FundCardAccessTest : public FundCardFixture {
public:
    void SetUp() override {
        FundCardFixture::SetUp();
        Raw(u8"INSERT INTO opisi (id, num, kind_id, source_id, units_count, result_id, epmk_num) VALUES "
            "(3, 3, 10, 2, 5, 1, '9');");
        LogInAs(2, u8"Иванова", alCurator);
        DBMod->zSources->Close();
        DBMod->zSources->Open();
    }
};

TEST_F(FundCardAccessTest, ACuratorDeletesOnTheCard) {
    TFundCardForm* card = CardOf(2);
    Answers = {ui::IDYES, ui::IDOK, ui::IDYES};
    TExpectError refused("read-only dataset");
    Open(2, {[&] { ClickTab(card, fpOpisi); },
             [&] {
                 ASSERT_TRUE(DBMod->zOpisi->Locate(u"id", rtl::Variant(3), {}));
                 Click(card->btnDelOpis);
             },
             [&] {
                 ASSERT_TRUE(DBMod->zOpisi->Locate(u"id", rtl::Variant(2), {}));
                 Click(card->btnDelOpis);
             },
             [&] { Click(card->btnCancel); }});
    const std::string asked = U(u8"Действительно удалить запись?");
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{asked,
                                                        U(u8"Эту запись вы можете только просматривать: ваш уровень "
                                                          u8"доступа не позволяет ее изменить."),
                                                        asked}));
    EXPECT_EQ(Sql("SELECT group_concat(id) FROM opisi WHERE source_id = 2"), "3");
}

}  // namespace
}  // namespace apptest
