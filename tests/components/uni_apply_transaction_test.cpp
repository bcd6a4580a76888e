// Cached updates applied without CommitUpdates inside a transaction that ends later: a rollback
// takes the applied changes out of the database, so the query must hold them pending again; a
// commit keeps them applied. A failed apply of several queries takes back only its own applies.
#include <gtest/gtest.h>

#include "data/store/MemData.h"
#include "tests/components/uni_fixture.h"

namespace {

using namespace unitest;

class UniApplyTransactionTest : public UniFixture {
protected:
    void SetUp() override {
        UniFixture::SetUp();
        Sources = Query("SELECT id, name FROM sources ORDER BY id");
        Sources->SetCachedUpdates(true);
        Sources->Open();
    }

    // An insert, an update and a delete, cached.
    void ChangeSources() {
        Sources->Append();
        Sources->FieldByName("name")->SetAsString("added");
        Sources->Post();
        Sources->Locate(u"id", Variant(2), {});
        Sources->Edit();
        Sources->FieldByName("name")->SetAsString("renamed");
        Sources->Post();
        Sources->Locate(u"id", Variant(3), {});
        Sources->Delete();
    }

    std::vector<std::string> Stored() { return Column("SELECT name FROM sources ORDER BY id"); }
    static std::vector<std::string> Untouched() { return {"S1", "S2", "S3", "S4", "S5", "S6"}; }
    static std::vector<std::string> Changed() { return {"S1", "renamed", "S4", "S5", "S6", "added"}; }

    VUdeVizov* Sources = nullptr;
};

TEST_F(UniApplyTransactionTest, ChangesAppliedIntoARolledBackTransactionArePendingAgainAndWrittenOnce) {
    rtl::TOwnedPtr<TUniTransaction> own(rtl::Create<TUniTransaction>(nullptr));
    own->SetDefaultConnection(Conn.get());
    struct Case {
        const char* Name;
        daccess::TDATransaction* Transaction;
        std::function<void()> Start;
    };
    const std::vector<Case> cases = {
        {"the connection's transaction", Conn->DefaultTransaction(), [&] { Conn->StartTransaction(); }},
        {"a transaction component", own.get(), [&] { own->StartTransaction(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Raw("DELETE FROM sources WHERE id > 6;"
            "UPDATE sources SET name = 'S' || id;"
            "INSERT OR IGNORE INTO sources (id, name) VALUES (3, 'S3')");
        Sources->Close();
        Sources->Open();
        ChangeSources();

        // Two applies into the same transaction, the second after a further change.
        c.Start();
        Sources->ApplyUpdates();
        Sources->Locate(u"id", Variant(5), {});
        Sources->Edit();
        Sources->FieldByName("name")->SetAsString("fifth");
        Sources->Post();
        Sources->ApplyUpdates();
        c.Transaction->Rollback();
        EXPECT_EQ(Stored(), Untouched());
        EXPECT_TRUE(Sources->UpdatesPending());
        for (const char* name : {"added", "renamed", "fifth"}) {
            ASSERT_TRUE(Sources->Locate(u"name", Variant(AnsiString(name)), {})) << name;
            EXPECT_NE(Sources->UpdateResult(), store::urApplied) << name;
        }

        c.Start();
        Sources->ApplyUpdates();
        c.Transaction->Commit();
        EXPECT_EQ(Stored(), (std::vector<std::string>{"S1", "renamed", "S4", "fifth", "S6", "added"}));
        // Committed: they stay applied, and neither another apply nor the commit writes them again.
        EXPECT_FALSE(Sources->UpdatesPending());
        Sources->ApplyUpdates();
        Sources->CommitUpdates();
        EXPECT_EQ(Stored(), (std::vector<std::string>{"S1", "renamed", "S4", "fifth", "S6", "added"}));
    }
}

TEST_F(UniApplyTransactionTest, AFailedApplyOfSeveralQueriesDoesNotWriteAgainWhatAnEarlierApplyCommitted) {
    VUdeVizov* contacts = Query("SELECT id, source_id, person FROM contacts ORDER BY id");
    contacts->SetCachedUpdates(true);
    contacts->Open();
    ChangeSources();
    // Applied and committed on their own; CommitUpdates not called.
    Sources->ApplyUpdates();
    ASSERT_EQ(Stored(), Changed());
    // Another client moves the renamed row on.
    Raw("UPDATE sources SET name = 'moved on' WHERE id = 2");
    Sources->Locate(u"id", Variant(4), {});
    Sources->Edit();
    Sources->FieldByName("name")->SetAsString("later");
    Sources->Post();
    // The contact lacks its required source: the apply of both fails.
    contacts->Append();
    contacts->FieldByName("person")->SetAsString("Ivanov");
    contacts->Post();

    EXPECT_THROW(Conn->ApplyUpdatesFor({Sources, contacts}), rtl::Exception);
    EXPECT_FALSE(Conn->InTransaction());
    EXPECT_EQ(Stored(), (std::vector<std::string>{"S1", "moved on", "S4", "S5", "S6", "added"}));
    EXPECT_TRUE(Sources->UpdatesPending());
    EXPECT_TRUE(contacts->UpdatesPending());

    contacts->Edit();
    contacts->FieldByName("source_id")->SetAsInteger(1);
    contacts->Post();
    Conn->ApplyUpdatesFor({Sources, contacts});
    EXPECT_FALSE(Sources->UpdatesPending());
    EXPECT_FALSE(contacts->UpdatesPending());
    // Only the change of the failed apply is written; the insert is not doubled and the row
    // another client moved on keeps its value.
    EXPECT_EQ(Stored(), (std::vector<std::string>{"S1", "moved on", "later", "S5", "S6", "added"}));
    EXPECT_EQ(Column("SELECT person || ':' || source_id FROM contacts"), (std::vector<std::string>{"Ivanov:1"}));
}

}  // namespace
