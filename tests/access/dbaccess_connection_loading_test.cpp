// A connection read from a form resource as connected: whether it connects once loaded, and what
// becomes of a failed connect at design time and at run time.
#include <gtest/gtest.h>

#include "data/access/DBAccess.h"
#include "framework/rtl/Exceptions.h"
#include "tests/access/fake_connection.h"

using namespace daccess;

namespace {

using TLoadedConnection = accesstest::TFakeProviderConnection;

struct LoadCase {
    const char* Name;
    bool Designing;
    bool KeepDesignConnected;
    bool ConnectFails;
    bool Connected;  // after loading
    bool Raised;
    bool Shown;  // through the application's exception handler
};

TEST(ConnectionLoading, AStreamedConnectIsMadeOnceLoaded) {
    const LoadCase cases[] = {
        {"run time", false, true, false, true, false, false},
        {"run time, not kept from design", false, false, false, false, false, false},
        {"design time", true, false, false, true, false, false},
        {"run time, server refuses", false, true, true, false, true, false},
        // The designer is not stopped by an unreachable server; the error is only shown.
        {"design time, server refuses", true, true, true, false, false, true},
    };
    std::vector<AnsiString> shown;
    const rtl::TExceptionHandler previous =
        rtl::SetApplicationExceptionHandler([&](const rtl::Exception& E) { shown.push_back(E.Message()); });
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.Name);
        shown.clear();
        rtl::TOwnedPtr<TLoadedConnection> conn(rtl::Create<TLoadedConnection>(nullptr));
        conn->SetLoginPrompt(false);
        conn->Options()->SetKeepDesignConnected(c.KeepDesignConnected);
        if (c.ConnectFails) conn->Fake()->FailConnects = 1;
        conn->SetComponentStateFlag(rtl::csDesigning, c.Designing);
        conn->SetComponentStateFlag(rtl::csLoading, true);
        conn->SetConnected(true);
        EXPECT_FALSE(conn->Connected()) << "nothing connects while the form is read";
        conn->SetComponentStateFlag(rtl::csLoading, false);
        bool raised = false;
        try {
            conn->Loaded();
        } catch (const rtl::Exception& E) {
            raised = true;
            EXPECT_STREQ(E.what(), "Cannot connect");
        }
        EXPECT_EQ(conn->Connected(), c.Connected);
        EXPECT_EQ(raised, c.Raised);
        EXPECT_EQ(shown, c.Shown ? std::vector<AnsiString>{"Cannot connect"} : std::vector<AnsiString>{});
        EXPECT_FALSE(conn->StreamedConnected());
        conn->SetComponentStateFlag(rtl::csDesigning, false);
    }
    rtl::SetApplicationExceptionHandler(previous);
}

}  // namespace
