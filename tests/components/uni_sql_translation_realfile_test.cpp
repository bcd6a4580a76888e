// Provider-neutral constructs in statements run on a real SQLite file: what the translated text
// gives, and what a failed translation leaves behind.
#include <gtest/gtest.h>

#include "tests/components/test_provider.h"
#include "tests/components/uni_fixture.h"

namespace {

using namespace unitest;

class UniSqlTranslationTest : public UniFixture {};

TEST_F(UniSqlTranslationTest, TranslatedConstructsRunOnTheFile) {
    Conn->Macros()->Add("tbl", "sources");
    Conn->Macros()->Add("big", "number > 4", "");
    Conn->Macros()->Add(A(u8"поле"), "name");
    struct Case {
        const char* SQL;
        const char* Expected;
    };
    const Case cases[] = {
        {"SELECT {fn CHAR_LENGTH('abcd')}", "4"},
        {"SELECT {if SQLITE}'A'{else}'B'{endif}", "A"},
        {"SELECT {if ORACLE}'A'{else}'B'{endif}", "B"},
        {"SELECT '{PROVIDER}'", "{PROVIDER}"},
        {"SELECT {date '2014-10-20'}", "2014-10-20"},
        {"SELECT {timestamp '2014-10-20 10:20:30'}", "2014-10-20 10:20:30"},
        {"SELECT {fn DATEADD(day, 3, '2014-10-20')}", "2014-10-23"},
        {"SELECT {fn DATEADD(day, -3, {date '2014-10-20'})}", "2014-10-17"},
        {"SELECT count(*) -- how many\nFROM {tbl} WHERE {big}", "2"},
        {"SELECT \"name\" FROM {TBL} WHERE number = 6", "S6"},
    };
    for (const Case& c : cases) {
        const Variant v = Scalar(c.SQL);
        EXPECT_EQ(v.IsNull() ? AnsiString("<null>") : v.AsAnsiString(), c.Expected) << c.SQL;
    }
    // Macro names match whatever their letters' case.
    EXPECT_EQ(Scalar("SELECT {fn CHAR_LENGTH({" + A(u8"ПОЛЕ") + "})} FROM sources WHERE id = 1").AsInteger(), 2);
}

// A text that cannot be translated is no error when it is set, only when it is run; the statement
// set before it must not run in its place.
TEST_F(UniSqlTranslationTest, AnUntranslatableTextFailsWhenRunAndNeverRunsTheStatementBeforeIt) {
    rtl::TOwnedPtr<TUniSQL> sql(rtl::Create<TUniSQL>(nullptr));
    sql->SetConnection(Conn.get());
    sql->SetSQL("DELETE FROM sources WHERE id = 1");
    EXPECT_NO_THROW(sql->SetSQL("DELETE FROM sources WHERE id = :id {if SQLITE}"));
    EXPECT_EQ(sql->SQL(), "DELETE FROM sources WHERE id = :id {if SQLITE}");
    EXPECT_EQ(MessageOf([&] { sql->Execute(); }), "{if} statement not completed");
    EXPECT_EQ(MessageOf([&] { sql->Prepare(); }), "{if} statement not completed");
    EXPECT_FALSE(sql->Prepared());
    EXPECT_EQ(Column("SELECT count(*) FROM sources"), std::vector<std::string>{"6"});

    // Once the text translates, its parameters are there and it runs.
    sql->SetSQL("DELETE FROM sources WHERE id = :id {fn NOSUCH(1)}");
    sql->SetSQL("DELETE FROM sources WHERE id = :id {if SQLITE}AND 1 = 1{endif}");
    sql->ParamByName("id")->SetAsInteger(2);
    sql->Execute();
    EXPECT_EQ(Column("SELECT id FROM sources WHERE id <= 2"), std::vector<std::string>{"1"});
}

// A macro defined after the text was set is what makes it translatable.
TEST_F(UniSqlTranslationTest, ATextWaitsForTheMacroItNeeds) {
    rtl::TOwnedPtr<TUniSQL> sql(rtl::Create<TUniSQL>(nullptr));
    sql->SetConnection(Conn.get());
    sql->SetSQL("DELETE FROM sources WHERE {cond}{if MINE}{else} AND {fn NOSUCH(x)}{endif}");
    EXPECT_EQ(MessageOf([&] { sql->Execute(); }), "Unknown function: NOSUCH");
    Conn->Macros()->Add("mine", "");
    Conn->Macros()->Add("cond", "number > 4");
    sql->Execute();
    EXPECT_EQ(Column("SELECT count(*) FROM sources"), std::vector<std::string>{"4"});
}

// A query keeps no earlier text to fall back on: an untranslatable one fails to open or run.
TEST_F(UniSqlTranslationTest, AQueryWithAnUntranslatableTextFailsToOpenAndToRun) {
    VUdeVizov* q = Query("DELETE FROM sources WHERE id = 1");
    EXPECT_NO_THROW(q->SetSQL("DELETE FROM sources WHERE id = 2 {if SQLITE}"));
    EXPECT_EQ(MessageOf([&] { q->Execute(); }), "{if} statement not completed");
    EXPECT_EQ(MessageOf([&] { q->Open(); }), "{if} statement not completed");
    EXPECT_FALSE(q->Active());
    EXPECT_EQ(Column("SELECT count(*) FROM sources"), std::vector<std::string>{"6"});
}

// Another provider brings its own formatter, and the macros are prepared again against its
// predefined ones.
TEST_F(UniSqlTranslationTest, AnotherProviderTranslatesWithItsOwnFormatter) {
    UniProviders().RegisterProvider(uptest::TSeveralTransactionsProvider::StaticClass());
    struct Unregister {
        ~Unregister() { UniProviders().UnRegisterProvider(uptest::TSeveralTransactionsProvider::StaticClass()); }
    } unregister;
    Conn->Macros()->Add("m", "a");
    Conn->Macros()->Add("m", "b", "SQLITE");
    auto expanded = [&] {
        AnsiString text = "{m}/{PROVIDER}";
        Conn->ExpandMacros(text);
        return text;
    };
    EXPECT_EQ(expanded(), "b/SQLite");
    Conn->SetProviderName("DBF");
    EXPECT_EQ(expanded(), "a/");
    Conn->SetProviderName("SQLite");
    EXPECT_EQ(expanded(), "b/SQLite");
}

// A removed macro is gone from the next statement's text, and a prepared statement is prepared again.
TEST_F(UniSqlTranslationTest, ARemovedMacroLeavesTheNextText) {
    Conn->Macros()->Add("cond", "WHERE number > 4");
    Conn->Macros()->Add("other", "x");
    rtl::TOwnedPtr<TUniSQL> sql(rtl::Create<TUniSQL>(nullptr));
    sql->SetConnection(Conn.get());
    sql->SetSQL("DELETE FROM sources {cond}");
    sql->Prepare();
    const int version = Conn->MacroVersion();
    Conn->Macros()->Delete(0);
    EXPECT_GT(Conn->MacroVersion(), version);
    AnsiString text = "[{cond}]";
    Conn->ExpandMacros(text);
    EXPECT_EQ(text, "[]");
    Conn->Macros()->Clear();
    Conn->Macros()->Add("cond", "WHERE number = 1");
    sql->Execute();
    EXPECT_EQ(Column("SELECT count(*) FROM sources"), std::vector<std::string>{"5"});
}

// A provider's formatter may answer for functions its table lacks; it gets the arguments as written.
TEST(UniSqlFormatterUnknownFunction, ADerivedFormatterSuppliesTheText) {
    class TAnsweringFormatter : public TUniSqlFormatter {
    public:
        void UnknownFunction(const AnsiString& Name, const std::vector<AnsiString>& Args, AnsiString& Result) override {
            Result = Name + "<";
            for (const AnsiString& a : Args) Result += "[" + a + "]";
            Result += ">";
        }
    };
    rtl::TOwnedPtr<TAnsweringFormatter> f(rtl::Create<TAnsweringFormatter>());
    AnsiString text = "SELECT {fn Own( a, f(b, c) ,'x)')}, {fn Bare}, {fn Empty()}, {fn Tail(a , b )}";
    f->Expand(text);
    EXPECT_EQ(text, "SELECT Own<[ a][ f(b, c) ]['x)']>, Bare<>, Empty<[]>, Tail<[a ][ b ]>");
}

}  // namespace
