// The data module's start-up upgrade on a file made by the install script as it stood before the
// added columns: they come at the end of their tables, and nothing else of the file changes.

#include <fstream>
#include <map>
#include <sstream>

#include "dbmod_fixture.h"

namespace apptest {
namespace {

class DBModUpgradeTest : public DBModFixture {
public:
    void SetUp() override {
        DBModFixture::SetUp();
        // The fixture's module stood on today's file; the old one takes its place.
        Mod.reset();
        std::filesystem::remove(Dir / "velmorat.sdb");
        const std::filesystem::path script = Dir / "install_db_old.sql";
        std::ofstream(script) << OldScript();
        MakeInstalledDatabase(Dir / "velmorat.sdb", script.string());
        MakeInstalledDatabase(Dir / "new.sdb");
    }

    // The install script without the added columns, as the earlier script made databases.
    static std::string OldScript() {
        std::ifstream in(VELMORAT_INSTALL_DB_SQL);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        std::vector<std::string> out;
        std::string table;
        size_t dropped = 0;
        const auto added = [&](size_t i) {
            std::string line = lines[i];
            if (line.ends_with(",")) line.pop_back();
            for (const TAddedColumn& c : AddedColumns())
                if (table == c.Table && line == std::string("  ") + c.Column + " " + c.Declaration) return true;
            return false;
        };
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::string create = "CREATE TABLE IF NOT EXISTS ";
            if (lines[i].rfind(create, 0) == 0)
                table = lines[i].substr(create.size(), lines[i].find(' ', create.size()) - create.size());
            if (!added(i)) {
                out.push_back(lines[i]);
                continue;
            }
            ++dropped;
            // The added columns stand last: the one before them loses its comma.
            EXPECT_TRUE(lines[i + 1] == ");" || added(i + 1)) << "an added column is the last of " << table;
            if (!out.empty() && out.back().ends_with(",")) out.back().pop_back();
        }
        EXPECT_EQ(dropped, AddedColumns().size()) << "every added column stands in the script";
        std::string text;
        for (const std::string& l : out) text += l + "\n";
        return text;
    }

    // Each table's columns with their types, and every index, of a file.
    static std::map<std::string, std::vector<std::string>> Schema(const std::filesystem::path& File) {
        std::map<std::string, std::vector<std::string>> out;
        sqlite3* db = nullptr;
        sqlite3_open(File.c_str(), &db);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(
            db,
            "SELECT m.type || ' ' || m.name, ifnull(p.name || ' ' || p.type, m.sql) FROM sqlite_master m "
            "LEFT JOIN pragma_table_info(m.name) p ON m.type = 'table' ORDER BY m.name, p.cid",
            -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            const unsigned char* col = sqlite3_column_text(st, 1);
            out[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))].push_back(
                col ? reinterpret_cast<const char*>(col) : "");
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
        return out;
    }

    // The rows of every table, by the columns the old file has.
    std::string Rows(const std::map<std::string, std::vector<std::string>>& OldSchema) {
        std::string out;
        for (const auto& [name, columns] : OldSchema) {
            if (name.rfind("table ", 0) != 0) continue;
            std::string list;
            for (const std::string& c : columns)
                list += (list.empty() ? "" : " || '|' || ") + ("quote(" + c.substr(0, c.find(' ')) + ")");
            out += name + ": ";
            for (const std::string& row : Column("SELECT " + list + " FROM " + name.substr(6) + " ORDER BY rowid"))
                out += row + "; ";
            out += "\n";
        }
        return out;
    }
};

TEST_F(DBModUpgradeTest, AnOldFileGetsTheAddedColumnsAndKeepsEverythingElse) {
    Raw(u8"INSERT INTO sources (id, sourcekind_id, num, source_name) VALUES (1, 1, 1, 'Завод');"
        "INSERT INTO nomenclature (id, num, source_id, reg_date, notes, epmk_id) VALUES "
        "(1, 3, 1, '2020-05-06', 'Дела 1-40', 1), (2, 4, 1, '2021-01-02', NULL, NULL);"
        "INSERT INTO numbers (year_of, journal, kind_id, next_num) VALUES (2020, 7, 0, 5);");
    const auto oldSchema = Schema(Dir / "velmorat.sdb");
    ASSERT_NE(oldSchema, Schema(Dir / "new.sdb"));
    const std::string rows = Rows(oldSchema);

    Start();
    EXPECT_EQ(Services.Messages, std::vector<std::string>{});
    EXPECT_EQ(Schema(Dir / "velmorat.sdb"), Schema(Dir / "new.sdb"));
    EXPECT_EQ(Rows(oldSchema), rows);
    EXPECT_EQ(One("SELECT count(*) FROM nomenclature WHERE rework_date IS NULL"), "2");

    // The journal takes the column as its own field, and a date written there is stored.
    Mod->SetYear(0);
    Mod->zNomenclature->Open();
    ASSERT_NE(Mod->zNomenclature->FindField(u"rework_date"), nullptr);
    ASSERT_TRUE(Mod->zNomenclature->Locate(u"id", rtl::Variant(2), {}));
    Mod->zNomenclature->Edit();
    Mod->zNomenclature->FieldByName("rework_date")->SetAsDateTime(rtl::EncodeDate(2021, 2, 3));
    Mod->zNomenclature->Post();
    EXPECT_EQ(One("SELECT date(rework_date) FROM nomenclature WHERE id = 2"), "2021-02-03");

    // A second start finds nothing to add.
    const auto upgraded = Schema(Dir / "velmorat.sdb");
    Mod.reset();
    Start();
    EXPECT_EQ(Services.Messages, std::vector<std::string>{});
    EXPECT_EQ(Schema(Dir / "velmorat.sdb"), upgraded);
    EXPECT_TRUE(Mod->zServer->Connected());
    EXPECT_FALSE(Mod->zServer->InTransaction());
}

// The columns are added together or not at all: a failure at the second (here the sources are a
// view, which takes no column) leaves the first one out too, and start-up reports the failure.
TEST_F(DBModUpgradeTest, AFailureAtTheSecondColumnLeavesTheFirstOneOut) {
    ASSERT_EQ(std::string(AddedColumns()[1].Table), "sources");
    Raw("DROP TABLE sources; CREATE VIEW sources AS SELECT 1 AS id, 'x' AS source_name;");
    const auto oldSchema = Schema(Dir / "velmorat.sdb");
    EXPECT_NE(MessageOf([&] { Start(); }).find("Cannot add a column to a view"), std::string::npos);
    EXPECT_EQ(Schema(Dir / "velmorat.sdb"), oldSchema);
    EXPECT_EQ(One("SELECT count(*) FROM pragma_table_info('nomenclature') WHERE name = 'rework_date'"), "0");
    EXPECT_FALSE(Mod->zServer->InTransaction());
}

}  // namespace
}  // namespace apptest
