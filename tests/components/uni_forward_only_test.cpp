// A forward-only query shown through a link that asks for several rows, the values a row left
// behind holds, and 64-bit values written into a record's new-value state.
#include <gtest/gtest.h>

#include "framework/db/DB_FieldClasses.h"
#include "tests/components/uni_fixture.h"

namespace {

using namespace unitest;

class UniForwardOnlyTest : public UniFixture {
protected:
    // Rows 1..Count of t: a name long enough for the string heap and a blob of Id bytes.
    void FillRows(int Count) {
        std::string sql = "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, note BLOB);";
        for (int i = 1; i <= Count; ++i)
            sql += "INSERT INTO t VALUES (" + std::to_string(i) + ", '" + Name(i) + "', randomblob(" +
                   std::to_string(i) + "));";
        Raw("BEGIN;" + sql + "COMMIT;");
    }
    static std::string Name(int Id) { return "a name longer than a record slot, row " + std::to_string(Id); }
};

// The store of a forward-only query keeps one block of rows and drops the rows it handed out:
// a grid-like link asking for four rows must not read rows the store has let go of.
TEST_F(UniForwardOnlyTest, ALinkAskingForSeveralRowsReadsOnlyLiveRows) {
    FillRows(9);
    for (int fetchRows : {1, 3}) {
        SCOPED_TRACE("FetchRows " + std::to_string(fetchRows));
        VUdeVizov* q = Query("SELECT * FROM t ORDER BY id", false);
        q->SetUniDirectional(true);
        q->SetFetchRows(fetchRows);
        rtl::TOwnedPtr<db::TDataSource> src(rtl::Create<db::TDataSource>(nullptr));
        src->SetDataSet(q);
        rtl::TOwnedPtr<db::TDataLink> link(rtl::Create<db::TDataLink>());
        link->SetDataSource(src.get());
        link->SetBufferCount(4);
        q->Open();
        int expected = 1;
        for (; !q->Eof(); q->Next(), ++expected) {
            ASSERT_EQ(q->FieldByName("id")->AsInteger(), expected);
            const int active = link->ActiveRecord();
            for (int r = 0; r < link->RecordCount(); ++r) {
                link->SetActiveRecord(r);
                const int id = q->FieldByName("id")->AsInteger();
                EXPECT_EQ(q->FieldByName("name")->AsString(), Name(id));
                EXPECT_EQ(q->FieldByName("note")->AsString().size(), static_cast<size_t>(id));
            }
            link->SetActiveRecord(active);
        }
        EXPECT_EQ(expected, 10);
        // Nothing goes back: the rows before are gone.
        EXPECT_FALSE(MessageOf([&] { q->Last(); }).empty());
        q->Close();
    }
}

// Moving on lets go of the row just left at once: only the store's own row still holds its blob,
// and once the store drops its block, nothing does.
TEST_F(UniForwardOnlyTest, TheRowLeftBehindLetsGoOfItsBlob) {
    FillRows(6);
    VUdeVizov* q = Query("SELECT * FROM t ORDER BY id", false);
    q->SetUniDirectional(true);
    q->SetFetchRows(3);
    q->Open();
    store::TBlob* blob = q->GetBlobOfField(q->FieldByName("note"));
    ASSERT_NE(blob, nullptr);
    auto held = rtl::TSharedRef<store::TBlob>::Retain(blob);
    // Ours, the store's row and the dataset's record.
    EXPECT_EQ(held->RefCount(), 3);
    q->Next();
    EXPECT_EQ(held->RefCount(), 2);
    q->Next();
    q->Next();
    EXPECT_EQ(q->FieldByName("id")->AsInteger(), 4);
    EXPECT_EQ(held->RefCount(), 1);
    EXPECT_EQ(held->GetSize(), 1);
}

// A 64-bit integer takes its new value whole, also in a field the server fills, and Null clears it.
TEST_F(UniForwardOnlyTest, ALargeIntegerTakesItsNewValueWhole) {
    Raw("CREATE TABLE big (id INTEGER PRIMARY KEY, serial BIGINT, qty INTEGER);"
        "INSERT INTO big VALUES (1, 5, 7);");
    VUdeVizov* q = Query("SELECT * FROM big");
    q->Open();
    auto* serial = dynamic_cast<db::TLargeintField*>(q->FieldByName("serial"));
    ASSERT_NE(serial, nullptr);
    serial->SetReadOnly(true);
    const int64_t value = 6'000'000'123LL;
    q->Edit();
    serial->SetNewValue(Variant(value));
    EXPECT_EQ(serial->AsLargeInt(), value);
    EXPECT_EQ(serial->NewValue().AsInt64(), value);
    serial->SetReadOnly(false);
    q->Post();
    EXPECT_EQ(Column("SELECT serial FROM big"), std::vector<std::string>{"6000000123"});

    q->Edit();
    serial->SetNewValue(Variant::Null());
    EXPECT_TRUE(serial->IsNull());
    // Other fields go the platform's way: a read-only one refuses.
    q->FieldByName("qty")->SetReadOnly(true);
    EXPECT_FALSE(MessageOf([&] { q->FieldByName("qty")->SetNewValue(Variant(8)); }).empty());
    EXPECT_EQ(q->FieldByName("qty")->AsInteger(), 7);
    q->FieldByName("qty")->SetReadOnly(false);
    q->Post();
    EXPECT_EQ(Column("SELECT coalesce(serial, 'null') || '/' || qty FROM big"), std::vector<std::string>{"null/7"});
}

}  // namespace
