// A virtual list whose count is kept elsewhere follows it on every query, with no message and no
// change notice: its focused item, scroll position, selection and painting stay within the items
// there are now.
#include <string>
#include <vector>

#include "edit_fixture.h"
#include "framework/ui/StdCtrls.h"

namespace uitest {
namespace {

constexpr int Row = 11;

// Shows Rows items that live outside the list.
class TSourcedList : public TCustomListBox {
    RTL_CLASS(TSourcedList, TCustomListBox)
public:
    using TCustomListBox::TCustomListBox;
    int Rows = 0;

protected:
    int VirtualCount() const override { return Rows; }
};

class ListVirtualCountTest : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        List = rtl::Create<TSourcedList>(Form);
        List->SetParent(Form);
        List->SetStyle(lbVirtualOwnerDraw);
        List->SetItemHeight(Row);
        List->SetBounds(10, 10, 150, 4 * Row + 4);  // four rows inside the border
        List->OnData = [this](TWinControl*, int Index, AnsiString& S) {
            if (Index < 0 || Index >= List->Rows) BadReads.push_back(Index);
            S = "row " + std::to_string(Index);
        };
        List->OnDrawItem = [this](TWinControl*, int Index, TRect, TOwnerDrawState) {
            if (Index < 0 || Index >= List->Rows) BadReads.push_back(Index);
            Drawn.push_back(Index);
        };
        Form->Show();
    }
    void TearDown() override {
        EXPECT_EQ(BadReads, std::vector<int>{}) << "asked for an item past the end";
        InputTest::TearDown();
    }
    std::vector<int> Painted() {
        Drawn.clear();
        List->Repaint();
        return Drawn;
    }

    TSourcedList* List = nullptr;
    std::vector<int> BadReads, Drawn;
};

TEST_F(ListVirtualCountTest, DirectCallsSeeTheCountAsItGrowsAndShrinks) {
    List->Rows = 2;
    EXPECT_EQ(List->Count(), 2);

    List->Rows = 10;
    EXPECT_EQ(List->Count(), 10);
    EXPECT_EQ(List->ItemText(8), "row 8");
    List->SetItemIndex(9);
    EXPECT_EQ(List->ItemIndex(), 9);
    EXPECT_EQ(List->TopIndex(), 6);

    // The focused item and the scroll position are gone from under the list.
    List->Rows = 3;
    EXPECT_EQ(List->ItemIndex(), -1);
    EXPECT_EQ(List->TopIndex(), 0);
    EXPECT_EQ(List->Count(), 3);
    EXPECT_THROW(List->Selected(5), rtl::Exception);
    List->SetItemIndex(5);
    EXPECT_EQ(List->ItemIndex(), -1);
    List->SetItemIndex(2);
    EXPECT_EQ(List->ItemIndex(), 2);
    EXPECT_TRUE(List->Selected(2));

    // Messages see the same.
    List->Rows = 1;
    EXPECT_EQ(List->Perform(LB_GETCURSEL, 0, 0), -1);
    EXPECT_EQ(List->Perform(LB_GETCOUNT, 0, 0), 1);
    List->Rows = 0;
    EXPECT_EQ(List->Count(), 0);
    EXPECT_EQ(List->ItemAtPos(Point(5, 3), true), -1);
}

TEST_F(ListVirtualCountTest, PaintingAndTheSelectionFollowTheCount) {
    List->Rows = 10;
    List->SetItemIndex(9);
    ASSERT_EQ(List->TopIndex(), 6);
    List->Rows = 5;
    EXPECT_EQ(Painted(), (std::vector<int>{1, 2, 3, 4})) << "scrolled back to the last whole page";

    List->SetMultiSelect(true);
    List->Rows = 6;
    List->SelectAll();
    EXPECT_EQ(List->SelCount(), 6);
    List->Rows = 4;
    EXPECT_EQ(List->SelCount(), 4);
    List->Rows = 8;
    EXPECT_EQ(List->SelCount(), 4);
    EXPECT_FALSE(List->Selected(7));
    List->SetSelected(7, true);
    EXPECT_EQ(List->SelCount(), 5);
}

// Only a virtual list takes its count from there; one holding its own items keeps theirs.
TEST_F(ListVirtualCountTest, ListsHoldingTheirItemsKeepTheirOwnCount) {
    List->Rows = 8;
    List->SetStyle(lbOwnerDrawFixed);
    List->Items()->Add("a");
    EXPECT_EQ(List->Count(), 1);
    List->SetItemIndex(5);
    EXPECT_EQ(List->ItemIndex(), -1);
    EXPECT_EQ(Painted(), std::vector<int>{0});
}

}  // namespace
}  // namespace uitest
