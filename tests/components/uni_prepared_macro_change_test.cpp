// A prepared query or statement runs the text its connection's macros give now, not the one it
// was prepared with.
#include <gtest/gtest.h>

#include "tests/components/uni_fixture.h"

namespace {

using namespace unitest;

class UniPreparedMacroChangeTest : public UniFixture {};

TEST_F(UniPreparedMacroChangeTest, APreparedQueryOpensWithTheNewText) {
    Conn->Macros()->Add("tbl", "sources");
    VUdeVizov* q = Query("SELECT count(*) AS n FROM {tbl}");
    q->Prepare();
    ASSERT_TRUE(q->Prepared());
    Conn->Macros()->Items(0)->SetValue("contacts");
    q->Open();
    EXPECT_EQ(q->FieldByName("n")->AsInteger(), 0);
    EXPECT_TRUE(q->Prepared()) << "prepared again for the new text";
    q->Close();

    Conn->Macros()->Items(0)->SetValue("sources");
    q->Open();
    EXPECT_EQ(q->FieldByName("n")->AsInteger(), 6);
    q->Close();

    // A text the change makes wrong is reported by the next open, and the query is left unprepared.
    Conn->Macros()->Items(0)->SetValue("nowhere");
    EXPECT_THROW(q->Open(), EUniError);
    EXPECT_FALSE(q->Active());
    EXPECT_FALSE(q->Prepared());
    Conn->Macros()->Items(0)->SetValue("contacts");
    q->Open();
    EXPECT_EQ(q->FieldByName("n")->AsInteger(), 0);
}

TEST_F(UniPreparedMacroChangeTest, APreparedQueryExecutesTheNewText) {
    Raw("CREATE TABLE log_a (x INTEGER); CREATE TABLE log_b (x INTEGER);");
    Conn->Macros()->Add("log", "log_a");
    VUdeVizov* q = Query("INSERT INTO {log} (x) VALUES (:x)", false);
    q->Prepare();
    q->Params()->Items(0)->SetValue(Variant(1));
    q->Execute();
    Conn->Macros()->Items(0)->SetValue("log_b");
    q->Params()->Items(0)->SetValue(Variant(2));
    q->Execute();
    EXPECT_EQ(Column("SELECT x FROM log_a"), std::vector<std::string>{"1"});
    EXPECT_EQ(Column("SELECT x FROM log_b"), std::vector<std::string>{"2"});
}

}  // namespace
