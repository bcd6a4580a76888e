// The card family on the fixture's database, driven as a user would through the six journal cards
// that stand on the card base (losses, local acts, events, nomenclatures, changes to list No. 1,
// other documents): required checks, every way of closing, the combos' texts and keys, the file
// buttons and the nomenclature's rework date.

#include <sqlite3.h>

#include <fstream>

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

// Prefix of the required-fields message: the expected text is this prefix followed by the labels
// of the empty fields, joined by ", ".
const std::string Missing = U(u8"Заполните, пожалуйста, следующие поля: ");

// A card of the family: how a new row it can save is made, where it is stored, the date its year
// comes from and a text editor with its field.
struct TFamilyCard {
    const char* Name;
    // Returns the global form pointer through a function, so each use reads the form as it is at
    // that moment, not when Family is built.
    TCardForm* (*Card)();
    VUdeVizov* (*Query)();
    // Starts a new unposted row through the data module. For losses and nomenclature it also fills
    // every field that RequiredChecks can clear, so the row as made passes that card's required
    // checks.
    void (*NewRow)();
    const char* Table;
    const char* DateField;
    // Component name of an editor that TypeInto finds on the card; TextField is the column that
    // editor stores into, which SaveAndCancelPaths reads back.
    const char* TextEditor;
    const char* TextField;
    const char8_t* Caption;
    // Help context. It also picks the cancel caption expected in SaveAndCancelPaths: the card
    // whose context equals HelpEventCard shows one caption, all others another.
    int Help;
};

void SetInt(VUdeVizov* Q, const char* Field, int Value) { Q->FieldByName(Field)->SetAsInteger(Value); }

// Order matters: RequiredChecks takes losses at 0 and nomenclature at 3, and CombosMapTextsToKeys
// addresses entries 1 to 4 by position.
const TFamilyCard Family[] = {
    {"losses", []() -> TCardForm* { return LossesForm; }, [] { return DBMod->zLosses.get(); },
     [] {
         DBMod->NewLoss(1);
         VUdeVizov* q = DBMod->zLosses.get();
         // Everything from here to the end of the lambda fills the losses card's required fields
         // that NewLoss leaves empty.
         q->FieldByName("epmk_date")->SetAsDateTime(TodayDate);
         SetInt(q, "epmk_num", 7);
         SetInt(q, "units_count", 3);
     },
     "losses", "reg_date", "edNotes", "notes", u8"Карточка утрат документов", 105},
    {"local act", []() -> TCardForm* { return DocsForm; }, [] { return DBMod->zDocsApp.get(); },
     [] { DBMod->NewDocApproval(1); }, "docs_approval", "reg_date", "edDocNum", "doc_num",
     u8"Карточка регистрации локально-нормативных актов", 100},
    {"event", []() -> TCardForm* { return EventForm; }, [] { return DBMod->zEvents.get(); }, [] { DBMod->NewEvent(1); },
     "events", "date_held", "edSubject", "subject", u8"Карточка мероприятия", 104},
    {"nomenclature", []() -> TCardForm* { return NomenclatureForm; }, [] { return DBMod->zNomenclature.get(); },
     [] {
         DBMod->NewNomenclature(1);
         VUdeVizov* q = DBMod->zNomenclature.get();
         // Sets the nomenclature card's required fields, so a row made this way saves with no
         // message.
         SetInt(q, "epmk_id", 1);
         q->FieldByName("epmk_date")->SetAsDateTime(TodayDate);
         q->FieldByName("epmk_num")->SetAsString("12");
         SetInt(q, "units_total", 30);
         SetInt(q, "result_id", 1);
     },
     "nomenclature", "reg_date", "edEpmkNum", "epmk_num", u8"Карточка номенклатуры", 106},
    {"list change", []() -> TCardForm* { return ListChangesForm; }, [] { return DBMod->zChanges.get(); },
     [] { DBMod->NewChange(DecisionInclude, 2); }, "changes", "epmk_date", "edReason", "reason",
     u8"Карточка регистрации изменений в списке № 1", 102},
    {"other", []() -> TCardForm* { return OtherForm; }, [] { return DBMod->zOther.get(); },
     [] { DBMod->NewDocOther(1); }, "docs_other", "reg_date", "edNotes", "notes", u8"Карточка документов", 109},
};

class CardFamilyTest : public CardFixture {
public:
    // Every test starts logged in as user 1 with administrator access, with the document journals
    // open. AnEmptyEventSaves relies on that user becoming the curator, stored as curator_id 1.
    void SetUp() override {
        CardFixture::SetUp();
        LogInAs(1, u8"Администратор", alAdministrator);
        OpenDocJournals();
    }
    // Every row of every table, read as another client.
    std::string Snapshot() {
        std::string out;
        sqlite3* db = nullptr;
        sqlite3_open((Dir / "velmorat.sdb").c_str(), &db);
        std::vector<std::string> tables;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        for (const std::string& t : tables) {
            out += t + ":";
            // Column order is the table's own, and rows come in whatever order the engine returns
            // them. The comparisons rely on that order staying the same between two reads of an
            // unchanged file.
            sqlite3_prepare_v2(db, ("SELECT * FROM " + t).c_str(), -1, &st, nullptr);
            while (sqlite3_step(st) == SQLITE_ROW) {
                for (int i = 0; i < sqlite3_column_count(st); ++i) {
                    const unsigned char* v = sqlite3_column_text(st, i);
                    out += v ? reinterpret_cast<const char*>(v) : "NULL";
                    out += "|";
                }
                out += ";";
            }
            sqlite3_finalize(st);
            out += "\n";
        }
        sqlite3_close(db);
        return out;
    }
    // The card's editor by name.
    template <class TEditor>
    static TEditor* Editor(ui::TForm* Card, const char* Name) {
        // dynamic_cast gives nullptr both when no component has the name and when it has another
        // type. The expectation reports the name, but the null is still returned to the caller.
        auto* e = dynamic_cast<TEditor*>(Card->FindComponent(Name));
        EXPECT_NE(e, nullptr) << Name;
        return e;
    }
};

// The loss and nomenclature cards name the values left empty in order; the others save without.
TEST_F(CardFamilyTest, RequiredChecks) {
    // Cleared names fields emptied after NewRow has filled them. Labels is the whole expected list
    // in the card's own order, which need not be the order of Cleared.
    struct Case {
        const TFamilyCard& Card;
        std::vector<const char*> Cleared;
        const char8_t* Labels;  // nullptr: saved
    };
    const TFamilyCard &losses = Family[0], &nomenclature = Family[3];
    // In the last case result_id is cleared before units_total, yet the message lists
    // units_total's label first: the card sets the order, not the test.
    const Case cases[] = {
        {losses, {}, nullptr},
        {losses,
         {"source_id", "reg_date", "epmk_date", "epmk_num", "units_count"},
         u8"Источник, Дата регистрации, Дата ЭПМК, № протокола, Количество дел"},
        {losses, {"epmk_num"}, u8"№ протокола"},
        {nomenclature, {}, nullptr},
        {nomenclature,
         {"source_id", "reg_date", "epmk_id", "epmk_date", "epmk_num", "units_total", "result_id"},
         u8"Учреждение, Дата регистрации, Согласовано на, Дата протокола, № протокола, Кол-во дел всего, Результат"},
        {nomenclature, {"epmk_id"}, u8"Согласовано на"},
        {nomenclature, {"result_id", "units_total"}, u8"Кол-во дел всего, Результат"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Card.Name) + " " + (c.Labels ? U(c.Labels) : "saved"));
        // Cleared for every case, so the size and text checks below see only this case's message.
        Messages.clear();
        const int before = std::stoi(Sql(std::string("SELECT count(*) FROM ") + c.Card.Table));
        c.Card.NewRow();
        // Clearing comes after NewRow, so exactly the listed fields are empty and every other
        // required field stays filled.
        for (const char* f : c.Cleared) c.Card.Query()->FieldByName(f)->Clear();
        std::vector<std::function<void()>> steps = {[&] { Click(c.Card.Card()->btnSave); }};
        // A refused save leaves the card open, so a Cancel step must follow. That makes RunModal
        // return mrCancel instead of mrOk.
        if (c.Labels) steps.push_back([&] { Click(c.Card.Card()->btnCancel); });
        EXPECT_EQ(RunModal(c.Card.Card(), steps), c.Labels ? ui::mrCancel : ui::mrOk);
        if (c.Labels) {
            ASSERT_EQ(Messages.size(), 1u);
            EXPECT_EQ(Messages[0].Text, Missing + U(c.Labels));
            EXPECT_EQ(Messages[0].Caption, U(u8"Не заполнены обязательные поля"));
            // 0xF0 masks the icon bits of the message box style, so the button bits do not affect
            // the comparison.
            EXPECT_EQ(Messages[0].Flags & 0xF0, ui::MB_ICONINFORMATION);
        } else {
            EXPECT_EQ(MessageTexts(), std::vector<std::string>{});
        }
        // The table grows by exactly one row on a successful save and not at all when the save is
        // refused.
        EXPECT_EQ(std::stoi(Sql(std::string("SELECT count(*) FROM ") + c.Card.Table)), before + (c.Labels ? 0 : 1));
    }
}

// The loss card's registration date erased in its editor leaves the empty mask: that is no date.
TEST_F(CardFamilyTest, AnErasedLossDateIsMissing) {
    // Starts from a row whose registration date is set, so the only empty value is the one erased
    // next.
    Family[0].NewRow();
    RunModal(LossesForm, {[] {
                              // Focusing, selecting and pressing Delete empties the masked editor
                              // the way a user would, instead of clearing the field in the
                              // dataset.
                              LossesForm->edRegDate->SetFocus();
                              LossesForm->edRegDate->SelectAll();
                              Key(ui::VK_DELETE);
                          },
                          [] {
                              // After erasing, only the mask's separators and blanks remain. The
                              // card must treat this text as no date, not as a date it cannot
                              // parse.
                              EXPECT_EQ(LossesForm->edRegDate->Text(), "  .  .    ");
                              Click(LossesForm->btnSave);
                          },
                          [] { Click(LossesForm->btnCancel); }});
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{Missing + U(u8"Дата регистрации")});
    // NewRow does not post, and the save was refused, so no loss row reached the file.
    EXPECT_EQ(Sql("SELECT count(*) FROM losses"), "0");
}

// An event with nothing filled in saves: today's year, its first number, the user as curator.
TEST_F(CardFamilyTest, AnEmptyEventSaves) {
    DBMod->NewEvent(0);
    RunModal(EventForm, {[] {
                 // The curator combo already shows the logged-in user's name before anything is
                 // typed.
                 EXPECT_EQ(EventForm->cbCurator->Text(), A(u8"Администратор"));
                 EXPECT_EQ(EventForm->btnCancel->Caption(), A(u8"Отмена"));
                 Click(EventForm->btnSave);
             }});
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{});
    // ifnull turns the NULL date into "-", so the expected text is, for example, "1/2025/1/-" in
    // 2025: number 1, this year, curator 1.
    EXPECT_EQ(Sql("SELECT num || '/' || year_of || '/' || curator_id || '/' || ifnull(date_held, '-') FROM events"),
              "1/" + std::to_string(ThisYear) + "/1/-");
}

// "Сохранить" posts the row with its number and year and the text typed; the other ways out
// leave the database as it was and the query browsing, for a new row and for a saved one.
TEST_F(CardFamilyTest, SaveAndCancelPaths) {
    const std::string year = std::to_string(ThisYear);
    for (const TFamilyCard& f : Family) {
        SCOPED_TRACE(f.Name);
        TCardForm* card = f.Card();
        // Each card's caption, help context and both button captions are checked before it is
        // used.
        EXPECT_EQ(card->Caption(), A(f.Caption));
        EXPECT_EQ(card->HelpContext(), f.Help);
        EXPECT_EQ(card->btnSave->Caption(), A(u8"Сохранить"));
        EXPECT_EQ(card->btnCancel->Caption(), A(f.Help == HelpEventCard ? u8"Отмена" : u8"Закрыть"));
        // Esc first takes back the text typed into the editor, then closes the card.
        const std::vector<std::function<void()>> ways[] = {{[card] { Click(card->btnCancel); }},
                                                           {[] { Key(ui::VK_ESCAPE); }, [] { Key(ui::VK_ESCAPE); }},
                                                           {[card] { ui::PostMessage(card->Handle(), ui::WM_CLOSE); }}};
        // A non-ASCII text, so the stored value is compared after converting it from ANSI to
        // UTF-8.
        const AnsiString typed = A(u8"Ёлкин Ю.");
        // New rows given up.
        const std::string before = Snapshot();
        // Each way gets a fresh new row. Typing "9" first means every close must throw away a real
        // edit, not just an untouched insert.
        for (const auto& way : ways) {
            f.NewRow();
            std::vector<std::function<void()>> steps = {[&] { TypeInto(card, f.TextEditor, "9"); }};
            steps.insert(steps.end(), way.begin(), way.end());
            // Every way out gives mrCancel. The query back in browse state means the pending
            // insert was cancelled, not left open.
            EXPECT_EQ(RunModal(card, steps), ui::mrCancel);
            EXPECT_EQ(f.Query()->State(), db::dsBrowse);
            EXPECT_EQ(Snapshot(), before);
        }
        // Saved.
        f.NewRow();
        // The text is typed into the card's editor and saved with the save button; the result must
        // be mrOk with no message.
        EXPECT_EQ(RunModal(card, {[&] { TypeInto(card, f.TextEditor, typed); }, [&] { Click(card->btnSave); }}),
                  ui::mrOk);
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{});
        EXPECT_EQ(f.Query()->State(), db::dsBrowse);
        // The id is read from the query after the post, so the SQL below looks at exactly the row
        // this card saved.
        const std::string id = std::to_string(f.Query()->FieldByName("id")->AsInteger());
        const std::string where = std::string(" FROM ") + f.Table + " WHERE id = " + id;
        // The number is 1 even though three new rows were abandoned just before.
        EXPECT_EQ(Sql(std::string("SELECT num || '/' || year_of") + where), "1/" + year);
        EXPECT_EQ(Sql(std::string("SELECT ") + f.TextField + where), rtl::AnsiToUTF8(typed));
        // A saved row's edits given up.
        const std::string saved = Snapshot();
        // No NewRow here: the card reopens on the saved row, and the typed "9" turns it into an
        // edit that each way must discard, leaving the snapshot taken after the save.
        for (const auto& way : ways) {
            std::vector<std::function<void()>> steps = {[&] { TypeInto(card, f.TextEditor, "9"); }};
            steps.insert(steps.end(), way.begin(), way.end());
            EXPECT_EQ(RunModal(card, steps), ui::mrCancel);
            EXPECT_EQ(f.Query()->State(), db::dsBrowse);
            EXPECT_EQ(Snapshot(), saved);
        }
    }
}

// Every combo of the family: the stored code shows its text, and the text chosen stores its code.
TEST_F(CardFamilyTest, CombosMapTextsToKeys) {
    using Items = std::vector<std::pair<const char8_t*, int>>;
    // Quarters have codes 101 to 104 and months 1 to 12. The months' two leading spaces are part
    // of the item text, because texts are compared exactly.
    const Items plan = {{u8"1-ый квартал", 101}, {u8"  январь", 1},   {u8"  февраль", 2}, {u8"  март", 3},
                        {u8"2-ой квартал", 102}, {u8"  апрель", 4},   {u8"  май", 5},     {u8"  июнь", 6},
                        {u8"3-ий квартал", 103}, {u8"  июль", 7},     {u8"  август", 8},  {u8"  сентябрь", 9},
                        {u8"4-ый квартал", 104}, {u8"  октябрь", 10}, {u8"  ноябрь", 11}, {u8"  декабрь", 12}};
    // The event and nomenclature plans put a key-0 item before the common list, so they have 17
    // items each.
    Items eventPlan = {{u8"вне плана", 0}}, nomenclaturePlan = {{u8"вне плана ЭПМК", 0}};
    eventPlan.insert(eventPlan.end(), plan.begin(), plan.end());
    nomenclaturePlan.insert(nomenclaturePlan.end(), plan.begin(), plan.end());
    struct Case {
        const TFamilyCard& Card;
        editors::TDBComboBoxEh* Combo;
        const char* Field;
        Items List;
        // The number of rows the drop-down list shows at once.
        int Rows;
    };
    const Case cases[] = {
        {Family[1],
         DocsForm->cbKind,
         "kind_id",
         {{u8"Инструкция по делопроизводству", 1},
          {u8"Положение об архиве", 2},
          {u8"Положение об ЭК", 3},
          {u8"Приказ об образовании ЭК", 4},
          {u8"Приказ об ответственных", 5}},
         7},
        {Family[2],
         EventForm->cbKind,
         "kind_id",
         {{u8"консультация", 1},
          {u8"комплексная проверка", 2},
          {u8"контрольная проверка", 3},
          {u8"тематическая проверка", 4},
          {u8"семинар", 5},
          {u8"сверка наличия", 6},
          {u8"ознакомление", 7},
          {u8"письмо", 8},
          {u8"другое", 9}},
         9},
        {Family[2], EventForm->cbPlan, "plan", eventPlan, 10},
        {Family[3], NomenclatureForm->cbPlan, "plan", nomenclaturePlan, 12},
        {Family[3],
         NomenclatureForm->cbResult,
         "result_id",
         {{u8"согласовано", 1}, {u8"отправлено на доработку", 2}},
         7},
        {Family[4],
         ListChangesForm->cbDecision,
         "decision",
         {{u8"Включить в список", 1}, {u8"Исключить из списка", 2}},
         7},
    };
    EXPECT_TRUE(NomenclatureForm->cbPlan->DropDownBox()->AutoDrop) << "the nomenclature's plan drops down by itself";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Card.Name) + " " + c.Field);
        // The combo holds exactly the listed items, so no text can map to a key outside the list.
        EXPECT_EQ(c.Combo->Items()->Count(), static_cast<int>(c.List.size()));
        EXPECT_EQ(c.Combo->DropDownBox()->Rows, c.Rows);
        // The new row puts the query in insert state, so the field writes below need no Edit and
        // are thrown away by the Cancel at the end.
        c.Card.NewRow();
        VUdeVizov* q = c.Card.Query();
        for (const auto& [text, key] : c.List) {
            SCOPED_TRACE(U(text));
            // The key written into the field must make the combo show that key's text.
            q->FieldByName(c.Field)->SetAsInteger(key);
            EXPECT_EQ(c.Combo->Text(), A(text));
            // The field is cleared first, so the key checked after choosing an item can only come
            // from the choice, not from the previous write.
            q->FieldByName(c.Field)->Clear();
            c.Combo->SetItemIndex(c.Combo->Items()->IndexOf(A(text)));
            EXPECT_EQ(q->FieldByName(c.Field)->AsInteger(), key);
        }
        // Discards the new row so the next case starts from a browsing query.
        q->Cancel();
    }
}

// The lookups show the names of the source, the curator, the commission and the document kind.
TEST_F(CardFamilyTest, LookupsShowNames) {
    // Adds a second document kind. The other-documents card then shows kind 2's name, and the
    // user's choice of kind 1 below becomes an observable change.
    Raw(u8"INSERT INTO v_dockind (id, dockind_name) VALUES (2, 'Справки');");
    DBMod->NewNomenclature(2);
    // Curator and commission are set directly on the new row. The combos must then show their
    // names, not their keys.
    SetInt(DBMod->zNomenclature.get(), "curator_id", 2);
    SetInt(DBMod->zNomenclature.get(), "epmk_id", 1);
    RunModal(NomenclatureForm, {[] {
                 EXPECT_EQ(NomenclatureForm->cbSource->Text(), A(u8"Собрание"));
                 EXPECT_EQ(NomenclatureForm->cbCurator->Text(), A(u8"Иванова"));
                 EXPECT_EQ(NomenclatureForm->cbEPMK->Text(), A(u8"Экспертно-проверочная методическая комиссия"));
                 Click(NomenclatureForm->btnCancel);
             }});
    DBMod->NewDocOther(1);
    SetInt(DBMod->zOther.get(), "kind_id", 2);
    RunModal(OtherForm, {[] {
                 EXPECT_EQ(OtherForm->cbKind->Text(), A(u8"Справки"));
                 EXPECT_EQ(OtherForm->cbSource->Text(), A(u8"Завод"));
                 // A kind chosen by the user is the kind stored.
                 OtherForm->cbKind->SetKeyValue(rtl::Variant(1));
                 Click(OtherForm->btnSave);
             }});
    EXPECT_EQ(Sql("SELECT kind_id FROM docs_other"), "1");
}

// The rework date typed on the nomenclature card is stored and shown again.
TEST_F(CardFamilyTest, ReworkDateSurvivesASaveAndAReload) {
    Family[3].NewRow();
    // Only digits are typed, and the mask supplies the separators. Day, month, year order gives 5
    // March 2024, stored as 2024-03-05 and shown as 05.03.2024.
    RunModal(NomenclatureForm, {[this] { TypeInto(NomenclatureForm, "edReworkDate", "05032024"); },
                                [] { Click(NomenclatureForm->btnSave); }});
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{});
    const int id = DBMod->zNomenclature->FieldByName("id")->AsInteger();
    // date() reduces the stored value to its calendar date, so any time part or storage format
    // does not matter.
    EXPECT_EQ(Sql("SELECT date(rework_date) FROM nomenclature WHERE id = " + std::to_string(id)), "2024-03-05");
    // Closing and reopening rereads the rows from the file. Locate then makes the saved row
    // current, so the card shows the stored value, not a cached one.
    DBMod->zNomenclature->Close();
    DBMod->zNomenclature->Open();
    ASSERT_TRUE(DBMod->zNomenclature->Locate(u"id", rtl::Variant(id), {}));
    RunModal(NomenclatureForm, {[] {
                 EXPECT_EQ(NomenclatureForm->edReworkDate->Text(), "05.03.2024");
                 Click(NomenclatureForm->btnCancel);
             }});
}

// Attach, open, a missing copy and detach on each card that has the file buttons; the change card
// has none.
TEST_F(CardFamilyTest, FileButtons) {
    // The change card creates neither file button, so both pointers are null.
    EXPECT_EQ(ListChangesForm->btnFile, nullptr);
    EXPECT_EQ(ListChangesForm->btnDetachFile, nullptr);
    // The file to attach has a non-ASCII name inside the test folder; its content is just the
    // three letters "pdf".
    const std::string picked = (Dir / U(u8"опись.pdf")).string();
    std::ofstream(picked) << "pdf";
    for (const TFamilyCard& f : Family) {
        TCardForm* card = f.Card();
        if (card == ListChangesForm) continue;
        SCOPED_TRACE(f.Name);
        f.NewRow();
        // Posted first so the row has an id in the file that the SQL below can address.
        f.Query()->Post();
        const std::string row = std::string(" FROM ") + f.Table +
                                " WHERE id = " + std::to_string(f.Query()->FieldByName("id")->AsInteger());
        const auto caption = [card] { return rtl::AnsiToUTF8(card->btnFile->Caption()); };
        // Queues the path the file dialog will return when the attach button is clicked.
        Scripted.Picks.push_back(picked);
        RunModal(card, {[&] {
                            // Before attaching, the button offers to attach and the detach button
                            // is hidden. After the pick, the caption changes to open and detach
                            // becomes visible.
                            EXPECT_EQ(caption(), U(u8"Прикрепить файл"));
                            EXPECT_FALSE(card->btnDetachFile->Visible());
                            Click(card->btnFile);
                        },
                        [&] {
                            EXPECT_EQ(caption(), U(u8"Открыть файл"));
                            EXPECT_TRUE(card->btnDetachFile->Visible());
                            Click(card->btnSave);
                        }});
        const std::string id = Sql("SELECT file_id" + row);
        // The program keeps its copy in FilesDir under the files row's id plus the picked file's
        // extension.
        const std::string copy = FilesDir + id + ".pdf";
        ASSERT_TRUE(std::filesystem::exists(copy));
        Messages.clear();
        Scripted.Opened.clear();
        {
            // Declares the error text expected while this block runs; the block ends once the card
            // has closed.
            TExpectError missing("Файл не обнаружен");
            RunModal(card, {[&] { Click(card->btnFile); },
                            [&] {
                                // The first click opened the stored copy, not the picked original.
                                EXPECT_EQ(Scripted.Opened, std::vector<std::string>{copy});
                                // Moving the copy away makes the second click meet a missing file.
                                // It is moved back before closing, so the detach step below has a
                                // real copy to remove.
                                std::filesystem::rename(copy, copy + ".moved");
                                Click(card->btnFile);
                            },
                            [&] {
                                EXPECT_EQ(MessageTexts(),
                                          std::vector<std::string>{
                                              U(u8"Файл не обнаружен. Возможно он был удален или переименован.")});
                                std::filesystem::rename(copy + ".moved", copy);
                                Click(card->btnCancel);
                            }});
        }
        // Answers the detach confirmation with Yes.
        Answers = {ui::IDYES};
        RunModal(card, {[&] { Click(card->btnDetachFile); },
                        [&] {
                            EXPECT_EQ(caption(), U(u8"Прикрепить файл"));
                            EXPECT_FALSE(card->btnDetachFile->Visible());
                            Click(card->btnSave);
                        }});
        // Detaching sets file_id to 0, removes the files row and deletes the copy.
        EXPECT_EQ(Sql("SELECT file_id" + row), "0");
        EXPECT_EQ(Sql("SELECT count(*) FROM files WHERE id = " + id), "0");
        EXPECT_FALSE(std::filesystem::exists(copy));
    }
}

// A file attached to an entry another program deleted, before the click or while the file dialog
// is open, is refused at once in the program's words: no copy, no files row, and the card closes.
TEST_F(CardFamilyTest, AttachingToAnEntryAnotherProgramDeletedIsRefusedAtOnce) {
    const std::string picked = (Dir / "plan.pdf").string();
    std::ofstream(picked) << "pdf";
    // The entry is deleted either before the attach button is clicked or from inside the file
    // dialog, after it has opened.
    for (const bool duringDialog : {false, true}) {
        for (const TFamilyCard& f : Family) {
            TCardForm* card = f.Card();
            // Skips cards without a file button; of the family only the change card has none.
            if (!card->btnFile) continue;
            SCOPED_TRACE(std::string(f.Name) + (duringDialog ? " during the dialog" : " before the click"));
            f.NewRow();
            // Posted so the row exists in the file and has an id for the DELETE.
            f.Query()->Post();
            const std::string deleteRow = std::string("DELETE FROM ") + f.Table +
                                          " WHERE id = " + std::to_string(f.Query()->FieldByName("id")->AsInteger());
            // Raw takes a UTF-8 char8_t string; the ASCII statement is passed through unchanged.
            const auto deleteIt = [&] { Raw(reinterpret_cast<const char8_t*>(deleteRow.c_str())); };
            Messages.clear();
            Scripted.Picks = {picked};
            EXPECT_EQ(RunModal(card, {[&] {
                                   if (duringDialog)
                                       Scripted.WhileDialogShows = deleteIt;
                                   else
                                       deleteIt();
                                   Click(card->btnFile);
                               }}),
                      ui::mrCancel);
            ASSERT_EQ(Messages.size(), 1u);
            EXPECT_EQ(Messages[0].Caption, U(u8"Запись удалена"));
            // No files row and, checked next, no file in FilesDir other than names starting with
            // '.', so no copy was left behind.
            EXPECT_EQ(Sql("SELECT count(*) FROM files"), "0");
            for (const auto& entry : std::filesystem::directory_iterator(FilesDir))
                EXPECT_EQ(entry.path().filename().string()[0], '.') << entry.path();
            // Refused before the click, the dialog never ran and the queued pick is still there.
            // Deleted during the dialog, the pick was used.
            EXPECT_EQ(Scripted.Picks.empty(), duringDialog);
        }
    }
}

}  // namespace
}  // namespace apptest
