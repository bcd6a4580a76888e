// The SQLite dump's helper queries (table order, key checks) read one way and get values, not the
// literals the dump writes.
#include <gtest/gtest.h>

#include "data/access/DBAccess.h"
#include "data/components/UniDump.h"
#include "data/sqlite/LiteServicesUni_Processors.h"
#include "uni_fixture.h"

namespace unitest {
namespace {

using LiteDumpPlainQueryTest = UniFixture;

TEST_F(LiteDumpPlainQueryTest, AProcessorsOwnQueryReadsValuesOneWay) {
    rtl::TOwnedPtr<TUniDump> dump(rtl::Create<TUniDump>(nullptr));
    dump->SetConnection(Conn.get());
    // The processor comes from the dump's own processor class and is built for this dump; the cast
    // confirms it is the SQLite one.
    rtl::TOwnedPtr<TDADumpProcessor> processor(dump->GetProcessorClass().Create(dump.get()));
    ASSERT_NE(dynamic_cast<sqlite::TCustomLiteDumpProcessor*>(processor.get()), nullptr);
    // Column n has no declared type and holds NULL; the blob starts with a zero byte.
    Raw("CREATE TABLE d (n, t TEXT, b BLOB);"
        "INSERT INTO d VALUES (NULL, 'it''s', X'00A1');");

    rtl::TOwnedPtr<daccess::TCustomDADataSet> q(processor->CreateQuery());
    EXPECT_TRUE(q->ReadOnly());
    EXPECT_TRUE(q->UniDirectional());
    EXPECT_FALSE(q->Options()->ExtendedFieldsInfo());
    q->SetSQL("SELECT n, t, b FROM d");
    q->Open();
    daccess::TCRRecordSet* rs = daccess::TDBAccessUtils::GetIRecordSet(q.get());
    ASSERT_NE(rs, nullptr);
    EXPECT_FALSE(rs->ExtendedFieldsInfo());
    EXPECT_TRUE(q->Fields()[0]->IsNull());
    EXPECT_EQ(q->Fields()[1]->AsString(), "it's");
    // The length is given because the leading zero byte would end a C string; the blob reads back
    // as its raw bytes, not as an X'' literal.
    EXPECT_EQ(q->Fields()[2]->AsString(), std::string("\x00\xA1", 2));
}

}  // namespace
}  // namespace unitest
