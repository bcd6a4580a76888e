// A store that makes its field descriptors again while open (a record set re-reading its columns on
// refresh) keeps filtering by its filter text, over the new descriptors.
#include <gtest/gtest.h>

#include "data/store/DAConsts.h"
#include "data/store/MemData_Filter.h"
#include "memdata_sortfilter_fixture.h"

using namespace sortfiltertest;

namespace {

// A store whose columns can change between one reading of them and the next.
class TReshapedStore : public TStore {
public:
    TReshapedStore() : TStore(Columns(false)) {}
    void DoInitFields() override {
        SetColumns(Columns(FDropQty));
        TStore::DoInitFields();
    }
    static std::vector<TCol> Columns(bool DropQty) {
        std::vector<TCol> cols = {{u"ID", mdtInt32, 4}, {u"NAME", mdtString, 21, 20}};
        if (!DropQty) cols.push_back({u"QTY", mdtInt32, 4});
        return cols;
    }
    bool FDropQty = false;
};

void Fill(TStore& s) {
    s.Add({1, V(u8"abc"), 5});
    s.Add({2, V(u8"xyz"), 7});
    s.Add({3, V(u8"xabc"), 5});
}

}  // namespace

TEST(MemDataFilterFieldsRemade, ExpressionFollowsTheNewFieldDescriptors) {
    TReshapedStore s;
    Fill(s);
    s.SetFilterText("NAME = '*abc*' AND QTY = 5");
    s.FilterUpdated();
    ASSERT_EQ(s.Ids(), (std::vector<int>{1, 3}));

    s.InitFields();
    const TExpressionNode* root = s.FilterExpression();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->LeftOperand->LeftOperand->FieldDesc, s.FieldByName(u"NAME"));
    EXPECT_EQ(root->RightOperand->LeftOperand->FieldDesc, s.FieldByName(u"QTY"));
    s.FilterUpdated();
    EXPECT_EQ(s.Ids(), (std::vector<int>{1, 3}));
    EXPECT_EQ(s.FilterText(), "NAME = '*abc*' AND QTY = 5");
}

TEST(MemDataFilterFieldsRemade, FilterNamingAVanishedFieldIsReported) {
    TReshapedStore s;
    s.SetFilterText("QTY = 5");
    s.FDropQty = true;
    try {
        s.InitFields();
        ADD_FAILURE() << "the filter's field was gone without a word";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), "Field QTY not found");
    }
    // No expression over freed descriptors is left behind.
    EXPECT_EQ(s.FilterExpression(), nullptr);
    EXPECT_EQ(s.FieldCount(), 2);
}
