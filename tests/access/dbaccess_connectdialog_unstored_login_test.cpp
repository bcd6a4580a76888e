// A connect dialog told not to remember logins, and a server enumerator asked for a property it
// does not know.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "data/access/CRServerEnumerator.h"
#include "data/access/DBAccess_ConnectDialog.h"

using namespace daccess;

namespace {

TEST(ConnectDialogUnstored, ALoginNotRememberedKeepsThePasswordAndWritesNothing) {
    // mkdtemp overwrites the XXXXXX in place, so tmpl then holds the real directory name, used
    // both as XDG_CONFIG_HOME and for the removal at the end.
    char tmpl[] = "/tmp/velmorat_cfg_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    // The earlier value is kept so the environment can be put back afterwards; a variable that was
    // unset is unset again rather than left empty.
    std::optional<std::string> saved;
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) saved = old;
    ::setenv("XDG_CONFIG_HOME", tmpl, 1);

    rtl::TOwnedPtr<TCustomDAConnection> conn(rtl::Create<TCustomDAConnection>(nullptr));
    rtl::TOwnedPtr<TCustomConnectDialog> dialog(rtl::Create<TCustomConnectDialog>(nullptr));
    dialog->SetConnection(conn.get());
    dialog->SetStoreLogInfo(false);
    conn->SetUsername("clerk");
    conn->SetPassword("pw");
    conn->SetServer("archive1");
    AnsiString seen;
    // The hook takes the place of the dialog's run: it records the password the dialog sees
    // through its connection and returns true as an accepted login.
    DefConnectDialogRunHook = [&](TCustomConnectDialog* D) {
        seen = D->Connection()->Password();
        return true;
    };
    EXPECT_TRUE(dialog->Execute());
    // Cleared right after the run so the global hook does not outlive this dialog.
    DefConnectDialogRunHook = nullptr;
    EXPECT_EQ(seen, "pw");
    // With SetStoreLogInfo(false), no registry file may appear under the temporary config
    // directory.
    EXPECT_FALSE(std::filesystem::exists(ConnectRegistryFileName()));

    // The connection going away leaves the dialog without one.
    conn.reset();
    EXPECT_EQ(dialog->Connection(), nullptr);

    if (saved)
        ::setenv("XDG_CONFIG_HOME", saved->c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    std::error_code ec;
    std::filesystem::remove_all(tmpl, ec);
}

TEST(ServerEnumeratorProps, AnUnknownPropertyIsAnAssertionNamingIt) {
    rtl::TOwnedPtr<TCRServerEnumerator> base(rtl::Create<TCRServerEnumerator>());
    // Property id 42 is tried through both the setter and the getter.
    for (bool set : {true, false}) {
        Variant v;
        try {
            set ? base->SetProp(42, v) : base->GetProp(42, v);
            ADD_FAILURE() << "no assertion";
        } catch (const rtl::EAssertionFailed& e) {
            // rfind with position 0 only matches at the start, so this checks that the message
            // begins with "42".
            EXPECT_EQ(e.Message().rfind("42", 0), 0u) << e.Message();
        }
    }
}

}  // namespace
