// A statement run again from inside its own run (a function it calls) does nothing the second time.
#include "uni_fixture.h"

namespace unitest {
namespace {

struct ReentrantExecuteTest : UniFixture {};

TEST_F(ReentrantExecuteTest, AStatementRunFromItsOwnFunctionRunsOnce) {
    Conn->Connect();
    rtl::TOwnedPtr<TUniSQL> sql(rtl::Create<TUniSQL>(nullptr));
    int calls = 0;
    bool executingInside = false;
    sqlite::TLiteUtils::RegisterFunction(
        Conn.get(), "again",
        [&](const sqlite::TLiteFunctionArgs&) {
            ++calls;
            executingInside = sql->Executing();
            sql->Execute();
            return Variant(1);
        },
        0);
    sql->SetConnection(Conn.get());
    sql->SetSQL("INSERT INTO numbers VALUES (3, again())");
    EXPECT_EQ(MessageOf([&] { sql->Execute(); }), "");
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(executingInside);
    EXPECT_FALSE(sql->Executing());
    EXPECT_EQ(Column("SELECT last FROM numbers WHERE kind = 3"), std::vector<std::string>{"1"});
}

}  // namespace
}  // namespace unitest
