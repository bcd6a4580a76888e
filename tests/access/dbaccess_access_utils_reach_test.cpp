// The access utilities reach the right component's internals, run statements that land in the
// file, and refuse an object of another class by naming it.
#include <gtest/gtest.h>

#include "data/access/DBAccess.h"
#include "expect_raise.h"
#include "tests/access/lite_dataset_fixture.h"
#include "tests/support/lite_file_fixture.h"

using namespace daccess;
using accesstest::ExpectMessage;

namespace {

using AccessUtilsReachTest = litedataset::LiteDataSetFixture;

// Two statements are run: one through a bare SQL component with a parameter, and one through a
// dataset with a macro. The table is then read with the engine's own API, so both writes are
// checked in the file itself.
TEST_F(AccessUtilsReachTest, StatementsRunThroughTheUtilitiesLandInTheFile) {
    rtl::TOwnedPtr<TCustomDASQL> sql(rtl::Create<TCustomDASQL>(nullptr));
    sql->SetConnection(Conn.get());
    // Both switches are false, so the parameters are derived from this text. That is why
    // ParamByName("kind") finds a parameter below.
    TDBAccessUtils::SetSQLText(sql.get(), "UPDATE sources SET kind = :kind WHERE id > 3", false, false);
    EXPECT_EQ(TDBAccessUtils::GetSQL(sql.get()), "UPDATE sources SET kind = :kind WHERE id > 3");
    EXPECT_EQ(TDBAccessUtils::SQLUsedConnection(sql.get()), Conn.get());
    TDBAccessUtils::GetParams(sql.get())->ParamByName("kind")->SetValue(Variant(7));
    TDBAccessUtils::Execute(sql.get());
    // Of the fixture's rows, only ids 4 and 5 are above 3, so two rows are affected.
    EXPECT_EQ(TDBAccessUtils::GetRowsAffected(sql.get()), 2);

    // `&kind` is a macro. Its value is put into the text before the statement runs, so the final
    // SQL reads 9 where `&kind` stood.
    TCustomDADataSet* ds = Query("INSERT INTO sources (name, kind) VALUES ('new', &kind)");
    ds->MacroByName("kind")->SetValue("9");
    EXPECT_EQ(TDBAccessUtils::UsedConnection(ds), Conn.get());
    EXPECT_EQ(TDBAccessUtils::GetFinalSQL(ds), "INSERT INTO sources (name, kind) VALUES ('new', 9)");
    TDBAccessUtils::Execute(ds);
    EXPECT_EQ(TDBAccessUtils::GetRowsAffected(ds), 1);
    // The table held five rows before, so the inserted row gets id 6.
    EXPECT_EQ(TDBAccessUtils::GetLastInsertId(ds), 6);

    // The first three kinds are unchanged, rows 4 and 5 hold the parameter's 7, and the new row 6
    // holds the macro's 9.
    EXPECT_EQ(litetest::ReadColumn(Conn->Database, "SELECT kind FROM sources ORDER BY id"),
              (std::vector<std::string>{"1", "0", "1", "7", "7", "9"}));
}

TEST_F(AccessUtilsReachTest, ConnectionsAndCommandsAreReached) {
    // Counted: in disconnected mode the last release closes the connection.
    Conn->Disconnect();
    // The connection is closed first so that InternalConnect starts the count from zero.
    Conn->Options()->SetDisconnectedMode(true);
    TDBAccessUtils::InternalConnect(Conn.get());
    EXPECT_TRUE(Conn->Connected());
    EXPECT_EQ(Conn->ConnectCount(), 1);
    EXPECT_EQ(TDBAccessUtils::GetIConnection(Conn.get()), Conn->IConnection());
    TDBAccessUtils::InternalDisconnect(Conn.get());
    EXPECT_EQ(Conn->ConnectCount(), 0);
    EXPECT_FALSE(Conn->Connected());
    // Disconnected mode is switched off again, so the dataset steps below keep their connection
    // open.
    Conn->Options()->SetDisconnectedMode(false);

    // The uncounted connect of a dataset leaves the connection open for it.
    TCustomDADataSet* ds = Query("SELECT * FROM sources");
    TDBAccessUtils::CheckConnection(ds);
    EXPECT_TRUE(Conn->Connected());

    // Both a dataset and a bare SQL component accept the switch; the next test shows that a
    // transaction is refused.
    TDBAccessUtils::SetAutoCommit(ds, false);
    EXPECT_FALSE(ds->AutoCommit());
    rtl::TOwnedPtr<TCustomDASQL> sql(rtl::Create<TCustomDASQL>(nullptr));
    TDBAccessUtils::SetAutoCommit(sql.get(), false);
    EXPECT_FALSE(sql->AutoCommit());
    // The command and record-set interfaces are compared only after Open.
    ds->Open();
    EXPECT_EQ(TDBAccessUtils::GetICommand(ds), ds->ICommand());
    EXPECT_EQ(TDBAccessUtils::GetIRecordSet(ds), ds->ICRRecordSet());
}

// A transaction is neither a dataset nor an SQL component, so each call must raise an assertion
// whose message starts with the text given for its case. `rfind(Message, 0) == 0` is a prefix
// test.
TEST_F(AccessUtilsReachTest, AnObjectOfAnotherClassIsAnAssertionNamingIt) {
    rtl::TOwnedPtr<TDATransaction> tr(Conn->CreateTransaction());
    const struct {
        std::function<void()> Call;
        const char* Message;
    } cases[] = {
        {[&] { TDBAccessUtils::GetSQL(tr.get()); }, "TDATransaction"},
        {[&] { TDBAccessUtils::Execute(tr.get()); }, "TDATransaction"},
        {[&] { TDBAccessUtils::SetAutoCommit(tr.get(), true); }, "TDATransaction"},
        {[&] { TDBAccessUtils::SetTraceSuppressed(tr.get(), true); }, "Obj is TDATransaction"},
        {[&] { TDBAccessUtils::SetSQLText(tr.get(), "SELECT 1", false, false); }, "TDATransaction"},
    };
    for (const auto& c : cases) {
        try {
            c.Call();
            // This line is reached only if the call returned without raising.
            ADD_FAILURE() << "no assertion for " << c.Message;
        } catch (const rtl::EAssertionFailed& e) {
            EXPECT_EQ(e.Message().rfind(c.Message, 0), 0u) << e.Message();
        }
    }
    // A null argument also raises the assertion.
    EXPECT_THROW(TDBAccessUtils::GetParams(nullptr), rtl::EAssertionFailed);
    EXPECT_THROW(TDBAccessUtils::UsedConnection(nullptr), rtl::EAssertionFailed);
}

}  // namespace
