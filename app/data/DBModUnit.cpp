// The data module's components, start-up and journal filters.
#include "app/data/DBModUnit.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <memory>
#include <utility>
#include <string_view>
#include <vector>

#include "app/common/AppAssert.h"
#include "data/access/DBAccess_Error.h"
#include "data/sqlite/SQLiteUniProvider.h"
#include "data/store/MemDS.h"
#include "framework/db/DB_FieldClasses.h"
#include "framework/rtl/DateUtils.h"
#include "framework/rtl/IniFiles.h"
#include "data/components/UniDump.h"
#include "data/components/Uni.h"
#include "framework/rtl/SysUtils.h"
#include "framework/rtl/Text.h"
#include "framework/rtl/TextSearch.h"

namespace app {

TDBMod* DBMod = nullptr;
std::string AppDir;
std::string FilesDir;
uint16_t ThisYear = 0;
int32_t TodayDate = 0;
TUser CurrentUser;
const char* const NameListTables[1] = {"user"};

// ---------------------------------------------------------------------------------------------
// Filter lists

void TFilterList::Put(const AnsiString& Text) {
    if (Text.empty()) {
        FItems.clear();
        return;
    }
    const auto sep = Text.find(FilterSeparator);
    const AnsiString name = Text.substr(0, sep);
    // Names are found as a string list finds them: letters of either case.
    auto it = std::find_if(FItems.begin(), FItems.end(), [&](const AnsiString& item) {
        const auto at = item.find(FilterSeparator);
        return at != AnsiString::npos && rtl::AnsiSameText(std::string_view(item).substr(0, at), name);
    });
    if (sep != AnsiString::npos) {
        if (it != FItems.end())
            *it = Text;
        else
            FItems.push_back(Text);
    } else if (it != FItems.end()) {
        FItems.erase(it);
    }
}

AnsiString TFilterList::Text() const {
    AnsiString result;
    for (const AnsiString& item : FItems) {
        const auto sep = item.find(FilterSeparator);
        if (!result.empty()) result += " AND ";
        result += sep == AnsiString::npos ? AnsiString() : item.substr(sep + 1);
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Components

// Makes the connection (SQLite provider, its options) and every query and source of the module,
// unconnected. Services answer the module's questions to the user; without them the desktop's
// own are used. DataModuleCreate connects.
TDBMod::TDBMod(IAppServices* Services) : FServices(Services) {
    if (!FServices) {
        FOwnServices = std::make_unique<TDesktopServices>();
        FServices = FOwnServices.get();
    }
    zServer.reset(rtl::Create<TUniConnection>(nullptr));
    zServer->SetLoginPrompt(false);
    sqlite::RegisterSQLiteUniProvider();
    zServer->SetProviderName("SQLite");
    // The last line is for a server provider; the SQLite provider passes over other providers' lines.
    for (const char* line : {"SQLite.BusyTimeout=350", "SQLite.ReadUncommitted=True", "SQLite.EnableSharedCache=True",
                             "SQLite.ForeignKeys=False", "MySQL.Charset=cp1251"})
        zServer->SpecificOptions()->Add(line);
    // Every transaction takes the write lock when it begins, waiting for it there: one begun only
    // for reading that writes later can meet another program's lock half-way, where the engine
    // refuses at once and a wait cannot help.
    zServer->UsedTransaction()->SetIsolationLevel(daccess::ilIsolated);
    // The database's views and triggers may call "my_lower": every connect registers it, the one
    // a read makes after a start left unconnected (a lock held past every wait) as well. The
    // provider refuses a closed connection, so it is registered once the connection is open.
    zServer->AfterConnect = [this](db::TCustomConnection*) {
        sqlite::TLiteUtils::RegisterFunction(
            zServer.get(), "my_lower",
            // Always text, a null taken as the empty text: a view comparing its result never meets
            // a null it did not expect.
            [](const sqlite::TLiteFunctionArgs& Args) -> rtl::Variant {
                return rtl::Variant(Args.empty() ? AnsiString() : MyLower(rtl::VarToStr(Args[0])));
            },
            1);
    };

    MakeSource(srcSources, MakeQuery(zSources, "SELECT * FROM sources"));
    MakeSource(srcOpisi, MakeQuery(zOpisi, "SELECT * FROM opisi"));
    MakeSource(srcTransfer, MakeQuery(zTransfer, "SELECT * FROM transfer"));
    MakeSource(srcLosses, MakeQuery(zLosses, "SELECT * FROM losses"));
    MakeSource(srcEvents, MakeQuery(zEvents, "SELECT * FROM events"));
    MakeSource(srcChanges, MakeQuery(zChanges, "SELECT * FROM changes"));
    MakeSource(srcNomenclature, MakeQuery(zNomenclature, "SELECT * FROM nomenclature"));
    MakeSource(srcDocsApp, MakeQuery(zDocsApp, "SELECT * FROM docs_approval"));
    MakeSource(srcOther, MakeQuery(zOther, "SELECT * FROM docs_other"));
    MakeSource(srcOrgs, MakeDetail(zOrgs, "SELECT * FROM organisations"));
    MakeSource(srcPassport, MakeDetail(zPassport, "SELECT * FROM passport"));
    MakeSource(srcDocs, MakeDetail(zDocs, "SELECT * FROM documents"));
    MakeSource(srcRenames, MakeDetail(zRenames, "SELECT * FROM renames"));
    MakeSource(srcOpisFond, MakeQuery(zOpisFond, "SELECT * FROM opisi_fond WHERE source_id = :source_id"));
    MakeSource(srcLSources, MakeQuery(zLSources, "SELECT id, source_name FROM sources ORDER BY source_name"));
    MakeQuery(zNumbers, "SELECT * FROM numbers WHERE year_of = :year AND journal = :journal AND kind_id = :kind");
    MakeSource(srcUsers, MakeQuery(zUsers, "SELECT * FROM v_user"));
    MakeSource(srcDocKind, MakeQuery(zDocKind, "SELECT * FROM v_dockind"));
    MakeSource(srcEPMK, MakeQuery(zEPMK, "SELECT * FROM v_epmk"));
    MakeSource(srcVNTD, MakeQuery(zVNTD, "SELECT * FROM v_ntd"));
    MakeQuery(zBranches, "SELECT * FROM branches ORDER BY id");
    // Only read, for a rubric's text on every card shown: the columns' details the file would be
    // asked for on each open serve writes alone.
    zBranches->SpecificOptions()->Add("SQLite.ExtendedFieldsInfo=False");
    MakeQuery(zFiles, "SELECT * FROM files WHERE id = :ID");
    MakeQuery(zFileContent, "SELECT * FROM file_content WHERE file_id = :ID LIMIT 1");
    MakeSource(srcEventType, MakeQuery(zEventType, ""));

    zDump.reset(rtl::Create<components::TUniDump>(nullptr));
    zDump->SetConnection(zServer.get());

    // Details follow their masters.
    for (VUdeVizov* q : {zOrgs.get(), zPassport.get(), zRenames.get()}) {
        q->SetMasterSource(srcSources.get());
        q->SetMasterFields(u"id");
        q->SetDetailFields(u"source_id");
    }
    zDocs->SetMasterSource(srcPassport.get());
    zDocs->SetMasterFields(u"id");
    zDocs->SetDetailFields(u"passport_id");
    for (VUdeVizov* q : {zOrgs.get(), zPassport.get(), zRenames.get(), zDocs.get()}) FollowListReads(q);
    zPassport->SetIndexFieldNames("year_of DESC");
    // The journals read their rows block by block, the grid's moves and Last among them: each
    // block waits out another program's lock before the engine is asked for it.
    for (VUdeVizov* q : DocJournals()) q->BeforeFetch = [this](daccess::TCustomDADataSet*, bool&) { WaitReadable(); };
    zSources->BeforeFetch = [this](daccess::TCustomDADataSet*, bool&) { WaitReadable(); };
    CreateJournalFields();
    BindRules();
    FollowOpisiRows();
}

TDBMod::~TDBMod() {
    // Transactions still held roll back while their connection is there.
    FTransferSave.reset();
    FChangeTransaction.reset();
    FDeleteTransaction.reset();
    DataModuleDestroy();
    FOpisiRule.reset();
    // Data sources and details go before the queries they point at, the connection last.
    for (auto* s : {&srcSources,  &srcOpisi, &srcTransfer, &srcLosses,   &srcEvents, &srcChanges,  &srcNomenclature,
                    &srcDocsApp,  &srcOther, &srcOrgs,     &srcPassport, &srcDocs,   &srcRenames,  &srcOpisFond,
                    &srcLSources, &srcUsers, &srcDocKind,  &srcEPMK,     &srcVNTD,   &srcEventType})
        s->reset();
    for (auto* q : {&zDocs,   &zOrgs,    &zPassport,     &zRenames, &zSources,  &zOpisi,    &zTransfer,    &zLosses,
                    &zEvents, &zChanges, &zNomenclature, &zDocsApp, &zOther,    &zOpisFond, &zLSources,    &zNumbers,
                    &zUsers,  &zDocKind, &zEPMK,         &zVNTD,    &zBranches, &zFiles,    &zFileContent, &zEventType})
        q->reset();
    zDump.reset();
    zServer.reset();
}

VUdeVizov* TDBMod::MakeQuery(rtl::TOwnedPtr<VUdeVizov>& Query, const char* SQL) {
    Query = TaskQuery(SQL);
    return Query.get();
}

void TDBMod::MakeSource(rtl::TOwnedPtr<TUniDataSource>& Source, VUdeVizov* Query) {
    Source.reset(rtl::Create<TUniDataSource>(nullptr));
    Source->SetDataSet(Query);
}

// Every query of the module is read whole when it opens: a query read in part keeps its statement
// stepping, and with it a read lock on the file that stops every other program's writes for as
// long as the query stays open.
rtl::TOwnedPtr<VUdeVizov> TDBMod::TaskQuery(const AnsiString& SQL) {
    rtl::TOwnedPtr<VUdeVizov> q(rtl::Create<VUdeVizov>(nullptr));
    SetUpQuery(q.get(), SQL);
    return q;
}

void TDBMod::SetUpQuery(VUdeVizov* Query, const AnsiString& SQL) {
    Query->SetConnection(zServer.get());
    Query->SetSQL(SQL);
    Query->SpecificOptions()->Add("SQLite.FetchAll=True");
}

namespace {

// A detail list that reads its master's rows through the module's waiting routine: a master's
// move under another program's lock neither closes it nor speaks of saving.
class TDetailQuery : public VUdeVizov {
    RTL_CLASS(TDetailQuery, VUdeVizov)
public:
    using VUdeVizov::VUdeVizov;
    TDBMod* Module = nullptr;
    void RefreshDetail() override {
        if (!Module || !Active()) return VUdeVizov::RefreshDetail();
        // The list keeps what it shows until the file can be read; a read a lock ended anyway
        // closed it, and the next try opens it again.
        Module->ReadWaiting([this] {
            if (Active())
                VUdeVizov::RefreshDetail();
            else
                Open();
        });
    }
};

}  // namespace

VUdeVizov* TDBMod::MakeDetail(rtl::TOwnedPtr<VUdeVizov>& Query, const char* SQL) {
    auto* q = rtl::Create<TDetailQuery>(nullptr);
    q->Module = this;
    Query.reset(q);
    SetUpQuery(q, SQL);
    return q;
}

namespace {

// A database file to open: one that exists and is not empty (an empty file is a missing database).
bool HasDatabaseFile(const std::filesystem::path& File) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(File, ec);
    return !ec && size > 0;
}

}  // namespace

AnsiString MyLower(const AnsiString& Text) { return rtl::AnsiLowerCase(Text); }

bool IsLockError(const std::exception& E) {
    const auto* e = dynamic_cast<const daccess::EDAError*>(&E);
    if (!e) return false;
    const int code = e->ErrorCode() & 0xff;
    return code == 5 || code == 6;  // the engine's busy and locked codes
}

namespace {
// The engine's primary result codes the program puts into its own words.
enum : int {
    EngineBusy = 5,
    EngineLocked = 6,
    EngineReadOnly = 8,
    EngineIOError = 10,
    EngineCorrupt = 11,
    EngineFull = 13,
    EngineCantOpen = 14,
    EngineNotADatabase = 26
};

bool IsDamagedError(const std::exception& E) {
    const auto* e = dynamic_cast<const daccess::EDAError*>(&E);
    return e && ((e->ErrorCode() & 0xff) == EngineCorrupt || (e->ErrorCode() & 0xff) == EngineNotADatabase);
}

const char8_t* const NotADatabaseText =
    u8"Файл «%s» не является базой данных программы или поврежден, и программа не может с ним работать. "
    u8"Файл оставлен как есть. Укажите другой файл базы данных или восстановите этот из резервной копии.";
}  // namespace

AnsiString RefusalText(const std::exception& E, bool Reading) {
    // Put into words already, by the routine that knew whether it read or wrote.
    if (dynamic_cast<const EEntryChanged*>(&E) || dynamic_cast<const EEngineRefusal*>(&E))
        return static_cast<const rtl::Exception&>(E).Message();
    const auto* e = dynamic_cast<const daccess::EDAError*>(&E);
    if (!e) return {};
    const char8_t* text = nullptr;
    if (Reading) {
        switch (e->ErrorCode() & 0xff) {
            case EngineBusy:
            case EngineLocked:
                text =
                    u8"База данных занята другой программой, и данные не удалось прочитать. Подождите, пока она "
                    u8"закончит работу с базой, и повторите действие.";
                break;
            case EngineIOError:
            case EngineFull:
                text =
                    u8"Не удается прочитать файл базы данных (ошибка ввода-вывода или нет места на диске), и данные "
                    u8"не прочитаны. Проверьте диск и место на нем и повторите действие.";
                break;
            case EngineReadOnly:
            case EngineCantOpen:
                text =
                    u8"Не удается открыть файл базы данных: файл или его папка недоступны, и данные не прочитаны. "
                    u8"Попросите администратора проверить права на файл и папку и повторите действие.";
                break;
            case EngineCorrupt:
            case EngineNotADatabase:
                text =
                    u8"Файл базы данных поврежден или не является базой данных программы, и данные не прочитаны. "
                    u8"Восстановите файл из резервной копии.";
                break;
            default: return {};
        }
        return rtl::UTF8ToAnsi(std::u8string_view(text));
    }
    switch (e->ErrorCode() & 0xff) {
        case EngineBusy:
        case EngineLocked:
            text =
                u8"База данных занята другой программой, и изменения не сохранены. Подождите, пока она закончит "
                u8"работу с базой, и повторите действие.";
            break;
        case EngineReadOnly:
            text =
                u8"Файл базы данных или его папка открыты только для чтения, и изменения не сохранены. "
                u8"Попросите администратора разрешить запись в файл и в его папку и повторите действие.";
            break;
        case EngineFull:
            text =
                u8"На диске с базой данных не осталось места, и изменения не сохранены. Освободите место на "
                u8"диске и повторите действие.";
            break;
        case EngineIOError:
            text =
                u8"Не удается записать файл базы данных на диск (ошибка ввода-вывода), и изменения не сохранены. "
                u8"Проверьте диск и место на нем и повторите действие.";
            break;
        case EngineCantOpen:
            text =
                u8"Не удается открыть файл базы данных для записи: файл или его папка недоступны или открыты только "
                u8"для чтения. Изменения не сохранены; попросите администратора проверить права на файл и папку "
                u8"и повторите действие.";
            break;
        case EngineCorrupt:
        case EngineNotADatabase:
            text =
                u8"Файл базы данных поврежден или не является базой данных программы, и изменения не сохранены. "
                u8"Восстановите файл из резервной копии.";
            break;
        default: return {};
    }
    return rtl::UTF8ToAnsi(std::u8string_view(text));
}

bool TDBMod::ReportRefusal(const std::exception& E) {
    AnsiString text = RefusalText(E);
    // A row the user may only read (a curator's approved inventory) reached by a way no control
    // closes: told in the program's words, not the library's.
    const auto* e = dynamic_cast<const db::EDatabaseError*>(&E);
    if (text.empty() && e && e->Message().starts_with(db::msg::SDataSetReadOnly))
        text = rtl::UTF8ToAnsi(
            u8"Эту запись вы можете только просматривать: ваш уровень доступа не позволяет ее "
            u8"изменить.");
    // A list an earlier failure left closed, reached by a way that did not open it again.
    if (text.empty() && e && e->Message().starts_with(db::msg::SDataSetClosed))
        text = rtl::UTF8ToAnsi(
            u8"Список не прочитан из базы данных после прошлой ошибки. Закройте окно и откройте его еще раз.");
    if (text.empty()) return false;
    FServices->MessageBox(text, rtl::UTF8ToAnsi(u8"Ошибка"), TMsgIcon::Warning);
    return true;
}

void TDBMod::ReportLocked() {
    FServices->MessageBox(rtl::UTF8ToAnsi(u8"База данных занята другой программой и сейчас не может быть прочитана. "
                                          u8"Закройте программу и запустите ее еще раз."),
                          rtl::UTF8ToAnsi(u8"Ошибка соединения"), TMsgIcon::Warning);
}

// ---------------------------------------------------------------------------------------------
// Transactions

TTransactionGuard::TTransactionGuard(TDBMod& Module, bool Wait) : FModule(Module) {
    TUniConnection* c = Module.zServer.get();
    if (c->InTransaction()) return;
    // The write lock is taken at the start: a statement inside then never meets another program's
    // lock half-way, where the engine could only refuse it.
    if (Wait)
        Module.WithBusyRetry([&] { c->StartTransaction(daccess::ilIsolated); });
    else
        c->StartTransaction(daccess::ilIsolated);
    FStarted = true;
}

TTransactionGuard::~TTransactionGuard() { Rollback(); }

void TTransactionGuard::Commit() {
    if (!FStarted) return;
    // A commit waits for other programs' reads to end; refused, it leaves the transaction open, and
    // the destructor rolls it back.
    FModule.WithBusyRetry([&] { FModule.zServer->Commit(); });
    FStarted = false;
}

void TTransactionGuard::Rollback() noexcept {
    if (!std::exchange(FStarted, false)) return;
    try {
        if (FModule.zServer->InTransaction()) FModule.zServer->Rollback();
    } catch (const std::exception&) {
        // The engine rolls back a transaction whose rollback fails when the connection closes.
    }
}

// ---------------------------------------------------------------------------------------------
// Start-up

bool TDBMod::CheckDatabaseFile(const std::string& File) {
    // The header names the format, the page size and, while it is valid, the file's length in
    // pages: a file shorter than that lost its end.
    std::array<unsigned char, 100> header{};
    std::ifstream in(File, std::ios::binary);
    in.read(reinterpret_cast<char*>(header.data()), header.size());
    const bool whole = in.gcount() == static_cast<std::streamsize>(header.size());
    const auto be32 = [&](size_t At) {
        return uint32_t{header[At]} << 24 | uint32_t{header[At + 1]} << 16 | uint32_t{header[At + 2]} << 8 |
               uint32_t{header[At + 3]};
    };
    bool good = whole && std::memcmp(header.data(), "SQLite format 3\0", 16) == 0;
    if (good) {
        uint32_t pageSize = uint32_t{header[16]} << 8 | header[17];
        if (pageSize == 1) pageSize = 65536;
        std::error_code ec;
        const uintmax_t size = std::filesystem::file_size(File, ec);
        const bool sizeValid = be32(92) == be32(24) && be32(28) > 0;
        good = !ec && pageSize >= 512 && (pageSize & (pageSize - 1)) == 0 &&
               (!sizeValid || uintmax_t{be32(28)} * pageSize <= size);
    }
    if (!good) ReportNotADatabase(File);
    return good;
}

void TDBMod::ReportNotADatabase(const std::string& File) {
    FServices->MessageBox(rtl::Format(rtl::UTF8ToAnsi(std::u8string_view(NotADatabaseText)), {rtl::UTF8ToAnsi(File)}),
                          rtl::UTF8ToAnsi(u8"Ошибка соединения"), TMsgIcon::Warning);
}

// Connects to "velmorat.sdb" in the working folder (offering the set-up dialog when it fails,
// telling the user when another program holds the file), sets the year and date of today, brings
// an older database's columns up to date, clears abandoned file copies and opens the lists every
// form reads. Leaves the module unconnected, every query closed, when the file cannot be used.
void TDBMod::DataModuleCreate() {
    AppDir = std::filesystem::current_path().string();
    FilesDir = AppDir + "/files/";
    // The full path: the engine would make a missing file empty, with no tables, under a bare name.
    const std::filesystem::path file = std::filesystem::path(AppDir) / "velmorat.sdb";
    zServer->SetDatabase(rtl::UTF8ToAnsi(file.string()));
    // An empty file is a database still to be made: the server-setup dialog makes it.
    bool failed = !HasDatabaseFile(file) || !CheckDatabaseFile(file);
    bool locked = false;
    if (!failed) {
        try {
            WithBusyRetry([&] { zServer->Connect(); });
        } catch (const rtl::Exception& e) {
            // A file another program keeps locked past every wait is no case for the server-setup
            // dialog: the user is told so instead.
            locked = IsLockError(e);
            failed = !locked && !zServer->Connected();
            if (IsDamagedError(e)) ReportNotADatabase(file);
        }
    }
    // Start-up goes on, with or without a connection; the first open reports a closed one.
    if (failed && FServices->ServerSetup()) {
        SettingsWrite("SQL", "hostname", zServer->Server());
        SettingsWrite("SQL", "username", zServer->Username());
        SettingsWrite("SQL", "password", zServer->Password());
        SettingsWrite("SQL", "database", zServer->Database());
    }
    // "my_lower" came with the connect (see the constructor).
    FDocFilter.Put("");
    FSourceFilter.Put("");
    ThisYear = static_cast<uint16_t>(rtl::YearOf(rtl::Now()));
    SetYear(ThisYear);
    TodayDate = static_cast<int32_t>(rtl::Date());
    if (!zServer->Connected()) {
        if (locked) ReportLocked();
        return;
    }
    try {
        // Reads wait out other programs' writing as saves do.
        AddMissingColumns();
        RemoveUnusedFiles();
        // The sources are read when first needed: their journal after the login, their names with
        // the first journal or card that shows them. The login waits for neither.
        for (VUdeVizov* q : {zUsers.get(), zEPMK.get()}) WithBusyRetry([&] { q->Open(); });
    } catch (const rtl::Exception& e) {
        const AnsiString refusal = RefusalText(e);
        // A database that opens but will not serve (tables missing) is shown by the caller.
        if (refusal.empty()) throw;
        // No query half-open and nothing stored half: the module stands as after a connect that
        // failed, and the user reads what happened.
        for (VUdeVizov* q : {zUsers.get(), zSources.get(), zLSources.get(), zEPMK.get()}) q->Close();
        zServer->Disconnect();
        if (IsLockError(e))
            ReportLocked();
        else if (IsDamagedError(e))
            ReportNotADatabase(file);
        else
            FServices->MessageBox(refusal, rtl::UTF8ToAnsi(u8"Ошибка соединения"), TMsgIcon::Warning);
    }
}

void TDBMod::DataModuleDestroy() {
    FDocFilter.Put("");
    FSourceFilter.Put("");
}

bool TDBMod::OpenOrInstallDatabase(const AnsiString& Name) {
    std::filesystem::path file(rtl::AnsiToUTF8(rtl::Trim(Name)));
    if (file.is_relative()) file = AppDir / file;
    if (zServer->Connected()) zServer->Disconnect();
    // A new handle may take the old one's address and data version: nothing read before is kept.
    FRubric = {};
    zServer->SetDatabase(rtl::UTF8ToAnsi(file.string()));
    if (!HasDatabaseFile(file)) {
        const std::string script = AppDir + "/install_db.sql";
        if (!std::filesystem::exists(script)) {
            FServices->MessageBox(
                rtl::UTF8ToAnsi(u8"Файл install_db.sql не найден. Попробуйте переустановить программу"),
                rtl::UTF8ToAnsi(u8"Внимание"), TMsgIcon::Warning);
            return false;
        }
        // An empty file is a new database to the engine; a script that fails leaves no half-made one.
        std::ofstream(file, std::ios::binary).flush();
        try {
            zDump->RestoreFromFile(rtl::UTF8ToAnsi(script));
        } catch (...) {
            zServer->Disconnect();
            std::error_code ec;
            std::filesystem::remove(file, ec);
            throw;
        }
    }
    zServer->Connect();
    return zServer->Connected();
}

namespace {

enum class TKind : uint8_t { Int, Small, Date, Text };

struct TFieldDecl {
    const char* Name;
    TKind Kind;
    int Size = 0;  // of a text
};

constexpr TKind I = TKind::Int, S = TKind::Small, D = TKind::Date;
constexpr TFieldDecl Text(const char* Name, int Size) { return {Name, TKind::Text, Size}; }

// The document journals' fields, in the order their positions count, whatever order the
// database keeps the columns in.
constexpr TFieldDecl OpisiFields[] = {
    {"id", I},           {"num", I},           {"kind_id", S},    {"source_id", I},        {"reg_date", D},
    {"forward_date", D}, {"year_from", S},     {"year_to", S},    Text("note", 250),       {"units_count", I},
    {"epmk_date", D},    Text("epmk_num", 50), {"result_id", S},  {"sent_date", D},        {"return_date", D},
    {"ntd_kind_id", S},  {"plan", S},          {"year_of", S},    Text("note_dates", 250), {"transfered", S},
    {"archive_id", I},   {"curator_id", I},    {"file_id", I},    {"num_from", I},         {"num_to", I},
    {"epmk_id", S},      Text("opis_num", 5),  {"opisfond_id", I}};

constexpr TFieldDecl TransferFields[] = {{"id", I},
                                         {"num", I},
                                         {"receipt_date", D},
                                         {"act_date", D},
                                         Text("act_num", 50),
                                         {"source_id", I},
                                         {"units_count", I},
                                         {"year_from", S},
                                         {"year_to", S},
                                         Text("note_dates", 250),
                                         Text("note", 250),
                                         {"lost_count", S},
                                         Text("lost_nums", 250),
                                         {"left_count", S},
                                         {"plan", S},
                                         {"archive_id", I},
                                         {"curator_id", I},
                                         {"kind_id", I},
                                         {"year_of", I},
                                         {"file_id", I},
                                         {"undescribed_count", I},
                                         {"docs_count", S},
                                         {"is_described", S}};

constexpr TFieldDecl LossesFields[] = {{"id", I},       {"num", I},         {"kind_id", I},     {"curator_id", I},
                                       {"year_of", I},  {"source_id", I},   {"reg_date", D},    {"epmk_date", D},
                                       {"epmk_num", I}, {"units_count", I}, Text("years", 250), Text("notes", 250),
                                       {"file_id", I}};

constexpr TFieldDecl EventsFields[] = {{"id", I},         {"num", I},           {"source_id", I},
                                       {"date_held", D},  Text("subject", 150), Text("description", 500),
                                       {"curator_id", I}, {"kind_id", I},       {"year_of", I},
                                       {"plan", I},       {"act_num", I},       {"act_date", D},
                                       {"file_id", I}};

constexpr TFieldDecl ChangesFields[] = {{"id", I},
                                        {"num", I},
                                        {"decision", S},
                                        {"epmk_date", D},
                                        {"empk_num", I},
                                        {"source_id", I},
                                        Text("fund_num", 50),
                                        Text("reason", 250),
                                        {"document_date", D},
                                        Text("document_num", 50),
                                        Text("document_note", 255),
                                        Text("notes", 255),
                                        {"year_of", S},
                                        {"kind_id", I}};

// rework_date: the card's date of sending back for rework, a column added later (AddedColumns).
constexpr TFieldDecl NomenclatureFields[] = {{"id", I},
                                             {"num", I},
                                             {"source_id", I},
                                             {"reg_date", D},
                                             {"sent_date", D},
                                             {"epmk_date", D},
                                             Text("epmk_num", 50),
                                             {"year_agreed", S},
                                             {"units_total", I},
                                             {"permanent_count", I},
                                             {"transfer_count", I},
                                             {"plan", S},
                                             {"result_id", S},
                                             {"return_date", D},
                                             Text("notes", 250),
                                             {"curator_id", I},
                                             {"year_of", I},
                                             {"kind_id", I},
                                             {"file_id", I},
                                             {"epmk_id", S},
                                             {"rework_date", D}};

constexpr TFieldDecl DocsApprovalFields[] = {
    {"id", I},       {"num", I},           {"kind_id", I},      {"source_id", I},   {"year_of", I},
    {"reg_date", D}, {"approval_date", D}, Text("doc_num", 50), Text("notes", 250), {"file_id", I}};

constexpr TFieldDecl DocsOtherFields[] = {{"id", I},      {"num", I},      {"kind_id", I},     {"source_id", I},
                                          {"year_of", I}, {"reg_date", D}, Text("notes", 250), {"file_id", I}};

db::TField* MakeField(VUdeVizov* Query, const TFieldDecl& Decl) {
    db::TField* f = nullptr;
    switch (Decl.Kind) {
        case TKind::Int: f = rtl::Create<db::TIntegerField>(Query); break;
        case TKind::Small: f = rtl::Create<db::TSmallintField>(Query); break;
        case TKind::Date: f = rtl::Create<db::TDateField>(Query); break;
        case TKind::Text:
            f = rtl::Create<db::TStringField>(Query);
            f->SetSize(Decl.Size);
            break;
    }
    f->SetFieldName(rtl::AnsiToWide(Decl.Name));
    f->SetDataSet(Query);
    return f;
}

}  // namespace

void TDBMod::CreateJournalFields() {
    // The document journals' own fields, then the source's name looked up by source_id. The other
    // documents' journal takes the size of its siblings: the field's default would cut an ordinary
    // name at twenty characters there alone.
    const struct {
        VUdeVizov* Query;
        std::span<const TFieldDecl> Fields;
        int NameSize;
    } journals[] = {{zOpisi.get(), OpisiFields, 250},          {zTransfer.get(), TransferFields, 250},
                    {zLosses.get(), LossesFields, 100},        {zEvents.get(), EventsFields, 100},
                    {zChanges.get(), ChangesFields, 100},      {zNomenclature.get(), NomenclatureFields, 100},
                    {zDocsApp.get(), DocsApprovalFields, 100}, {zOther.get(), DocsOtherFields, 100}};
    for (const auto& [q, fields, size] : journals) {
        for (const TFieldDecl& decl : fields) MakeField(q, decl);
        auto* name = rtl::Create<db::TStringField>(q);
        name->SetFieldName(u"source_name");
        name->SetFieldKind(db::fkLookup);
        if (size > 0) name->SetSize(size);
        name->SetLookupDataSet(zLSources.get());
        name->SetKeyFields(u"source_id");
        name->SetLookupKeyFields(u"id");
        name->SetLookupResultField(u"source_name");
        name->SetDataSet(q);
        // The names are there before the first row asks for one.
        q->BeforeOpen = [this](db::TDataSet*) { OpenSourceNames(); };
    }
}

void TDBMod::OpenSourceNames() {
    // Read first by a journal or card, after the start-up: it waits out other programs as they do.
    if (!zLSources->Active()) ReadWaiting([&] { zLSources->Open(); });
}


// ---------------------------------------------------------------------------------------------
// Settings

void TDBMod::SettingsWrite(const char* Section, const char* Key, const AnsiString& Value) {
    rtl::TOwnedPtr<rtl::TIniFile> ini(rtl::Create<rtl::TIniFile>(AnsiString(AppDir + "/setup.ini")));
    ini->WriteString(Section, Key, Value);
    ini->UpdateFile();
}

AnsiString TDBMod::LastUser() const {
    rtl::TOwnedPtr<rtl::TIniFile> ini(rtl::Create<rtl::TIniFile>(AnsiString(AppDir + "/setup.ini")));
    return ini->ReadString("COMMON", "LastUser", "");
}

void TDBMod::RememberUser(const AnsiString& Name) {
    CheckUserName(Name);
    SettingsWrite("COMMON", "username", Name);
    SettingsWrite("COMMON", "LastUser", Name);
}

// ---------------------------------------------------------------------------------------------
// Filters

namespace {
AnsiString Part(const char* Name, const char* Condition, int32_t Value) {
    if (Value <= 0) return Name;
    return AnsiString(Name) + FilterSeparator + Condition + std::to_string(Value);
}
}  // namespace

void TDBMod::SetYear(int32_t Value) {
    if (Value == FYear) return;
    FYear = Value;
    FDocFilter.Put(Part("year_of", "year_of = ", Value));
    ApplyDocFilter();
}

void TDBMod::SetKind(int32_t Value) {
    if (Value == FKind) return;
    FKind = Value;
    FDocFilter.Put(Part("kind_id", "kind_id = ", Value));
    ApplyDocFilter();
}

void TDBMod::SetSource(int32_t Value) {
    if (Value == FSource) return;
    FSource = Value;
    APP_ASSERT(zOpisFond->Params()->Count() == 1, "the fund inventories take the source as their one parameter");
    zOpisFond->Params()->Items(0)->SetAsInteger(Value);
    FDocFilter.Put(Part("source_id", "source_id = ", Value));
    ApplyDocFilter();
}

void TDBMod::SetSourceKind(int32_t Value) {
    if (Value == FSourceKind) return;
    FSourceKind = Value;
    FSourceFilter.Put(Part("sourcekind", "sourcekind_id = ", Value));
    ApplySourceFilter();
}

void TDBMod::SetCurator(int32_t Value) {
    if (Value == FCurator) return;
    FCurator = Value;
    FSourceFilter.Put(Part("curator_id", "curator_id = ", Value));
    ApplySourceFilter();
    ApplyDocFilter();
}

void TDBMod::SetOwnership(int32_t Value) {
    if (Value == FOwnership) return;
    FOwnership = Value;
    FSourceFilter.Put(Part("ownership", "ownership = ", Value));
    ApplySourceFilter();
}

std::vector<VUdeVizov*> TDBMod::DocJournals() const {
    return {zOpisi.get(),   zOther.get(),   zEvents.get(),   zLosses.get(),
            zChanges.get(), zDocsApp.get(), zTransfer.get(), zNomenclature.get()};
}

void TDBMod::ApplyDocFilter() {
    const AnsiString text = GetDocFilterText();
    // An open journal reads again under the new condition, waiting out other programs as reads do.
    // One that refuses it stops none of the others: each would otherwise open later under a
    // condition no longer in force. The first refusal reaches the caller.
    std::exception_ptr refused;
    for (VUdeVizov* q : DocJournals()) {
        try {
            ApplyFilter(q, text);
        } catch (...) {
            if (!refused) refused = std::current_exception();
        }
    }
    if (refused) std::rethrow_exception(refused);
}

void TDBMod::ApplySourceFilter() { ApplyFilter(zSources.get(), GetSourceFilterText()); }

void TDBMod::ApplyFilter(VUdeVizov* Query, const AnsiString& Text) {
    // A journal not shown only notes its condition: another program's lock neither delays that nor
    // fails it, which would leave the journal to open later under a condition no longer in force.
    const bool open = Query->Active();
    if (!open) {
        Query->SetFilterSQL(Text);
        return;
    }
    // A re-open the lock refused leaves the journal closed under its old condition, where a
    // second try would only note the new one: the try opens it too.
    ReadWaiting([&] {
        Query->SetFilterSQL(Text);
        if (open && !Query->Active()) Query->Open();
    });
}

// Shows only the rows of Query whose source_name contains Text, letters of any case (an empty
// Text shows every row). Replaces the query's filter text and text filter; the query may be
// closed and opened again meanwhile.
void TDBMod::FilterByName(VUdeVizov* Query, const AnsiString& Text) {
    if (Text.empty()) {
        Query->SetFiltered(false);
        Query->SetTextFilter(u"", nullptr);
        return;
    }
    // The text is matched as it is, not placed in a filter literal: quotes and the filter
    // language's wildcard characters then stand for themselves. Letters are compared folded to
    // lower case by the single-byte code page's table; the store hands each name over where it
    // lies, neither copied nor folded whole.
    auto search = std::make_shared<rtl::TFoldedSearch>(Text);
    Query->SetFilter("");
    Query->SetTextFilter(u"source_name",
                         [search](std::string_view Name, bool IsNull) { return !IsNull && search->FoundIn(Name); });
    Query->SetFiltered(true);
}

}  // namespace app
