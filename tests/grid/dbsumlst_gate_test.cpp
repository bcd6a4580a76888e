// A sum list whose owner is still loading or being designed leaves the dataset alone until it
// may work: nothing hooked, nothing counted; finishing the load hooks and counts at once.
#include <gtest/gtest.h>

#include "controls/grid/DBSumLst.h"
#include "tests/support/memds_fixture.h"

using namespace grid;
using rtl::Variant;

namespace {

class SumListGateTest : public ::testing::Test {
protected:
    SumListGateTest()
        : Data({{u"id", store::mdtInt32, 4}, {u"v", store::mdtInt32, 4}},
               {{Variant(1), Variant(5)}, {Variant(2), Variant(7)}}) {}
    void SetUp() override { Data.DS->Open(); }
    void Bump(int By) {
        Data.DS->First();
        Data.DS->Edit();
        Data.F("v")->SetAsInteger(Data.F("v")->AsInteger() + By);
        Data.DS->Post();
    }
    memdstest::TFixture Data;
    rtl::TOwnedPtr<rtl::TComponent> Owner{rtl::Create<rtl::TComponent>(nullptr)};
};

TEST_F(SumListGateTest, WhileTheOwnerLoadsNothingIsHookedUntilLoadingFinishes) {
    TDBSumListProducer list(Owner.get());
    TDBSum* sum = list.SumCollection()->Add();
    sum->SetFieldName(u"v");
    int changes = 0;
    list.SumListChanged = [&](rtl::TObject*) { ++changes; };
    Owner->SetComponentStateFlag(rtl::csLoading, true);
    list.AttachDataSet(Data.DS.get());
    list.SetActive(false);
    list.SetActive(true);
    EXPECT_FALSE(list.EventsHooked());
    Bump(1);
    EXPECT_EQ(sum->SumValue.Value, 0) << "nothing is counted while loading";
    EXPECT_EQ(changes, 0);
    Owner->Loaded();
    list.FinishLoading();
    EXPECT_TRUE(list.EventsHooked());
    EXPECT_EQ(sum->SumValue.Value, 13 * 10000);
    EXPECT_GT(changes, 0);
    Bump(2);
    EXPECT_EQ(sum->SumValue.Value, 15 * 10000);
}

TEST_F(SumListGateTest, APlainListRestsWhileItsOwnerIsDesigned) {
    Owner->SetDesigning(true);
    TDBSumListProducer list(Owner.get());
    TDBSum* sum = list.SumCollection()->Add();
    sum->SetFieldName(u"v");
    list.AttachDataSet(Data.DS.get());
    EXPECT_FALSE(list.EventsHooked());
    EXPECT_EQ(sum->SumValue.Value, 0);
    Bump(1);
    EXPECT_EQ(sum->SumValue.Value, 0);
    // Once the owner is out of the designer, attaching again hooks and counts.
    Owner->SetDesigning(false);
    list.AttachDataSet(nullptr);
    list.AttachDataSet(Data.DS.get());
    EXPECT_TRUE(list.EventsHooked());
    EXPECT_EQ(sum->SumValue.Value, 13 * 10000);
}

}  // namespace
