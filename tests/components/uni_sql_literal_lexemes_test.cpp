// Statement texts whose literals hold what would otherwise be parameters, comments or quotes:
// the file receives the literals as written, and only the real parameter is bound.
#include <string>
#include <vector>

#include "tests/components/uni_fixture.h"

namespace unitest {
namespace {

struct UniSQLLiteralLexemesTest : UniFixture {};

TEST_F(UniSQLLiteralLexemesTest, LiteralsReachTheFileAsWritten) {
    rtl::TOwnedPtr<TUniSQL> sql(rtl::Create<TUniSQL>(nullptr));
    sql->SetConnection(Conn.get());
    sql->SetSQL(
        "INSERT INTO contacts (source_id, person) VALUES\n"
        "  (:id, 'at 10:30 -- not /* a */ comment'),\n"
        "  (:id + 1, 'it''s :name'), -- :hidden\n"
        "  (:id + 2, \"person\" || ':x') /* :also */");
    ASSERT_EQ(sql->Params()->Count(), 1);
    EXPECT_EQ(sql->Params()->Items(0)->Name(), "id");
    sql->Params()->ParamByName("id")->SetValue(Variant(40));
    sql->Execute();
    // The engine reads a quoted name that names no column here as text.
    EXPECT_EQ(Column("SELECT source_id || '|' || ifnull(person, '<null>') FROM contacts ORDER BY source_id"),
              (std::vector<std::string>{"40|at 10:30 -- not /* a */ comment", "41|it's :name", "42|person:x"}));
}

}  // namespace
}  // namespace unitest
