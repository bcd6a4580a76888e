// The data module: the one connection to "velmorat.sdb", every query and data source the forms
// bind to, the journal filters, running numbers, row rules, attached files and the login check.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/data/AppServices.h"
#include "data/access/DBAccess_Error.h"
#include "data/sqlite/LiteChangeStamp.h"
#include "framework/db/DB.h"
#include "framework/rtl/Classes.h"
#include "framework/rtl/Text.h"

// The module's datasets are held here by pointer only: a unit that works a query or the connection
// includes "data/components/Uni.h", one that works the dump "data/components/UniDump.h".
namespace components {
class TUniConnection;
class TUniDataSource;
class TUniDump;
class VUdeVizov;
}  // namespace components

namespace app {

using components::TUniConnection;
using components::TUniDataSource;
using components::VUdeVizov;
using rtl::AnsiString;

enum TAccessLevel : uint16_t { alCurator = 1, alDepartmentHead = 2, alAdministrator = 3 };

struct TUser {
    int32_t Id = 0;
    AnsiString Name;
    uint16_t Access = 0;
};

// Set once at start-up.
extern std::string AppDir;    // the working folder, no trailing separator
extern std::string FilesDir;  // AppDir + "/files/": copies of attached files
extern uint16_t ThisYear;
extern int32_t TodayDate;  // whole days of the date type
extern TUser CurrentUser;
extern const char* const NameListTables[1];
inline constexpr char FilterSeparator = '|';

// Journal codes of the running-number counters.
enum TJournal : uint8_t {
    jSources = 1,
    jOpisi,
    jTransfer,
    jLosses,
    jEvents,
    jChanges,
    jNomenclature,
    jDocsApproval,
    jDocsOther
};

// A list of named condition parts, each "name|condition", kept in the order first set.
class TFilterList {
public:
    void Put(const AnsiString& Text);
    AnsiString Text() const;
    const std::vector<AnsiString>& Items() const noexcept { return FItems; }

private:
    std::vector<AnsiString> FItems;
};

// An advisory lock on a file that programs sharing the files folder take: shared while each runs,
// exclusive for the one that clears the folder. The system drops it with a program that dies.
class TFilesLock {
public:
    TFilesLock() = default;
    ~TFilesLock() { Release(); }
    TFilesLock(const TFilesLock&) = delete;
    TFilesLock& operator=(const TFilesLock&) = delete;
    // Opens (making it when missing) the lock file; false when it cannot.
    bool Open(const std::string& Path);
    // Exclusive without waiting: false while another program holds the lock.
    bool TryExclusive();
    void Shared();
    void Release();

private:
    int FFd = -1;
};

class TDBMod;

// A transaction for one scope: where none is open it starts one, taking the write lock at once
// and waiting out other programs' locks as every write does; Commit commits it; leaving the scope
// without Commit rolls it back (a refused commit too, which leaves the engine's transaction open).
// Inside a transaction already open it does nothing: the outer one decides.
class TTransactionGuard {
public:
    // Without Wait the start is tried once: for a caller whose own retries wait.
    explicit TTransactionGuard(TDBMod& Module, bool Wait = true);
    ~TTransactionGuard();
    TTransactionGuard(const TTransactionGuard&) = delete;
    TTransactionGuard& operator=(const TTransactionGuard&) = delete;
    void Commit();
    // Rolls back now what it started; the guard then holds nothing.
    void Rollback() noexcept;
    bool Started() const noexcept { return FStarted; }

private:
    TDBMod& FModule;
    bool FStarted = false;
};

// The engine's refusal in the program's words, its code kept, raised once every wait for another
// program's lock is over: no caller waits again.
class EEngineRefusal : public daccess::EDAError {
public:
    using daccess::EDAError::EDAError;
    const char* ClassName() const noexcept override { return "EEngineRefusal"; }
    bool InheritsFromName(std::string_view name) const noexcept override {
        return name == "EEngineRefusal" || daccess::EDAError::InheritsFromName(name);
    }
    std::unique_ptr<rtl::Exception> Clone() const override { return std::make_unique<EEngineRefusal>(*this); }
    [[noreturn]] void Raise() const override { throw *this; }
};

// The caption of the messages that tell of an entry another program deleted.
inline constexpr const char8_t* EntryDeletedCaption = u8"Запись удалена";

// A save refused because another program changed the entry after it was read, or deleted it.
class EEntryChanged : public db::EDatabaseError {
public:
    EEntryChanged(const AnsiString& Message, VUdeVizov* Query, bool Deleted)
        : db::EDatabaseError(Message), FQuery(Query), FDeleted(Deleted) {}
    // The query whose row was refused.
    VUdeVizov* Query() const noexcept { return FQuery; }
    // The entry is no longer stored.
    bool Deleted() const noexcept { return FDeleted; }
    const char* ClassName() const noexcept override { return "EEntryChanged"; }
    bool InheritsFromName(std::string_view name) const noexcept override {
        return name == "EEntryChanged" || db::EDatabaseError::InheritsFromName(name);
    }
    std::unique_ptr<rtl::Exception> Clone() const override { return std::make_unique<EEntryChanged>(*this); }
    [[noreturn]] void Raise() const override { throw *this; }

private:
    VUdeVizov* FQuery;
    bool FDeleted;
};

class TDBMod {
public:
    // Services default to the desktop's; the working folder is the current directory.
    explicit TDBMod(IAppServices* Services = nullptr);
    ~TDBMod();
    TDBMod(const TDBMod&) = delete;
    TDBMod& operator=(const TDBMod&) = delete;

    // Start-up: globals, settings, connection, "my_lower", filters, the first opens. A failed
    // connect is swallowed and start-up goes on (the journals then report the closed connection).
    void DataModuleCreate();
    // Lets go of the filter lists; the destructor runs it.
    void DataModuleDestroy();
    // For the server-setup dialog: points the connection at the database file Name, making it from
    // AppDir's "install_db.sql" through zDump when the file does not exist yet, and connects. False,
    // with the message shown, when the script is missing. An SQLite database is its file: there is
    // no server to create it on or switch to.
    bool OpenOrInstallDatabase(const AnsiString& Name);

    // --- filters ---
    void SetYear(int32_t Value);
    void SetKind(int32_t Value);
    void SetSource(int32_t Value);
    void SetSourceKind(int32_t Value);
    void SetCurator(int32_t Value);
    void SetOwnership(int32_t Value);
    void PutDocCondition(const AnsiString& Text) { FDocFilter.Put(Text); }
    void PutSourceCondition(const AnsiString& Text) { FSourceFilter.Put(Text); }
    AnsiString GetDocFilterText() const { return FDocFilter.Text(); }
    AnsiString GetSourceFilterText() const { return FSourceFilter.Text(); }
    void ApplyDocFilter();
    void ApplySourceFilter();
    // A journal's condition set, an open journal read again under it (waiting as reads do).
    void ApplyFilter(VUdeVizov* Query, const AnsiString& Text);
    // The eight document journals, in the order the filter is applied to them.
    std::vector<VUdeVizov*> DocJournals() const;
    // The client filter of a journal that shows the sources whose name holds Text, whatever the
    // letters' case (Cyrillic too); empty text switches it off. Quotes and wildcard characters of
    // the text match themselves. No statement runs.
    static void FilterByName(VUdeVizov* Query, const AnsiString& Text);

    // --- numbers, rows, rules ---
    // The next number of (year filter, journal, kind), taken atomically from the counter.
    int32_t NextNumber(uint8_t Journal, int32_t Kind);
    void PostIfEditing(VUdeVizov* Query);
    void SaveSourceCard();
    void NewSource(int32_t Kind);
    void NewOpis(int32_t KindCode, int32_t SourceId);
    void NewTransfer(int32_t SourceId, bool Described);
    void NewLoss(int32_t SourceId);
    void NewEvent(int32_t SourceId);
    void NewNomenclature(int32_t SourceId);
    void NewChange(int32_t Decision, int32_t SourceId);
    void NewDocApproval(int32_t SourceId);
    void NewDocOther(int32_t SourceId);
    void NewPassport(int32_t Year, bool Copy);
    void NewUser();
    void LinkOpisToTransfer(int32_t OpisId, int32_t TransferId);
    // Links the inventories to the transfer and marks them transferred, all in one transaction: a
    // failure part-way writes none of them.
    void SaveTransferOpisi(int32_t TransferId, const std::vector<int32_t>& OpisIds);
    // Posts the transfer being edited in zTransfer and, for a new one, links the inventories and
    // marks them transferred, all in one transaction. On failure nothing of it is stored and the
    // row stays in its edit state, so that the same save may be tried again.
    void SaveTransfer(const std::vector<int32_t>& OpisIds);
    // Deletes the current source with its documents (zSources' delete rules); a transaction the
    // delete left open by any failure is rolled back.
    void DeleteSource();
    // Deletes the current transfer with its inventory links in one transaction; the inventories it
    // received lose their transfered flag (unless another transfer still holds them), so that the
    // inventory picker offers them again.
    void DeleteTransfer();
    void GetTransferOpisIds(AnsiString& Ids);
    void GetRubricText(AnsiString& Text);
    void LoadNameList(int TableIndex, const AnsiString& Condition, std::vector<AnsiString>& Names,
                      std::vector<int32_t>& Ids);
    void LoadDocKinds(std::vector<AnsiString>& Names, std::vector<int32_t>& Ids);
    // The sources' names (zLSources) read when not yet: the document journals' look-ups and the
    // cards' source lists stand on them.
    void OpenSourceNames();

    // --- attached files ---
    // Copies a file the user picks into the files folder and points the row at it; false when the
    // user cancels or the copy fails (told). Raises EEntryChanged for an entry another program
    // deleted, before anything is copied.
    bool AttachFile(VUdeVizov* Query);
    void GetAttachedFileName(VUdeVizov* Query, std::string& FileName);
    // Lets the current row go of its file (file_id 0, the row left in edit state, not posted);
    // the file itself stays until RemoveAttachment, so that a card closed without saving keeps it.
    bool DetachFile(VUdeVizov* Query);
    // Deletes the files row and its copy; an id below 1 or of no row does nothing.
    void RemoveAttachment(int32_t FileId);
    // Opens the attachment of the current row with the desktop's program, or reports it missing.
    void OpenAttachedFile(VUdeVizov* Query);

    // --- schema ---
    // Adds the columns of AddedColumns that an older database lacks, at the end of their tables, in
    // one transaction that a failure rolls back whole; a table the database does not have is left to
    // fail where it is used.
    void AddMissingColumns();

    // --- login ---
    bool CheckLogin(const AnsiString& Name, const AnsiString& Password);
    // Writes the user's name as the last one to "setup.ini".
    void RememberUser(const AnsiString& Name);
    AnsiString LastUser() const;

    // --- state ---
    int32_t FYear = 0, FKind = 0, FSource = 0, FSourceKind = 0, FCurator = 0, FOwnership = 0;
    const TFilterList& DocFilter() const noexcept { return FDocFilter; }
    const TFilterList& SourceFilter() const noexcept { return FSourceFilter; }
    IAppServices& Services() const noexcept { return *FServices; }
    // A hook that runs between the statements of a source's deletion; tests inject failures.
    std::function<void(int Step)> OnDeleteSourceStep;
    // A hook that runs between the steps of attaching and removing a file ("copied", "recorded",
    // "renamed", "removing", "row removed"); tests stop the program there.
    std::function<void(const char* Step)> OnFileStep;
    // A hook that runs before a statement refused for another program's lock is tried again.
    std::function<void(int Attempt)> OnBusyRetry;
    // A hook that runs between the steps of a transfer's save ("row", "link", "flag", "commit");
    // tests stop the program there.
    std::function<void(const char* Step)> OnTransferStep;

    // Runs Statement, trying it again while another program's lock refuses it, as long as a
    // running number would wait; a refusal of the engine that is left is raised in the program's
    // words. Every write and start-up read goes through here.
    void WithBusyRetry(const std::function<void()>& Statement);
    // Runs Read, a read of the database, once another program's lock lets the file be read; the
    // file stays readable to this connection while Read runs, so that no other program's commit
    // meets it half-way. A read a lock refused anyway runs again while CanRetry (none: always)
    // says it can start over; a refusal left is raised in the program's words for a read, which
    // speak of data not read, not of changes not saved.
    void ReadWaiting(const std::function<void()>& Read, const std::function<bool()>& CanRetry = {});
    // The rows of an open list read again through ReadWaiting; a list a failed try closed is
    // opened again for the next.
    void RefreshWaiting(VUdeVizov* Query);
    // Returns once the file can be read (at once inside a read or a transaction); raises the read
    // refusal when another program keeps it locked past every wait.
    void WaitReadable();
    // Opens a query not open yet through ReadWaiting.
    void OpenWaiting(VUdeVizov* Query);
    // Whether a statement refused with E is to be tried again (its Attempt-th time): another
    // program's lock, and attempts left.
    bool RetryAfter(const std::exception& E, int Attempt);
    // Tells the user what a refusal of the engine means and what to do; false for another error.
    bool ReportRefusal(const std::exception& E);
    // After a save refused over another program's change: the query leaves its edits and shows the
    // row as it is stored now; a row another program deleted leaves the query (false then).
    bool ShowStored(VUdeVizov* Query);
    // The current row of a query not being edited read again as it is stored (a card opening, or
    // shown again after another group's refusal); false when another program deleted it, the row
    // then gone from the query.
    bool ReadStored(VUdeVizov* Query);
    // Every row of the open queries not being edited read again (a card's detail lists).
    void ReadStoredLists(std::initializer_list<VUdeVizov*> Queries);
    // While one lives, ReadStored and ReadStoredLists look at the database file once, at the
    // first of them, and show what was stored then (a card being shown). A write of this
    // connection, or another program's commit that a statement of it met, has them look again.
    class TOneLook {
    public:
        explicit TOneLook(TDBMod& Mod) : FMod(Mod) { ++FMod.FLooks; }
        ~TOneLook() {
            if (--FMod.FLooks == 0) FMod.FLook.reset();
        }
        TOneLook(const TOneLook&) = delete;
        TOneLook& operator=(const TOneLook&) = delete;

    private:
        TDBMod& FMod;
    };
    // Drops the current row from the query alone, writing nothing: another program deleted it.
    void ForgetRow(VUdeVizov* Query);

    // Components, created with the module; the connection is freed last.
    rtl::TOwnedPtr<TUniConnection> zServer;
    rtl::TOwnedPtr<VUdeVizov> zSources, zOpisi, zTransfer, zLosses, zEvents, zChanges, zNomenclature, zDocsApp, zOther,
        zOrgs, zPassport, zDocs, zRenames, zOpisFond, zLSources, zNumbers, zUsers, zDocKind, zEPMK, zVNTD, zBranches,
        zFiles, zFileContent, zEventType;
    // Restores the install script for the server-setup dialog.
    rtl::TOwnedPtr<components::TUniDump> zDump;
    rtl::TOwnedPtr<TUniDataSource> srcSources, srcOpisi, srcTransfer, srcLosses, srcEvents, srcChanges, srcNomenclature,
        srcDocsApp, srcOther, srcOrgs, srcPassport, srcDocs, srcRenames, srcOpisFond, srcLSources, srcUsers, srcDocKind,
        srcEPMK, srcVNTD, srcEventType;

private:
    // The last rubric text read and what it was read against: the engine's handle, the database's
    // data version (changes committed by anyone) and the connection's own change count.
    struct TRubricText {
        bool Known = false;
        const void* Handle = nullptr;
        int32_t Id = 0;
        uint32_t DataVersion = 0;
        int64_t OwnChanges = -1;
        AnsiString Text;
    } FRubric;
    // The rows of each query that ReadStored read under one stamp of the database: while the
    // stamp stays, what the query holds of them is still what is stored.
    struct TStoredRows {
        sqlite::TLiteChangeStamp Stamp;
        std::vector<rtl::Variant> Keys;
    };
    std::map<const VUdeVizov*, TStoredRows> FStoredRows;
    static constexpr size_t MaxStoredRowsKept = 1024;
    // A detail list's last whole read: the stamp of before it (when it began outside a
    // transaction) and the master's key it was read for.
    struct TListRead {
        std::optional<sqlite::TLiteChangeStamp> Pending, Read;
        rtl::Variant Master;
    };
    std::map<const VUdeVizov*, TListRead> FListReads;
    int FLooks = 0;
    int FReads = 0;  // reads running under ReadWaiting's hold of the file
    std::optional<sqlite::TLiteChangeStamp> FLook;
    // The database's stamp as of now (within a look, as of the look); false when it cannot be
    // told, a transaction open, say.
    bool StoredStamp(sqlite::TLiteChangeStamp& Stamp);
    // Notes each whole read of a detail list, for ReadStoredLists.
    void FollowListReads(VUdeVizov* Query);
    VUdeVizov* MakeQuery(rtl::TOwnedPtr<VUdeVizov>& Query, const char* SQL);
    void MakeSource(rtl::TOwnedPtr<TUniDataSource>& Source, VUdeVizov* Query);
    void BindRules();
    void CreateJournalFields();
    // Number and year of a journal row before it is posted.
    void NumberAndYear(db::TDataSet* DataSet, uint8_t Journal, const char* DateField);
    void SourceBeforePost(db::TDataSet* DataSet);
    void SourceAfterPost(db::TDataSet* DataSet);
    void SourceBeforeDelete(db::TDataSet* DataSet);
    // A change to list No. 1 and its source's move are written in one transaction (Changes part).
    void BindChangeRules();
    void ChangeBeforePost(db::TDataSet* DataSet);
    void ChangeAfterPost(db::TDataSet* DataSet);
    void EndChangeTransaction(bool Commit);
    void EntryBeforeDelete(db::TDataSet* DataSet);
    void EntryAfterDelete(db::TDataSet* DataSet);
    void OpisiAfterScroll(db::TDataSet* DataSet);
    void FollowOpisiRows();
    // Draws the running number of a row posted without one.
    void DrawNumber(db::TDataSet* DataSet, uint8_t Journal, const char* KindField);
    // Refuses, with a message, to delete, disable or demote the last active administrator.
    void KeepAnAdministrator(db::TDataSet* DataSet, bool Deleting);
    // A query on zServer, read whole when it opens.
    rtl::TOwnedPtr<VUdeVizov> TaskQuery(const AnsiString& SQL);
    void SetUpQuery(VUdeVizov* Query, const AnsiString& SQL);
    // A detail list of a card: its reads after the master moves wait as every read does.
    VUdeVizov* MakeDetail(rtl::TOwnedPtr<VUdeVizov>& Query, const char* SQL);
    // The files row of an id opened in zFiles; false when there is none.
    bool OpenFileRow(int32_t FileId);
    static std::string Extension(const AnsiString& Name);
    void SettingsWrite(const char* Section, const char* Key, const AnsiString& Value);
    // Tells the user that another program keeps the database locked.
    void ReportLocked();
    // Whether the file at start-up is one the engine can read: false, with the message shown, for
    // a file that is not a database or is cut short. The file is only read.
    bool CheckDatabaseFile(const std::string& File);
    void ReportNotADatabase(const std::string& File);
    // The cards' queries refuse to save over an entry another program changed since it was read.
    void CheckChangesOnSave(VUdeVizov* Query, const char* Table);
    // Every post and delete waits out other programs' locks, and a number its failed save took
    // goes back.
    void BindPostRetry(VUdeVizov* Query);
    // A new transfer's row with its links and flags in one transaction (SaveTransfer).
    void BindTransferSave();
    void WriteTransferOpisi(int32_t TransferId, const std::vector<int32_t>& OpisIds);
    void TransferStep(const char* Step) {
        if (OnTransferStep) OnTransferStep(Step);
    }
    void PostFailed(db::TDataSet* DataSet, db::EDatabaseError& E, db::TDataAction& Action);
    // Hands the number the row drew for its save back when no other took one after it.
    void GiveNumberBack(db::TDataSet* DataSet);
    // Whether a current row of zOpisi stays writable for the user.
    void ApplyOpisiReadOnly();
    // Start-up: rows of "files" no entry uses go, and the copies the program made that no row
    // refers to; every other file in the folder stays.
    void RemoveUnusedFiles();
    int32_t InsertFileRow(const AnsiString& Name);
    // Notes a files row's id as given out by the program (the copies start-up may clear).
    void NoteIssuedId(int32_t Id);
    // Raises EEntryChanged (deleted) when the stored entry of Query's current row is gone; a row
    // being inserted is not stored yet.
    void CheckEntryStored(VUdeVizov* Query);
    // The table each card's query writes.
    std::map<db::TDataSet*, const char*> FTables;
    void FileStep(const char* Step) {
        if (OnFileStep) OnFileStep(Step);
    }

    std::unique_ptr<IAppServices> FOwnServices;
    IAppServices* FServices;
    TFilterList FDocFilter, FSourceFilter;
    std::map<db::TDataSet*, int32_t> FPendingFile;
    // A number a row drew for a save that has not succeeded yet.
    struct TDrawnNumber {
        int32_t Year, Journal, Kind, Number;
    };
    std::map<db::TDataSet*, TDrawnNumber> FDrawn;
    std::map<db::TDataSet*, int> FPostAttempts;
    // Queries whose delete found the entry deleted by another program already.
    std::set<db::TDataSet*> FGoneOnDelete;
    // The number drawn by NextNumber and where from, for the row being saved.
    int32_t FPassportYear = 0;  // the year of the passport current when another was added
    std::unique_ptr<db::TDataLink> FOpisiRule;
    // Held shared while the program runs, exclusive while start-up clears the files folder:
    // nothing is cleared while another program may have a card open.
    TFilesLock FFilesLock;
    int FPartCount = 0;
    // A source's deletion: started in zSources' BeforeDelete, committed in its AfterDelete, rolled
    // back in its OnDeleteError; DeleteSource drops it when anything else ends the delete.
    std::unique_ptr<TTransactionGuard> FDeleteTransaction;
    // A change's post: started in zChanges' BeforePost, committed in its AfterPost, rolled back in
    // its OnPostError; PostIfEditing drops it when anything else ends the post.
    std::unique_ptr<TTransactionGuard> FChangeTransaction;
    bool FChangeNumbered = false;  // and the change drew its own number in it
    // The inventories a new transfer being saved links, written right after its row.
    const std::vector<int32_t>* FTransferOpisi = nullptr;
    std::unique_ptr<TTransactionGuard> FTransferSave;  // from the row's INSERT to right after it
};

// Refuses a user name that holds a line break: the settings file keeps one name per line.
void CheckUserName(const AnsiString& Name);
// A column added to the schema after databases were made without it: start-up adds it to them.
struct TAddedColumn {
    const char* Table;
    const char* Column;
    const char* Declaration;
};
std::span<const TAddedColumn> AddedColumns();

// The engine's busy or locked error: another program held the file past the busy time-out.
bool IsLockError(const std::exception& E);
// What the engine's refusal E means for the user and what to do, in the program's words; empty for
// an error that is not such a refusal. Reading: E refused a read, so that nothing was left unsaved.
AnsiString RefusalText(const std::exception& E, bool Reading = false);
// Why a copy into the files folder failed and what to do, in the program's words.
AnsiString CopyFailedText(const std::error_code& Ec);

// The program's one data module.
extern TDBMod* DBMod;

// The year of a date value; an empty (null) date counts as the current year.
int32_t YearOfField(db::TField* Field);
// The program's folder in the temporary directory that the variable TEMP names (else the system's).
std::string TempVelmoratDir();
// "my_lower": the text lower-cased by the single-byte code page's rules.
AnsiString MyLower(const AnsiString& Text);

}  // namespace app
