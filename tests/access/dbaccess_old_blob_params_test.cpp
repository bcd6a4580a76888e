// Parameters of an update statement that name a large column's old value: they carry the value
// the record had before the edit, in a blob of their own, and the record's blob is left alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/store/MemData.h"
#include "tests/access/writeback_fixture.h"

namespace {

using namespace daccess;

using OldBlobParamsTest = writeback::WriteBackFixture;

TEST_F(OldBlobParamsTest, AnOldMemoValueFindsTheRowAsItWas) {
    Conn->ExecSQL("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT, scan BLOB)");
    Conn->ExecSQL("INSERT INTO notes (id, body, scan) VALUES (1, 'before', x'0102')");
    TCustomDADataSet* ds = Query("SELECT * FROM notes");
    ds->SetSQLUpdate(
        "UPDATE notes SET body = :body, scan = :scan WHERE id = :OLD_id AND body = :OLD_body "
        "AND scan = :OLD_scan");
    std::vector<std::string> seen;
    ds->BeforeUpdateExecute = [&](TCustomDADataSet*, uint16_t, TDAParams* P) {
        for (const char* name : {"body", "OLD_body", "OLD_scan"}) {
            TDAParam* p = P->ParamByName(name);
            seen.push_back(std::string(name) + "=" + p->AsString());
        }
        // The old value is the parameter's own: writing it leaves the record's blob alone.
        store::TBlob* old = P->ParamByName("OLD_body")->AsMemoRef();
        ASSERT_NE(old, nullptr);
        EXPECT_EQ(old->RefCount(), 1);
    };
    ds->Open();
    ds->Edit();
    ds->FieldByName("body")->SetAsString("after");
    ds->FieldByName("scan")->SetAsString("\x03");
    ds->Post();
    EXPECT_EQ(seen, (std::vector<std::string>{"body=after", "OLD_body=before", "OLD_scan=\x01\x02"}));
    EXPECT_EQ(Column("SELECT body || ':' || hex(scan) FROM notes"), std::vector<std::string>{"after:03"});
    EXPECT_EQ(ds->FieldByName("body")->AsString(), "after");
}

}  // namespace
