// Writes of a query over a database file: with LocalUpdate only the fetched rows change, a
// write the database refuses leaves the rows and the file as they were, and an OnUpdateRecord
// handler stands in for the database when cached changes are applied.
#include <gtest/gtest.h>

#include "tests/components/uni_fixture.h"

namespace {

using namespace unitest;

struct UniLocalUpdateAndRefusedWrites : UniFixture {
    std::vector<std::string> Names() { return Column("SELECT name FROM sources ORDER BY id"); }
    static std::vector<std::string> Shown(db::TDataSet* DataSet) {
        std::vector<std::string> r;
        for (DataSet->First(); !DataSet->Eof(); DataSet->Next())
            r.push_back(DataSet->FieldByName("name")->AsString().c_str());
        return r;
    }
    const std::vector<std::string> Stored{"S1", "S2", "S3", "S4", "S5", "S6"};
};

TEST_F(UniLocalUpdateAndRefusedWrites, LocalUpdateChangesOnlyTheFetchedRows) {
    VUdeVizov* q = Query("SELECT id, name FROM sources ORDER BY id");
    q->Open();
    q->SetLocalUpdate(true);
    PostName(q, "edited");
    q->Last();
    q->Delete();
    q->Append();
    q->FieldByName("id")->SetAsInteger(99);
    q->FieldByName("name")->SetAsString("new");
    q->Post();
    EXPECT_EQ(Shown(q), (std::vector<std::string>{"edited", "S2", "S3", "S4", "S5", "new"}));
    EXPECT_EQ(Names(), Stored);
    // Off again, the next post reaches the file.
    q->SetLocalUpdate(false);
    q->First();
    PostName(q, "written");
    EXPECT_EQ(Column("SELECT name FROM sources WHERE id = 1"), (std::vector<std::string>{"written"}));
}

TEST_F(UniLocalUpdateAndRefusedWrites, RefusedWriteKeepsTheRowsTheFileAndTheEdit) {
    Raw("CREATE TRIGGER no_bad BEFORE UPDATE ON sources WHEN NEW.name = 'bad' BEGIN SELECT RAISE(ABORT, 'refused'); "
        "END;"
        "CREATE TRIGGER no_delete BEFORE DELETE ON sources BEGIN SELECT RAISE(ABORT, 'kept'); END;");
    VUdeVizov* q = Query("SELECT id, name FROM sources ORDER BY id");
    q->Open();
    q->Edit();
    q->FieldByName("name")->SetAsString("bad");
    EXPECT_NE(MessageOf([&] { q->Post(); }).find("refused"), std::string::npos);
    EXPECT_EQ(q->State(), db::dsEdit);
    EXPECT_EQ(q->FieldByName("name")->AsString(), "bad");
    q->Cancel();
    EXPECT_EQ(q->FieldByName("name")->AsString(), "S1");
    q->Next();
    EXPECT_NE(MessageOf([&] { q->Delete(); }).find("kept"), std::string::npos);
    EXPECT_EQ(q->RecordCount(), 6);
    EXPECT_EQ(q->FieldByName("name")->AsString(), "S2");
    EXPECT_EQ(Shown(q), Stored);
    EXPECT_EQ(Names(), Stored);
}

TEST_F(UniLocalUpdateAndRefusedWrites, OnUpdateRecordStandsInForTheDatabase) {
    VUdeVizov* q = Query("SELECT id, name FROM sources ORDER BY id");
    q->SetCachedUpdates(true);
    q->Open();
    PostName(q, "first");
    q->Next();
    PostName(q, "second");
    int calls = 0;
    q->OnUpdateRecord = [&](db::TDataSet*, db::TUpdateKind, db::TUpdateAction& Action) {
        Action = calls++ == 0 ? db::uaApplied : db::uaSkip;
    };
    q->ApplyUpdates();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(Names(), Stored);
    EXPECT_TRUE(q->UpdatesPending());
    // The skipped change is applied by the database once the handler is gone.
    q->OnUpdateRecord = nullptr;
    q->ApplyUpdates();
    q->CommitUpdates();
    EXPECT_EQ(Names(), (std::vector<std::string>{"S1", "second", "S3", "S4", "S5", "S6"}));
    EXPECT_FALSE(q->UpdatesPending());
}

// A cached apply the database refuses part-way writes each new record once when it is applied again.
TEST_F(UniLocalUpdateAndRefusedWrites, RefusedApplyRetriedWritesEachRecordOnce) {
    Raw("CREATE TRIGGER no_late BEFORE INSERT ON sources WHEN NEW.name = 'late' AND NOT EXISTS (SELECT 1 FROM "
        "numbers WHERE kind = 9) BEGIN SELECT RAISE(ABORT, 'not yet'); END;");
    VUdeVizov* q = Query("SELECT id, name FROM sources ORDER BY id");
    q->SetCachedUpdates(true);
    q->Open();
    for (const char* name : {"early", "late"}) {
        q->Append();
        q->FieldByName("name")->SetAsString(name);
        q->Post();
    }
    EXPECT_NE(MessageOf([&] { q->ApplyUpdates(); }).find("not yet"), std::string::npos);
    EXPECT_TRUE(q->UpdatesPending());
    Raw("INSERT INTO numbers VALUES (9, 0)");
    q->ApplyUpdates();
    q->CommitUpdates();
    EXPECT_FALSE(q->UpdatesPending());
    EXPECT_EQ(Column("SELECT name FROM sources WHERE id > 6 ORDER BY id"), (std::vector<std::string>{"early", "late"}));
    EXPECT_EQ(Shown(q).size(), 8u);
}

}  // namespace
