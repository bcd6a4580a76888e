// A data source given another open dataset: its links must leave the old one and take up the new.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_dataset.h"

using namespace db;
using namespace dbtest;

namespace {

TEST(DataSourceSwap, LinksCloseOnTheOldDataSetAndOpenOnTheNew) {
    TTestFieldClasses classes;
    rtl::TOwnedPtr<rtl::TComponent> owner(rtl::Create<rtl::TComponent>(nullptr));
    TTestDataSet* sets[2];
    for (int s = 0; s < 2; ++s) {
        sets[s] = rtl::Create<TTestDataSet>(owner.get());
        sets[s]->AddDef(u"id", ftInteger);
        for (int i = 1; i <= 3 + s * 4; ++i) sets[s]->AddRow({Variant(s * 100 + i)});
        sets[s]->Open();
    }
    auto* src = rtl::Create<TDataSource>(owner.get());
    src->SetDataSet(sets[0]);
    TTestLink link;
    link.SetBufferCount(5);
    link.SetDataSource(src);
    ASSERT_TRUE(link.Active());
    ASSERT_EQ(link.RecordCount(), 3);
    std::vector<std::string> states;
    src->OnStateChange = [&](TDataSource* s) { states.push_back(std::to_string(s->State())); };
    link.Log.clear();

    src->SetDataSet(sets[1]);
    EXPECT_EQ(link.Log, (std::vector<std::string>{"inactive", "active"}));
    EXPECT_EQ(states, (std::vector<std::string>{std::to_string(dsInactive), std::to_string(dsBrowse)}));
    EXPECT_EQ(link.RecordCount(), 5) << "the window is the new dataset's";
    EXPECT_EQ(sets[1]->BufferCount(), 5);
    EXPECT_EQ(sets[0]->BufferCount(), 1) << "the old dataset keeps no buffers for the link";
    link.SetActiveRecord(0);
    EXPECT_EQ(sets[1]->FieldByName(u"id")->AsInteger(), 101);

    // A closed dataset in place of an open one only closes the link.
    sets[0]->Close();
    link.Log.clear();
    src->SetDataSet(sets[0]);
    EXPECT_EQ(link.Log, (std::vector<std::string>{"inactive"}));
    link.SetDataSource(nullptr);
}

}  // namespace
