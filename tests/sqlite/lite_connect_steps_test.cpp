// What a connect does to real files and to the engine, looked at from outside through the
// engine's own C API: which file it opens or creates, what it refuses, which switches and keys it
// hands the engine, and that a connect that fails holds nothing open.
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "tests/sqlite/lite_fixture.h"

using namespace litetest;

namespace {

std::vector<char> FileBytes(const std::filesystem::path& Path) {
    std::ifstream in(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Opens the file with the engine alone and gives the first column of the first row.
std::string EngineAnswer(const std::string& Path, const char* SQL) {
    sqlite3* db = nullptr;
    std::string answer = "<error>";
    if (sqlite3_open_v2(Path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, SQL, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(stmt, 0);
            answer = text ? reinterpret_cast<const char*>(text) : "<null>";
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return answer;
}

// True when another program could take the file for writing at once.
bool FileIsFree(const std::string& Path) {
    sqlite3* db = nullptr;
    bool free = false;
    if (sqlite3_open_v2(Path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
        free = sqlite3_exec(db, "BEGIN EXCLUSIVE; COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return free;
}

class TScopedWorkingFolder {
public:
    explicit TScopedWorkingFolder(const std::filesystem::path& Folder) : FOld(std::filesystem::current_path()) {
        std::filesystem::current_path(Folder);
    }
    ~TScopedWorkingFolder() {
        std::error_code ec;
        std::filesystem::current_path(FOld, ec);
    }

private:
    std::filesystem::path FOld;
};

// The engine's switches as the connection hands them over.
std::vector<int> SharedCacheCalls;
int RecordSharedCache(int Enable) {
    SharedCacheCalls.push_back(Enable);
    return sqlite3_enable_shared_cache(Enable);
}

std::string KeyGiven;
int KeyResult = SQLITE_OK;
int RecordKey(sqlite3*, const void* Key, int Length) {
    KeyGiven.assign(static_cast<const char*>(Key), static_cast<size_t>(Length));
    return KeyResult;
}

TSymbolResolver Replacing(const char* Name, void* Address) {
    return [Name, Address](void* module, const char* name) -> void* {
        if (std::string_view(name) == Name) return Address;
        return ::dlsym(module, name);
    };
}

class LiteConnectStepsTest : public LiteTest {
protected:
    void TearDown() override {
        SharedCacheCalls.clear();
        KeyGiven.clear();
        KeyResult = SQLITE_OK;
        LiteTest::TearDown();
    }
};

TEST_F(LiteConnectStepsTest, ABareFileNameThatIsMissingBecomesANewEmptyDatabase) {
    TScopedWorkingFolder here(Dir);
    auto c = NewConnection("fresh.sdb");
    c->Connect("");
    ASSERT_TRUE(c->GetConnected());
    Exec(c.get(), "CREATE TABLE t (id INTEGER)");
    c->Disconnect();
    EXPECT_EQ(EngineAnswer((Dir / "fresh.sdb").string(), "SELECT count(*) FROM sqlite_master"), "1");
}

// The name is the file system's in UTF-8, for the existence check and for the engine alike.
TEST_F(LiteConnectStepsTest, ACyrillicFileNameIsFoundAndMadeUnderItsOwnName) {
    const std::filesystem::path file = Dir / std::filesystem::u8path(u8"Архив фонда.sdb");
    auto c = NewConnection(rtl::UTF8ToAnsi(file.string()));
    EXPECT_EQ(MessageOf([&] { c->Connect(""); }), SDatabaseDoesNotExist);
    EXPECT_FALSE(std::filesystem::exists(file));
    c->SetProp(pidForceCreateDatabase, Variant(true));
    c->Connect("");
    Exec(c.get(), "CREATE TABLE t (id INTEGER)");
    c->Disconnect();
    EXPECT_EQ(EngineAnswer(file.string(), "SELECT count(*) FROM sqlite_master"), "1");

    c->SetProp(pidForceCreateDatabase, Variant(false));
    c->Connect("");
    EXPECT_EQ(Select(c.get(), "SELECT count(*) FROM t")[0][0].AsInteger(), 0);
}

// A folder part that names no folder passes the connection's own check; the engine refuses the
// open, and nothing is left open or made on disk.
TEST_F(LiteConnectStepsTest, AFolderThatIsMissingIsTheEnginesOpenError) {
    auto c = NewConnection((Dir / "absent folder" / "x.sdb").string());
    try {
        c->Connect("");
        FAIL() << "a database in a missing folder was opened";
    } catch (const ESQLiteError& e) {
        EXPECT_EQ(e.ErrorCode(), SQLITE_CANTOPEN);
    }
    EXPECT_FALSE(c->GetConnected());
    EXPECT_EQ(c->API()->SQLite, nullptr);
    EXPECT_TRUE(c->API()->Loaded());
    EXPECT_FALSE(std::filesystem::exists(Dir / "absent folder"));
}

// A file that is not a database: the library's error, or in direct mode the key message; the
// file is left as it was either way.
TEST_F(LiteConnectStepsTest, AFileThatIsNotADatabaseIsRefusedAndLeftAsItWas) {
    const std::string text = "Опись фонда, не база данных. " + std::string(4096, 'x');
    {
        std::ofstream out(DbPath, std::ios::binary | std::ios::trunc);
        out << text;
    }
    const std::vector<char> before = FileBytes(DbPath);
    for (bool direct : {false, true}) {
        SCOPED_TRACE(direct ? "direct" : "library");
        auto c = NewConnection(DbPath, false);
        c->SetProp(pidDirect, Variant(direct));
        if (direct) {
            EXPECT_EQ(MessageOf([&] { c->Connect(""); }), SInvalidEncryptionKey);
        } else {
            try {
                c->Connect("");
                FAIL() << "a file that is not a database was opened";
            } catch (const ESQLiteError& e) {
                EXPECT_EQ(e.ErrorCode(), SQLITE_NOTADB);
                EXPECT_EQ(e.Message(), "file is not a database");
            }
        }
        EXPECT_FALSE(c->GetConnected());
        EXPECT_EQ(c->API()->SQLite, nullptr);
        EXPECT_EQ(FileBytes(DbPath), before);
    }
}

// The engine's defaults never apply: both pragmas are sent at every connect, and what they say
// shows in what the file takes.
TEST_F(LiteConnectStepsTest, ForeignKeysFollowTheOptionAtEveryConnect) {
    {
        auto setup = NewConnection(DbPath);
        setup->Connect("");
        Exec(setup.get(), "CREATE TABLE parent (id INTEGER PRIMARY KEY)");
        Exec(setup.get(), "CREATE TABLE child (id INTEGER PRIMARY KEY, parent_id INTEGER REFERENCES parent (id))");
    }
    rtl::TOwnedPtr<TSQLiteConnection> c(rtl::Create<TSQLiteConnection>());
    c->SetProp(daccess::pidDatabase, Variant(AnsiString(DbPath)));
    c->Connect("");
    EXPECT_EQ(Select(c.get(), "PRAGMA foreign_keys")[0][0].AsInteger(), 1);
    EXPECT_EQ(Select(c.get(), "PRAGMA read_uncommitted")[0][0].AsInteger(), 0);
    try {
        Exec(c.get(), "INSERT INTO child VALUES (1, 99)");
        FAIL() << "a row without its parent was stored";
    } catch (const ESQLiteError& e) {
        EXPECT_TRUE(e.IsKeyViolation());
    }
    EXPECT_EQ(EngineAnswer(DbPath, "SELECT count(*) FROM child"), "0");

    c->SetProp(pidForeignKeys, Variant(false));
    c->Disconnect();
    c->Connect("");
    Exec(c.get(), "INSERT INTO child VALUES (1, 99)");
    EXPECT_EQ(EngineAnswer(DbPath, "SELECT parent_id FROM child"), "99");
    c->Disconnect();
    c->SetProp(pidForeignKeys, Variant(true));
    c->Connect("");
    EXPECT_EQ(Select(c.get(), "PRAGMA foreign_key_check")[0][0].AsAnsiString(), "child");
}

TEST_F(LiteConnectStepsTest, TheSharedCacheSwitchIsHandedToTheEngineInLibraryModeOnly) {
    for (bool shared : {true, false}) {
        auto c = NewConnection(DbPath, shared);
        c->API()->SetSymbolResolver(
            Replacing("sqlite3_enable_shared_cache", reinterpret_cast<void*>(&RecordSharedCache)));
        c->Connect("");
        EXPECT_EQ(SharedCacheCalls, std::vector<int>{shared ? 1 : 0});
        SharedCacheCalls.clear();
    }
    sqlite3_enable_shared_cache(0);
    auto direct = NewConnection(DbPath, true);
    direct->SetProp(pidDirect, Variant(true));
    direct->Connect("");
    EXPECT_TRUE(direct->GetConnected());
    EXPECT_TRUE(SharedCacheCalls.empty());
}

// In library mode a key goes to the library's own key function, byte for byte; its refusal is the
// engine's error and leaves nothing open; a library without one fails with the encryption message.
TEST_F(LiteConnectStepsTest, AKeyInLibraryModeGoesToTheLibrarysKeyFunction) {
    const AnsiString key = A(u8"ключ архива");
    auto c = NewConnection(DbPath, false);
    c->SetProp(pidEncryptionKey, Variant(key));
    EXPECT_EQ(MessageOf([&] { c->Connect(""); }), SEncryptionNotSupported);
    EXPECT_FALSE(c->GetConnected());
    EXPECT_EQ(c->API()->SQLite, nullptr);
    EXPECT_TRUE(FileIsFree(DbPath));

    auto keyed = NewConnection(DbPath, false);
    keyed->SetProp(pidEncryptionKey, Variant(key));
    keyed->API()->SetSymbolResolver(Replacing("sqlite3_key", reinterpret_cast<void*>(&RecordKey)));
    KeyResult = SQLITE_AUTH;
    try {
        keyed->Connect("");
        FAIL() << "a refused key connected";
    } catch (const ESQLiteError& e) {
        EXPECT_EQ(e.ErrorCode(), SQLITE_AUTH);
    }
    EXPECT_EQ(KeyGiven, key);
    EXPECT_EQ(keyed->API()->SQLite, nullptr);
    EXPECT_FALSE(keyed->GetConnected());

    KeyResult = SQLITE_OK;
    KeyGiven.clear();
    keyed->Connect("");
    EXPECT_TRUE(keyed->GetConnected());
    EXPECT_EQ(KeyGiven, key);
}

// A step after the open that fails closes the database again, so the file is free at once.
TEST_F(LiteConnectStepsTest, AFailureAfterTheOpenClosesTheDatabase) {
    auto c = NewConnection(DbPath, false);
    c->API()->SetSymbolResolver(Hiding({"sqlite3_busy_timeout"}));
    EXPECT_EQ(MessageOf([&] { c->Connect(""); }), SSQLiteNotLinked);
    EXPECT_FALSE(c->GetConnected());
    EXPECT_EQ(c->API()->SQLite, nullptr);
    EXPECT_TRUE(c->API()->Loaded());
    EXPECT_TRUE(FileIsFree(DbPath));
}

// The engine's errors pass the error hook, which may turn them into a silent abort; the
// connection's own messages do not pass it.
TEST_F(LiteConnectStepsTest, EngineErrorsPassTheErrorHookAndTheConnectionsOwnDoNot) {
    {
        std::ofstream out(DbPath, std::ios::binary | std::ios::trunc);
        out << std::string(2048, 'z');
    }
    auto c = NewConnection(DbPath, false);
    rtl::TOwnedPtr<rtl::TComponent> owner(rtl::Create<rtl::TComponent>(nullptr));
    c->SetComponent(owner.get());
    int calls = 0;
    bool fail = true;
    int codeSeen = 0;
    c->OnError = [&](rtl::Exception* E, bool* Fail, daccess::TConnLostCause&, int, bool&, bool&) {
        ++calls;
        if (auto* lite = dynamic_cast<ESQLiteError*>(E)) {
            codeSeen = lite->ErrorCode();
            EXPECT_EQ(lite->Component(), owner.get());
        }
        *Fail = fail;
    };
    EXPECT_THROW(c->Connect(""), ESQLiteError);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(codeSeen, SQLITE_NOTADB);

    fail = false;
    EXPECT_THROW(c->Connect(""), rtl::EAbort);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(c->API()->SQLite, nullptr);

    c->SetProp(daccess::pidDatabase, Variant(AnsiString((Dir / "absent.sdb").string())));
    EXPECT_EQ(MessageOf([&] { c->Connect(""); }), SDatabaseDoesNotExist);
    EXPECT_EQ(calls, 2);
}

}  // namespace

namespace {

// Fails the busy time-out of the first connect only, as a lost connection would, and counts the
// handles opened and closed.
int BusyTimeoutCalls = 0;
int BusyTimeoutFailingOnce(sqlite3* db, int ms) {
    return ++BusyTimeoutCalls == 1 ? SQLITE_IOERR : sqlite3_busy_timeout(db, ms);
}
int OpenedHandles = 0;
int CountedOpen(const char* Name, sqlite3** Db, int Flags, const char* Vfs) {
    ++OpenedHandles;
    return sqlite3_open_v2(Name, Db, Flags, Vfs);
}
int ClosedHandles = 0;
int CountedClose(sqlite3* Db) {
    const int rc = sqlite3_close(Db);
    if (rc == SQLITE_OK) ++ClosedHandles;
    return rc;
}

}  // namespace

// An error hook that reconnects and asks for the step again ends the connect normally, on the
// handle the reconnect opened; the handle of the failed attempt is closed, not left open.
TEST_F(LiteConnectStepsTest, AConnectRestoredByTheErrorHookEndsConnectedOnOneHandle) {
    {
        auto setup = NewConnection(DbPath);
        setup->Connect("");
        Exec(setup.get(), "CREATE TABLE t (id INTEGER)");
        Exec(setup.get(), "INSERT INTO t VALUES (1)");
    }
    BusyTimeoutCalls = OpenedHandles = ClosedHandles = 0;
    auto c = NewConnection(DbPath, false);
    c->API()->SetSymbolResolver([](void* module, const char* name) -> void* {
        const std::string_view n(name);
        if (n == "sqlite3_busy_timeout") return reinterpret_cast<void*>(&BusyTimeoutFailingOnce);
        if (n == "sqlite3_open_v2") return reinterpret_cast<void*>(&CountedOpen);
        if (n == "sqlite3_close") return reinterpret_cast<void*>(&CountedClose);
        return ::dlsym(module, name);
    });
    int calls = 0;
    c->OnError = [&](rtl::Exception*, bool*, daccess::TConnLostCause&, int, bool& Reexecute, bool& Reconnect) {
        ++calls;
        Reconnect = true;
        Reexecute = true;
    };
    c->Connect("");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(BusyTimeoutCalls, 2);
    EXPECT_EQ(OpenedHandles, 2);
    EXPECT_EQ(ClosedHandles, 1);
    EXPECT_TRUE(c->GetConnected());
    ASSERT_NE(c->API()->SQLite, nullptr);
    EXPECT_EQ(Select(c.get(), "SELECT count(*) FROM t")[0][0].AsInteger(), 1);
    EXPECT_EQ(Select(c.get(), "PRAGMA foreign_keys")[0][0].AsInteger(), 0);
    Exec(c.get(), "BEGIN IMMEDIATE");
    Exec(c.get(), "ROLLBACK");
    c->Disconnect();
    EXPECT_EQ(ClosedHandles, 2);
    EXPECT_TRUE(FileIsFree(DbPath));
}

namespace {

// A close the engine refuses, as it does while something still holds the database, leaving the
// handle open.
bool RefuseClose = false;
int RefusableClose(sqlite3* Db) {
    if (RefuseClose) return SQLITE_BUSY;
    return CountedClose(Db);
}

class LiteRefusedCloseTest : public LiteConnectStepsTest {
protected:
    void SetUp() override {
        LiteConnectStepsTest::SetUp();
        OpenedHandles = ClosedHandles = 0;
        RefuseClose = false;
        auto setup = NewConnection(DbPath);
        setup->Connect("");
        Exec(setup.get(), "CREATE TABLE t (id INTEGER)");
        Exec(setup.get(), "INSERT INTO t VALUES (1)");
    }
    void TearDown() override {
        RefuseClose = false;
        LiteConnectStepsTest::TearDown();
    }
    rtl::TOwnedPtr<TSQLiteConnection> Refusable() {
        auto c = NewConnection(DbPath, false);
        c->API()->SetSymbolResolver([](void* module, const char* name) -> void* {
            const std::string_view n(name);
            if (n == "sqlite3_open_v2") return reinterpret_cast<void*>(&CountedOpen);
            if (n == "sqlite3_close") return reinterpret_cast<void*>(&RefusableClose);
            return ::dlsym(module, name);
        });
        return c;
    }
};

}  // namespace

// The refusal is reported and the connection ends closed; the handle is not dropped: a connect
// fails while it cannot be closed, and once it can it is closed before the database is opened
// again. One still left when the connection goes is closed then.
TEST_F(LiteRefusedCloseTest, AHandleTheEngineWouldNotCloseIsClosedBeforeTheNextOpen) {
    auto c = Refusable();
    c->Connect("");
    RefuseClose = true;
    try {
        c->Disconnect();
        FAIL() << "a refused close was reported as done";
    } catch (const ESQLiteError& e) {
        EXPECT_EQ(e.ErrorCode(), SQLITE_BUSY);
    }
    EXPECT_FALSE(c->GetConnected());
    EXPECT_EQ(c->API()->SQLite, nullptr);

    EXPECT_THROW(c->Connect(""), ESQLiteError);
    EXPECT_FALSE(c->GetConnected());
    EXPECT_EQ(OpenedHandles, 1);

    RefuseClose = false;
    c->Connect("");
    EXPECT_EQ(ClosedHandles, 1);
    EXPECT_EQ(OpenedHandles, 2);
    EXPECT_EQ(Select(c.get(), "SELECT count(*) FROM t")[0][0].AsInteger(), 1);

    RefuseClose = true;
    EXPECT_THROW(c->Disconnect(), ESQLiteError);
    RefuseClose = false;
    c.reset();
    EXPECT_EQ(ClosedHandles, 2);
}

// A reconnect asked for by the error hook while the old handle cannot be closed has failed: the
// connection must not report itself restored on the handle it could not close.
TEST_F(LiteRefusedCloseTest, AReconnectWhoseCloseIsRefusedIsNotReportedAsDone) {
    auto c = Refusable();
    c->Connect("");
    int calls = 0;
    c->OnError = [&](rtl::Exception*, bool*, daccess::TConnLostCause&, int RetryCount, bool&, bool& Reconnect) {
        ++calls;
        Reconnect = RetryCount == 0;
    };
    RefuseClose = true;
    EXPECT_THROW(Exec(c.get(), "SELECT * FROM absent"), ESQLiteError);
    EXPECT_FALSE(c->Reconnected());
    EXPECT_FALSE(c->GetConnected());
    EXPECT_EQ(OpenedHandles, 1);

    RefuseClose = false;
    calls = 0;
    c->Connect("");
    EXPECT_THROW(Exec(c.get(), "SELECT * FROM absent"), ESQLiteError);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(c->Reconnected());
    EXPECT_TRUE(c->GetConnected());
    EXPECT_EQ(OpenedHandles, 3);
    EXPECT_EQ(ClosedHandles, 2);
    EXPECT_EQ(Select(c.get(), "SELECT count(*) FROM t")[0][0].AsInteger(), 1);
}
