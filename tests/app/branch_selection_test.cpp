// The rubric picker on the fund fixture's classifier: roots with and without children, each level
// read once as it is opened, and "Выбрать" only for a node with a branch behind it.

#include "fund_card_fixture.h"

namespace apptest {
namespace {

class BranchSelectionTest : public FundCardFixture {
public:
    void SetUp() override {
        FundCardFixture::SetUp();
        DBMod->zBranches->AfterOpen = [this](db::TDataSet*) { ++Reads; };
    }
    TBranchSelectionForm* Picker() { return BranchSelectionForm; }
    ui::TTreeView* Tree() { return Picker()->tvBranches; }
    int Reads = 0;
};

// Roots read "code. name", each with one placeholder; a node's children carry its code in front
// and are read the first time it opens; a root without children loses its placeholder. Shown
// again, the picker reads the table again.
TEST_F(BranchSelectionTest, EachLevelIsReadOnceAsItOpens) {
    RunModal(Picker(), {[this] {
                 const auto roots = Roots(Tree());
                 EXPECT_EQ(Texts(roots), U(u8"01. Органы государственной власти и управления #1; 02. Промышленность "
                                           u8"#2; 03. Культура #5"));
                 for (ui::TTreeNode* r : roots) {
                     ASSERT_EQ(r->Count(), 1);
                     EXPECT_EQ(BranchIdOf(r->Item(0)), 0);
                     EXPECT_FALSE(r->Expanded());
                 }
                 EXPECT_EQ(Reads, 1);

                 roots[1]->Expand();
                 EXPECT_EQ(Texts(Children(roots[1])), U(u8"02.01. Машиностроение #3; 02.02. Химия #4"));
                 EXPECT_EQ(Reads, 2);
                 roots[1]->Collapse();
                 roots[1]->Expand();
                 EXPECT_EQ(Texts(Children(roots[1])), U(u8"02.01. Машиностроение #3; 02.02. Химия #4"));
                 EXPECT_EQ(Reads, 2) << "opened again, not read again";

                 roots[0]->Expand();
                 EXPECT_EQ(roots[0]->Count(), 0);
                 EXPECT_FALSE(roots[0]->HasChildren());
                 EXPECT_EQ(Reads, 3);
                 roots[0]->Collapse();
                 roots[0]->Expand();
                 EXPECT_EQ(Reads, 3);

                 EXPECT_FALSE(DBMod->zBranches->Active());
                 EXPECT_EQ(DBMod->zBranches->FilterSQL(), "");
                 Click(Picker()->btnCancel);
             }});
    Raw(u8"INSERT INTO branches (id, branch_name, parent_id, code) VALUES (6, 'Наука', 0, '04');");
    RunModal(Picker(), {[this] {
                 EXPECT_EQ(Roots(Tree()).size(), 4u);
                 EXPECT_FALSE(Roots(Tree())[1]->Expanded()) << "built anew";
                 Click(Picker()->btnCancel);
             }});
    EXPECT_EQ(Reads, 4);
}

// "Выбрать" is enabled only while a node with a branch behind it is selected: not with nothing
// selected nor on a placeholder. The chosen node's text and id are the result.
TEST_F(BranchSelectionTest, OnlyANodeWithABranchCanBeChosen) {
    Picker()->FBranchId = 0;
    const int result = RunModal(Picker(), {[this] {
                                               EXPECT_FALSE(Picker()->btnOk->Enabled()) << "nothing selected";
                                               ui::TTreeNode* industry = Roots(Tree())[1];
                                               // A placeholder made visible without the node being read.
                                               auto expanding = std::move(Tree()->OnExpanding);
                                               Tree()->OnExpanding = nullptr;
                                               industry->Expand();
                                               Tree()->SetSelected(industry->Item(0));
                                               EXPECT_FALSE(Picker()->btnOk->Enabled()) << "a placeholder";
                                               Picker()->btnOkClick(Picker()->btnOk);
                                               EXPECT_EQ(Picker()->ModalResult(), ui::mrNone);
                                               industry->Collapse();
                                               Tree()->OnExpanding = std::move(expanding);
                                               EXPECT_TRUE(Picker()->btnOk->Enabled()) << "a root is a rubric";
                                               Tree()->SetSelected(nullptr);
                                               EXPECT_FALSE(Picker()->btnOk->Enabled());
                                               industry->Expand();
                                               Tree()->SetSelected(industry->Item(1));
                                               EXPECT_TRUE(Picker()->btnOk->Enabled());
                                           },
                                           [this] { Click(Picker()->btnOk); }});
    EXPECT_EQ(result, ui::mrOk);
    EXPECT_EQ(Picker()->FBranchId, 4);
    EXPECT_EQ(rtl::AnsiToUTF8(Picker()->FBranchText), U(u8"02.02. Химия"));
}

// The keyboard alone: Enter on a rubric chooses it, Enter with nothing to choose does nothing,
// Escape closes with nothing chosen.
TEST_F(BranchSelectionTest, EnterChoosesAndEscapeCloses) {
    Picker()->FBranchId = 0;
    EXPECT_EQ(RunModal(Picker(), {[this] { Tree()->SetFocus(); },
                                  [this] {
                                      ASSERT_TRUE(Tree()->Focused());
                                      Key(ui::VK_RETURN);
                                  },
                                  [this] {
                                      EXPECT_EQ(Picker()->ModalResult(), ui::mrNone) << "nothing selected";
                                      Key(ui::VK_DOWN);
                                      Key(ui::VK_DOWN);
                                  },
                                  [this] {
                                      ASSERT_EQ(BranchIdOf(Tree()->Selected()), 2);
                                      Key(ui::VK_RETURN);
                                  }}),
              ui::mrOk);
    EXPECT_EQ(Picker()->FBranchId, 2);
    EXPECT_EQ(rtl::AnsiToUTF8(Picker()->FBranchText), U(u8"02. Промышленность"));

    EXPECT_EQ(RunModal(Picker(), {[this] { Tree()->SetFocus(); },
                                  [this] {
                                      Key(ui::VK_DOWN);
                                      Key(ui::VK_ESCAPE);
                                  }}),
              ui::mrCancel);
    EXPECT_EQ(Picker()->FBranchId, 2) << "the last choice stays";
}

}  // namespace
}  // namespace apptest
