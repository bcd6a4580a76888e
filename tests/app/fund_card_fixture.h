// The fund cards' fixture: the cards' database with a personal fund "Петров" (3) beside the
// collection "Собрание" (2), two fund inventories of the collection, a transfer of each kind for
// it, a rubric classifier of roots with and without children, and the sources journal's filters
// (no year) in force.
#pragma once

#include "app/pickers/BranchSelectionFormUnit.h"
#include "app/cards/CollectionFormUnit.h"
#include "app/cards/PersonFormUnit.h"
#include "app/cards/TransferFormUnit.h"
#include "app/cards/TransferUndescribedFormUnit.h"
#include "card_fixture.h"
#include "controls/grid/DBGridEh.h"

namespace apptest {

class FundCardFixture : public CardFixture {
public:
    void SetUp() override {
        CardFixture::SetUp();
        Raw(u8"INSERT INTO sources (id, sourcekind_id, num, source_name, source_fullname, form_recieve, storage) "
            u8"VALUES "
            "(3, 3, 1, 'Петров', 'Фонд Петрова', 2, 'Шкаф 1');"
            "INSERT INTO opisi_fond (id, source_id, opis_num, opis_name) VALUES "
            "(1, 2, '1', 'Письма'), (2, 2, '2', 'Дневники'), (3, 3, '1', 'Рукописи');"
            "INSERT INTO transfer (id, num, source_id, units_count, docs_count, act_num, is_described) VALUES "
            "(1, 1, 2, 4, 30, '7', 0), (2, 2, 2, 9, 0, '8', 1);"
            "INSERT INTO branches (id, branch_name, parent_id, code) VALUES "
            "(2, 'Промышленность', 0, '02'), (3, 'Машиностроение', 2, '01'), (4, 'Химия', 2, '02'), "
            "(5, 'Культура', 0, '03');");
        LogInAs(1, u8"Администратор", alAdministrator);
        // As the sources journal leaves them: every year.
        DBMod->SetYear(0);
        DBMod->zSources->Close();
        DBMod->zSources->Open();
        DBMod->zLSources->Close();
        DBMod->zLSources->Open();
    }

    static TFundCardForm* CardOf(int Kind) { return FundCardOf(Kind); }
    VUdeVizov* Sources() { return DBMod->zSources.get(); }
    VUdeVizov* Fund() { return DBMod->zOpisFond.get(); }
    void LocateSource(int Id) { ASSERT_TRUE(Sources()->Locate(u"id", rtl::Variant(Id), {})); }

    // A new source of Kind in its card, with the steps run while the card is shown.
    int Add(int Kind, std::vector<std::function<void()>> Steps) {
        int result = 0;
        Drive([&] { result = AddFundSource(Kind); }, std::move(Steps));
        return result;
    }
    // The source Id in the card of its kind.
    int Open(int Id, std::vector<std::function<void()>> Steps) {
        LocateSource(Id);
        int result = 0;
        Drive([&] { result = OpenFundSource(); }, std::move(Steps));
        return result;
    }
    // The ids of a query's rows, in order, joined with ","; the cursor is left where it was.
    static std::string Ids(db::TDataSet* Query) {
        if (!Query->Active()) return "closed";
        std::string out;
        const db::TBookmark mark = Query->Bookmark();
        for (Query->First(); !Query->Eof(); Query->Next())
            out += (out.empty() ? "" : ",") + std::to_string(Query->FieldByName("id")->AsInteger());
        Query->SetBookmark(mark);
        return out;
    }
    // A click on the tab of a page.
    static void ClickTab(TFundCardForm* Card, int Page) {
        const ui::TRect r = Card->PageControl1->TabRect(Page);
        const ui::TPoint p = Card->PageControl1->ClientToScreen(ui::Point(r.Left + 5, (r.Top + r.Bottom) / 2));
        ui::ResetDoubleClick();
        ui::MouseInput(ui::WM_LBUTTONDOWN, p);
        ui::MouseInput(ui::WM_LBUTTONUP, p);
    }
    // Steps that type a fund inventory into the grid's row the cursor is on (a new one in an empty
    // grid): each key that opens or leaves a cell editor ends its step.
    static void TypeFundRow(std::vector<std::function<void()>>& Steps, TFundCardForm* Card, const AnsiString& Num,
                            const AnsiString& Name) {
        Steps.push_back([=] {
            Card->grOpisFond->SetFocus();
            Card->grOpisFond->SetCol(Card->grOpisFond->DataToGridCol(0));
            Type(Num);
        });
        Steps.push_back([] { Key(ui::VK_TAB); });
        Steps.push_back([=] { Type(Name); });
    }
    // The roots of a tree, and the children of a node, in order.
    static std::vector<ui::TTreeNode*> Roots(ui::TTreeView* Tree) {
        std::vector<ui::TTreeNode*> out;
        for (int i = 0; i < Tree->Items()->Count(); ++i)
            if (!Tree->Items()->Item(i)->Parent()) out.push_back(Tree->Items()->Item(i));
        return out;
    }
    static std::vector<ui::TTreeNode*> Children(ui::TTreeNode* Node) {
        std::vector<ui::TTreeNode*> out;
        for (int i = 0; i < Node->Count(); ++i) out.push_back(Node->Item(i));
        return out;
    }
    // The nodes' texts, each with " #id" for a node with a branch behind it, joined with "; ".
    static std::string Texts(const std::vector<ui::TTreeNode*>& Nodes) {
        std::string out;
        for (ui::TTreeNode* n : Nodes) {
            out += (out.empty() ? "" : "; ") + rtl::AnsiToUTF8(n->Text());
            if (BranchIdOf(n)) out += " #" + std::to_string(BranchIdOf(n));
        }
        return out;
    }
};

}  // namespace apptest
