// The client library of a connection: loaded by its first connect and kept until the mode
// changes, so that a new library name takes effect only then.
#include "tests/sqlite/lite_fixture.h"

using namespace litetest;

namespace {

TEST_F(LiteTest, AChangedClientLibraryAppliesOnlyOnceTheLoadedOneIsReleased) {
    const AnsiString missing = "libvelmorat_no_such_engine.so";
    TSQLiteConnection* c = Open();
    EXPECT_EQ(c->GetServerVersion(), AnsiString(sqlite3_libversion()));
    c->Disconnect();
    EXPECT_TRUE(c->API()->Loaded());
    c->SetProp(pidClientLibrary, Variant(missing));
    c->Connect("");
    EXPECT_TRUE(c->GetConnected()) << "the library loaded before serves on";

    // Through direct mode and back: the table is bound anew, now from the named library.
    c->SetProp(pidDirect, Variant(true));
    EXPECT_FALSE(c->GetConnected());
    c->Connect("");
    EXPECT_EQ(c->GetServerVersion(), AnsiString(sqlite3_libversion()) + " (direct access)");
    c->SetProp(pidDirect, Variant(false));
    EXPECT_FALSE(c->API()->Loaded());
    EXPECT_EQ(MessageOf([&] { c->Connect(""); }), SCannotLoadClientLibrary + missing);
    EXPECT_FALSE(c->GetConnected());
    EXPECT_FALSE(c->API()->Loaded());
    EXPECT_EQ(c->API()->SQLite, nullptr);

    c->SetProp(pidClientLibrary, Variant(AnsiString()));
    c->Connect("");
    EXPECT_TRUE(c->GetConnected());
}

}  // namespace
