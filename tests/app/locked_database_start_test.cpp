// Start-up and the data module's reads beside another program's lock on the database file. Its
// write lock (a transaction open, not committing yet) leaves the file readable: everything goes on
// at once, with nothing waited for and nothing said. Its exclusive lock (a commit under way) is
// waited out; one held past every wait is told as such, without the database dialog.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dbmod_fixture.h"
#include "framework/rtl/IniFiles.h"
#include "lock_holder.h"

namespace apptest {
namespace {

class LockedDatabaseStartTest : public DBModFixture {
public:
    void TearDown() override {
        if (Mod) Mod->OnBusyRetry = nullptr;
        DBModFixture::TearDown();
    }
    // Starts the module again, counting every wait for another program's lock. Without Wait the
    // engine gives each try up at once, so that waiting past every try takes no time.
    void StartCounting(bool Wait = true, std::function<void()> OnRetry = {}) {
        Mod.reset();
        Retries = 0;
        Mod = std::make_unique<TDBMod>(&Services);
        if (!Wait) Mod->zServer->SpecificOptions()->Insert(0, "SQLite.BusyTimeout=0");
        Mod->OnBusyRetry = [this, OnRetry](int) {
            if (++Retries == 1 && OnRetry) OnRetry();
        };
        Mod->DataModuleCreate();
    }
    rtl::AnsiString Setting(const char* Section, const char* Key) {
        rtl::TOwnedPtr<rtl::TIniFile> ini(rtl::Create<rtl::TIniFile>(rtl::AnsiString((Dir / "setup.ini").string())));
        return ini->ReadString(Section, Key, "");
    }
    int Retries = 0;
};

// Another program's write lock, or its read lock (a query of its own stepping), leaves the file
// readable.
TEST_F(LockedDatabaseStartTest, StartUpAndReadsGoOnAtOnce) {
    Raw(u8"INSERT INTO sources (id, sourcekind_id, source_name) VALUES (1, 1, 'a');");
    for (const TLockHolder::TLock kind : {TLockHolder::Write, TLockHolder::Read}) {
        SCOPED_TRACE(kind == TLockHolder::Write ? "write lock" : "read lock");
        Raw(u8"INSERT INTO files (id, file_name) VALUES (7, 'unused.txt');");
        // Forked with no module alive: a child holding its files-folder lock would keep the
        // clean-up off.
        Mod.reset();
        std::optional<TLockHolder> lock(kind);
        ASSERT_TRUE(lock->Held());
        StartCounting();
        EXPECT_TRUE(Mod->zServer->Connected());
        EXPECT_TRUE(Mod->zUsers->Active() && Mod->zEPMK->Active());
        EXPECT_EQ(Services.Messages, std::vector<std::string>{});
        EXPECT_EQ(Retries, 0);
        for (VUdeVizov* q : Mod->DocJournals()) Mod->OpenWaiting(q);
        Mod->OpenWaiting(Mod->zSources.get());
        Mod->SetYear(ThisYear - 1);
        Mod->SetSourceKind(1);
        Mod->SetYear(ThisYear);
        Mod->SetSourceKind(0);
        EXPECT_EQ(Retries, 0);
        EXPECT_EQ(Mod->zSources->RecordCount(), 1);
        EXPECT_EQ(One("SELECT count(*) FROM files"), "1") << "the clean-up waits for a later start";
        ASSERT_TRUE(lock->Release());
        lock.reset();
        // The clean-up's refused delete left nothing open: a write goes through at once.
        EXPECT_EQ(Mod->NextNumber(jOpisi, 1), 1);
        EXPECT_EQ(Retries, 0);
        Raw(u8"DELETE FROM numbers;");
        // What start-up put off is done at the next start.
        StartCounting();
        EXPECT_EQ(One("SELECT count(*) FROM files"), "0");
    }
}

TEST_F(LockedDatabaseStartTest, AnExclusiveLockIsWaitedOutAndOneHeldForGoodIsTold) {
    {
        std::optional<TLockHolder> lock(TLockHolder::Exclusive);
        ASSERT_TRUE(lock->Held());
        StartCounting(false, [&] { EXPECT_TRUE(lock->Release()); });
        EXPECT_GE(Retries, 1);
        EXPECT_TRUE(Mod->zServer->Connected());
        EXPECT_TRUE(Mod->zUsers->Active() && Mod->zEPMK->Active());
        EXPECT_EQ(Services.Messages, std::vector<std::string>{});
    }
    TLockHolder lock(TLockHolder::Exclusive);
    ASSERT_TRUE(lock.Held());
    StartCounting(false);
    EXPECT_GT(Retries, 1);
    EXPECT_EQ(Services.Messages,
              std::vector<std::string>{U(u8"База данных занята другой программой и сейчас не может быть прочитана. "
                                         u8"Закройте программу и запустите ее еще раз.")});
    EXPECT_EQ(Services.ServerSetups, 0) << "the file is there; another program holds it";
    EXPECT_EQ(Setting("SQL", "database"), "");
    EXPECT_FALSE(Mod->zServer->Connected());
    EXPECT_FALSE(Mod->zUsers->Active() || Mod->zEPMK->Active());
    // Start-up went on: the year and its filter are there for the main window.
    EXPECT_EQ(Mod->FYear, ThisYear);
    EXPECT_EQ(Mod->GetDocFilterText(), "year_of = " + std::to_string(ThisYear));
}

// A start that a lock kept unconnected: once the other program lets go, the next read connects,
// and the database's views and triggers find "my_lower" on that connection as on one made at
// the start.
TEST_F(LockedDatabaseStartTest, AConnectionMadeAfterALockedStartHasMyLower) {
    {
        TLockHolder lock(TLockHolder::Exclusive);
        ASSERT_TRUE(lock.Held());
        StartCounting(false);
        ASSERT_FALSE(Mod->zServer->Connected());
        ASSERT_TRUE(lock.Release());
    }
    Raw(u8"INSERT INTO sources (id, sourcekind_id, source_name) VALUES (1, 1, 'Завод ЛУЧ');"
        u8"CREATE VIEW v_lower AS SELECT my_lower(source_name) AS name FROM sources;");
    rtl::TOwnedPtr<VUdeVizov> q(rtl::Create<VUdeVizov>(nullptr));
    q->SetConnection(Mod->zServer.get());
    q->SetSQL("SELECT name FROM v_lower");
    Mod->OpenWaiting(q.get());
    EXPECT_TRUE(Mod->zServer->Connected());
    EXPECT_EQ(rtl::AnsiToUTF8(q->Fields()[0]->AsString()), U(u8"завод луч"));
}

}  // namespace
}  // namespace apptest
