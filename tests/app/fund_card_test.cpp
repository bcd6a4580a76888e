// The collection and personal-fund cards on the fund fixture's database: a new source is posted
// before its fund inventories are typed; the required checks of each card; every way of closing
// with edits pending in the source, its fund inventory or both; inventories and transfers added
// and opened from a card; the rubric chosen in the picker; the contract date beside the storage,
// and the start-up upgrade that gives an older database the contract date's column.

#include <fstream>
#include <optional>
#include <sstream>

#include "fund_card_fixture.h"
#include "lock_holder.h"
#include "schema_expectations.h"
#include "controls/grid/DBGridEh.h"
#include "controls/grid/DBLookupEh.h"
#include "controls/editors/DBCtrlsEh_Editors.h"

namespace apptest {
namespace {

const std::string Missing = U(u8"Заполните, пожалуйста, следующие поля: ");

class FundCardTest : public FundCardFixture {};

// On either card a new source is inserted when the main page is left, numbered, and made the
// source context: a fund inventory typed afterwards and saved with the card carries its id.
TEST_F(FundCardTest, LeavingTheMainPagePostsTheNewSourceFirst) {
    for (const int kind : {2, 3}) {
        SCOPED_TRACE(kind);
        TFundCardForm* card = CardOf(kind);
        const int before = std::stoi(Sql("SELECT count(*) FROM sources"));
        std::string id;
        std::vector<std::function<void()>> steps = {
            [&] {
                EXPECT_TRUE(card->Visible());
                EXPECT_EQ(card->PageControl1->ActivePageIndex(), fpMain);
                EXPECT_TRUE(card->IsNewSource());
                TypeInto(card, "edName", A(u8"Новый"));
                TypeInto(card, "edFullName", A(u8"Новый источник"));
                card->cbFormRecieve->SetItemIndex(0);
            },
            [&] { ClickTab(card, fpOpisi); },
            [&] {
                EXPECT_EQ(card->PageControl1->ActivePageIndex(), fpOpisi);
                EXPECT_EQ(Sources()->State(), db::dsBrowse);
                ASSERT_FALSE(card->IsNewSource());
                id = std::to_string(Sources()->FieldByName("id")->AsInteger());
                EXPECT_EQ(Sql("SELECT sourcekind_id || '/' || num || '/' || source_name FROM sources WHERE id = " + id),
                          std::to_string(kind) + "/1/" + U(u8"Новый"));
                EXPECT_EQ(DBMod->FSource, std::stoi(id));
                EXPECT_TRUE(Fund()->Active());
                EXPECT_TRUE(Fund()->IsEmpty());
            }};
        TypeFundRow(steps, card, "7", A(u8"Письма"));
        steps.push_back([&] {
            EXPECT_EQ(Fund()->State(), db::dsInsert);
            Click(card->btnSave);
        });
        EXPECT_EQ(Add(kind, steps), ui::mrOk);
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{});
        EXPECT_EQ(std::stoi(Sql("SELECT count(*) FROM sources")), before + 1);
        EXPECT_EQ(
            Sql("SELECT source_id || '/' || opis_num || '/' || opis_name FROM opisi_fond WHERE source_id = " + id),
            id + "/7/" + U(u8"Письма"));
        EXPECT_FALSE(Fund()->Active()) << "the pages' queries close with the card";
    }
}

// The personal-fund card asks for its required fields on saving and on leaving the main page; the
// collection card only on leaving the main page. A new personal fund has its form of receipt.
TEST_F(FundCardTest, RequiredChecksOfEachCard) {
    struct Case {
        int Kind;
        bool Save;              // "Сохранить", else the next page
        const char8_t* Labels;  // nullptr: the check passes
    } cases[] = {
        {2, false, u8"Название, Полное название коллекции, Форма приёма"},
        {2, true, nullptr},
        {3, false, u8"ФИО держателя, Название л/ф"},
        {3, true, u8"ФИО держателя, Название л/ф"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Kind) + (c.Save ? " save" : " page"));
        Messages.clear();
        TFundCardForm* card = CardOf(c.Kind);
        const int before = std::stoi(Sql("SELECT count(*) FROM sources"));
        std::vector<std::function<void()>> steps = {[&] {
            if (c.Save)
                Click(card->btnSave);
            else
                ClickTab(card, fpOpisi);
        }};
        if (c.Labels)
            steps.push_back([&] {
                EXPECT_TRUE(card->Visible());
                EXPECT_EQ(card->PageControl1->ActivePageIndex(), fpMain);
                EXPECT_EQ(Sources()->State(), db::dsInsert);
                Click(card->btnCancel);
            });
        else if (!c.Save)
            steps.push_back([&] { Click(card->btnCancel); });
        const int result = Add(c.Kind, steps);
        if (c.Labels) {
            EXPECT_EQ(result, ui::mrCancel);
            ASSERT_EQ(Messages.size(), 1u);
            EXPECT_EQ(Messages[0].Text, Missing + U(c.Labels));
            EXPECT_EQ(Messages[0].Caption, U(u8"Не заполнены обязательные поля"));
            EXPECT_EQ(Messages[0].Flags & 0xF0, ui::MB_ICONINFORMATION);
            EXPECT_EQ(std::stoi(Sql("SELECT count(*) FROM sources")), before);
        } else {
            EXPECT_EQ(result, ui::mrOk);
            EXPECT_EQ(MessageTexts(), std::vector<std::string>{});
            EXPECT_EQ(std::stoi(Sql("SELECT count(*) FROM sources")), before + 1);
        }
        EXPECT_EQ(Sources()->State(), db::dsBrowse);
    }
}

// Edits pending in the source, in its fund inventory or in both, and each way out of the card:
// "Сохранить" writes them all; every other way cancels both. The pages' queries close either way.
TEST_F(FundCardTest, OnlySaveKeepsWhatIsPending) {
    constexpr int InSource = 1, InFund = 2;
    enum TWay { Save, CloseButton, Escape, CloseBox };
    const char* const wayNames[] = {"save", "close button", "Esc", "close box"};
    int n = 0;
    for (const int pending : {InSource, InFund, InSource | InFund})
        for (const TWay way : {Save, CloseButton, Escape, CloseBox}) {
            SCOPED_TRACE(std::to_string(pending) + " " + wayNames[way]);
            TFundCardForm* card = CardOf(2);
            const std::string name = U(u8"Собрание ") + std::to_string(++n), num = std::to_string(100 + n);
            std::vector<std::function<void()>> steps;
            if (pending & InSource) steps.push_back([&] { TypeInto(card, "edName", rtl::UTF8ToAnsi(name)); });
            steps.push_back([&] { ClickTab(card, fpOpisi); });
            if (pending & InFund) {
                steps.push_back([&] { card->grOpisFond->SetFocus(); });
                steps.push_back([] { Key(ui::VK_INSERT); });
                TypeFundRow(steps, card, num, A(u8"Опись"));
            }
            steps.push_back([&] {
                EXPECT_EQ(Sources()->State(), pending & InSource ? db::dsEdit : db::dsBrowse);
                EXPECT_EQ(Fund()->State(), pending & InFund ? db::dsInsert : db::dsBrowse);
                if (way == Escape) card->PageControl1->SetFocus();
            });
            steps.push_back([&] {
                switch (way) {
                    case Save: Click(card->btnSave); break;
                    case CloseButton: Click(card->btnCancel); break;
                    case Escape: Key(ui::VK_ESCAPE); break;
                    case CloseBox: card->Close(); break;
                }
            });
            const std::string before = Sql("SELECT source_name FROM sources WHERE id = 2");
            EXPECT_EQ(Open(2, steps), way == Save ? ui::mrOk : ui::mrCancel);
            const bool saved = way == Save;
            EXPECT_EQ(Sql("SELECT source_name FROM sources WHERE id = 2"),
                      saved && (pending & InSource) ? name : before);
            EXPECT_EQ(Sql("SELECT count(*) FROM opisi_fond WHERE source_id = 2 AND opis_num = '" + num + "'"),
                      saved && (pending & InFund) ? "1" : "0");
            EXPECT_EQ(Sources()->State(), db::dsBrowse);
            EXPECT_EQ(rtl::AnsiToUTF8(Sources()->FieldByName("source_name")->AsString()),
                      Sql("SELECT source_name FROM sources WHERE id = 2"));
            EXPECT_FALSE(Fund()->Active());
            EXPECT_EQ(MessageTexts(), std::vector<std::string>{});
        }
}

// The fund inventories' query closes with their page: a row being typed is posted when the page is
// left, and stays when the card is then closed; a row the database refuses keeps the page.
TEST_F(FundCardTest, LeavingTheInventoriesPostsTheFundRowBeingTyped) {
    TFundCardForm* card = CardOf(2);
    Raw(u8"CREATE TRIGGER no_blank BEFORE INSERT ON opisi_fond WHEN NEW.opis_name = 'x' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    std::vector<std::function<void()>> steps = {[&] { ClickTab(card, fpOpisi); }, [&] { card->grOpisFond->SetFocus(); },
                                                [] { Key(ui::VK_INSERT); }};
    TypeFundRow(steps, card, "9", "x");
    steps.push_back([&] { ClickTab(card, fpTransfer); });
    steps.push_back([&] {
        ASSERT_EQ(Messages.size(), 1u);
        EXPECT_NE(Messages[0].Text.find("refused"), std::string::npos) << Messages[0].Text;
        EXPECT_EQ(card->PageControl1->ActivePageIndex(), fpOpisi);
        EXPECT_EQ(Fund()->State(), db::dsInsert);
        Fund()->FieldByName("opis_name")->SetAsString(A(u8"Альбомы"));
        ClickTab(card, fpTransfer);
    });
    steps.push_back([&] {
        EXPECT_EQ(card->PageControl1->ActivePageIndex(), fpTransfer);
        EXPECT_FALSE(Fund()->Active());
        Click(card->btnCancel);
    });
    {
        TExpectError refused("refused");
        EXPECT_EQ(Open(2, steps), ui::mrCancel);
    }
    EXPECT_EQ(Sql("SELECT group_concat(opis_num || ':' || opis_name) FROM opisi_fond WHERE source_id = 2"),
              U(u8"1:Письма,2:Дневники,9:Альбомы"));
}

// A fund inventory row that cannot be saved while another program keeps the file busy past every
// wait is told in words and stays on the open card, to be saved once the file is free.
TEST_F(FundCardTest, ARowRefusedByABusyFileStaysOnTheCard) {
    TFundCardForm* card = CardOf(2);
    std::optional<TLockHolder> lock;
    std::vector<std::function<void()>> steps = {[&] { ClickTab(card, fpOpisi); }, [&] { card->grOpisFond->SetFocus(); },
                                                [] { Key(ui::VK_INSERT); }};
    TypeFundRow(steps, card, "9", A(u8"Альбомы"));
    steps.push_back([&] {
        lock.emplace(TLockHolder::Write);
        ASSERT_TRUE(lock->Held());
        Click(card->btnSave);
    });
    steps.push_back([&] {
        EXPECT_TRUE(card->Visible());
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{U(u8"База данных занята другой программой, и запись не "
                                                             u8"сохранена. Попробуйте сохранить ее еще раз.")});
        EXPECT_EQ(Fund()->State(), db::dsInsert);
        EXPECT_EQ(Fund()->FieldByName("opis_name")->AsString(), A(u8"Альбомы"));
        EXPECT_TRUE(lock->Release());
        Click(card->btnSave);
    });
    {
        TExpectError busy(U(u8"База данных занята"));
        EXPECT_EQ(Open(2, steps), ui::mrOk);
    }
    EXPECT_EQ(Sql("SELECT group_concat(opis_num || ':' || opis_name) FROM opisi_fond WHERE source_id = 2"),
              U(u8"1:Письма,2:Дневники,9:Альбомы"));
}

// An inventory added from a card is of the card's kind, without a source, in the inventory card,
// and the fund inventories stay as they were behind it; a transfer added from a card is one of
// undescribed documents without a source.
TEST_F(FundCardTest, InventoriesAndTransfersAddedFromACard) {
    for (const auto& [kind, id, fund] : {std::tuple{2, 2, "1,2"}, std::tuple{3, 3, "3"}}) {
        SCOPED_TRACE(kind);
        TFundCardForm* card = CardOf(kind);
        const int opisi = std::stoi(Sql("SELECT count(*) FROM opisi"));
        const int transfers = std::stoi(Sql("SELECT count(*) FROM transfer"));
        int current = 0;
        const int open = Open(id, {[&] { ClickTab(card, fpOpisi); },
                                   [&] {
                                       EXPECT_EQ(Ids(Fund()), fund);
                                       Fund()->Last();
                                       current = Fund()->FieldByName("id")->AsInteger();
                                       Click(card->btnAdd);
                                   },
                                   [&] {
                                       EXPECT_TRUE(OpisForm->Visible());
                                       VUdeVizov* q = DBMod->zOpisi.get();
                                       EXPECT_EQ(q->State(), db::dsInsert);
                                       EXPECT_EQ(q->FieldByName("kind_id")->AsInteger(), kind == 2 ? 10 : 11);
                                       EXPECT_TRUE(q->FieldByName("source_id")->IsNull());
                                       EXPECT_TRUE(Fund()->Active());
                                       EXPECT_EQ(Fund()->State(), db::dsBrowse);
                                       Click(OpisForm->btnCancel);
                                   },
                                   [&] {
                                       EXPECT_TRUE(Fund()->Active());
                                       EXPECT_EQ(Fund()->State(), db::dsBrowse);
                                       EXPECT_EQ(Fund()->FieldByName("id")->AsInteger(), current)
                                           << "the row it was on";
                                       EXPECT_EQ(Ids(Fund()), fund);
                                       ClickTab(card, fpTransfer);
                                   },
                                   [&] {
                                       EXPECT_FALSE(Fund()->Active());
                                       EXPECT_TRUE(DBMod->zTransfer->Active());
                                       Click(card->btnAddTransfer);
                                   },
                                   [&] {
                                       EXPECT_TRUE(TransferUndescribedForm->Visible());
                                       VUdeVizov* q = DBMod->zTransfer.get();
                                       EXPECT_EQ(q->State(), db::dsInsert);
                                       EXPECT_EQ(q->FieldByName("is_described")->AsInteger(), 0);
                                       EXPECT_EQ(q->FieldByName("source_id")->AsInteger(), 0);
                                       Click(TransferUndescribedForm->btnCancel);
                                   },
                                   [&] { Click(card->btnCancel); }});
        EXPECT_EQ(open, ui::mrCancel);
        EXPECT_EQ(std::stoi(Sql("SELECT count(*) FROM opisi")), opisi);
        EXPECT_EQ(std::stoi(Sql("SELECT count(*) FROM transfer")), transfers);
    }
}

// Another source chosen for an inventory worked over a source's card is the inventory's alone: the
// card behind keeps its own fund inventories while the inventory card shows and after it closes,
// also once its inventories page is read again.
TEST_F(FundCardTest, AnotherSourceChosenForAnInventoryLeavesTheCardsFundInventories) {
    for (const auto& [kind, id, fund, other, otherId] :
         {std::tuple{2, 2, "1,2", u8"Петров", 3}, std::tuple{3, 3, "3", u8"Собрание", 2}}) {
        SCOPED_TRACE(kind);
        TFundCardForm* card = CardOf(kind);
        const int open = Open(id, {[&] { ClickTab(card, fpOpisi); },
                                   [&] {
                                       ASSERT_EQ(Ids(Fund()), fund);
                                       Click(card->btnAdd);
                                   },
                                   [&] {
                                       ASSERT_TRUE(OpisForm->Visible());
                                       OpisForm->cbSource->SetFocus();
                                       Type(A(other));
                                   },
                                   [] { Key(ui::VK_TAB); },
                                   [&] {
                                       EXPECT_EQ(OpisForm->FSourceId, otherId);
                                       EXPECT_EQ(Ids(Fund()), fund) << "behind the inventory card";
                                       Click(OpisForm->btnCancel);
                                   },
                                   [&] {
                                       EXPECT_EQ(Ids(Fund()), fund) << "the inventory card closed";
                                       ClickTab(card, fpTransfer);
                                   },
                                   [&] { ClickTab(card, fpOpisi); },
                                   [&] {
                                       EXPECT_EQ(Ids(Fund()), fund) << "the page read again";
                                       Click(card->btnCancel);
                                   }});
        EXPECT_EQ(open, ui::mrCancel);
    }
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{});
}

// A double click opens the card of the row: an inventory in the inventory card, a transfer in the
// card of its kind. Deleting asks first.
TEST_F(FundCardTest, RowsOpenInTheirCardsAndDeleteAsksFirst) {
    TFundCardForm* card = CardOf(2);
    auto dblClick = [](grid::TDBGridEh* Grid, int Record) {
        const ui::TRect r = Grid->SingleCellRect(Grid->DataToGridCol(1), Grid->TitleRowCount() + Record);
        const ui::TPoint p = Grid->ClientToScreen(ui::Point((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
        ui::ResetDoubleClick();
        ui::MouseInput(ui::WM_LBUTTONDOWN, p);
        ui::MouseInput(ui::WM_LBUTTONUP, p);
        ui::MouseInput(ui::WM_LBUTTONDBLCLK, p);
        ui::MouseInput(ui::WM_LBUTTONUP, p);
    };
    Answers = {ui::IDNO, ui::IDYES};
    Open(2, {[&] { ClickTab(card, fpOpisi); },
             [&] {
                 EXPECT_EQ(Ids(DBMod->zOpisi.get()), "2");
                 dblClick(card->grOpisi, 0);
             },
             [&] {
                 EXPECT_TRUE(OpisForm->Visible());
                 EXPECT_EQ(DBMod->zOpisi->FieldByName("id")->AsInteger(), 2);
                 Click(OpisForm->btnCancel);
             },
             [&] { ClickTab(card, fpTransfer); },
             [&] {
                 EXPECT_EQ(Ids(DBMod->zTransfer.get()), "1,2");
                 dblClick(card->grTransfer, 0);
             },
             [&] {
                 EXPECT_TRUE(TransferUndescribedForm->Visible());
                 Click(TransferUndescribedForm->btnCancel);
             },
             [&] { dblClick(card->grTransfer, 1); },
             [&] {
                 EXPECT_TRUE(TransferForm->Visible()) << "a transfer of described documents";
                 EXPECT_FALSE(TransferForm->btnSelect->Visible());
                 Click(TransferForm->btnCancel);
             },
             [&] {
                 DBMod->zTransfer->First();
                 Click(card->btnDelTransfer);
             },
             [&] { Click(card->btnDelTransfer); }, [&] { Click(card->btnCancel); }});
    EXPECT_EQ(Sql("SELECT group_concat(id) FROM transfer"), "2");
    ASSERT_EQ(Messages.size(), 2u);
    for (const auto& m : Messages) {
        EXPECT_EQ(m.Text, U(u8"Действительно удалить запись?"));
        EXPECT_EQ(m.Caption, U(u8"Внимание! Удаление записи"));
        EXPECT_EQ(m.Flags, ui::MB_YESNO | ui::MB_ICONWARNING);
    }
}

// The rubric chosen in the picker reaches the card with its parent's code and is saved by its id;
// the card shown again reads only the rubric's own code and name.
TEST_F(FundCardTest, RubricChosenInThePicker) {
    TFundCardForm* card = CardOf(2);
    EXPECT_EQ(Open(2, {[&] {
                           EXPECT_EQ(card->edRubric->Text(), "");
                           Click(card->edRubric->ButtonControls()[1].EditButtonControl);
                       },
                       [&] {
                           ui::TTreeView* tv = BranchSelectionForm->tvBranches;
                           EXPECT_TRUE(BranchSelectionForm->Visible());
                           ui::TTreeNode* industry = Roots(tv)[1];
                           industry->Expand();
                           tv->SetSelected(industry->Item(0));
                           Click(BranchSelectionForm->btnOk);
                       },
                       [&] {
                           EXPECT_EQ(rtl::AnsiToUTF8(card->edRubric->Text()), U(u8"02.01. Машиностроение"));
                           EXPECT_EQ(Sources()->State(), db::dsEdit);
                           Click(card->btnSave);
                       }}),
              ui::mrOk);
    EXPECT_EQ(Sql("SELECT rubric_id FROM sources WHERE id = 2"), "3");
    // Chosen again and given up: the card keeps its rubric.
    Open(2, {[&] {
                 EXPECT_EQ(rtl::AnsiToUTF8(card->edRubric->Text()), U(u8"01. Машиностроение"));
                 Click(card->edRubric->ButtonControls()[1].EditButtonControl);
             },
             [&] { Click(BranchSelectionForm->btnCancel); },
             [&] {
                 EXPECT_EQ(rtl::AnsiToUTF8(card->edRubric->Text()), U(u8"01. Машиностроение"));
                 EXPECT_EQ(Sources()->State(), db::dsBrowse);
                 Click(card->btnCancel);
             }});
}

// A save refused over another program's change shows the source as stored, its rubric too,
// although the rubric's edit is bound to no field.
TEST_F(FundCardTest, ARefusedSaveShowsTheStoredRubric) {
    for (const int kind : {2, 3}) {
        SCOPED_TRACE(kind);
        TFundCardForm* card = CardOf(kind);
        Messages.clear();
        Open(kind, {[&] {
                        EXPECT_EQ(card->edRubric->Text(), "");
                        TypeInto(card, "edName", A(u8"Моё"));
                        const std::string change =
                            U(u8"UPDATE sources SET source_name = 'Чужое', rubric_id = 3 WHERE id = ") +
                            std::to_string(kind);
                        Raw(reinterpret_cast<const char8_t*>(change.c_str()));
                        Click(card->btnSave);
                    },
                    [&] {
                        ASSERT_EQ(Messages.size(), 1u);
                        EXPECT_EQ(Messages[0].Caption, U(u8"Запись изменена"));
                        EXPECT_EQ(rtl::AnsiToUTF8(card->edName->Text()), U(u8"Чужое"));
                        EXPECT_EQ(rtl::AnsiToUTF8(card->edRubric->Text()), U(u8"01. Машиностроение"));
                        Click(card->btnCancel);
                    }});
    }
}

// The contract date and the storage are two values: each survives a save and a reload, and
// changing one leaves the other.
TEST_F(FundCardTest, ContractDateAndStorageStayApart) {
    TFundCardForm* card = CardOf(3);
    auto* person = PersonForm;
    const rtl::TDateTime date = rtl::EncodeDate(2020, 2, 1);
    EXPECT_EQ(Open(3, {[&] {
                           TypeInto(card, "edCode", "12");
                           person->edContractDate->SetValue(rtl::Variant(date));
                       },
                       [&] { ClickTab(card, fpExtra); }, [&] { Click(card->btnSave); }}),
              ui::mrOk);
    EXPECT_EQ(Sql("SELECT code || '/' || date(contract_date) || '/' || storage FROM sources WHERE id = 3"),
              U(u8"12/2020-02-01/Шкаф 1"));
    EXPECT_EQ(Open(3, {[&] {
                           EXPECT_EQ(person->edContractDate->Value().AsDateTime(), date);
                           ClickTab(card, fpExtra);
                       },
                       [&] {
                           EXPECT_EQ(rtl::AnsiToUTF8(person->edStorage->Text()), U(u8"Шкаф 1"));
                           TypeInto(card, "edStorage", A(u8"Шкаф 4"));
                       },
                       [&] { Click(card->btnSave); }}),
              ui::mrOk);
    EXPECT_EQ(Sql("SELECT code || '/' || date(contract_date) || '/' || storage FROM sources WHERE id = 3"),
              U(u8"12/2020-02-01/Шкаф 4"));
}

// A database made by the install script before the contract date had its column: start-up adds
// the column at the end of sources and changes nothing else, and the card then keeps the date.
class ContractDateUpgradeTest : public ProgramFixture {
public:
    void SetUp() override {
        ProgramFixture::SetUp();
        std::ifstream in(VELMORAT_INSTALL_DB_SQL);
        std::stringstream text;
        text << in.rdbuf();
        std::string script = text.str();
        for (const std::string added : {",\n  contract_date DATE", ",\n  rework_date DATE"}) {
            const size_t at = script.find(added);
            ASSERT_NE(at, std::string::npos) << added;
            script.erase(at, added.size());
        }
        std::ofstream(Dir / "old_install_db.sql") << script;
        rtl::TOwnedPtr<components::TUniConnection> c(rtl::Create<components::TUniConnection>(nullptr));
        c->SetLoginPrompt(false);
        sqlite::RegisterSQLiteUniProvider();
        c->SetProviderName("SQLite");
        c->SetDatabase((Dir / "velmorat.sdb").string());
        c->SpecificOptions()->Add("SQLite.ForceCreateDatabase=True");
        rtl::TOwnedPtr<components::TUniDump> dump(rtl::Create<components::TUniDump>(nullptr));
        dump->SetConnection(c.get());
        dump->RestoreFromFile((Dir / "old_install_db.sql").string());
        c->Disconnect();
        Raw(u8"INSERT INTO sources (id, sourcekind_id, num, source_name, source_fullname, form_recieve, storage, code) "
            "VALUES (1, 3, 1, 'Петров', 'Фонд Петрова', 2, 'Шкаф 1', '5'), (2, 2, 1, 'Собрание', NULL, NULL, NULL, "
            "NULL);");
    }
    std::string Schema(const char* Except) {
        return Sql(std::string("SELECT group_concat(name || ':' || sql, '|') FROM (SELECT * FROM sqlite_master WHERE "
                               "name NOT IN (") +
                   Except + ") ORDER BY name)");
    }
    static constexpr const char* OldSources =
        "SELECT group_concat(quote(id) || quote(sourcekind_id) || quote(num) || quote(source_name) || quote(storage) "
        "|| "
        "quote(code) || quote(note), '|') FROM sources";
};

TEST_F(ContractDateUpgradeTest, StartUpAddsTheColumnAndKeepsTheRest) {
    const std::string others = Schema("'sources', 'nomenclature'"), rows = Sql(OldSources);
    ASSERT_EQ(Sql("SELECT count(*) FROM pragma_table_info('sources') WHERE name = 'contract_date'"), "0");
    Start();
    ASSERT_TRUE(DBMod->zServer->Connected());
    std::string expected;
    for (const auto& table : ExpectedSchema())
        if (std::string(table.table) == "sources")
            for (const auto& column : table.columns)
                expected += (expected.empty() ? "" : ",") + std::string(column.name);
    EXPECT_EQ(Sql("SELECT group_concat(name) FROM pragma_table_info('sources')"), expected);
    EXPECT_EQ(Sql("SELECT type FROM pragma_table_info('sources') WHERE name = 'contract_date'"), "DATE");
    EXPECT_EQ(Schema("'sources', 'nomenclature'"), others);
    EXPECT_EQ(Sql(OldSources), rows);
    EXPECT_EQ(Sql("SELECT count(*) FROM sources WHERE contract_date IS NOT NULL"), "0");

    // The card of the old row keeps its date in the new column, the storage as it was.
    DBMod->zSources->Open();
    ASSERT_TRUE(DBMod->zSources->Locate(u"id", rtl::Variant(1), {}));
    Step([] { PersonForm->edContractDate->SetValue(rtl::Variant(rtl::EncodeDate(2019, 5, 6))); });
    Step([] {
        ui::TControl* save = PersonForm->btnSave;
        const ui::TPoint p = save->ClientToScreen(ui::Point(5, 5));
        ui::ResetDoubleClick();
        ui::MouseInput(ui::WM_LBUTTONDOWN, p);
        ui::MouseInput(ui::WM_LBUTTONUP, p);
    });
    EXPECT_EQ(OpenFundSource(), ui::mrOk);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{});
    EXPECT_EQ(Sql("SELECT date(contract_date) || '/' || storage || '/' || code FROM sources WHERE id = 1"),
              U(u8"2019-05-06/Шкаф 1/5"));
}

}  // namespace
}  // namespace apptest
