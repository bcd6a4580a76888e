// The pages of a fund card turned with Ctrl+Tab as with a click: a new source with its required
// fields empty keeps the main page and is asked for them; filled, it is posted as the page turns.

#include "fund_card_fixture.h"

namespace apptest {
namespace {

class FundCardPageKeysTest : public FundCardFixture {};

TEST_F(FundCardPageKeysTest, CtrlTabAsksFirstForANewSource) {
    TFundCardForm* card = CardOf(2);
    const int before = std::stoi(Sql("SELECT count(*) FROM sources"));
    EXPECT_EQ(Add(2, {[&] {
                          card->edName->SetFocus();
                          CtrlKey(ui::VK_TAB);
                      },
                      [&] {
                          EXPECT_EQ(MessageTexts(), std::vector<std::string>{
                                                        U(u8"Заполните, пожалуйста, следующие поля: Название, Полное "
                                                          u8"название коллекции, Форма приёма")});
                          EXPECT_EQ(card->PageControl1->ActivePageIndex(), fpMain);
                          EXPECT_EQ(Sources()->State(), db::dsInsert);
                          TypeInto(card, "edName", A(u8"Марки"));
                      },
                      [&] { TypeInto(card, "edFullName", A(u8"Собрание марок")); },
                      [&] {
                          card->cbFormRecieve->SetFocus();
                          Key(ui::VK_DOWN);
                      },
                      [&] {
                          card->edName->SetFocus();
                          CtrlKey(ui::VK_TAB);
                      },
                      [&] {
                          EXPECT_EQ(card->PageControl1->ActivePageIndex(), fpOpisi);
                          EXPECT_FALSE(card->IsNewSource());
                          EXPECT_TRUE(Fund()->Active());
                          Click(card->btnCancel);
                      }}),
              ui::mrCancel);
    EXPECT_EQ(Messages.size(), 1u);
    EXPECT_EQ(std::stoi(Sql("SELECT count(*) FROM sources")), before + 1);
    EXPECT_EQ(
        Sql("SELECT source_fullname || '|' || form_recieve FROM sources WHERE source_name = '" + U(u8"Марки") + "'"),
        U(u8"Собрание марок|1"));
}

}  // namespace
}  // namespace apptest
