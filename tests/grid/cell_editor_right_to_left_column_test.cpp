// The cell editor of a column that reads right to left: its buttons sit at the left of the
// text, the text keeps clear of them, and a click there still reaches the button.
#include <gtest/gtest.h>

#include "framework/ui/Messages.h"
#include "tests/grid/grid_user_input.h"

namespace gridtest {
namespace {

class TMirroredColumnEh : public TColumnEh {
    RTL_CLASS(TMirroredColumnEh, TColumnEh)
public:
    using TColumnEh::TColumnEh;
    static inline bool RightToLeft = false;
    bool UsesRightToLeftAlignment() const override { return RightToLeft; }
};

class TMirroredColumnsGridEh : public TDBGridTestEh {
    RTL_CLASS(TMirroredColumnsGridEh, TDBGridTestEh)
public:
    using TDBGridTestEh::TDBGridTestEh;
    TDBGridColumnsEh* CreateColumns() override {
        return rtl::Create<TDBGridColumnsEh>(this, TMirroredColumnEh::StaticClass());
    }
};

class RightToLeftEditorTest : public DBGridTypingTest {
protected:
    void SetUp() override {
        DBGridTypingTest::SetUp();
        Grid->Free();
        Grid = rtl::Create<TMirroredColumnsGridEh>(Form);
        Grid->SetBounds(10, 10, 300, 150);
        Grid->SetParent(Form);
    }
    void TearDown() override {
        TMirroredColumnEh::RightToLeft = false;
        DBGridTypingTest::TearDown();
    }
    // The current cell's editor, opened with F2 after the columns turn to the given reading.
    TDBGridInplaceEdit* EditorReading(bool Mirrored) {
        TMirroredColumnEh::RightToLeft = Mirrored;
        Grid->InvalidateEditor();
        Key(ui::VK_F2);
        return Grid->DBInplaceEdit();
    }
};

TEST_F(RightToLeftEditorTest, ButtonsAndTextSwapSidesAndTheButtonStillClicks) {
    ShowFocused({u"id", u"born"});
    Grid->SetFlat(true);
    editors::TEditButtonEh* extra = Col(1)->EditButtons()->Add();
    extra->SetWidth(12);
    int extraClicks = 0;
    extra->OnClick = [&](rtl::TObject*, bool&) { ++extraClicks; };
    GoTo(1);
    const int w = editors::FlatButtonWidth();
    for (bool mirrored : {false, true}) {
        SCOPED_TRACE(mirrored);
        TDBGridInplaceEdit* e = EditorReading(mirrored);
        ASSERT_NE(e, nullptr);
        ASSERT_EQ(e->EditStyle(), cesCalendar);
        const auto& main = e->ButtonControls()[0];
        const auto& col = e->ButtonControls()[1];
        EXPECT_EQ(e->ButtonsWidth(), w + 1 + 12 + 1);
        // The column's button is outermost, the main one next to the text, a line between.
        if (mirrored) {
            EXPECT_EQ(col.Button->Left(), 0);
            EXPECT_EQ(col.Separator->Left(), 12);
            EXPECT_EQ(main.Button->Left(), 13);
            EXPECT_EQ(main.Separator->Left(), 13 + w);
            EXPECT_EQ(e->EditRect().Left, 2 + e->ButtonsWidth());
            EXPECT_EQ(e->EditRect().Right, e->Width() - 2);
        } else {
            EXPECT_EQ(col.Button->Left() + 12, e->ClientWidth());
            EXPECT_EQ(main.Button->Left() + w + 1, col.Button->Left());
            EXPECT_EQ(e->EditRect().Left, 2);
            EXPECT_EQ(e->EditRect().Right, e->Width() - 2 - e->ButtonsWidth());
        }
        ui::ResetDoubleClick();
        const TPoint p = At(col.Button, col.Button->Width() / 2, col.Button->Height() / 2);
        ui::MouseInput(ui::WM_LBUTTONDOWN, p);
        Pump();
        ui::MouseInput(ui::WM_LBUTTONUP, p);
        Pump();
        EXPECT_EQ(extraClicks, mirrored ? 2 : 1);
        Key(ui::VK_ESCAPE);
        Key(ui::VK_ESCAPE);
    }
}


// The list of a right-to-left column lines up with the editor's right edge, as its text does.
TEST_F(RightToLeftEditorTest, TheDropDownListLinesUpWithTheEditorsReadingEdge) {
    ShowFocused({u"id", u"name"});
    // A text a little wider than the cell, so that the list overhangs on one side only.
    ui::TBitmap measure;
    measure.Canvas()->Font()->Assign(Grid->Font());
    AnsiString wide = "W";
    while (measure.Canvas()->TextWidth(wide) < Col(1)->Width() + 8) wide += 'W';
    Col(1)->PickList()->Add(wide);
    Col(1)->PickList()->Add("a");
    GoTo(1);
    for (bool mirrored : {false, true}) {
        SCOPED_TRACE(mirrored);
        TDBGridInplaceEdit* e = EditorReading(mirrored);
        ASSERT_NE(e, nullptr);
        AltKey(ui::VK_DOWN);
        ASSERT_TRUE(e->ListVisible());
        ui::TWinControl* list = e->PickListBox();
        const TPoint at = e->Parent()->ClientToScreen(TPoint{e->Left(), e->Top()});
        ASSERT_GT(list->Width(), e->Width());
        ASSERT_GT(at.X + e->Width(), list->Width()) << "room on the left for the overhang";
        if (mirrored)
            EXPECT_EQ(list->Left() + list->Width(), at.X + e->Width());
        else
            EXPECT_EQ(list->Left(), at.X);
        Key(ui::VK_ESCAPE);
        ASSERT_FALSE(e->ListVisible());
        Key(ui::VK_ESCAPE);
    }
}

}  // namespace
}  // namespace gridtest
