// Float columns declared with decimals, as another client reads them from the database file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/sqlite/lite_uni_fixture.h"
#include "tests/support/lite_file_fixture.h"

namespace {

using namespace litetest;

// A float column with decimals keeps no more of them than it declares.
TEST_F(LiteUniTest, FloatColumnsWithDecimalsAreRoundedBeforeTheyReachTheFile) {
    Uni->ExecSQL("CREATE TABLE m (id INTEGER PRIMARY KEY, a FLOAT(10,2), b NUMERIC(10,2), c REAL)");
    auto* ds = Query("SELECT * FROM m", true);
    ds->Open();
    ds->Append();
    ds->FieldByName(std::string_view("id"))->SetAsInteger(1);
    for (const char* n : {"a", "b", "c"}) ds->FieldByName(std::string_view(n))->SetAsFloat(2.0 / 3.0);
    ds->Post();
    EXPECT_EQ(ReadColumn(DbPath, "SELECT a || ' ' || b FROM m"), std::vector<std::string>{"0.67 0.67"});
    EXPECT_NE(ReadColumn(DbPath, "SELECT c FROM m")[0], "0.67");
}

}  // namespace
