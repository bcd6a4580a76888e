// Posting from a dataset whose connection is held only for an operation: a post connects once for
// its lock, write and read-back, and a new row still learns the id the engine gave it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/access/writeback_fixture.h"

namespace {

using namespace daccess;

class DisconnectedPostTest : public writeback::WriteBackFixture {
protected:
    void SetUp() override {
        WriteBackFixture::SetUp();
        // Only a read-back shows what the engine made of a renamed source.
        Conn->ExecSQL(
            "CREATE TRIGGER mark_renamed AFTER UPDATE OF name ON sources BEGIN "
            "UPDATE sources SET kind = 100 WHERE id = NEW.id; END");
        Conn->Disconnect();
        Conn->Options()->SetDisconnectedMode(true);
        Conn->AfterConnect = [this](db::TCustomConnection*) { ++Connects; };
    }
    // The connects Action made; the connection is given back after it.
    int ConnectsOf(const std::function<void()>& Action) {
        const int before = Connects;
        Action();
        EXPECT_FALSE(Conn->Connected());
        return Connects - before;
    }
    int Connects = 0;
};

TEST_F(DisconnectedPostTest, ANewRowLearnsTheIdTheEngineGaveIt) {
    TCustomDADataSet* ds = Query("SELECT * FROM sources ORDER BY id");
    ds->Open();
    ds->Append();
    ds->FieldByName("name")->SetAsString("new");
    ds->Post();
    EXPECT_EQ(ds->FieldByName("id")->AsString(), "6");
    // The id is what finds the row for the next write.
    ds->Edit();
    ds->FieldByName("name")->SetAsString("renamed");
    ds->Post();
    EXPECT_EQ(Column("SELECT name FROM sources WHERE id = 6"), (std::vector<std::string>{"renamed"}));
}

TEST_F(DisconnectedPostTest, APostConnectsOnceForItsLockWriteAndReadBack) {
    for (const TLockMode mode : {lmNone, lmOptimistic}) {
        SCOPED_TRACE(mode == lmNone ? "no lock" : "optimistic lock");
        const std::string name = mode == lmNone ? "edited" : "edited again";
        TCustomDADataSet* ds = Query("SELECT * FROM sources ORDER BY id");
        ds->SetRefreshOptions({roAfterInsert, roAfterUpdate});
        ds->SetLockMode(mode);
        ds->Open();
        EXPECT_EQ(ConnectsOf([&] {
                      ds->Edit();
                      ds->FieldByName("name")->SetAsString(name);
                      ds->Post();
                  }),
                  1);
        EXPECT_EQ(ds->FieldByName("kind")->AsInteger(), 100);
        EXPECT_EQ(ConnectsOf([&] {
                      ds->Append();
                      ds->FieldByName("name")->SetAsString("added");
                      ds->Post();
                  }),
                  1);
        const std::string id = ds->FieldByName("id")->AsString();
        EXPECT_EQ(Column("SELECT name FROM sources WHERE id = " + id), (std::vector<std::string>{"added"}));
        EXPECT_EQ(ConnectsOf([&] { ds->Delete(); }), 1);
        EXPECT_EQ(Column("SELECT count(*) FROM sources WHERE id = " + id), (std::vector<std::string>{"0"}));
        EXPECT_EQ(Column("SELECT name FROM sources WHERE id = 1"), (std::vector<std::string>{name}));
        ds->Close();
    }
}

}  // namespace
