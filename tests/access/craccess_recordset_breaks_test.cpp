// A record set interrupted: a fetch of every row cancelled half-way stays resumable, and a prepare
// whose field description fails leaves nothing prepared.
#include <gtest/gtest.h>

#include "expect_raise.h"
#include "tests/support/fake_provider.h"

using namespace daccess;
using namespace store;

namespace {

// Builds a fake record set bound to Conn with a two-column query. The caller owns the result, and
// Conn must outlive it.
rtl::TOwnedPtr<fake::TFakeRecordSet> RecordSetOn(fake::TFakeConnection* Conn) {
    rtl::TOwnedPtr<fake::TFakeRecordSet> rs(rtl::Create<fake::TFakeRecordSet>());
    rs->SetConnection(Conn);
    rs->SetSQL("SELECT id, name FROM t");
    return rs;
}

// An encryptor that accepts everything: EncryptValue returns 0 and DecryptValue reports success
// without touching the data. Any failure in the test that uses it therefore comes from describing
// the fields, not from encrypting.
class TPlainEncryptor : public TCRFieldEncryptor {
public:
    int EncryptValue(const void*, int, int, Variant&) override { return 0; }
    bool DecryptValue(void*, int&, int) override { return true; }
};

}  // namespace

TEST(RecordSetBreaks, CancelledFetchOfEveryRowFallsBackToBlockFetching) {
    rtl::TOwnedPtr<fake::TFakeConnection> conn(fake::CreateConnectedConnection());
    conn->Result.Columns = {{"id", mdtInt32, 0}, {"name", mdtString, 20}};
    for (int i = 1; i <= 30; ++i) conn->Result.Rows.push_back({i, AnsiString("row")});
    auto rs = RecordSetOn(conn.get());
    rs->SetProp(pidFetchRows, 10);
    rs->SetProp(pidFetchAll, true);
    int asked = 0;
    // The first fetch request goes ahead. The second request sets cancel, so the fetch-all loop
    // stops after one block of 10 of the 30 rows.
    rs->OnBeforeFetch = [&](bool& cancel) { cancel = ++asked == 2; };
    rs->Open();
    EXPECT_EQ(rs->BlockSizes, (std::vector<int>{10}));
    EXPECT_EQ(rs->GetCommand()->GetCursorState(), csFetching);
    EXPECT_FALSE(rs->IsFetchEnded());
    // FetchNext resumes fetching. The third call to the hook leaves cancel false, so a second
    // block of 10 arrives and the count becomes 20.
    EXPECT_TRUE(rs->FetchNext(0));
    EXPECT_EQ(rs->GetRecordCount(), 20);
}

TEST(RecordSetBreaks, FailedFieldDescriptionAtPrepareUnpreparesTheCommand) {
    rtl::TOwnedPtr<fake::TFakeConnection> conn(fake::CreateConnectedConnection());
    conn->Result.Columns = {{"id", mdtInt32, 0}, {"name", mdtString, 20}};
    auto rs = RecordSetOn(conn.get());
    // With the cursor command type, the error is expected from Prepare itself, so the fields are
    // described there rather than at Open.
    rs->SetCommandType(ctCursor);
    TPlainEncryptor encryptor;
    rs->SetEncryptor(&encryptor);
    rs->SetProp(pidEncryptedFields, "id");
    accesstest::ExpectMessage([&] { rs->Prepare(); }, "Data type cannot be encrypted: 4");
    // Both the record set and its command are left unprepared, so nothing half-described remains
    // for a later Prepare.
    EXPECT_FALSE(rs->Prepared());
    EXPECT_FALSE(rs->GetCommand()->GetPrepared());
}
