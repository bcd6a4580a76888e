// A column's extra button names the form's components as an editor's does: the form is found
// through the column and its grid.
#include <gtest/gtest.h>

#include "framework/ui/ActnList.h"
#include "framework/ui/Menus.h"
#include "tests/grid/column_stream_fixture.h"

namespace gridtest {
namespace {

using ColumnEditButtonReferencesTest = ColumnStreamFixture;

TEST_F(ColumnEditButtonReferencesTest, AColumnButtonsActionAndMenuComeBackWithTheForm) {
    auto* menu = rtl::Create<ui::TPopupMenu>(Form);
    menu->SetName("pmCity");
    auto* action = rtl::Create<ui::TAction>(Form);
    action->SetName("actCity");
    action->SetHint("Pick a city");
    Rebind();
    const std::string plain = Written();
    editors::TEditButtonEh* b = Col(2)->EditButtons()->Add();
    b->SetAction(action);
    b->SetDropdownMenu(menu);
    const std::string written = Written();

    ReadBack(plain);
    ASSERT_EQ(Col(2)->EditButtons()->Count(), 0);
    ReadBack(written);
    ASSERT_EQ(Col(2)->EditButtons()->Count(), 1);
    b = Col(2)->EditButtons()->Items(0);
    EXPECT_EQ(b->Action(), action);
    EXPECT_EQ(b->Hint(), "Pick a city");
    EXPECT_EQ(b->DropdownMenu(), menu);
}

}  // namespace
}  // namespace gridtest
