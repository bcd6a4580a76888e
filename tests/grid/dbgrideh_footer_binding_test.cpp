// Which sum a column footer reads when the column learns its field only after the footer was
// given its aggregate, as a grid built in code before it has a data source does.
#include <gtest/gtest.h>

#include "tests/grid/dbgrid_fixture.h"

namespace gridtest {
namespace {

class FooterBindingTest : public DBGridTest {};

TEST_F(FooterBindingTest, AFooterFollowsTheFieldNameItsColumnIsGivenLater) {
    struct Case {
        const char* What;
        TFooterValueType Type;
        const char16_t* Later;
        const char* Text;
    };
    const Case cases[] = {
        {"sum of a field named after the aggregate", fvtSum, u"id", "60"},
        {"average of a field named after the aggregate", fvtAvg, u"cid", "1"},
        {"renamed to another field", fvtSum, u"cid", "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Grid->SetDataSource(nullptr);
        Grid->Columns()->Clear();
        Grid->SetFooterRowCount(1);
        Grid->SumList()->SetActive(true);
        TColumnEh* column = Grid->Columns()->Add();
        if (std::string(c.What) == "renamed to another field") column->SetFieldName(u"id");
        column->Footer()->SetValueType(c.Type);
        column->SetFieldName(c.Later);
        Grid->SetDataSource(Src);
        TDBSum* sum = column->Footer()->DBSum();
        ASSERT_NE(sum, nullptr);
        EXPECT_EQ(sum->FieldName(), std::u16string(c.Later));
        EXPECT_EQ(Grid->GetFooterValueText(0, column), c.Text);
    }
}

// Binding the same sum again changes nothing and so walks the records no second time.
TEST_F(FooterBindingTest, RebindingAnUnchangedSumDoesNotCountAgain) {
    Bind({u"id"});
    Grid->SetFooterRowCount(1);
    Grid->SumList()->SetActive(true);
    Col(0)->Footer()->SetValueType(fvtSum);
    int walks = 0;
    Grid->OnSumListRecalcAll = [&](rtl::TObject*) { ++walks; };
    Col(0)->SetFieldName(u"id");
    Col(0)->Footer()->SetFieldName(u"");
    EXPECT_EQ(walks, 0);
    Col(0)->Footer()->SetFieldName(u"cid");
    EXPECT_EQ(walks, 1);
    EXPECT_EQ(Grid->GetFooterValueText(0, Col(0)), "3");
}

}  // namespace
}  // namespace gridtest
