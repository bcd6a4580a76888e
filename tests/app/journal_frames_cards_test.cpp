// The journal frames with their cards on the transfer fixture's database, driven through the main
// window as a user drives them: "Добавить" opens a new row in the journal's card and a save shows
// the new count (the losses journal too); a double click opens the row under the mouse, whose
// edits the card saves. The transfers' two add buttons, and a deleted transfer's inventories offered
// again by the picker.

#include "app/journals/ChangesListFrame.h"
#include "app/cards/DocsFormUnit.h"
#include "app/journals/DocsListFrame.h"
#include "app/cards/EventFormUnit.h"
#include "app/journals/EventListFrame.h"
#include "app/journals/JournalFrame.h"
#include "app/cards/ListChangesFormUnit.h"
#include "app/cards/LossesFormUnit.h"
#include "app/journals/LossesListFrame.h"
#include "app/cards/NomenclatureFormUnit.h"
#include "app/journals/NomenclatureListFrame.h"
#include "app/cards/OtherFormUnit.h"
#include "app/journals/OtherFrame.h"
#include "app/journals/TransferListFrame.h"
#include "transfer_fixture.h"
#include "controls/grid/DBLookupEh.h"
#include "controls/grid/DBGridEh.h"

namespace apptest {
namespace {

class JournalFramesCardsTest : public TransferFixture {
public:
    void SetUp() override {
        TransferFixture::SetUp();
        MainForm->OnShow = nullptr;
        MainForm->Show();
        ui::Application()->ProcessMessages();
    }
    // A click handled before it returns (a card it opens runs the script meanwhile).
    static void ClickNow(ui::TControl* Control) {
        Click(Control);
        ui::Application()->ProcessMessages();
    }
    // A double click on the Record-th row (from 0) of a journal's grid.
    static void DoubleClickRow(grid::TDBGridEh* Grid, int Record) {
        const ui::TRect r = Grid->SingleCellRect(Grid->DataToGridCol(0), Grid->TitleRowCount() + Record);
        DoubleClick(Grid->ClientToScreen(ui::Point((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2)));
    }
    static std::string CountPanel() { return rtl::AnsiToUTF8(MainForm->sbStatus->Panels()->Items(1)->Text()); }
    static void ClearCount() { MainForm->sbStatus->Panels()->Items(1)->SetText(""); }
    static std::string Count(int N) { return U(u8"Кол-во записей: ") + std::to_string(N); }
};

void SetInt(const char* Field, int Value, VUdeVizov* Q) { Q->FieldByName(Field)->SetAsInteger(Value); }

// A journal with its card: what a saveable row needs beyond what the new-row operation gives, a
// text editor of the card with its field, and whether a save shows the new count.
struct TJournalCard {
    const char* Name;
    ui::TAction* (*Command)();
    TJournalFrame* (*Frame)();
    TCardForm* (*Card)();
    void (*Fill)(VUdeVizov* Q);
    const char* Table;
    const char* TextEditor;
    const char* TextField;
    // Runs the journal's command and gives its frame once the journal shows.
    TJournalFrame* Show() const {
        Command()->Execute();
        ui::Application()->ProcessMessages();
        return Frame();
    }
};

const TJournalCard Journals[] = {
    {"losses", [] { return MainForm->actLosses; }, []() -> TJournalFrame* { return MainForm->LossesListFrame1; },
     []() -> TCardForm* { return LossesForm; },
     [](VUdeVizov* Q) {
         SetInt("source_id", 1, Q);
         Q->FieldByName("epmk_date")->SetAsDateTime(TodayDate);
         SetInt("epmk_num", 7, Q);
         SetInt("units_count", 3, Q);
     },
     "losses", "edNotes", "notes"},
    {"events", [] { return MainForm->actEvents; }, []() -> TJournalFrame* { return MainForm->EventListFrame1; },
     []() -> TCardForm* { return EventForm; }, [](VUdeVizov* Q) { SetInt("source_id", 1, Q); }, "events", "edSubject",
     "subject"},
    {"nomenclatures", [] { return MainForm->actNomenclature; },
     []() -> TJournalFrame* { return MainForm->NomenclatureListFrame1; },
     []() -> TCardForm* { return NomenclatureForm; },
     [](VUdeVizov* Q) {
         SetInt("source_id", 1, Q);
         SetInt("epmk_id", 1, Q);
         Q->FieldByName("epmk_date")->SetAsDateTime(TodayDate);
         Q->FieldByName("epmk_num")->SetAsString("12");
         SetInt("units_total", 30, Q);
         SetInt("result_id", 1, Q);
     },
     "nomenclature", "edEpmkNum", "epmk_num"},
    {"changes", [] { return MainForm->actChanges; }, []() -> TJournalFrame* { return MainForm->ChangesListFrame1; },
     []() -> TCardForm* { return ListChangesForm; },
     [](VUdeVizov* Q) {
         SetInt("decision", DecisionInclude, Q);
         SetInt("source_id", 2, Q);
     },
     "changes", "edReason", "reason"},
    {"local acts", [] { return MainForm->actDocs; }, []() -> TJournalFrame* { return MainForm->DocsListFrame1; },
     []() -> TCardForm* { return DocsForm; }, [](VUdeVizov* Q) { SetInt("source_id", 1, Q); }, "docs_approval",
     "edDocNum", "doc_num"},
    {"other documents", [] { return MainForm->actOther; }, []() -> TJournalFrame* { return MainForm->OtherFrame1; },
     []() -> TCardForm* { return OtherForm; }, [](VUdeVizov* Q) { SetInt("source_id", 1, Q); }, "docs_other", "edNotes",
     "notes"},
};

// Each journal: "Добавить" shows a new row in the journal's card, "Сохранить" stores it and shows
// the count; "Закрыть" on a new row stores nothing; a double click opens the row under the mouse,
// and the text typed there is saved into it.
TEST_F(JournalFramesCardsTest, AddAndDoubleClickOpenTheJournalsCard) {
    for (const TJournalCard& j : Journals) {
        SCOPED_TRACE(j.Name);
        TJournalFrame* frame = j.Show();
        VUdeVizov* q = frame->Query();
        ASSERT_TRUE(q->Active());
        const std::string count = "SELECT count(*) FROM " + std::string(j.Table);
        ASSERT_EQ(Sql(count), "0");

        ClearCount();
        Drive([&] { ClickNow(frame->btnAdd); }, {[&] {
                  EXPECT_TRUE(j.Card()->Visible());
                  EXPECT_EQ(q->State(), db::dsInsert);
                  j.Fill(q);
                  Click(j.Card()->btnSave);
              }});
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{});
        EXPECT_EQ(Sql(count), "1");
        EXPECT_EQ(CountPanel(), Count(1));

        ClearCount();
        Drive([&] { ClickNow(frame->btnAdd); }, {[&] { Click(j.Card()->btnCancel); }});
        EXPECT_EQ(Sql(count), "1") << "a new row closed unsaved is not stored";
        EXPECT_EQ(CountPanel(), "");
        EXPECT_EQ(q->RecordCount(), 1);

        const std::string id = std::to_string(q->FieldByName("id")->AsInteger());
        q->First();
        Drive([&] { DoubleClickRow(frame->Grid, 0); }, {[&] {
                                                            EXPECT_TRUE(j.Card()->Visible());
                                                            EXPECT_EQ(std::to_string(q->FieldByName("id")->AsInteger()),
                                                                      id);
                                                            TypeInto(j.Card(), j.TextEditor, A(u8"Дополнено"));
                                                        },
                                                        [&] { Click(j.Card()->btnSave); }});
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{});
        EXPECT_EQ(Sql("SELECT " + std::string(j.TextField) + " FROM " + j.Table + " WHERE id = " + id),
                  U(u8"Дополнено"));
        Messages.clear();
    }
}

// An empty journal has no row to open: a double click on its grid shows no card and starts no
// row.
TEST_F(JournalFramesCardsTest, DoubleClickOnAnEmptyJournalOpensNothing) {
    for (const TJournalCard& j : Journals) {
        SCOPED_TRACE(j.Name);
        TJournalFrame* frame = j.Show();
        ASSERT_TRUE(frame->Query()->IsEmpty());
        bool shown = false;
        Step([&] {
            shown = true;
            Click(j.Card()->btnCancel);
        });
        DoubleClickRow(frame->Grid, 0);
        ui::Application()->ProcessMessages();
        EXPECT_FALSE(shown);
        Script.clear();
        EXPECT_EQ(frame->Query()->State(), db::dsBrowse);
        EXPECT_EQ(Sql("SELECT count(*) FROM " + std::string(j.Table)), "0");
    }
}

// A double click on a data row opens the card of that row, not of the row above or below, with the
// grid scrolled past its first rows and with a frozen column.
TEST_F(JournalFramesCardsTest, DoubleClickOpensTheRowUnderTheMouseInScrolledAndFrozenGrids) {
    for (const TJournalCard& j : Journals) {
        SCOPED_TRACE(j.Name);
        TJournalFrame* frame = j.Show();
        VUdeVizov* q = frame->Query();
        ASSERT_TRUE(q->Active());
        for (int i = 0; i < 40; ++i) {
            q->Append();
            j.Fill(q);
            q->Post();
        }
        ui::Application()->ProcessMessages();
        grid::TDBGridEh* g = frame->Grid;
        for (int frozen : {0, 1}) {
            g->SetFrozenCols(frozen);
            // Scrolled: the cursor at the last row, the top row far past the first.
            q->Last();
            ui::Application()->ProcessMessages();
            const int visible = g->VisibleDataRowCount();
            ASSERT_GT(visible, 3);
            ASSERT_LT(visible, q->RecordCount()) << "the grid must scroll";
            for (int row : {0, visible / 2, visible - 2}) {
                SCOPED_TRACE("frozen " + std::to_string(frozen) + ", row " + std::to_string(row));
                // The id the row shows, read from the grid's own window of records: neither the
                // cursor nor what the grid shows moves.
                db::TDataLink* link = g->DataLink();
                const int active = link->ActiveRecord();
                link->SetActiveRecord(row);
                const int32_t expected = q->FieldByName("id")->AsInteger();
                link->SetActiveRecord(active);
                int32_t opened = 0;
                Drive([&] { DoubleClickRow(g, row); }, {[&] {
                          EXPECT_TRUE(j.Card()->Visible());
                          opened = q->FieldByName("id")->AsInteger();
                          Click(j.Card()->btnCancel);
                      }});
                EXPECT_EQ(opened, expected);
            }
        }
        g->SetFrozenCols(0);
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{});
        Messages.clear();
    }
}

class TransferFrameCardsTest : public JournalFramesCardsTest {
public:
    void SetUp() override {
        JournalFramesCardsTest::SetUp();
        MainForm->actTransfer->Execute();
        ui::Application()->ProcessMessages();
    }
    TTransferListFrame* Frame() { return MainForm->TransferListFrame1; }
    // "Добавить" on the frame, the source chosen, the picker's rows (from 0) marked with Ctrl+click,
    // "Сохранить".
    void AddDescribed(int32_t Source, const std::vector<int>& Rows) {
        std::vector<std::function<void()>> steps = {[=] { TransferForm->cbSource->SetKeyValue(rtl::Variant(Source)); },
                                                    [] { Click(TransferForm->btnSelect); }};
        for (int row : Rows) steps.push_back([this, row] { ClickRow(OpisSelectForm->grOpisi, row, true); });
        steps.push_back([] { Click(OpisSelectForm->btnOk); });
        steps.push_back([] { Click(TransferForm->btnSave); });
        Drive([this] { ClickNow(Frame()->btnAdd); }, std::move(steps));
    }
    // The inventories the picker offers for the source.
    std::string Offered(int32_t Source) {
        std::string out;
        OpisSelectForm->FSourceId = Source;
        RunModal(OpisSelectForm, {[&] {
                     out = Ids(OpisSelectForm->zOpSelect.get());
                     Click(OpisSelectForm->btnOk);
                 }});
        return out;
    }
    std::string Links() {
        return Sql(
            "SELECT group_concat(opis_id || ':' || transfer_id) FROM "
            "(SELECT * FROM opis_transfered ORDER BY opis_id, transfer_id)");
    }
};

// "Добавить" opens a new described transfer whose picks are linked, "Добавить неописанные" a new
// undescribed one; each save shows the count; a double click opens each row in the card of its
// kind.
TEST_F(TransferFrameCardsTest, BothAddButtonsAndDoubleClickOpenTheCardOfTheKind) {
    ClearCount();
    AddDescribed(1, {0, 1});
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{});
    const std::string described = Sql("SELECT max(id) FROM transfer");
    EXPECT_EQ(Sql("SELECT is_described FROM transfer WHERE id = " + described), "1");
    EXPECT_EQ(Links(), "1:" + described + ",3:" + described);
    EXPECT_EQ(CountPanel(), Count(1));

    ClearCount();
    Drive([this] { ClickNow(Frame()->btnUndescribed); }, {[this] {
              EXPECT_TRUE(TransferUndescribedForm->Visible());
              VUdeVizov* q = DBMod->zTransfer.get();
              SetInt("source_id", 1, q);
              q->FieldByName("act_date")->SetAsDateTime(TodayDate);
              q->FieldByName("act_num")->SetAsString("12");
              SetInt("units_count", 5, q);
              SetInt("docs_count", 40, q);
              Click(TransferUndescribedForm->btnSave);
          }});
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{});
    EXPECT_EQ(Sql("SELECT group_concat(is_described) FROM (SELECT is_described FROM transfer ORDER BY id)"), "1,0");
    EXPECT_EQ(CountPanel(), Count(2));

    // Closed unsaved: nothing stored, the count as it was.
    ClearCount();
    Drive([this] { ClickNow(Frame()->btnUndescribed); }, {[] { Click(TransferUndescribedForm->btnCancel); }});
    EXPECT_EQ(Sql("SELECT count(*) FROM transfer"), "2");
    EXPECT_EQ(CountPanel(), "");

    VUdeVizov* q = DBMod->zTransfer.get();
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        q->First();
        bool described_card = false;
        Drive([&] { DoubleClickRow(Frame()->Grid, row); }, {[&] {
                  described_card = TransferForm->Visible();
                  EXPECT_NE(described_card, TransferUndescribedForm->Visible());
                  EXPECT_EQ(q->FieldByName("is_described")->AsInteger() == 1, described_card);
                  Click(described_card ? TransferForm->btnCancel : TransferUndescribedForm->btnCancel);
              }});
    }
}

// A transfer deleted from the journal gives its inventories back: the picker offers them again and
// a new transfer can take them.
TEST_F(TransferFrameCardsTest, DeletedTransfersInventoriesAreOfferedAgain) {
    AddDescribed(1, {0, 1});
    EXPECT_EQ(Offered(1), "4");
    const std::string first = Sql("SELECT max(id) FROM transfer");
    ASSERT_TRUE(DBMod->zTransfer->Locate(u"id", rtl::Variant(std::stoi(first)), {}));
    Answers = {ui::IDYES};
    ClickNow(Frame()->btnDelete);
    EXPECT_EQ(Sql("SELECT count(*) FROM transfer"), "0");
    EXPECT_EQ(Links(), "NULL");
    EXPECT_EQ(Offered(1), "1,3,4");

    AddDescribed(1, {1});
    const std::string second = Sql("SELECT max(id) FROM transfer");
    EXPECT_EQ(Links(), "3:" + second);
    EXPECT_EQ(Offered(1), "1,4");
}

}  // namespace
}  // namespace apptest
