// The connection's macros as its statements see them: prepared from the collection when it
// changed, with the provider's formatter, and left alone without a provider.
#include <gtest/gtest.h>

#include "tests/components/uni_fixture.h"

namespace {

using namespace unitest;

class UniConnectionMacrosTest : public UniFixture {
protected:
    AnsiString Expanded(const AnsiString& Text) {
        AnsiString text = Text;
        Conn->ExpandMacros(text);
        return text;
    }
};

TEST_F(UniConnectionMacrosTest, WithoutAProviderTheTextStays) {
    Conn->SetProviderName("");
    Conn->Macros()->Add("m", "a");
    EXPECT_EQ(Expanded("{m} {fn CHAR_LENGTH(x)} {if X}"), "{m} {fn CHAR_LENGTH(x)} {if X}");
}

TEST_F(UniConnectionMacrosTest, ChangesReachTheNextExpansion) {
    TUniMacros* macros = Conn->Macros();
    macros->Add("m", "a");
    TUniMacro* conditional = macros->Add("M", "b", "sqlite");
    EXPECT_EQ(Expanded("{m} {if SQLITE}{PROVIDER}{endif} {fn CHAR_LENGTH(x)}"), "b SQLite LENGTH(x)");

    int version = Conn->MacroVersion();
    conditional->SetCondition("ORACLE");
    EXPECT_GT(Conn->MacroVersion(), version);
    EXPECT_EQ(Expanded("{M}"), "a");

    // Inside an update bracket nothing is told until it closes.
    version = Conn->MacroVersion();
    macros->BeginUpdate();
    conditional->SetCondition("");
    conditional->SetName("other");
    EXPECT_EQ(Conn->MacroVersion(), version);
    macros->EndUpdate();
    EXPECT_GT(Conn->MacroVersion(), version);
    EXPECT_EQ(Expanded("{M}/{OTHER}"), "a/b");
}

TEST_F(UniConnectionMacrosTest, ACycleOfConditionsLeavesTheTextUnexpanded) {
    Conn->Macros()->Add("A", "1", "B");
    Conn->Macros()->Add("B", "2", "A");
    AnsiString text = "SELECT {A}";
    EXPECT_EQ(MessageOf([&] { Conn->ExpandMacros(text); }), "Cyclic macros conditions");
    EXPECT_EQ(text, "SELECT {A}");
    // Once the cycle is broken the macros serve again.
    Conn->Macros()->Items(1)->SetCondition("");
    EXPECT_EQ(Expanded("SELECT {A}"), "SELECT 1");
}

// A dataset's added condition is expanded as its statement is.
TEST_F(UniConnectionMacrosTest, AnAddedConditionUsesTheMacros) {
    Conn->Macros()->Add("curator", "8");
    VUdeVizov* q = Query("SELECT number FROM sources ORDER BY number DESC");
    q->SetFilterSQL("curator_id = {curator} AND {fn CHAR_LENGTH(name)} = 2");
    q->Open();
    std::vector<int> numbers;
    for (q->First(); !q->Eof(); q->Next()) numbers.push_back(q->Fields()[0]->AsInteger());
    EXPECT_EQ(numbers, (std::vector<int>{6, 5, 4}));
}

}  // namespace
