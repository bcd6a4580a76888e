// Every value of the inventory card typed or picked with keys alone reaches the stored inventory
// as typed, and the card opened again shows it back; the NTD row shows as the kind is stepped to
// "НТД" with the arrows.

#include "card_fixture.h"
#include "controls/grid/DBLookupEh.h"

namespace apptest {
namespace {

// An empty subclass that gives the inventory card fixture's setup a suite name of its own.
class OpisCardTypedValuesTest : public OpisCardFixture {};

TEST_F(OpisCardTypedValuesTest, TypedAndShownBack) {
    // The kind is reset and a new inventory is begun before the card is shown, so every field
    // starts empty.
    DBMod->SetKind(0);
    DBMod->NewOpis(0, 0);
    // The steps run one after another while the card is modal, so each value is entered only after
    // the previous one is in place.
    const std::vector<std::function<void()>> steps = {
        [this] {
            Card()->cbSource->SetFocus();
            Type(A(u8"Собрание"));
        },
        [] { Key(ui::VK_TAB); },
        [this] {
            // FSourceId is checked only after the Tab step, because the chosen source is only
            // expected once the focus has left the box.
            EXPECT_EQ(Card()->FSourceId, 2) << "the source chosen, once its box is left";
            TypeDate(Card(), "edRegDate", "03042020");
        },
        [this] {
            // The NTD row must stay hidden until the kind is stepped, so that its later showing
            // can be checked.
            EXPECT_FALSE(Card()->cbNTDKind->Visible());
            // Eight steps down with the arrow keys land on "НТД", which is stored as kind_id 8.
            PickDown(Card()->cbOpisKind, 8);
        },
        [this] {
            EXPECT_EQ(rtl::AnsiToUTF8(Card()->cbOpisKind->Text()), U(u8"НТД"));
            EXPECT_TRUE(Card()->cbNTDKind->Visible());
            EXPECT_TRUE(Card()->lblNTDKind->Visible());
            PickDown(Card()->cbNTDKind, 2);
        },
        [this] { TypeInto(Card(), "edUnitsCount", "12"); },
        [this] { TypeInto(Card(), "edYearFrom", "1990"); },
        [this] { TypeInto(Card(), "edYearTo", "1995"); },
        [this] { TypeInto(Card(), "edNumFrom", "3"); },
        [this] { TypeInto(Card(), "edNumTo", "14"); },
        [this] { TypeDate(Card(), "edForwardDate", "04052020"); },
        [this] { TypeInto(Card(), "edNoteDates", A(u8"без даты")); },
        [this] { PickDown(Card()->cbPlan, 7); },
        [this] { TypeInto(Card(), "edOpisNum", "4"); },
        [this] { TypeInto(Card(), "edNote", A(u8"чертежи")); },
        [this] { PickDown(Card()->cbEPMK, 1); },
        [this] { PickDown(Card()->cbResult, 1); },
        [this] { TypeInto(Card(), "edEpmkNum", "15/2"); },
        [this] { TypeDate(Card(), "edEpmkDate", "06072020"); },
        [this] { TypeDate(Card(), "edSentDate", "07082020"); },
        [this] { TypeDate(Card(), "edReturnDate", "08092020"); },
        [] { Key(ui::VK_TAB); },
        [this] { Click(Card()->btnSave); }};
    // Clicking "Сохранить" must end the modal run with mrOk; without it the stored row below would
    // not exist.
    ASSERT_EQ(RunModal(Card(), steps), ui::mrOk);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{});
    // The highest id is taken as the row that was just saved.
    const std::string id = Sql("SELECT max(id) FROM opisi");
    // The columns are joined with '|' so one comparison checks them all. A picked position need
    // not equal the stored value: cbPlan moved 7 down stores 5. num and year_of are never typed
    // and are expected as 1 and 2020.
    EXPECT_EQ(Sql("SELECT source_id || '|' || date(reg_date) || '|' || kind_id || '|' || ntd_kind_id || '|' || "
                  "units_count || '|' || year_from || '|' || year_to || '|' || num_from || '|' || num_to || '|' || "
                  "date(forward_date) || '|' || note_dates || '|' || plan || '|' || opis_num || '|' || note || '|' || "
                  "epmk_id || '|' || result_id || '|' || epmk_num || '|' || date(epmk_date) || '|' || "
                  "date(sent_date) || '|' || date(return_date) || '|' || num || '|' || year_of FROM opisi WHERE id = " +
                  id),
              U(u8"2|2020-04-03|8|2|12|1990|1995|3|14|2020-05-04|без даты|5|4|чертежи|1|1|15/2|2020-07-06|"
                u8"2020-08-07|2020-09-08|1|2020"));

    // Making the saved row current lets the reopened card show it.
    ASSERT_TRUE(DBMod->zOpisi->Locate(u"id", rtl::Variant(std::stoi(id)), {}));
    RunModal(Card(), {[this] {
                 EXPECT_EQ(rtl::AnsiToUTF8(Card()->cbSource->Text()), U(u8"Собрание"));
                 // A date typed as "03042020" is expected back as "03.04.2020".
                 EXPECT_EQ(Shown(Card(), "edRegDate"), "03.04.2020");
                 EXPECT_TRUE(Card()->cbNTDKind->Visible());
                 EXPECT_EQ(rtl::AnsiToUTF8(Card()->cbNTDKind->Text()), U(u8"Проектная"));
                 EXPECT_EQ(rtl::AnsiToUTF8(Card()->cbPlan->Text()), U(u8"  май"));
                 EXPECT_EQ(rtl::AnsiToUTF8(Card()->cbResult->Text()), U(u8"утверждена"));
                 EXPECT_EQ(Shown(Card(), "edEpmkNum"), "15/2");
                 EXPECT_EQ(Shown(Card(), "edNumFrom"), "3");
                 EXPECT_EQ(Shown(Card(), "edReturnDate"), "08.09.2020");
                 Click(Card()->btnCancel);
             }});
}

}  // namespace
}  // namespace apptest
