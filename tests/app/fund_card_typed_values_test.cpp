// What a user types and picks on the collection and personal-fund cards, with keys alone, reaches
// the stored source as typed, and the card opened again shows it back.

#include "fund_card_fixture.h"
#include "controls/grid/DBLookupEh.h"

namespace apptest {
namespace {

// Cards under test come from FundCardFixture as set up there; this class adds only a reader for
// what was saved.
class FundCardTypedValuesTest : public FundCardFixture {
public:
    // Returns one row of sources for the given id, with Columns as the select list, so callers
    // join several columns with '|' into a single string and compare it in one assertion.
    std::string Stored(const std::string& Columns, const std::string& Id) {
        return Sql("SELECT " + Columns + " FROM sources WHERE id = " + Id);
    }
};

TEST_F(FundCardTypedValuesTest, CollectionTypedAndShownBack) {
    TFundCardForm* card = CardOf(2);
    // Each step is run in turn by Add, one action per step; the Tab after the curator and after
    // the origin number moves focus off the control so the typed text is taken.
    std::vector<std::function<void()>> steps = {
        [&] {
            // The curator box is filled by typing a name, with no pick from its list; curator_id 2
            // in the stored row below shows the name reached the stored source as an id.
            card->cbCurator->SetFocus();
            Type(A(u8"Иванова"));
        },
        [] { Key(ui::VK_TAB); },
        [&] { TypeInto(card, "edName", A(u8"Открытки")); },
        [&] { TypeInto(card, "edFullName", A(u8"Собрание почтовых открыток")); },
        [&] { TypeInto(card, "edFundNum", "12-a"); },
        [&] { PickDown(card->cbOwnership, 2); },
        [&] { PickDown(card->cbFormRecieve, 3); },
        [&] { TypeInto(card, "edOriginNote", A(u8"Дар музея")); },
        [&] { TypeDate(card, "edOriginDate", "05062001"); },
        [&] { TypeInto(card, "edOriginNum", "17/3"); },
        [] { Key(ui::VK_TAB); },
        [&] { Click(card->btnSave); }};
    // Add(2, ...) creates a source of kind 2, which is the first field of the stored row.
    ASSERT_EQ(Add(2, steps), ui::mrOk);
    // No message may appear while typing or saving.
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{});
    // The new source is taken to be the one with the largest id.
    const std::string id = Sql("SELECT max(id) FROM sources");
    // The picks by index 2 and 3 give ownership 2 and form_recieve 3; the date typed as 05062001
    // is stored as 2001-06-05.
    EXPECT_EQ(Stored("sourcekind_id || '|' || curator_id || '|' || source_name || '|' || source_fullname || '|' || "
                     "fund_num || '|' || ownership || '|' || form_recieve || '|' || origin_note || '|' || "
                     "date(origin_date) || '|' || origin_num",
                     id),
              U(u8"2|2|Открытки|Собрание почтовых открыток|12-a|2|3|Дар музея|2001-06-05|17/3"));

    LocateSource(std::stoi(id));
    // The same card, opened again on the saved id, shows the picked values by their names and the
    // date as 05.06.2001, the form it was typed in with dots.
    EXPECT_EQ(Open(std::stoi(id), {[&] {
                       EXPECT_EQ(rtl::AnsiToUTF8(card->cbCurator->Text()), U(u8"Иванова"));
                       EXPECT_EQ(Shown(card, "edName"), U(u8"Открытки"));
                       EXPECT_EQ(Shown(card, "edFullName"), U(u8"Собрание почтовых открыток"));
                       EXPECT_EQ(Shown(card, "edFundNum"), "12-a");
                       EXPECT_EQ(rtl::AnsiToUTF8(card->cbOwnership->Text()), U(u8"Гос. субъекта федерации"));
                       EXPECT_EQ(rtl::AnsiToUTF8(card->cbFormRecieve->Text()), U(u8"2.2 Групповая"));
                       EXPECT_EQ(Shown(card, "edOriginNote"), U(u8"Дар музея"));
                       EXPECT_EQ(Shown(card, "edOriginDate"), "05.06.2001");
                       EXPECT_EQ(Shown(card, "edOriginNum"), "17/3");
                       Click(card->btnCancel);
                   }}),
              ui::mrCancel);
}

// Kind 3 shows the personal-fund fields, which live on PersonForm, and an extra tab.
TEST_F(FundCardTypedValuesTest, PersonalFundTypedAndShownBack) {
    TFundCardForm* card = CardOf(3);
    auto* person = PersonForm;
    std::vector<std::function<void()>> steps = {[&] { TypeInto(card, "edName", A(u8"Сидоров И. П.")); },
                                                [&] {
                                                    // Return inside the full name starts a new line, so
                                                    // the stored value holds CR LF between the two
                                                    // parts.
                                                    TypeInto(card, "edFullName", A(u8"Фонд"));
                                                    Key(ui::VK_RETURN);
                                                    Type(A(u8"Сидорова"));
                                                },
                                                [&] { TypeInto(card, "edFundNum", "40"); },
                                                [&] { TypeInto(card, "edOriginNote", A(u8"Приказ")); },
                                                [&] { TypeInto(card, "edOriginNum", "9"); },
                                                [&] { TypeDate(card, "edOriginDate", "01022003"); },
                                                [&] { TypeInto(card, "edAddress", A(u8"ул. Ленина, 5")); },
                                                [&] { PickDown(person->cbFundStatus, 2); },
                                                [&] { TypeInto(card, "edCode", "77"); },
                                                [&] { TypeDate(card, "edContractDate", "11122013"); },
                                                [] { Key(ui::VK_TAB); },
                                                [&] { ClickTab(card, fpExtra); },
                                                [&] { TypeInto(card, "edStorage", A(u8"Шкаф 9")); },
                                                [&] {
                                                    // The note gets a line break the same way as the
                                                    // full name.
                                                    TypeInto(card, "edNote", A(u8"первая"));
                                                    Key(ui::VK_RETURN);
                                                    Type(A(u8"вторая"));
                                                },
                                                [&] { Click(card->btnSave); }};
    ASSERT_EQ(Add(3, steps), ui::mrOk);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{});
    const std::string id = Sql("SELECT max(id) FROM sources");
    // Both CR LF pairs are replaced by '/' so the row compares as one line; ownership 4 and
    // form_recieve 2 are stored though neither was picked in the steps, and fund_status_id 2 comes
    // from the pick by index 2.
    EXPECT_EQ(
        Stored(
            "sourcekind_id || '|' || source_name || '|' || replace(source_fullname, char(13) || char(10), '/') || '|' "
            "|| "
            "fund_num || '|' || ownership || '|' || form_recieve || '|' || origin_note || '|' || "
            "origin_num || '|' || date(origin_date) || '|' || address || '|' || fund_status_id || '|' || "
            "code || '|' || date(contract_date) || '|' || storage || '|' || replace(note, char(13) || char(10), '/')",
            id),
        U(u8"3|Сидоров И. П.|Фонд/Сидорова|40|4|2|Приказ|9|2003-02-01|ул. Ленина, 5|2|77|2013-12-11|Шкаф 9|"
          u8"первая/вторая"));

    // On reopening, the dates typed as 01022003 and 11122013 come back as 01.02.2003 and
    // 11.12.2013.
    EXPECT_EQ(Open(std::stoi(id), {[&] {
                       EXPECT_EQ(rtl::AnsiToUTF8(card->cbOwnership->Text()), U(u8"Негосударственная"));
                       EXPECT_EQ(rtl::AnsiToUTF8(card->cbFormRecieve->Text()), U(u8"2.1 Повидовая"));
                       EXPECT_EQ(rtl::AnsiToUTF8(person->cbFundStatus->Text()), U(u8"семейный"));
                       EXPECT_EQ(Shown(card, "edOriginDate"), "01.02.2003");
                       EXPECT_EQ(Shown(card, "edContractDate"), "11.12.2013");
                       EXPECT_EQ(Shown(card, "edAddress"), U(u8"ул. Ленина, 5"));
                       EXPECT_EQ(Shown(card, "edStorage"), U(u8"Шкаф 9"));
                       Click(card->btnCancel);
                   }}),
              ui::mrCancel);
}

// The inventory card shown from a source's card, where no inventory journal has read the NTD kinds:
// a saved NTD inventory shows its NTD kind by name, and another can be picked.
TEST_F(FundCardTypedValuesTest, NtdKindNamedOnAnInventoryOpenedFromTheCard) {
    // Inventory 2 is given NTD kind 3 before any card opens.
    Raw(u8"UPDATE opisi SET ntd_kind_id = 3 WHERE id = 2;");
    TFundCardForm* card = CardOf(2);
    // The NTD kinds query must still be closed here, so the name shown later has to come from the
    // inventory card's own opening of it.
    ASSERT_FALSE(DBMod->zVNTD->Active());
    Open(2, {[&] { ClickTab(card, fpOpisi); },
             [&] {
                 ASSERT_TRUE(DBMod->zOpisi->Locate(u"id", rtl::Variant(2), {}));
                 // A double click on the located row of the inventories grid opens OpisForm for
                 // inventory 2.
                 card->grOpisiDblClick(card->grOpisi);
             },
             [&] {
                 ASSERT_TRUE(OpisForm->Visible());
                 EXPECT_TRUE(OpisForm->cbNTDKind->Visible());
                 // Kind 3 has to appear by name, not as an empty box or a bare id.
                 EXPECT_EQ(rtl::AnsiToUTF8(OpisForm->cbNTDKind->Text()), U(u8"Конструкторская"));
                 OpisForm->cbNTDKind->SetFocus();
                 // One step down in the list moves from kind 3 to kind 4, which the save below has
                 // to write.
                 Key(ui::VK_DOWN);
             },
             [&] { Click(OpisForm->btnSave); }, [&] { Click(card->btnCancel); }});
    // The source card is cancelled after the inventory is saved, yet the inventory's new kind
    // stays stored.
    EXPECT_EQ(Sql("SELECT ntd_kind_id FROM opisi WHERE id = 2"), "4");
}

}  // namespace
}  // namespace apptest
