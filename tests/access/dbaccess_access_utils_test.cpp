// The class-level access the update machinery and providers use to reach components' internals.
#include <gtest/gtest.h>

#include "data/access/DBAccess.h"
#include "tests/access/lite_dataset_fixture.h"

namespace {

using namespace daccess;
using AccessUtilsTest = litedataset::LiteDataSetFixture;

// GetTablesInfo is read before Open and again after it. After Open it holds the one table behind
// the alias `s`, under its real name.
TEST_F(AccessUtilsTest, TransactionsTablesAndMonitorAreReached) {
    TCustomDADataSet* ds = Query("SELECT s.id FROM sources s");
    // Before Open there is no tables info, so the getter gives null rather than an empty list.
    EXPECT_EQ(TDBAccessUtils::GetTablesInfo(ds), nullptr);
    ds->Open();
    TCRTablesInfo* tables = TDBAccessUtils::GetTablesInfo(ds);
    ASSERT_NE(tables, nullptr);
    ASSERT_EQ(tables->Count(), 1);
    EXPECT_EQ(tables->Items(0)->TableName(), "sources");

    rtl::TOwnedPtr<TCustomDASQL> sql(rtl::Create<TCustomDASQL>(nullptr));
    rtl::TOwnedPtr<TDATransaction> tr(Conn->CreateTransaction());
    // The transaction gets the connection so that GetConnection(tr, 0) has an entry at index 0.
    tr->AddConnection(Conn.get());
    // The field starts out null. After SQLSetTransaction, both the getter and the raw field give
    // `tr`.
    EXPECT_EQ(TDBAccessUtils::SQLTransactionField(sql.get()), nullptr);
    TDBAccessUtils::SQLSetTransaction(sql.get(), tr.get());
    EXPECT_EQ(TDBAccessUtils::SQLGetTransaction(sql.get()), tr.get());
    EXPECT_EQ(TDBAccessUtils::SQLTransactionField(sql.get()), tr.get());
    EXPECT_EQ(TDBAccessUtils::GetConnection(tr.get(), 0), Conn.get());
    // The two are compared by address, so both must return the same class object.
    EXPECT_EQ(&TDBAccessUtils::SQLMonitorClass(Conn.get()), &Conn->SQLMonitorClass());
}

// A fresh dataset has not executed yet, so its rows affected read -1.
TEST_F(AccessUtilsTest, SetSQLTextHoldsItsSwitchesOnlyForTheAssignment) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources WHERE id = :a");
    EXPECT_EQ(TDBAccessUtils::GetRowsAffected(ds), -1);
    // The last switch keeps the current parameters. The text names `:b`, yet the only parameter is
    // still `a`.
    TDBAccessUtils::SetSQLText(ds, "SELECT * FROM sources WHERE id = :b", false, true);
    EXPECT_EQ(TDBAccessUtils::GetSQL(ds), "SELECT * FROM sources WHERE id = :b");
    ASSERT_EQ(ds->Params()->Count(), 1);
    EXPECT_EQ(ds->Params()->Items(0)->Name(), "a");
    // Afterwards a text derives its parameters again.
    ds->SetSQL("SELECT * FROM sources WHERE id = :c");
    ASSERT_EQ(ds->Params()->Count(), 1);
    EXPECT_EQ(ds->Params()->Items(0)->Name(), "c");

    // BeforeClose throws, so the close that the assignment needs fails and SetSQLText raises. The
    // SetSQL after it must still derive its parameter, which shows the switch is not left on after
    // the exception.
    ds->Open();
    ds->BeforeClose = [](db::TDataSet*) { throw rtl::Exception("kept open"); };
    EXPECT_THROW(TDBAccessUtils::SetSQLText(ds, "SELECT * FROM sources WHERE id = :d", false, true), rtl::Exception);
    ds->BeforeClose = nullptr;
    // The parameter is `e` rather than `d` or a leftover, so derivation works again after the
    // failed assignment.
    ds->SetSQL("SELECT * FROM sources WHERE id = :e");
    ASSERT_EQ(ds->Params()->Count(), 1);
    EXPECT_EQ(ds->Params()->Items(0)->Name(), "e");
}

// Generated statements keep the macros the dataset already has; the next text of its own is
// scanned again, also after an assignment that failed.
TEST_F(AccessUtilsTest, SetSQLTextCanLeaveTheMacrosUnscannedForThatAssignmentOnly) {
    // Collects the macro names in their list order, so the expectations below compare whole lists.
    auto macroNames = [](TCustomDADataSet* DataSet) {
        std::vector<AnsiString> names;
        for (int i = 0; i < DataSet->Macros()->Count(); ++i) names.push_back(DataSet->Macros()->Items(i)->Name());
        return names;
    };
    TCustomDADataSet* ds = Query("SELECT * FROM sources &a");
    // The third switch leaves the macros unscanned, so the dataset keeps macro `a` although the
    // new text names `&b`.
    TDBAccessUtils::SetSQLText(ds, "SELECT * FROM sources &b", true, false);
    EXPECT_EQ(TDBAccessUtils::GetSQL(ds), "SELECT * FROM sources &b");
    EXPECT_EQ(macroNames(ds), (std::vector<AnsiString>{"a"}));
    ds->SetSQL("SELECT * FROM sources &c");
    EXPECT_EQ(macroNames(ds), (std::vector<AnsiString>{"c"}));

    ds->Open();
    ds->BeforeClose = [](db::TDataSet*) { throw rtl::Exception("kept open"); };
    // Fails the same way as the parameter case above. The next SetSQL must scan its own macro `e`.
    EXPECT_THROW(TDBAccessUtils::SetSQLText(ds, "SELECT * FROM sources &d", true, false), rtl::Exception);
    ds->BeforeClose = nullptr;
    ds->SetSQL("SELECT * FROM sources &e");
    EXPECT_EQ(macroNames(ds), (std::vector<AnsiString>{"e"}));
}

// A plain db::TDataSource is assigned from a TCRDataSource. The dataset and both switches must
// come across.
TEST_F(AccessUtilsTest, ADataSourceCopiesItsDataSetAndSwitches) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources");
    rtl::TOwnedPtr<TCRDataSource> source(rtl::Create<TCRDataSource>(nullptr));
    source->SetDataSet(ds);
    source->SetAutoEdit(false);
    source->SetEnabled(false);
    rtl::TOwnedPtr<db::TDataSource> copy(rtl::Create<db::TDataSource>(nullptr));
    copy->Assign(source.get());
    EXPECT_EQ(copy->DataSet(), ds);
    EXPECT_FALSE(copy->AutoEdit());
    EXPECT_FALSE(copy->Enabled());
}

}  // namespace
