/*
 * Checks that the SQLite loader writes rows handed to it cell by cell into a table. The test names
 * each column with a type and size, prepares the loader and feeds every cell by column index and
 * row number. It then flushes and finishes the loader and reads the table back through a plain
 * SELECT. The test drives the calls in this order: Prepare, PutColumnData, FlushRows, Finish.
 */
#include "tests/sqlite/lite_fixture.h"

using namespace litetest;

namespace {

class LiteLoaderTest : public LiteTest {};

// Rows put column by column reach the file as one INSERT each, into a table whose name needs
// quotes, text in the connection's encoding and nulls kept.
TEST_F(LiteLoaderTest, RowsPutByColumnReachTheFile) {
    TSQLiteConnection* c = Open();
    Exec(c, "CREATE TABLE \"new items\" (id INTEGER PRIMARY KEY, name TEXT, qty REAL)");
    rtl::TOwnedPtr<TSQLiteLoader> loader(rtl::Create<TSQLiteLoader>());
    // These checks run before the loader is used: its command must be a SQLite command, and its
    // record-set class is compared by identity with the SQLite record set's static class.
    ASSERT_TRUE(dynamic_cast<TSQLiteCommand*>(loader->Command()) != nullptr);
    EXPECT_EQ(&TSQLiteLoader::GetRecordSetClass(), &TSQLiteRecordSet::StaticClass());
    loader->SetConnection(c);
    loader->SetTableName("new items");
    const struct {
        const char* name;
        store::TMemDataType type;
    } columns[] = {{"id", store::mdtInt32}, {"name", store::mdtString}, {"qty", store::mdtFloat}};
    for (const auto& [name, type] : columns) {
        daccess::TCRLoaderColumn* col = loader->AddColumn();
        col->Name = name;
        col->DataType = type;
        col->Size = 50;
    }
    loader->Prepare();
    const std::vector<std::vector<Variant>> rows = {
        {Variant(1), Variant(A(u8"Опись «фонда» 'A'")), Variant(2.5)},
        {Variant(2), Variant(), Variant(0.0)},
        {Variant(3), Variant(AnsiString("last")), Variant()},
    };
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t k = 0; k < rows[r].size(); ++k)
            loader->PutColumnData(static_cast<int>(k), static_cast<int>(r + 1), rows[r][k]);
    loader->FlushRows();
    loader->Finish();
    EXPECT_EQ(loader->LoadedRows(), 0);  // finishing resets the count
    const auto stored = Select(c, "SELECT id, name, qty FROM \"new items\" ORDER BY id");
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[0][1].AsAnsiString(), A(u8"Опись «фонда» 'A'"));
    EXPECT_DOUBLE_EQ(stored[0][2].AsDouble(), 2.5);
    EXPECT_TRUE(stored[1][1].IsNull());
    EXPECT_EQ(stored[2][1].AsAnsiString(), "last");
    EXPECT_TRUE(stored[2][2].IsNull());
}

}  // namespace
