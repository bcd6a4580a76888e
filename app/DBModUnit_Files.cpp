// Attached files: a row of "files" names each, and its copy lives in FilesDir as id + extension.
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "app/AppAssert.h"
#include "app/DBModUnit.h"

namespace app {

namespace fs = std::filesystem;

namespace {
const char8_t* const NotFoundText = u8"Файл не обнаружен. Возможно он был удален или переименован.";
const char8_t* const NotFoundCaption = u8"Файл отсутствует";

// The dialog texts in this file are UTF-8 literals, and each one passes through here to become the
// AnsiString the services take.
AnsiString T(const char8_t* Utf8) { return rtl::UTF8ToAnsi(std::u8string_view(Utf8)); }

// A null file_id reads as 0, which is the same value DetachFile writes, so callers treat any id
// below 1 as no file.
int32_t FileIdOf(VUdeVizov* Query) {
    APP_ASSERT(Query && Query->Active(), "the entry's query is open where its file is read");
    db::TField* f = Query->FieldByName("file_id");
    return f->IsNull() ? 0 : f->AsInteger();
}
}  // namespace

// TEMP is used when it is set and not empty; otherwise the standard library's temporary directory
// is used. The result always ends in "/", so a file name can be appended directly.
std::string TempVelmoratDir() {
    const char* temp = std::getenv("TEMP");
    fs::path base = temp && *temp ? fs::path(temp) : fs::temp_directory_path();
    return (base / "Velmorat").string() + "/";
}

// The Ansi name is converted to UTF-8 before it is parsed. The result keeps its dot, so "act.docx"
// gives ".docx", and a name with no dot gives an empty string.
std::string TDBMod::Extension(const AnsiString& Name) { return fs::path(rtl::AnsiToUTF8(Name)).extension().string(); }

// Reopens zFiles with FileId as its first parameter and answers whether a row came back. Every
// caller closes zFiles again in a finally step.
bool TDBMod::OpenFileRow(int32_t FileId) {
    if (zFiles->Active()) zFiles->Close();
    zFiles->Params()->Items(0)->SetAsInteger(FileId);
    zFiles->Open();
    APP_ASSERT(zFiles->FieldCount() >= 2, "a files row has its id and its name");
    return !zFiles->IsEmpty();
}

bool TDBMod::AttachFile(VUdeVizov* Query) {
    std::string picked;
    // A cancelled dialog returns false and changes nothing.
    if (!FServices->OpenFileDialog(T(u8"Все файлы|*.*"), picked)) return false;
    std::error_code ec;
    // An existing folder is no error, so only a real failure reaches the message.
    fs::create_directories(FilesDir, ec);
    if (ec) {
        FServices->MessageBox(T(u8"Не удается создать папку файлов: ") + rtl::UTF8ToAnsi(FilesDir), T(u8"Ошибка"),
                              TMsgIcon::Error);
        return false;
    }
    // Opened only so that Append has an open dataset. The rows it returns are not read.
    OpenFileRow(0);
    int32_t id = 0;
    rtl::TryFinally(
        [&] {
            zFiles->Append();
            // Field 1 takes the bare file name without its folder. Field 0, read after Post, is
            // the id the database gave the row.
            zFiles->Fields()[1]->SetAsString(rtl::UTF8ToAnsi(fs::path(picked).filename().string()));
            zFiles->Post();
            id = zFiles->Fields()[0]->AsInteger();
            APP_ASSERT(id > 0, "a posted files row has its id");
        },
        [&] { zFiles->Close(); });
    // Reached only if the post succeeded, and zFiles is closed either way. A copy named by id plus
    // the original extension, such as 42 and "act.docx", becomes FilesDir + "42.docx".
    // GetAttachedFileName and RemoveAttachment rebuild the same name from the row.
    const std::string copy = FilesDir + std::to_string(id) + fs::path(picked).extension().string();
    fs::copy_file(picked, copy, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        // No files row stays behind without its copy.
        zServer->ExecSQL("DELETE FROM files WHERE id = :ID", {rtl::Variant(id)});
        FServices->MessageBox(T(u8"Не удается скопировать файл: ") + rtl::UTF8ToAnsi(ec.message()), T(u8"Ошибка"),
                              TMsgIcon::Error);
        return false;
    }
    // A row being inserted stays in insert state, and any other row is put into edit. Nothing is
    // posted here; the card's save does that.
    if (Query->State() != db::dsInsert) Query->Edit();
    Query->FieldByName("file_id")->SetAsInteger(id);
    return true;
}

void TDBMod::GetAttachedFileName(VUdeVizov* Query, std::string& FileName) {
    // The program's folder in the temporary directory is made ready (nothing is put into it).
    std::error_code ec;
    fs::create_directories(TempVelmoratDir(), ec);
    const int32_t id = FileIdOf(Query);
    FileName.clear();
    // With no file, FileName stays empty, and OpenAttachedFile reports that as not found.
    if (id < 1) return;
    std::string ext;
    rtl::TryFinally(
        [&] {
            if (OpenFileRow(id)) ext = Extension(zFiles->Fields()[1]->AsString());
        },
        [&] { zFiles->Close(); });
    // If the files row is gone, ext stays empty and the name is built without an extension.
    FileName = FilesDir + std::to_string(id) + ext;
}

void TDBMod::OpenAttachedFile(VUdeVizov* Query) {
    std::string path;
    GetAttachedFileName(Query, path);
    // An entry with no file and a copy missing from the folder both give the same message.
    if (path.empty() || !fs::exists(path)) {
        FServices->MessageBox(T(NotFoundText), T(NotFoundCaption), TMsgIcon::Error);
        return;
    }
    FServices->OpenWithDesktop(path);
}

bool TDBMod::DetachFile(VUdeVizov* Query) {
    // Posting here would save a card's pending row past the card's own check.
    if (Query->State() != db::dsInsert && Query->State() != db::dsEdit) Query->Edit();
    // 0 rather than null marks "no file". FileIdOf and SetUpFileButtons both read it as none.
    Query->FieldByName("file_id")->SetAsInteger(0);
    return true;
}

// Keyed by dataset, so each query's pending id is kept apart until its own AfterDelete.
void TDBMod::EntryBeforeDelete(db::TDataSet* DataSet) {
    // Removed only once the entry's own delete succeeded.
    FPendingFile[DataSet] = FileIdOf(static_cast<VUdeVizov*>(DataSet));
}

void TDBMod::EntryAfterDelete(db::TDataSet* DataSet) {
    APP_ASSERT(FPendingFile.count(DataSet) == 1, "the entry's file was noted before its delete");
    const int32_t id = FPendingFile[DataSet];
    // The map entry is erased before the removal, so a throw in RemoveAttachment leaves no stale
    // entry behind.
    FPendingFile.erase(DataSet);
    RemoveAttachment(id);
}

void TDBMod::RemoveAttachment(int32_t FileId) {
    // Any id below 1 means no file, so there is nothing to remove.
    if (FileId < 1) return;
    std::string ext;
    bool found = false;
    rtl::TryFinally(
        [&] {
            found = OpenFileRow(FileId);
            if (found) ext = Extension(zFiles->Fields()[1]->AsString());
        },
        [&] { zFiles->Close(); });
    // With no files row, neither the copy nor the database is touched.
    if (!found) return;
    std::error_code ec;
    fs::remove(FilesDir + std::to_string(FileId) + ext, ec);  // a missing copy is no error
    zServer->ExecSQL("DELETE FROM files WHERE id = :ID", {rtl::Variant(FileId)});
}

}  // namespace app
