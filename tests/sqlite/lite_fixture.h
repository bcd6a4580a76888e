// A temporary folder with a database file and helpers to open the provider classes on it.
#pragma once

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "data/sqlite/LiteClassesUni.h"
#include "data/sqlite/LiteConstsUni.h"
#include "framework/rtl/Exceptions.h"
#include "framework/rtl/Text.h"

namespace litetest {

using namespace sqlite;
using rtl::AnsiString;
using rtl::Variant;

// Returns the message of the rtl::Exception that the call throws, or "<no exception>" when it
// returns normally, so an EXPECT_EQ on the text fails with a readable value. Exceptions of other
// types pass through.
inline std::string MessageOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const rtl::Exception& e) {
        return e.Message();
    }
    return "<no exception>";
}

// 1251 text from a UTF-8 literal.
inline AnsiString A(const char8_t* s) { return rtl::UTF8ToAnsi(std::u8string_view(s)); }

// Each test gets its own folder and database file. Conn holds the connection made by Open, and
// TearDown releases it before deleting the folder.
class LiteTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/velmorat_lite_XXXXXX";
        // mkdtemp replaces the XXXXXX with a unique suffix and creates the folder. A fatal failure
        // here stops SetUp, and gtest then skips the test body.
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        Dir = tmpl;
        DbPath = (Dir / "test.sdb").string();
        // An empty file is a new, empty database to the engine.
        std::FILE* f = std::fopen(DbPath.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    void TearDown() override {
        // The connection is destroyed before its database file is deleted. The error_code overload
        // keeps a failed removal from throwing out of TearDown.
        Conn.reset();
        std::error_code ec;
        std::filesystem::remove_all(Dir, ec);
    }

    // A connection with the application's options.
    rtl::TOwnedPtr<TSQLiteConnection> NewConnection(const std::string& Path, bool SharedCache = true,
                                                    int BusyTimeout = 350) {
        rtl::TOwnedPtr<TSQLiteConnection> c(rtl::Create<TSQLiteConnection>());
        c->SetProp(daccess::pidDatabase, Variant(AnsiString(Path)));
        c->SetProp(pidBusyTimeout, Variant(BusyTimeout));
        c->SetProp(pidReadUncommitted, Variant(true));
        c->SetProp(pidEnableSharedCache, Variant(SharedCache));
        c->SetProp(pidForeignKeys, Variant(false));
        return c;
    }

    // A connection of direct mode to a file encrypted under Key (made when missing), not yet connected.
    rtl::TOwnedPtr<TSQLiteConnection> NewDirectConnection(const std::string& Path, const AnsiString& Key,
                                                          TLiteEncryptionAlgorithm Algorithm) {
        auto c = NewConnection(Path, false);
        c->SetProp(pidDirect, Variant(true));
        c->SetProp(pidForceCreateDatabase, Variant(true));
        c->SetProp(pidEncryptionAlgorithm, Variant(int(Algorithm)));
        c->SetProp(pidEncryptionKey, Variant(Key));
        return c;
    }

    // Replaces Conn, so a second call destroys the connection the first one returned. Its
    // SharedCache default is false, unlike NewConnection's true.
    TSQLiteConnection* Open(bool SharedCache = false) {
        Conn = NewConnection(DbPath, SharedCache);
        Conn->Connect("");
        return Conn.get();
    }

    void Exec(TSQLiteConnection* C, const AnsiString& SQL) { C->ExecuteInternal(SQL); }

    rtl::TOwnedPtr<TSQLiteCommand> Command(TSQLiteConnection* C, const AnsiString& SQL) {
        rtl::TOwnedPtr<TSQLiteCommand> cmd(rtl::Create<TSQLiteCommand>());
        cmd->SetConnection(C);
        cmd->SetSQL(SQL);
        return cmd;
    }

    // The record set is configured but not opened. FetchAll defaults to true; with false,
    // FetchRows is the number of rows read per fetch.
    rtl::TOwnedPtr<TSQLiteRecordSet> Query(TSQLiteConnection* C, const AnsiString& SQL, bool FetchAll = true,
                                           int FetchRows = 25) {
        rtl::TOwnedPtr<TSQLiteRecordSet> rs(rtl::Create<TSQLiteRecordSet>());
        rs->SetConnection(C);
        rs->SetSQL(SQL);
        rs->SetProp(daccess::pidFetchRows, Variant(FetchRows));
        rs->SetProp(daccess::pidFetchAll, Variant(FetchAll));
        return rs;
    }

    // Every row's values, in order.
    static std::vector<std::vector<Variant>> Rows(TSQLiteRecordSet* Rs) {
        std::vector<std::vector<Variant>> rows;
        void* buf = Rs->AllocRecBuf();
        Rs->SetToBegin();
        while (true) {
            Rs->GetNextRecord(buf);
            if (Rs->GetEof()) break;
            std::vector<Variant> row;
            for (int f = 1; f <= Rs->FieldCount(); ++f) {
                if (Rs->Fields()[f - 1]->DataType == store::mdtBlob && !Rs->GetNull(f, buf))
                    row.push_back(Variant::FromBytes(Rs->GetBlob(f, buf)->GetAsBytes()));
                else
                    row.push_back(Rs->GetFieldValue(f, buf));
            }
            rows.push_back(std::move(row));
        }
        Rs->FreeRecBuf(buf);
        return rows;
    }

    // Reads all rows at once with the Query defaults. The record set is destroyed on return, so
    // only the copied values remain.
    std::vector<std::vector<Variant>> Select(TSQLiteConnection* C, const AnsiString& SQL) {
        auto rs = Query(C, SQL);
        rs->Open();
        return Rows(rs.get());
    }

    std::filesystem::path Dir;
    std::string DbPath;
    rtl::TOwnedPtr<TSQLiteConnection> Conn;
};

// Resolves through the dynamic loader but pretends the module lacks the given names.
inline TSymbolResolver Hiding(std::set<std::string> hidden) {
    // Any name in the set yields nullptr as if the module lacked it. Every other name is looked up
    // with dlsym in the given module.
    return [hidden = std::move(hidden)](void* module, const char* name) -> void* {
        if (hidden.count(name)) return nullptr;
        return ::dlsym(module, name);
    };
}

// Connected direct-mode connections to encrypted files in the fixture's folder.
class LiteDirectTest : public LiteTest {
protected:
    // Connects at once. NewDirectConnection turns shared cache off and forces the encrypted file
    // to be created when it is missing.
    rtl::TOwnedPtr<TSQLiteConnection> Direct(const std::string& Path, const AnsiString& Key,
                                             TLiteEncryptionAlgorithm Algorithm = leBlowfish) {
        auto c = NewDirectConnection(Path, Key, Algorithm);
        c->Connect("");
        return c;
    }
    // The full path of a file named Name inside this test's folder.
    AnsiString Path(const char* Name) { return (Dir / Name).string(); }
};

}  // namespace litetest
