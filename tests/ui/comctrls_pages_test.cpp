/*
 * Checks the page control, its tab sheets, the status bar and the tab control: which page is
 * active and shown, switching by code, by a tab click and by keys, and OnChanging refusals.
 * Further tests cover hidden tabs, the focus mark on the current tab and the order of a sheet's
 * OnShow and OnHide. PageTest gives each test three sheets, each holding one edit, plus an edit
 * outside the pages. Changes records ActivePageIndex each time OnChange fires.
 */
#include "edit_fixture.h"
#include "framework/ui/ComCtrls.h"

namespace uitest {
namespace {

class PageTest : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        Pages = rtl::Create<TPageControl>(Form);
        Pages->SetParent(Form);
        Pages->SetBounds(0, 40, 380, 200);
        for (const char8_t* caption : {u8"Общие", u8"Поступления", u8"Файлы"}) {
            auto* sheet = rtl::Create<TTabSheet>(Form);
            sheet->SetCaption(Cp(caption));
            // Sheets join in this order, so page i holds Edits[i].
            sheet->SetPageControl(Pages);
            auto* edit = rtl::Create<TEdit>(Form);
            edit->SetParent(sheet);
            Edits.push_back(edit);
        }
        Outside = rtl::Create<TEdit>(Form);
        Outside->SetParent(Form);
        // The index is read after the change, so Changes lists the pages reached.
        Pages->OnChange = [this](TObject*) { Changes.push_back(Pages->ActivePageIndex()); };
        Form->Show();
    }
    TPageControl* Pages = nullptr;
    std::vector<TEdit*> Edits;
    TEdit* Outside = nullptr;
    std::vector<int> Changes;
};

TEST_F(PageTest, TheFirstPageIsActiveAndOnlyTheActivePageShows) {
    EXPECT_EQ(Pages->ActivePageIndex(), 0);
    EXPECT_TRUE(Pages->Pages(0)->Visible());
    EXPECT_FALSE(Pages->Pages(1)->Visible());
    // A hidden page still has the display rectangle as its bounds.
    EXPECT_EQ(Pages->Pages(1)->BoundsRect(), Pages->DisplayRect());
    Pages->SetActivePageIndex(2);
    EXPECT_FALSE(Pages->Pages(0)->Visible());
    EXPECT_TRUE(Pages->Pages(2)->Visible());
    // Changing the page from code fires no OnChange.
    EXPECT_TRUE(Changes.empty()) << "set by code";
}

TEST_F(PageTest, ClickingATabSwitchesPagesUnlessOnChangingRefuses) {
    const TRect tab = Pages->TabRect(1);
    // The click lands three pixels inside the second tab and also gives the control the focus.
    Click(Pages, tab.Left + 3, tab.Top + 3);
    EXPECT_EQ(Pages->ActivePageIndex(), 1);
    EXPECT_TRUE(Pages->Focused());
    EXPECT_EQ(Changes, std::vector<int>{1});
    // Refused, the click on the third tab leaves page 1 active and adds nothing to Changes.
    Pages->OnChanging = [](TObject*, bool& Allow) { Allow = false; };
    const TRect tab2 = Pages->TabRect(2);
    Click(Pages, tab2.Left + 3, tab2.Top + 3);
    EXPECT_EQ(Pages->ActivePageIndex(), 1);
    Pages->OnChanging = nullptr;
    Stroke(K(VK_RIGHT));
    // With the focus on the control, Right moves from page 1 to page 2.
    EXPECT_EQ(Pages->ActivePageIndex(), 2);
}

TEST_F(PageTest, CtrlTabTurnsPagesAndTheFocusFollowsIntoTheNewPage) {
    Edits[0]->SetFocus();
    Stroke(CK(VK_TAB));
    EXPECT_EQ(Pages->ActivePageIndex(), 1);
    // The focus goes from the edit of page 0 to the edit on the page just shown.
    EXPECT_TRUE(Edits[1]->Focused());
    Stroke(CSK(VK_TAB));
    EXPECT_EQ(Pages->ActivePageIndex(), 0);
    EXPECT_TRUE(Edits[0]->Focused());
    // Outside the control Ctrl+Tab does not turn its pages.
    Outside->SetFocus();
    Stroke(CK(VK_TAB));
    EXPECT_EQ(Pages->ActivePageIndex(), 0);
    // Only the two strokes inside the control changed pages; the stroke from Outside added
    // nothing.
    EXPECT_EQ(Changes, (std::vector<int>{1, 0}));
}

TEST_F(PageTest, HiddenTabsAreSkippedAndAFreedActivePageGivesWayToTheNext) {
    Pages->Pages(1)->SetTabVisible(false);
    Edits[0]->SetFocus();
    Stroke(CK(VK_TAB));
    // From page 0 the stroke skips page 1, whose tab is hidden, and lands on page 2.
    EXPECT_EQ(Pages->ActivePageIndex(), 2);
    Pages->Pages(2)->SetTabVisible(false);
    // Hiding the active page's tab moves the control to page 0, the only page left with a visible
    // tab.
    EXPECT_EQ(Pages->ActivePageIndex(), 0);
    // Pages 1 and 2 remain, both with hidden tabs.
    Pages->Pages(0)->Free();
    EXPECT_EQ(Pages->PageCount(), 2);
    EXPECT_EQ(Pages->ActivePage(), nullptr) << "no page with a visible tab is left";
}

TEST(StatusBarTest, PanelsShareTheWidthTheLastTakingTheRest) {
    // The bar has no parent or owner, so it is freed by hand at the end.
    auto* bar = rtl::Create<TStatusBar>(nullptr);
    bar->SetWidth(300);
    auto* a = bar->Panels()->Add();
    a->SetWidth(100);
    auto* b = bar->Panels()->Add();
    b->SetText(Cp(u8"Пользователь: куратор"));
    EXPECT_EQ(bar->PanelRect(0), Rect(0, 0, 100, bar->ClientHeight()));
    // The second panel has no width of its own and runs to the client width.
    EXPECT_EQ(bar->PanelRect(1).Right, bar->ClientWidth());
    EXPECT_EQ(b->Index(), 1);
    EXPECT_EQ(bar->Align(), alBottom);
    // Only indices 0 and 1 exist.
    EXPECT_THROW(bar->Panels()->Items(2), rtl::Exception);
    bar->Free();
}

TEST_F(PageTest, TabControlKeepsItsIndexWithinTheTabs) {
    auto* tabs = rtl::Create<TTabControl>(Form);
    tabs->SetParent(Form);
    tabs->Tabs()->Add("A");
    tabs->Tabs()->Add("B");
    EXPECT_EQ(tabs->TabIndex(), 0);
    int changes = 0;
    tabs->OnChange = [&](TObject*) { ++changes; };
    const TRect r = tabs->TabRect(1);
    Click(tabs, r.Left + 2, r.Top + 2);
    EXPECT_EQ(tabs->TabIndex(), 1);
    tabs->Tabs()->Delete(1);
    // Deleting the current tab 1 leaves tab 0, and that change fires no OnChange, so changes stays
    // 1.
    EXPECT_EQ(tabs->TabIndex(), 0);
    EXPECT_EQ(changes, 1);
}

}  // namespace
}  // namespace uitest

namespace uitest {
namespace {

// The current tab carries the focus mark as soon as the control takes the focus, without a page
// change, and loses it when the focus leaves; the page control and the plain tab control alike.
TEST_F(PageTest, TheCurrentTabShowsTheFocusMarkWhileTheControlIsFocused) {
    auto* tabs = rtl::Create<TTabControl>(Form);
    tabs->SetParent(Form);
    tabs->SetBounds(0, 250, 380, 40);
    tabs->Tabs()->Add("A");
    tabs->Tabs()->Add("B");
    // In these tests form drawing goes to a recording surface, in the form's client coordinates.
    auto& rec = *static_cast<TRecordingSurface*>(Form->Surface());
    for (TCustomTabControl* control : std::initializer_list<TCustomTabControl*>{Pages, tabs}) {
        SCOPED_TRACE(control->ClassName());
        // Starting from Outside and clearing the record leaves only what the focus change draws.
        Outside->SetFocus();
        Pump();
        rec.Clear();
        control->SetFocus();
        Pump();
        ASSERT_TRUE(control->Focused());
        std::vector<const TDrawRecord*> marks = rec.OfKind(TDrawOp::FocusRect);
        ASSERT_EQ(marks.size(), 1u) << "the mark at once";
        // The mark's centre, carried from form client coordinates to the control's, must fall in
        // tab 0, the current tab of both controls.
        EXPECT_TRUE(control->TabRect(0).Contains(control->ScreenToClient(Form->ClientToScreen(Point(
            marks[0]->Rect.Left + marks[0]->Rect.Width() / 2, marks[0]->Rect.Top + marks[0]->Rect.Height() / 2)))))
            << "on the current tab";
        rec.Clear();
        Outside->SetFocus();
        Pump();
        // Losing the focus redraws the tab text with no focus rectangle.
        EXPECT_FALSE(rec.OfKind(TDrawOp::Text).empty()) << "the tab drawn again";
        EXPECT_TRUE(rec.OfKind(TDrawOp::FocusRect).empty()) << "without the mark";
    }
}

TEST_F(InputTest, ASheetHearsItShowsAndHidesTheNewOneFirst) {
    auto* pages = rtl::Create<TPageControl>(Form);
    pages->SetParent(Form);
    pages->SetBounds(0, 0, 300, 200);
    std::vector<std::string> log;
    std::vector<TTabSheet*> sheets;
    for (const char* name : {"One", "Two"}) {
        auto* sheet = rtl::Create<TTabSheet>(Form);
        sheet->SetName(name);
        sheet->SetPageControl(pages);
        // The sheet pointer is captured by value, so each handler logs its own sheet.
        sheet->OnShow = [&log, sheet](TObject*) { log.push_back(sheet->Name() + ":show"); };
        sheet->OnHide = [&log, sheet](TObject*) { log.push_back(sheet->Name() + ":hide"); };
        sheets.push_back(sheet);
    }
    EXPECT_TRUE(log.empty()) << "nothing shows before the form does";
    Form->Show();
    EXPECT_EQ(log, (std::vector<std::string>{"One:show"}));
    log.clear();
    pages->SetActivePage(sheets[1]);
    // The new sheet shows before the old one hides.
    EXPECT_EQ(log, (std::vector<std::string>{"Two:show", "One:hide"}));
    log.clear();
    Form->Hide();
    // Hiding the form hides only the sheet that was shown.
    EXPECT_EQ(log, (std::vector<std::string>{"Two:hide"}));
}

}  // namespace
}  // namespace uitest
