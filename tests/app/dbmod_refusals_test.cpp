// The engine's refusals of the file as users' machines give them (a read-only file or folder, a
// full disk, a file that is no database or lost its end) reach the user in the program's words,
// and leave the file as it was.
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>

#include "dbmod_fixture.h"
#include "tests/support/programs.h"

namespace apptest {
namespace {

// The default file system with faults switched on by the test: a database file that opens
// read-only, a folder where no journal can be made, a disk that takes no more writes. Files open
// through it as through the real one while no fault is on.
class TFaultyFiles {
public:
    enum TFault { None, ReadOnlyFile, ReadOnlyFolder, FullDisk };
    static void Install() {
        static const bool installed = [] {
            sqlite3_initialize();
            Real = sqlite3_vfs_find(nullptr);
            Faulty = *Real;
            Faulty.zName = "velmorat-faulty";
            Faulty.pNext = nullptr;
            Faulty.szOsFile = static_cast<int>(sizeof(TFile)) + Real->szOsFile;
            Faulty.xOpen = &Open;
            return sqlite3_vfs_register(&Faulty, 1) == SQLITE_OK;
        }();
        (void)installed;
    }
    static inline std::atomic<TFault> Fault{None};

private:
    struct TFile {
        sqlite3_file Base;
        sqlite3_file* Real;
    };
    static sqlite3_file* RealOf(sqlite3_file* F) { return reinterpret_cast<TFile*>(F)->Real; }
    static int Open(sqlite3_vfs*, sqlite3_filename Name, sqlite3_file* F, int Flags, int* OutFlags) {
        auto* file = reinterpret_cast<TFile*>(F);
        file->Base.pMethods = nullptr;
        file->Real = reinterpret_cast<sqlite3_file*>(file + 1);
        if (Fault == ReadOnlyFile && (Flags & SQLITE_OPEN_MAIN_DB))
            Flags = (Flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
        if (Fault == ReadOnlyFolder && (Flags & SQLITE_OPEN_MAIN_JOURNAL)) return SQLITE_CANTOPEN;
        const int rc = Real->xOpen(Real, Name, file->Real, Flags, OutFlags);
        if (file->Real->pMethods) file->Base.pMethods = &Methods;
        return rc;
    }
    static int Close(sqlite3_file* F) { return RealOf(F)->pMethods->xClose(RealOf(F)); }
    static int Read(sqlite3_file* F, void* B, int N, sqlite3_int64 O) {
        return RealOf(F)->pMethods->xRead(RealOf(F), B, N, O);
    }
    // A full disk refuses what needs more room; a file is still written where it has room.
    static int Write(sqlite3_file* F, const void* B, int N, sqlite3_int64 O) {
        sqlite3_int64 size = 0;
        if (Fault == FullDisk && (RealOf(F)->pMethods->xFileSize(RealOf(F), &size) != SQLITE_OK || O + N > size))
            return SQLITE_FULL;
        return RealOf(F)->pMethods->xWrite(RealOf(F), B, N, O);
    }
    static int Truncate(sqlite3_file* F, sqlite3_int64 S) { return RealOf(F)->pMethods->xTruncate(RealOf(F), S); }
    static int Sync(sqlite3_file* F, int Flags) { return RealOf(F)->pMethods->xSync(RealOf(F), Flags); }
    static int FileSize(sqlite3_file* F, sqlite3_int64* S) { return RealOf(F)->pMethods->xFileSize(RealOf(F), S); }
    static int Lock(sqlite3_file* F, int L) { return RealOf(F)->pMethods->xLock(RealOf(F), L); }
    static int Unlock(sqlite3_file* F, int L) { return RealOf(F)->pMethods->xUnlock(RealOf(F), L); }
    static int CheckReservedLock(sqlite3_file* F, int* R) {
        return RealOf(F)->pMethods->xCheckReservedLock(RealOf(F), R);
    }
    static int FileControl(sqlite3_file* F, int Op, void* A) {
        return RealOf(F)->pMethods->xFileControl(RealOf(F), Op, A);
    }
    static int SectorSize(sqlite3_file* F) { return RealOf(F)->pMethods->xSectorSize(RealOf(F)); }
    static int DeviceCharacteristics(sqlite3_file* F) { return RealOf(F)->pMethods->xDeviceCharacteristics(RealOf(F)); }
    // Version 1: no shared memory, so the journal stays the rollback journal it is.
    static inline const sqlite3_io_methods Methods = {1,
                                                      &Close,
                                                      &Read,
                                                      &Write,
                                                      &Truncate,
                                                      &Sync,
                                                      &FileSize,
                                                      &Lock,
                                                      &Unlock,
                                                      &CheckReservedLock,
                                                      &FileControl,
                                                      &SectorSize,
                                                      &DeviceCharacteristics,
                                                      nullptr,
                                                      nullptr,
                                                      nullptr,
                                                      nullptr,
                                                      nullptr,
                                                      nullptr};
    static inline sqlite3_vfs* Real = nullptr;
    static inline sqlite3_vfs Faulty{};
};

std::string Bytes(const std::filesystem::path& File) {
    std::ifstream in(File, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

const char8_t* const ReadOnlyText =
    u8"Файл базы данных или его папка открыты только для чтения, и изменения не сохранены. Попросите администратора "
    u8"разрешить запись в файл и в его папку и повторите действие.";
const char8_t* const CantOpenText =
    u8"Не удается открыть файл базы данных для записи: файл или его папка недоступны или открыты только для чтения. "
    u8"Изменения не сохранены; попросите администратора проверить права на файл и папку и повторите действие.";
const char8_t* const FullText =
    u8"На диске с базой данных не осталось места, и изменения не сохранены. Освободите место на диске и повторите "
    u8"действие.";

const char8_t* const DiskFullCopyText =
    u8"На диске с папкой файлов программы не осталось места, и файл не прикреплен. Освободите место на диске и "
    u8"прикрепите файл еще раз.";

struct RefusalsTest : DBModFixture {
    void SetUp() override {
        TFaultyFiles::Install();
        DBModFixture::SetUp();
    }
    void TearDown() override {
        TFaultyFiles::Fault = TFaultyFiles::None;
        DBModFixture::TearDown();
    }
    struct Case {
        const char* Name;
        TFaultyFiles::TFault Fault;
        const char8_t* Text;
    };
    static constexpr Case Cases[] = {{"read-only file", TFaultyFiles::ReadOnlyFile, ReadOnlyText},
                                     {"read-only folder", TFaultyFiles::ReadOnlyFolder, CantOpenText},
                                     {"full disk", TFaultyFiles::FullDisk, FullText}};
};

// A save, a source's deletion and a transfer's save, each refused: the user reads what happened
// and what to do, the card keeps its edits, and not a byte of the file changes.
TEST_F(RefusalsTest, WritesRefusedByTheFileAreToldInTheProgramsWords) {
    Raw(u8"INSERT INTO sources (id, sourcekind_id, num, source_name) VALUES (1, 1, 1, 'Архив');"
        "INSERT INTO opisi (id, num, kind_id, source_id, result_id, transfered) VALUES (1, 1, 1, 1, 1, 0);");
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.Name);
        Mod.reset();
        Start();
        Mod->SetYear(0);
        Mod->zTransfer->Open();
        // Reopened under the fault: a read-only file is one the engine opened so.
        Mod->zServer->Disconnect();
        TFaultyFiles::Fault = c.Fault;
        Mod->zServer->Connect();
        Mod->zSources->Open();
        Mod->zTransfer->Open();
        const std::string before = Bytes(Dir / "velmorat.sdb");

        Mod->zSources->Edit();
        Mod->zSources->FieldByName("source_name")->SetAsString(A(u8"Не потеряется"));
        EXPECT_EQ(rtl::AnsiToUTF8(MessageOf([&] { Mod->zSources->Post(); })), U(c.Text));
        EXPECT_EQ(Mod->zSources->State(), db::dsEdit);
        EXPECT_EQ(Mod->zSources->FieldByName("source_name")->AsString(), A(u8"Не потеряется"));
        Mod->zSources->Cancel();
        EXPECT_FALSE(Mod->zServer->InTransaction());

        EXPECT_EQ(rtl::AnsiToUTF8(MessageOf([&] { Mod->DeleteSource(); })), U(c.Text));
        EXPECT_EQ(Mod->zSources->RecordCount(), 1);
        EXPECT_FALSE(Mod->zServer->InTransaction());

        Mod->NewTransfer(1, true);
        Mod->zTransfer->FieldByName("num")->SetAsInteger(5);
        EXPECT_EQ(rtl::AnsiToUTF8(MessageOf([&] { Mod->SaveTransfer({1}); })), U(c.Text));
        EXPECT_EQ(Mod->zTransfer->State(), db::dsInsert);
        Mod->zTransfer->Cancel();

        EXPECT_FALSE(Mod->zServer->InTransaction());
        TFaultyFiles::Fault = TFaultyFiles::None;
        EXPECT_EQ(Bytes(Dir / "velmorat.sdb"), before);
        EXPECT_EQ(Bytes(Dir / "velmorat.sdb-journal"), "") << "no journal left to play back";
    }
    EXPECT_EQ(One("SELECT source_name FROM sources"), U(u8"Архив"));
    EXPECT_EQ(One("SELECT count(*) FROM transfer"), "0");
}

// A journal row's delete refused under another program's lock, past every retry, is told in the
// program's words (the engine's own are English), and the row stays. The other program is a
// second module in this process, which shares the file's cache as two programs share the file.
TEST_F(RefusalsTest, ADeleteRefusedUnderAnotherProgramsLockIsToldInWords) {
    Raw("INSERT INTO losses (id, num, kind_id, source_id, year_of) VALUES (1, 1, 0, 1, 2020)");
    Mod->SetYear(0);
    Mod->zLosses->Open();
    ASSERT_EQ(Mod->zLosses->RecordCount(), 1);
    FakeServices otherServices;
    TDBMod other(&otherServices);
    other.DataModuleCreate();
    other.zServer->StartTransaction();
    other.zServer->ExecSQL("UPDATE losses SET units_count = 5");
    int retries = 0;
    Mod->OnBusyRetry = [&](int) { ++retries; };
    const std::string told = rtl::AnsiToUTF8(MessageOf([&] { Mod->zLosses->Delete(); }));
    Mod->OnBusyRetry = nullptr;
    other.zServer->Rollback();
    EXPECT_EQ(told, U(u8"База данных занята другой программой, и изменения не сохранены. Подождите, пока она закончит "
                      u8"работу с базой, и повторите действие."));
    EXPECT_EQ(retries, 40);
    EXPECT_EQ(Mod->zLosses->RecordCount(), 1);
    EXPECT_EQ(One("SELECT count(*) FROM losses"), "1");
    EXPECT_FALSE(Mod->zServer->InTransaction());
}

// An older database whose columns cannot be added: start-up rolls the upgrade back, says why in a
// box, and stops unconnected, the file as it was; nothing later joins an open transaction.
TEST_F(RefusalsTest, AnUpgradeTheFileRefusesStopsStartUpWithTheMessage) {
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.Name);
        Mod.reset();
        Raw("ALTER TABLE sources DROP COLUMN contract_date");
        const std::string before = Bytes(Dir / "velmorat.sdb");
        Services.Messages.clear();
        TFaultyFiles::Fault = c.Fault;
        Start();
        TFaultyFiles::Fault = TFaultyFiles::None;
        EXPECT_EQ(Services.Messages, std::vector<std::string>{U(c.Text)});
        EXPECT_FALSE(Mod->zServer->Connected());
        EXPECT_FALSE(Mod->zSources->Active());
        EXPECT_EQ(Bytes(Dir / "velmorat.sdb"), before);
        // Without the fault the next start upgrades the file.
        Mod.reset();
        Services.Messages.clear();
        Start();
        EXPECT_EQ(Services.Messages, std::vector<std::string>{});
        EXPECT_EQ(One("SELECT count(*) FROM pragma_table_info('sources') WHERE name = 'contract_date'"), "1");
    }
}

// A database without one of the upgraded tables still gets the columns of the others; the table's
// journal then fails where it is used.
TEST_F(RefusalsTest, TheUpgradeSkipsATableTheFileLacks) {
    Mod.reset();
    Raw("DROP TABLE nomenclature; ALTER TABLE sources DROP COLUMN contract_date;");
    Start();
    EXPECT_EQ(Services.Messages, std::vector<std::string>{});
    EXPECT_FALSE(Mod->zServer->InTransaction());
    EXPECT_EQ(One("SELECT count(*) FROM pragma_table_info('sources') WHERE name = 'contract_date'"), "1");
    EXPECT_NE(MessageOf([&] { Mod->zNomenclature->Open(); }).find("nomenclature"), std::string::npos);
    Mod->WithBusyRetry([&] { Mod->zOpisi->Open(); });
    EXPECT_TRUE(Mod->zOpisi->Active());
}

// A file that is no database, or lost its end, is named before anything else and left as it was;
// an empty file is still a database to be made by the setup dialog, without a word.
TEST_F(RefusalsTest, AFileThatIsNoDatabaseIsNamedAndLeftAsItWas) {
    std::string rows = "INSERT INTO opisi (num, note) VALUES (1, '" + std::string(200, 'x') + "')";
    for (int i = 2; i <= 300; ++i) rows += ", (" + std::to_string(i) + ", '" + std::string(200, 'x') + "')";
    Raw(rows);
    Mod.reset();
    const std::string whole = Bytes(Dir / "velmorat.sdb");
    const struct {
        const char* Name;
        std::string Content;
        bool Told;
    } cases[] = {{"cut in half", whole.substr(0, whole.size() / 2), true},
                 {"cut inside its header", whole.substr(0, 60), true},
                 {"another kind of file", "%PDF-1.4\n" + std::string(5000, 'p'), true},
                 {"empty", "", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::ofstream(Dir / "velmorat.sdb", std::ios::binary | std::ios::trunc) << c.Content;
        Services.Messages.clear();
        Services.ServerSetups = 0;
        Start();
        EXPECT_EQ(Services.Messages, c.Told ? std::vector<std::string>{NotADatabaseMessage(Dir / "velmorat.sdb")}
                                            : std::vector<std::string>{});
        EXPECT_EQ(Services.ServerSetups, 1);
        EXPECT_FALSE(Mod->zServer->Connected());
        Mod.reset();
        EXPECT_EQ(Bytes(Dir / "velmorat.sdb"), c.Content);
    }
}

// A copy the disk has no room for attaches nothing: the user reads that the disk is full and what
// to do, no row of files is left and no piece of the copy. The other refusals of a copy read as
// the program's words too.
TEST_F(RefusalsTest, ACopyOntoAFullDiskIsToldAndLeavesNothing) {
    std::ofstream(Dir / "big.pdf", std::ios::binary) << std::string(64 * 1024, 'b');
    Mod.reset();
    TPipe told;
    TProgram attaching([&] {
        told.CloseRead();
        // Files can grow no further than 4 KiB: the disk is full for the copy.
        const rlimit limit{4096, 4096};
        ::signal(SIGXFSZ, SIG_IGN);
        FakeServices services;
        TDBMod m(&services);
        m.DataModuleCreate();
        m.SetYear(0);
        m.zOther->Open();
        m.NewDocOther(0);
        services.Picks.push_back((Dir / "big.pdf").string());
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const bool attached = m.AttachFile(m.zOther.get());
        for (const std::string& m : services.Messages) std::fprintf(stderr, "told: %s\n", m.c_str());
        told.Put(services.Messages.size() == 1 && services.Messages[0] == U(DiskFullCopyText) ? 1 : 0);
        return !attached && m.zOther->FieldByName("file_id")->IsNull();
    });
    told.CloseWrite();
    int32_t right = 0;
    ASSERT_TRUE(told.Get(right));
    EXPECT_EQ(right, 1) << "the full disk's message";
    EXPECT_TRUE(attaching.Wait());
    EXPECT_EQ(One("SELECT count(*) FROM files"), "0");
    for (const auto& entry : std::filesystem::directory_iterator(Dir / "files"))
        EXPECT_EQ(entry.path().filename().string()[0], '.') << "no piece of the copy, only the program's own files";

    const struct {
        int Errno;
        const char8_t* Text;
    } texts[] = {{ENOSPC, DiskFullCopyText},
                 {EIO,
                  u8"Не удается записать копию файла на диск (ошибка ввода-вывода; возможно, на диске не "
                  u8"осталось места), и файл не прикреплен. Освободите место на диске или проверьте его и "
                  u8"прикрепите файл еще раз."},
                 {EROFS,
                  u8"Папка файлов программы открыта только для чтения, и файл не прикреплен. Попросите "
                  u8"администратора разрешить запись в папку files и прикрепите файл еще раз."}};
    for (const auto& t : texts)
        EXPECT_EQ(rtl::AnsiToUTF8(CopyFailedText(std::error_code(t.Errno, std::generic_category()))), U(t.Text));
}

}  // namespace
}  // namespace apptest
