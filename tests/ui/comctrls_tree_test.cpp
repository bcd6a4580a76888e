#include "edit_fixture.h"
#include "framework/ui/ComCtrls.h"

namespace uitest {
namespace {

using TreeTest = InputTest;

TEST_F(TreeTest, NodesOpenOnDemandAndKeysWalkTheShownRows) {
    auto* tv = rtl::Create<TTreeView>(Form);
    tv->SetParent(Form);
    tv->SetBounds(0, 0, 200, 200);
    static int ids[] = {1, 2, 11};
    // Each root starts with an empty placeholder child so that it can be opened.
    for (int i = 0; i < 2; ++i) {
        TTreeNode* root = tv->Items()->AddChildObject(nullptr, Cp(i == 0 ? u8"1. Фонды" : u8"2. Описи"), &ids[i]);
        tv->Items()->AddChild(root, "");
    }
    int loads = 0;
    tv->OnExpanding = [&](TObject*, TTreeNode* Node, bool& Allow) {
        if (Node->GetFirstChild() && Node->GetFirstChild()->Data()) return;  // loaded already
        ++loads;
        Node->DeleteChildren();
        tv->Items()->AddChildObject(Node, Cp(u8"1.1. Личные"), &ids[2]);
        Allow = true;
    };
    Form->Show();
    tv->SetFocus();
    EXPECT_EQ(tv->VisibleNodes().size(), 2u);
    Stroke(K(VK_DOWN));
    EXPECT_EQ(tv->Selected()->Text(), Cp(u8"1. Фонды"));
    Stroke(K(VK_RIGHT));
    EXPECT_TRUE(tv->Selected()->Expanded());
    Stroke(K(VK_RIGHT));
    EXPECT_EQ(tv->Selected()->Data(), &ids[2]);
    EXPECT_EQ(tv->Selected()->Level(), 1);
    // Closing the parent moves the selection up; opening again does not load again.
    Stroke(K(VK_LEFT));
    Stroke(K(VK_LEFT));
    EXPECT_EQ(tv->Selected()->Text(), Cp(u8"1. Фонды"));
    EXPECT_FALSE(tv->Selected()->Expanded());
    tv->Selected()->Expand();
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(tv->Items()->Count(), 4);
    // Refusing the expansion keeps the node closed.
    tv->OnExpanding = [](TObject*, TTreeNode*, bool& Allow) { Allow = false; };
    TTreeNode* second = tv->Items()->GetFirstNode();
    second = tv->VisibleNodes().back();
    second->Expand();
    EXPECT_FALSE(second->Expanded());
    // A click on a row selects it; deleting the selected node clears the selection.
    const TRect r = tv->NodeRect(second);
    Click(tv, 60, r.Top + 2);
    EXPECT_EQ(tv->Selected(), second);
    second->Delete();
    EXPECT_EQ(tv->Selected(), nullptr);
}

TEST_F(TreeTest, ExpandBoxesAreFramedAndCrossedInTheirOwnColours) {
    auto* tv = rtl::Create<TTreeView>(Form);
    tv->SetParent(Form);
    tv->SetBounds(0, 0, 120, 60);
    TTreeNode* closed = tv->Items()->AddChild(nullptr, "A");
    tv->Items()->AddChild(closed, "a");
    TTreeNode* open = tv->Items()->AddChild(nullptr, "B");
    tv->Items()->AddChild(open, "b");
    open->Expand();
    TMemorySurface raster(120, 60);
    TCanvas dc(&raster);
    tv->PaintTo(&dc, 0, 0);
    const auto shadow = static_cast<TColor>(GetSysColor(COLOR_BTNSHADOW));
    const auto ink = static_cast<TColor>(GetSysColor(COLOR_WINDOWTEXT));
    const int h = tv->ItemHeight();
    for (TTreeNode* n : {closed, open}) {
        const TRect r = tv->NodeRect(n);
        // The 9-pixel box centred in the level's indent: its corners, its bar and (closed) its upright.
        const int left = n->Level() * tv->Indent() + tv->Indent() / 2 - 4, top = r.Top + h / 2 - 4;
        SCOPED_TRACE(n->Text());
        EXPECT_EQ(raster.GetPixel(left, top), shadow);
        EXPECT_EQ(raster.GetPixel(left + 8, top + 8), shadow);
        EXPECT_EQ(raster.GetPixel(left + 3, top + 4), ink);
        EXPECT_EQ(raster.GetPixel(left + 4, top + 3) == ink, n == closed);
    }
}

}  // namespace
}  // namespace uitest
