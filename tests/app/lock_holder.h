// Another program holding a lock on the working folder's database file, for tests of several
// programs.
#pragma once

#include <sqlite3.h>

#include <cstdint>

#include "tests/support/programs.h"

namespace apptest {

// Plain engine statements of another program on the database file.
inline bool RawRun(sqlite3* Db, const char* SQL) {
    return sqlite3_exec(Db, SQL, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Another program that takes a lock on the file and keeps it until the test lets go: the write
// lock of an open write transaction, or the read lock of a query stepped to its first row.
class TLockHolder {
public:
    // Exclusive keeps readers out too, as a program in the middle of its commit does.
    enum TLock { Write, Read, Exclusive };
    explicit TLockHolder(TLock Lock)
        : FProgram([this, Lock] {
              FLocked.CloseRead();
              FRelease.CloseWrite();
              sqlite3* db = nullptr;
              sqlite3_open("velmorat.sdb", &db);
              sqlite3_stmt* st = nullptr;
              const bool held = Lock == Exclusive ? RawRun(db, "BEGIN EXCLUSIVE")
                                : Lock == Write
                                    ? RawRun(db, "BEGIN IMMEDIATE")
                                    : sqlite3_prepare_v2(db, "SELECT id FROM sources", -1, &st, nullptr) == SQLITE_OK &&
                                          sqlite3_step(st) == SQLITE_ROW;
              FLocked.Put(held ? 1 : 0);
              int32_t any;
              FRelease.Get(any);  // until the test lets go
              sqlite3_finalize(st);
              RawRun(db, "ROLLBACK");
              sqlite3_close(db);
              return held;
          }) {
        FLocked.CloseWrite();
        FRelease.CloseRead();
    }
    ~TLockHolder() { Release(); }
    TLockHolder(const TLockHolder&) = delete;
    TLockHolder& operator=(const TLockHolder&) = delete;
    // Whether the lock is held; waits until the program has tried.
    bool Held() {
        int32_t held = 0;
        return FLocked.Get(held) && held == 1;
    }
    // Lets go and waits for the program to end.
    bool Release() {
        FRelease.CloseWrite();
        return FProgram.Wait();
    }

private:
    TPipe FLocked, FRelease;
    TProgram FProgram;
};

}  // namespace apptest
