// The SQLite provider leaves the registry when the program ends, and the registry still answers
// then: anything that looks a provider up during shutdown finds none instead of a freed one.
#include <gtest/gtest.h>

#include <cstdlib>

#include "data/components/UniProvider.h"
#include "data/sqlite/SQLiteUniProvider.h"

namespace {

using components::UniProviders;

// Runs after the provider's own shutdown step: it was registered after this handler.
void CheckRegistryAtExit() {
    const bool gone = UniProviders().GetProvider("SQLite") == nullptr;
    const bool entryKept = UniProviders().FindProviderDesc("SQLite") != nullptr;
    std::_Exit(gone && entryKept ? 7 : 8);
}

TEST(LiteProviderAtExit, TheProviderIsUnregisteredWhenTheProgramEnds) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, the provider not yet registered
    EXPECT_EXIT(
        {
            if (UniProviders().GetProvider("SQLite")) std::_Exit(9);
            std::atexit(CheckRegistryAtExit);
            sqlite::RegisterSQLiteUniProvider();
            if (UniProviders().GetProvider("sqlite") != UniProviders().GetProvider("SQLITE") ||
                !UniProviders().GetProvider("SQLite") || UniProviders().GetProvider(" SQLite"))
                std::_Exit(10);
            std::exit(0);
        },
        testing::ExitedWithCode(7), "");
}

}  // namespace
