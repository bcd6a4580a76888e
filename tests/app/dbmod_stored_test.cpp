// What a card shows as stored: a row or a detail list is read again whenever the database may hold
// something else than when it was read (another program's commit, another connection of this
// program, this connection through another query or inside a transaction), and only then.
#include <sqlite3.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/components/Uni.h"
#include "data/sqlite/LiteClassesUni.h"
#include "dbmod_fixture.h"

namespace apptest {
namespace {

// The statements the module's connection runs, as the engine reports them.
class TStatementLog {
public:
    explicit TStatementLog(TDBMod& Mod)
        : FHandle(static_cast<sqlite::TSQLiteConnection*>(Mod.zServer->IConnection())->API()->SQLite) {
        sqlite3_trace_v2(
            FHandle, SQLITE_TRACE_STMT,
            [](unsigned, void* Log, void*, void* Text) {
                static_cast<TStatementLog*>(Log)->FTexts.emplace_back(static_cast<const char*>(Text));
                return 0;
            },
            this);
    }
    ~TStatementLog() { sqlite3_trace_v2(FHandle, 0, nullptr, nullptr); }
    TStatementLog(const TStatementLog&) = delete;
    TStatementLog& operator=(const TStatementLog&) = delete;

    // The reads of the table's rows since the last count.
    int Reads(std::string_view Table) { return Take("SELECT", std::string(" FROM ") + std::string(Table)); }
    // The looks at the file for others' commits since the last count.
    int Looks() { return Take("PRAGMA data_version", ""); }

private:
    int Take(std::string_view Start, const std::string& Part) {
        int n = 0;
        std::erase_if(FTexts, [&](const std::string& t) {
            const bool match = t.starts_with(Start) && t.find(Part) != std::string::npos;
            n += match;
            return match;
        });
        return n;
    }
    sqlite3* FHandle;
    std::vector<std::string> FTexts;
};

class StoredTest : public DBModFixture {
public:
    void OtherProgram(const std::string& SQL) { WriteAsAnotherProgram(Dir / "velmorat.sdb", SQL); }
    void Locate(int Id) { ASSERT_TRUE(Mod->zSources->Locate(u"id", rtl::Variant(Id), {})); }
    std::string Text(VUdeVizov* Query, const char* Field) {
        return rtl::AnsiToUTF8(Query->FieldByName(Field)->AsString());
    }
};

TEST_F(StoredTest, ARowIsReadAgainOnlyWhenTheDatabaseMayHoldAnother) {
    Raw("INSERT INTO sources (id, sourcekind_id, source_name) VALUES (1, 1, 'a'), (2, 1, 'b');");
    VUdeVizov* sources = Mod->zSources.get();
    Reopen(sources);
    TStatementLog log(*Mod);
    const auto shown = [&](int Id) {
        Locate(Id);
        EXPECT_TRUE(Mod->ReadStored(sources));
        return Text(sources, "source_name");
    };
    EXPECT_EQ(shown(1), "a");
    EXPECT_EQ(shown(2), "b");
    EXPECT_EQ(log.Reads("sources"), 2);
    EXPECT_EQ(log.Looks(), 2);
    // Nothing written since: neither row is read again, the file only looked at for others' commits.
    EXPECT_EQ(shown(1), "a");
    EXPECT_EQ(shown(2), "b");
    EXPECT_EQ(log.Reads("sources"), 0);
    EXPECT_EQ(log.Looks(), 2);

    FakeServices otherServices;
    TDBMod other(&otherServices);
    other.DataModuleCreate();
    const struct {
        const char* Who;
        std::function<void(const std::string&)> Write;
    } writers[] = {
        {"another program", [&](const std::string& SQL) { OtherProgram(SQL); }},
        {"another connection of this program", [&](const std::string& SQL) { Raw(SQL); }},
        {"another data module of this program", [&](const std::string& SQL) { other.zServer->ExecSQL(SQL); }},
        {"another query of this connection", [&](const std::string& SQL) { Mod->zServer->ExecSQL(SQL); }},
    };
    for (const auto& w : writers) {
        SCOPED_TRACE(w.Who);
        const std::string who = w.Who;
        w.Write("UPDATE sources SET source_name = '" + who + " ' || id");
        EXPECT_EQ(shown(1), who + " 1");
        EXPECT_EQ(shown(2), who + " 2");
        EXPECT_EQ(shown(1), who + " 1");
        EXPECT_EQ(log.Reads("sources"), 2) << "each row once after the change";
    }

    // This connection's open transaction: its change shows at once, the stored row again after
    // its rollback, though the rollback leaves the file's version as it was.
    Mod->zServer->StartTransaction();
    Mod->zServer->ExecSQL("UPDATE sources SET source_name = 'uncommitted' WHERE id = 1");
    EXPECT_EQ(shown(1), "uncommitted");
    EXPECT_EQ(shown(1), "uncommitted");
    Mod->zServer->Rollback();
    EXPECT_EQ(shown(1), "another query of this connection 1");
    EXPECT_EQ(shown(1), "another query of this connection 1");
    EXPECT_EQ(log.Reads("sources"), 3) << "each read inside the transaction, and once after it";

    // A row another program deleted is still found gone.
    OtherProgram("DELETE FROM sources WHERE id = 2");
    Locate(2);
    EXPECT_FALSE(Mod->ReadStored(sources));
    EXPECT_FALSE(sources->Locate(u"id", rtl::Variant(2), {}));
}

TEST_F(StoredTest, ADetailListIsReadAgainOnlyWhenItsMasterOrTheDatabaseMoved) {
    Raw(u8"INSERT INTO sources (id, sourcekind_id, source_name) VALUES (1, 1, 'a'), (2, 1, 'b');"
        u8"INSERT INTO organisations (source_id, director) VALUES (1, 'Иванов'), (2, 'Петров');");
    VUdeVizov* sources = Mod->zSources.get();
    VUdeVizov* orgs = Mod->zOrgs.get();
    Reopen(sources);
    orgs->Open();
    TStatementLog log(*Mod);
    const auto directors = [&] {
        Mod->ReadStoredLists({orgs});
        std::vector<std::string> names;
        for (orgs->First(); !orgs->Eof(); orgs->Next()) names.push_back(Text(orgs, "director"));
        return names;
    };
    // The list follows its master as it moves; read there, it is not read again.
    for (const auto& [id, shown] : {std::pair{2, U(u8"Петров")}, {1, U(u8"Иванов")}, {2, U(u8"Петров")}}) {
        SCOPED_TRACE(id);
        Locate(id);
        EXPECT_EQ(log.Reads("organisations"), 1);
        EXPECT_EQ(directors(), std::vector<std::string>{shown});
        EXPECT_EQ(log.Reads("organisations"), 0);
    }

    OtherProgram(U(u8"INSERT INTO organisations (source_id, director) VALUES (2, 'Сидоров')"));
    EXPECT_EQ(directors(), (std::vector<std::string>{U(u8"Петров"), U(u8"Сидоров")}));
    Mod->zServer->ExecSQL(A(u8"UPDATE organisations SET director = 'Смирнов' WHERE director = 'Петров'"));
    EXPECT_EQ(directors(), (std::vector<std::string>{U(u8"Смирнов"), U(u8"Сидоров")}));
    EXPECT_EQ(log.Reads("organisations"), 2);
}

// A card being shown looks at the file once for its row and its lists; a write of its own made
// meanwhile is still read.
TEST_F(StoredTest, OneLookServesAWholeShowingAndStillSeesOwnWrites) {
    Raw(u8"INSERT INTO sources (id, sourcekind_id, source_name) VALUES (1, 1, 'a');"
        u8"INSERT INTO organisations (source_id, director) VALUES (1, 'Иванов');");
    VUdeVizov* sources = Mod->zSources.get();
    VUdeVizov* orgs = Mod->zOrgs.get();
    Reopen(sources);
    orgs->Open();
    Locate(1);
    Mod->ReadStored(sources);
    TStatementLog log(*Mod);
    for (int looks : {2, 1}) {
        SCOPED_TRACE(looks);
        std::optional<TDBMod::TOneLook> look;
        if (looks == 1) look.emplace(*Mod);
        EXPECT_TRUE(Mod->ReadStored(sources));
        Mod->ReadStoredLists({orgs});
        EXPECT_EQ(log.Looks(), looks);
        EXPECT_EQ(log.Reads("sources") + log.Reads("organisations"), 0);
    }
    {
        const TDBMod::TOneLook look(*Mod);
        EXPECT_TRUE(Mod->ReadStored(sources));
        Mod->zServer->ExecSQL(A(u8"UPDATE organisations SET director = 'Петров'"));
        Mod->ReadStoredLists({orgs});
        EXPECT_EQ(Text(orgs, "director"), U(u8"Петров"));
    }
}

}  // namespace
}  // namespace apptest
