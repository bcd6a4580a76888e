// Applying the cached updates of several queries through their connection as one transaction: when
// a later query fails, the transaction is rolled back and every query keeps its changes pending, so
// that a second apply writes them all.
#include <gtest/gtest.h>

#include "tests/components/uni_fixture.h"

namespace {

using namespace unitest;

class UniConnectionApplyRollbackTest : public UniFixture {
protected:
    void SetUp() override {
        UniFixture::SetUp();
        Sources = Query("SELECT id, name FROM sources ORDER BY id");
        Contacts = Query("SELECT id, source_id, person FROM contacts ORDER BY id");
        for (VUdeVizov* q : {Sources, Contacts}) {
            q->SetCachedUpdates(true);
            q->Open();
        }
    }

    // Two changes in each query; the second contact lacks its required source.
    void ChangeBoth() {
        Sources->Edit();
        Sources->FieldByName("name")->SetAsString("renamed");
        Sources->Post();
        Sources->Last();
        Sources->Edit();
        Sources->FieldByName("name")->SetAsString("last renamed");
        Sources->Post();
        Contacts->Append();
        Contacts->FieldByName("source_id")->SetAsInteger(2);
        Contacts->FieldByName("person")->SetAsString("Petrov");
        Contacts->Post();
        Contacts->Append();
        Contacts->FieldByName("person")->SetAsString("Ivanov");
        Contacts->Post();
    }

    VUdeVizov* Sources = nullptr;
    VUdeVizov* Contacts = nullptr;
};

TEST_F(UniConnectionApplyRollbackTest, AFailedApplyLeavesEveryChangePendingAndAnotherApplyWritesThem) {
    ChangeBoth();
    EXPECT_THROW(Conn->ApplyUpdates(), rtl::Exception);

    // Nothing reached the file, and nothing was forgotten by either query, not even the change the
    // failing query wrote before its error.
    EXPECT_EQ(Column("SELECT name FROM sources WHERE id IN (1, 6) ORDER BY id"),
              (std::vector<std::string>{"S1", "S6"}));
    EXPECT_TRUE(Column("SELECT person FROM contacts").empty());
    EXPECT_TRUE(Sources->UpdatesPending());
    EXPECT_TRUE(Contacts->UpdatesPending());

    Contacts->Last();
    Contacts->Edit();
    Contacts->FieldByName("source_id")->SetAsInteger(1);
    Contacts->Post();
    Conn->ApplyUpdates();
    EXPECT_FALSE(Sources->UpdatesPending());
    EXPECT_FALSE(Contacts->UpdatesPending());
    EXPECT_EQ(Column("SELECT name FROM sources WHERE id IN (1, 6) ORDER BY id"),
              (std::vector<std::string>{"renamed", "last renamed"}));
    EXPECT_EQ(Column("SELECT person || ':' || source_id FROM contacts ORDER BY person"),
              (std::vector<std::string>{"Ivanov:1", "Petrov:2"}));
}

}  // namespace
