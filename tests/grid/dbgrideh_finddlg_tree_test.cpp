// The find dialog's shape over a tree and over a flat dataset, and the texts it remembers.
#include <gtest/gtest.h>

#include "controls/grid/DBGridEhFindDlgs.h"
#include "tests/grid/dbgrid_fixture.h"
#include "tests/grid/tree_dataset.h"

namespace gridtest {
namespace {

using namespace grid;

// A, its children A1 and A2, and B, in one name column.
class FindDialogTreeTest : public DBGridTest {
protected:
    void SetUp() override {
        DBGridTest::SetUp();
        Tree = rtl::Create<TTreeDataSet>(Form);
        OpenOnNodes(Tree, FourNodeTree());
        auto* src = rtl::Create<db::TDataSource>(Form);
        src->SetDataSet(Tree);
        Grid->Columns()->Add()->SetFieldName(u"name");
        Grid->SetDataSource(src);
        Form->Show();
        Pump();
        Dlg = DBGridEhFindDlg();
    }
    void TearDown() override {
        if (Dlg->Visible()) Dlg->Close();
        Pump();
        Grid->SetDataSource(nullptr);
        DBGridTest::TearDown();
    }
    void Open(const AnsiString& Text) {
        if (Dlg->Visible()) Dlg->Close();
        Dlg->Execute(Grid, Text, false);
        Pump();
    }
    AnsiString Name() { return Tree->FieldByName(std::string_view("name"))->AsString(); }
    TTreeDataSet* Tree = nullptr;
    TDBGridEhFindDlg* Dlg = nullptr;
};

TEST_F(FindDialogTreeTest, TheTreeRangeIsOfferedOnlyOverATreeAndTheDialogEndsAboveItOtherwise) {
    Open("A");
    const int full = Dlg->ClientHeight();
    EXPECT_TRUE(Dlg->Label4->Visible());
    EXPECT_TRUE(Dlg->dbcTreeFindRange->Visible());
    EXPECT_EQ(Dlg->dbcTreeFindRange->Text(), "In all nodes");
    // Shorter over a flat dataset, and whole again over the tree: the height is not lost.
    for (bool tree : {false, true, false, true}) {
        SCOPED_TRACE(tree);
        Tree->Tree = tree;
        Open("A");
        EXPECT_EQ(Dlg->Label4->Visible(), tree);
        EXPECT_EQ(Dlg->dbcTreeFindRange->Visible(), tree);
        EXPECT_EQ(Dlg->ClientHeight(), tree ? full : Dlg->dbcTreeFindRange->Top());
    }
    EXPECT_GT(full, Dlg->dbcTreeFindRange->Top());
}

TEST_F(FindDialogTreeTest, EveryTextSearchedStaysOfferedOnceAndAFailedSearchMovesNothing) {
    Tree->Tree = false;
    Open("A1");
    Dlg->bFindClick(nullptr);
    EXPECT_EQ(Name(), "A1");
    Dlg->cbText->SetText("nowhere");
    Dlg->bFindClick(nullptr);
    EXPECT_EQ(Name(), "A1") << "a search that finds nothing leaves the record";
    EXPECT_TRUE(Dlg->FirstSearch());
    Dlg->bFindClick(nullptr);
    // Reopened over the grid later, the dialog still offers both texts, each once.
    Open("B");
    ASSERT_GE(Dlg->cbText->Items()->Count(), 2);
    for (const char* t : {"A1", "nowhere"}) {
        const int i = Dlg->cbText->Items()->IndexOf(t);
        EXPECT_GE(i, 0) << t;
        int seen = 0;
        for (int k = 0; k < Dlg->cbText->Items()->Count(); ++k) seen += Dlg->cbText->Items()->Strings(k) == t;
        EXPECT_EQ(seen, 1) << t;
    }
}

}  // namespace
}  // namespace gridtest
