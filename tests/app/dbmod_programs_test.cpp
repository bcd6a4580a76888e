// Several programs on one database file, each a process the test starts: a write lock held past
// the busy time-out, an idle program beside a busy one, three programs numbering and posting at
// once, and start-up beside a writer. Processes talk through pipes; a program that hangs is ended
// by its own alarm, so no test waits for ever.
#include <signal.h>

#include <optional>
#include <set>

#include "tests/support/busy_wait_counter.h"
#include "dbmod_fixture.h"
#include "lock_holder.h"
#include "numbering_writer.h"
#include "tests/support/programs.h"

namespace apptest {
namespace {

// The file's changes are not flushed to the disk: the locks are the same, the tests many times
// quicker.
void WithoutFlushes(TDBMod& Module) { Module.zServer->ExecSQL("PRAGMA synchronous = OFF"); }

struct ProgramsTest : DBModFixture {
    void SetUp() override {
        TBusyWaitCounter::Install();
        DBModFixture::SetUp();
        // Each program opens the file afresh in its own process: the test's own program is closed
        // before one starts, and opened again when it runs beside them.
        Mod.reset();
    }
};

// Another program holds the write lock past the busy time-out: our post waits as a number does
// and goes through once the lock is let go; held for good, the post fails with words of the
// program, the row stays in edit with its changes, and the number it drew is given back.
TEST_F(ProgramsTest, APostWaitsOutAnotherProgramsLockAndFailsInWordsWhenItCannot) {
    Raw(u8"INSERT INTO sources (id, sourcekind_id, num, source_name) VALUES (1, 1, 1, 'Архив')");
    std::optional<TLockHolder> holder(TLockHolder::Write);
    ASSERT_TRUE(holder->Held());
    Start();
    Mod->zSources->Open();
    ASSERT_TRUE(Mod->zSources->Active());
    Mod->zSources->Edit();
    Mod->zSources->FieldByName("source_name")->SetAsString(A(u8"Сохранится"));
    int retries = 0;
    Mod->OnBusyRetry = [&](int) {
        if (++retries == 2) {
            EXPECT_TRUE(holder->Release());
        }
    };
    Mod->zSources->Post();
    EXPECT_EQ(retries, 2);
    EXPECT_EQ(One("SELECT source_name FROM sources WHERE id = 1"), U(u8"Сохранится"));

    // Held past every retry: the post fails in the program's words, and the card keeps its edits.
    holder.emplace(TLockHolder::Write);
    ASSERT_TRUE(holder->Held());
    Mod->OnBusyRetry = nullptr;
    Mod->zSources->Edit();
    Mod->zSources->FieldByName("source_name")->SetAsString(A(u8"Не потеряется"));
    EXPECT_EQ(rtl::AnsiToUTF8(MessageOf([&] { Mod->zSources->Post(); })),
              U(u8"База данных занята другой программой, и запись не сохранена. Попробуйте сохранить ее еще раз."));
    EXPECT_EQ(Mod->zSources->State(), db::dsEdit);
    EXPECT_EQ(Mod->zSources->FieldByName("source_name")->AsString(), A(u8"Не потеряется"));
    ASSERT_TRUE(holder->Release());
    Mod->zSources->Post();
    EXPECT_EQ(One("SELECT source_name FROM sources WHERE id = 1"), U(u8"Не потеряется"));

    // The numbers taken afterwards are in the file when the program closes, so a restart goes
    // on from them instead of handing any out again.
    std::vector<int32_t> numbers;
    for (int i = 0; i < 5; ++i) numbers.push_back(Mod->NextNumber(jOpisi, 1));
    EXPECT_EQ(numbers, (std::vector<int32_t>{1, 2, 3, 4, 5}));
    Mod.reset();
    EXPECT_EQ(One("SELECT next_num FROM numbers WHERE journal = 2 AND kind_id = 1"), "6");
    EXPECT_EQ(One("PRAGMA integrity_check"), "ok");
    Start();
    EXPECT_EQ(Mod->NextNumber(jOpisi, 1), 6);
}

// Another program reads past the busy time-out while a source is deleted: the commit is refused,
// the source and its documents stay, and no transaction is left open for later writes to join.
TEST_F(ProgramsTest, ARefusedDeletionLeavesTheSourceAndLaterWritesCommitted) {
    Raw("INSERT INTO sources (id, sourcekind_id, source_name) VALUES (1, 1, 'a');"
        "INSERT INTO opisi (source_id) VALUES (1); INSERT INTO events (source_id) VALUES (1);");
    Start();
    Mod->zSources->Open();
    TLockHolder reader(TLockHolder::Read);
    ASSERT_TRUE(reader.Held());
    EXPECT_NE(MessageOf([&] { Mod->zSources->Delete(); }), "");
    EXPECT_FALSE(Mod->zServer->InTransaction());
    EXPECT_EQ(Mod->zSources->RecordCount(), 1);
    ASSERT_TRUE(reader.Release());
    EXPECT_EQ(Mod->NextNumber(jEvents, 1), 1);
    // Seen by another program while ours is still open: committed on its own.
    EXPECT_EQ(One("SELECT next_num FROM numbers WHERE journal = 5"), "2");
    EXPECT_EQ(One("SELECT (SELECT count(*) FROM sources) || (SELECT count(*) FROM opisi) || "
                  "(SELECT count(*) FROM events)"),
              "111");
}

// A program left idle after start-up, with more sources than one fetch block, holds no read lock:
// the other program's numbers never wait for it.
TEST_F(ProgramsTest, AnIdleProgramLetsAnotherNumberWithoutWaiting) {
    std::string sources = "INSERT INTO sources (sourcekind_id, num, source_name) VALUES (1, 1, 'Источник 1')";
    for (int i = 2; i <= 100; ++i) sources += ", (1, " + std::to_string(i) + ", 'Источник " + std::to_string(i) + "')";
    Raw(sources);
    TPipe up, quit;
    TProgram idle([&] {
        up.CloseRead();
        quit.CloseWrite();
        TDBMod m(&Services);
        m.DataModuleCreate();
        m.zSources->Open();
        m.OpenSourceNames();
        WithoutFlushes(m);
        const bool open =
            m.zLSources->Active() && m.zLSources->RecordCount() == 100 && m.zSources->RecordCount() == 100;
        up.Put(open ? 1 : 0);
        int32_t any;
        quit.Get(any);  // idle until the test ends it
        return open;
    });
    up.CloseWrite();
    quit.CloseRead();
    int32_t open = 0;
    ASSERT_TRUE(up.Get(open) && open == 1);

    Start();
    WithoutFlushes(*Mod);
    TBusyWaitCounter::Reset();
    std::vector<int32_t> numbers;
    for (int i = 0; i < 100; ++i) numbers.push_back(Mod->NextNumber(jTransfer, 1));
    EXPECT_EQ(TBusyWaitCounter::Waits(), 0);
    EXPECT_EQ(numbers.front(), 1);
    EXPECT_EQ(numbers.back(), 100);
    quit.CloseWrite();
    EXPECT_TRUE(idle.Wait());
}

// Three programs take numbers and post inventories at once: the numbers handed out are distinct
// and run from 1 without a gap, and a post is in the file exactly when it was reported done.
TEST_F(ProgramsTest, ThreeProgramsNumberAndPostAtOnce) {
    constexpr int Programs = 3, Numbers = 200, Posts = 100;
    TPipe ready, go, numbers, posts;
    std::vector<std::unique_ptr<TProgram>> programs;
    for (int p = 0; p < Programs; ++p) {
        programs.push_back(std::make_unique<TProgram>([&, p] {
            ready.CloseRead();
            go.CloseWrite();
            numbers.CloseRead();
            posts.CloseRead();
            TDBMod m(&Services);
            m.DataModuleCreate();
            WithoutFlushes(m);
            m.zOpisi->Open();
            int32_t any;
            if (!ready.Put(1) || go.Get(any)) return false;  // all start together when go closes
            for (int i = 0; i < Numbers; ++i) {
                try {
                    numbers.Put(m.NextNumber(jTransfer, 1));
                } catch (const rtl::Exception&) {
                    numbers.Put(0);  // refused: no number handed out
                }
                if (i % 2) continue;
                const int32_t tag = p * 1000 + i / 2;
                m.NewOpis(1, 0);
                m.zOpisi->FieldByName("units_count")->SetAsInteger(tag);
                try {
                    m.zOpisi->Post();
                    posts.Put(tag);
                } catch (const rtl::Exception&) {
                    m.zOpisi->Cancel();
                    posts.Put(-tag - 1);
                }
            }
            return true;
        }));
    }
    for (TPipe* pipe : {&ready, &numbers, &posts}) pipe->CloseWrite();
    go.CloseRead();
    int32_t one = 0;
    for (int p = 0; p < Programs; ++p) ASSERT_TRUE(ready.Get(one));
    go.CloseWrite();

    std::vector<int32_t> handed;
    int refused = 0;
    for (int32_t n; numbers.Get(n);) {
        if (n > 0)
            handed.push_back(n);
        else
            ++refused;
    }
    std::set<int32_t> done, failed;
    for (int32_t t; posts.Get(t);) (t >= 0 ? done : failed).insert(t >= 0 ? t : -t - 1);
    for (auto& program : programs) EXPECT_TRUE(program->Wait());

    EXPECT_EQ(handed.size() + static_cast<size_t>(refused), static_cast<size_t>(Programs * Numbers));
    std::sort(handed.begin(), handed.end());
    for (size_t i = 0; i < handed.size(); ++i)
        ASSERT_EQ(handed[i], static_cast<int32_t>(i + 1)) << "distinct, from 1, no gap";
    EXPECT_EQ(One("SELECT next_num FROM numbers WHERE journal = 3 AND kind_id = 1"), std::to_string(handed.size() + 1));
    EXPECT_EQ(done.size() + failed.size(), static_cast<size_t>(Programs * Posts));
    std::set<int32_t> stored;
    for (const std::string& t : Column("SELECT units_count FROM opisi"))
        EXPECT_TRUE(stored.insert(std::stoi(t)).second) << t;
    EXPECT_EQ(stored, done);
    const auto nums = Column("SELECT count(DISTINCT num) FROM opisi");
    EXPECT_EQ(nums[0], std::to_string(done.size()));
    EXPECT_EQ(One("PRAGMA integrity_check"), "ok");
}

// Start-up beside a program that takes numbers without pause: each start waits out the writer's
// locks as a save does and connects with every start-up query open, never telling the user that the
// database is busy.
TEST_F(ProgramsTest, StartUpBesideAWriterThatNeverPausesConnects) {
    TNumberingWriter writer;
    ASSERT_TRUE(writer.Started());

    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE("start " + std::to_string(i + 1));
        Services.Messages.clear();
        Start();
        EXPECT_TRUE(Mod->zServer->Connected());
        EXPECT_TRUE(Mod->zUsers->Active() && Mod->zEPMK->Active());
        EXPECT_EQ(Services.Messages, std::vector<std::string>{});
        Mod.reset();
    }
    EXPECT_TRUE(writer.Stop());
    EXPECT_EQ(Services.ServerSetups, 0);
    EXPECT_EQ(One("PRAGMA integrity_check"), "ok");
}

// Two and then four programs add inventories and edit each other's at once: every save goes
// through, none takes a number another has, and every row and edit is in the file.
TEST_F(ProgramsTest, ProgramsSavingAndEditingAtOnceLoseNothing) {
    Raw("INSERT INTO opisi (id, num, kind_id, year_of, units_count) VALUES (1, 1, 7, 0, 0), (2, 2, 7, 0, 0), "
        "(3, 3, 7, 0, 0), (4, 4, 7, 0, 0)");
    constexpr int Saves = 60;
    for (const int programs : {2, 4}) {
        SCOPED_TRACE(std::to_string(programs) + " programs");
        Raw("DELETE FROM opisi WHERE id > 4; DELETE FROM numbers; UPDATE opisi SET units_count = 0;");
        TPipe ready, go, failed;
        std::vector<std::unique_ptr<TProgram>> running;
        for (int p = 0; p < programs; ++p) {
            running.push_back(std::make_unique<TProgram>([&, p] {
                ready.CloseRead();
                go.CloseWrite();
                failed.CloseRead();
                TDBMod m(&Services);
                m.DataModuleCreate();
                // A short busy time-out: the waits that the program's own would seldom see run out
                // often, and each must be waited out again. Not shorter: on a loaded machine a
                // writer can be off the processor for longer than all the retries of 60 ms.
                m.zServer->ExecSQL("PRAGMA busy_timeout = 120");
                m.SetYear(0);
                m.zOpisi->Open();
                int32_t any;
                if (!ready.Put(1) || go.Get(any)) return false;
                for (int i = 0; i < Saves; ++i) {
                    try {
                        if (i % 3 == 2) {
                            // Each program raises its own counter row: edits of one row by two
                            // programs at once would be a lost update whatever the locking.
                            m.zOpisi->Locate(u"id", rtl::Variant(p + 1), {});
                            m.zOpisi->Edit();
                            m.zOpisi->FieldByName("units_count")->SetAsInteger(i);
                        } else {
                            m.NewOpis(1, 0);
                            m.zOpisi->FieldByName("units_count")->SetAsInteger(1000 * (p + 1) + i);
                        }
                        m.zOpisi->Post();
                    } catch (const rtl::Exception& e) {
                        std::fprintf(stderr, "save %d: %s\n", i, e.what());
                        failed.Put(i);
                        m.zOpisi->Cancel();
                    }
                }
                return true;
            }));
        }
        for (TPipe* pipe : {&ready, &failed}) pipe->CloseWrite();
        go.CloseRead();
        int32_t one = 0;
        for (int p = 0; p < programs; ++p) ASSERT_TRUE(ready.Get(one));
        go.CloseWrite();
        int failures = 0;
        for (int32_t i; failed.Get(i);) ++failures;
        for (auto& program : running) EXPECT_TRUE(program->Wait());
        EXPECT_EQ(failures, 0);
        for (int p = 0; p < programs; ++p) {
            const std::string tag = std::to_string(1000 * (p + 1));
            EXPECT_EQ(
                One("SELECT count(*) FROM opisi WHERE units_count >= " + tag + " AND units_count < " + tag + " + 1000"),
                std::to_string(Saves - Saves / 3));
            EXPECT_EQ(One("SELECT units_count FROM opisi WHERE id = " + std::to_string(p + 1)),
                      std::to_string(Saves - 1));
        }
        // New inventories are of kind 0 (no kind tab chosen), numbered from 1 without a gap.
        EXPECT_EQ(
            One("SELECT count(DISTINCT num) || ':' || max(num) FROM opisi WHERE kind_id = 0"),
            std::to_string(programs * (Saves - Saves / 3)) + ":" + std::to_string(programs * (Saves - Saves / 3)));
        EXPECT_EQ(One("PRAGMA integrity_check"), "ok");
    }
}

// The source 1 with the approved inventories 1 and 3, not yet transferred.
void TransferSource(ProgramsTest& T) {
    T.Raw(
        u8"INSERT INTO sources (id, sourcekind_id, num, source_name) VALUES (1, 1, 1, 'Завод');"
        "INSERT INTO opisi (id, num, kind_id, source_id, result_id, transfered) VALUES "
        "(1, 1, 1, 1, 1, 0), (3, 3, 1, 1, 1, 0);");
}

// The transfers, their links and the inventories' flags, as another program reads them.
std::string TransferState(ProgramsTest& T) {
    return T.One(
        "SELECT (SELECT count(*) FROM transfer) || '/' || (SELECT count(*) FROM opis_transfered) || '/' || "
        "(SELECT count(*) FROM opisi WHERE transfered = 1) || '/' || (SELECT count(*) FROM opis_transfered t "
        "JOIN transfer r ON r.id = t.transfer_id)");
}

// A program killed at every step of saving a new transfer with two inventories leaves either the
// transfer with both its links and both flags, or nothing of it; never a transfer without its
// inventories.
TEST_F(ProgramsTest, ATransferSaveKilledAtAnyStepIsStoredWholeOrNotAtAll) {
    TransferSource(*this);
    const std::pair<const char*, int> steps[] = {{"row", 1},  {"link", 1},   {"flag", 1},     {"link", 2},
                                                 {"flag", 2}, {"commit", 1}, {"committed", 1}};
    for (const auto& [step, nth] : steps) {
        SCOPED_TRACE(std::string(step) + " " + std::to_string(nth));
        Raw("DELETE FROM transfer; DELETE FROM opis_transfered; UPDATE opisi SET transfered = 0;");
        TProgram saving([&, step = step, nth = nth] {
            TDBMod m(&Services);
            m.DataModuleCreate();
            m.SetYear(0);
            m.zTransfer->Open();
            m.NewTransfer(1, true);
            int seen = 0;
            m.OnTransferStep = [&](const char* Step) {
                if (std::string(Step) == step && ++seen == nth) ::kill(::getpid(), SIGKILL);
            };
            m.SaveTransfer({1, 3});
            return true;
        });
        EXPECT_FALSE(saving.Wait()) << "killed";
        EXPECT_EQ(TransferState(*this), std::string(step) == "committed" ? "1/2/2/2" : "0/0/0/0");
        EXPECT_EQ(One("PRAGMA integrity_check"), "ok");
    }
}

// Another program holds the write lock when a new transfer is saved: the save waits it out and
// stores the transfer whole; a failure part-way stores nothing, the row stays to be saved again,
// and the next save stores each link once.
TEST_F(ProgramsTest, ATransferSaveWaitsOutALockAndAFailureStoresNothing) {
    TransferSource(*this);
    std::optional<TLockHolder> holder(TLockHolder::Write);
    ASSERT_TRUE(holder->Held());
    Start();
    Mod->SetYear(0);
    Mod->zTransfer->Open();
    Mod->NewTransfer(1, true);
    int retries = 0;
    Mod->OnBusyRetry = [&](int) {
        if (++retries == 2) {
            EXPECT_TRUE(holder->Release());
        }
    };
    Mod->SaveTransfer({1, 3});
    EXPECT_EQ(retries, 2);
    EXPECT_EQ(TransferState(*this), "1/2/2/2");
    EXPECT_FALSE(Mod->zServer->InTransaction());

    Raw("DELETE FROM transfer; DELETE FROM opis_transfered; UPDATE opisi SET transfered = 0;");
    Mod->OnBusyRetry = nullptr;
    Mod->NewTransfer(1, true);
    Mod->OnTransferStep = [](const char* Step) {
        if (std::string(Step) == "flag") throw rtl::Exception("the disk went away");
    };
    EXPECT_EQ(MessageOf([&] { Mod->SaveTransfer({1, 3}); }), "the disk went away");
    EXPECT_EQ(TransferState(*this), "0/0/0/0");
    EXPECT_EQ(Mod->zTransfer->State(), db::dsInsert);
    EXPECT_FALSE(Mod->zServer->InTransaction());
    Mod->OnTransferStep = nullptr;
    Mod->SaveTransfer({1, 3});
    EXPECT_EQ(TransferState(*this), "1/2/2/2");
    // The first transfer had 1; the number the failed save drew went back and was drawn again.
    EXPECT_EQ(One("SELECT num || ':' || (SELECT next_num FROM numbers WHERE journal = 3) FROM transfer"), "2:3");
}

// A lock held past every wait fails a transfer's save once, in the program's words, after one
// round of waits (not a round for each try of the row), and stores nothing of it.
TEST_F(ProgramsTest, ATransferSaveUnderALockHeldForGoodWaitsOneRound) {
    TransferSource(*this);
    TLockHolder holder(TLockHolder::Write);
    ASSERT_TRUE(holder.Held());
    Start();
    Mod->zServer->ExecSQL("PRAGMA busy_timeout = 5");
    Mod->SetYear(0);
    Mod->zTransfer->Open();
    Mod->NewTransfer(1, true);
    Mod->zTransfer->FieldByName("num")->SetAsInteger(7);
    int retries = 0;
    Mod->OnBusyRetry = [&](int) { ++retries; };
    EXPECT_EQ(rtl::AnsiToUTF8(MessageOf([&] {
                  Mod->SaveTransfer({1, 3});
              })),
              U(u8"База данных занята другой программой, и запись не сохранена. Попробуйте сохранить ее еще раз."));
    EXPECT_EQ(retries, 40);
    EXPECT_EQ(Mod->zTransfer->State(), db::dsInsert);
    EXPECT_FALSE(Mod->zServer->InTransaction());
    ASSERT_TRUE(holder.Release());
    EXPECT_EQ(TransferState(*this), "0/0/0/0");
}

// Deleting a transfer while another program holds the write lock waits it out, and takes the
// transfer, its links and its inventories' flags together.
TEST_F(ProgramsTest, DeletingATransferWaitsOutALock) {
    TransferSource(*this);
    Start();
    Mod->SetYear(0);
    Mod->zTransfer->Open();
    Mod->NewTransfer(1, true);
    Mod->SaveTransfer({1, 3});
    ASSERT_EQ(TransferState(*this), "1/2/2/2");
    std::optional<TLockHolder> holder(TLockHolder::Write);
    ASSERT_TRUE(holder->Held());
    int retries = 0;
    Mod->OnBusyRetry = [&](int) {
        if (++retries == 2) {
            EXPECT_TRUE(holder->Release());
        }
    };
    Mod->DeleteTransfer();
    EXPECT_EQ(retries, 2);
    EXPECT_EQ(TransferState(*this), "0/0/0/0");
    EXPECT_FALSE(Mod->zServer->InTransaction());
}

// Two programs edit one source: the later save, made from values read before the earlier save, is
// refused in the program's words and overwrites nothing; the card then shows what is stored. A
// save that writes only what the other left alone, or nothing at all, goes through.
TEST_F(ProgramsTest, ASaveOverAnotherProgramsChangeIsRefused) {
    Raw(u8"INSERT INTO sources (id, sourcekind_id, num, source_name, fund_num, note) VALUES "
        "(1, 1, 1, 'Архив', 'Ф-1', 'старое');");
    Start();
    FakeServices otherServices;
    TDBMod other(&otherServices);
    other.DataModuleCreate();
    VUdeVizov* a = other.zSources.get();
    VUdeVizov* b = Mod->zSources.get();
    // Both cards were opened on the same values.
    a->Open();
    b->Open();
    a->Edit();
    b->Edit();
    a->FieldByName("source_name")->SetAsString(A(u8"Архив района"));
    a->FieldByName("note")->SetAsString(A(u8"новое"));
    a->Post();
    b->FieldByName("source_name")->SetAsString(A(u8"Городской архив"));
    EXPECT_EQ(rtl::AnsiToUTF8(MessageOf([&] { b->Post(); })),
              U(u8"Запись изменил другой пользователь после того, как вы ее открыли, и ваши изменения не сохранены, "
                u8"чтобы не затереть его. Карточка показывает сохраненные сейчас данные; внесите изменения еще раз."));
    EXPECT_EQ(One("SELECT source_name || '|' || note FROM sources WHERE id = 1"), U(u8"Архив района|новое"));
    EXPECT_FALSE(Mod->zServer->InTransaction());
    Mod->ShowStored(b);
    EXPECT_EQ(b->State(), db::dsBrowse);
    EXPECT_EQ(b->FieldByName("source_name")->AsString(), A(u8"Архив района"));

    // What the other program left alone is saved without a word, and keeps its change.
    a->Edit();
    a->FieldByName("note")->SetAsString(A(u8"третье"));
    a->Post();
    b->Edit();
    b->FieldByName("fund_num")->SetAsString(A(u8"Ф-2"));
    b->Post();
    EXPECT_EQ(One("SELECT source_name || '|' || note || '|' || fund_num FROM sources WHERE id = 1"),
              U(u8"Архив района|третье|Ф-2"));
    // A save that changes nothing writes nothing and reads nothing again.
    a->Edit();
    a->FieldByName("note")->SetAsString(A(u8"четвертое"));
    a->Post();
    b->Edit();
    b->Post();
    EXPECT_EQ(One("SELECT note FROM sources WHERE id = 1"), U(u8"четвертое"));
}

// A journal whose reading fails part-way lets go of the file at once: another program writes
// without waiting while the failed journal's program goes on.
TEST_F(ProgramsTest, AJournalWhoseReadingFailsLetsAnotherProgramWriteAtOnce) {
    std::string rows = "INSERT INTO opisi (id, num, kind_id, year_of) VALUES (1, 1, 1, 0)";
    for (int i = 2; i <= 1000; ++i) rows += ", (" + std::to_string(i) + ", " + std::to_string(i) + ", 1, 0)";
    Raw(rows);
    Start();
    Mod->SetYear(0);
    Mod->zOpisi->Open();
    Mod->zOpisi->Close();
    // A value past the journal's 16-bit kind field, written by another tool, deep in the rows.
    Raw("UPDATE opisi SET kind_id = 100000 WHERE id = 700");
    EXPECT_NE(MessageOf([&] { Mod->zOpisi->Open(); }), "");
    EXPECT_FALSE(Mod->zOpisi->Active());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((Dir / "velmorat.sdb").c_str(), &db), SQLITE_OK);
    // No busy time-out: a lock still held fails at once.
    EXPECT_EQ(sqlite3_exec(db, "UPDATE opisi SET note = 'written' WHERE id = 1", nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
    // And the failed program's own writes commit on their own.
    EXPECT_EQ(Mod->NextNumber(jOpisi, 1), 1);
    EXPECT_EQ(One("SELECT next_num FROM numbers WHERE journal = 2"), "2");
}

}  // namespace
}  // namespace apptest
