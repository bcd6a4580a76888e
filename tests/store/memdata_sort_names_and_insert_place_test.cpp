// How IndexFieldNames names its fields, and where a record inserted into a sorted store lands.
#include <gtest/gtest.h>

#include "data/store/DAConsts.h"
#include "memdata_sortfilter_fixture.h"

using namespace sortfiltertest;
using rtl::Variant;

namespace {

TEST(MemDataSortNames, QuotedBracketedAndKeywordNames) {
    TStore s({{u"ID", mdtInt32, 4}, {u"A  B", mdtInt32, 4}, {u"NOT", mdtInt32, 4}, {u"MY NAME", mdtInt32, 4}});
    for (int i = 1; i <= 4; ++i) s.Add({i, 10 - i, i % 2 ? i : 10 + i, (i * 3) % 5});
    struct TCase {
        const char* Text;
        std::vector<int> Ids;
    } cases[] = {
        {"\"MY NAME\" DESC", {3, 1, 4, 2}},
        {"[A  B]", {4, 3, 2, 1}},
        {"[NOT] DESC", {4, 2, 3, 1}},
        {"[MY NAME];ID", {2, 4, 1, 3}},
    };
    for (const TCase& c : cases) {
        s.SetIndexFieldNames("ID");
        s.SetIndexFieldNames(c.Text);
        EXPECT_EQ(s.Ids(), c.Ids) << c.Text;
    }
    try {
        s.SetIndexFieldNames("NOT DESC");
        ADD_FAILURE() << "a keyword was taken as a name";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), SInvalidIndexFieldNames);
    }
}

TEST(MemDataSortInsert, RecordInsertedWithoutACurrentRecordFindsItsPlace) {
    for (bool atBegin : {true, false}) {
        SCOPED_TRACE(atBegin ? "at the beginning" : "at the end");
        TStore s({{u"ID", mdtInt32, 4}, {u"VAL", mdtInt32, 4}});
        for (int i = 1; i <= 4; ++i) s.Add({i, i * 10});
        s.SetIndexFieldNames("VAL");
        void* buf = s.AllocRecBuf();
        s.InitRecord(buf);
        s.PutFieldAsVariant(1, buf, Variant(5));
        s.PutFieldAsVariant(2, buf, Variant(25));
        if (atBegin)
            s.SetToBegin();
        else
            s.SetToEnd();
        s.InsertRecord(buf);
        s.FreeRecBuf(buf);
        EXPECT_EQ(s.GetRecordNo(), 3);
        EXPECT_EQ(s.Ids(), (std::vector<int>{1, 2, 5, 3, 4}));
    }
}

}  // namespace
