// A transfer deleted from a fund card's page of transfers goes as it does from the transfers
// journal: its links to inventories go with it, and an inventory no other transfer holds is
// offered again for a transfer.

#include "fund_card_fixture.h"

namespace apptest {
namespace {

class FundCardTransferDeleteTest : public FundCardFixture {
public:
    void SetUp() override {
        FundCardFixture::SetUp();
        // Transfer 2 (described) received inventories 8 and 9; 9 was received by transfer 3 too.
        Raw(u8"INSERT INTO opisi (id, num, kind_id, source_id, units_count, result_id, transfered) VALUES "
            "(8, 8, 10, 2, 4, 1, 1), (9, 9, 10, 2, 5, 1, 1);"
            "INSERT INTO transfer (id, num, source_id, units_count, is_described) VALUES (3, 3, 2, 5, 1);"
            "INSERT INTO opis_transfered (opis_id, transfer_id) VALUES (8, 2), (9, 2), (9, 3);");
    }
};

TEST_F(FundCardTransferDeleteTest, LinksGoWithTheTransfer) {
    TFundCardForm* card = CardOf(2);
    Answers = {ui::IDYES};
    EXPECT_EQ(Open(2, {[&] { ClickTab(card, fpTransfer); },
                       [&] {
                           ASSERT_TRUE(DBMod->zTransfer->Locate(u"id", rtl::Variant(2), {}));
                           Click(card->btnDelTransfer);
                       },
                       [&] {
                           EXPECT_EQ(Ids(DBMod->zTransfer.get()), "1,3");
                           Click(card->btnCancel);
                       }}),
              ui::mrCancel);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{U(u8"Действительно удалить запись?")});
    EXPECT_EQ(Sql("SELECT group_concat(id) FROM transfer"), "1,3");
    EXPECT_EQ(Sql("SELECT group_concat(opis_id || ':' || transfer_id) FROM opis_transfered"), "9:3");
    EXPECT_EQ(Sql("SELECT group_concat(id || ':' || transfered) FROM opisi WHERE id IN (8, 9)"), "8:0,9:1");
}

}  // namespace
}  // namespace apptest
