// A statement's AfterExecute handler runs once the run has let go of the connection, and every
// run, nested or failing, gives back the connection it took.
#include <gtest/gtest.h>

#include "tests/components/uni_fixture.h"

namespace {

using namespace unitest;

class UniAfterExecuteConnectionTest : public UniFixture {
protected:
    void SetUp() override {
        UniFixture::SetUp();
        // Each run connects for itself and disconnects when the last user lets go.
        Conn->Options()->SetDisconnectedMode(true);
        Sql.reset(rtl::Create<TUniSQL>(nullptr));
        Sql->SetConnection(Conn.get());
    }
    void TearDown() override {
        Sql.reset();
        UniFixture::TearDown();
    }
    rtl::TOwnedPtr<TUniSQL> Sql;
};

TEST_F(UniAfterExecuteConnectionTest, TheHandlerSeesTheRunsResultsAndTheConnectionReleased) {
    Sql->SetSQL("INSERT INTO contacts (source_id, person) VALUES (:s, 'x')");
    struct Seen {
        bool Result = false;
        bool Connected = true;
        int64_t Id = 0;
        int Rows = 0;
    } seen;
    Sql->AfterExecute = [&](rtl::TObject*, bool Result) {
        seen = {Result, Conn->Connected(), Sql->LastInsertId(), Sql->RowsAffected()};
    };
    Sql->Params()->Items(0)->SetValue(Variant(4));
    Sql->Execute();
    EXPECT_TRUE(seen.Result);
    EXPECT_FALSE(seen.Connected);
    EXPECT_EQ(seen.Id, 1);
    EXPECT_EQ(seen.Rows, 1);
    EXPECT_EQ(Column("SELECT source_id FROM contacts"), std::vector<std::string>{"4"});
}

TEST_F(UniAfterExecuteConnectionTest, NestedAndFailingRunsGiveTheConnectionBack) {
    Sql->SetSQL("INSERT INTO contacts (source_id) VALUES (:s)");
    // A run started from the handler, and one started before the statement runs.
    rtl::TOwnedPtr<TUniSQL> log(rtl::Create<TUniSQL>(nullptr));
    log->SetConnection(Conn.get());
    log->SetSQL("UPDATE numbers SET last = last + 1 WHERE kind = 1");
    Sql->BeforeExecute = [&](rtl::TObject*) { log->Execute(); };
    Sql->AfterExecute = [&](rtl::TObject*, bool) { log->Execute(); };
    Sql->Params()->Items(0)->SetValue(Variant(2));
    Sql->Execute();
    EXPECT_FALSE(Conn->Connected());
    EXPECT_EQ(Column("SELECT last FROM numbers WHERE kind = 1"), std::vector<std::string>{"12"});

    // NOT NULL refuses the row: the handler hears of the failure, and the connection goes anyway.
    bool failed = false;
    Sql->AfterExecute = [&](rtl::TObject*, bool Result) { failed = !Result; };
    Sql->Params()->Items(0)->SetValue(Variant::Null());
    EXPECT_THROW(Sql->Execute(), EUniError);
    EXPECT_TRUE(failed);
    EXPECT_FALSE(Conn->Connected());
    EXPECT_EQ(Column("SELECT count(*) FROM contacts"), std::vector<std::string>{"1"});
}

}  // namespace
