/*
 * Tests for the connect dialog: the registry file and its keys, remembering a login, password
 * handling, the server history, reading keys under the former maker's name, choosing a server list
 * source, label sets and the network entry points. Each test gets a fresh temporary folder as
 * XDG_CONFIG_HOME, and the application title hook supplies "Acquisitions". DefConnectDialogRunHook
 * takes the place of showing the dialog. If it returns true the login is kept and written, and if
 * it returns false the connection gets back its earlier values. TearDown clears both hooks,
 * restores the environment and deletes the folder.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "data/access/CRNetManager.h"
#include "data/access/CRServerEnumerator.h"
#include "data/access/DBAccess_ConnectDialog.h"
#include "expect_raise.h"
#include "framework/rtl/IniFiles.h"
#include "framework/rtl/Text.h"

using namespace daccess;
using accesstest::ExpectMessage;

namespace {

// A dialog of a product that keeps its keys under the maker's name.
class TProductConnectDialog : public TCustomConnectDialog {
    RTL_CLASS(TProductConnectDialog, TCustomConnectDialog)
public:
    using TCustomConnectDialog::TCustomConnectDialog;
    // The product prefix for every key. ServerListKey adds "Connect" to it, and ConnectKey also
    // adds the application title.
    AnsiString KeyPath() const override { return "Software\\Ostrevik\\Marbelon\\"; }
};

class TTwoServers : public TCRServerEnumerator {
    RTL_CLASS(TTwoServers, TCRServerEnumerator)
public:
    void GetServerList(rtl::TStrings* List) override {
        // Clearing first means the list holds exactly alpha and beta, whatever it held before.
        List->Clear();
        List->Add("alpha");
        List->Add("beta");
    }
};

class TEnumeratingDialog : public TProductConnectDialog {
    RTL_CLASS(TEnumeratingDialog, TProductConnectDialog)
public:
    using TProductConnectDialog::TProductConnectDialog;
    // Names the class that the dialog creates as its server enumerator for GetServerList.
    const TCRServerEnumeratorClass& ServerEnumeratorClass() const override { return TTwoServers::StaticClass(); }
};

// Its enumerator finds no server.
class TSilentNetworkDialog : public TProductConnectDialog {
    RTL_CLASS(TSilentNetworkDialog, TProductConnectDialog)
public:
    using TProductConnectDialog::TProductConnectDialog;
    const TCRServerEnumeratorClass& ServerEnumeratorClass() const override {
        // The base enumerator class, whose GetServerList returns an empty list, as the server list
        // test shows.
        return TCRServerEnumerator::StaticClass();
    }
};

// The user's configuration folder points into a temporary folder for the test.
struct ConnectDialogTest : ::testing::Test {
    void SetUp() override {
        char tmpl[] = "/tmp/velmorat_cfg_XXXXXX";
        // mkdtemp fills in the XXXXXX of tmpl in place, so tmpl then holds the real folder. A
        // failure ends SetUp.
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        Dir = tmpl;
        // The optional tells an unset variable apart from one that is set, so TearDown can either
        // restore it or unset it.
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) Saved = old;
        ::setenv("XDG_CONFIG_HOME", tmpl, 1);
        Conn.reset(rtl::Create<TCustomDAConnection>(nullptr));
        Dialog.reset(rtl::Create<TProductConnectDialog>(nullptr));
        Dialog->SetConnection(Conn.get());
        // The title becomes the last part of ConnectKey.
        ApplicationTitleHook = [] { return AnsiString("Acquisitions"); };
    }
    void TearDown() override {
        ApplicationTitleHook = nullptr;
        DefConnectDialogRunHook = nullptr;
        // The dialog is released before the connection it was given. remove_all takes an
        // error_code, so a failed delete does not throw.
        Dialog.reset();
        Conn.reset();
        if (Saved)
            ::setenv("XDG_CONFIG_HOME", Saved->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        std::error_code ec;
        std::filesystem::remove_all(Dir, ec);
    }
    std::vector<AnsiString> History() {
        rtl::TOwnedPtr<rtl::TStringList> list(rtl::Create<rtl::TStringList>());
        // Loads the history into a new list and copies it into a vector so it can be compared with
        // ==.
        Dialog->LoadServerHistory(list.get());
        std::vector<AnsiString> out;
        for (int i = 0; i < list->Count(); ++i) out.push_back(list->Strings(i));
        return out;
    }
    // Reads the file again on each call, so it sees what the dialog has written up to that point.
    rtl::TMemIniFile Registry() { return rtl::TMemIniFile(ConnectRegistryFileName()); }

    std::filesystem::path Dir;
    std::optional<std::string> Saved;
    rtl::TOwnedPtr<TCustomDAConnection> Conn;
    rtl::TOwnedPtr<TProductConnectDialog> Dialog;
};

}  // namespace

TEST_F(ConnectDialogTest, TheRegistryLivesInTheUsersConfigurationFolder) {
    EXPECT_EQ(ConnectRegistryFileName(), (Dir / "velmorat" / "registry.ini").string());
    EXPECT_EQ(Dialog->ServerListKey(), "Software\\Ostrevik\\Marbelon\\Connect");
    EXPECT_EQ(Dialog->ConnectKey(), "Software\\Ostrevik\\Marbelon\\Connect\\Acquisitions");
}

TEST_F(ConnectDialogTest, AConfirmedLoginIsRememberedAndARefusedOneChangesNothing) {
    Conn->SetUsername("curator");
    Conn->SetPassword("secret");
    Conn->SetServer("archive1");
    DefConnectDialogRunHook = [](TCustomConnectDialog* D) {
        D->Connection()->SetUsername("clerk");
        D->Connection()->SetPassword("pw");
        return true;
    };
    // The hook changes the user to clerk and accepts. The saved username is clerk, and the server
    // is still archive1 from the connection.
    EXPECT_TRUE(Dialog->Execute());
    {
        rtl::TMemIniFile ini = Registry();
        EXPECT_EQ(ini.ReadString(Dialog->ConnectKey(), "Username", "?"), "clerk");
        EXPECT_EQ(ini.ReadString(Dialog->ConnectKey(), "Server", "?"), "archive1");
        // The password never goes to the file.
        EXPECT_FALSE(ini.ValueExists(Dialog->ConnectKey(), "Password"));
    }
    EXPECT_EQ(History(), (std::vector<AnsiString>{"archive1"}));

    // The next dialog starts from the remembered login, without the password.
    Conn->SetUsername("someone");
    Conn->SetPassword("other");
    Conn->SetServer("elsewhere");
    AnsiString seenUser, seenPassword, seenServer;
    // Before the hook runs, the dialog loads clerk and archive1 with a blank password. The hook
    // sets archive2 and then refuses, so the connection gets back someone, other and elsewhere,
    // and archive2 does not reach the history.
    DefConnectDialogRunHook = [&](TCustomConnectDialog* D) {
        seenUser = D->Connection()->Username();
        seenPassword = D->Connection()->Password();
        seenServer = D->Connection()->Server();
        D->Connection()->SetServer("archive2");
        return false;
    };
    EXPECT_FALSE(Dialog->Execute());
    EXPECT_EQ(seenUser, "clerk");
    EXPECT_EQ(seenPassword, "");
    EXPECT_EQ(seenServer, "archive1");
    EXPECT_EQ(Conn->Username(), "someone");
    EXPECT_EQ(Conn->Password(), "other");
    EXPECT_EQ(Conn->Server(), "elsewhere");
    EXPECT_EQ(History(), (std::vector<AnsiString>{"archive1"}));

    // Without a hook there is no dialog and no login.
    DefConnectDialogRunHook = nullptr;
    // Without a hook, Execute returns false. Without a connection, it raises the message instead.
    EXPECT_FALSE(Dialog->Execute());
    Dialog->SetConnection(nullptr);
    ExpectMessage([&] { Dialog->Execute(); }, "Connection is not defined");
}

TEST_F(ConnectDialogTest, ASavedPasswordStaysOnlyWithTheUserItWasSavedWith) {
    Conn->SetUsername("clerk");
    Conn->SetServer("archive1");
    DefConnectDialogRunHook = [](TCustomConnectDialog*) { return true; };
    ASSERT_TRUE(Dialog->Execute());
    // Password saving is turned on only after clerk has been remembered.
    Dialog->SetSavePassword(true);
    AnsiString seen;
    DefConnectDialogRunHook = [&](TCustomConnectDialog* D) {
        seen = D->Connection()->Password();
        return false;
    };
    // The remembered user is "clerk": the password goes with the same name in any letter case.
    const struct {
        const char* User;
        const char* Seen;
    } cases[] = {{"clerk", "pw"}, {"CLERK", "pw"}, {"curator", ""}};
    // Usernames are compared without regard to case. CLERK still sees "pw", but curator sees an
    // empty password.
    for (const auto& c : cases) {
        Conn->SetUsername(c.User);
        Conn->SetPassword("pw");
        EXPECT_FALSE(Dialog->Execute());
        EXPECT_EQ(seen, c.Seen) << c.User;
        // A refused dialog puts the password back.
        EXPECT_EQ(Conn->Password(), "pw");
    }
}

TEST_F(ConnectDialogTest, TheCurrentServerLeadsTheHistoryOnce) {
    {
        rtl::TIniFile ini(ConnectRegistryFileName());
        std::filesystem::create_directories(Dir / "velmorat");
        const AnsiString key = Dialog->ServerListKey();
        ini.WriteString(key, "Server 1", "north");
        ini.WriteString(key, "Server 2", "Middle");
        ini.WriteString(key, "Server 3", "south");
    }
    // MIDDLE matches the stored "Middle" without regard to case. It moves to the front in the
    // connection's spelling and the old entry is dropped: north, Middle, south becomes MIDDLE,
    // north, south.
    Conn->SetServer("MIDDLE");
    Dialog->SaveServerHistory();
    EXPECT_EQ(History(), (std::vector<AnsiString>{"MIDDLE", "north", "south"}));
    // An empty server writes nothing.
    Conn->SetServer("");
    Dialog->SaveServerHistory();
    // An empty server leaves the three entries as they were.
    EXPECT_EQ(History().size(), 3u);
}

TEST_F(ConnectDialogTest, KeysUnderTheFormerMakerNameAreReadButNeverWritten) {
    std::filesystem::create_directories(Dir / "velmorat");
    const AnsiString former = "Software\\HALVEMONT\\Marbelon\\Connect";
    {
        rtl::TIniFile ini(ConnectRegistryFileName());
        ini.WriteString(former, "Server 1", "old1");
        ini.WriteString(former, "Server 2", "old2");
        ini.WriteString(former + "\\Acquisitions", "Username", "veteran");
    }
    Conn->SetServer("new");
    // With no keys under the current name, the history comes from the former key. Loading it does
    // not add the connection's "new".
    EXPECT_EQ(History(), (std::vector<AnsiString>{"old1", "old2"}));
    DefConnectDialogRunHook = [](TCustomConnectDialog*) { return true; };
    EXPECT_TRUE(Dialog->Execute());
    // The dialog loaded the login remembered under the former name.
    EXPECT_EQ(Conn->Username(), "veteran");
    rtl::TMemIniFile ini = Registry();
    // The accepted dialog writes the history under the current key: "new" first, then old1 and
    // old2, so old2 is Server 3.
    EXPECT_EQ(ini.ReadString(Dialog->ServerListKey(), "Server 1", "?"), "new");
    EXPECT_EQ(ini.ReadString(Dialog->ServerListKey(), "Server 3", "?"), "old2");
    EXPECT_EQ(ini.ReadString(Dialog->ConnectKey(), "Username", "?"), "veteran");
    // The old keys stay as they were.
    EXPECT_EQ(ini.ReadString(former, "Server 1", "?"), "old1");
    // The former key is left unchanged and so never gains a third server.
    EXPECT_FALSE(ini.ValueExists(former, "Server 3"));
}

// A login remembered under the current name, made without a server, leaves the history key in
// place with no servers: the former maker's history no longer stands in for it.
TEST_F(ConnectDialogTest, AKeyThatHoldsOnlyALoginStillHidesTheFormerHistory) {
    std::filesystem::create_directories(Dir / "velmorat");
    {
        rtl::TIniFile ini(ConnectRegistryFileName());
        ini.WriteString("Software\\Halvemont\\Marbelon\\Connect", "Server 1", "old1");
    }
    Conn->SetUsername("clerk");
    DefConnectDialogRunHook = [](TCustomConnectDialog*) { return true; };
    ASSERT_TRUE(Dialog->Execute());
    ASSERT_EQ(Registry().ReadString(Dialog->ConnectKey(), "Username", "?"), "clerk");

    rtl::TOwnedPtr<rtl::TStringList> list(rtl::Create<rtl::TStringList>());
    // A stale entry proves that LoadServerHistory clears the list even when it then finds no
    // servers.
    list->Add("stale");
    Dialog->LoadServerHistory(list.get());
    EXPECT_EQ(list->Count(), 0);

    DefConnectDialogRunHook = [](TCustomConnectDialog* D) {
        D->Connection()->SetServer("new");
        return true;
    };
    ASSERT_TRUE(Dialog->Execute());
    // The new history holds only "new". The former maker's old1 is not merged in.
    EXPECT_EQ(History(), (std::vector<AnsiString>{"new"}));
}

TEST_F(ConnectDialogTest, ServerListFromTheEnumeratorOrTheHistory) {
    rtl::TOwnedPtr<TEnumeratingDialog> dialog(rtl::Create<TEnumeratingDialog>(nullptr));
    dialog->SetConnection(Conn.get());
    rtl::TOwnedPtr<rtl::TStringList> list(rtl::Create<rtl::TStringList>());
    Conn->SetServer("remembered");
    dialog->SaveServerHistory();

    // UseServerHistory starts as true, so the list comes from the saved history and not from the
    // enumerator.
    dialog->GetServerList(list.get());
    ASSERT_EQ(list->Count(), 1);
    EXPECT_EQ(list->Strings(0), "remembered");
    dialog->SetUseServerHistory(false);
    // With the history off, the enumerator's alpha and beta replace the list.
    dialog->GetServerList(list.get());
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ(list->Strings(1), "beta");
    EXPECT_TRUE(dialog->ServerEnumerator()->InheritsFrom(&TTwoServers::StaticClass()));

    // An enumerator that finds nothing leaves the list to the history.
    rtl::TOwnedPtr<TSilentNetworkDialog> silent(rtl::Create<TSilentNetworkDialog>(nullptr));
    silent->SetUseServerHistory(false);
    // The silent dialog has no connection but reads the same registry file. Its enumerator returns
    // nothing, so the saved "remembered" fills the list.
    silent->GetServerList(list.get());
    ASSERT_EQ(list->Count(), 1);
    EXPECT_EQ(list->Strings(0), "remembered");

    // The base names no enumerator class.
    Dialog->SetUseServerHistory(false);
    // TProductConnectDialog keeps the base ServerEnumeratorClass, which raises an assertion here.
    EXPECT_THROW(Dialog->GetServerList(list.get()), rtl::EAssertionFailed);
    rtl::TOwnedPtr<TCRServerEnumerator> base(rtl::Create<TCRServerEnumerator>());
    base->GetServerList(list.get());
    EXPECT_EQ(list->Count(), 0);
    Variant v;
    EXPECT_THROW(base->GetProp(7, v), rtl::EAssertionFailed);
}

TEST(ConnectDialogLabels, LabelSetsLoadTheirCaptions) {
    rtl::TOwnedPtr<TCustomConnectDialog> d(rtl::Create<TCustomConnectDialog>(nullptr));
    EXPECT_EQ(d->Caption, u"Connect");
    EXPECT_EQ(d->UsernameLabel, u"User Name");
    EXPECT_EQ(d->CancelButton, u"Cancel");
    d->SetLabelSet(lsRussian);
    // The Russian captions come from ConnectDialogString, with index 0 used for the caption.
    EXPECT_EQ(d->Caption, ConnectDialogString(0));
    EXPECT_EQ(rtl::WideToUTF8(d->Caption), "Соединение");
    EXPECT_EQ(rtl::WideToUTF8(d->UsernameLabel), "Имя");
    EXPECT_EQ(rtl::WideToUTF8(d->CancelButton), "Отмена");
    // A custom set keeps what was set.
    d->Caption = u"Login";
    // lsCustom loads nothing, so the caption set by hand stays.
    d->SetLabelSet(lsCustom);
    EXPECT_EQ(d->Caption, u"Login");
    EXPECT_EQ(d->LabelSet(), lsCustom);
    // Defaults of a dialog that nobody has configured: 3 retries and no dialog class.
    EXPECT_EQ(d->Retries(), 3);
    EXPECT_EQ(d->DialogClass(), nullptr);
}

TEST(NetworkEntryPoints, EveryEntryIsAStubThatSaysItIsNotLinked) {
    const TNetworkEntryPoints& e = NetworkEntryPoints();
    for (TNetEntryPoint f :
         {e.OpenSCManagerA, e.CloseServiceHandle, e.OpenServiceA, e.EnumServicesStatusA, e.QueryServiceStatus,
          e.StartServiceA, e.ControlService, e.NetServerEnum, e.NetApiBufferFree})
        ExpectMessage([&] { f(); }, "function is not linked");
    TCRNetManager* m = CRNetManager();
    m->CachedServerList()->AddObject("srv", rtl::Create<rtl::TStringList>());
    // Clearing the cache leaves it with no entries.
    m->ClearCachedServerList();
    EXPECT_EQ(m->CachedServerList()->Count(), 0);
}
