/*
 * Checks how the universal SQL formatter rewrites statement text. {fn ...} calls are looked up in
 * a function table and filled through format templates. {if}/{else}/{endif} blocks keep one
 * branch, depending on whether a name is a predefined or user macro. {NAME} macros expand
 * recursively, date and time literals go through their own templates, and double-quoted names take
 * the formatter's quote characters. A fixture builds provider-shaped tables and hands them to the
 * formatter. A derived fixture first prepares connection macros into the same name and value
 * lists, covering conditional definitions, cycles, depth bounds and change notification.
 */
#include <gtest/gtest.h>

#include <array>

#include "data/components/UniConsts.h"
#include "data/components/UniProvider.h"
#include "framework/rtl/Text.h"

using namespace components;

namespace {

// A formatter with tables shaped like a real provider's.
class FormatterTest : public ::testing::Test {
protected:
    // Each function line is NAME=template. Plain %s slots take the call's arguments in order, and
    // %n:s picks one by index. So DATEADD(day, 3, d) becomes DATE( d, ' 3 day'), with the leading
    // spaces kept from the arguments as they were split at the commas.
    void SetUp() override {
        Functions.reset(rtl::Create<rtl::TStringList>());
        for (const char* f : {"CHAR_LENGTH=LENGTH(%s)", "SUBSTRING=SUBSTR(%s, %s, %s)", "CONCAT=%s || %s",
                              "CURRENT_DATE=CURRENT_DATE", "DATEADD=DATE(%2:s, '%1:s %0:s')", "__DATE_TIME_LITERAL=%s",
                              "__DATE_LITERAL=%s", "__TIME_LITERAL=%s", "TWO=%s%s"})
            Functions->Add(f);
        Predefined.reset(rtl::Create<rtl::TStringList>());
        // These macros answer {if} tests and {NAME} expansions. SQLITE= has an empty value yet
        // still counts as defined, so {if SQLITE} takes its first branch.
        for (const char* m : {"PROVIDER=SQLite", "SQLITE=", "DATETIME=TEXT", "DOUBLE=DOUBLE"}) Predefined->Add(m);
        Names.reset(rtl::Create<rtl::TStringList>());
        Values.reset(rtl::Create<rtl::TStringList>());
        // The lists are only handed over here. F is declared after them, so it is destroyed before
        // them when the fixture goes.
        F.reset(rtl::Create<TUniSqlFormatter>());
        F->SetFunctions(Functions.get());
        F->SetPredefinedMacros(Predefined.get());
        F->SetMacroLists(Names.get(), Values.get());
    }
    // Names and Values are parallel lists: the macro at index i of Names takes the value at index
    // i of Values, so both must always grow together.
    void Macro(const char* Name, const char* Value) {
        Names->Add(Name);
        Values->Add(Value);
    }
    // Expand rewrites its argument in place; taking Text by value lets callers pass literals and
    // still read back the result.
    AnsiString Expand(AnsiString Text) {
        F->Expand(Text);
        return Text;
    }
    // Returns the thrown message, or the fixed text <no exception> when expansion succeeds, so one
    // table column can hold errors and successes alike.
    std::string ErrorOf(const AnsiString& Text) {
        try {
            Expand(Text);
        } catch (const rtl::Exception& e) {
            return e.Message();
        }
        return "<no exception>";
    }
    rtl::TOwnedPtr<rtl::TStringList> Functions, Predefined, Names, Values;
    rtl::TOwnedPtr<TUniSqlFormatter> F;
};

TEST_F(FormatterTest, TranslationTable) {
    Macro("TBL", "sources");
    Macro("WRAP", "{TBL} s");
    struct Case {
        const char* In;
        const char* Out;
    };
    // Inside a false {if} branch, nested blocks and even unknown functions are skipped without
    // being resolved, which is why NOSUCH there raises nothing.
    const Case cases[] = {
        {"SELECT {fn CHAR_LENGTH(name)} FROM t", "SELECT LENGTH(name) FROM t"},
        {"{fn DATEADD(day, 3, d)}", "DATE( d, ' 3 day')"},
        {"{fn SUBSTRING(f(a, b), 1, 2)}", "SUBSTR(f(a, b),  1,  2)"},
        {"{fn CONCAT('a,b', ')')}", "'a,b' ||  ')'"},
        {"{fn CURRENT_DATE}", "CURRENT_DATE"},
        {"{fn CURRENT_DATE()}", "CURRENT_DATE"},
        {"{fn char_length({TBL})}", "LENGTH(sources)"},
        {"{if SQLITE}A{else}B{endif}", "A"},
        {"{if ORACLE}A{else}B{endif}", "B"},
        {"{if sqlite}{if ORACLE}A{else}B{endif}{else}C{endif}", "B"},
        {"{if ORACLE}{if SQLITE}A{endif}{endif}x", "x"},
        {"{if ORACLE}{if SQLITE}A{else}B{endif}{else}C{endif}", "C"},
        {"{if ORACLE}{if SQLITE}{if TBL}A{endif}B{endif}{endif}", ""},
        {"{if ORACLE}{fn NOSUCH(1)}{endif}x", "x"},
        {"{if TBL}yes{endif}", "yes"},
        {"{PROVIDER}", "SQLite"},
        {"{provider}", "SQLite"},
        {"a{FOO}b", "ab"},
        {"a{FOO bar}b", "ab"},
        {"{DATETIME NOT NULL}", "TEXT NOT NULL"},
        {"SELECT * FROM {WRAP}", "SELECT * FROM sources s"},
        {"{date '2014-10-20'}", "'2014-10-20'"},
        {"{time   '10:20:30'  }", "'10:20:30'"},
        {"{timestamp '2014-10-20 10:20:30'}", "'2014-10-20 10:20:30'"},
        {"{date 'not a date'}", "'not a date'"},
        {"SELECT 1 -- note\nFROM t", "SELECT 1 /* note*/\nFROM t"},
        {"SELECT 1 -- a */ b\n", "SELECT 1 -- a */ b\n"},
        {"select \"my col\" from t where s = '{x}'", "select \"my col\" from t where s = '{x}'"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Expand(c.In), c.Out) << c.In;
}

// Each row names the first complaint the parser raises. This covers a stray {else} or {endif}, a
// name that is empty or starts with a space or a quote, brackets that do not close exactly at the
// end of the call, an unknown function, too many arguments, and a literal whose content is not
// quoted.
TEST_F(FormatterTest, ErrorTable) {
    struct Case {
        const char* In;
        const char* Message;
    };
    const Case cases[] = {
        {"{if X}A", "{if} statement not completed"},
        {"{else}", "Unexpected {else}"},
        {"{if X}A{else}B{else}C{endif}", "Unexpected {else}"},
        {"A{endif}", "Unexpected {endif}"},
        {"{ fn X}", "Empty macro or function name"},
        {"{}", "Empty macro or function name"},
        {"{'a'}", "Empty macro or function name"},
        {"{fn,X}", "Unexpected character"},
        {"{fn}", "Empty function name"},
        {"{fn (1)}", "Empty function name"},
        {"{fn CHAR_LENGTH x}", "Unexpected character"},
        {"{fn CHAR_LENGTH(a}", "Invalid bracket count in function call"},
        {"{fn CHAR_LENGTH(a))}", "Invalid bracket count in function call"},
        {"{fn CHAR_LENGTH(a) x}", "Invalid bracket count in function call"},
        {"{fn NOSUCH(1)}", "Unknown function: NOSUCH"},
        {"{fn SUBSTRING(a, b, c, d)}", "Wrong argument count for function: SUBSTRING"},
        {"{date 2014-10-20}", "Invalid year-month-day string. The format is {date 'yyyy-mm-dd'}"},
        {"{date '}", "Invalid year-month-day string. The format is {date 'yyyy-mm-dd'}"},
        {"{time 10:20}", "Invalid hour-minute-second string. The format is {time 'hh:mm:ss'}"},
        {"{timestamp}", "Invalid timestamp string. The format is {timestamp 'yyyy-mm-dd hh:mm:ss'}"},
    };
    for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.In), c.Message) << c.In;
    // A template that needs more arguments than the call gives.
    EXPECT_THROW(Expand("{fn TWO(a)}"), rtl::EConvertError);
    // This error comes from the format step. TWO needs two %s but gets one argument, and DATEADD
    // given two arguments has no index 2, so both raise EConvertError quoting the template.
    EXPECT_EQ(ErrorOf("{fn TWO(a)}"), "Format '%s%s' invalid or incompatible with argument");
    EXPECT_EQ(ErrorOf("SELECT {fn DATEADD(day, 3)}"),
              "Format 'DATE(%2:s, '%1:s %0:s')' invalid or incompatible with argument");
}

// A expands to B, which expands to A again, and the error names the macro found repeating. SELF
// repeats at once.
TEST_F(FormatterTest, SelfReferringMacrosAreRefusedInsteadOfExpandingWithoutEnd) {
    Macro("A", "x{B}");
    Macro("B", "y{A}");
    Macro("SELF", "{SELF}");
    EXPECT_EQ(ErrorOf("{A}"), "Cyclic macros: B");
    EXPECT_EQ(ErrorOf("{SELF}"), "Cyclic macros: SELF");
    // The depth count is restored after a failure, so a sound macro still expands.
    Macro("C", "{D}{D}");
    Macro("D", "d");
    EXPECT_EQ(Expand("{C}"), "dd");
}

// The subclass changes only LeftQuote and RightQuote. Every double-quoted name, even an empty one,
// gets those characters, while unquoted names stay as they are.
TEST_F(FormatterTest, QuotedNamesTakeTheFormattersQuotes) {
    class TBracketFormatter : public TUniSqlFormatter {
    public:
        char LeftQuote() const override { return '['; }
        char RightQuote() const override { return ']'; }
    };
    rtl::TOwnedPtr<TBracketFormatter> f(rtl::Create<TBracketFormatter>());
    AnsiString text = "SELECT \"a b\", \"\", x FROM \"t\"";
    f->Expand(text);
    EXPECT_EQ(text, "SELECT [a b], [], x FROM [t]");
}

// With no tables set, a date literal finds no template and expansion stops on an assertion that
// reports its unit. {X} and {fn Y} also throw, and a failed Expand leaves the text as it was.
TEST(FormatterWithoutTables, LiteralWithoutTemplateIsAnAssertion) {
    rtl::TOwnedPtr<TUniSqlFormatter> f(rtl::Create<TUniSqlFormatter>());
    AnsiString text = "{date '2014-10-20'}";
    try {
        f->Expand(text);
        ADD_FAILURE();
    } catch (const rtl::EAssertionFailed& e) {
        EXPECT_EQ(e.Unit(), "UniProvider");
        EXPECT_EQ(e.Line(), 1127);
    }
    AnsiString plain = "{X} {fn Y}";
    EXPECT_THROW(f->Expand(plain), rtl::Exception);
    EXPECT_EQ(plain, "{X} {fn Y}");
}

}  // namespace

namespace {

// Connection macros prepared into the formatter's lists, as a connection does before expanding.
class MacroListsTest : public FormatterTest {
protected:
    // Adds a TUniMacros collection whose change event counts notifications in Changes.
    void SetUp() override {
        FormatterTest::SetUp();
        Macros.reset(rtl::Create<TUniMacros>(nullptr));
        Macros->OnMacrosChanged = [this] { ++Changes; };
    }
    // PrepareMacroLists fills Names and Values from the collection, choosing one definition per
    // name, before the text goes through the fixture's formatter.
    AnsiString Prepared(const char* Text) {
        PrepareMacroLists(Macros.get(), F.get(), Names.get(), Values.get());
        return Expand(Text);
    }
    rtl::TOwnedPtr<TUniMacros> Macros;
    int Changes = 0;
};

// Names match without regard to case. A definition whose condition holds replaces an unconditional
// one before it, and is kept even when an unconditional one follows (third row, where "sqlite "
// still holds). Among several that hold, the first wins (fourth row). After a further
// unconditional definition, a later one that holds wins again (fifth row). A condition naming a
// macro holds only if that macro exists after its own condition is settled, so an ORACLE-only flag
// leaves a.
TEST_F(MacroListsTest, ConditionalDefinitionsReplaceTheDefault) {
    struct Case {
        std::vector<std::array<const char*, 3>> Macros;  // name, value, condition
        const char* Expected;
    };
    const Case cases[] = {
        {{{"m", "a", ""}, {"M", "b", "SQLITE"}}, "b"},
        {{{"m", "a", ""}, {"M", "b", "ORACLE"}}, "a"},
        {{{"m", "b", "sqlite "}, {"m", "a", ""}}, "b"},                         // no default before it
        {{{"m", "a", ""}, {"m", "b", "SQLITE"}, {"m", "c", "PROVIDER"}}, "b"},  // first enabled wins
        {{{"m", "a", ""}, {"m", "b", "SQLITE"}, {"m", "x", ""}, {"m", "c", "SQLITE"}}, "c"},
        {{{"flag", "", ""}, {"m", "a", ""}, {"m", "b", "FLAG"}}, "b"},  // a condition names a macro
        {{{"flag", "", "ORACLE"}, {"m", "a", ""}, {"m", "b", "FLAG"}}, "a"},
    };
    for (const Case& c : cases) {
        Macros->Clear();
        for (const auto& m : c.Macros) Macros->Add(m[0], m[1], m[2]);
        EXPECT_EQ(Prepared("{M}"), c.Expected) << c.Macros.size();
    }
}

// A and B make each other's condition, so neither can be settled first, and preparing the lists
// raises instead of evaluating them.
TEST_F(MacroListsTest, CyclicConditionsAreReported) {
    Macros->Add("A", "1", "B");
    Macros->Add("B", "2", "A");
    try {
        Prepared("{A}");
        ADD_FAILURE();
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), "Cyclic macros conditions");
    }
}

// Both 3000-link chains exceed the bound. The value chain fails at the macro whose depth reaches
// MaxMacroDepth and names it. The condition chain fails with its own message, so both fail by
// count rather than by recursion running out of stack.
TEST_F(MacroListsTest, LongAcyclicChainsAreRefusedWithoutExhaustingTheStack) {
    // Values chain M0 -> M1 -> ... -> "end"; conditions chain C0 -> C1 -> ... -> none.
    auto chain = [&](const char* prefix, int links, bool conditions) {
        Macros->Clear();
        for (int i = 0; i < links; ++i) {
            const AnsiString name = prefix + rtl::IntToStr(i), next = prefix + rtl::IntToStr(i + 1);
            const bool last = i + 1 == links;
            // In the condition chain each macro's condition names the next one and the last has
            // none. In the value chain each value is {next} and the last is end.
            if (conditions)
                Macros->Add(name, "c", last ? AnsiString() : next);
            else
                Macros->Add(name, last ? AnsiString("end") : "{" + next + "}");
        }
    };
    auto error = [&](const char* text) {
        try {
            Prepared(text);
        } catch (const rtl::Exception& e) {
            return e.Message();
        }
        return AnsiString("<no exception>");
    };
    chain("M", 3000, false);
    EXPECT_EQ(error("{M0}"), "Macros nested too deeply: M" + rtl::IntToStr(components::MaxMacroDepth));
    chain("C", 3000, true);
    EXPECT_EQ(error("{C0}"), "Macro conditions nested too deeply");
    // A chain within the bound still expands whole.
    chain("M", 100, false);
    EXPECT_EQ(Prepared("{M0}"), "end");
}

// Add and SetValue each raise the count, while SetCondition and SetName inside BeginUpdate and
// EndUpdate do not. Assign then copies name, value and condition onto another macro.
TEST_F(MacroListsTest, ChangesOutsideAnUpdateBracketAreReported) {
    TUniMacro* m = Macros->Add("A", "1");
    const int afterAdd = Changes;
    EXPECT_GE(afterAdd, 1);
    m->SetValue("2");
    EXPECT_EQ(Changes, afterAdd + 1);
    Macros->BeginUpdate();
    m->SetCondition("X");
    m->SetName("B");
    EXPECT_EQ(Changes, afterAdd + 1);
    Macros->EndUpdate();
    TUniMacro* copy = Macros->Add("C", "");
    copy->Assign(m);
    EXPECT_EQ(copy->Name(), "B");
    EXPECT_EQ(copy->Value(), "2");
    EXPECT_EQ(copy->Condition(), "X");
}

}  // namespace

namespace {

// Names in the 1251 code page are matched without regard to case like Latin ones: in a macro,
// in a condition and between definitions of one name.
TEST_F(MacroListsTest, CyrillicNamesAreMatchedWithoutRegardToCase) {
    // UTF8ToAnsi gives single-byte names, so case folding has to work on those bytes. The
    // upper-case definition, whose condition holds, replaces the lower-case default, so both
    // spellings expand to b. The condition on m names the lower-case macro and holds, and {M}
    // finds m.
    const AnsiString lower = rtl::UTF8ToAnsi(u8"тбл"), upper = rtl::UTF8ToAnsi(u8"ТБЛ");
    Macros->Add(lower, "a");
    Macros->Add(upper, "b", "SQLITE");
    Macros->Add("m", "yes", lower);
    EXPECT_EQ(Prepared(("{" + upper + "}{" + lower + "} {M}").c_str()), "bb yes");
    // The lists filled by Prepared above are still in place, so {if} on the lower-case name finds
    // the macro defined in upper case.
    EXPECT_EQ(Expand("{if " + lower + "}1{else}2{endif}"), "1");
}

}  // namespace
