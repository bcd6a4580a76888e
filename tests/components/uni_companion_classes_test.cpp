// The universal companions on a database file: a query's memo parameter handed to the provider,
// the transaction component's refusals and its hold on an explicitly started transaction, the
// update object's statement classes and the provider look-up of the script and dump components.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/components/uni_fixture.h"

namespace {

using namespace unitest;

class UniCompanionClassesTest : public UniFixture {};

// A memo parameter of a query holds its wrapper from the start; the provider's blob is made once
// and carries the value to the file.
TEST_F(UniCompanionClassesTest, AQueryMemoParameterReachesTheFileThroughOneProviderBlob) {
    VUdeVizov* q = Query("INSERT INTO contacts (source_id, person) VALUES (:id, :note)", false);
    TUniParam* note = q->Params()->FindParam("note");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(q->Params()->Items(1), note);
    note->SetDataType(db::ftMemo);
    ASSERT_NE(dynamic_cast<TUniBlob*>(note->HeldObject()), nullptr);
    note->SetAsString(A(u8"Опись\r\nфонда"));
    q->Params()->Items(0)->WriteAsInteger(3);

    store::TSharedObject* native = note->GetParamObject();
    ASSERT_NE(native, nullptr);
    EXPECT_STREQ(native->ClassName(), "TCompressedBlob");
    EXPECT_EQ(note->GetParamObject(), native);
    q->Execute();
    EXPECT_EQ(Column("SELECT source_id || ':' || person FROM contacts"), std::vector<std::string>{"3:Опись\r\nфонда"});
}

// Every ending operation of an inactive transaction is refused before it touches a connection; one
// started explicitly is not committed when a statement in it ends.
TEST_F(UniCompanionClassesTest, TheTransactionRefusesWhenInactiveAndStatementsDoNotEndAnExplicitOne) {
    rtl::TOwnedPtr<TUniTransaction> tr(rtl::Create<TUniTransaction>(nullptr));
    EXPECT_EQ(tr->TransactionType(), daccess::ttNative);
    EXPECT_EQ(tr->IsolationLevel(), daccess::ilReadCommitted);
    EXPECT_EQ(tr->DefaultCloseAction(), daccess::taRollback);
    EXPECT_FALSE(tr->ReadOnly());
    // Refused also without a connection: the check comes before anything else is asked.
    const std::vector<std::function<void()>> ops = {[&] { tr->Commit(); }, [&] { tr->Rollback(); },
                                                    [&] { tr->Savepoint("s"); }};
    for (const auto& op : ops) EXPECT_EQ(MessageOf(op), "Can't perform operation on inactive transaction");
    tr->SetDefaultConnection(Conn.get());
    Conn->Connect();
    for (const auto& op : ops) EXPECT_EQ(MessageOf(op), "Can't perform operation on inactive transaction");
    EXPECT_FALSE(tr->Active());

    tr->StartTransaction();
    Conn->ExecSQL("INSERT INTO contacts (source_id, person) VALUES (4, 'pending')");
    // A statement that ends in a transaction the application started leaves it to the application.
    tr->AutoCommit(true);
    EXPECT_TRUE(tr->Active());
    EXPECT_EQ(tr->PendingChanges(), 1);
    EXPECT_TRUE(Column("SELECT person FROM contacts").empty());
    tr->Rollback();
    EXPECT_FALSE(tr->Active());
    EXPECT_TRUE(Column("SELECT person FROM contacts").empty());
}

// The update object takes the universal statement and dataset classes only, and runs a universal
// statement for the query's writes.
TEST_F(UniCompanionClassesTest, TheUpdateObjectTakesUniversalStatementsAndDataSets) {
    rtl::TOwnedPtr<TUniUpdateSQL> update(rtl::Create<TUniUpdateSQL>(nullptr));
    rtl::TOwnedPtr<daccess::TCustomDASQL> plain(rtl::Create<daccess::TCustomDASQL>(nullptr));
    EXPECT_EQ(MessageOf([&] { update->SetModifyObject(plain.get()); }),
              "Only TCustomUniDataSet and TUniSQL objects are allowed in update properties");
    EXPECT_EQ(update->ModifyObject(), nullptr);
    VUdeVizov* lookup = Query("SELECT id FROM sources");
    update->SetRefreshObject(lookup);
    EXPECT_EQ(update->RefreshObject(), lookup);
    update->SetRefreshObject(nullptr);

    rtl::TOwnedPtr<TUniSQL> modify(rtl::Create<TUniSQL>(nullptr));
    modify->SetConnection(Conn.get());
    modify->SetSQL("UPDATE sources SET name = upper(:name) WHERE id = :OLD_id");
    update->SetModifyObject(modify.get());
    VUdeVizov* q = Query("SELECT id, name FROM sources ORDER BY id");
    q->SetUpdateObject(update.get());
    TUniUpdateSQL* typed = q->UpdateObject();
    EXPECT_EQ(typed, update.get());
    q->Open();
    q->Edit();
    q->FieldByName("name")->SetAsString("renamed");
    q->Post();
    EXPECT_EQ(Column("SELECT name FROM sources WHERE id = 1"), std::vector<std::string>{"RENAMED"});
}

// The script and dump components find the provider through the connection, or are told why not.
TEST_F(UniCompanionClassesTest, TheProviderOfAConnectionOrWhyThereIsNone) {
    EXPECT_EQ(TUniUtils::GetProvider(Conn.get()), Conn->GetProvider());
    rtl::TOwnedPtr<TUniConnection> bare(rtl::Create<TUniConnection>(nullptr));
    const std::string none = MessageOf([&] { (void)TUniUtils::GetProvider(bare.get()); });
    EXPECT_EQ(none, MessageOf([&] { bare->CheckProvider(); }));
    EXPECT_FALSE(none.empty());
    bare->SetProviderName("Nowhere");
    const std::string unknown = MessageOf([&] { (void)TUniUtils::GetProvider(bare.get()); });
    EXPECT_EQ(unknown, MessageOf([&] { bare->CheckProvider(); }));
    EXPECT_NE(unknown.find("Nowhere"), std::string::npos);
}

}  // namespace
