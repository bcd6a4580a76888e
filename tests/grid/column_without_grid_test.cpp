// A column in a collection that belongs to no grid: every default that would come from the grid
// falls back to the column's own, and its title follows its font.
#include <gtest/gtest.h>

#include "controls/grid/DBGridEh.h"
#include "framework/rtl/Ownership.h"

namespace gridtest {
namespace {

using namespace grid;

TEST(ColumnWithoutGridTest, DefaultsFallBackAndTheTitleFollowsTheColumnFont) {
    rtl::TOwnedPtr<rtl::TCollection> plain(rtl::Create<rtl::TCollection>(TDBGridColumnEh::StaticClass()));
    auto* c = static_cast<TColumnEh*>(plain->Add());
    EXPECT_EQ(c->Grid(), nullptr);
    EXPECT_EQ(c->Width(), 64);
    EXPECT_EQ(c->FitWidth(), 64);
    EXPECT_EQ(c->Color(), ui::clWindow);
    EXPECT_FALSE(c->ReadOnly());
    EXPECT_FALSE(c->WordWrap());
    EXPECT_FALSE(c->AlwaysShowEditButton());
    EXPECT_FALSE(c->ToolTips());
    EXPECT_EQ(c->Layout(), editors::tlTop);
    EXPECT_EQ(c->Alignment(), db::taLeftJustify);

    c->SetFieldName(u"name");
    EXPECT_EQ(c->Field(), nullptr);
    EXPECT_EQ(c->DisplayName(), "name");

    c->Font()->SetName("Serif Test");
    EXPECT_TRUE(c->AssignedValues().Contains(cvFont));
    EXPECT_EQ(c->Title()->Font()->Name(), "Serif Test");
    EXPECT_FALSE(c->AssignedValues().Contains(cvTitleFont));

    c->SetMaxWidth(50);
    EXPECT_EQ(c->Width(), 50);
    c->SetWidth(-1);
    EXPECT_EQ(c->Width(), 50);
}

}  // namespace
}  // namespace gridtest
