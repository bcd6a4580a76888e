// Running numbers, the rules that run when journal rows are posted or deleted, and new rows.
#include <algorithm>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>

#include "app/common/AppAssert.h"
#include "app/common/FormBuild.h"
#include "app/data/DBModUnit.h"
#include "data/access/DBAccess_Error.h"
#include "data/access/DBAccess_Updater.h"
#include "framework/rtl/DateUtils.h"
#include "framework/rtl/Exceptions.h"
#include "framework/rtl/Ownership.h"
#include "data/components/Uni.h"
#include "data/sqlite/LiteClassesUni.h"

namespace app {

namespace {

constexpr int BusyRetries = 40;


int32_t IntOrZero(db::TField* Field) { return Field->IsNull() ? 0 : Field->AsInteger(); }

}  // namespace

int32_t YearOfField(db::TField* Field) {
    if (Field->IsNull()) return ThisYear ? ThisYear : rtl::YearOf(rtl::Now());
    return rtl::YearOf(Field->AsDateTime());
}

// ---------------------------------------------------------------------------------------------
// Running numbers

bool TDBMod::RetryAfter(const std::exception& E, int Attempt) {
    // A statement refused after the busy time-out changed nothing and is asked again: the engine
    // hands its lock to no queue, and under other programs' steady writing one wait can miss
    // every free moment.
    if (!IsLockError(E) || dynamic_cast<const EEngineRefusal*>(&E) || Attempt >= BusyRetries) return false;
    if (OnBusyRetry) OnBusyRetry(Attempt + 1);
    return true;
}

void TDBMod::OpenWaiting(VUdeVizov* Query) {
    if (!Query->Active()) ReadWaiting([&] { Query->Open(); });
}

namespace {

// The file's read lock for this connection, taken by the first step of a statement that reads it
// and kept until the statement is reset: other programs may write meanwhile, but none commits.
class TReadHold {
public:
    explicit TReadHold(sqlite::TSQLiteConnection* Conn) : FConn(Conn) {
        sqlite::TSQLite3API* api = FConn->API();
        FStmt = FConn->TakeStatement(Text);
        int rc = SQLITE_OK;
        if (!FStmt)
            rc = api->sqlite3_prepare_v2(api->SQLite, Text.data(), static_cast<int>(Text.size()), FStmt.Receive(),
                                         nullptr);
        if (rc == SQLITE_OK) rc = api->sqlite3_step(FStmt.get());
        // Raised as the engine's error, with the statement finalized on the way out.
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) FConn->Check(rc);
    }
    ~TReadHold() {
        if (FStmt) FConn->KeepStatement(AnsiString(Text), std::move(FStmt));
    }
    TReadHold(const TReadHold&) = delete;
    TReadHold& operator=(const TReadHold&) = delete;

private:
    // Its first row stands on the schema's table, which every database has.
    static constexpr std::string_view Text = "SELECT 1 FROM sqlite_master UNION ALL SELECT 1";
    sqlite::TSQLiteConnection* FConn;
    sqlite::TStatementOwner FStmt;
};

}  // namespace

void TDBMod::ReadWaiting(const std::function<void()>& Read, const std::function<bool()>& CanRetry) {
    auto* conn = dynamic_cast<sqlite::TSQLiteConnection*>(zServer->IConnection());
    // Inside a read already, or a transaction (which took its lock when it began), the file is
    // this connection's to read.
    const bool hold = FReads == 0 && conn && zServer->Connected() && !conn->EngineTransactionOpen();
    for (int attempt = 0;; ++attempt) {
        bool reading = false;
        try {
            std::optional<TReadHold> held;
            if (hold) held.emplace(conn);
            reading = true;
            ++FReads;
            rtl::TryFinally(Read, [&] { --FReads; });
            return;
        } catch (const daccess::EDAError& e) {
            if ((!reading || !CanRetry || CanRetry()) && RetryAfter(e, attempt)) continue;
            const AnsiString text = RefusalText(e, true);
            if (text.empty()) throw;
            // The code stays: callers tell a lock from other refusals by it.
            throw EEngineRefusal(e.ErrorCode(), text);
        }
    }
}

void TDBMod::WaitReadable() {
    if (FReads == 0) ReadWaiting([] {});
}

void TDBMod::RefreshWaiting(VUdeVizov* Query) {
    // A detail whose master moved while its own read was refused still holds the old master's
    // values: it reads for the row its master stands on now.
    if (Query->MasterSource()) Query->UpdateMasterValues();
    ReadWaiting([Query] {
        if (Query->Active())
            Query->Refresh();
        else
            Query->Open();
    });
}

void TDBMod::WithBusyRetry(const std::function<void()>& Statement) {
    for (int attempt = 0;; ++attempt) {
        try {
            Statement();
            return;
        } catch (const daccess::EDAError& e) {
            if (RetryAfter(e, attempt)) continue;
            const AnsiString text = RefusalText(e);
            if (text.empty()) throw;
            // The code stays: callers tell a lock from other refusals by it.
            throw EEngineRefusal(e.ErrorCode(), text);
        }
    }
}

int32_t TDBMod::NextNumber(uint8_t Journal, int32_t Kind) {
    // One statement raises the counter and returns the number it held, so that two programs on
    // one database never hand out the same number. The unique key makes a second counter row
    // impossible; a database without that key fails here instead of numbering everything 0.
    int32_t result = 0;
    WithBusyRetry([&] {
        rtl::TOwnedPtr<VUdeVizov> q = TaskQuery(
            "INSERT INTO numbers (year_of, journal, kind_id, next_num) VALUES (:year, :journal, :kind, 2) "
            "ON CONFLICT (year_of, journal, kind_id) DO UPDATE SET next_num = next_num + 1 "
            "RETURNING next_num - 1");
        q->Params()->Items(0)->SetAsInteger(FYear);
        q->Params()->Items(1)->SetAsInteger(Journal);
        q->Params()->Items(2)->SetAsInteger(Kind);
        q->Open();
        APP_ASSERT(!q->IsEmpty() && q->FieldCount() == 1, "the counter hands back the number it held");
        result = q->Fields()[0]->AsInteger();
        q->Close();
    });
    return result;
}

namespace {
AnsiString SaveLockedText() {
    return rtl::UTF8ToAnsi(
        u8"База данных занята другой программой, и запись не сохранена. Попробуйте сохранить ее еще раз.");
}

// The record check found no row under the key the query holds: another program deleted the entry.
// The library words it in its own terms; the program tells it in its own.
bool IsRowGone(const std::exception& E) {
    const auto* e = dynamic_cast<const db::EDatabaseError*>(&E);
    if (!e) return false;
    const AnsiString& text = e->Message();
    return text == rtl::Format(daccess::SRefreshFailedFound, {0}) ||
           text == rtl::Format(daccess::SUpdateFailedFound, {0});
}
}  // namespace

void TDBMod::GiveNumberBack(db::TDataSet* DataSet) {
    const auto drawn = FDrawn.find(DataSet);
    if (drawn == FDrawn.end()) return;
    const TDrawnNumber n = drawn->second;
    // Taken back only while it is the last one handed out: a number another program took after
    // it stays unique.
    bool givenBack = false;
    try {
        rtl::TOwnedPtr<VUdeVizov> q = TaskQuery(
            "UPDATE numbers SET next_num = next_num - 1 "
            "WHERE year_of = :year AND journal = :journal AND kind_id = :kind AND next_num = :next RETURNING id");
        q->Params()->Items(0)->SetAsInteger(n.Year);
        q->Params()->Items(1)->SetAsInteger(n.Journal);
        q->Params()->Items(2)->SetAsInteger(n.Kind);
        q->Params()->Items(3)->SetAsInteger(n.Number + 1);
        q->Open();
        givenBack = !q->IsEmpty();
        q->Close();
    } catch (const daccess::EDAError& e) {
        // Still locked: the row keeps its number, and closing the card tries again.
        if (IsLockError(e)) return;
        throw;
    }
    FDrawn.erase(drawn);
    // A number given back is drawn again on the next save; one not given back stays the row's.
    if (givenBack && IsEditing(DataSet)) DataSet->FieldByName("num")->Clear();
}

// Wraps Query's post events: a post that meets another program's lock is tried again (up to
// BusyRetries), a running number drawn for a failed or cancelled post is given back, and the
// query's own handlers still run, once. Call once per query, after its own handlers are set.
void TDBMod::BindPostRetry(VUdeVizov* Query) {
    db::TDataSetNotifyEvent before = Query->BeforePost, after = Query->AfterPost;
    Query->BeforePost = [this, before](db::TDataSet* d) {
        FPostAttempts[d] = 0;
        try {
            if (before) before(d);
        } catch (const daccess::EDAError& e) {
            GiveNumberBack(d);
            // The number itself waited as long as it may.
            if (IsLockError(e)) throw db::EDatabaseError(SaveLockedText());
            throw;
        } catch (...) {
            GiveNumberBack(d);
            throw;
        }
    };
    // A query's own error handler (a transaction to roll back) runs once the post has failed for
    // good, not before each retry.
    db::TDataSetErrorEvent failed = Query->OnPostError;
    Query->OnPostError = [this, failed](db::TDataSet* d, db::EDatabaseError& E, db::TDataAction& Action) {
        try {
            PostFailed(d, E, Action);
        } catch (...) {
            if (failed) failed(d, E, Action);
            throw;
        }
        if (Action != db::daRetry && failed) failed(d, E, Action);
    };
    Query->AfterPost = [this, after](db::TDataSet* d) {
        FDrawn.erase(d);
        FPostAttempts.erase(d);
        if (after) after(d);
    };
    // A delete waits out locks as a post does, and a refusal left is told in the program's words.
    // An entry another program deleted already is what the user asked for: the row leaves the
    // query without a statement, and the user is told.
    db::TDataSetErrorEvent deleteFailed = Query->OnDeleteError;
    Query->OnDeleteError = [this, Query, deleteFailed](db::TDataSet* d, db::EDatabaseError& E,
                                                       db::TDataAction& Action) {
        if (FGoneOnDelete.erase(d)) Query->SetLocalUpdate(false);
        if (IsRowGone(E)) {
            FGoneOnDelete.insert(d);
            Query->SetLocalUpdate(true);
            Action = db::daRetry;
            return;
        }
        if (RetryAfter(E, FPostAttempts[d]++)) {
            Action = db::daRetry;
            return;
        }
        FPostAttempts.erase(d);
        if (deleteFailed) deleteFailed(d, E, Action);
        const AnsiString text = RefusalText(E);
        if (!text.empty()) throw db::EDatabaseError(text);
    };
    Query->AfterDelete = [this, Query, afterDelete = Query->AfterDelete](db::TDataSet* d) {
        FPostAttempts.erase(d);
        const bool gone = FGoneOnDelete.erase(d) > 0;
        if (gone) Query->SetLocalUpdate(false);
        if (afterDelete) afterDelete(d);
        if (gone)
            FServices->MessageBox(rtl::UTF8ToAnsi(u8"Эту запись уже удалил другой пользователь."),
                                  rtl::UTF8ToAnsi(EntryDeletedCaption), TMsgIcon::Warning);
    };
    Query->BeforeCancel = [this](db::TDataSet* d) {
        try {
            GiveNumberBack(d);
        } catch (const rtl::Exception&) {
            // Closing a card is never stopped by the counter.
        }
        FDrawn.erase(d);
    };
}

void TDBMod::PostFailed(db::TDataSet* DataSet, db::EDatabaseError& E, db::TDataAction& Action) {
    // A new transfer's transaction ends with the try that failed: the next try opens its own, and
    // the number goes back outside it.
    if (DataSet == zTransfer.get()) FTransferSave.reset();
    if (RetryAfter(E, FPostAttempts[DataSet]++)) {
        Action = db::daRetry;
        return;
    }
    FPostAttempts.erase(DataSet);
    GiveNumberBack(DataSet);
    if (IsLockError(E)) throw db::EDatabaseError(SaveLockedText());
    // The values read for the card are no longer the stored ones: nothing is written over them.
    auto* query = dynamic_cast<VUdeVizov*>(DataSet);
    if (E.Message() == daccess::SRecordChanged)
        throw EEntryChanged(
            rtl::UTF8ToAnsi(
                u8"Запись изменил другой пользователь после того, как вы ее открыли, и ваши изменения не сохранены, "
                u8"чтобы не затереть его. Карточка показывает сохраненные сейчас данные; внесите изменения еще раз."),
            query, false);
    // Nothing is written back either: the entry stays deleted.
    if (IsRowGone(E))
        throw EEntryChanged(rtl::UTF8ToAnsi(u8"Запись удалил другой пользователь после того, как вы ее открыли, и "
                                            u8"ваши изменения не сохранены."),
                            query, true);
    const AnsiString text = RefusalText(E);
    if (!text.empty()) throw db::EDatabaseError(text);
}

void TDBMod::CheckChangesOnSave(VUdeVizov* Query, const char* Table) {
    // The columns the save writes are read again under its own lock and compared with the values
    // the card read: another program's change of any of them refuses the save. Only an edit that
    // changes something pays for the read.
    db::TDataSetNotifyEvent before = Query->BeforePost;
    const AnsiString table = Table;
    Query->BeforePost = [Query, before, table](db::TDataSet* d) {
        AnsiString columns;
        if (d->State() == db::dsEdit && d->Modified())
            for (db::TField* f : d->Fields()) {
                if (f->FieldKind() != db::fkData || f->IsBlob() || rtl::VarSameValue(f->Value(), f->OldValue()))
                    continue;
                if (!columns.empty()) columns += ", ";
                columns += "\"" + rtl::WideToAnsi(f->FieldName()) + "\"";
            }
        Query->SetLockMode(columns.empty() ? daccess::lmNone : daccess::lmOptimistic);
        if (!columns.empty()) Query->SetSQLLock("SELECT " + columns + " FROM " + table + " WHERE id = :Old_id");
        if (before) before(d);
    };
    // A delete the user confirmed deletes the entry they chose whatever another program changed in
    // it since: the check is the saves', whose values would overwrite the other's.
    db::TDataSetNotifyEvent beforeDelete = Query->BeforeDelete;
    Query->BeforeDelete = [Query, beforeDelete](db::TDataSet* d) {
        Query->SetLockMode(daccess::lmNone);
        if (beforeDelete) beforeDelete(d);
    };
}

bool TDBMod::ShowStored(VUdeVizov* Query) {
    if (IsEditing(Query)) Query->Cancel();
    return ReadStored(Query);
}

bool TDBMod::StoredStamp(sqlite::TLiteChangeStamp& Stamp) {
    auto* conn = dynamic_cast<sqlite::TSQLiteConnection*>(zServer->IConnection());
    if (!conn) return false;
    if (FLook && conn->LastChangeStamp(Stamp) && Stamp == *FLook) return true;
    if (!conn->ReadChangeStamp(Stamp)) return false;
    if (FLooks > 0) FLook = Stamp;
    return true;
}

bool TDBMod::ReadStored(VUdeVizov* Query) {
    if (!Query->Active() || Query->IsEmpty() || Query->State() != db::dsBrowse) return true;
    // A row read here before, with nothing written to the database since by this connection or
    // any other, is still what is stored: the card does not read it again. The query changes its
    // rows only by reading them or by writing them to the database, which moves the stamp.
    sqlite::TLiteChangeStamp stamp;
    std::vector<db::TField*> keyFields;
    rtl::Variant key;
    const bool keep = StoredStamp(stamp) && Query->GetKeyFieldsAndValues(keyFields, key) && !key.IsNull();
    TStoredRows& rows = FStoredRows[Query];
    const auto read = [&] {
        return std::any_of(rows.Keys.begin(), rows.Keys.end(),
                           [&](const rtl::Variant& k) { return rtl::VarSameValue(k, key); });
    };
    if (keep && rows.Stamp == stamp && read()) return true;
    try {
        ReadWaiting([&] { Query->RefreshRecord(); });
    } catch (const db::EDatabaseError& e) {
        if (!IsRowGone(e)) throw;
        ForgetRow(Query);
        return false;
    }
    // The stamp of before the read: a change committed meanwhile has the row read again next time.
    if (keep) {
        if (!(rows.Stamp == stamp) || rows.Keys.size() >= MaxStoredRowsKept) rows = {stamp, {}};
        rows.Keys.push_back(std::move(key));
    }
    return true;
}

namespace {

// The values of the master's fields a detail follows; Null for a query without a master row.
rtl::Variant MasterKey(VUdeVizov* Query) {
    std::vector<db::TField*> master, detail;
    Query->CollectDetailLinkFields(master, detail);
    if (master.empty() || !master[0]->DataSet()->Active() || master[0]->DataSet()->IsEmpty()) return {};
    std::vector<rtl::Variant> values;
    for (db::TField* f : master) values.push_back(f->Value());
    return rtl::VarArrayOf(std::move(values));
}

}  // namespace

void TDBMod::ReadStoredLists(std::initializer_list<VUdeVizov*> Queries) {
    for (VUdeVizov* q : Queries) {
        if (!q->Active() || q->State() != db::dsBrowse) continue;
        // A detail read whole for the master row it follows now, with nothing written to the
        // database since, lists what is stored.
        const auto read = FListReads.find(q);
        sqlite::TLiteChangeStamp stamp;
        if (read != FListReads.end() && read->second.Read && !read->second.Master.IsEmpty() &&
            rtl::VarSameValue(read->second.Master, MasterKey(q)) && StoredStamp(stamp) && stamp == *read->second.Read)
            continue;
        // A try the lock ended closed the list: the next opens it again.
        RefreshWaiting(q);
    }
}

void TDBMod::FollowListReads(VUdeVizov* Query) {
    // The stamp is the connection's last, taken without a look at the file: a commit the read
    // itself meets moves the stamp past it, and the list is read again next time.
    const auto before = [this, Query] {
        TListRead& r = FListReads[Query];
        r.Read.reset();
        sqlite::TLiteChangeStamp stamp;
        auto* conn = dynamic_cast<sqlite::TSQLiteConnection*>(zServer->IConnection());
        if (conn && conn->LastChangeStamp(stamp))
            r.Pending = stamp;
        else
            r.Pending.reset();
    };
    const auto after = [this, Query] {
        TListRead& r = FListReads[Query];
        r.Read = std::exchange(r.Pending, std::nullopt);
        r.Master = MasterKey(Query);
    };
    for (db::TDataSetNotifyEvent* e : {&Query->BeforeOpen, &Query->BeforeRefresh})
        *e = [before, chained = *e](db::TDataSet* d) {
            before();
            if (chained) chained(d);
        };
    for (db::TDataSetNotifyEvent* e : {&Query->AfterOpen, &Query->AfterRefresh})
        *e = [after, chained = *e](db::TDataSet* d) {
            after();
            if (chained) chained(d);
        };
}

void TDBMod::ForgetRow(VUdeVizov* Query) {
    if (IsEditing(Query)) Query->Cancel();
    if (!Query->Active() || Query->IsEmpty()) return;
    // The module's delete rules are for the user's own deletes: none runs for a row already gone.
    const db::TDataSetNotifyEvent before = std::exchange(Query->BeforeDelete, nullptr);
    const db::TDataSetNotifyEvent after = std::exchange(Query->AfterDelete, nullptr);
    const bool local = Query->LocalUpdate();
    Query->SetLocalUpdate(true);
    rtl::TryFinally([&] { Query->Delete(); },
                    [&] {
                        Query->SetLocalUpdate(local);
                        Query->BeforeDelete = before;
                        Query->AfterDelete = after;
                    });
}

void TDBMod::PostIfEditing(VUdeVizov* Query) {
    if (!IsEditing(Query)) return;
    try {
        Query->Post();
    } catch (...) {
        // An error that is not the database's skips the post-error event: the change's transaction
        // goes all the same.
        if (Query == zChanges.get()) EndChangeTransaction(false);
        throw;
    }
}

void TDBMod::SaveSourceCard() {
    PostIfEditing(zSources.get());
    PostIfEditing(zOrgs.get());
    PostIfEditing(zPassport.get());
}

// ---------------------------------------------------------------------------------------------
// Dataset rules

void TDBMod::NumberAndYear(db::TDataSet* DataSet, uint8_t Journal, const char* DateField) {
    APP_ASSERT(DataSet->State() == db::dsInsert || DataSet->State() == db::dsEdit,
               "a number and a year are given to a row being posted");
    DrawNumber(DataSet, Journal, "kind_id");
    if (DateField) DataSet->FieldByName("year_of")->SetAsInteger(YearOfField(DataSet->FieldByName(DateField)));
}

// Sets the rules of every journal query: numbers and years drawn on post, a source deleted with
// its documents in one transaction, passports and fund inventories given their year and source,
// users checked so that an administrator remains, and the lock retries of BindPostRetry. Needs
// the queries made; called once, by the constructor.
void TDBMod::BindRules() {
    zSources->BeforePost = [this](db::TDataSet* d) { DrawNumber(d, jSources, "sourcekind_id"); };
    zSources->AfterPost = [this](db::TDataSet* d) { SourceAfterPost(d); };
    zSources->BeforeDelete = [this](db::TDataSet* d) { SourceBeforeDelete(d); };
    zSources->AfterDelete = [this](db::TDataSet*) {
        const std::unique_ptr<TTransactionGuard> deletion = std::move(FDeleteTransaction);
        if (!deletion) return;
        try {
            deletion->Commit();
        } catch (...) {
            // Rolled back as the guard goes: the source is still in the file, and the journal
            // shows it again.
            deletion->Rollback();
            zSources->Close();
            OpenWaiting(zSources.get());
            throw;
        }
    };
    // Runs once the delete has failed for good (not before each try of the source's own row).
    zSources->OnDeleteError = [this](db::TDataSet*, db::EDatabaseError&, db::TDataAction&) {
        FDeleteTransaction.reset();
    };
    zOpisi->BeforePost = [this](db::TDataSet* d) { NumberAndYear(d, jOpisi, "reg_date"); };
    zOpisi->AfterScroll = [this](db::TDataSet* d) { OpisiAfterScroll(d); };
    zTransfer->BeforePost = [this](db::TDataSet* d) {
        NumberAndYear(d, jTransfer, "receipt_date");
        if (d->FieldByName("units_count")->IsNull()) d->FieldByName("units_count")->SetAsInteger(0);
    };
    zLosses->BeforePost = [this](db::TDataSet* d) { NumberAndYear(d, jLosses, "reg_date"); };
    zEvents->BeforePost = [this](db::TDataSet* d) { NumberAndYear(d, jEvents, "date_held"); };
    BindChangeRules();
    zNomenclature->BeforePost = [this](db::TDataSet* d) { NumberAndYear(d, jNomenclature, "reg_date"); };
    zDocsApp->BeforePost = [this](db::TDataSet* d) { NumberAndYear(d, jDocsApproval, "reg_date"); };
    zOther->BeforePost = [this](db::TDataSet* d) { NumberAndYear(d, jDocsOther, "reg_date"); };
    for (VUdeVizov* q : {zOpisi.get(), zEvents.get(), zLosses.get(), zDocsApp.get(), zOther.get()}) {
        q->BeforeDelete = [this](db::TDataSet* d) { EntryBeforeDelete(d); };
        q->AfterDelete = [this](db::TDataSet* d) { EntryAfterDelete(d); };
    }
    // A passport added while the card shows another year's passport is of that year, not of the
    // program's: the year the card chose holds beside the year filter.
    zPassport->BeforeInsert = [this](db::TDataSet* d) {
        FPassportYear = d->IsEmpty() || d->Fields()[1]->IsNull() ? 0 : d->Fields()[1]->AsInteger();
    };
    zPassport->OnNewRecord = [this](db::TDataSet* d) {
        d->Fields()[1]->SetAsInteger(FYear > 0 ? FYear : FPassportYear > 0 ? FPassportYear : ThisYear);
    };
    zOpisFond->OnNewRecord = [this](db::TDataSet* d) { d->Fields()[1]->SetAsInteger(FSource); };
    zUsers->BeforePost = [this](db::TDataSet* d) {
        CheckUserName(d->Fields()[1]->AsString());
        KeepAnAdministrator(d, false);
    };
    zUsers->BeforeDelete = [this](db::TDataSet* d) { KeepAnAdministrator(d, true); };
    const std::pair<VUdeVizov*, const char*> cardTables[] = {{zSources.get(), "sources"},
                                                             {zOpisi.get(), "opisi"},
                                                             {zTransfer.get(), "transfer"},
                                                             {zLosses.get(), "losses"},
                                                             {zEvents.get(), "events"},
                                                             {zChanges.get(), "changes"},
                                                             {zNomenclature.get(), "nomenclature"},
                                                             {zDocsApp.get(), "docs_approval"},
                                                             {zOther.get(), "docs_other"},
                                                             {zOrgs.get(), "organisations"},
                                                             {zPassport.get(), "passport"},
                                                             {zDocs.get(), "documents"},
                                                             {zRenames.get(), "renames"},
                                                             {zOpisFond.get(), "opisi_fond"}};
    for (const auto& [q, table] : cardTables) {
        CheckChangesOnSave(q, table);
        FTables[q] = table;
    }
    BindTransferSave();
    for (VUdeVizov* q : {zSources.get(), zOpisi.get(), zTransfer.get(), zLosses.get(), zEvents.get(), zChanges.get(),
                         zNomenclature.get(), zDocsApp.get(), zOther.get(), zOrgs.get(), zPassport.get(), zDocs.get(),
                         zRenames.get(), zOpisFond.get(), zUsers.get(), zDocKind.get(), zEPMK.get(), zFiles.get()})
        BindPostRetry(q);
}

// Only an active administrator reaches the users dialog and a disabled user cannot log in: with
// the last one gone, disabled or demoted nobody could ever manage the users again.
void TDBMod::KeepAnAdministrator(db::TDataSet* DataSet, bool Deleting) {
    if (DataSet->State() == db::dsInsert) return;
    db::TField* id = DataSet->FieldByName("user_id");
    if (id->IsNull()) return;
    if (!Deleting && IntOrZero(DataSet->FieldByName("access")) == alAdministrator &&
        IntOrZero(DataSet->FieldByName("active")) == 1)
        return;
    // The stored rows decide: another program may have changed them since this list was read.
    rtl::TOwnedPtr<VUdeVizov> q = TaskQuery("SELECT user_id FROM v_user WHERE access = 3 AND active = 1");
    OpenWaiting(q.get());
    bool self = false;
    int others = 0;
    for (q->First(); !q->Eof(); q->Next()) {
        if (q->Fields()[0]->AsInteger() == id->AsInteger())
            self = true;
        else
            ++others;
    }
    if (!self || others > 0) return;
    FServices->MessageBox(
        rtl::UTF8ToAnsi(Deleting ? u8"Нельзя удалить последнего действующего администратора: без него никто не "
                                   u8"сможет управлять пользователями."
                                 : u8"Нельзя отключить последнего действующего администратора или понизить его "
                                   u8"уровень доступа: без него никто не сможет управлять пользователями."),
        rtl::UTF8ToAnsi(u8"Пользователи"), TMsgIcon::Warning);
    rtl::Abort();
}

void TDBMod::DrawNumber(db::TDataSet* DataSet, uint8_t Journal, const char* KindField) {
    db::TField* num = DataSet->FieldByName("num");
    if (!num->IsNull()) return;
    const int32_t kind = IntOrZero(DataSet->FieldByName(KindField));
    num->SetAsInteger(NextNumber(Journal, kind));
    FDrawn[DataSet] = TDrawnNumber{FYear, Journal, kind, num->AsInteger()};
}

void TDBMod::SourceAfterPost(db::TDataSet* DataSet) {
    if (FSource == 0) SetSource(DataSet->Fields()[0]->AsInteger());
    ReadStoredLists({zLSources.get()});
}

void TDBMod::SourceBeforeDelete(db::TDataSet* DataSet) {
    // Left on purpose, as the rules of deletion say: the organisation's own row (organisations)
    // and the fund's inventories (opisi_fond) stay in the file.
    static const char* const Tables[] = {"opisi",      "passport",      "transfer", "losses",  "events",
                                         "docs_other", "docs_approval", "renames",  "changes", "nomenclature"};
    const int32_t id = DataSet->Fields()[0]->AsInteger();
    // The documents and the source go together or not at all: the transaction is committed after
    // the source's own row is deleted, and rolled back when anything before fails.
    FDeleteTransaction.reset();
    auto deletion = std::make_unique<TTransactionGuard>(*this);
    int step = 0;
    for (const char* table : Tables) {
        if (OnDeleteSourceStep) OnDeleteSourceStep(step++);
        WithBusyRetry([&] {
            zServer->ExecSQL(AnsiString("DELETE FROM ") + table + " WHERE source_id = :ID", {rtl::Variant(id)});
        });
    }
    FDeleteTransaction = std::move(deletion);
}

void TDBMod::DeleteSource() {
    // Whatever ends the delete between its events (an error that is not the database's skips the
    // delete-error event), no transaction of it stays open for later writes to join.
    try {
        zSources->Delete();
    } catch (...) {
        FDeleteTransaction.reset();
        throw;
    }
    FDeleteTransaction.reset();
}

void TDBMod::OpisiAfterScroll(db::TDataSet*) { ApplyOpisiReadOnly(); }

void TDBMod::ApplyOpisiReadOnly() {
    // The row being added or edited keeps its state until it is posted or cancelled.
    if (IsEditing(zOpisi.get())) return;
    db::TField* result = zOpisi->Active() ? zOpisi->FindField("result_id") : nullptr;
    const bool approved = result && !zOpisi->IsEmpty() && IntOrZero(result) == 1;
    zOpisi->SetReadOnly(approved && CurrentUser.Access == alCurator);
}

namespace {
// Follows every change of zOpisi's current row: a scroll, and what fires no scroll event (a
// cancelled insert, an open, a post, a refresh).
class TCurrentRowLink : public db::TDataLink {
public:
    explicit TCurrentRowLink(std::function<void()> Changed) : FChanged(std::move(Changed)) {}

protected:
    void ActiveChanged() override { FChanged(); }
    void DataSetChanged() override { FChanged(); }
    void DataSetScrolled(int) override { FChanged(); }
    void EditingChanged() override { FChanged(); }

private:
    std::function<void()> FChanged;
};
}  // namespace

void TDBMod::FollowOpisiRows() {
    FOpisiRule = std::make_unique<TCurrentRowLink>([this] { ApplyOpisiReadOnly(); });
    FOpisiRule->SetDataSource(srcOpisi.get());
}

// ---------------------------------------------------------------------------------------------
// New rows

namespace {
void SetIfPositive(db::TDataSet* DataSet, const char* Field, int32_t Value) {
    if (Value > 0) DataSet->FieldByName(Field)->SetAsInteger(Value);
}
}  // namespace

void TDBMod::NewSource(int32_t Kind) {
    zSources->Append();
    zSources->Fields()[1]->SetAsInteger(Kind > 0 ? Kind : 1);
    zSources->Fields()[3]->SetAsString("");
    if (Kind == 3) {
        zSources->FieldByName("ownership")->SetAsInteger(4);
        zSources->FieldByName("form_recieve")->SetAsInteger(2);
    }
    if (CurrentUser.Access == alCurator) zSources->FieldByName("curator_id")->SetAsInteger(CurrentUser.Id);
}

void TDBMod::NewOpis(int32_t /*KindCode*/, int32_t SourceId) {
    zOpisi->SetReadOnly(false);
    zOpisi->Append();
    zOpisi->FieldByName("reg_date")->SetAsDateTime(TodayDate);
    zOpisi->FieldByName("kind_id")->SetAsInteger(FKind);
    SetIfPositive(zOpisi.get(), "source_id", SourceId);
}

void TDBMod::NewTransfer(int32_t SourceId, bool Described) {
    zTransfer->Append();
    zTransfer->FieldByName("receipt_date")->SetAsDateTime(TodayDate);
    zTransfer->FieldByName("kind_id")->SetAsInteger(FKind);
    zTransfer->FieldByName("source_id")->SetAsInteger(SourceId);
    zTransfer->FieldByName("is_described")->SetAsInteger(Described ? 1 : 0);
}

void TDBMod::NewLoss(int32_t SourceId) {
    zLosses->Append();
    zLosses->FieldByName("reg_date")->SetAsDateTime(TodayDate);
    zLosses->FieldByName("kind_id")->SetAsInteger(0);
    SetIfPositive(zLosses.get(), "source_id", SourceId);
}

void TDBMod::NewEvent(int32_t SourceId) {
    zEvents->Append();
    zEvents->FieldByName("curator_id")->SetAsInteger(CurrentUser.Id);
    zEvents->FieldByName("kind_id")->SetAsInteger(FKind);
    SetIfPositive(zEvents.get(), "source_id", SourceId);
}

void TDBMod::NewNomenclature(int32_t SourceId) {
    zNomenclature->Append();
    zNomenclature->FieldByName("reg_date")->SetAsDateTime(TodayDate);
    SetIfPositive(zNomenclature.get(), "source_id", SourceId);
}

void TDBMod::NewChange(int32_t Decision, int32_t SourceId) {
    OpenWaiting(zChanges.get());
    zChanges->Append();
    zChanges->FieldByName("epmk_date")->SetAsDateTime(TodayDate);
    SetIfPositive(zChanges.get(), "decision", Decision);
    SetIfPositive(zChanges.get(), "source_id", SourceId);
}

void TDBMod::NewDocApproval(int32_t SourceId) {
    zDocsApp->Append();
    zDocsApp->FieldByName("reg_date")->SetAsDateTime(TodayDate);
    zDocsApp->FieldByName("kind_id")->SetAsInteger(FKind);
    SetIfPositive(zDocsApp.get(), "source_id", SourceId);
}

void TDBMod::NewDocOther(int32_t SourceId) {
    zOther->Append();
    zOther->FieldByName("reg_date")->SetAsDateTime(TodayDate);
    zOther->FieldByName("kind_id")->SetAsInteger(FKind);
    SetIfPositive(zOther.get(), "source_id", SourceId);
}

void TDBMod::NewPassport(int32_t Year, bool Copy) {
    const int count = zPassport->FieldCount();
    std::vector<rtl::Variant> values;
    if (Copy && !zPassport->IsEmpty())
        for (int i = 1; i < count - 1; ++i) values.push_back(zPassport->Fields()[i]->Value());
    zPassport->Append();
    if (!values.empty()) {
        for (int i = 1; i < count - 1; ++i) zPassport->Fields()[i]->SetValue(values[i - 1]);
    } else {
        for (int i = 12; i <= 15 && i < count; ++i) zPassport->Fields()[i]->SetAsInteger(0);
    }
    zPassport->Fields()[1]->SetAsInteger(Year);
}

void TDBMod::NewUser() {
    zUsers->Append();
    zUsers->Fields()[1]->SetAsString(rtl::UTF8ToAnsi(u8"Новый пользователь"));
    zUsers->Fields()[3]->SetAsInteger(1);
    zUsers->Fields()[4]->SetAsInteger(1);
}

// ---------------------------------------------------------------------------------------------
// Lists and texts

void TDBMod::LinkOpisToTransfer(int32_t OpisId, int32_t TransferId) {
    zServer->ExecSQL("INSERT INTO opis_transfered (opis_id, transfer_id) VALUES (:O, :T)",
                     {rtl::Variant(OpisId), rtl::Variant(TransferId)});
}

void TDBMod::SaveTransferOpisi(int32_t TransferId, const std::vector<int32_t>& OpisIds) {
    if (OpisIds.empty()) return;
    TTransactionGuard guard(*this);
    WriteTransferOpisi(TransferId, OpisIds);
    guard.Commit();
}

void TDBMod::WriteTransferOpisi(int32_t TransferId, const std::vector<int32_t>& OpisIds) {
    for (int32_t id : OpisIds) {
        WithBusyRetry([&] { LinkOpisToTransfer(id, TransferId); });
        TransferStep("link");
        WithBusyRetry([&] { zServer->ExecSQL("UPDATE opisi SET transfered = 1 WHERE id = :O", {rtl::Variant(id)}); });
        TransferStep("flag");
    }
}

void TDBMod::BindTransferSave() {
    // A new transfer's row, its links and its inventories' flags are one transaction, opened just
    // before each try of the row's INSERT and committed right after it, inside the post: a failure
    // anywhere fails the post, and the row stays in insert state for the next save.
    zTransfer->BeforeUpdateExecute = [this](daccess::TCustomDADataSet*, uint16_t Types, daccess::TDAParams*) {
        if (!FTransferOpisi || !(Types & daccess::StatementTypeBit(daccess::stInsert))) return;
        FTransferSave.reset();  // a try that failed before its row was written
        // Tried once: the post's own retries wait out a lock.
        FTransferSave = std::make_unique<TTransactionGuard>(*this, false);
    };
    zTransfer->AfterUpdateExecute = [this](daccess::TCustomDADataSet*, uint16_t Types, daccess::TDAParams*) {
        if (!FTransferSave || !(Types & daccess::StatementTypeBit(daccess::stInsert))) return;
        const std::unique_ptr<TTransactionGuard> save = std::move(FTransferSave);
        TransferStep("row");
        rtl::TOwnedPtr<VUdeVizov> q = TaskQuery("SELECT last_insert_rowid()");
        WithBusyRetry([&] { q->Open(); });
        const int32_t id = q->Fields()[0]->AsInteger();
        q->Close();
        WriteTransferOpisi(id, *FTransferOpisi);
        TransferStep("commit");
        save->Commit();
        TransferStep("committed");
    };
}

void TDBMod::SaveTransfer(const std::vector<int32_t>& OpisIds) {
    VUdeVizov* q = zTransfer.get();
    if (!IsEditing(q)) return;
    const bool links = q->State() == db::dsInsert && !OpisIds.empty();
    FTransferOpisi = links ? &OpisIds : nullptr;
    try {
        q->Post();
    } catch (...) {
        FTransferOpisi = nullptr;
        FTransferSave.reset();
        throw;
    }
    FTransferOpisi = nullptr;
    FTransferSave.reset();
}

void TDBMod::DeleteTransfer() {
    if (!zTransfer->Active() || zTransfer->IsEmpty()) return;
    const rtl::Variant id(zTransfer->FieldByName("id")->AsInteger());
    TTransactionGuard guard(*this);
    WithBusyRetry([&] {
        zServer->ExecSQL(
            "UPDATE opisi SET transfered = 0 WHERE id IN (SELECT opis_id FROM opis_transfered WHERE transfer_id = :T) "
            "AND id NOT IN (SELECT opis_id FROM opis_transfered WHERE transfer_id <> :O)",
            {id, id});
        zServer->ExecSQL("DELETE FROM opis_transfered WHERE transfer_id = :T", {id});
    });
    zTransfer->Delete();
    guard.Commit();
}

void TDBMod::GetTransferOpisIds(AnsiString& Ids) {
    Ids.clear();
    rtl::TOwnedPtr<VUdeVizov> q = TaskQuery("SELECT * FROM opis_transfered WHERE transfer_id = :T");
    q->Params()->Items(0)->SetAsInteger(zTransfer->FieldByName("id")->AsInteger());
    ReadWaiting([&] { q->Open(); });
    for (q->First(); !q->Eof(); q->Next()) {
        if (!Ids.empty()) Ids += ", ";
        Ids += std::to_string(q->Fields()[1]->AsInteger());
    }
}

void TDBMod::GetRubricText(AnsiString& Text) {
    Text.clear();
    db::TField* rubric = zSources->FieldByName("rubric_id");
    // No rubric is no rubric, not a broken condition.
    if (rubric->IsNull()) return;
    const int32_t id = rubric->AsInteger();
    auto* conn = dynamic_cast<sqlite::TSQLiteConnection*>(zServer->IConnection());
    APP_ASSERT(conn, "the rubric is read on the open SQLite connection");
    sqlite::TSQLite3API* api = conn->API();
    // Read after the card's own queries, the data version stands for the database the card shows
    // without a read of its own: another program's rename moves it, and so does a commit of this
    // connection; the connection's change count also catches its writes not yet committed.
    uint32_t version = 0;
    const bool versioned = conn->DataVersion(version);
    const int64_t changes = conn->TotalChanges();
    if (versioned && changes >= 0 && FRubric.Known && FRubric.Handle == api->SQLite && FRubric.Id == id &&
        FRubric.DataVersion == version && FRubric.OwnChanges == changes) {
        Text = FRubric.Text;
        return;
    }
    FRubric.Known = false;
    static constexpr std::string_view sql = "SELECT code, branch_name FROM branches WHERE id = ?";
    ReadWaiting([&] {
        sqlite::TStatementOwner stmt = conn->TakeStatement(sql);
        if (!stmt)
            conn->Check(api->sqlite3_prepare_v2(api->SQLite, sql.data(), static_cast<int>(sql.size()), stmt.Receive(),
                                                nullptr));
        api->sqlite3_bind_int(stmt.get(), 1, id);
        const int rc = api->sqlite3_step(stmt.get());
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) conn->Check(rc);
        if (rc == SQLITE_ROW) {
            const auto column = [&](int Col) {
                const auto* s = reinterpret_cast<const char*>(api->sqlite3_column_text(stmt.get(), Col));
                return s ? conn->DecodeString(s, static_cast<size_t>(api->sqlite3_column_bytes(stmt.get(), Col)))
                         : AnsiString();
            };
            Text = column(0) + ". " + column(1);
        }
        conn->KeepStatement(AnsiString(sql), std::move(stmt));
    });
    // The version and count of before the read: a change committed in between is read again next time.
    // Nothing read inside an open transaction is kept: a rollback moves neither of them back.
    if (versioned && changes >= 0 && !conn->EngineTransactionOpen())
        FRubric = {true, api->SQLite, id, version, changes, Text};
}

void TDBMod::LoadNameList(int TableIndex, const AnsiString& Condition, std::vector<AnsiString>& Names,
                          std::vector<int32_t>& Ids) {
    // An index past the table list would read outside it.
    if (TableIndex < 0 || TableIndex >= static_cast<int>(std::size(NameListTables)))
        throw rtl::EListError(rtl::Format("List index out of bounds (%d)", {TableIndex}));
    const AnsiString t = NameListTables[TableIndex];
    AnsiString sql = "SELECT user_id, " + t + "_name FROM v_" + t;
    if (!Condition.empty()) sql += " WHERE " + Condition;
    rtl::TOwnedPtr<VUdeVizov> q = TaskQuery(sql);
    OpenWaiting(q.get());
    for (q->First(); !q->Eof(); q->Next()) {
        Names.push_back(q->Fields()[1]->AsString());
        Ids.push_back(q->Fields()[0]->AsInteger());
    }
}

void TDBMod::LoadDocKinds(std::vector<AnsiString>& Names, std::vector<int32_t>& Ids) {
    OpenWaiting(zDocKind.get());
    for (zDocKind->First(); !zDocKind->Eof(); zDocKind->Next()) {
        Ids.push_back(zDocKind->Fields()[0]->AsInteger());
        Names.push_back(zDocKind->Fields()[1]->AsString());
    }
}

// ---------------------------------------------------------------------------------------------
// Login

void CheckUserName(const AnsiString& Name) {
    if (Name.find_first_of("\r\n") != AnsiString::npos)
        throw db::EDatabaseError(rtl::UTF8ToAnsi(
            u8"Имя пользователя не может содержать перевод строки. Исправьте имя в списке пользователей."));
}

bool TDBMod::CheckLogin(const AnsiString& Name, const AnsiString& Password) {
    CheckUserName(Name);
    // The database compares the names, by the users table's own rule for its text. A name written
    // by another tool with characters outside the program's code page reaches the dialog with
    // those shown as '?', and that is what the user picks: such a name also matches its shown
    // form. The stored text is read as its UTF-8 bytes, in hex, past the program's code page.
    // The password is compared by the engine, byte for byte whatever the table declares: read
    // through the code page, a stored character it lacks would come back as '?' and match one.
    rtl::TOwnedPtr<VUdeVizov> q = TaskQuery(
        "SELECT user_id, user_name, CAST(coalesce(password, '') AS TEXT) = coalesce(:password, '') COLLATE "
        "BINARY, access, active, hex(CAST(user_name AS BLOB)), user_name = :name FROM v_user "
        "WHERE user_name IS NOT NULL");
    q->ParamByName("name")->SetAsString(Name);
    q->ParamByName("password")->SetAsString(Password);
    OpenWaiting(q.get());
    TUser user;
    bool password = false;
    int active = 0, found = 0;
    for (q->First(); !q->Eof(); q->Next()) {
        bool same = IntOrZero(q->Fields()[6]) == 1;
        if (!same) {
            rtl::TBytes bytes;
            rtl::HexToBytes(q->Fields()[5]->AsString(), bytes);
            const std::string stored(bytes.begin(), bytes.end());
            const bool shownOtherwise = rtl::AnsiToUTF8(rtl::UTF8ToAnsi(stored)) != stored;
            same = shownOtherwise && q->Fields()[1]->AsString() == Name;
        }
        if (!same) continue;
        // Two rows of one name refuse it whatever the password.
        if (++found > 1) return false;
        user.Id = q->Fields()[0]->AsInteger();
        user.Name = q->Fields()[1]->AsString();
        user.Access = static_cast<uint16_t>(IntOrZero(q->Fields()[3]));
        password = IntOrZero(q->Fields()[2]) == 1;
        active = IntOrZero(q->Fields()[4]);
    }
    // A disabled user is refused like a wrong password.
    if (found != 1 || !password || active != 1) return false;
    CurrentUser = user;
    return true;
}

}  // namespace app
