// The after-recalculation notice of the sum list: it follows every recalculation the list makes
// itself, whether or not a sum needs a walk over the records, and never an external one; the
// grid passes it on as its own event.
#include <gtest/gtest.h>

#include "controls/grid/DBSumLst.h"
#include "tests/grid/dbgrid_fixture.h"
#include "tests/support/memds_fixture.h"

using namespace grid;
using rtl::Variant;

namespace {

// One sum to add to the list: its group operation and the name of the field it reads.
struct TSumDef {
    TGroupOperation Op;
    const char16_t* Field;
};

TEST(SumListAfterRecalc, EveryOwnRecalculationIsAnnouncedAfterItsSums) {
    struct TCase {
        const char* Name;
        std::vector<TSumDef> Sums;
        bool External;
        int Notices;  // after the open
    };
    // Every case where the list counts the sums itself expects exactly one notice per
    // recalculation, whether or not the sum walks the records; only the external case expects
    // none.
    const TCase cases[] = {
        {"no sums", {}, false, 1},
        {"a sum without a field", {{goSum, u""}}, false, 1},
        {"an average without a field", {{goAvg, u""}}, false, 1},
        {"a count, which walks", {{goCount, u""}}, false, 1},
        {"a sum over a field, which walks", {{goSum, u"amount"}}, false, 1},
        {"no sums, computed outside", {}, true, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        memdstest::TFixture ds({{u"id", store::mdtInt32, 4}, {u"amount", store::mdtFloat, 8}},
                               {{Variant(1), Variant(2.5)}, {Variant(2), Variant(4.0)}});
        TDBSumListProducer list(nullptr);
        for (const TSumDef& d : c.Sums) {
            TDBSum* s = list.SumCollection()->Add();
            s->SetGroupOperation(d.Op);
            s->SetFieldName(d.Field);
        }
        list.SetExternalRecalc(c.External);
        // changesAtNotice keeps the change count as it stood when the notice fired, so the later
        // check can prove that a change notice came after it.
        int notices = 0, changes = 0, changesAtNotice = -1;
        list.SumListChanged = [&](rtl::TObject*) { ++changes; };
        list.OnAfterRecalcAll = [&](rtl::TObject* Sender) {
            EXPECT_EQ(Sender, &list);
            ++notices;
            changesAtNotice = changes;
        };
        list.AttachDataSet(ds.DS.get());
        // The counters are reset after attaching so that only what the open itself does is
        // counted.
        notices = 0;
        changes = 0;
        ds.DS->Open();
        EXPECT_EQ(notices, c.Notices) << "the open recalculates once";
        if (c.Notices) {
            EXPECT_GT(changes, changesAtNotice) << "the change notice follows";
        }
        // A recalculation asked for directly must send the same number of notices as the open did.
        notices = 0;
        list.RecalcAll();
        EXPECT_EQ(notices, c.Notices) << "and so does an asked recalculation";
        // Sums hold ten-thousandths: the count over the two records is 2 x 10000 = 20000, and the
        // sum of amount is 2.5 + 4.0 = 6.5, stored as 65000.
        for (int i = 0; i < list.SumCollection()->Count(); ++i) {
            TDBSum* s = list.SumCollection()->Items(i);
            if (s->GroupOperation() == goCount) {
                EXPECT_EQ(s->SumValue.Value, 20000);
            } else if (s->FieldName() == u"amount") {
                EXPECT_EQ(s->SumValue.Value, 65000);
            }
        }
        ds.DS->Close();
    }
}

class GridSumListAfterRecalcTest : public gridtest::DBGridTest {};

TEST_F(GridSumListAfterRecalcTest, TheGridHearsOfARecalculationWithoutFooterSums) {
    Bind({u"id", u"name"});
    int notices = 0;
    rtl::TObject* sender = nullptr;
    Grid->OnSumListAfterRecalcAll = [&](rtl::TObject* Sender) {
        ++notices;
        sender = Sender;
    };
    // The grid's handler is set before the list is switched on, so it hears the recalculation that
    // switching on makes; the sender is the sum list, not the grid.
    Grid->SumList()->SetActive(true);
    EXPECT_EQ(notices, 1) << "switching the list on recalculates";
    EXPECT_EQ(sender, Grid->SumList());
    // Closing and reopening the bound dataset is one more recalculation by the list itself, so
    // exactly one notice follows the open.
    People.DS->Close();
    notices = 0;
    People.DS->Open();
    EXPECT_EQ(notices, 1);
}

}  // namespace
