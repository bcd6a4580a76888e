// The sources journal as a department head and as a curator sees it: the name search as typed, the
// curator and ownership filters kept through tabs and visits, the context menu per tab and the
// source's delete with its own warning; a curator's own sources only and nothing to delete.

#include <algorithm>

#include "app/cards/CollectionFormUnit.h"
#include "app/cards/FundCardForm.h"
#include "app/cards/OrgFormUnit.h"
#include "app/cards/PersonFormUnit.h"
#include "app/cards/ListChangesFormUnit.h"
#include "journals_fixture.h"

namespace apptest {
namespace {

class SourceListFrameTest : public JournalsFixture {
public:
    void SetUp() override {
        JournalsFixture::SetUp();
        Frame = MainForm->SourceListFrame1;
    }
    void TearDown() override {
        ui::TPopupMenu::SetPresenter(nullptr);
        JournalsFixture::TearDown();
    }
    // The grid's context menu opened with the right button: the captions of the items it shows;
    // Choose (if any) is then picked.
    std::vector<std::string> Menu(ui::TMenuItem* Choose = nullptr) {
        std::vector<std::string> shown;
        ui::TPopupMenu::SetPresenter([&](ui::TPopupMenu* M, ui::TPoint) {
            for (int i = 0; i < M->Items()->Count(); ++i)
                if (M->Items()->Items(i)->Visible()) shown.push_back(rtl::AnsiToUTF8(M->Items()->Items(i)->Caption()));
            return Choose;
        });
        const ui::TRect r = Frame->grSources->SingleCellRect(2, 1);
        Click(Frame->grSources, ui::Point((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2), true);
        ui::TPopupMenu::SetPresenter(nullptr);
        return shown;
    }
    void CtrlKey(uint16_t Key) {
        ui::KeyInput(ui::VK_CONTROL, true);
        ui::KeyPressInput(Key);
        Pump();
        ui::KeyInput(ui::VK_CONTROL, false);
        Pump();
    }
    TSourceListFrame* Frame = nullptr;
};

TEST_F(SourceListFrameTest, NameSearchAsTyped) {
    ASSERT_TRUE(Frame->Visible());
    const std::string placeholder = U(u8"Поиск по названию ...");
    EXPECT_EQ(rtl::AnsiToUTF8(Frame->edSearch->Text()), placeholder);
    const std::vector<int> all{1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(Ids(DBMod->zSources.get()), all);
    Frame->edSearch->SetFocus();
    Pump();
    EXPECT_EQ(Frame->edSearch->Text(), "") << "entering the edit takes the placeholder away";
    struct Case {
        const char8_t* Typed;
        bool Over;  // typed over what the edit holds
        std::vector<int> Ids;
    } cases[] = {
        {u8"а", false, all},
        {u8"р", false, all},
        {u8"х", false, {1, 5}},
        {u8"ив", false, {1, 5}},
        {u8"АРХИВ", true, {1, 5}},
        {u8"Архивный", true, {1}},
        {u8"архив района", true, {5}},
        {u8"к_1", true, {6}},
        {u8"???", true, {}},
        {u8"***", true, {}},
        {u8"%%%", true, {}},
        {u8"\"Луч\"", true, {2}},
        {u8"50%", true, {2}},
        {u8"Поиск по названию ...", true, all},
        {u8"ё", true, all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(U(c.Typed));
        if (c.Over) Frame->edSearch->SelectAll();
        Type(A(c.Typed));
        Pump();
        EXPECT_EQ(Ids(DBMod->zSources.get()), c.Ids);
        EXPECT_EQ(Panel(1), Count(static_cast<int>(c.Ids.size())));
    }
    EXPECT_EQ(DBMod->zSources->FilterSQL(), "") << "no statement narrows the search";
    // Left empty, the edit shows the placeholder again and every source.
    Frame->edSearch->SelectAll();
    Key(ui::VK_BACK);
    Pump();
    EXPECT_EQ(Frame->edSearch->Text(), "");
    Frame->grSources->SetFocus();
    Pump();
    EXPECT_EQ(rtl::AnsiToUTF8(Frame->edSearch->Text()), placeholder);
    EXPECT_EQ(Ids(DBMod->zSources.get()), all);
    // A search kept through another journal's visit.
    Frame->edSearch->SetFocus();
    Type(A(u8"банк"));
    Pump();
    MainForm->actLosses->Execute();
    MainForm->actSources->Execute();
    Pump();
    EXPECT_EQ(rtl::AnsiToUTF8(Frame->edSearch->Text()), U(u8"банк"));
    EXPECT_EQ(Ids(DBMod->zSources.get()), (std::vector<int>{6, 7}));
    EXPECT_EQ(Panel(1), Count(2));
}

// The curator chosen in the combo and the ownership stay through tab changes and another journal's
// visit; the kind tab is reset by the visit.
TEST_F(SourceListFrameTest, CuratorAndOwnershipKeptThroughTabsAndVisits) {
    EXPECT_EQ(Frame->cbCurator->Items()->Count(), 4);
    EXPECT_EQ(Frame->cbCurator->Items()->Strings(0), A(u8"Все"));
    EXPECT_EQ(Frame->cbCurator->Items()->Strings(2), A(u8"Иванова"));
    EXPECT_EQ(Frame->CuratorIds(), (std::vector<AnsiString>{"0", "1", "2", "3"}));
    EXPECT_EQ(Frame->cbCurator->ItemIndex(), 0) << "not a curator: every curator's sources";
    EXPECT_TRUE(Frame->cbCurator->Enabled());
    EXPECT_EQ(Frame->cbOwnershipFilter->Items()->Strings(4), A(u8"Частная"));
    struct Case {
        std::function<void()> Act;
        std::string Filter;
        std::vector<int> Ids;
    } cases[] = {
        {[&] {
             Frame->cbCurator->SetFocus();
             Key(ui::VK_DOWN);
             Key(ui::VK_DOWN);
         },
         "curator_id = 2",
         {1, 3, 5}},
        {[&] {
             Frame->cbOwnershipFilter->SetFocus();
             Key(ui::VK_DOWN);
         },
         "curator_id = 2 AND ownership = 1",
         {1}},
        {[&] { ClickTab(Frame->tcKinds, 1); }, "curator_id = 2 AND ownership = 1 AND sourcekind_id = 1", {1}},
        {[&] { ClickTab(Frame->tcKinds, 2); }, "curator_id = 2 AND ownership = 1 AND sourcekind_id = 2", {}},
        {[&] {
             Frame->cbOwnershipFilter->SetFocus();
             Key(ui::VK_DOWN);
         },
         "curator_id = 2 AND ownership = 2 AND sourcekind_id = 2",
         {3}},
        {[&] {
             MainForm->actEvents->Execute();
             MainForm->actSources->Execute();
         },
         "curator_id = 2 AND ownership = 2",
         {3}},
        {[&] {
             Frame->cbCurator->SetFocus();
             Key(ui::VK_HOME);
         },
         "ownership = 2",
         {3}},
    };
    int step = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(step++);
        c.Act();
        Pump();
        EXPECT_EQ(DBMod->zSources->FilterSQL(), c.Filter);
        EXPECT_EQ(Ids(DBMod->zSources.get()), c.Ids);
        EXPECT_EQ(Panel(1), Count(static_cast<int>(c.Ids.size())));
    }
    EXPECT_EQ(Frame->tcKinds->TabIndex(), 0) << "the visit starts from the first tab";
    EXPECT_EQ(Frame->cbOwnershipFilter->ItemIndex(), 2);
}

TEST_F(SourceListFrameTest, MenuItemsPerTab) {
    const std::string card = U(u8"Карточка"), exclude = U(u8"Исключить из списка"), include = U(u8"Включить в список"),
                      del = U(u8"Удалить");
    EXPECT_TRUE(Frame->miCard->Default());
    const std::vector<std::string> plain{card, del};
    const std::vector<std::string> byTab[] = {plain, {card, exclude, del}, plain,
                                              plain, {card, include, del}, {card, include, del}};
    for (int tab = 0; tab < 6; ++tab) {
        SCOPED_TRACE(tab);
        ClickTab(Frame->tcKinds, tab);
        if (DBMod->zSources->IsEmpty()) continue;
        EXPECT_EQ(Menu(), byTab[tab]);
    }
}

// "Удалить" asks with its own warning; Yes deletes the source with its documents.
TEST_F(SourceListFrameTest, DeleteFromTheMenuAsksItsOwnWarning) {
    Answer = ui::IDNO;
    Menu(Frame->miDelete);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Text, U(u8"Действительно удалить запись? Данное действие отменить невозможно!"));
    EXPECT_EQ(Messages[0].Caption, U(u8"Удаление"));
    EXPECT_EQ(Messages[0].Flags, static_cast<unsigned>(ui::MB_YESNO | ui::MB_ICONWARNING));
    EXPECT_EQ(Ids(DBMod->zSources.get()), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    Answer = ui::IDYES;
    Messages.clear();
    Menu(Frame->miDelete);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Ids(DBMod->zSources.get()), (std::vector<int>{2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(Panel(1), Count(6));
    sqlite3* db = nullptr;
    sqlite3_open((Dir / "velmorat.sdb").c_str(), &db);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM opisi WHERE source_id = 1", -1, &st, nullptr);
    sqlite3_step(st);
    EXPECT_EQ(sqlite3_column_int(st, 0), 0) << "its inventories went with it";
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// Each source opens in the card of its kind: the organisation card for kinds 1, 4 and 5, the
// collection and personal-fund cards for 2 and 3; "Добавить" starts a new source of the tab's kind
// (the first tab's: an organisation) in the card of that kind, and closing it stores nothing.
TEST_F(SourceListFrameTest, EachKindOpensItsCard) {
    const struct {
        int Id;
        ui::TForm* Card;
    } rows[] = {{1, OrgForm}, {3, CollectionForm}, {4, PersonForm}, {5, OrgForm}, {6, OrgForm}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Id);
        ASSERT_TRUE(DBMod->zSources->Locate(u"id", rtl::Variant(r.Id), {}));
        ui::TCustomForm* shown = nullptr;
        Step([&] {
            shown = ui::Screen()->ActiveForm();
            shown->SetModalResult(ui::mrCancel);
        });
        Frame->GridDblClick(Frame->grSources);
        EXPECT_EQ(shown, r.Card);
        EXPECT_TRUE(Script.empty());
        Script.clear();
    }
    // "Карточка" in the row's menu opens the same card as a double click.
    DBMod->zSources->First();
    ui::TCustomForm* fromMenu = nullptr;
    Step([&] {
        fromMenu = ui::Screen()->ActiveForm();
        fromMenu->SetModalResult(ui::mrCancel);
    });
    Menu(Frame->miCard);
    EXPECT_EQ(fromMenu, OrgForm);
    EXPECT_TRUE(Script.empty());
    Script.clear();
    const struct {
        int Tab, Kind;
        ui::TForm* Card;
    } tabs[] = {{0, 1, OrgForm},    {1, 1, OrgForm}, {2, 2, CollectionForm},
                {3, 3, PersonForm}, {4, 4, OrgForm}, {5, 5, OrgForm}};
    for (const auto& t : tabs) {
        SCOPED_TRACE(t.Tab);
        ClickTab(Frame->tcKinds, t.Tab);
        int kind = 0;
        ui::TCustomForm* shown = nullptr;
        Step([&] {
            shown = ui::Screen()->ActiveForm();
            kind = DBMod->zSources->FieldByName("sourcekind_id")->AsInteger();
            shown->SetModalResult(ui::mrCancel);
        });
        Click(Frame->btnAdd);
        EXPECT_EQ(shown, t.Card);
        EXPECT_EQ(kind, t.Kind);
        EXPECT_TRUE(Script.empty());
        Script.clear();
        EXPECT_EQ(DBMod->zSources->State(), db::dsBrowse);
    }
    ClickTab(Frame->tcKinds, 0);
    EXPECT_EQ(Ids(DBMod->zSources.get()), (std::vector<int>{1, 2, 3, 4, 5, 6, 7})) << "nothing stored";
}

// A source of a kind outside 1-5 has no card: a double click or "Карточка" opens none and leaves
// the row as it was.
TEST_F(SourceListFrameTest, KindOutsideTheListOpensNoCard) {
    Raw(u8"UPDATE sources SET sourcekind_id = 6 WHERE id = 1; UPDATE sources SET sourcekind_id = 0 WHERE id = 5;");
    DBMod->zSources->Close();
    DBMod->zSources->Open();
    for (const int id : {1, 5}) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(DBMod->zSources->Locate(u"id", rtl::Variant(id), {}));
        bool shown = false;
        Step([&] {
            shown = true;
            ui::Screen()->ActiveForm()->SetModalResult(ui::mrCancel);
        });
        Frame->GridDblClick(Frame->grSources);
        Frame->miCard->Click();
        EXPECT_FALSE(shown);
        Script.clear();
        EXPECT_EQ(DBMod->zSources->State(), db::dsBrowse);
    }
}

// "Исключить из списка" on an organisation and "Включить в список" on an excluded source open the
// change card for that source; once it is saved the source has moved to the other tab and the
// count is the tab's. Closed unsaved, nothing moves.
TEST_F(SourceListFrameTest, ExcludeAndIncludeMoveTheSource) {
    const auto kind = [this](int Id) {
        sqlite3* db = nullptr;
        sqlite3_open((Dir / "velmorat.sdb").c_str(), &db);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, ("SELECT sourcekind_id FROM sources WHERE id = " + std::to_string(Id)).c_str(), -1, &st,
                           nullptr);
        sqlite3_step(st);
        const int k = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        sqlite3_close(db);
        return k;
    };
    // The change card's button pressed as the mouse gives it, handled by the card's own loop.
    const auto press = [this](ui::TButton* Button) {
        Step([Button] {
            const ui::TPoint p = Button->ClientToScreen(ui::Point(Button->Width() / 2, Button->Height() / 2));
            ui::ResetDoubleClick();
            ui::MouseInput(ui::WM_LBUTTONDOWN, p);
            ui::MouseInput(ui::WM_LBUTTONUP, p);
        });
    };
    struct Case {
        int Tab;
        ui::TMenuItem* Item;
        int Decision, To, ToTab;
    } cases[] = {{1, Frame->miExclude, DecisionExclude, 4, 4}, {4, Frame->miInclude, DecisionInclude, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Tab);
        ClickTab(Frame->tcKinds, c.Tab);
        std::vector<int> before = Ids(DBMod->zSources.get());
        ASSERT_FALSE(before.empty());
        const int id = before.front();
        const int from = kind(id);

        press(ListChangesForm->btnCancel);
        Menu(c.Item);
        EXPECT_TRUE(Script.empty());
        EXPECT_EQ(kind(id), from) << "closed unsaved";
        EXPECT_EQ(Ids(DBMod->zSources.get()), before);

        Step([&] {
            EXPECT_TRUE(ListChangesForm->Visible());
            EXPECT_EQ(DBMod->zChanges->FieldByName("decision")->AsInteger(), c.Decision);
            EXPECT_EQ(DBMod->zChanges->FieldByName("source_id")->AsInteger(), id);
        });
        press(ListChangesForm->btnSave);
        Menu(c.Item);
        EXPECT_TRUE(Script.empty());
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{});
        EXPECT_EQ(kind(id), c.To);
        before.erase(before.begin());
        EXPECT_EQ(Ids(DBMod->zSources.get()), before) << "gone from the tab";
        EXPECT_EQ(Panel(1), Count(static_cast<int>(before.size())));
        ClickTab(Frame->tcKinds, c.ToTab);
        const std::vector<int> moved = Ids(DBMod->zSources.get());
        EXPECT_NE(std::find(moved.begin(), moved.end(), id), moved.end()) << "shown on the tab it moved to";
    }
}

class CuratorSourcesTest : public SourceListFrameTest {
public:
    const char8_t* UserName() const override { return u8"Иванова"; }
};

// A curator sees the own sources only, cannot choose another curator and deletes nothing: not
// from the menu, not with the grid's keys, nor from any other journal.
TEST_F(CuratorSourcesTest, OwnSourcesOnlyAndNothingToDelete) {
    EXPECT_EQ(DBMod->zSources->FilterSQL(), "curator_id = 2");
    EXPECT_EQ(Ids(DBMod->zSources.get()), (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(Panel(1), Count(3));
    EXPECT_EQ(Frame->cbCurator->ItemIndex(), 2);
    EXPECT_EQ(Frame->cbCurator->Text(), A(u8"Иванова"));
    EXPECT_FALSE(Frame->cbCurator->Enabled());
    EXPECT_FALSE(Frame->miDelete->Enabled());
    // Tabs, ownership and another journal's visit keep the curator.
    ClickTab(Frame->tcKinds, 1);
    EXPECT_EQ(Ids(DBMod->zSources.get()), (std::vector<int>{1}));
    MainForm->actOpisi->Execute();
    MainForm->actSources->Execute();
    Pump();
    EXPECT_EQ(Ids(DBMod->zSources.get()), (std::vector<int>{1, 3, 5}));
    Answer = ui::IDYES;
    Menu(Frame->miDelete);
    Frame->grSources->SetFocus();
    Key(ui::VK_DELETE);
    CtrlKey(ui::VK_DELETE);
    EXPECT_TRUE(Messages.empty());
    EXPECT_EQ(Ids(DBMod->zSources.get()), (std::vector<int>{1, 3, 5}));
    for (TJournalFrame* f : MainForm->JournalFrames()) {
        SCOPED_TRACE(f->Name());
        if (f->btnDelete) {
            EXPECT_FALSE(f->btnDelete->Enabled());
        }
    }
}

}  // namespace
}  // namespace apptest
