// Every value of either transfer card typed or picked with keys and clicks alone reaches the stored
// transfer as typed, with the inventories picked for a new described transfer, and the card opened
// again shows it back.

#include "transfer_fixture.h"
#include "controls/grid/DBLookupEh.h"

namespace apptest {
namespace {

// Helpers that open a card and feed it the given steps. Each returns the card's modal result,
// which the tests compare with ui::mrOk or ui::mrCancel.
class TransferCardTypedValuesTest : public TransferFixture {
public:
    // The value AddTransfer returns inside Drive reaches the caller through result, captured by
    // reference. Described picks the described card (true) or the undescribed one (false).
    int Add(bool Described, std::vector<std::function<void()>> Steps) {
        int result = 0;
        Drive([&] { result = AddTransfer(0, Described); }, std::move(Steps));
        return result;
    }
    // Open passes Id only to Locate, so OpenTransfer opens whichever row the journal's query is on
    // after Locate.
    int Open(int Id, std::vector<std::function<void()>> Steps) {
        Locate(Id);
        int result = 0;
        Drive([&] { result = OpenTransfer(); }, std::move(Steps));
        return result;
    }
};

// Fills the described card by keys and clicks alone. Between inputs it checks when the inventory
// picker becomes usable and what picking fills in, then checks the stored row, its inventory links
// and the card reopened.
TEST_F(TransferCardTypedValuesTest, DescribedTypedAndShownBack) {
    TTransferForm* card = TransferForm;
    // The dates are typed as bare digits: "10022021" is stored as 2021-02-10 and shown back as
    // 10.02.2021. The two Down presses on cbPlan store plan 1, which reopens as "  январь",
    // leading spaces included.
    const std::vector<std::function<void()>> steps = {[&] { PickDown(card->cbPlan, 2); },
                                                      [&] { TypeDate(card, "edReceiptDate", "10022021"); },
                                                      [&] { TypeDate(card, "edActDate", "09022021"); },
                                                      [&] { TypeInto(card, "edActNum", "15/2"); },
                                                      [&] { TypeInto(card, "edYearFrom", "1950"); },
                                                      [&] { TypeInto(card, "edYearTo", "1960"); },
                                                      [&] { TypeInto(card, "edUnitsCount", "30"); },
                                                      [&] {
                                                          // Before a source is set, btnSelect is disabled.
                                                          // Typing the name is done in this step, and the next
                                                          // step's VK_TAB leaves the box, after which the
                                                          // check below expects the button enabled.
                                                          EXPECT_FALSE(card->btnSelect->Enabled());
                                                          card->cbSource->SetFocus();
                                                          Type(A(u8"Завод"));
                                                      },
                                                      [] { Key(ui::VK_TAB); },
                                                      [&] {
                                                          EXPECT_TRUE(card->btnSelect->Enabled())
                                                              << "the source shown once the box is left";
                                                          // Ten Down presses on cbKind give the kind_id 10
                                                          // that the stored row is checked for.
                                                          PickDown(card->cbKind, 10);
                                                      },
                                                      [&] { TypeInto(card, "edDocsCount", "250"); },
                                                      [&] { TypeInto(card, "edNoteDates", A(u8"с пропусками")); },
                                                      [&] { TypeInto(card, "edNote", A(u8"по акту")); },
                                                      [&] { Click(card->btnSelect); },
                                                      [&] {
                                                          // Both rows are clicked with Ctrl held, so they are
                                                          // added to the marked set. Rows 0 and 2 give
                                                          // inventories 1 and 4, as the check after OK
                                                          // expects, so inventory 3 between them stays
                                                          // unmarked.
                                                          ASSERT_TRUE(OpisSelectForm->Visible());
                                                          ClickRow(OpisSelectForm->grOpisi, 0, true);
                                                      },
                                                      [&] { ClickRow(OpisSelectForm->grOpisi, 2, true); },
                                                      [&] { Click(OpisSelectForm->btnOk); },
                                                      [&] {
                                                          // After OK the card holds the picker's source (1,
                                                          // "Завод") and both marked inventories in
                                                          // zOpTransfer. edSum already reads 15 before the
                                                          // lost and undescribed counts are typed.
                                                          EXPECT_EQ(card->FSourceId, 1);
                                                          EXPECT_EQ(Ids(card->zOpTransfer.get()), "1,4");
                                                          EXPECT_EQ(card->edSum->Text(), "15");
                                                          TypeInto(card, "edLostCount", "2");
                                                      },
                                                      [&] { TypeInto(card, "edUndescribedCount", "3"); },
                                                      [] { Key(ui::VK_TAB); },
                                                      [&] { Click(card->btnSave); }};
    // ASSERT stops the test if the card did not close with OK, since every check below reads the
    // saved row. An empty message list shows the save raised no warning.
    ASSERT_EQ(Add(true, steps), ui::mrOk);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{});
    // The largest id is taken as the transfer just saved.
    const std::string id = Sql("SELECT max(id) FROM transfer");
    // One pipe-joined string checks every stored field at once. year_of is expected as 2021, the
    // year of both typed dates.
    EXPECT_EQ(Sql("SELECT is_described || '|' || plan || '|' || date(receipt_date) || '|' || date(act_date) || '|' || "
                  "act_num || '|' || year_from || '|' || year_to || '|' || units_count || '|' || source_id || '|' || "
                  "kind_id || '|' || docs_count || '|' || note_dates || '|' || note || '|' || lost_count || '|' || "
                  "undescribed_count || '|' || year_of FROM transfer WHERE id = " +
                  id),
              U(u8"1|1|2021-02-10|2021-02-09|15/2|1950|1960|30|1|10|250|с пропусками|по акту|2|3|2021"));
    // The links are sorted before joining, so the order in which they were written does not
    // matter.
    EXPECT_EQ(Sql("SELECT group_concat(opis_id) FROM (SELECT opis_id FROM opis_transfered WHERE transfer_id = " + id +
                  " ORDER BY opis_id)"),
              "1,4");
    // Inventory 5 was already transferred in the fixture. Only 1 and 4 join it, so 3 and 6 stay
    // untransferred.
    EXPECT_EQ(Sql("SELECT group_concat(id) FROM (SELECT id FROM opisi WHERE transfered = 1 ORDER BY id)"), "1,4,5");

    // The journal is set to 2021, the stored transfer's year_of, before Open locates the new row
    // in it.
    DBMod->SetYear(2021);
    // The reopened card shows the stored values back: plan and kind by their list text, source by
    // name, and dates as dd.mm.yyyy. Cancel closes it with mrCancel, so the reopening stores
    // nothing.
    EXPECT_EQ(Open(std::stoi(id), {[&] {
                       EXPECT_EQ(rtl::AnsiToUTF8(card->cbPlan->Text()), U(u8"  январь"));
                       EXPECT_EQ(rtl::AnsiToUTF8(card->cbSource->Text()), U(u8"Завод"));
                       EXPECT_EQ(rtl::AnsiToUTF8(card->cbKind->Text()), U(u8"документы личного происхождения"));
                       EXPECT_EQ(Shown(card, "edActDate"), "09.02.2021");
                       EXPECT_EQ(Shown(card, "edActNum"), "15/2");
                       EXPECT_EQ(Ids(card->zOpTransfer.get()), "1,4");
                       EXPECT_EQ(Shown(card, "edLostCount"), "2");
                       Click(card->btnCancel);
                   }}),
              ui::mrCancel);
}

// The undescribed card has no plan, years, kind or inventory picker. The source is typed by name
// and taken when the box is left.
TEST_F(TransferCardTypedValuesTest, UndescribedTypedAndShownBack) {
    TTransferUndescribedForm* card = TransferUndescribedForm;
    const std::vector<std::function<void()>> steps = {[&] {
                                                          card->cbSource->SetFocus();
                                                          Type(A(u8"Собрание"));
                                                      },
                                                      [] { Key(ui::VK_TAB); },
                                                      [&] { TypeDate(card, "edReceiptDate", "10022021"); },
                                                      [&] { TypeDate(card, "edActDate", "09022021"); },
                                                      [&] { TypeInto(card, "edActNum", A(u8"б/н")); },
                                                      [&] { TypeInto(card, "edUnitsCount", "6"); },
                                                      [&] { TypeInto(card, "edDocsCount", "48"); },
                                                      [&] { TypeInto(card, "edNote", A(u8"дар")); },
                                                      [&] {
                                                          // Enter inside edNoteDates starts a second line
                                                          // instead of closing the card. The stored text holds
                                                          // CR LF between the lines, which the query below
                                                          // turns into "/".
                                                          TypeInto(card, "edNoteDates", A(u8"письма"));
                                                          Key(ui::VK_RETURN);
                                                          Type(A(u8"фото"));
                                                      },
                                                      [&] { Click(card->btnSave); }};
    // Add(false) opens the undescribed card, so is_described is stored as 0.
    ASSERT_EQ(Add(false, steps), ui::mrOk);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{});
    const std::string id = Sql("SELECT max(id) FROM transfer");
    // source_id 2 comes from typing "Собрание" into the source box.
    EXPECT_EQ(Sql("SELECT is_described || '|' || source_id || '|' || date(receipt_date) || '|' || date(act_date) || "
                  "'|' || act_num || '|' || units_count || '|' || docs_count || '|' || note || '|' || "
                  "replace(note_dates, char(13) || char(10), '/') FROM transfer WHERE id = " +
                  id),
              U(u8"0|2|2021-02-10|2021-02-09|б/н|6|48|дар|письма/фото"));
    DBMod->SetYear(2021);
    EXPECT_EQ(Open(std::stoi(id), {[&] {
                       EXPECT_EQ(rtl::AnsiToUTF8(card->cbSource->Text()), U(u8"Собрание"));
                       EXPECT_EQ(Shown(card, "edReceiptDate"), "10.02.2021");
                       // The reopened memo shows the two lines joined by CR LF, just as they were
                       // stored.
                       EXPECT_EQ(rtl::AnsiToUTF8(card->edNoteDates->Text()), U(u8"письма\r\nфото"));
                       Click(card->btnCancel);
                   }}),
              ui::mrCancel);
}

}  // namespace
}  // namespace apptest
