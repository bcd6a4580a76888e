// Macros of statements that run on a database file: a new value reaches the statement that runs
// next, whether the statement was prepared or the macro is used only in an update statement.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/access/DBAccess.h"
#include "tests/access/writeback_fixture.h"

namespace {

using namespace daccess;
using MacroStatementsTest = writeback::WriteBackFixture;

TEST_F(MacroStatementsTest, APreparedStatementRunsTheMacrosNewValue) {
    rtl::TOwnedPtr<TCustomDASQL> sql(rtl::Create<TCustomDASQL>(nullptr));
    sql->SetConnection(Conn.get());
    sql->SetSQL("UPDATE sources SET kind = 7 WHERE id IN (&ids)");
    sql->Macros()->MacroByName("ids")->SetValue("1");
    sql->Prepare();
    ASSERT_TRUE(sql->Prepared());

    sql->Macros()->MacroByName("ids")->SetValue("2, 3");
    EXPECT_FALSE(sql->Prepared());
    sql->Execute();
    EXPECT_EQ(Column("SELECT id FROM sources WHERE kind = 7 ORDER BY id"), (std::vector<std::string>{"2", "3"}));

    // Switched off, the reference becomes empty text.
    sql->SetSQL("UPDATE sources SET kind = 8 WHERE id = 4 &extra");
    sql->Macros()->MacroByName("extra")->SetValue("OR id = 5");
    sql->Prepare();
    sql->Macros()->MacroByName("extra")->SetActive(false);
    EXPECT_FALSE(sql->Prepared());
    sql->Execute();
    EXPECT_EQ(Column("SELECT id FROM sources WHERE kind = 8"), std::vector<std::string>{"4"});
}

TEST_F(MacroStatementsTest, AMacroOfTheUpdateStatementOnlyLeavesTheDatasetOpenAndReachesThePost) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources WHERE id IN (&ids) ORDER BY id");
    ds->SetSQLUpdate("UPDATE sources SET name = :name || &suffix WHERE id = :OLD_id");
    ds->MacroByName("ids")->SetValue("1, 2");
    ds->MacroByName("suffix")->SetValue("'-a'");
    ds->Open();

    ds->MacroByName("suffix")->SetValue("'-b'");
    EXPECT_TRUE(ds->Active());
    ds->Edit();
    ds->FieldByName("name")->SetAsString("x");
    ds->Post();
    EXPECT_EQ(Column("SELECT name FROM sources WHERE id = 1"), std::vector<std::string>{"x-b"});

    ds->MacroByName("ids")->SetValue("2");
    EXPECT_FALSE(ds->Active());
    ds->Open();
    EXPECT_EQ(Ids(ds), std::vector<int>{2});
}

// A macro keeps the name it was first written with while the text may spell it otherwise: the
// open dataset still hears that its statement changed.
TEST_F(MacroStatementsTest, AReferenceSpelledInAnotherCaseStillClosesTheDataset) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources WHERE id IN (&ids) ORDER BY id");
    ds->MacroByName("ids")->SetValue("1, 2");
    ds->SetSQL("SELECT * FROM sources WHERE id IN (&IDS) ORDER BY id");
    ASSERT_EQ(ds->Macros()->Items(0)->Name(), "ids");
    ds->Open();
    EXPECT_EQ(Ids(ds), (std::vector<int>{1, 2}));

    ds->MacroByName("ids")->SetValue("3");
    EXPECT_FALSE(ds->Active());
    ds->Open();
    EXPECT_EQ(Ids(ds), std::vector<int>{3});
}

}  // namespace
