// The find dialog: its direction table and option bits, and searching a grid as a user does.
#include <gtest/gtest.h>

#include "controls/grid/DBGridEhFindDlgs.h"
#include "controls/grid/DBGridEh_Setup.h"
#include "controls/grid/DbUtilsEh.h"
#include "tests/grid/find_dialog_fixture.h"

namespace gridtest {
namespace {

using namespace grid;

TEST(FindDialog, DirectionByFirstSearchAndCtrl) {
    struct Case {
        int Index;
        bool Ctrl, First;
        TLocateTextDirectionEh Expected;
    } cases[] = {
        {0, false, true, ltdUpEh},   {1, false, true, ltdDownEh},  {2, false, true, ltdAllEh},
        {0, true, true, ltdDownEh},  {1, true, true, ltdUpEh},     {2, true, true, ltdUpEh},
        {0, false, false, ltdUpEh},  {1, false, false, ltdDownEh}, {2, false, false, ltdDownEh},
        {0, true, false, ltdDownEh}, {1, true, false, ltdUpEh},    {2, true, false, ltdUpEh},
    };
    for (const Case& k : cases)
        EXPECT_EQ(FindDialogDirection(k.Index, k.Ctrl, k.First), k.Expected) << k.Index << k.Ctrl << k.First;
}

TEST(FindDialog, OptionBits) {
    EXPECT_EQ(FindDialogOptions(false, true, false), 1u + 4u);
    EXPECT_EQ(FindDialogOptions(true, true, false), 4u);
    EXPECT_EQ(FindDialogOptions(true, false, true), 2u);
    EXPECT_EQ(FindDialogOptions(false, false, true), 3u);
}

class FindDialogTest : public IdNameFindDialogTest {
protected:
    // The dialog over the grid, from the given record and column, with one text typed.
    void Open(int Id, int DataCol, const AnsiString& Text) {
        People.DS->Locate(u"id", Variant(Id), {});
        Grid->SetCol(Grid->DataToGridCol(DataCol));
        Dlg->Execute(Grid, Text, false);
        Pump();
    }
    void Key(uint16_t K) {
        ui::KeyPressInput(K, 0);
        Pump();
    }
    int Id() { return F("id")->AsInteger(); }
};

TEST_F(FindDialogTest, SearchesRestartFromTheTopForANewTextAndEnterFindsNext) {
    const AnsiString anna = Cyr("Анна"), boris = Cyr("Борис");
    struct TCase {
        const char* Name;
        int StartId, StartCol;
        AnsiString First;  // searched first with "Find next", Clicks times
        int Clicks;
        std::function<void()> Change;  // then changed by the user
        int FoundId;                   // where Enter lands
    };
    const TCase cases[] = {
        // "All" goes on downwards from a match: Анна above Борис is found only after a new text.
        {"new text", 20, 1, boris, 1, [&] { Dlg->cbText->SetText(anna); }, 10},
        {"new column", 10, 0, "0", 2, [&] { Dlg->cbFindIn->SetItemIndex(2); }, 10},
        // The whole table in every column: the first record's columns left of the focused one too.
        {"all columns", 30, 1, "10", 1, [&] { Dlg->cbFindIn->SetItemIndex(2); }, 10},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Open(c.StartId, c.StartCol, c.First);
        for (int i = 0; i < c.Clicks; ++i) Dlg->bFindClick(nullptr);
        c.Change();
        Dlg->cbText->SetFocus();
        Pump();
        Key(ui::VK_RETURN);
        EXPECT_EQ(Id(), c.FoundId);
        EXPECT_TRUE(Dlg->Visible());
        Dlg->Close();
        Pump();
    }
    // Enter goes on downwards from a match; Escape closes the modeless dialog.
    Open(10, 0, "0");
    Dlg->cbText->SetFocus();
    Pump();
    Key(ui::VK_RETURN);
    EXPECT_EQ(Id(), 10);
    Key(ui::VK_RETURN);
    EXPECT_EQ(Id(), 20);
    EXPECT_FALSE(Dlg->cbText->Modified());
    Key(ui::VK_ESCAPE);
    EXPECT_FALSE(Dlg->Visible());
}

// Every "Find next" from the first record on, as a user presses it until nothing more is found.
class FindMatchTest : public FindDialogFixture {
protected:
    void SetUp() override {
        FindDialogFixture::SetUp();
        for (const auto& [id, name] : std::vector<std::pair<int, const char*>>{
                 {40, "Ann"}, {50, "Anna Maria"}, {60, "Maria Ann"}, {70, "ann"}}) {
            People.DS->Append();
            F("id")->SetAsInteger(id);
            F("name")->SetAsString(name);
            People.DS->Post();
        }
        ShowWithDialog({u"id", u"name", u"born"});
    }
    std::vector<int> FoundIds(int FindIn, int Match, bool MatchCase, const AnsiString& Text) {
        People.DS->First();
        Dlg->Execute(Grid, Text, false);
        Pump();
        Dlg->cbFindIn->SetItemIndex(FindIn);
        Dlg->cbMatchinType->SetItemIndex(Match);
        Dlg->cbCharCase->SetChecked(MatchCase);
        std::vector<int> ids;
        for (int i = 0; i < 10; ++i) {
            Dlg->bFindClick(nullptr);
            if (Dlg->FirstSearch()) break;  // nothing found at all
            const int id = F("id")->AsInteger();
            if (!ids.empty() && ids.back() == id) break;  // nothing more: the grid stayed
            ids.push_back(id);
        }
        Dlg->Close();
        Pump();
        return ids;
    }
};

TEST_F(FindMatchTest, WholeFieldAndFromBeginningFindWhatTheirNamesSay) {
    struct TCase {
        const char* Name;
        int Match;
        bool MatchCase;
        std::vector<int> Ids;
    } cases[] = {
        {"any part", 0, true, {40, 50, 60}},
        {"whole field", 1, true, {40}},
        {"whole field, any case", 1, false, {40, 70}},
        {"from the beginning", 2, true, {40, 50}},
        {"from the beginning, any case", 2, false, {40, 50, 70}},
    };
    for (const TCase& c : cases) EXPECT_EQ(FoundIds(1, c.Match, c.MatchCase, "Ann"), c.Ids) << c.Name;
    EXPECT_EQ(FoundIds(1, 1, true, "Maria"), std::vector<int>{}) << "whole field: a word of it is no match";
    EXPECT_EQ(FoundIds(1, 2, true, "Maria"), std::vector<int>{60});
}

// Columns hidden or added while the dialog stays open: the column the user chose is still the one
// searched, at whatever place the list now offers it.
TEST_F(FindMatchTest, TheChosenColumnStaysChosenWhenTheColumnsChangeWhileOpen) {
    People.DS->First();
    Dlg->Execute(Grid, "0", false);
    Pump();
    Dlg->cbFindIn->SetItemIndex(1);
    ASSERT_EQ(Dlg->cbFindIn->Text(), "name");
    for (const std::function<void()>& change : std::vector<std::function<void()>>{
             [&] { Col(0)->SetVisible(false); }, [&] { Grid->Columns()->Add()->SetFieldName(u"flag"); }}) {
        change();
        Pump();
        Dlg->bFindClick(nullptr);
        EXPECT_EQ(Dlg->cbFindIn->Text(), "name");
        // No name holds a "0"; the other columns do.
        EXPECT_TRUE(Dlg->FirstSearch());
        EXPECT_EQ(F("id")->AsInteger(), 10);
    }
}

TEST_F(FindMatchTest, AHiddenColumnIsNeverOfferedAndEveryOfferedOneSearches) {
    Col(1)->SetVisible(false);
    // The current column is hidden now; the dialog opens at once, before any repaint.
    People.DS->First();
    Dlg->Execute(Grid, "1", false);
    std::vector<AnsiString> offered;
    for (int i = 0; i < Dlg->cbFindIn->Items()->Count(); ++i) offered.push_back(Dlg->cbFindIn->Items()->Strings(i));
    EXPECT_EQ(offered, (std::vector<AnsiString>{"id", "born", "<All>"}));
    for (int i = 0; i < static_cast<int>(offered.size()); ++i) {
        SCOPED_TRACE(offered[static_cast<size_t>(i)]);
        Dlg->cbFindIn->SetItemIndex(i);
        People.DS->First();
        EXPECT_NO_THROW(Dlg->bFindClick(nullptr));
    }
    Dlg->Close();
    Pump();
    // A column hidden while the dialog stays open drops out of the list before the next search.
    Col(1)->SetVisible(true);
    Pump();
    Dlg->Execute(Grid, "Ann", false);
    Dlg->cbFindIn->SetItemIndex(1);
    ASSERT_EQ(Dlg->cbFindIn->Text(), "name");
    Col(1)->SetVisible(false);
    Pump();
    EXPECT_NO_THROW(Dlg->bFindClick(nullptr));
    EXPECT_EQ(Dlg->cbFindIn->Items()->IndexOf("name"), -1);
    EXPECT_EQ(Dlg->cbFindIn->Text(), "<All>");
    Dlg->Close();
    Pump();
    // Two columns over one field, the first hidden: the visible one is searched.
    Col(1)->SetVisible(true);
    Grid->Columns()->Add()->SetFieldName(u"name");
    Col(1)->SetVisible(false);
    Pump();
    EXPECT_EQ(FoundIds(2, 1, true, "Ann"), std::vector<int>{40});
    EXPECT_EQ(Grid->CurrentColumn(), Col(3));
}

TEST_F(FindDialogTest, TheGridUnitsStartUpInstallsCtrlFsDialog) {
    DoneGridUnits();
    EXPECT_FALSE(FindDialogHook);
    InitGridUnits();
    ASSERT_TRUE(FindDialogHook);
    FindDialogHook(Grid, "x", "", false);
    Pump();
    EXPECT_TRUE(Dlg->Visible());
    EXPECT_EQ(Dlg->cbText->Text(), "x");
}

// A features object registered for the grid's dataset class opens its own dialog for Ctrl+F.
class TOwnFindDialog : public TDatasetFeaturesEh {
    RTL_CLASS(TOwnFindDialog, TDatasetFeaturesEh)
public:
    void ExecuteFindDialog(TCustomDBGridEh* Grid, const AnsiString& Text, bool Modal,
                           const WideString& FieldName) override {
        Calls.push_back({Grid, Text, Modal, FieldName});
    }
    struct TCall {
        TCustomDBGridEh* Grid;
        AnsiString Text;
        bool Modal;
        WideString FieldName;
    };
    inline static std::vector<TCall> Calls;
};

TEST_F(FindDialogTest, CtrlFGoesThroughTheCenterToARegisteredFeaturesObject) {
    TOwnFindDialog::Calls.clear();
    RegisterDatasetFeaturesEh(People.DS->ClassName(), rtl::Create<TOwnFindDialog>());
    struct TUnregister {
        AnsiString Name;
        ~TUnregister() { UnregisterDatasetFeaturesEh(Name); }
    } unregister{People.DS->ClassName()};
    ui::KeyInput(ui::VK_CONTROL, true);
    ui::KeyPressInput('F', 0);
    ui::KeyInput(ui::VK_CONTROL, false);
    Pump();
    EXPECT_FALSE(Dlg->Visible());
    ASSERT_EQ(TOwnFindDialog::Calls.size(), 1u);
    EXPECT_EQ(TOwnFindDialog::Calls[0].Grid, Grid);
    EXPECT_EQ(TOwnFindDialog::Calls[0].Text, "");
    EXPECT_TRUE(TOwnFindDialog::Calls[0].Modal);
    EXPECT_TRUE(TOwnFindDialog::Calls[0].FieldName.empty());
}

}  // namespace
}  // namespace gridtest
