// How wide a cell's drop-down list opens, and what size a list the user resized leaves in its
// column for the next time.
#include <gtest/gtest.h>

#include "controls/grid/DBLookupGridsEh.h"
#include "framework/ui/Messages.h"
#include "tests/grid/grid_user_input.h"

namespace gridtest {
namespace {

using DropDownSizeTest = DBGridTypingTest;

TEST_F(DropDownSizeTest, TheDataListTakesTheColumnsWidthButNeverLessThanTheEditors) {
    ShowFocused({u"id", u"city"});
    GoTo(1);
    Key(ui::VK_F2);
    TDBGridInplaceEdit* e = Grid->DBInplaceEdit();
    ASSERT_EQ(e->EditStyle(), cesDataList);
    const int editor = e->Width();
    const struct {
        int Setting, Expected;
    } cases[] = {{0, editor}, {editor + 50, editor + 50}, {editor / 2, editor}, {-2, editor}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Setting);
        Col(1)->SetDropDownWidth(c.Setting);
        AltKey(ui::VK_DOWN);
        ASSERT_TRUE(e->ListVisible());
        EXPECT_EQ(e->DataList()->Width(), c.Expected);
        Key(ui::VK_ESCAPE);
        ASSERT_FALSE(e->ListVisible());
    }
    // Fitted to its columns, still not narrower than the editor.
    Col(1)->SetDropDownWidth(-1);
    AltKey(ui::VK_DOWN);
    EXPECT_GE(e->DataList()->Width(), editor);
    Key(ui::VK_ESCAPE);
    TColumnDropDownBoxEh* box = Col(1)->DropDownBox();
    box->Columns()->Add()->SetFieldName(u"city");
    box->Columns()->Items(0)->SetWidth(editor + 100);
    AltKey(ui::VK_DOWN);
    ASSERT_TRUE(e->ListVisible());
    TPopupDataGridEh* list = e->DataList();
    EXPECT_GT(list->Width(), editor + 100);
    EXPECT_EQ(list->ClientWidth(), list->TotalColumnWidth());
    Key(ui::VK_ESCAPE);
}

TEST_F(DropDownSizeTest, APickListResizedByTheUserLeavesItsRowsAndWidthInTheColumn) {
    ShowFocused({u"id", u"name"});
    Col(1)->PickList()->SetCommaText("a,b,c,d,e,f,g,h,i,j");
    Col(1)->SetDropDownWidth(500);
    GoTo(1);
    Key(ui::VK_F2);
    TDBGridInplaceEdit* e = Grid->DBInplaceEdit();
    AltKey(ui::VK_DOWN);
    editors::TPopupListboxEh* list = e->PickListBox();
    ASSERT_TRUE(e->ListVisible());
    // The pick list is as wide as its texts need, whatever the column's drop-down width says.
    EXPECT_EQ(list->Width(), e->Width() + 4);
    const int ih = list->ItemHeight();
    list->SetResized(true);
    list->SetClientHeight(4 * ih);
    list->SetWidth(e->Width() + 30);
    Key(ui::VK_ESCAPE);
    EXPECT_EQ(Col(1)->DropDownRows(), 4);
    EXPECT_EQ(Col(1)->DropDownWidth(), e->Width() + 30);
    AltKey(ui::VK_DOWN);
    EXPECT_EQ(list->Height(), 4 * ih + 4);
    EXPECT_EQ(list->Width(), e->Width() + 4);
    Key(ui::VK_ESCAPE);
}

}  // namespace
}  // namespace gridtest
