// A client library named with its folder comes with the libraries it needs: they are taken from
// that folder, held while the library is, and released with it.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>

#include "data/sqlite/LiteCallUni.h"
#include "data/sqlite/LiteConstsUni.h"
#include "framework/rtl/Exceptions.h"

using namespace sqlite;

namespace {

constexpr const char* Dependency = "libfolder_engine_dep.so";

bool ProcessHolds(const char* Name) {
    void* held = ::dlopen(Name, RTLD_NOW | RTLD_NOLOAD);
    if (held) ::dlclose(held);
    return held != nullptr;
}

TEST(LiteClientLibraryFolder, NeededLibrariesAreReadFromTheLibraryFile) {
    const auto needed = NeededLibraries(VELMORAT_FOLDER_ENGINE);
    EXPECT_NE(std::find(needed.begin(), needed.end(), Dependency), needed.end());
    EXPECT_TRUE(NeededLibraries(__FILE__).empty());
    EXPECT_TRUE(NeededLibraries("/no/such/library.so").empty());
}

TEST(LiteClientLibraryFolder, ALibraryNamedWithItsFolderTakesWhatItNeedsFromThere) {
    // The loader alone does not look in the library's folder.
    void* plain = ::dlopen(VELMORAT_FOLDER_ENGINE, RTLD_NOW | RTLD_LOCAL);
    if (plain) ::dlclose(plain);
    ASSERT_EQ(plain, nullptr);
    ASSERT_FALSE(ProcessHolds(Dependency));

    TSQLite3API api;
    api.SetClientLibrary(VELMORAT_FOLDER_ENGINE);
    api.Load();
    ASSERT_TRUE(api.Loaded());
    EXPECT_STREQ(api.sqlite3_libversion(), "folder engine 1.0");
    EXPECT_FALSE(api.HasColumnMetadata());
    try {
        api.sqlite3_open(":memory:", &api.SQLite);
        ADD_FAILURE() << "an entry point the library lacks was called";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), SSQLiteNotLinked);
    }
    EXPECT_TRUE(ProcessHolds(Dependency));

    api.Unload();
    EXPECT_FALSE(ProcessHolds(Dependency));
    api.Load();
    EXPECT_STREQ(api.sqlite3_libversion(), "folder engine 1.0");
}

}  // namespace
