// A catalogue answer filled from a query on the reader's own record set: the record-buffer accessor
// walks the query's rows and each row's values are copied into the answer's columns.
#include "tests/sqlite/lite_metadata_fixture.h"

using namespace litetest;

TEST_F(LiteMetaDataTest, QueryRowsCopiedIntoTheAnswerColumnByColumn) {
    TSQLiteConnection* c = Open();
    Exec(c, "CREATE TABLE beta (x INTEGER)");
    Exec(c, A(u8"CREATE TABLE \"альфа\" (x INTEGER)"));
    Exec(c, "CREATE VIEW gamma AS SELECT 1");
    // The reader takes the connection with its first question.
    Get("MetaDataKinds", {});

    daccess::TCRRecordSet* rs = Meta->RecordSet();
    rs->SetSQL("SELECT type, name FROM sqlite_master ORDER BY name");
    rs->Open();
    Meta->CreateTablesFields();
    Meta->OpenResult();
    daccess::TDataHelper* source = Meta->RecordSetHelper();
    source->AllocBuffer();
    int copied = 0;
    while (source->NextRecord()) {
        Meta->MemDataHelper()->InitRecord();
        Meta->CopyRecordValues({{2, 3}, {1, 4}});
        Meta->MemDataHelper()->AppendRecord();
        ++copied;
    }
    EXPECT_FALSE(source->NextRecord());
    EXPECT_EQ(copied, 3);
    EXPECT_EQ(Answer(Meta->MemData(), {u"TABLE_CATALOG", u"TABLE_NAME", u"TABLE_TYPE"}),
              (TMetaRows{{"<null>", "beta", "table"}, {"<null>", "gamma", "view"}, {"<null>", "альфа", "table"}}));
}
