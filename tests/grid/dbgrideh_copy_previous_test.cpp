// Ctrl+' copies the previous record's value into the current cell: a lookup cell takes the
// previous record's key, a key-list cell its code, with the cell editor hidden or open.
#include <gtest/gtest.h>

#include "framework/ui/Messages.h"
#include "tests/grid/grid_user_input.h"

namespace gridtest {
namespace {

class CopyPreviousTest : public DBGridUserTest {};

TEST_F(CopyPreviousTest, LookupAndKeyListCellsTakeThePreviousRecordsKeys) {
    ShowFocused({u"id", u"city", u"flag", u"born"});
    Col(2)->KeyList()->SetCommaText("1,0");
    Col(2)->PickList()->SetCommaText("Yes,No");
    People.DS->Next();
    Pump();
    Grid->SetCol(Grid->DataToGridCol(1));
    Pump();
    KeyWith(ui::VK_CONTROL, 222);
    EXPECT_EQ(F("cid")->AsInteger(), 2);
    EXPECT_EQ(F("city")->AsString(), Cyr("Орёл"));
    EXPECT_EQ(Grid->DBInplaceEdit()->Text(), Cyr("Орёл"));
    // The editor open in the key-list cell hands the key to the grid.
    Grid->SetCol(Grid->DataToGridCol(2));
    Pump();
    ui::KeyPressInput(ui::VK_F2, 0);
    Pump();
    KeyWith(ui::VK_CONTROL, 222);
    EXPECT_EQ(F("flag")->AsString(), "1");
    EXPECT_EQ(Grid->DBInplaceEdit()->Text(), "Yes");
    Grid->SetCol(Grid->DataToGridCol(3));
    Pump();
    KeyWith(ui::VK_CONTROL, 222);
    EXPECT_EQ(F("born")->AsDateTime(), rtl::EncodeDate(1990, 3, 4));
    // Written and posted as the user leaves the record.
    ui::KeyPressInput(ui::VK_RETURN, '\r');
    Pump();
    People.DS->Next();
    Pump();
    EXPECT_EQ(People.DS->State(), db::dsBrowse);
    People.DS->Prior();
    EXPECT_EQ(F("cid")->AsInteger(), 2);
    EXPECT_EQ(F("flag")->AsString(), "1");
}

}  // namespace
}  // namespace gridtest
