// What a loader leaves in the file as another client reads it: a row is written once, when the next
// one begins or at a flush, whichever comes first; a row started but never flushed is not written;
// a loader prepared again for another table writes there with that table's columns.
#include "tests/sqlite/lite_fixture.h"
#include "tests/support/lite_file_fixture.h"

using namespace litetest;

namespace {

class LiteLoaderFileTest : public LiteTest {
protected:
    void Columns(std::initializer_list<std::pair<const char*, store::TMemDataType>> List) {
        Loader->Columns()->Clear();
        for (const auto& [name, type] : List) {
            daccess::TCRLoaderColumn* col = Loader->AddColumn();
            col->Name = name;
            col->DataType = type;
            col->Size = 20;
        }
    }
    std::vector<std::string> Stored(const std::string& SQL) { return ReadColumn(DbPath, SQL); }

    rtl::TOwnedPtr<TSQLiteLoader> Loader{rtl::Create<TSQLiteLoader>()};
};

TEST_F(LiteLoaderFileTest, EachRowReachesTheFileOnce) {
    TSQLiteConnection* c = Open();
    Exec(c, "CREATE TABLE t (a INTEGER, b TEXT)");
    Exec(c, "CREATE TABLE u (n REAL)");
    Loader->SetConnection(c);
    Loader->SetTableName("t");
    Columns({{"a", store::mdtInt32}, {"b", store::mdtString}});
    Loader->Prepare();

    Loader->PutColumnData(0, 1, 1);
    Loader->PutColumnData(1, 1, A(u8"ёлка"));
    EXPECT_TRUE(Stored("SELECT a FROM t").empty());
    // The second row gives only its first value: the other keeps the first row's.
    Loader->PutColumnData(0, 2, 2);
    EXPECT_EQ(Stored("SELECT a || ':' || typeof(a) || ':' || b FROM t"), std::vector<std::string>{"1:integer:ёлка"});
    Loader->FlushRows();
    // The flushed row is in the table already: the next row does not write it again.
    Loader->PutColumnData(0, 3, 3);
    Loader->PutColumnData(1, 3, Variant());
    // Finished without a flush: the third row is dropped.
    Loader->Finish();
    EXPECT_EQ(Stored("SELECT a || ':' || coalesce(b, '<null>') FROM t ORDER BY a"),
              (std::vector<std::string>{"1:ёлка", "2:ёлка"}));

    Loader->SetTableName("u");
    Columns({{"n", store::mdtFloat}});
    Loader->Prepare();
    Loader->PutColumnData(0, 1, 2.5);
    Loader->FlushRows();
    Loader->Finish();
    EXPECT_EQ(Stored("SELECT typeof(n) || ':' || n FROM u"), std::vector<std::string>{"real:2.5"});
    EXPECT_EQ(Stored("SELECT count(*) FROM t"), std::vector<std::string>{"2"});
}

}  // namespace
