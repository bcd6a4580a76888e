// "Итого" on the described-transfer card after each pick: the files of the inventories picked, 0
// for a pick of none; a new card shows no total until something is picked.

#include "transfer_fixture.h"
#include "controls/grid/DBLookupEh.h"

namespace apptest {
namespace {

class TransferCardTotalTest : public TransferFixture {};

TEST_F(TransferCardTotalTest, EachPickShowsItsTotal) {
    TTransferForm* card = TransferForm;
    auto pick = [&](std::vector<std::function<void()>>& Steps, const std::vector<int>& Rows) {
        Steps.push_back([=] { Click(card->btnSelect); });
        for (int row : Rows) Steps.push_back([=, this] { ClickRow(OpisSelectForm->grOpisi, row, true); });
        Steps.push_back([] { Click(OpisSelectForm->btnOk); });
    };
    std::vector<std::function<void()>> steps = {[&] {
        EXPECT_EQ(card->edSum->Text(), "");
        card->cbSource->SetKeyValue(rtl::Variant(1));
    }};
    pick(steps, {});
    steps.push_back([&] { EXPECT_EQ(card->edSum->Text(), "0"); });
    pick(steps, {1, 2});
    steps.push_back([&] { EXPECT_EQ(card->edSum->Text(), "12"); });
    pick(steps, {});
    steps.push_back([&] {
        EXPECT_EQ(card->edSum->Text(), "0");
        EXPECT_EQ(Ids(card->zOpTransfer.get()), "");
        Click(card->btnSave);
    });
    int result = 0;
    Drive([&] { result = AddTransfer(0, true); }, steps);
    EXPECT_EQ(result, ui::mrOk);
    EXPECT_EQ(Sql("SELECT count(*) FROM opis_transfered"), "0") << "the last pick, of none, is what is saved";
}

}  // namespace
}  // namespace apptest
