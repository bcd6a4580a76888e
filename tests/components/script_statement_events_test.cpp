// When a script's statement handlers run and which processor and delimiter a step uses: the after
// handler of a statement whose failure stops the script, the processor a step installs, and a walk
// that reached the end starting again, and the base classes refusing what only a dialect knows.
#include <gtest/gtest.h>

#include <functional>

#include "tests/components/script_fixture.h"

using namespace scripttest;

namespace {

// A processor that splits with the plain SQL lexer.
class TPlainProcessor : public TDAScriptProcessor {
    RTL_CLASS(TPlainProcessor, TDAScriptProcessor)
public:
    using TDAScriptProcessor::TDAScriptProcessor;
    const store::TParserClass& GetParserClass() override { return store::TSQLParser::StaticClass(); }
};

TEST_F(ScriptFixture, StatementStoppedByItsErrorStillReachesTheAfterHandler) {
    Conn->ExecSQL("CREATE TABLE t (a INTEGER)");
    std::vector<std::string> events;
    Script->AfterExecute = [&](rtl::TObject*, const AnsiString& SQL) { events.push_back("after " + rtl::Trim(SQL)); };
    Script->OnError = [&](rtl::TObject*, rtl::Exception&, const AnsiString& SQL, TErrorAction& Action) {
        events.push_back("error " + SQL);
        Action = eaAbort;
    };
    EXPECT_NO_THROW(Run("INSERT INTO t VALUES (1);\nINSERT INTO nowhere VALUES (2);\nINSERT INTO t VALUES (3);"));
    EXPECT_EQ(events,
              (std::vector<std::string>{"after INSERT INTO t VALUES (1)", "error INSERT INTO nowhere VALUES (2)",
                                        "after INSERT INTO nowhere VALUES (2)"}));
    EXPECT_EQ(Rows("SELECT a FROM t"), std::vector<std::string>{"i:1"});
}

TEST_F(ScriptFixture, StepReplacesAProcessorOfAnotherClassAndTakesTheScriptsDelimiter) {
    Conn->ExecSQL("CREATE TABLE t (a INTEGER)");
    Script->SetProcessor(rtl::Create<TPlainProcessor>(Script.get()));
    EXPECT_EQ(&Script->Macros()->ParserClass(), &store::TSQLParser::StaticClass());
    Script->SetDelimiter("!!");
    Script->SQL()->SetText("INSERT INTO t VALUES (1)!!INSERT INTO t VALUES (2)!!");
    ASSERT_TRUE(Script->ExecuteNext());
    EXPECT_TRUE(Script->Processor()->ClassType()->InheritsFrom(&sqlite::TLiteScriptProcessor::StaticClass()));
    EXPECT_EQ(Script->Processor()->Delimiter(), "!!");
    EXPECT_EQ(&Script->Macros()->ParserClass(), &Script->Processor()->GetParserClass());
    EXPECT_EQ(&Script->InternalSQL()->Macros()->ParserClass(), &Script->Processor()->GetParserClass());
    EXPECT_EQ(Rows("SELECT a FROM t"), std::vector<std::string>{"i:1"});
}

TEST_F(ScriptFixture, StepAfterTheEndStartsFromTheBeginning) {
    Conn->ExecSQL("CREATE TABLE t (a INTEGER)");
    Script->SQL()->SetText("INSERT INTO t VALUES (1);\n\n");
    EXPECT_TRUE(Script->ExecuteNext());
    EXPECT_FALSE(Script->ExecuteNext());
    EXPECT_FALSE(Script->Processor()->HasParser());
    EXPECT_TRUE(Script->ExecuteNext());
    EXPECT_EQ(Rows("SELECT a FROM t"), (std::vector<std::string>{"i:1", "i:1"}));
}

// The base classes name no dialect: asked for what only a dialect knows, they stop with an
// assertion that says where.
TEST_F(ScriptFixture, BaseClassesStopWhereADialectIsNeeded) {
    rtl::TOwnedPtr<TDAScript> bare(rtl::Create<TDAScript>(nullptr));
    rtl::TOwnedPtr<TDAScriptProcessor> processor(rtl::Create<TDAScriptProcessor>(Script.get()));
    const struct {
        const char* What;
        std::function<void()> Call;
        const char* Text;
        int Line;
    } cases[] = {
        {"script's processor class", [&] { bare->ExecuteNext(); }, "Assertion failure", 979},
        {"processor's lexer class", [&] { processor->GetParserClass(); }, "Should be overriden", 381},
        {"processor's property set", [&] { processor->SetProp(5, Variant(1)); }, "5", 364},
        {"processor's property read", [&] { processor->GetProp(7); }, "7", 358},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        try {
            c.Call();
            ADD_FAILURE() << "no assertion";
        } catch (const rtl::EAssertionFailed& e) {
            EXPECT_EQ(e.Text(), c.Text);
            EXPECT_EQ(e.Unit(), "DAScript");
            EXPECT_EQ(e.Line(), c.Line);
        }
    }
}

}  // namespace
