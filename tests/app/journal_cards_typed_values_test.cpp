// What a user types into each editor of the journal cards reaches the stored row and is shown
// again when the card is opened over that row.

#include "app/cards/DocsFormUnit.h"
#include "app/cards/EventFormUnit.h"
#include "app/cards/ListChangesFormUnit.h"
#include "app/cards/LossesFormUnit.h"
#include "app/cards/NomenclatureFormUnit.h"
#include "app/cards/OtherFormUnit.h"
#include "card_fixture.h"
#include "controls/grid/DBLookupEh.h"
#include "controls/editors/DBCtrlsEh_Editors.h"

namespace apptest {
namespace {

// Each test starts logged in as the administrator with the document journals opened.
class JournalCardsTypedTest : public CardFixture {
public:
    void SetUp() override {
        CardFixture::SetUp();
        LogInAs(1, u8"Администратор", alAdministrator);
        OpenDocJournals();
    }
    // ASSERT_NE returns only from this helper, so the caller goes on to type even when the editor
    // was not found.
    static void Focus(ui::TForm* Card, const char* Name) {
        auto* c = dynamic_cast<ui::TWinControl*>(Named(Card, Name));
        ASSERT_NE(c, nullptr);
        c->SetFocus();
    }
    static void TypeText(ui::TForm* Card, const char* Name, const char8_t* Text) { TypeInto(Card, Name, A(Text)); }
};

// One editor's check: how to type into it, the SQL expression read from the stored row, the text
// that expression must give, and the text the editor must show when the card is reopened.
struct TTyped {
    const char* Editor;
    std::function<void(ui::TForm*)> Type;
    const char* Column;  // an SQL expression over the row
    std::string Stored;
    std::string Shown;  // empty: not looked at
};

// The card, query and new-row steps are functions, so the forms and queries are fetched inside the
// loop, after the fixture has set them up.
struct TCardCase {
    const char* Name;
    TCardForm* (*Card)();
    VUdeVizov* (*Query)();
    void (*NewRow)();
    const char* Table;
    std::vector<TTyped> Values;
};

// Captures the editor name and the typed literal by value; both point at string literals that
// outlive the closure.
std::function<void(ui::TForm*)> Text(const char* Editor, const char8_t* Typed) {
    return [=](ui::TForm* Card) { JournalCardsTypedTest::TypeText(Card, Editor, Typed); };
}
// A date of this year (the journals show this year's rows) typed as its digits into a date editor.
TTyped Date(const char* Editor, const char* Column, const char* Day, const char* Month) {
    const std::string year = std::to_string(ThisYear);
    // Traced: Day "05" and Month "03" are typed as "0503" followed by the year's four digits. The
    // expected stored value is the year followed by "-03-05", which matches the column's date(...)
    // expression, and the expected shown value is "05.03." followed by the year.
    const std::string typed = std::string(Day) + Month + year;
    return {Editor,
            [=](ui::TForm* Card) {
                // typed lives inside the closure, so the pointer passed to TypeText stays valid
                // while the step runs.
                JournalCardsTypedTest::TypeText(Card, Editor, reinterpret_cast<const char8_t*>(typed.c_str()));
            },
            Column, year + "-" + Month + "-" + Day, std::string(Day) + "." + Month + "." + year};
}
// Down pressed N times in a closed combo from its empty value.
std::function<void(ui::TForm*)> Steps(const char* Editor, int N) {
    // Steps("cbKind", 3) on the local-act card, for example, is expected to store kind_id 3.
    return [=](ui::TForm* Card) {
        JournalCardsTypedTest::Focus(Card, Editor);
        for (int i = 0; i < N; ++i) ui::KeyPressInput(ui::VK_DOWN);
    };
}

// Every editor of each card typed into as a user types (dates as digits, lookups by the first
// letters of a name, combos stepped with Down, the event's description over two lines), then
// "Сохранить": each column holds what was typed, and the card opened again over the row read
// afresh shows it.
TEST_F(JournalCardsTypedTest, TypedValuesAreStoredAndShownAgain) {
    // Lookups are typed by the first letters of a name and store that entry's id; "Соб" stores
    // source_id 2, the id of Собрание.
    const TCardCase cases[] = {
        {"losses",
         []() -> TCardForm* { return LossesForm; },
         [] { return DBMod->zLosses.get(); },
         [] { DBMod->NewLoss(0); },
         "losses",
         {Date("edRegDate", "date(reg_date)", "05", "03"),
          {"cbSource", Text("cbSource", u8"Соб"), "source_id", "2", U(u8"Собрание")},
          Date("edEpmkDate", "date(epmk_date)", "06", "04"),
          {"edEpmkNum", Text("edEpmkNum", u8"17"), "epmk_num", "17", "17"},
          {"edUnitsCount", Text("edUnitsCount", u8"250"), "units_count", "250", "250"},
          {"edNotes", Text("edNotes", u8"дела 1-5"), "notes", U(u8"дела 1-5"), U(u8"дела 1-5")}}},
        {"local act",
         []() -> TCardForm* { return DocsForm; },
         [] { return DBMod->zDocsApp.get(); },
         [] { DBMod->NewDocApproval(0); },
         "docs_approval",
         {{"cbKind", Steps("cbKind", 3), "kind_id", "3", U(u8"Положение об ЭК")},
          {"cbSource", Text("cbSource", u8"Зав"), "source_id", "1", U(u8"Завод")},
          Date("edRegDate", "date(reg_date)", "05", "03"),
          Date("edApprovalDate", "date(approval_date)", "07", "03"),
          {"edDocNum", Text("edDocNum", u8"12-а"), "doc_num", U(u8"12-а"), U(u8"12-а")},
          {"edNotes", Text("edNotes", u8"копия"), "notes", U(u8"копия"), U(u8"копия")}}},
        {"event",
         []() -> TCardForm* { return EventForm; },
         [] { return DBMod->zEvents.get(); },
         [] { DBMod->NewEvent(0); },
         "events",
         {{"cbKind", Steps("cbKind", 8), "kind_id", "8", U(u8"письмо")},
          Date("edDateHeld", "date(date_held)", "05", "03"),
          {"cbSource", Text("cbSource", u8"Соб"), "source_id", "2", U(u8"Собрание")},
          {"edSubject", Text("edSubject", u8"Проверка"), "subject", U(u8"Проверка"), U(u8"Проверка")},
          {"edDescription",
           [](ui::TForm* Card) {
               TypeText(Card, "edDescription", u8"первая");
               // Return inside the description starts its second line. The column is read with
               // char(13) removed, so "первая\nвторая" matches whether CR LF or LF was stored.
               // Shown is empty, so the editor is not checked on reopening.
               ui::KeyPressInput(ui::VK_RETURN);
               Type(A(u8"вторая"));
           },
           "replace(description, char(13), '')", U(u8"первая\nвторая"), ""},
          {"cbPlan", Steps("cbPlan", 3), "plan", "1", U(u8"  январь")}}},
        {"nomenclature",
         []() -> TCardForm* { return NomenclatureForm; },
         [] { return DBMod->zNomenclature.get(); },
         [] { DBMod->NewNomenclature(0); },
         "nomenclature",
         {{"cbCurator", Text("cbCurator", u8"Ив"), "curator_id", "2", U(u8"Иванова")},
          Date("edRegDate", "date(reg_date)", "05", "03"),
          {"edUnitsTotal", Text("edUnitsTotal", u8"40"), "units_total", "40", "40"},
          {"cbSource", Text("cbSource", u8"Зав"), "source_id", "1", U(u8"Завод")},
          {"edPermanentCount", Text("edPermanentCount", u8"30"), "permanent_count", "30", "30"},
          {"edTransferCount", Text("edTransferCount", u8"20"), "transfer_count", "20", "20"},
          Date("edSentDate", "date(sent_date)", "06", "03"),
          {"cbEPMK", Text("cbEPMK", u8"Экс"), "epmk_id", "1", U(u8"Экспертно-проверочная методическая комиссия")},
          {"cbResult", Steps("cbResult", 2), "result_id", "2", U(u8"отправлено на доработку")},
          {"edEpmkNum", Text("edEpmkNum", u8"7-б"), "epmk_num", U(u8"7-б"), U(u8"7-б")},
          Date("edEpmkDate", "date(epmk_date)", "07", "03"),
          Date("edReturnDate", "date(return_date)", "08", "03")}},
        {"list change",
         []() -> TCardForm* { return ListChangesForm; },
         [] { return DBMod->zChanges.get(); },
         [] { DBMod->NewChange(DecisionInclude, 2); },
         "changes",
         {Date("edEpmkDate", "date(epmk_date)", "05", "03"),
          {"edEmpkNum", Text("edEmpkNum", u8"9"), "empk_num", "9", "9"},
          {"edReason", Text("edReason", u8"письмо"), "reason", U(u8"письмо"), U(u8"письмо")},
          {"edNotes", Text("edNotes", u8"срочно"), "notes", U(u8"срочно"), U(u8"срочно")},
          {"edFundNum", Text("edFundNum", u8"Р-12"), "fund_num", U(u8"Р-12"), U(u8"Р-12")},
          Date("edDocumentDate", "date(document_date)", "06", "03"),
          {"edDocumentNum", Text("edDocumentNum", u8"44"), "document_num", "44", "44"},
          {"edDocumentNote", Text("edDocumentNote", u8"вх."), "document_note", U(u8"вх."), U(u8"вх.")}}},
        {"other",
         []() -> TCardForm* { return OtherForm; },
         [] { return DBMod->zOther.get(); },
         [] { DBMod->NewDocOther(0); },
         "docs_other",
         {{"cbKind", Text("cbKind", u8"Спр"), "kind_id", "2", U(u8"Справки")},
          Date("edRegDate", "date(reg_date)", "05", "03"),
          {"edNotes", Text("edNotes", u8"копия"), "notes", U(u8"копия"), U(u8"копия")},
          {"cbSource", Text("cbSource", u8"Соб"), "source_id", "2", U(u8"Собрание")}}},
    };
    // Adds kind 2 so that "Спр" on the other-documents card finds Справки and stores 2.
    Raw(u8"INSERT INTO v_dockind (id, dockind_name) VALUES (2, 'Справки');");
    for (const TCardCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TCardForm* card = c.Card();
        c.NewRow();
        std::vector<std::function<void()>> steps;
        // v refers into c.Values and card is a plain pointer; both stay alive until RunModal has
        // run every step.
        for (const TTyped& v : c.Values) steps.push_back([&v, card] { v.Type(card); });
        steps.push_back([card] { Click(card->btnSave); });
        // The card must close with mrOk after "Сохранить" and leave no message behind.
        EXPECT_EQ(RunModal(card, steps), ui::mrOk);
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{});
        // The current row of the card's query gives the id, and every expected column is read from
        // that row in the table.
        const int id = c.Query()->FieldByName("id")->AsInteger();
        const std::string where = std::string(" FROM ") + c.Table + " WHERE id = " + std::to_string(id);
        for (const TTyped& v : c.Values)
            EXPECT_EQ(Sql(std::string("SELECT ") + v.Column + where), v.Stored) << v.Editor;
        // Closing and reopening the query reads the row again from the database, so the reopened
        // card shows what was stored, not what stayed in memory.
        c.Query()->Close();
        c.Query()->Open();
        ASSERT_TRUE(c.Query()->Locate(u"id", rtl::Variant(id), {}));
        RunModal(card, {[&] {
                     for (const TTyped& v : c.Values) {
                         if (!v.Shown.empty()) {
                             EXPECT_EQ(Shown(card, v.Editor), v.Shown) << v.Editor;
                         }
                     }
                     // Cancel closes the reopened card without writing anything.
                     Click(card->btnCancel);
                 }});
    }
}

// A note as long as its column holds, in Cyrillic, is stored whole; the editor takes no more.
TEST_F(JournalCardsTypedTest, ALongNoteIsStoredWhole) {
    std::u8string note;
    for (int i = 0; i < 25; ++i) note += u8"Утрачено.";  // 9 characters
    // 25 × 9 = 225 characters plus these 25 make 250. The six letters of "лишнее" typed after them
    // must be refused by the editor.
    note += u8"абвгдежзий1234567890абвгд";               // 250 in all
    // The date, number and count are set through their fields, so the note is the only thing
    // typed.
    DBMod->NewLoss(1);
    LossesForm->edEpmkDate->Field()->SetAsDateTime(TodayDate);
    LossesForm->edEpmkNum->Field()->SetAsInteger(1);
    LossesForm->edUnitsCount->Field()->SetAsInteger(1);
    EXPECT_EQ(RunModal(LossesForm, {[&] { TypeText(LossesForm, "edNotes", (note + u8"лишнее").c_str()); },
                                    [] { Click(LossesForm->btnSave); }}),
              ui::mrOk);
    // The stored note equals the 250 characters, with none of the extra letters.
    EXPECT_EQ(Sql("SELECT notes FROM losses"), U(note.c_str()));
}

}  // namespace
}  // namespace apptest
