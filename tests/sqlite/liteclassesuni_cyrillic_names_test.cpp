// Metadata of tables and columns named in Cyrillic, stored in either encoding: the engine lowers
// only ASCII letters, so names are matched here in the application's own case rules.
#include "tests/sqlite/lite_fixture.h"

using namespace litetest;

namespace {

using TRows = std::vector<std::vector<std::string>>;

class LiteCyrillicNamesTest : public LiteTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        LiteTest::SetUp();
        Conn = NewConnection(DbPath);
        Conn->SetProp(pidUseUnicode, Variant(GetParam()));
        Conn->Connect("");
        Exec(Conn.get(), A(u8"CREATE TABLE \"Фонды\" (Код INTEGER PRIMARY KEY, Название TEXT DEFAULT 'Без имени', "
                           u8"UNIQUE (Название))"));
        Exec(Conn.get(), A(u8"CREATE INDEX \"Инд\" ON \"Фонды\" (Название DESC)"));
        Exec(Conn.get(), "CREATE TABLE other (x INTEGER)");
        Meta.reset(rtl::Create<TSQLiteMetaData>());
        Restr.reset(rtl::Create<rtl::TStringList>());
    }
    void TearDown() override {
        Meta.reset();
        LiteTest::TearDown();
    }
    TRows Answer(const char* Kind, const AnsiString& Table, const std::vector<std::u16string>& Columns) {
        Restr->Clear();
        Restr->Add("TABLE_NAME=" + Table);
        store::TData* data = Meta->GetMetaDataFor(Conn.get(), nullptr, Kind, Restr.get());
        TRows rows;
        void* buf = data->AllocRecBuf();
        data->SetToBegin();
        while (true) {
            data->GetNextRecord(buf);
            if (data->GetEof()) break;
            std::vector<std::string> row;
            for (const auto& name : Columns) {
                Variant v = data->GetFieldValue(data->FieldByName(name)->FieldNo, buf);
                row.push_back(v.IsNull() ? "<null>" : rtl::AnsiToUTF8(v.AsAnsiString()));
            }
            rows.push_back(row);
        }
        data->FreeRecBuf(buf);
        return rows;
    }
    rtl::TOwnedPtr<TSQLiteMetaData> Meta;
    rtl::TOwnedPtr<rtl::TStringList> Restr;
};

TEST_P(LiteCyrillicNamesTest, TablesAreFoundWhicheverCaseTheyAreAskedIn) {
    for (const char8_t* asked : {u8"Фонды", u8"фонды", u8"ФОНДЫ"}) {
        const AnsiString table = A(asked);
        SCOPED_TRACE(rtl::AnsiToUTF8(table));
        EXPECT_EQ(Answer("Tables", table, {u"TABLE_NAME"}), (TRows{{"Фонды"}}));
        EXPECT_EQ(Answer("Columns", table, {u"COLUMN_NAME", u"NULLABLE", u"DEFAULT_VALUE"}),
                  (TRows{{"Код", "0", "<null>"}, {"Название", "1", "'Без имени'"}}));
        EXPECT_EQ(Answer("Indexes", table, {u"INDEX_NAME", u"UNIQUE"}),
                  (TRows{{"autoindex0", "1"}, {"autoindex1", "1"}, {"Инд", "0"}}));
        EXPECT_EQ(
            Answer("IndexColumns", table, {u"INDEX_NAME", u"COLUMN_NAME", u"SORT_ORDER"}),
            (TRows{{"autoindex0", "Код", "ASC"}, {"autoindex1", "Название", "ASC"}, {"Инд", "Название", "DESC"}}));
    }
}

INSTANTIATE_TEST_SUITE_P(Encodings, LiteCyrillicNamesTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "UTF8" : "CodePage"; });

}  // namespace
