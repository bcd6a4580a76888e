// A card's lists read while another program holds the database file: the read waits the lock out
// and then reads from an open list; one the lock outlasts says that nothing could be read (not
// that changes were not saved) and leaves every list open, showing what it showed.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dbmod_fixture.h"
#include "lock_holder.h"

namespace apptest {
namespace {

const std::string ReadRefused =
    U(u8"База данных занята другой программой, и данные не удалось прочитать. Подождите, пока она закончит работу с "
      u8"базой, и повторите действие.");

class LockedListsTest : public DBModFixture {
public:
    void SetUp() override {
        DBModFixture::SetUp();
        Raw(u8"INSERT INTO sources (id, sourcekind_id, source_name) VALUES (1, 1, 'a'), (2, 1, 'b');"
            u8"INSERT INTO organisations (source_id, director) VALUES (1, 'Иванов'), (2, 'Петров');"
            u8"INSERT INTO passport (id, source_id, year_of) VALUES (11, 1, 2020), (12, 2, 2021);"
            u8"INSERT INTO documents (passport_id, total) VALUES (11, 100), (12, 200);"
            u8"INSERT INTO renames (source_id, shortname) VALUES (1, 'a-1'), (2, 'b-1');");
        Reopen(Mod->zSources.get());
        ASSERT_TRUE(Mod->zSources->Locate(u"id", rtl::Variant(1), {}));
        for (VUdeVizov* q : Lists()) q->Open();
    }
    void TearDown() override {
        Mod->OnBusyRetry = nullptr;
        DBModFixture::TearDown();
    }
    std::vector<VUdeVizov*> Lists() {
        return {Mod->zOrgs.get(), Mod->zPassport.get(), Mod->zDocs.get(), Mod->zRenames.get()};
    }
    // What each list shows: a value of its first row that tells the source; "closed" for a closed one.
    std::vector<std::string> Shown() {
        std::vector<std::string> out;
        const char* fields[] = {"director", "year_of", "total", "shortname"};
        std::vector<VUdeVizov*> lists = Lists();
        for (size_t i = 0; i < lists.size(); ++i)
            out.push_back(!lists[i]->Active()   ? "closed"
                          : lists[i]->IsEmpty() ? "empty"
                                                : rtl::AnsiToUTF8(lists[i]->FieldByName(fields[i])->AsString()));
        return out;
    }
    // Another program holds the file exclusively, as in the middle of its commit; it lets go at the
    // first retry, or never while the test runs when ForGood (each try then refused at once).
    void HoldFile(std::optional<TLockHolder>& Lock, bool ForGood, int& Retries) {
        Lock.emplace(TLockHolder::Exclusive);
        ASSERT_TRUE(Lock->Held());
        if (ForGood) Mod->zServer->ExecSQL("PRAGMA busy_timeout = 0");
        Mod->OnBusyRetry = [&, ForGood](int) {
            if (++Retries == 1 && !ForGood) {
                EXPECT_TRUE(Lock->Release());
            }
        };
    }
    std::vector<std::string> SourceOne() { return {U(u8"Иванов"), "2020", "100", "a-1"}; }
    std::vector<std::string> SourceTwo() { return {U(u8"Петров"), "2021", "200", "b-1"}; }
};

// Moving in the sources list reads each detail list for the new source; the reads wait out the
// lock as every read does.
TEST_F(LockedListsTest, DetailListsFollowTheirMasterPastALock) {
    for (bool forGood : {false, true}) {
        SCOPED_TRACE(forGood ? "held for good" : "let go");
        ASSERT_TRUE(Mod->zSources->Locate(u"id", rtl::Variant(1), {}));
        ASSERT_EQ(Shown(), SourceOne());
        std::optional<TLockHolder> lock;
        int retries = 0;
        HoldFile(lock, forGood, retries);
        const std::string told = rtl::AnsiToUTF8(MessageOf([&] { Mod->zSources->Next(); }));
        Mod->OnBusyRetry = nullptr;
        lock.reset();
        Mod->zServer->ExecSQL("PRAGMA busy_timeout = 350");
        EXPECT_GE(retries, 1);
        EXPECT_EQ(Mod->zSources->FieldByName("id")->AsInteger(), 2);
        if (forGood) {
            EXPECT_EQ(told, ReadRefused);
            EXPECT_EQ(Shown(), SourceOne()) << "the lists show what they showed";
        } else {
            EXPECT_EQ(told, "");
            EXPECT_EQ(Shown(), SourceTwo());
        }
    }
}

// A card shown again reads its lists again once the file may hold other rows; the read that meets
// another program's lock starts over from an open list.
TEST_F(LockedListsTest, ListsReadAgainPastALockStartFromAnOpenList) {
    WriteAsAnotherProgram(Dir / "velmorat.sdb", U(u8"UPDATE organisations SET director = 'Сидоров' WHERE source_id = 1;"
                                                  u8"UPDATE renames SET shortname = 'a-2' WHERE source_id = 1;"));
    std::optional<TLockHolder> lock;
    int retries = 0;
    HoldFile(lock, false, retries);
    const std::string told = rtl::AnsiToUTF8(MessageOf([&] {
        const TDBMod::TOneLook look(*Mod);
        Mod->ReadStoredLists({Mod->zOrgs.get(), Mod->zRenames.get()});
    }));
    EXPECT_EQ(told, "");
    EXPECT_EQ(retries, 1);
    EXPECT_EQ(Shown(), (std::vector<std::string>{U(u8"Сидоров"), "2020", "100", "a-2"}));
}

// A list read for one source, its master moved on with nothing written since (the read for the
// new one refused), is read for the master it follows now.
TEST_F(LockedListsTest, AListReadForAnotherMasterIsReadAgain) {
    {
        std::optional<TLockHolder> lock;
        int retries = 0;
        HoldFile(lock, true, retries);
        EXPECT_EQ(rtl::AnsiToUTF8(MessageOf([&] { Mod->zSources->Next(); })), ReadRefused);
        Mod->zServer->ExecSQL("PRAGMA busy_timeout = 350");
    }
    ASSERT_EQ(Shown(), SourceOne());
    Mod->ReadStoredLists({Mod->zOrgs.get(), Mod->zRenames.get()});
    Mod->ReadStoredLists({Mod->zPassport.get()});
    EXPECT_EQ(Shown(), SourceTwo());
}

// A closed list reached by a way that does not open it: the library's words reach the user as the
// program's own.
TEST_F(LockedListsTest, AClosedListIsToldInTheProgramsWords) {
    Mod->zOrgs->Close();
    bool told = false;
    try {
        Mod->zOrgs->Refresh();
    } catch (const rtl::Exception& e) {
        told = Mod->ReportRefusal(e);
    }
    EXPECT_TRUE(told);
    EXPECT_EQ(Services.Messages, std::vector<std::string>{U(u8"Список не прочитан из базы данных после прошлой ошибки. "
                                                            u8"Закройте окно и откройте его еще раз.")});
}

}  // namespace
}  // namespace apptest
