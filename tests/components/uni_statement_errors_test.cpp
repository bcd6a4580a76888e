// Every way of running a wrong statement through a query or an SQL component reports the engine's
// error as the universal error, keeping its message, code and component.
#include "uni_fixture.h"

namespace unitest {
namespace {

using UniStatementErrorsTest = UniFixture;

TEST_F(UniStatementErrorsTest, PrepareOpenAndExecuteRaiseTheUniversalError) {
    VUdeVizov* q = Query("SELECT * FROM no_such_table");
    rtl::TOwnedPtr<TUniSQL> sql(rtl::Create<TUniSQL>(nullptr));
    sql->SetConnection(Conn.get());
    sql->SetSQL("DELETE FROM no_such_table");
    const struct {
        const char* Name;
        std::function<void()> Run;
    } cases[] = {
        {"query prepare", [&] { q->Prepare(); }},       {"query open", [&] { q->Open(); }},
        {"query execute", [&] { q->Execute(); }},       {"statement prepare", [&] { sql->Prepare(); }},
        {"statement execute", [&] { sql->Execute(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        try {
            c.Run();
            ADD_FAILURE() << "no error";
        } catch (const daccess::EDAError& e) {
            const auto* uni = dynamic_cast<const EUniError*>(&e);
            ASSERT_NE(uni, nullptr);
            ASSERT_NE(uni->InnerError(), nullptr);
            EXPECT_EQ(e.ErrorCode(), uni->InnerError()->ErrorCode());
            EXPECT_EQ(e.Message(), uni->InnerError()->Message());
            EXPECT_NE(e.Message().find("no_such_table"), AnsiString::npos);
            EXPECT_EQ(e.Component(), uni->InnerError()->Component());
        }
        EXPECT_FALSE(q->Active());
        EXPECT_FALSE(q->Prepared());
        EXPECT_FALSE(sql->Prepared());
    }
}

}  // namespace
}  // namespace unitest
