// The connection component over the fake provider: when a login is asked for and what a refusal
// does, the transactions the connection forwards to and lets go of, and login values taken
// from another connection.
#include <gtest/gtest.h>

#include "data/access/DBAccess.h"
#include "expect_raise.h"
#include "tests/access/fake_connection.h"

using namespace daccess;

namespace {

using accesstest::ExpectMessage;
using TConn = accesstest::TFakeProviderConnection;

// Each test gets a fresh fake connection with the prompt off; the disconnect events append to Log
// so a test can see when a close happened.
struct LifecycleFixture : ::testing::Test {
    // Before the connection: its close on destruction still logs.
    std::vector<AnsiString> Log;
    rtl::TOwnedPtr<TConn> Conn{rtl::Create<TConn>(nullptr)};

    void SetUp() override {
        Conn->SetLoginPrompt(false);
        Conn->BeforeDisconnect = [this](db::TCustomConnection*) { Log.push_back("BeforeDisconnect"); };
        Conn->AfterDisconnect = [this](db::TCustomConnection*) { Log.push_back("AfterDisconnect"); };
    }
};

// A login dialog that refuses.
class TRefusingDialog : public TCustomConnectDialog {
    RTL_CLASS(TRefusingDialog, TCustomConnectDialog)
public:
    using TCustomConnectDialog::TCustomConnectDialog;
    bool Execute() override {
        ++Runs;
        return false;
    }
    // Runs is static because the connection builds the dialog itself from the class the hook
    // returns, leaving the test no instance to inspect.
    static inline int Runs = 0;
};

// A login dialog that accepts.
class TAcceptingDialog : public TCustomConnectDialog {
    RTL_CLASS(TAcceptingDialog, TCustomConnectDialog)
public:
    using TCustomConnectDialog::TCustomConnectDialog;
    bool Execute() override {
        ++Runs;
        return true;
    }
    static inline int Runs = 0;
};

}  // namespace

TEST_F(LifecycleFixture, InDisconnectedModeOnlyTheFirstOperationAsksForTheLogin) {
    // The hook makes the connection build this dialog class whenever it prompts.
    ConnectDialogClassHook = [] { return &TAcceptingDialog::StaticClass(); };
    TAcceptingDialog::Runs = 0;
    Conn->SetLoginPrompt(true);
    Conn->Options()->SetDisconnectedMode(true);
    Conn->ExecSQL("DELETE FROM t");
    Conn->ExecSQL("DELETE FROM t");
    EXPECT_FALSE(Conn->Connected());
    // Each operation in disconnected mode connects and lets go, so the provider saw two connects
    // while the dialog ran once.
    EXPECT_EQ(Conn->Fake()->ConnectCount, 2);
    EXPECT_EQ(TAcceptingDialog::Runs, 1);
    // Skipping the prompt on later operations does not turn the setting off.
    EXPECT_TRUE(Conn->LoginPrompt());

    // An explicit connect always asks; after the explicit close the next operation asks again.
    Conn->Connect();
    EXPECT_EQ(TAcceptingDialog::Runs, 2);
    Conn->Disconnect();
    Conn->ExecSQL("DELETE FROM t");
    // After the explicit Disconnect the next operation prompts again, so Runs reaches 3.
    EXPECT_EQ(TAcceptingDialog::Runs, 3);
    ConnectDialogClassHook = nullptr;
}

TEST_F(LifecycleFixture, ARefusedLoginFailsLoudlyOnlyForAStreamedOrDesignTimeConnect) {
    ConnectDialogClassHook = [] { return &TRefusingDialog::StaticClass(); };
    Conn->SetLoginPrompt(true);
    struct Case {
        const char* Name;
        bool Streamed;
        bool Designing;
        const char* Message;  // null: a silent abort
    };
    // A refusal at run time ends in a silent EAbort; a streamed connect or one at design time
    // raises the SCannotConnect message.
    const Case cases[] = {
        {"run time", false, false, nullptr},
        {"streamed", true, false, SCannotConnect},
        // Design time with the streamed flag set needs no prompt at all; without it the login is asked.
        {"design time", false, true, SCannotConnect},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TRefusingDialog::Runs = 0;
        Conn->SetStreamedConnected(c.Streamed);
        Conn->SetComponentStateFlag(rtl::csDesigning, c.Designing);
        if (c.Message)
            ExpectMessage([&] { Conn->Connect(); }, c.Message);
        else
            EXPECT_THROW(Conn->Connect(), rtl::EAbort);
        // In every case the dialog ran once and nothing reached the provider.
        EXPECT_EQ(TRefusingDialog::Runs, 1);
        EXPECT_FALSE(Conn->Connected());
        EXPECT_EQ(Conn->ConnectCount(), 0);
        EXPECT_EQ(Conn->Fake()->ConnectCount, 0);
        // Flags are reset so the next case starts at run time with no streamed connect.
        Conn->SetComponentStateFlag(rtl::csDesigning, false);
        Conn->SetStreamedConnected(false);
    }
    ConnectDialogClassHook = nullptr;
}

TEST_F(LifecycleFixture, ALoginPromptIsNeededUnlessTurnedOffOrAlreadyAnsweredAtDesignTime) {
    struct Case {
        const char* Name;
        bool LoginPrompt;
        bool Designing;
        bool Streamed;
        const char* Username;
        bool NeedPrompt;
    };
    // For example, with the prompt off at design time a prompt is still needed while Username is
    // empty, but not with "sa"; with the prompt on, the streamed flag removes the need only at
    // design time.
    const Case cases[] = {
        {"prompt on", true, false, false, "", true},
        {"prompt off at run time", false, false, false, "", false},
        {"prompt off at design time without login", false, true, false, "", true},
        {"prompt off at design time with a user", false, true, false, "sa", false},
        {"design time, read as connected", true, true, true, "", false},
        {"run time, read as connected", true, false, true, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Conn->SetLoginPrompt(c.LoginPrompt);
        Conn->SetComponentStateFlag(rtl::csDesigning, c.Designing);
        Conn->SetStreamedConnected(c.Streamed);
        // Username is set in every row so an earlier "sa" does not carry into later ones.
        Conn->SetUsername(c.Username);
        EXPECT_EQ(Conn->NeedPrompt(), c.NeedPrompt);
    }
    Conn->SetComponentStateFlag(rtl::csDesigning, false);
    Conn->SetStreamedConnected(false);
}

TEST_F(LifecycleFixture, WithoutADialogTheLoginHandlerAnswersThePromptAndItsValuesAreKept) {
    ConnectDialogClassHook = nullptr;
    Conn->SetUsername("sa");
    Conn->SetPassword("old");
    Conn->BeforeConnect = [this](db::TCustomConnection*) { Log.push_back("BeforeConnect"); };
    Conn->AfterConnect = [this](db::TCustomConnection*) { Log.push_back("AfterConnect"); };
    std::vector<AnsiString> asked;
    // The handler records what it was shown, then replaces both values; the test checks that the
    // replacements reach the provider and stay on the connection.
    Conn->OnLogin = [&](db::TCustomConnection* Sender, rtl::TStrings* Params) {
        EXPECT_EQ(Sender, Conn.get());
        asked.push_back(Params->Values("Username") + "/" + Params->Values("Password"));
        Log.push_back("OnLogin");
        Params->SetValues("Username", "clerk");
        Params->SetValues("Password", "new");
    };

    // Turned off at run time: no prompt, the stored values go to the server.
    Conn->Connect();
    // With the prompt off, the handler is not called and the stored "sa" goes to the provider.
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(Conn->Fake()->Username(), "sa");
    Conn->Disconnect();
    Log.clear();

    Conn->SetLoginPrompt(true);
    Conn->Connect();
    EXPECT_EQ(asked, std::vector<AnsiString>{"sa/old"});
    // OnLogin runs before BeforeConnect.
    EXPECT_EQ(Log, (std::vector<AnsiString>{"OnLogin", "BeforeConnect", "AfterConnect"}));
    EXPECT_EQ(Conn->Fake()->Username(), "clerk");
    EXPECT_EQ(Conn->Fake()->Password(), "new");
    EXPECT_EQ(Conn->Username(), "clerk");
    EXPECT_EQ(Conn->Password(), "new");
    // A Connect on a connection already open does not ask again.
    Conn->Connect();
    EXPECT_EQ(asked.size(), 1u);
    Conn->Disconnect();

    // In disconnected mode only the first operation asks; the next reconnects with the answer.
    asked.clear();
    Conn->Options()->SetDisconnectedMode(true);
    // Only the username is reset; the password is still the last answer's "new", hence "sa/new".
    Conn->SetUsername("sa");
    Conn->ExecSQL("DELETE FROM t");
    Conn->ExecSQL("DELETE FROM t");
    EXPECT_EQ(asked, std::vector<AnsiString>{"sa/new"});
    // Four provider connects: the two explicit ones that opened a connection and one for each
    // operation here.
    EXPECT_EQ(Conn->Fake()->ConnectCount, 4);
    EXPECT_EQ(Conn->Fake()->Username(), "clerk");
    Conn->Options()->SetDisconnectedMode(false);

    // A login dialog, when there is one, is the prompt instead.
    ConnectDialogClassHook = [] { return &TAcceptingDialog::StaticClass(); };
    TAcceptingDialog::Runs = 0;
    asked.clear();
    Conn->Connect();
    EXPECT_EQ(TAcceptingDialog::Runs, 1);
    // With a dialog class set, OnLogin is not called.
    EXPECT_TRUE(asked.empty());
    Conn->Disconnect();
    ConnectDialogClassHook = nullptr;
}

TEST_F(LifecycleFixture, ALoginHandlerThatGivesUpLeavesTheConnectionClosedAndUncounted) {
    Conn->SetLoginPrompt(true);
    Conn->SetUsername("sa");
    // The handler changes the username and then gives up; the test checks that the partial value
    // is not kept.
    Conn->OnLogin = [](db::TCustomConnection*, rtl::TStrings* Params) {
        Params->SetValues("Username", "half-typed");
        rtl::Abort();
    };
    EXPECT_THROW(Conn->Connect(), rtl::EAbort);
    // The operation prompts again and so aborts too, leaving nothing executed.
    EXPECT_THROW(Conn->ExecSQL("DELETE FROM t"), rtl::EAbort);
    EXPECT_FALSE(Conn->Connected());
    EXPECT_EQ(Conn->ConnectCount(), 0);
    EXPECT_TRUE(Conn->LoginPrompt());
    EXPECT_EQ(Conn->Fake()->ConnectCount, 0);
    EXPECT_TRUE(Conn->Fake()->Executed.empty());
    EXPECT_EQ(Conn->Username(), "sa");
}

TEST_F(LifecycleFixture, TransactionStatementsGoToTheExplicitDefaultTransactionWhileItIsSet) {
    TDATransaction* internal = Conn->InternalTransaction();
    ASSERT_NE(internal, nullptr);
    EXPECT_EQ(Conn->DefaultTransaction(), internal);
    // Only the internal transaction is counted.
    EXPECT_EQ(Conn->TransactionCount(), 1);

    // The internal transaction given as the explicit one means none.
    Conn->SetDefaultTransaction(internal);
    EXPECT_EQ(Conn->DefaultTransaction(), internal);
    EXPECT_EQ(Conn->TransactionCount(), 1);

    // Not held by TOwnedPtr because it is freed explicitly below with TObject::Free.
    auto* own = rtl::Create<TDATransaction>(nullptr);
    Conn->SetDefaultTransaction(own);
    EXPECT_EQ(Conn->DefaultTransaction(), own);
    // Setting it adds it to the connection and the connection to it, one count each way.
    EXPECT_EQ(Conn->TransactionCount(), 2);
    EXPECT_EQ(own->ConnectionsCount(), 1);

    Conn->Connect();
    Conn->StartTransaction();
    EXPECT_TRUE(own->Active());
    EXPECT_FALSE(internal->Active());
    EXPECT_EQ(Conn->UsedTransaction(), own);
    EXPECT_TRUE(Conn->InTransaction());
    Conn->Commit();
    EXPECT_FALSE(own->Active());

    // Freed, it is forgotten: statements go to the internal transaction again.
    rtl::TObject::Free(own);
    EXPECT_EQ(Conn->DefaultTransaction(), internal);
    EXPECT_EQ(Conn->TransactionCount(), 1);
    Conn->StartTransaction();
    EXPECT_TRUE(internal->Active());
    Conn->Rollback();
    EXPECT_FALSE(Conn->InTransaction());

    // Removed from the connection, it stops being its default.
    rtl::TOwnedPtr<TDATransaction> other(rtl::Create<TDATransaction>(nullptr));
    Conn->SetDefaultTransaction(other.get());
    // Removal both drops it as the default and detaches it, so its connection count returns to 0.
    Conn->RemoveTransaction(other.get());
    EXPECT_EQ(Conn->DefaultTransaction(), internal);
    EXPECT_EQ(other->ConnectionsCount(), 0);
}

TEST_F(LifecycleFixture, AConnectionFreedFirstLeavesItsTransactionComponentsWithoutIt) {
    rtl::TOwnedPtr<TDATransaction> tr(rtl::Create<TDATransaction>(nullptr));
    tr->SetDefaultConnection(Conn.get());
    Conn->SetDefaultTransaction(tr.get());
    Conn->Connect();
    Conn->StartTransaction();
    ASSERT_TRUE(tr->Active());
    // Freeing the connection while tr is active ends the transaction and clears tr's default
    // connection.
    Conn.reset();
    EXPECT_EQ(tr->ConnectionsCount(), 0);
    EXPECT_EQ(tr->DefaultConnection(), nullptr);
    EXPECT_FALSE(tr->Active());
}

TEST_F(LifecycleFixture, LoginValuesAreTakenFromAnotherConnectionThroughTheirSetters) {
    rtl::TOwnedPtr<TConn> source(rtl::Create<TConn>(nullptr));
    source->SetUsername("u2");
    source->SetPassword("p2");
    source->SetServer("s2");
    Conn->Connect();
    // Conn is open, so taking the login values first closes it, as the disconnect events in Log
    // show.
    Conn->AssignConnect(source.get());
    EXPECT_FALSE(Conn->Connected());
    EXPECT_EQ(Log, (std::vector<AnsiString>{"BeforeDisconnect", "AfterDisconnect"}));
    EXPECT_EQ(Conn->Username(), "u2");
    EXPECT_EQ(Conn->Password(), "p2");
    EXPECT_EQ(Conn->Server(), "s2");

    rtl::TOwnedPtr<rtl::TStringList> notAConnection(rtl::Create<rtl::TStringList>());
    // A string list does not accept a connection as the source of Assign.
    EXPECT_THROW(notAConnection->Assign(Conn.get()), rtl::Exception);
}
