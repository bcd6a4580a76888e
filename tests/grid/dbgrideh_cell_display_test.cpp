// What a data cell shows for a column with its own display format.
#include <gtest/gtest.h>

#include "tests/grid/dbgrid_fixture.h"

namespace gridtest {
namespace {

class GridCellDisplayTest : public DBGridTest {};

TEST_F(GridCellDisplayTest, AColumnsDisplayFormatAppliesToNumbersAndDatesOnly) {
    Bind({u"id", u"born", u"name"});
    Col(0)->SetDisplayFormat("0.00");
    Col(1)->SetDisplayFormat("yyyy");
    Col(2)->SetDisplayFormat("0.00");
    People.DS->First();
    EXPECT_EQ(Col(0)->KeyListDisplayText(), rtl::FormatFloat("0.00", 10));  // the locale's separator
    EXPECT_EQ(Col(1)->KeyListDisplayText(), "1990");
    EXPECT_EQ(Col(2)->KeyListDisplayText(), "");  // a text field shows nothing
    People.DS->Next();                            // born is null
    EXPECT_EQ(Col(1)->KeyListDisplayText(), "");
    Col(2)->SetDisplayFormat("");
    EXPECT_EQ(Col(2)->KeyListDisplayText(), F("name")->DisplayText());
}

}  // namespace
}  // namespace gridtest
