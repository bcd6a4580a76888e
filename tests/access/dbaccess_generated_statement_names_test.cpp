// Generated statements on tables and columns whose names need care, read back from the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/access/DBAccess.h"
#include "data/sqlite/LiteServicesUni.h"
#include "tests/access/writeback_fixture.h"

namespace {

using namespace daccess;
using litedataset::A;
using GeneratedNamesTest = writeback::WriteBackFixture;

// The names exercise quoting: a space, a leading digit, an embedded double quote and a Cyrillic
// name. Each generated statement double-quotes them, doubling the inner quote, so a"b becomes
// "a""b", and the Cyrillic name is quoted even though the CREATE left it bare.
TEST_F(GeneratedNamesTest, NamesThatNeedQuotesAreWrittenRefreshedAndDeleted) {
    Conn->ExecSQL(
        A(u8"CREATE TABLE \"odd table\" (\"my id\" INTEGER PRIMARY KEY, \"2nd\" TEXT, "
          u8"\"a\"\"b\" INTEGER, имя TEXT)"));
    Conn->ExecSQL(A(u8"INSERT INTO \"odd table\" VALUES (1, 'x', 1, 'one'), (2, 'y', 2, 'two')"));
    TCustomDADataSet* ds = Watched(A(u8"SELECT * FROM \"odd table\" ORDER BY \"my id\""));
    ds->Open();
    ASSERT_EQ(ds->FieldCount(), 4);

    ds->Edit();
    ds->FieldByName("2nd")->SetAsString("changed");
    ds->FieldByName("a\"b")->SetAsInteger(10);
    ds->Post();
    // No key fields are set here, yet the WHERE clause uses "my id", the table's INTEGER PRIMARY
    // KEY. SET names only the two fields that were changed.
    ASSERT_EQ(Ran.size(), 1u);
    EXPECT_EQ(Ran[0].Text, "UPDATE \"odd table\"\r\nSET\r\n  \"2nd\" = ?, \"a\"\"b\" = ?\r\nWHERE\r\n  \"my id\" = ?");
    EXPECT_EQ(Column("SELECT \"2nd\" || '/' || \"a\"\"b\" FROM \"odd table\" WHERE \"my id\" = 1"),
              std::vector<std::string>{"changed/10"});

    Ran.clear();
    ds->Append();
    ds->FieldByName("2nd")->SetAsString("new");
    ds->FieldByName(A(u8"имя"))->SetAsString("three");
    ds->Post();
    ASSERT_EQ(Ran.size(), 1u);
    // Only the two assigned fields are listed, so "my id" is left to the engine; the read-back
    // shows it became 3.
    EXPECT_EQ(Ran[0].Text, A(u8"INSERT INTO \"odd table\"\r\n  (\"2nd\", \"имя\")\r\nVALUES\r\n  (?, ?)"));
    EXPECT_EQ(Column("SELECT \"my id\" || '/' || \"2nd\" || '/' || имя FROM \"odd table\" WHERE \"my id\" > 2"),
              std::vector<std::string>{"3/new/three"});

    // Row 2 is changed behind the dataset's back, so only a re-read by key can bring 'outside'
    // into the record.
    ASSERT_TRUE(ds->Locate(u"my id", Variant(2), {}));
    Conn->ExecSQL("UPDATE \"odd table\" SET \"2nd\" = 'outside' WHERE \"my id\" = 2");
    ds->RefreshRecord();
    EXPECT_EQ(ds->FieldByName("2nd")->AsString(), "outside");

    Ran.clear();
    // The cursor still stands on row 2 from the Locate, so rows 1 and 3 remain.
    ds->Delete();
    ASSERT_EQ(Ran.size(), 1u);
    EXPECT_EQ(Ran[0].Text, "DELETE FROM \"odd table\"\r\nWHERE\r\n  \"my id\" = ?");
    EXPECT_EQ(Column("SELECT \"my id\" FROM \"odd table\" ORDER BY 1"), (std::vector<std::string>{"1", "3"}));
}

// A dialect with short identifiers names a parameter by its field number once the prefix and the
// column name would not fit.
class TShortIdentGenerator : public sqlite::TCustomLiteSQLGenerator {
public:
    using TCustomLiteSQLGenerator::TCustomLiteSQLGenerator;
    // With a limit of 5 characters, "name" (4) still fits, but "Old_id" (6) does not.
    int MaxIdentLength() const override { return 5; }
};

TEST_F(GeneratedNamesTest, LongParameterNamesFallBackToTheFieldNumber) {
    TCustomDADataSet* ds = Watched("SELECT * FROM sources ORDER BY id");
    ds->SetKeyFields("id");
    ds->Open();
    auto* service = static_cast<TDADataSetService*>(ds->DataSetService());
    service->SetSQLGenerator(rtl::Create<TShortIdentGenerator>(service));
    ds->Edit();
    ds->FieldByName("name")->SetAsString("short");
    ds->Post();
    ASSERT_EQ(Ran.size(), 1u);
    // The new value keeps its column name, while the old key value falls back to "Old_" plus 1,
    // the number of id, the first field.
    EXPECT_EQ(Ran[0].Params, (std::vector<AnsiString>{"name", "Old_1"}));
    EXPECT_EQ(Column("SELECT name FROM sources WHERE id = 1"), std::vector<std::string>{"short"});

    // The last argument adds the prefix P_2_ in front of the fallback name, and this direct call
    // writes named ":" parameters rather than "?".
    EXPECT_EQ(service->SQLGenerator()->GenerateSQL(stDelete, true, nullptr, 2),
              "DELETE FROM sources\r\nWHERE\r\n  id = :P_2_Old_1");
}

// Which value the refresh key carries and where its name comes from follow the dataset's settings.
TEST_F(GeneratedNamesTest, RefreshKeyFollowsCachedUpdatesAndReadOnly) {
    // A null Text means the expected refresh statement is the query's own text with the key
    // condition added through AddWhere. Old is the flag ParamsInfo should carry for the single key
    // parameter.
    struct Case {
        const char* Name;
        bool CachedUpdates, ReadOnly;
        const char* Text;
        AnsiString Param;
        bool Old;
    };
    // With cached updates the key is bound from its old value (Old_id). A read-only dataset gets
    // no column list with aliases and reuses its query text, qualified as sources.id.
    const std::vector<Case> cases = {
        {"plain", false, false, "SELECT id AS _0, name AS _1, kind AS _2 FROM sources\r\nWHERE\r\n  id = ?", "id",
         false},
        {"cached updates", true, false, "SELECT id AS _0, name AS _1, kind AS _2 FROM sources\r\nWHERE\r\n  id = ?",
         "Old_id", true},
        {"read only", false, true, nullptr, "id", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TCustomDADataSet* ds = Query("SELECT * FROM sources ORDER BY id");
        ds->SetKeyFields("id");
        ds->SetCachedUpdates(c.CachedUpdates);
        ds->SetReadOnly(c.ReadOnly);
        ds->Open();
        ASSERT_TRUE(ds->Locate(u"id", Variant(3), {}));
        auto* service = static_cast<TDADataSetService*>(ds->DataSetService());
        rtl::TOwnedPtr<TDAParams> params(rtl::Create<TDAParams>());
        const AnsiString text = service->SQLGenerator()->GenerateSQL(stRefresh, true, params.get());
        if (c.Text)
            EXPECT_EQ(text, c.Text);
        else
            EXPECT_EQ(text, ds->AddWhere("SELECT * FROM sources ORDER BY id", "\r\n  sources.id = ?"));
        ASSERT_EQ(params->Count(), 1);
        EXPECT_EQ(params->Items(0)->Name(), c.Param);
        ASSERT_EQ(service->SQLGenerator()->ParamsInfo().size(), 1u);
        EXPECT_EQ(service->SQLGenerator()->ParamsInfo()[0].Old, c.Old);
        // The id staying 3 shows the refresh re-read the same row. Setting the name to 'back'
        // afterwards makes the next case's 'outside' a real change again.
        Conn->ExecSQL("UPDATE sources SET name = 'outside' WHERE id = 3");
        ds->RefreshRecord();
        EXPECT_EQ(ds->FieldByName("name")->AsString(), "outside");
        EXPECT_EQ(ds->FieldByName("id")->AsInteger(), 3);
        Conn->ExecSQL("UPDATE sources SET name = 'back' WHERE id = 3");
    }
}

// With UpdateAllFields a new record names every column, nulls included.
TEST_F(GeneratedNamesTest, UpdateAllFieldsInsertsEveryColumn) {
    TCustomDADataSet* ds = Watched("SELECT * FROM sources ORDER BY id");
    ds->SetKeyFields("id");
    // Every column goes into the INSERT, even those never assigned.
    ds->Options()->SetUpdateAllFields(true);
    ds->Open();
    ds->Append();
    ds->FieldByName("name")->SetAsString("all");
    ds->Post();
    ASSERT_EQ(Ran.size(), 1u);
    // The read-back shows id 6 and kind null. ifnull is needed because || with a NULL operand
    // yields NULL in SQLite.
    EXPECT_EQ(Ran[0].Text, "INSERT INTO sources\r\n  (id, name, kind)\r\nVALUES\r\n  (?, ?, ?)");
    EXPECT_EQ(Column("SELECT id || '/' || name || '/' || ifnull(kind, 'null') FROM sources WHERE id > 5"),
              std::vector<std::string>{"6/all/null"});
}

}  // namespace
