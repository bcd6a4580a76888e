// How IndexFieldNames names its fields, and where a record inserted into a sorted store lands.
#include <gtest/gtest.h>

#include "data/store/DAConsts.h"
#include "memdata_sortfilter_fixture.h"

using namespace sortfiltertest;
using rtl::Variant;

namespace {

// Names with blanks, or named like a keyword, sort once quoted in double quotes or brackets; the
// same keyword unquoted is refused.
TEST(MemDataSortNames, QuotedBracketedAndKeywordNames) {
    TStore s({{u"ID", mdtInt32, 4}, {u"A  B", mdtInt32, 4}, {u"NOT", mdtInt32, 4}, {u"MY NAME", mdtInt32, 4}});
    // Row i holds ID i, [A  B] 10 - i, [NOT] i for odd i and 10 + i for even i, and [MY NAME] (i *
    // 3) % 5; row 2, for instance, gets 8, 12 and 1.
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
        // Going back to ID order first means each case sorts from the same starting order, not
        // from the previous case's result.
        s.SetIndexFieldNames("ID");
        s.SetIndexFieldNames(c.Text);
        EXPECT_EQ(s.Ids(), c.Ids) << c.Text;
    }
    try {
        // Unquoted, NOT is read as the keyword, so the text fails with SInvalidIndexFieldNames
        // although a column bears that name.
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
        // VAL 25 falls between 20 (ID 2) and 30 (ID 3), so the new row must become record 3.
        s.PutFieldAsVariant(2, buf, Variant(25));
        // Neither position leaves a current record, so the inserted row's place comes from its VAL
        // alone, and it becomes current.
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

// A direction moves the current record only that way and only while it is out of order; without
// one its neighbours decide.
TEST(MemDataSortInsert, MoveToSortedPlaceGoesOnlyTheGivenWay) {
    struct TCase {
        int NewId;
        int Direction;
        std::vector<int> Ids;
    } cases[] = {
        {9, 0, {1, 3, 4, 9}},  {0, 0, {0, 1, 3, 4}},  {9, 1, {1, 3, 4, 9}},
        {9, -1, {1, 9, 3, 4}}, {0, -1, {0, 1, 3, 4}}, {0, 1, {1, 0, 3, 4}},
    };
    for (const TCase& c : cases) {
        TStore s({{u"ID", mdtInt32, 4}});
        for (int i = 1; i <= 4; ++i) s.Add({i});
        s.SetIndexFieldNames("ID");
        s.SetRecordNo(2);
        void* buf = s.AllocRecBuf();
        s.GetRecord(buf);
        s.PutFieldAsVariant(1, buf, Variant(c.NewId));
        // PutRecord writes the new ID without reordering, so the list reads 1, NewId, 3, 4 before
        // the move.
        s.PutRecord(buf);
        s.FreeRecBuf(buf);
        // With 9 and -1 the previous neighbour 1 is already smaller, so nothing moves; with 0 and
        // 1 the next neighbour 3 is larger, so the row stays.
        s.MoveToSortedPlace(c.Direction);
        EXPECT_EQ(s.Ids(), c.Ids) << c.NewId << " " << c.Direction;
    }
}

// Closed, the text waits for the columns; prepared, it is read at once.
TEST(MemDataSortNames, TextIsReadOnceTheColumnsAreKnown) {
    storetest::TTestStore s({{u"ID", mdtInt32, 4}});
    // Without descriptors the text is only kept, so an unknown name passes here.
    EXPECT_NO_THROW(s.SetIndexFieldNames("NOPE"));
    EXPECT_TRUE(s.SortColumns().empty());
    // InitFields reads the kept text and fails on NOPE.
    EXPECT_THROW(s.InitFields(), rtl::Exception);
    s.SetIndexFieldNames("ID DESC");
    s.InitFields();
    ASSERT_EQ(s.SortColumns().size(), 1u);
    // Once prepared, the setter reads the text itself and throws on an unknown field.
    s.Prepare();
    try {
        s.SetIndexFieldNames("NOPE");
        ADD_FAILURE() << "an unknown field was taken";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), "Field NOPE not found");
    }
    s.SetIndexFieldNames("ID CIS");
    ASSERT_EQ(s.SortColumns().size(), 1u);
    EXPECT_FALSE(s.SortColumns()[0].DescendingOrder);
    EXPECT_EQ(s.SortColumns()[0].SortType, stCaseInsensitive);
}

}  // namespace
