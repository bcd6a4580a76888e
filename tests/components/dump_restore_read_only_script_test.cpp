// A script restored from a file the user may only read: the restore needs no more than reading it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "script_fixture.h"

namespace scripttest {
namespace {

struct DumpRestoreReadOnlyScript : ScriptFixture {};

TEST_F(DumpRestoreReadOnlyScript, ReadOnlyScriptFileIsRestored) {
    WriteFile("ro.sql", "CREATE TABLE t (a INTEGER);\nINSERT INTO t VALUES (1);\nINSERT INTO t VALUES (2);\n");
    ASSERT_EQ(::chmod(Path("ro.sql").c_str(), 0444), 0);
    rtl::TOwnedPtr<TLiteDump> dump(rtl::Create<TLiteDump>(nullptr));
    dump->SetConnection(Conn.get());
    dump->RestoreFromFile(Path("ro.sql"));
    EXPECT_EQ(Rows("SELECT a FROM t ORDER BY a"), (std::vector<std::string>{"i:1", "i:2"}));
}

}  // namespace
}  // namespace scripttest
