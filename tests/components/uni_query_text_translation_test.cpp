// A query's text with provider-neutral constructs: translated each time the statement runs, not
// when the text is set, and never replaced by the statement set before it.
#include <gtest/gtest.h>

#include "tests/components/uni_fixture.h"

namespace {

using namespace unitest;

class UniQueryTextTranslationTest : public UniFixture {};

TEST_F(UniQueryTextTranslationTest, AQueryTextWaitsForTheMacroItNeeds) {
    VUdeVizov* q = Query("DELETE FROM sources WHERE id = 1");
    q->Prepare();
    const AnsiString text = "DELETE FROM sources WHERE number > :n {if MINE}{else} AND {fn NOSUCH(x)}{endif}";
    EXPECT_NO_THROW(q->SetSQL(text));
    EXPECT_EQ(q->SQL(), text);
    EXPECT_FALSE(q->Prepared());
    q->ParamByName("n")->SetAsInteger(4);
    EXPECT_EQ(MessageOf([&] { q->Execute(); }), "Unknown function: NOSUCH");
    EXPECT_EQ(MessageOf([&] { q->Prepare(); }), "Unknown function: NOSUCH");
    EXPECT_EQ(MessageOf([&] { q->Open(); }), "Unknown function: NOSUCH");
    EXPECT_FALSE(q->Prepared());
    EXPECT_FALSE(q->Active());
    EXPECT_EQ(Column("SELECT count(*) FROM sources"), std::vector<std::string>{"6"});

    // The value given before the text translated is the one the statement runs with.
    Conn->Macros()->Add("mine", "");
    q->Execute();
    EXPECT_EQ(Column("SELECT count(*) FROM sources"), std::vector<std::string>{"4"});
}

// A parameter that only a macro's value brings is there once the text translates.
TEST_F(UniQueryTextTranslationTest, AQueryOpensOnceItsTextTranslates) {
    VUdeVizov* q = Query("SELECT name FROM sources WHERE {cond} {if ONE}{else}{fn NOSUCH(1)}{endif} ORDER BY id");
    EXPECT_EQ(MessageOf([&] { q->Open(); }), "Unknown function: NOSUCH");
    Conn->Macros()->Add("one", "");
    Conn->Macros()->Add("cond", "number >= :low");
    q->Prepare();
    q->ParamByName("low")->SetAsInteger(5);
    q->Open();
    std::vector<std::string> names;
    for (q->First(); !q->Eof(); q->Next()) names.push_back(q->FieldByName("name")->AsString());
    EXPECT_EQ(names, (std::vector<std::string>{"S5", "S6"}));
}

// The added condition is translated with the text, when the query opens.
TEST_F(UniQueryTextTranslationTest, AnAddedConditionWaitsForTheMacroItNeeds) {
    VUdeVizov* q = Query("SELECT name FROM sources ORDER BY id");
    EXPECT_NO_THROW(q->SetFilterSQL("number > :low {if TWO}{else}AND {fn NOSUCH(1)}{endif}"));
    q->ParamByName("low")->SetAsInteger(4);
    EXPECT_EQ(MessageOf([&] { q->Open(); }), "Unknown function: NOSUCH");
    EXPECT_FALSE(q->Active());
    Conn->Macros()->Add("two", "");
    q->Open();
    std::vector<std::string> names;
    for (q->First(); !q->Eof(); q->Next()) names.push_back(q->FieldByName("name")->AsString());
    EXPECT_EQ(names, (std::vector<std::string>{"S5", "S6"}));
}

}  // namespace
