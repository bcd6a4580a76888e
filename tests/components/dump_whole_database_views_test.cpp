// A backup of a whole database writes the rows of its tables only: a view's rows are its tables',
// and a restore could not write them back.
#include <gtest/gtest.h>

#include "script_fixture.h"

namespace scripttest {
namespace {

// AddHeader empties the text it is handed, so the backup holds only what the dump writes for the
// tables and the find() checks below see nothing else.
class TWholeDump : public TLiteDump {
    RTL_CLASS(TWholeDump, TLiteDump)
public:
    using TLiteDump::TLiteDump;
    void AddHeader(AnsiString& Text) override { Text.clear(); }
};

using WholeDatabaseDumpTest = ScriptFixture;

TEST_F(WholeDatabaseDumpTest, ViewsAreLeftOutAndParentsComeFirstWhateverTheirNames) {
    // The names put the child before its parent in alphabetical order, and one table and one view
    // need quoting, so the order and the view checks cannot pass by name alone.
    const std::string schema =
        "CREATE TABLE a_child (id INTEGER PRIMARY KEY, parent INTEGER REFERENCES \"z Parent\"(id));"
        "CREATE TABLE \"z Parent\" (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT);"
        "CREATE VIEW b_view AS SELECT c.id, p.name FROM a_child c JOIN \"z Parent\" p ON p.id = c.parent;"
        "CREATE VIEW \"Odd View\" AS SELECT name FROM \"z Parent\";";
    {
        LiteFile f(Path("test.sdb"));
        // Inserting three parents and deleting 'gone' leaves ids 1 and 2 while the AUTOINCREMENT
        // counter in sqlite_sequence stands at 3, which the final comparison also checks.
        ASSERT_EQ(sqlite3_exec(f.Db,
                               (schema + "INSERT INTO \"z Parent\" (name) VALUES ('one'), ('two'), ('gone');"
                                         "DELETE FROM \"z Parent\" WHERE name = 'gone';"
                                         "INSERT INTO a_child VALUES (10, 1), (11, 2);")
                                   .c_str(),
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
    }
    rtl::TOwnedPtr<TWholeDump> dump(rtl::Create<TWholeDump>(nullptr));
    dump->SetConnection(Conn.get());
    dump->Backup();
    const AnsiString text = dump->SQL()->Text();
    EXPECT_EQ(text.find("b_view"), AnsiString::npos) << text;
    EXPECT_EQ(text.find("Odd View"), AnsiString::npos) << text;
    // find() gives npos, the largest value, for a missing statement, so this also fails when the
    // parent's DELETE is absent.
    EXPECT_LT(text.find("DELETE FROM \"z Parent\";"), text.find("DELETE FROM a_child;")) << text;
    dump->SQL()->SaveToFile(Path("whole.sql"));

    // Into a file of the same schema holding other rows, with foreign keys enforced.
    {
        LiteFile f(Path("copy.sdb"));
        // The copy starts with parent 7 and a child pointing at it, rows the restore must replace.
        ASSERT_EQ(
            sqlite3_exec(
                f.Db,
                (schema + "INSERT INTO \"z Parent\" VALUES (7, 'old'); INSERT INTO a_child VALUES (1, 7);").c_str(),
                nullptr, nullptr, nullptr),
            SQLITE_OK);
    }
    rtl::TOwnedPtr<TLiteTestConnection> target(MakeConnection("copy.sdb"));
    target->Props.push_back({sqlite::pidForeignKeys, Variant(true)});
    dump->SetConnection(target.get());
    dump->RestoreFromFile(Path("whole.sql"));
    target->Disconnect();
    // b_view is compared too: with only table rows restored, its rows must match the source's.
    for (const char* sql : {"SELECT * FROM a_child ORDER BY id", "SELECT * FROM \"z Parent\" ORDER BY id",
                            "SELECT * FROM b_view ORDER BY id", "SELECT * FROM sqlite_sequence"})
        EXPECT_EQ(Rows(sql, "copy.sdb"), Rows(sql)) << sql;
}

}  // namespace
}  // namespace scripttest
