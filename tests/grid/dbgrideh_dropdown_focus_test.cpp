// Where the focus goes when a cell editor's drop-down closes: back to the editor that opened it,
// so that Alt+Down opens the list again and typing goes on in the cell.
#include <gtest/gtest.h>

#include <functional>

#include "controls/editors/CalculatorEh.h"
#include "controls/grid/DBLookupGridsEh.h"
#include "framework/ui/Messages.h"
#include "framework/ui/StdCtrls.h"
#include "tests/grid/grid_user_input.h"

namespace gridtest {
namespace {

class DropDownFocusTest : public DBGridTypingTest {
public:
    bool EditorHasFocus() {
        TDBGridInplaceEdit* e = Editor();
        return e && e->HandleAllocated() && ui::GetFocus() == e->Handle();
    }
    // Shows the editor, focused, on the given column's cell.
    void OpenEditorOn(int DataCol) {
        GoTo(DataCol);
        Key(ui::VK_F2);
        ASSERT_NE(Editor(), nullptr);
        ASSERT_TRUE(EditorHasFocus());
    }
};

struct CloseCase {
    const char* Name;
    std::function<void(DropDownFocusTest&)> Close;
};

TEST_F(DropDownFocusTest, EveryListGivesTheFocusBackToTheCellEditorHoweverItCloses) {
    ShowFocused({u"id", u"name", u"born", u"city"});
    Col(0)->SetButtonStyle(cbsDropDown);
    Col(1)->PickList()->SetCommaText("Ann,Bob,Cid");
    const struct {
        int Col;
        TColumnEditStyleEh Style;
    } lists[] = {{0, cesDropDown}, {1, cesPickList}, {2, cesCalendar}, {3, cesDataList}};
    const CloseCase closes[] = {
        {"Esc", [](DropDownFocusTest& T) { T.Key(ui::VK_ESCAPE); }},
        {"Enter", [](DropDownFocusTest& T) { T.Key(ui::VK_RETURN); }},
        {"Alt+Down", [](DropDownFocusTest& T) { T.AltKey(ui::VK_DOWN); }},
        {"Alt+Up", [](DropDownFocusTest& T) { T.AltKey(ui::VK_UP); }},
    };
    for (const auto& l : lists) {
        for (const CloseCase& c : closes) {
            SCOPED_TRACE(testing::Message() << "column " << l.Col << ", closed by " << c.Name);
            OpenEditorOn(l.Col);
            TDBGridInplaceEdit* e = Editor();
            ASSERT_EQ(e->EditStyle(), l.Style);
            AltKey(ui::VK_DOWN);
            ASSERT_TRUE(e->ListVisible());
            c.Close(*this);
            EXPECT_FALSE(e->ListVisible());
            EXPECT_TRUE(EditorHasFocus());
            EXPECT_EQ(Form->ActiveControl(), Grid);
            // The same key opens it again at once, and closes it again.
            AltKey(ui::VK_DOWN);
            EXPECT_TRUE(e->ListVisible());
            Key(ui::VK_ESCAPE);
            EXPECT_FALSE(e->ListVisible());
            EXPECT_TRUE(EditorHasFocus());
            // Esc in the editor itself gives the record its value back.
            Key(ui::VK_ESCAPE);
            Key(ui::VK_ESCAPE);
        }
    }
}

// A choice made with the mouse in each list leaves the focus in the editor as well.
TEST_F(DropDownFocusTest, AChoiceClickedInAnyListLeavesTheFocusInTheEditor) {
    ShowFocused({u"id", u"name", u"born", u"city"});
    Col(0)->SetButtonStyle(cbsDropDown);
    Col(1)->PickList()->SetCommaText("Ann,Bob,Cid");
    // Where to click in the open list, in screen coordinates, and the text it gives the cell.
    const struct {
        int Col;
        std::function<TPoint(TDBGridInplaceEdit*)> Where;
        AnsiString Text;
    } clicks[] = {
        {0,
         [](TDBGridInplaceEdit* E) {
             editors::TSpeedButtonEh* ok = E->Calculator()->EqualsKey();
             return ok->ClientToScreen(TPoint{ok->Width() / 2, ok->Height() / 2});
         },
         "10"},
        {1,
         [](TDBGridInplaceEdit* E) {
             editors::TPopupListboxEh* l = E->PickListBox();
             return At(l, 5, l->ItemHeight() + l->ItemHeight() / 2);
         },
         "Bob"},
        {2,
         [](TDBGridInplaceEdit* E) {
             const TRect r = E->Calendar()->DateRect(rtl::EncodeDate(1990, 3, 6));
             return At(E->Calendar(), (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
         },
         rtl::DateToStr(rtl::EncodeDate(1990, 3, 6))},
        {3,
         [](TDBGridInplaceEdit* E) {
             TPopupDataGridEh* g = E->DataList();
             return At(g, 20, g->TitleRowHeight() + g->GetDataRowHeight() / 2);
         },
         Cyr("Тула")},
    };
    for (const auto& c : clicks) {
        SCOPED_TRACE(testing::Message() << "column " << c.Col);
        OpenEditorOn(c.Col);
        TDBGridInplaceEdit* e = Editor();
        AltKey(ui::VK_DOWN);
        ASSERT_TRUE(e->ListVisible());
        const TPoint p = c.Where(e);
        ui::ResetDoubleClick();
        ui::MouseInput(ui::WM_LBUTTONDOWN, p);
        Pump();
        ui::MouseInput(ui::WM_LBUTTONUP, p);
        Pump();
        ASSERT_FALSE(e->ListVisible());
        EXPECT_EQ(e->Text(), c.Text);
        EXPECT_TRUE(EditorHasFocus());
        EXPECT_EQ(Form->ActiveControl(), Grid);
        AltKey(ui::VK_DOWN);
        EXPECT_TRUE(e->ListVisible());
        Key(ui::VK_ESCAPE);
        Key(ui::VK_ESCAPE);
        Key(ui::VK_ESCAPE);
    }
}

// Leaving the cell for another control closes the list and the focus stays where the user put it.
TEST_F(DropDownFocusTest, FocusMovedElsewhereClosesTheListAndStaysThere) {
    ShowFocused({u"id", u"name", u"born", u"city"});
    Col(0)->SetButtonStyle(cbsDropDown);
    Col(1)->PickList()->SetCommaText("Ann,Bob,Cid");
    auto* other = rtl::Create<ui::TEdit>(Form);
    other->SetBounds(10, 170, 100, 21);
    other->SetParent(Form);
    Pump();
    for (int col = 0; col < 4; ++col) {
        SCOPED_TRACE(testing::Message() << "column " << col);
        Grid->SetFocus();
        Pump();
        OpenEditorOn(col);
        TDBGridInplaceEdit* e = Editor();
        AltKey(ui::VK_DOWN);
        ASSERT_TRUE(e->ListVisible());
        const TPoint p = At(other, 5, 5);
        ui::ResetDoubleClick();
        ui::MouseInput(ui::WM_LBUTTONDOWN, p);
        Pump();
        ui::MouseInput(ui::WM_LBUTTONUP, p);
        Pump();
        EXPECT_FALSE(e->ListVisible());
        EXPECT_EQ(ui::GetFocus(), other->Handle());
        EXPECT_EQ(Form->ActiveControl(), other);
    }
}

}  // namespace
}  // namespace gridtest
