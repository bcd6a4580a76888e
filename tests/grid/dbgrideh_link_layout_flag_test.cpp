// The grid's layout rebuilt from its data link's notice runs under the link's layout flag.
#include <gtest/gtest.h>

#include <vector>

#include "dbgrid_fixture.h"

namespace gridtest {
namespace {

class TLayoutWatchGridEh : public TDBGridTestEh {
    RTL_CLASS(TLayoutWatchGridEh, TDBGridTestEh)
public:
    using TDBGridTestEh::TDBGridTestEh;
    void LinkLayoutChanged() override {
        Flags.push_back(InDataLinkLayoutChange());
        TDBGridTestEh::LinkLayoutChanged();
    }
    std::vector<bool> Flags;
};

using LinkLayoutFlagTest = DBGridTest;

TEST_F(LinkLayoutFlagTest, TheLayoutIsRebuiltUnderTheLinksFlag) {
    Grid->Free();
    auto* grid = rtl::Create<TLayoutWatchGridEh>(Form);
    grid->SetBounds(10, 10, 300, 150);
    grid->SetParent(Form);
    grid->Columns()->Add()->SetFieldName(u"id");
    grid->SetDataSource(Src);
    grid->Flags.clear();
    // A field's display change reaches the grid as the link's layout change.
    F("id")->SetDisplayLabel(u"Number");
    ASSERT_FALSE(grid->Flags.empty());
    EXPECT_TRUE(grid->Flags.back());
    EXPECT_FALSE(grid->InDataLinkLayoutChange());
    Grid = nullptr;
}

}  // namespace
}  // namespace gridtest
