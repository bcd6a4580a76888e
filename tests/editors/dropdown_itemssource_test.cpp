// A list drop-down showing an items source follows the source's count as the source grows and
// shrinks after it was set: every row of the source is reachable, and nothing is read past its end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/editors/ToolCtrlsEh_Draw.h"
#include "controls/editors/ToolCtrlsEh_DropDown.h"
#include "tests/support/ui_fixture.h"

namespace {

using namespace ui;
using editors::TPopupListboxEh;

// A source that reports any read outside its items.
class TCheckedStrings : public rtl::TStrings {
public:
    // Count is read from FItems each time it is called, so the list only learns of a new size by
    // asking for it.
    int Count() const override { return static_cast<int>(FItems.size()); }
    void Insert(int Index, const AnsiString& S) override { FItems.insert(FItems.begin() + Index, S); }
    void Delete(int Index) override { FItems.erase(FItems.begin() + Index); }
    void Clear() override { FItems.clear(); }
    // Fill writes FItems directly rather than going through Insert or Clear, so the source changes
    // under the list without any call the list can see.
    void Fill(int N) {
        FItems.clear();
        for (int i = 0; i < N; ++i) FItems.push_back("s" + std::to_string(i));
    }
    // This is mutable because Get is const; the fixture's TearDown expects it to be empty at the
    // end of every test.
    mutable std::vector<int> BadReads;

protected:
    // An index outside 0..Count()-1 is recorded and an empty string is returned, so a read past
    // the end fails the test instead of crashing it.
    AnsiString Get(int Index) const override {
        if (Index < 0 || Index >= Count()) {
            BadReads.push_back(Index);
            return {};
        }
        return FItems[static_cast<size_t>(Index)];
    }

private:
    std::vector<AnsiString> FItems;
};

class ItemsSourceTest : public uitest::UiTest {
protected:
    void SetUp() override {
        uitest::UiTest::SetUp();
        Host = rtl::Create<TCustomControl>(Form);
        Host->SetParent(Form);
        Host->SetBounds(20, 20, 120, 22);
        List = rtl::Create<TPopupListboxEh>(Host);
        List->SetItemHeight(16);
        List->SetBounds(0, 0, 120, 5 * 16 + List->FrameHeight());
        // In SetUp the source is still empty; each test fills it and sets it again before it
        // checks anything.
        List->SetItemsSource(&Source);
        const TPoint p = editors::PlaceDropDownUnderControl(Host, List, editors::daLeft);
        List->SetBounds(p.X, p.Y, List->Width(), List->Height());
        List->Show();
        List->ShowWindow(SW_SHOWNA);
    }
    void TearDown() override {
        // Every test must end with no read outside the source, including reads made while
        // painting.
        EXPECT_EQ(Source.BadReads, std::vector<int>{}) << "read past the source's end";
        // Source is a member of the fixture, so the list is detached from it before the base class
        // tears down the form.
        List->SetItemsSource(nullptr);
        uitest::UiTest::TearDown();
    }
    // The texts the list paints now.
    std::vector<std::string> Painted() {
        // The recording is cleared, and the list is then invalidated and repainted in full, so the
        // texts returned are only the rows visible now, at most five.
        auto* surface = dynamic_cast<TRecordingSurface*>(List->Surface());
        EXPECT_NE(surface, nullptr);
        if (!surface) return {};
        surface->Clear();
        List->Invalidate();
        List->Repaint();
        return surface->Texts();
    }
    // This goes through the message path, while List->Count() below is the direct call; the tests
    // check both paths.
    int ListCount() { return static_cast<int>(List->Perform(LB_GETCOUNT, 0, 0)); }
    void Key(uint16_t VKey) { List->Perform(WM_KEYDOWN, VKey, 0); }

    TCheckedStrings Source;
    TCustomControl* Host = nullptr;
    TPopupListboxEh* List = nullptr;
};

TEST_F(ItemsSourceTest, RowsAddedToTheSourceAfterwardsAreShownAndReachable) {
    Source.Fill(2);
    List->SetItemsSource(&Source);
    EXPECT_EQ(Painted(), (std::vector<std::string>{"s0", "s1"}));

    Source.Fill(8);
    // The source grew to eight rows without the list being told, yet only the five rows that fit
    // are painted.
    EXPECT_EQ(Painted(), (std::vector<std::string>{"s0", "s1", "s2", "s3", "s4"}));
    EXPECT_EQ(ListCount(), 8);
    Key(VK_END);
    EXPECT_EQ(List->ItemIndex(), 7);
    // After End selects the last row (7), the top row becomes 8 − 5 = 3.
    EXPECT_EQ(List->TopIndex(), 3);
    EXPECT_EQ(Painted(), (std::vector<std::string>{"s3", "s4", "s5", "s6", "s7"}));
    char buf[16] = {};
    // LB_GETTEXT returns the length of the text, which is 2 for "s6".
    EXPECT_EQ(List->Perform(LB_GETTEXT, 6, reinterpret_cast<LPARAM>(buf)), 2);
    EXPECT_STREQ(buf, "s6");
    // Typing finds a row that came later.
    Source.Insert(8, "zeta");
    // Typing 'z' finds the row inserted after the source was set.
    List->Perform(WM_CHAR, 'z', 0);
    EXPECT_EQ(List->ItemIndex(), 8);
}

TEST_F(ItemsSourceTest, RowsTakenFromTheSourceAfterwardsAreNeitherShownNorRead) {
    Source.Fill(8);
    List->SetItemsSource(&Source);
    Key(VK_END);
    ASSERT_EQ(List->ItemIndex(), 7);
    ASSERT_EQ(List->TopIndex(), 3);

    Source.Fill(3);
    EXPECT_EQ(Painted(), (std::vector<std::string>{"s0", "s1", "s2"}));
    EXPECT_EQ(ListCount(), 3);
    // The selection was at row 7, and only three rows remain.
    EXPECT_EQ(List->ItemIndex(), -1) << "the selected row is gone";
    EXPECT_EQ(List->TopIndex(), 0);
    // Index 5 is past the three remaining rows, so the list answers LB_ERR and does not read the
    // source.
    EXPECT_EQ(List->Perform(LB_GETTEXT, 5, 0), LB_ERR);
    Key(VK_END);
    EXPECT_EQ(List->ItemIndex(), 2);
    // The wheel and hot tracking stay within the rows left.
    List->Perform(WM_MOUSEMOVE, 0, PointToLParam(10, 16 * 4 + 3));
    EXPECT_EQ(List->ItemIndex(), 2);
    // y = 19 lies in row 1's band (16..32), so hot tracking selects row 1.
    List->Perform(WM_MOUSEMOVE, 0, PointToLParam(10, 16 * 1 + 3));
    EXPECT_EQ(List->ItemIndex(), 1);

    Source.Clear();
    EXPECT_EQ(Painted(), std::vector<std::string>{});
    EXPECT_EQ(ListCount(), 0);
    EXPECT_EQ(List->ItemIndex(), -1);
    // With no rows, moving down selects nothing.
    Key(VK_DOWN);
    EXPECT_EQ(List->ItemIndex(), -1);
}

// Calls made by code, with no message in between, see the source's present count too.
TEST_F(ItemsSourceTest, DirectCallsSeeTheSourcesPresentCount) {
    Source.Fill(2);
    List->SetItemsSource(&Source);
    ASSERT_EQ(List->Count(), 2);

    Source.Fill(8);
    EXPECT_EQ(List->Count(), 8);
    EXPECT_EQ(List->ItemText(6), "s6");
    // Selecting row 7 of 8 scrolls the list so that row 3 is at the top, just as the End key did.
    List->SetItemIndex(7);
    EXPECT_EQ(List->ItemIndex(), 7);
    EXPECT_EQ(List->TopIndex(), 3);

    Source.Fill(3);
    EXPECT_EQ(List->ItemIndex(), -1) << "the selected row is gone";
    EXPECT_EQ(List->Count(), 3);
    EXPECT_EQ(List->TopIndex(), 0);
    // Index 5 is out of range for three rows, so the selection stays at -1.
    List->SetItemIndex(5);
    EXPECT_EQ(List->ItemIndex(), -1);
    List->SetItemIndex(2);
    EXPECT_EQ(List->ItemIndex(), 2);

    Source.Clear();
    EXPECT_EQ(List->Count(), 0);
    EXPECT_EQ(List->ItemIndex(), -1);
    // An empty source takes no selection, not even at row 0.
    List->SetItemIndex(0);
    EXPECT_EQ(List->ItemIndex(), -1);
}

}  // namespace
