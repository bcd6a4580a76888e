// "my_lower", the SQL function start-up registers for the database's views and triggers: its
// argument taken as text, lower-cased by the single-byte code page, always text.
#include "dbmod_fixture.h"

namespace apptest {
namespace {

using MyLowerTest = DBModFixture;

TEST_F(MyLowerTest, LowerCasesItsArgumentTakenAsText) {
    const struct {
        const char8_t* Argument;
        const char8_t* Result;
    } cases[] = {
        {u8"'АрХИВ Fund'", u8"архив fund"},
        {u8"'ЁЛКА Ъ'", u8"ёлка ъ"},
        {u8"12", u8"12"},
        {u8"NULL", u8""},
        {u8"''", u8""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(U(c.Argument));
        rtl::TOwnedPtr<VUdeVizov> q(rtl::Create<VUdeVizov>(nullptr));
        q->SetConnection(Mod->zServer.get());
        const std::string arg = U(c.Argument);
        q->SetSQL(A(reinterpret_cast<const char8_t*>(
            ("SELECT my_lower(" + arg + ") AS r, typeof(my_lower(" + arg + ")) AS t").c_str())));
        q->Open();
        EXPECT_EQ(rtl::AnsiToUTF8(q->FieldByName("r")->AsString()), U(c.Result));
        EXPECT_FALSE(q->FieldByName("r")->IsNull());
        EXPECT_EQ(q->FieldByName("t")->AsString(), "text");
    }
}

// A view of the database that calls it reads through the module's connection.
TEST_F(MyLowerTest, AViewOfTheDatabaseCallsIt) {
    Raw(u8"INSERT INTO sources (id, sourcekind_id, source_name) VALUES (1, 1, 'Завод ЛУЧ'), (2, 1, NULL);"
        u8"CREATE VIEW v_lower AS SELECT id, my_lower(source_name) AS name FROM sources ORDER BY id;");
    rtl::TOwnedPtr<VUdeVizov> q(rtl::Create<VUdeVizov>(nullptr));
    q->SetConnection(Mod->zServer.get());
    q->SetSQL("SELECT name FROM v_lower");
    q->Open();
    EXPECT_EQ(rtl::AnsiToUTF8(q->Fields()[0]->AsString()), U(u8"завод луч"));
    q->Next();
    EXPECT_EQ(q->Fields()[0]->AsString(), "");
    EXPECT_FALSE(q->Fields()[0]->IsNull());
}

}  // namespace
}  // namespace apptest
