// The transfer cards on the transfer fixture's database: a new described transfer links the
// inventories picked for its source, all or none, and drops them when the source changes; the
// undescribed card's required checks; every way of closing either card; the card a row opens in.

#include "transfer_fixture.h"
#include "controls/grid/DBLookupEh.h"
#include "controls/editors/DBCtrlsEh_Editors.h"

namespace apptest {
namespace {

// Prefix of the required-fields message; RequiredChecks appends the missing labels to it, joined
// by ", " in the card's order.
const std::string Missing = U(u8"Заполните, пожалуйста, следующие поля: ");

// Helpers over the transfer fixture: each test builds a list of steps, and Add or Open runs them
// one by one while a card is shown modally, then returns the card's modal result.
class TransferCardTest : public TransferFixture {
public:
    TTransferForm* Card() { return TransferForm; }
    TTransferUndescribedForm* Undescribed() { return TransferUndescribedForm; }
    // Both the described and the undescribed card edit the current row of this one query, so field
    // values are set and read through it.
    VUdeVizov* Q() { return DBMod->zTransfer.get(); }
    // Ids of the inventories the described card now lists; an empty string when nothing is picked.
    std::string Shown() { return Ids(Card()->zOpTransfer.get()); }
    std::string Sum() { return Card()->edSum->Text(); }

    // "Выбрать описи", Ctrl+click on the picker's rows (from 0), "Готово".
    void Pick(std::vector<std::function<void()>>& Steps, const std::vector<int>& Rows) {
        // Each click is its own step, so the picker is showing before the rows are clicked; true
        // makes the clicks Ctrl+clicks, adding to the selection. With no rows, the steps open the
        // picker and press "Готово" with nothing picked.
        Steps.push_back([this] { Click(Card()->btnSelect); });
        for (int row : Rows) Steps.push_back([this, row] { ClickRow(OpisSelectForm->grOpisi, row, true); });
        Steps.push_back([] { Click(OpisSelectForm->btnOk); });
    }
    // A new transfer added in its card, with the steps run while the card is shown.
    int Add(bool Described, std::vector<std::function<void()>> Steps) {
        // Captured by reference because Drive calls the lambda to show the card and runs Steps
        // while it is shown. Source 0 means the caller gives no source, unlike the 1 passed in
        // SelectEnabledForASourceGivenByTheCaller.
        int result = 0;
        Drive([&] { result = AddTransfer(0, Described); }, std::move(Steps));
        return result;
    }
    int Open(std::vector<std::function<void()>> Steps) {
        int result = 0;
        Drive([&] { result = OpenTransfer(); }, std::move(Steps));
        return result;
    }
    // opis:transfer pairs in sorted order; group_concat over no rows gives SQL NULL, which the
    // tests expect Sql to return as "NULL".
    std::string Links() {
        return Sql(
            "SELECT group_concat(opis_id || ':' || transfer_id) FROM "
            "(SELECT * FROM opis_transfered ORDER BY opis_id, transfer_id)");
    }
    // Inventory 5 is already flagged in the fixture's data, so every expected result includes it.
    std::string Flagged() {
        return Sql("SELECT group_concat(id) FROM (SELECT id FROM opisi WHERE transfered = 1 ORDER BY id)");
    }
    int Transfers() { return std::stoi(Sql("SELECT count(*) FROM transfer")); }
    std::string LastTransfer() { return Sql("SELECT max(id) FROM transfer"); }
    // What the undescribed card requires, on the row it shows.
    void FillUndescribed() {
        Q()->FieldByName("source_id")->SetAsInteger(1);
        Q()->FieldByName("act_date")->SetAsDateTime(TodayDate);
        Q()->FieldByName("act_num")->SetAsString("12");
        Q()->FieldByName("units_count")->SetAsInteger(5);
        Q()->FieldByName("docs_count")->SetAsInteger(40);
    }
};

// Two inventories picked and saved: two links, two flags; the transfer re-opened shows exactly
// those, and the picker then offers only the third.
TEST_F(TransferCardTest, SavedTransferLinksItsPicks) {
    // The first step runs with the new card shown and no source yet, so picking must be disabled
    // until a source is set.
    std::vector<std::function<void()>> steps = {[this] {
        EXPECT_TRUE(Card()->btnSelect->Visible());
        EXPECT_FALSE(Card()->btnSelect->Enabled()) << "no source shown";
        EXPECT_EQ(Shown(), "");
        EXPECT_EQ(Sum(), "");
        Card()->cbSource->SetKeyValue(rtl::Variant(1));
        EXPECT_TRUE(Card()->btnSelect->Enabled());
    }};
    // The picker offers source 1's unflagged inventories, so rows 0 and 1 are inventories 1 and 3,
    // whose files add up to 17.
    Pick(steps, {0, 1});
    steps.push_back([this] {
        EXPECT_EQ(Shown(), "1,3");
        EXPECT_EQ(Sum(), "17");
        Click(Card()->btnSave);
    });
    EXPECT_EQ(Add(true, steps), ui::mrOk);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{});
    const std::string t = LastTransfer();
    EXPECT_EQ(Sql("SELECT is_described || '/' || source_id FROM transfer WHERE id = " + t), "1/1");
    EXPECT_EQ(Links(), "1:" + t + ",3:" + t);
    // 1 and 3 from this save, 5 from the fixture.
    EXPECT_EQ(Flagged(), "1,3,5");

    // Moves the query to the saved transfer so that Open shows it, as a saved row rather than a
    // new one.
    Locate(std::stoi(t));
    Open({[this] {
        EXPECT_TRUE(Card()->Visible());
        EXPECT_FALSE(Card()->btnSelect->Visible()) << "a saved transfer keeps its inventories";
        EXPECT_EQ(Shown(), "1,3");
        EXPECT_EQ(Sum(), "17");
        Click(Card()->btnSave);
    }});
    EXPECT_EQ(Links(), "1:" + t + ",3:" + t) << "saving it again links nothing again";

    // With 1 and 3 now flagged and 5 flagged from the start, inventory 4 is the only one of source
    // 1 left to offer.
    OpisSelectForm->FSourceId = 1;
    RunModal(OpisSelectForm, {[this] {
                 EXPECT_EQ(Ids(OpisSelectForm->zOpSelect.get()), "4");
                 Click(OpisSelectForm->btnOk);
             }});
}

// A transfer added with its source shows the button enabled at once.
TEST_F(TransferCardTest, SelectEnabledForASourceGivenByTheCaller) {
    Drive([] { AddTransfer(1, true); }, {[this] {
              EXPECT_TRUE(Card()->btnSelect->Visible());
              EXPECT_TRUE(Card()->btnSelect->Enabled());
              Click(Card()->btnCancel);
          }});
}

// A failure at the second link leaves no transfer, no link and no flag, and the card open with its
// new row and its picks; the next save writes the transfer and each link once.
TEST_F(TransferCardTest, FailedLinkWritesNothing) {
    // The trigger lets the first link of a transfer through and aborts the second, so the failure
    // happens midway through the links; the refuse table switches it off later in the test.
    Raw(u8"CREATE TABLE refuse (on_ INTEGER); INSERT INTO refuse VALUES (1);"
        "CREATE TRIGGER second_link BEFORE INSERT ON opis_transfered WHEN (SELECT on_ FROM refuse) = 1 AND "
        "EXISTS (SELECT 1 FROM opis_transfered WHERE transfer_id = NEW.transfer_id) "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    const int before = Transfers();
    std::vector<std::function<void()>> steps = {[this] { Card()->cbSource->SetKeyValue(rtl::Variant(1)); }};
    // Rows 0 and 2 of the picker are inventories 1 and 4.
    Pick(steps, {0, 2});
    steps.push_back([this] { Click(Card()->btnSave); });
    steps.push_back([this, before] {
        EXPECT_TRUE(Card()->Visible());
        // The single message carries the database's abort text.
        ASSERT_EQ(Messages.size(), 1u);
        EXPECT_NE(Messages[0].Text.find("refused"), std::string::npos) << Messages[0].Text;
        EXPECT_EQ(Links(), "NULL");
        EXPECT_EQ(Flagged(), "5");
        EXPECT_EQ(Shown(), "1,4") << "the picks stay";
        EXPECT_EQ(Transfers(), before) << "nor is the transfer itself saved";
        // The row stays in insert state, so the second save posts the transfer anew rather than
        // editing it.
        EXPECT_EQ(Q()->State(), db::dsInsert);
        EXPECT_TRUE(Card()->btnSelect->Visible()) << "a transfer not saved still takes inventories";
        // Refusal off, so the same card's next save goes through.
        Raw(u8"UPDATE refuse SET on_ = 0;");
        Click(Card()->btnSave);
    });
    {
        // Scoped to Add alone, so the expected "refused" error is accepted only while the card
        // runs.
        TExpectError refused("refused");
        EXPECT_EQ(Add(true, steps), ui::mrOk);
    }
    EXPECT_EQ(Transfers(), before + 1);
    const std::string t = LastTransfer();
    EXPECT_EQ(Links(), "1:" + t + ",4:" + t);
    EXPECT_EQ(Flagged(), "1,4,5");
}

// A card saved over another program's change of the same transfer: refused in the program's words,
// the card stays open showing what is stored now, and the other's change stays.
TEST_F(TransferCardTest, ASaveOverAnotherProgramsChangeShowsWhatIsStored) {
    // year_of is set to ThisYear so that the row is in the journal after it is reopened.
    Raw((u8"INSERT INTO transfer (id, num, source_id, is_described, year_of, note) VALUES (20, 1, 1, 1, " +
         std::u8string(reinterpret_cast<const char8_t*>(std::to_string(ThisYear).c_str())) + u8", 'было');")
            .c_str());
    // Reopened so the query sees the row inserted behind its back.
    Q()->Close();
    Q()->Open();
    Locate(20);
    EXPECT_EQ(Open({[this] {
                        // The card's edit, then another writer's change to the same row before
                        // "Сохранить", so the save meets a stored value different from the one the
                        // card read.
                        Q()->Edit();
                        Q()->FieldByName("note")->SetAsString(A(u8"моё"));
                        Raw(u8"UPDATE transfer SET note = 'чужое' WHERE id = 20;");
                        Click(Card()->btnSave);
                    },
                    [this] {
                        EXPECT_TRUE(Card()->Visible());
                        EXPECT_EQ(MessageTexts(),
                                  std::vector<std::string>{
                                      U(u8"Запись изменил другой пользователь после того, как вы ее открыли, и ваши "
                                        u8"изменения не сохранены, чтобы не затереть его. Карточка показывает "
                                        u8"сохраненные сейчас данные; внесите изменения еще раз.")});
                        EXPECT_EQ(Q()->State(), db::dsBrowse);
                        // After the refusal the query holds the stored note, not the card's edit.
                        EXPECT_EQ(Q()->FieldByName("note")->AsString(), A(u8"чужое"));
                        Click(Card()->btnCancel);
                    }}),
              ui::mrCancel);
    // The other program's change is kept; the card's edit is not written.
    EXPECT_EQ(Sql("SELECT note FROM transfer WHERE id = 20"), U(u8"чужое"));
}

// Inventories picked for one source go when the source changes: saved at once, nothing is linked;
// picked again for the new source, only those are.
TEST_F(TransferCardTest, ChangingTheSourceDropsThePicks) {
    // Each pass adds its own transfer, so LastTransfer names that pass's row.
    for (const bool pickAgain : {false, true}) {
        SCOPED_TRACE(pickAgain ? "picked again" : "saved at once");
        std::vector<std::function<void()>> steps = {[this] { Card()->cbSource->SetKeyValue(rtl::Variant(1)); }};
        Pick(steps, {0, 1});
        steps.push_back([this] {
            EXPECT_EQ(Shown(), "1,3");
            // Switching to source 2 must empty the list and the total, yet leave picking enabled
            // for the new source.
            Card()->cbSource->SetKeyValue(rtl::Variant(2));
            EXPECT_EQ(Shown(), "");
            EXPECT_EQ(Sum(), "");
            EXPECT_TRUE(Card()->btnSelect->Enabled());
        });
        // Row 0 of source 2's picker is inventory 7.
        if (pickAgain) Pick(steps, {0});
        steps.push_back([this, pickAgain] {
            EXPECT_EQ(Shown(), pickAgain ? "7" : "");
            Click(Card()->btnSave);
        });
        EXPECT_EQ(Add(true, steps), ui::mrOk);
        const std::string t = LastTransfer();
        EXPECT_EQ(Sql("SELECT source_id FROM transfer WHERE id = " + t), "2");
        EXPECT_EQ(Links(), pickAgain ? "7:" + t : "NULL");
        EXPECT_EQ(Flagged(), pickAgain ? "5,7" : "5");
    }
}

// Leaving the source box with the source it had keeps the picks: tabbed through, and the same
// source chosen again from its list.
TEST_F(TransferCardTest, LeavingTheSourceUnchangedKeepsThePicks) {
    // Two ways of leaving the box with source 1 still chosen: Tab alone, or Alt+Down to open its
    // list, Enter to take the row already chosen, then Tab.
    const std::pair<const char*, std::function<void()>> ways[] = {{"tabbed through", [] { Key(ui::VK_TAB); }},
                                                                  {"chosen again", [] {
                                                                       AltKey(ui::VK_DOWN);
                                                                       Key(ui::VK_RETURN);
                                                                       Key(ui::VK_TAB);
                                                                   }}};
    for (const auto& [name, leave] : ways) {
        SCOPED_TRACE(name);
        std::vector<std::function<void()>> steps = {[this] { Card()->cbSource->SetKeyValue(rtl::Variant(1)); }};
        Pick(steps, {0, 1});
        steps.push_back([this] {
            ASSERT_EQ(Shown(), "1,3");
            Card()->cbSource->SetFocus();
        });
        steps.push_back(leave);
        steps.push_back([this] {
            EXPECT_FALSE(Card()->cbSource->Focused());
            EXPECT_EQ(Card()->cbSource->KeyValue().AsInteger(), 1);
            EXPECT_EQ(Shown(), "1,3");
            EXPECT_EQ(Sum(), "17");
            Click(Card()->btnSave);
        });
        EXPECT_EQ(Add(true, steps), ui::mrOk);
        const std::string t = LastTransfer();
        EXPECT_EQ(Sql("SELECT group_concat(opis_id) FROM opis_transfered WHERE transfer_id = " + t), "1,3");
        // Undoes this pass's links and flags, so the next pass's picker again offers 1 and 3 as
        // rows 0 and 1.
        Raw(u8"DELETE FROM opis_transfered; UPDATE opisi SET transfered = 0 WHERE id IN (1, 3);");
    }
}

// The undescribed card names what is missing in order; the described card requires nothing.
TEST_F(TransferCardTest, RequiredChecks) {
    // Labels is the expected tail of the message; a null means the case must save.
    struct Case {
        const char* Name;
        bool Described;
        std::function<void(VUdeVizov*)> Change;
        const char8_t* Labels;  // nullptr: saved
    } cases[] = {
        {"undescribed, complete", false, [](VUdeVizov*) {}, nullptr},
        {"undescribed, bare", false,
         [](VUdeVizov* q) {
             for (const char* f : {"source_id", "act_date", "act_num", "units_count", "docs_count"})
                 q->FieldByName(f)->Clear();
         },
         u8"Источник, Дата акта, Номер акта, Количество ед. хр., Кол-во документов"},
        {"undescribed, no act number", false, [](VUdeVizov* q) { q->FieldByName("act_num")->SetAsString(""); },
         u8"Номер акта"},
        {"undescribed, no source nor documents", false,
         [](VUdeVizov* q) {
             // A source of 0 is reported as missing just as an empty one is.
             q->FieldByName("source_id")->SetAsInteger(0);
             q->FieldByName("docs_count")->Clear();
         },
         u8"Источник, Кол-во документов"},
        {"described, bare", true,
         [](VUdeVizov* q) {
             for (const char* f : {"source_id", "act_date", "act_num", "units_count", "docs_count"})
                 q->FieldByName(f)->Clear();
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Messages.clear();
        const int before = Transfers();
        // Both cards share the TCardForm base, which gives btnSave and btnCancel.
        TCardForm* card = c.Described ? static_cast<TCardForm*>(Card()) : Undescribed();
        // Capturing by reference holds because Add runs every step before this iteration ends.
        std::vector<std::function<void()>> steps = {[&] {
            FillUndescribed();
            c.Change(Q());
            Click(card->btnSave);
        }};
        // A failed check keeps the card open, so a second step cancels it and Add returns
        // mrCancel.
        if (c.Labels) steps.push_back([&] { Click(card->btnCancel); });
        EXPECT_EQ(Add(c.Described, steps), c.Labels ? ui::mrCancel : ui::mrOk);
        if (c.Labels) {
            ASSERT_EQ(Messages.size(), 1u);
            EXPECT_EQ(Messages[0].Text, Missing + U(c.Labels));
            EXPECT_EQ(Messages[0].Caption, U(u8"Не заполнены обязательные поля"));
            // The 0xF0 mask keeps only the icon bits of the message-box flags.
            EXPECT_EQ(Messages[0].Flags & 0xF0, ui::MB_ICONINFORMATION);
            EXPECT_EQ(Transfers(), before);
        } else {
            EXPECT_EQ(MessageTexts(), std::vector<std::string>{});
            EXPECT_EQ(Transfers(), before + 1);
            EXPECT_EQ(Sql("SELECT is_described FROM transfer WHERE id = " + LastTransfer()), c.Described ? "1" : "0");
        }
    }
    // Every described case here saved without picks, so no link exists.
    EXPECT_EQ(Links(), "NULL") << "a described transfer saved without picks links nothing";
}

// Only "Сохранить" saves; every other way out of either card cancels the row and links nothing; a
// post that fails keeps the card open with its edits and writes no link.
TEST_F(TransferCardTest, ClosingRule) {
    // Starts with the refusal off; only "a post that fails" turns it on.
    Raw(u8"CREATE TABLE refuse (on_ INTEGER); INSERT INTO refuse VALUES (0);"
        "CREATE TRIGGER no_insert BEFORE INSERT ON transfer WHEN (SELECT on_ FROM refuse) = 1 "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    // Result is the modal result expected, Added the number of transfers the way must add.
    struct Way {
        const char* Name;
        std::function<void(TCardForm*, std::vector<std::function<void()>>&)> Steps;
        int Result;
        int Added;
    };
    const Way ways[] = {
        {"Сохранить", [](TCardForm* c, auto& s) { s.push_back([c] { Click(c->btnSave); }); }, ui::mrOk, 1},
        {"Закрыть", [](TCardForm* c, auto& s) { s.push_back([c] { Click(c->btnCancel); }); }, ui::mrCancel, 0},
        {"Esc", [](TCardForm*, auto& s) { s.push_back([] { Key(ui::VK_ESCAPE); }); }, ui::mrCancel, 0},
        {"close box", [](TCardForm* c, auto& s) { s.push_back([c] { ui::PostMessage(c->Handle(), ui::WM_CLOSE); }); },
         ui::mrCancel, 0},
        {"a post that fails",
         [this](TCardForm* c, auto& s) {
             s.push_back([this, c] {
                 Raw(u8"UPDATE refuse SET on_ = 1;");
                 Click(c->btnSave);
             });
             s.push_back([this, c] {
                 EXPECT_TRUE(c->Visible()) << "the card stays open";
                 EXPECT_EQ(Q()->State(), db::dsInsert) << "with its edits";
                 EXPECT_EQ(Q()->FieldByName("docs_count")->AsInteger(), 40);
                 EXPECT_EQ(Messages.size(), 1u);
                 Raw(u8"UPDATE refuse SET on_ = 0;");
                 Click(c->btnCancel);
             });
         },
         ui::mrCancel, 0},
    };
    // Every way is tried on both cards, with each card's own steps.
    for (const bool described : {true, false}) {
        TCardForm* card = described ? static_cast<TCardForm*>(Card()) : Undescribed();
        for (const Way& w : ways) {
            SCOPED_TRACE(std::string(described ? "described, " : "undescribed, ") + w.Name);
            Messages.clear();
            const int before = Transfers();
            // The described card also picks row 0, inventory 1, so a save there gives the link
            // "1:" plus the new id.
            std::vector<std::function<void()>> steps = {[this] { FillUndescribed(); }};
            if (described) Pick(steps, {0});
            w.Steps(card, steps);
            // Only the failing way expects an error; the reset ends that expectation before the
            // checks that follow.
            std::optional<TExpectError> refused;
            if (std::string_view(w.Name) == "a post that fails") refused.emplace("refused");
            EXPECT_EQ(Add(described, steps), w.Result);
            refused.reset();
            EXPECT_EQ(Q()->State(), db::dsBrowse);
            EXPECT_EQ(Transfers(), before + w.Added);
            EXPECT_EQ(Links(), described && w.Added ? "1:" + LastTransfer() : "NULL");
            // The next new row starts clean: appending posts nothing left behind.
            DBMod->NewTransfer(0, true);
            Q()->Cancel();
            EXPECT_EQ(Transfers(), before + w.Added);
            // The one inventory linked is offered no more.
            Raw(u8"DELETE FROM opis_transfered; UPDATE opisi SET transfered = 0 WHERE id <> 5;");
        }
    }
}

// A row opens in the card its is_described names; a saved described transfer without links shows
// none and offers no picking. An act number is text ("15/2"), which every card shows as it is.
TEST_F(TransferCardTest, RowOpensInTheCardOfItsKind) {
    // Row 3 has is_described NULL and opens in the undescribed card; act numbers are text,
    // including one with a slash and one empty.
    Raw(u8"INSERT INTO transfer (id, num, source_id, is_described, act_num) VALUES (1, 1, 1, 1, 'б/н'), "
        "(2, 2, 1, 0, '15/2'), (3, 3, 1, NULL, '');");
    // Rows get the current year so the journal's year filter shows them after reopening.
    Raw(reinterpret_cast<const char8_t*>(("UPDATE transfer SET year_of = " + std::to_string(ThisYear)).c_str()));
    Q()->Close();
    Q()->Open();
    for (const auto& [id, described] : std::vector<std::pair<int, bool>>{{1, true}, {2, false}, {3, false}}) {
        SCOPED_TRACE(id);
        Locate(id);
        TCardForm* card = described ? static_cast<TCardForm*>(Card()) : Undescribed();
        Open({[this, card, described] {
            EXPECT_TRUE(card->Visible());
            // The act-number editor is found by name on either card, and its text must match the
            // stored text as it is.
            EXPECT_EQ(dynamic_cast<editors::TCustomDBEditEh*>(Named(card, "edActNum"))->Text(),
                      Q()->FieldByName("act_num")->AsString());
            if (described) {
                EXPECT_FALSE(Card()->btnSelect->Visible());
                EXPECT_EQ(Shown(), "");
                EXPECT_EQ(Sum(), "");
            }
            Click(card->btnCancel);
        }});
    }
    // With the query closed there is no current row, so OpenTransfer returns mrNone without
    // showing a card.
    Q()->Close();
    EXPECT_EQ(OpenTransfer(), ui::mrNone) << "no row, no card";
}

// The combos' texts against the codes stored.
TEST_F(TransferCardTest, CombosMapTextsToKeys) {
    EXPECT_EQ(Card()->cbKind->Items()->Count(), 11);
    EXPECT_EQ(Card()->cbKind->DropDownBox()->Rows, 11);
    EXPECT_EQ(Card()->cbPlan->Items()->Count(), 16);
    const std::pair<const char8_t*, int> kinds[] = {{u8"постоянного хранения", 1},
                                                    {u8"кино-", 2},
                                                    {u8"НТД", 6},
                                                    {u8"документы личного происхождения", 10},
                                                    {u8"ПМХ", 11}};
    // Quarters are stored as 101 to 104 and months as 1 to 12; month texts start with two spaces.
    // Four quarters and twelve months make the 16 items.
    const std::pair<const char8_t*, int> plans[] = {
        {u8"1 квартал", 101}, {u8"  январь", 1}, {u8"  июнь", 6}, {u8"4 квартал", 104}, {u8"  декабрь", 12}};
    // A new row to write the codes into; the Cancel at the end discards it.
    DBMod->NewTransfer(0, true);
    for (const auto& [combo, field, items] :
         {std::tuple{Card()->cbKind, "kind_id", std::vector(std::begin(kinds), std::end(kinds))},
          std::tuple{Card()->cbPlan, "plan", std::vector(std::begin(plans), std::end(plans))}}) {
        for (const auto& [text, key] : items) {
            SCOPED_TRACE(U(text));
            // Each pair is checked both ways: setting the code shows the text, and choosing the
            // text stores the code.
            Q()->FieldByName(field)->SetAsInteger(key);
            EXPECT_EQ(combo->Text(), A(text));
            Q()->FieldByName(field)->Clear();
            combo->SetItemIndex(combo->Items()->IndexOf(A(text)));
            EXPECT_EQ(Q()->FieldByName(field)->AsInteger(), key);
        }
    }
    Q()->Cancel();
}

}  // namespace
}  // namespace apptest
