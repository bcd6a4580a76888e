// Attached files: a row of "files" names each, and its copy lives in FilesDir as id + extension.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "app/common/AppAssert.h"
#include "app/common/FormBuild.h"
#include "app/data/DBModUnit.h"
#include "framework/rtl/Ownership.h"
#include "data/components/Uni.h"

namespace app {

namespace fs = std::filesystem;

namespace {
const char8_t* const NotFoundText = u8"Файл не обнаружен. Возможно он был удален или переименован.";
const char8_t* const NotFoundCaption = u8"Файл отсутствует";


int32_t FileIdOf(VUdeVizov* Query) {
    APP_ASSERT(Query && Query->Active(), "the entry's query is open where its file is read");
    db::TField* f = Query->FieldByName("file_id");
    return f->IsNull() ? 0 : f->AsInteger();
}

// The count of decimal digits Name holds from From on.
size_t DigitsAt(const std::string& Name, size_t From) {
    size_t n = 0;
    while (From + n < Name.size() && Name[From + n] >= '0' && Name[From + n] <= '9') ++n;
    return n;
}

// A copy being written has a name of its own until its row is committed: "~", the program's
// process number, "-", a count and ".part".
bool IsPartName(const std::string& Name) {
    const size_t pid = DigitsAt(Name, 1);
    if (Name.empty() || Name[0] != '~' || pid == 0 || 1 + pid >= Name.size() || Name[1 + pid] != '-') return false;
    const size_t count = DigitsAt(Name, 2 + pid);
    return count > 0 && Name.substr(2 + pid + count) == ".part";
}

// The id of a name in the form of the program's copies, its number and at most one extension (the
// copy of a name without one has none); 0 for any other name.
int64_t CopyIdOf(const std::string& Name) {
    const size_t digits = DigitsAt(Name, 0);
    if (digits == 0 || digits > 18 || (digits < Name.size() && Name[digits] != '.') ||
        Name.find('.', digits + 1) != std::string::npos)
        return 0;
    return std::stoll(Name.substr(0, digits));
}

// The copy is on the disk, not only in the system's cache, before its row says it exists. Written
// here, not by the library's copy, so that a full disk is told as such: the library's copy reports
// a write cut short by a full disk as an input/output error.
void CopyWhole(const std::string& From, const std::string& To, std::error_code& Ec) {
    Ec.clear();
    const auto fail = [&] { Ec = std::error_code(errno, std::generic_category()); };
    const int in = ::open(From.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return fail();
    const int out = ::open(To.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        fail();
        ::close(in);
        return;
    }
    std::vector<char> buffer(1 << 16);
    while (!Ec) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            fail();
        } else if (got == 0) {
            if (::fsync(out) != 0) fail();
            break;
        }
        for (ssize_t done = 0; got > 0 && done < got && !Ec;) {
            const ssize_t put = ::write(out, buffer.data() + done, static_cast<size_t>(got - done));
            if (put >= 0)
                done += put;
            else if (errno != EINTR)
                fail();
        }
    }
    if (::close(out) != 0 && !Ec) fail();
    ::close(in);
}

}  // namespace

AnsiString CopyFailedText(const std::error_code& Ec) {
    switch (Ec.value()) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return T(
                u8"На диске с папкой файлов программы не осталось места, и файл не прикреплен. Освободите место на "
                u8"диске и прикрепите файл еще раз.");
        case EIO:
            return T(
                u8"Не удается записать копию файла на диск (ошибка ввода-вывода; возможно, на диске не осталось "
                u8"места), и файл не прикреплен. Освободите место на диске или проверьте его и прикрепите файл "
                u8"еще раз.");
        case EROFS:
        case EACCES:
        case EPERM:
            return T(
                u8"Папка файлов программы открыта только для чтения, и файл не прикреплен. Попросите "
                u8"администратора разрешить запись в папку files и прикрепите файл еще раз.");
        default: return T(u8"Не удается скопировать файл: ") + rtl::UTF8ToAnsi(Ec.message());
    }
}

namespace {

// The journal tables whose rows carry a file_id.
const char* const FileTables[] = {"opisi",        "transfer",      "losses",    "events",
                                  "nomenclature", "docs_approval", "docs_other"};
}  // namespace

bool TFilesLock::Open(const std::string& Path) {
    Release();
    FFd = ::open(Path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    return FFd >= 0;
}

bool TFilesLock::TryExclusive() { return FFd >= 0 && ::flock(FFd, LOCK_EX | LOCK_NB) == 0; }

void TFilesLock::Shared() {
    if (FFd >= 0) ::flock(FFd, LOCK_SH);
}

void TFilesLock::Release() {
    if (FFd >= 0) ::close(FFd);
    FFd = -1;
}

std::string TempVelmoratDir() {
    const char* temp = std::getenv("TEMP");
    fs::path base = temp && *temp ? fs::path(temp) : fs::temp_directory_path();
    return (base / "Velmorat").string() + "/";
}

std::string TDBMod::Extension(const AnsiString& Name) { return fs::path(rtl::AnsiToUTF8(Name)).extension().string(); }

bool TDBMod::OpenFileRow(int32_t FileId) {
    if (zFiles->Active()) zFiles->Close();
    zFiles->Params()->Items(0)->SetAsInteger(FileId);
    // Read while other programs write: it waits out their locks as the writes do.
    ReadWaiting([&] { zFiles->Open(); });
    APP_ASSERT(zFiles->FieldCount() >= 2, "a files row has its id and its name");
    return !zFiles->IsEmpty();
}

// Asks for a file, copies it into the files folder and records it, then points Query's file_id at
// it (putting Query in edit when it is not inserting). False, with the reason shown, when the user
// cancels or the copy fails; the files folder never keeps a row without its copy.
bool TDBMod::AttachFile(VUdeVizov* Query) {
    // An entry another program deleted takes no file: nothing is copied or recorded for it.
    CheckEntryStored(Query);
    std::string picked;
    if (!FServices->OpenFileDialog(T(u8"Все файлы|*.*"), picked)) return false;
    CheckEntryStored(Query);
    std::error_code ec;
    fs::create_directories(FilesDir, ec);
    if (ec) {
        FServices->MessageBox(T(u8"Не удается создать папку файлов: ") + rtl::UTF8ToAnsi(FilesDir), T(u8"Ошибка"),
                              TMsgIcon::Error);
        return false;
    }
    // The copy is written whole under a name of its own, then its row is committed, then it takes
    // its row's name: a crash at any point leaves what start-up clears away, never a row whose
    // copy is missing.
    const std::string part = FilesDir + "~" + std::to_string(::getpid()) + "-" + std::to_string(++FPartCount) + ".part";
    auto copyFailed = [&] {
        std::error_code ignored;
        fs::remove(part, ignored);
        FServices->MessageBox(CopyFailedText(ec), T(u8"Ошибка"), TMsgIcon::Error);
        return false;
    };
    CopyWhole(picked, part, ec);
    if (ec) return copyFailed();
    FileStep("copied");
    // The copy takes its extension from the name as the row keeps it, the text every later look-up
    // reads: a character the row cannot hold would otherwise leave the copy under another name.
    const AnsiString stored = rtl::UTF8ToAnsi(fs::path(picked).filename().string());
    int32_t id = 0;
    try {
        id = InsertFileRow(stored);
    } catch (...) {
        fs::remove(part, ec);
        throw;
    }
    // Noted as the program's before any copy takes its number: start-up clears no copy but these.
    NoteIssuedId(id);
    FileStep("recorded");
    fs::rename(part, FilesDir + std::to_string(id) + Extension(stored), ec);
    if (ec) {
        WithBusyRetry([&] { zServer->ExecSQL("DELETE FROM files WHERE id = :ID", {rtl::Variant(id)}); });
        return copyFailed();
    }
    FileStep("renamed");
    try {
        if (Query->State() != db::dsInsert) Query->Edit();
        Query->FieldByName("file_id")->SetAsInteger(id);
    } catch (...) {
        RemoveAttachment(id);
        throw;
    }
    return true;
}

void TDBMod::CheckEntryStored(VUdeVizov* Query) {
    const auto table = FTables.find(Query);
    if (table == FTables.end() || Query->State() == db::dsInsert || Query->IsEmpty()) return;
    db::TField* id = Query->FieldByName("id");
    const rtl::Variant key = Query->State() == db::dsEdit ? id->OldValue() : id->Value();
    if (key.IsNull()) return;
    bool stored = false;
    WithBusyRetry([&] {
        rtl::TOwnedPtr<VUdeVizov> q = TaskQuery(AnsiString("SELECT id FROM ") + table->second + " WHERE id = :id");
        q->Params()->Items(0)->SetValue(key);
        q->Open();
        stored = !q->IsEmpty();
        q->Close();
    });
    if (!stored)
        throw EEntryChanged(T(u8"Запись удалил другой пользователь после того, как вы ее открыли, и файл к ней не "
                              u8"прикреплен."),
                            Query, true);
}

int32_t TDBMod::InsertFileRow(const AnsiString& Name) {
    // No id is handed out again while a copy of that number is still in the folder: the program
    // that removed its row may be about to delete that copy.
    int64_t highest = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(FilesDir, ec))
        highest = std::max(highest, CopyIdOf(entry.path().filename().string()));
    int32_t id = 0;
    WithBusyRetry([&] {
        rtl::TOwnedPtr<VUdeVizov> q = TaskQuery(
            "INSERT INTO files (id, file_name) VALUES "
            "(max(coalesce((SELECT max(id) FROM files), 0), :highest) + 1, :name) RETURNING id");
        q->Params()->Items(0)->SetValue(rtl::Variant(highest));
        q->Params()->Items(1)->SetAsString(Name);
        q->Open();
        id = q->Fields()[0]->AsInteger();
        q->Close();
    });
    APP_ASSERT(id > 0, "a new files row has its id");
    return id;
}

void TDBMod::GetAttachedFileName(VUdeVizov* Query, std::string& FileName) {
    // The program's folder in the temporary directory is made ready (nothing is put into it).
    std::error_code ec;
    fs::create_directories(TempVelmoratDir(), ec);
    const int32_t id = FileIdOf(Query);
    FileName.clear();
    if (id < 1) return;
    std::string ext;
    rtl::TryFinally(
        [&] {
            if (OpenFileRow(id)) ext = Extension(zFiles->Fields()[1]->AsString());
        },
        [&] { zFiles->Close(); });
    FileName = FilesDir + std::to_string(id) + ext;
}

void TDBMod::OpenAttachedFile(VUdeVizov* Query) {
    std::string path;
    GetAttachedFileName(Query, path);
    if (path.empty() || !fs::exists(path)) {
        FServices->MessageBox(T(NotFoundText), T(NotFoundCaption), TMsgIcon::Error);
        return;
    }
    FServices->OpenWithDesktop(path);
}

bool TDBMod::DetachFile(VUdeVizov* Query) {
    // Posting here would save a card's pending row past the card's own check.
    if (!IsEditing(Query)) Query->Edit();
    Query->FieldByName("file_id")->SetAsInteger(0);
    return true;
}

void TDBMod::EntryBeforeDelete(db::TDataSet* DataSet) {
    // Removed only once the entry's own delete succeeded.
    FPendingFile[DataSet] = FileIdOf(static_cast<VUdeVizov*>(DataSet));
}

void TDBMod::EntryAfterDelete(db::TDataSet* DataSet) {
    APP_ASSERT(FPendingFile.count(DataSet) == 1, "the entry's file was noted before its delete");
    const int32_t id = FPendingFile[DataSet];
    FPendingFile.erase(DataSet);
    RemoveAttachment(id);
}

void TDBMod::RemoveAttachment(int32_t FileId) {
    if (FileId < 1) return;
    std::string ext;
    bool found = false;
    rtl::TryFinally(
        [&] {
            found = OpenFileRow(FileId);
            if (found) ext = Extension(zFiles->Fields()[1]->AsString());
        },
        [&] { zFiles->Close(); });
    if (!found) return;
    // The row goes first: a crash before the copy is deleted leaves a copy without a row, which
    // start-up clears, never a row whose copy is gone.
    FileStep("removing");
    WithBusyRetry([&] { zServer->ExecSQL("DELETE FROM files WHERE id = :ID", {rtl::Variant(FileId)}); });
    FileStep("row removed");
    std::error_code ec;
    fs::remove(FilesDir + std::to_string(FileId) + ext, ec);  // a missing copy is no error
}

namespace {
// The ids this program has given out to files rows, noted in the files folder: start-up takes
// only copies of these for leftovers, never a file of the user's that is named like one.
std::string IssuedPath() { return FilesDir + ".issued"; }

std::set<int64_t> ReadIssued() {
    std::set<int64_t> ids;
    std::ifstream in(IssuedPath());
    for (int64_t id; in >> id;) ids.insert(id);
    return ids;
}

// Replaces the list whole: a crash leaves the old one or the new.
void WriteIssued(const std::set<int64_t>& Ids) {
    const std::string next = IssuedPath() + ".new";
    {
        std::ofstream out(next, std::ios::trunc);
        for (int64_t id : Ids) out << id << '\n';
        if (!out.flush()) return;
    }
    std::error_code ec;
    fs::rename(next, IssuedPath(), ec);
}
}  // namespace

void TDBMod::NoteIssuedId(int32_t Id) {
    // One short write that every program running appends: lines never interleave.
    const int fd = ::open(IssuedPath().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;  // the copy is then kept at start-up as a file of the user's
    const std::string line = std::to_string(Id) + "\n";
    [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
    ::close(fd);
}

void TDBMod::RemoveUnusedFiles() {
    std::error_code ec;
    fs::create_directories(FilesDir, ec);
    if (ec || !FFilesLock.Open(FilesDir + ".lock")) return;
    // Another program running may hold a file attached on a card not saved yet: the folder is
    // cleared only by a program that runs alone.
    if (!FFilesLock.TryExclusive()) {
        FFilesLock.Shared();
        return;
    }
    try {
        AnsiString used;
        for (const char* table : FileTables) {
            if (!used.empty()) used += " UNION ";
            used += AnsiString("SELECT file_id FROM ") + table + " WHERE file_id IS NOT NULL";
        }
        // The program's numbers: those it noted and those of every files row (rows of a database
        // older than the note).
        std::set<int64_t> issued = ReadIssued();
        const auto readCopies = [&] {
            std::map<int64_t, std::string> copies;
            WithBusyRetry([&] {
                rtl::TOwnedPtr<VUdeVizov> q = TaskQuery("SELECT id, file_name FROM files");
                q->Open();
                for (q->First(); !q->Eof(); q->Next())
                    copies[q->Fields()[0]->AsInteger()] =
                        std::to_string(q->Fields()[0]->AsInteger()) + Extension(q->Fields()[1]->AsString());
                q->Close();
            });
            return copies;
        };
        for (const auto& [id, name] : readCopies()) issued.insert(id);
        // Rows first, copies after: the same order as every removal. The delete alone takes the
        // write lock, so it runs only when a row is unused, and is tried once: another program
        // holding that lock puts the clean-up off to a later start instead of holding this one up.
        bool unused = false;
        WithBusyRetry([&] {
            rtl::TOwnedPtr<VUdeVizov> q = TaskQuery("SELECT 1 FROM files WHERE id NOT IN (" + used + ") LIMIT 1");
            q->Open();
            unused = !q->IsEmpty();
            q->Close();
        });
        if (unused) zServer->ExecSQL("DELETE FROM files WHERE id NOT IN (" + used + ")");
        const std::map<int64_t, std::string> copies = readCopies();
        std::set<int64_t> still;  // numbers still the program's after the clean-up
        for (const auto& [id, name] : copies) still.insert(id);
        std::vector<std::pair<fs::path, int64_t>> gone;
        for (const auto& entry : fs::directory_iterator(FilesDir, ec)) {
            const std::string name = entry.path().filename().string();
            // Only what the program itself makes, of a number it gave out that no row holds: a
            // row's number keeps every file that carries it, and every attach takes a new number.
            const int64_t id = CopyIdOf(name);
            if (IsPartName(name) || (id > 0 && issued.count(id) > 0 && copies.count(id) == 0))
                gone.emplace_back(entry.path(), id);
        }
        for (const auto& [path, id] : gone) {
            std::error_code removed;
            // A copy left in place stays the program's to clear next time.
            if (!fs::remove(path, removed) && removed && id > 0) still.insert(id);
        }
        WriteIssued(still);
    } catch (const rtl::Exception&) {
        // A database this cannot read (another program's lock, a table missing) is left as it is.
    }
    FFilesLock.Shared();
}

}  // namespace app
