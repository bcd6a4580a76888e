// Writing a statement's macros or a query's options copies the given object's contents.
#include <gtest/gtest.h>

#include "tests/components/uni_fixture.h"

namespace {

using namespace unitest;

// Each test gets the fixture's connection `Conn` and its `Query`, `Column` and `Raw` helpers.
class UniCopyingSettersTest : public UniFixture {};

TEST_F(UniCopyingSettersTest, AStatementTakesCopiesOfTheMacrosItIsGiven) {
    rtl::TOwnedPtr<TUniSQL> from(rtl::Create<TUniSQL>(nullptr));
    from->SetSQL("UPDATE &tbl SET kind = 5");
    from->Macros()->Items(0)->SetValue("sources");
    rtl::TOwnedPtr<TUniSQL> sql(rtl::Create<TUniSQL>(nullptr));
    sql->SetConnection(Conn.get());
    sql->SetSQL("UPDATE &tbl SET kind = 4");
    // `from`'s later change to "contacts" does not reach `sql`, whose macro still reads "sources",
    // so `SetMacros` copies the values instead of sharing `from`'s collection.
    sql->SetMacros(from->Macros());
    from->Macros()->Items(0)->SetValue("contacts");
    EXPECT_EQ(sql->Macros()->Items(0)->Value(), "sources");
    // With &tbl taken as sources, the update sets kind = 4 on every row of sources, so six rows
    // are affected and 4 is the only kind left.
    sql->Execute();
    EXPECT_EQ(sql->RowsAffected(), 6);
    EXPECT_EQ(Column("SELECT DISTINCT kind FROM sources"), std::vector<std::string>{"4"});
}

TEST_F(UniCopyingSettersTest, AQueryTakesACopyOfTheOptionsItIsGiven) {
    VUdeVizov* from = Query("SELECT 1", false);
    from->Options()->SetTrimVarChar(true);
    from->Options()->SetSetFieldsReadOnly(false);
    VUdeVizov* q = Query("SELECT name || '  ' AS padded FROM sources WHERE id = 1", false);
    // Both options set on `from` are copied; `from`'s later change to `TrimVarChar` leaves `q`'s
    // copy at true.
    q->SetOptions(from->Options());
    from->Options()->SetTrimVarChar(false);
    EXPECT_TRUE(q->Options()->TrimVarChar());
    EXPECT_FALSE(q->Options()->SetFieldsReadOnly());
    q->Open();
    // The padded value comes back without its trailing spaces, which shows the copied
    // `TrimVarChar` is in force on `q`.
    EXPECT_EQ(q->FieldByName("padded")->AsString(), "S1");
}

}  // namespace
