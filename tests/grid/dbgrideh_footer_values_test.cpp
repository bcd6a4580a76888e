// A column footer's own values against those it takes from its field and grid, what assigning,
// restoring and freeing a footer do, and the sum list's definitions as a whole.
#include <gtest/gtest.h>

#include "tests/grid/dbgrid_fixture.h"

namespace gridtest {
namespace {

class FooterValuesTest : public DBGridTest {
protected:
    void SetUp() override {
        DBGridTest::SetUp();
        Bind({u"id", u"name"});
        Grid->SetFooterRowCount(1);
        Grid->SumList()->SetActive(true);
    }
    TDBSumCollection* Sums() { return Grid->SumList()->SumCollection(); }
};

TEST_F(FooterValuesTest, UnassignedValuesFollowTheFieldAndTheGridUntilSetAndAfterRestore) {
    TColumnFooterEh* footer = Col(0)->Footer();
    EXPECT_EQ(footer->Alignment(), F("id")->Alignment());
    Grid->SetFooterColor(ui::clYellow);
    EXPECT_EQ(footer->Color(), ui::clYellow);
    Grid->ColumnDefValues()->Footer()->SetToolTips(true);
    EXPECT_TRUE(footer->ToolTips());
    Grid->FooterFont()->SetSize(15);
    EXPECT_EQ(footer->Font()->Size(), 15);
    EXPECT_FALSE(footer->FontAssigned());

    // Setting what it already shows still makes the value its own.
    footer->SetColor(ui::clYellow);
    footer->SetAlignment(db::taCenter);
    footer->SetToolTips(false);
    footer->Font()->SetSize(9);
    EXPECT_TRUE(footer->FontAssigned());
    Grid->SetFooterColor(ui::clAqua);
    Grid->FooterFont()->SetSize(16);
    EXPECT_EQ(footer->Color(), ui::clYellow);
    EXPECT_EQ(footer->Alignment(), db::taCenter);
    EXPECT_FALSE(footer->ToolTips());
    EXPECT_EQ(footer->Font()->Size(), 9);

    // A copy takes only what the source holds of its own.
    TColumnFooterEh* other = Col(1)->Footer();
    other->SetValueType(fvtStaticText);
    other->SetValue("total");
    other->SetWordWrap(true);
    footer->Assign(other);
    EXPECT_EQ(footer->Color(), ui::clYellow) << "the source's colour is not its own";
    EXPECT_EQ(footer->ValueType(), fvtStaticText);
    EXPECT_EQ(footer->Value(), "total");
    EXPECT_TRUE(footer->WordWrap());
    EXPECT_TRUE(footer->ToolTips()) << "the source's effective tool tips";
    other->SetColor(ui::clRed);
    other->Font()->SetSize(11);
    Col(0)->Footer()->Assign(other);
    EXPECT_EQ(footer->Color(), ui::clRed);
    EXPECT_EQ(footer->Font()->Size(), 11);

    footer->RestoreDefaults();
    EXPECT_EQ(footer->Color(), ui::clAqua);
    EXPECT_EQ(footer->Alignment(), F("id")->Alignment());
    EXPECT_EQ(footer->Font()->Size(), 16);
    EXPECT_FALSE(footer->FontAssigned());
    EXPECT_TRUE(footer->ToolTips());
}

TEST_F(FooterValuesTest, AFooterItemFreedTakesItsSumOutOfTheList) {
    Col(0)->Footers()->Add()->SetValueType(fvtSum);
    Col(0)->Footers()->Add()->SetValueType(fvtCount);
    ASSERT_EQ(Sums()->Count(), 2);
    EXPECT_EQ(Sums()->Items(0)->SumValue.Value, 60 * 10000);
    EXPECT_EQ(Sums()->Items(1)->SumValue.Value, 3 * 10000);
    Col(0)->Footers()->Items(0)->Free();
    ASSERT_EQ(Sums()->Count(), 1);
    EXPECT_EQ(Sums()->Items(0)->GroupOperation(), goCount);
    Col(0)->Footers()->Items(0)->SetValueType(fvtStaticText);
    EXPECT_EQ(Sums()->Count(), 0);
}

// The list's sums may be replaced, cleared or freed by code that knows nothing of the footers:
// a footer whose sum went binds a new one when asked and never touches the one gone.
TEST_F(FooterValuesTest, AFooterWhoseSumTheListLetGoBindsANewOne) {
    TColumnFooterEh* footer = Col(0)->Footer();
    footer->SetValueType(fvtSum);
    ASSERT_EQ(Sums()->Count(), 1);

    // Another list over the same records, with no sums: the grid's list takes its sums.
    TDBSumListProducer other(nullptr);
    other.AttachDataSet(People.DS.get());
    Grid->SumList()->Assign(&other);
    ASSERT_EQ(Sums()->Count(), 0);
    footer->SetValueType(fvtAvg);
    ASSERT_EQ(Sums()->Count(), 1);
    EXPECT_EQ(Grid->GetFooterValueText(0, Col(0)), "20");

    footer->DBSum()->Free();
    footer->SetValueType(fvtNon);
    EXPECT_EQ(Sums()->Count(), 0);

    TColumnFooterEh* item = Col(1)->Footers()->Add();
    item->SetValueType(fvtCount);
    ASSERT_EQ(Sums()->Count(), 1);
    Sums()->Clear();
    item->Free();
    footer->SetValueType(fvtSum);
    ASSERT_EQ(Sums()->Count(), 1);
    EXPECT_EQ(Grid->GetFooterValueText(0, Col(0)), "60");
}

// A new sum may take the memory of one freed behind a footer: the footer must not take it for its own.
TEST_F(FooterValuesTest, AFooterWhoseSumWentDoesNotAdoptTheNextSumBound) {
    TColumnFooterEh* footer = Col(0)->Footer();
    footer->SetValueType(fvtSum);
    Sums()->Clear();
    TColumnFooterEh* other = Col(1)->Footer();
    other->SetValueType(fvtCount);
    ASSERT_EQ(Sums()->Count(), 1);
    EXPECT_EQ(footer->DBSum(), nullptr);

    footer->SetValueType(fvtNon);
    ASSERT_EQ(Sums()->Count(), 1) << "the other footer's sum stays";
    EXPECT_EQ(other->DBSum(), Sums()->Items(0));
    footer->SetValueType(fvtAvg);
    ASSERT_EQ(Sums()->Count(), 2);
    EXPECT_NE(footer->DBSum(), other->DBSum());
    EXPECT_EQ(Grid->GetFooterValueText(0, Col(0)), "20");
    EXPECT_EQ(Grid->GetFooterValueText(0, Col(1)), "3");
}

TEST_F(FooterValuesTest, SumsAreFoundByNameWhateverItsCaseAndCountedWhenAdded) {
    TDBSum* added = Sums()->Add();
    added->SetGroupOperation(goAvg);
    added->SetFieldName(u"ID");
    EXPECT_EQ(Sums()->FindSum(goAvg, u"id"), added);
    EXPECT_EQ(Sums()->FindSum(goSum, u"id"), nullptr);
    EXPECT_EQ(added->SumValue.Value, 20 * 10000);
    // A sum added with its definition complete is counted too.
    int recalcs = 0;
    Grid->OnSumListRecalcAll = [&](rtl::TObject*) { ++recalcs; };
    Sums()->Add();
    EXPECT_EQ(recalcs, 1);
    EXPECT_EQ(Sums()->Items(1)->SumValue.Value, 0);
}

TEST_F(FooterValuesTest, AListAssignedFromAnotherTakesItsSettingsSumsAndHandlers) {
    TDBSumListProducer copy(nullptr);
    int changes = 0;
    const rtl::TNotifyEvent repaint = Grid->SumList()->SumListChanged;
    Grid->SumList()->SetExternalRecalc(true);
    Grid->SumList()->SumListChanged = [&](rtl::TObject*) { ++changes; };
    TDBSum* s = Sums()->Add();
    s->SetFieldName(u"id");
    copy.Assign(Grid->SumList());
    EXPECT_TRUE(copy.Active());
    EXPECT_EQ(copy.DataSet(), People.DS.get());
    EXPECT_TRUE(copy.ExternalRecalc());
    ASSERT_EQ(copy.SumCollection()->Count(), 1);
    EXPECT_EQ(copy.SumCollection()->Items(0)->FieldName(), u"id");
    changes = 0;
    copy.ResetSums();
    EXPECT_EQ(changes, 1);
    copy.SumListChanged = nullptr;
    Grid->SumList()->SumListChanged = repaint;
}

}  // namespace
}  // namespace gridtest
