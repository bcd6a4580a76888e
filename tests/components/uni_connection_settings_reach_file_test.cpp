// The connection's settings as they reach the database file: a copied connection works on the same
// file with the same lines, a changed option line counts from the next connect, another database
// name sends the writes to the other file, the isolation level given decides when the file is locked.
// What landed is read back through the plain engine.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>

#include "tests/components/uni_fixture.h"

namespace {

using namespace unitest;

class UniConnectionSettingsTest : public UniFixture {
protected:
    void SetUp() override {
        UniFixture::SetUp();
        Raw("CREATE TABLE parent (id INTEGER PRIMARY KEY);"
            "CREATE TABLE child (id INTEGER PRIMARY KEY, parent_id INTEGER REFERENCES parent (id));"
            "INSERT INTO parent VALUES (1);");
    }
};

TEST_F(UniConnectionSettingsTest, ACopyWorksOnTheSameFileWithTheSameLinesAndMacros) {
    Conn->SpecificOptions()->Add("SQLite.ForeignKeys=False");
    Conn->Macros()->Add("orphan", "99");
    Conn->SetPort(12);
    Conn->Connect();

    rtl::TOwnedPtr<TUniConnection> copy(rtl::Create<TUniConnection>(nullptr));
    copy->SetLoginPrompt(false);
    copy->SpecificOptions()->Add("SQLite.BusyTimeout=5");
    copy->Assign(Conn.get());
    EXPECT_EQ(copy->ProviderName(), "SQLite");
    EXPECT_EQ(copy->Database(), File);
    EXPECT_EQ(copy->Port(), 12);
    ASSERT_EQ(copy->SpecificOptions()->Count(), 1) << "the copy's own lines are replaced";
    EXPECT_EQ(copy->SpecificOptions()->Strings(0), "SQLite.ForeignKeys=False");
    ASSERT_EQ(copy->Macros()->Count(), 1);
    EXPECT_EQ(copy->Macros()->Items(0)->Value(), "99");
    EXPECT_FALSE(copy->Connected()) << "copying settings opens nothing";

    // The copy's macro and its foreign-key line both act on the file.
    copy->ExecSQL("INSERT INTO child (id, parent_id) VALUES (1, {orphan})");
    EXPECT_EQ(Column("SELECT parent_id FROM child"), std::vector<std::string>{"99"});
}

TEST_F(UniConnectionSettingsTest, ALineChangedOnAnOpenConnectionCountsFromTheNextConnect) {
    Conn->SpecificOptions()->Add("SQLite.ForeignKeys=False");
    Conn->Connect();
    daccess::TCRConnection* provider = Conn->IConnection();
    Conn->ExecSQL("INSERT INTO child VALUES (1, 50)");

    Conn->SpecificOptions()->Delete(0);
    Conn->SpecificOptions()->Add("SQLite.ForeignKeys=True");
    EXPECT_FALSE(Conn->Connected());
    Conn->Connect();
    EXPECT_EQ(Conn->IConnection(), provider) << "the provider connection outlives a disconnect";
    EXPECT_THROW(Conn->ExecSQL("INSERT INTO child VALUES (2, 51)"), EUniError);
    Conn->ExecSQL("INSERT INTO child VALUES (3, 1)");
    EXPECT_EQ(Column("SELECT id FROM child ORDER BY id"), (std::vector<std::string>{"1", "3"}));

    // A bad value keeps the connection closed and the file untouched, on a fresh provider
    // connection as on a kept one.
    Conn->SpecificOptions()->Add("SQLite.BusyTimeout=soon");
    EXPECT_EQ(MessageOf([&] { Conn->Connect(); }), "Invalid value: soon for option BusyTimeout");
    EXPECT_FALSE(Conn->Connected());
    Conn->SetProviderName("");
    Conn->SetProviderName("SQLite");
    EXPECT_EQ(MessageOf([&] { Conn->Connect(); }), "Invalid value: soon for option BusyTimeout");
    EXPECT_FALSE(Conn->Connected());
    EXPECT_EQ(Conn->IConnection(), nullptr);
    EXPECT_EQ(Column("SELECT count(*) FROM child"), std::vector<std::string>{"2"});
}

TEST_F(UniConnectionSettingsTest, AnotherDatabaseTakesTheNextWrites) {
    Conn->Connect();
    Conn->ExecSQL("INSERT INTO parent VALUES (2)");
    const std::string other = (Dir / "other.sdb").string();
    std::fclose(std::fopen(other.c_str(), "wb"));
    Conn->SetDatabase(other);
    EXPECT_FALSE(Conn->Connected());
    Conn->Connect();
    Conn->ExecSQL("CREATE TABLE parent (id INTEGER PRIMARY KEY)");
    Conn->ExecSQL("INSERT INTO parent VALUES (7)");
    EXPECT_EQ(litetest::ReadColumn(other, "SELECT id FROM parent"), std::vector<std::string>{"7"});
    EXPECT_EQ(Column("SELECT id FROM parent ORDER BY id"), (std::vector<std::string>{"1", "2"}));

    // A port means nothing to the engine, but a new one still closes the connection.
    Conn->SetPort(1);
    EXPECT_FALSE(Conn->Connected());
}

TEST_F(UniConnectionSettingsTest, AFailedOpenLeavesAsAUniErrorNamingTheConnection) {
    Conn->SetDatabase((Dir / "missing" / "x.sdb").string());
    try {
        Conn->Connect();
        FAIL() << "connected";
    } catch (const EUniError& e) {
        ASSERT_NE(e.InnerError(), nullptr);
        EXPECT_EQ(e.Message(), e.InnerError()->Message());
        EXPECT_EQ(e.ErrorCode(), e.InnerError()->ErrorCode());
        EXPECT_EQ(e.Component(), e.InnerError()->Component());
        EXPECT_EQ(e.Component(), Conn.get());
    }
    EXPECT_FALSE(Conn->Connected());
}

// The result code of a statement another client runs on the file, without waiting for locks.
int OtherClientRuns(const std::string& File, const char* SQL) {
    sqlite3* opened = nullptr;
    EXPECT_EQ(sqlite3_open_v2(File.c_str(), &opened, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    litetest::TRawDb db(opened, &sqlite3_close);
    return sqlite3_exec(db.get(), SQL, nullptr, nullptr, nullptr);
}

TEST_F(UniConnectionSettingsTest, TheIsolationLevelGivenDecidesWhenTheFileIsLocked) {
    Conn->Connect();
    Conn->StartTransaction(daccess::ilIsolated);
    EXPECT_EQ(Conn->DefaultTransaction()->IsolationLevel(), daccess::ilIsolated);
    EXPECT_EQ(OtherClientRuns(File, "INSERT INTO parent VALUES (10)"), SQLITE_BUSY) << "locked from the start";
    Conn->Commit();

    // Without a level the transaction begins read-committed and takes no lock before it writes.
    Conn->StartTransaction();
    EXPECT_EQ(Conn->DefaultTransaction()->IsolationLevel(), daccess::ilReadCommitted);
    EXPECT_FALSE(Conn->DefaultTransaction()->ReadOnly());
    EXPECT_EQ(OtherClientRuns(File, "INSERT INTO parent VALUES (11)"), SQLITE_OK);
    // A level given while one is running is refused and leaves the running one as it is.
    EXPECT_EQ(MessageOf([&] { Conn->StartTransaction(daccess::ilIsolated, true); }),
              "Can't perform operation on active transaction");
    EXPECT_EQ(Conn->DefaultTransaction()->IsolationLevel(), daccess::ilReadCommitted);
    EXPECT_FALSE(Conn->DefaultTransaction()->ReadOnly());
    Conn->ExecSQL("INSERT INTO parent VALUES (12)");
    Conn->Commit();
    EXPECT_EQ(Column("SELECT id FROM parent ORDER BY id"), (std::vector<std::string>{"1", "11", "12"}));
}

}  // namespace
