// A stored column order brings back a grid that shows one field in two columns as it was, and a
// list that names a field more often than columns show it moves nothing past the end.
#include <gtest/gtest.h>

#include "controls/grid/DBGridEh_Setup.h"
#include "tests/grid/dbgrid_fixture.h"

namespace gridtest {
namespace {

using ColumnOrderSameField = DBGridTest;

TEST_F(ColumnOrderSameField, EachColumnOfARepeatedFieldKeepsItsStoredPlace) {
    Bind({u"name", u"id", u"name", u"born"});
    TColumnEh* first = Grid->Columns()->Items(0);
    TColumnEh* second = Grid->Columns()->Items(2);
    auto ic = CreatePropertyInterceptor(Grid->Columns());
    auto* cols = dynamic_cast<TColumnsEhPropertyInterceptor*>(ic.get());
    ASSERT_NE(cols, nullptr);
    const AnsiString stored = cols->ColumnsIndex();
    EXPECT_EQ(stored, "\"name\",\"id\",\"name\",\"born\"");

    // The user moves columns about; the stored order then comes back.
    Grid->Columns()->Items(3)->SetIndex(0);
    Grid->Columns()->Items(2)->SetIndex(3);
    ASSERT_TRUE(Grid->Columns()->Items(3)->FieldName() == u"id");
    cols->SetColumnsIndex(stored);
    EXPECT_EQ(Grid->Columns()->Items(0), first);
    EXPECT_EQ(Grid->Columns()->Items(2), second);
    EXPECT_EQ(cols->ColumnsIndex(), stored);

    // One column of a field named three times: the extra names find nothing left to move.
    Grid->Columns()->Items(2)->Free();
    EXPECT_NO_THROW(cols->SetColumnsIndex("\"born\",\"name\",\"id\",\"name\",\"name\""));
    EXPECT_EQ(cols->ColumnsIndex(), "\"born\",\"name\",\"id\"");
}

}  // namespace
}  // namespace gridtest
