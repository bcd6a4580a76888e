/*
 * Tests the macro collection on its own: scanning SQL for references marked by the macro
 * character, expanding them into values, keeping values across rescans, telling an owner of
 * changes, copying and comparing, and reading a stored binary form. The fake owner answers the
 * collection's questions about whether it is open and what its SQL text is, and counts each notice
 * it gets. The fixture's SetSQL sets the owner's text before rescanning, so both agree. Tests
 * outside the fixture use a collection with no owner.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/access/DBAccess_Params.h"
#include "framework/rtl/Streams.h"
#include "framework/rtl/Text.h"

using namespace daccess;

namespace {

// Stands in for a query: counts how often its SQL had to be derived again.
class TFakeQuery : public rtl::TComponent, public IMacrosOwner {
public:
    explicit TFakeQuery(rtl::TComponent* Owner) : TComponent(Owner) {}

    // Active and SQL are what the collection reads through the owner interface; Changes counts
    // MacrosChanged calls, and tests reset it before the steps they measure.
    bool Active = false;
    AnsiString SQL;
    int Changes = 0;

    bool MacrosOwnerActive() override { return Active; }
    AnsiString MacrosOwnerSQLText() override { return SQL; }
    void MacrosChanged() override { ++Changes; }
};

// Lists names in collection order, which Scan sets to order of first appearance.
std::vector<std::string> Names(const TMacros& macros) {
    std::vector<std::string> names;
    for (int i = 0; i < macros.Count(); ++i) names.push_back(macros.Items(i)->Name());
    return names;
}

// Each setter may notify the owner, so inside the fixture this helper itself adds to the owner's
// Changes count.
TMacro* AddMacro(TMacros& macros, const AnsiString& name, const AnsiString& value, bool active = true) {
    auto* macro = static_cast<TMacro*>(macros.Add());
    macro->SetName(name);
    macro->SetValue(value);
    macro->SetActive(active);
    return macro;
}

class MacrosTest : public ::testing::Test {
protected:
    // Declared before macros so the owner exists when the collection is created with it, and the
    // collection is freed first.
    rtl::TOwnedPtr<TFakeQuery> query{rtl::Create<TFakeQuery>(nullptr)};
    rtl::TOwnedPtr<TMacros> macros{rtl::Create<TMacros>(query.get())};

    // The MacroByName error message quotes this name.
    void SetUp() override { query->SetName("qry"); }
    void SetSQL(const AnsiString& sql) {
        query->SQL = sql;
        macros->Scan(sql);
    }
};

}  // namespace

TEST(MacroScanTest, FindsReferencesInOrderOfFirstAppearance) {
    struct Case {
        const char* SQL;
        std::vector<std::string> Names;
    };
    const Case cases[] = {
        {"SELECT * FROM t", {}},
        {"SELECT * FROM t WHERE id IN (&ids)", {"ids"}},
        // Inside strings and comments the character is text.
        {"SELECT '&a', 'x&y' FROM t -- &b\n WHERE x = &c /* &d */", {"c"}},
        {"SELECT &Ids, &ids FROM t", {"Ids"}},
        // A number, a blank, an operator or the end after the character: no reference.
        {"SELECT &1, & b, &= 2, &a FROM t &", {"a"}},
        // Keywords are names after the macro character.
        {"SELECT &fields FROM &table &where &order", {"fields", "table", "where", "order"}},
        {"SELECT * FROM &\"Quoted\"", {"\"Quoted\""}},
    };
    for (const Case& c : cases) {
        TMacros macros;
        macros.Scan(c.SQL);
        EXPECT_EQ(Names(macros), c.Names) << c.SQL;
        for (int i = 0; i < macros.Count(); ++i) {
            EXPECT_TRUE(macros.Items(i)->Active());
            EXPECT_EQ(macros.Items(i)->Value(), "");
        }
    }
}

// Every case expands against the same three macros: an active one, an inactive one whose value 5
// expands to nothing, and one whose value is itself a reference.
TEST(MacroScanTest, ExpandReplacesReferencesAndLeavesTheRestAsWritten) {
    struct Case {
        const char* SQL;
        const char* Expected;
    };
    const Case cases[] = {
        {"SELECT * FROM t WHERE id IN (&ids)", "SELECT * FROM t WHERE id IN (1,2,3)"},
        {"select * from t where id in (&IDS) or id = &ids", "select * from t where id in (1,2,3) or id = 1,2,3"},
        {"SELECT 'a&ids' FROM t -- &ids\n/* &ids */", "SELECT 'a&ids' FROM t -- &ids\n/* &ids */"},
        {"SELECT &1, & ids, &= 2 FROM t &", "SELECT &1, & ids, &= 2 FROM t &"},
        {"SELECT * FROM t WHERE a = &off", "SELECT * FROM t WHERE a = "},
        // A name the collection does not hold is dropped.
        {"SELECT &zz FROM t", "SELECT  FROM t"},
        // A value is inserted as it is, never expanded again.
        {"SELECT * FROM &self", "SELECT * FROM &ids"},
        {"SELECT * FROM t", "SELECT * FROM t"},
    };
    TMacros macros;
    AddMacro(macros, "ids", "1,2,3");
    AddMacro(macros, "off", "5", false);
    AddMacro(macros, "self", "&ids");
    for (const Case& c : cases) {
        AnsiString sql = c.SQL;
        macros.Expand(sql);
        EXPECT_EQ(sql, c.Expected) << c.SQL;
    }
}

// The names pass through UTF8ToAnsi, and &Опись and &ОПИСЬ still count as one macro; the quoted
// 'Опись' is text and is left alone.
TEST(MacroScanTest, CyrillicNamesMatchWithoutRegardToCase) {
    TMacros macros;
    macros.Scan(rtl::UTF8ToAnsi(u8"SELECT * FROM t WHERE id IN (&Опись) AND x = &ОПИСЬ"));
    ASSERT_EQ(macros.Count(), 1);
    ASSERT_NE(macros.FindMacro(rtl::UTF8ToAnsi(u8"опись")), nullptr);
    macros.FindMacro(rtl::UTF8ToAnsi(u8"опись"))->SetValue("7");
    AnsiString sql = rtl::UTF8ToAnsi(u8"SELECT &опись, 'Опись'");
    macros.Expand(sql);
    EXPECT_EQ(sql, rtl::UTF8ToAnsi(u8"SELECT 7, 'Опись'"));
}

// A rescan keeps the value and Active flag of each name still referenced; a name that reappears
// after being dropped comes back as a new macro, with an empty value and the new spelling.
TEST_F(MacrosTest, ValuesSurviveWhileTheSQLStillReferencesThem) {
    SetSQL("SELECT * FROM t WHERE a = &a AND b = &b");
    macros->MacroByName("a")->SetValue("1");
    macros->MacroByName("b")->SetValue("2");
    macros->MacroByName("b")->SetActive(false);

    SetSQL("SELECT * FROM t WHERE b = &b");
    EXPECT_EQ(Names(*macros), std::vector<std::string>{"b"});
    EXPECT_EQ(macros->Items(0)->Value(), "2");
    EXPECT_FALSE(macros->Items(0)->Active());

    SetSQL("SELECT * FROM t WHERE a = &A AND b = &b");
    // "A" comes first because order follows the new text, not the earlier collection.
    EXPECT_EQ(Names(*macros), (std::vector<std::string>{"A", "b"}));
    EXPECT_EQ(macros->Items(0)->Value(), "");
    EXPECT_EQ(macros->Items(1)->Value(), "2");

    SetSQL("SELECT * FROM t");
    EXPECT_EQ(macros->Count(), 0);
}

// The second text references the same single name, so the rescan changes nothing in the collection
// and raises no notice.
TEST_F(MacrosTest, ScanThatChangesNothingTellsNobody) {
    SetSQL("SELECT * FROM t WHERE id IN (&ids)");
    macros->Items(0)->SetValue("1");
    const int before = query->Changes;
    SetSQL("SELECT id FROM t WHERE id IN (&ids) ORDER BY id");
    EXPECT_EQ(query->Changes, before);
    EXPECT_EQ(macros->Items(0)->Value(), "1");
}

TEST_F(MacrosTest, OwnerHearsOfChangesThatMatterToIt) {
    SetSQL("SELECT * FROM t WHERE id IN (&ids)");
    TMacro* ids = macros->Items(0);
    TMacro* other = AddMacro(*macros, "other", "");

    // A closed owner hears of every change, but not of a write of the same value.
    query->Changes = 0;
    ids->SetValue("1,2");
    // Writing the value already held adds no notice, so the count stays at 1.
    ids->SetValue("1,2");
    EXPECT_EQ(query->Changes, 1);
    other->SetValue("x");
    EXPECT_EQ(query->Changes, 2);

    // An open owner hears only of macros its SQL references.
    query->Active = true;
    query->Changes = 0;
    other->SetValue("y");
    EXPECT_EQ(query->Changes, 0);
    ids->SetValue("3");
    ids->SetActive(false);
    // The value write and the Active switch each count once: 2.
    EXPECT_EQ(query->Changes, 2);

    // Nothing while the collection is being updated; one notice when the update ends.
    query->Changes = 0;
    macros->BeginUpdate();
    ids->SetValue("4");
    ids->SetActive(true);
    EXPECT_EQ(query->Changes, 0);
    macros->EndUpdate();
    // Two changes inside BeginUpdate and EndUpdate give a single notice.
    EXPECT_EQ(query->Changes, 1);
}

// Lookup ignores case; a missing name raises EDatabaseError prefixed with the owner's name, and a
// collection without an owner raises it too.
TEST_F(MacrosTest, MacroByNameNamesTheOwnerWhenMissing) {
    SetSQL("SELECT * FROM t WHERE id IN (&ids)");
    EXPECT_EQ(macros->MacroByName("IDS"), macros->Items(0));
    try {
        macros->MacroByName("zz");
        FAIL() << "no error";
    } catch (const db::EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "qry: Macro zz not found");
    }
    TMacros scratch;
    EXPECT_THROW(scratch.MacroByName("zz"), db::EDatabaseError);
}

// Assign copies names, values and Active flags. IsEqual compares all three, and it tells "X" from
// "x" even though lookup ignores case.
TEST(MacroTest, AssignAndEquality) {
    TMacros a, b;
    AddMacro(a, "x", "1");
    AddMacro(a, "y", "2", false);
    EXPECT_TRUE(a.IsEqual(&a));
    EXPECT_FALSE(a.IsEqual(&b));
    b.Assign(&a);
    EXPECT_TRUE(a.IsEqual(&b));
    EXPECT_FALSE(b.Items(1)->Active());
    b.Items(1)->SetActive(true);
    EXPECT_FALSE(a.IsEqual(&b));
    b.Items(1)->SetActive(false);
    b.Items(0)->SetName("X");
    EXPECT_FALSE(a.IsEqual(&b));

    EXPECT_EQ(a.Items(0)->DisplayName(), "x");
    // MacroText gives the value only for an active macro: empty for "y", which is inactive, and
    // "1" for "x".
    EXPECT_EQ(a.MacroText(a.Items(1)), "");
    EXPECT_EQ(a.MacroText(a.Items(0)), "1");
}

namespace {

void WriteByte(rtl::TStream& s, uint8_t b) { s.WriteBuffer(&b, 1); }
// Each entry is a one-byte name length, the name, a two-byte value length written raw in host
// order, the value, then, when active is not negative, the byte 100 and the flag byte. A negative
// active writes the oldest layout without those two bytes.
void WriteEntry(rtl::TStream& s, const std::string& name, const std::string& value, int active) {
    WriteByte(s, static_cast<uint8_t>(name.size()));
    s.WriteBuffer(name.data(), static_cast<int64_t>(name.size()));
    const auto len = static_cast<uint16_t>(value.size());
    s.WriteBuffer(&len, 2);
    s.WriteBuffer(value.data(), static_cast<int64_t>(value.size()));
    if (active >= 0) {
        WriteByte(s, 100);
        WriteByte(s, static_cast<uint8_t>(active));
    }
}

}  // namespace

// The newer stream begins with the bytes 100 and 0 and each of its entries carries Active bytes;
// the oldest begins with 1 and has none.
TEST_F(MacrosTest, ReadsTheOlderDataProperty) {
    SetSQL("SELECT * FROM &tab WHERE &cond");
    {
        rtl::TMemoryStream s;
        WriteByte(s, 100);
        WriteByte(s, 0);
        WriteEntry(s, "cond", std::string(1500, 'x'), 0);  // longer than the old reader's buffer
        WriteEntry(s, "TAB", "sources", 1);
        s.SetPosition(0);
        macros->ReadBinaryData(&s);
    }
    // The stored name "TAB" reaches the macro "tab", so stored names match without regard to case.
    EXPECT_EQ(macros->MacroByName("tab")->Value(), "sources");
    EXPECT_TRUE(macros->MacroByName("tab")->Active());
    EXPECT_EQ(macros->MacroByName("cond")->Value().size(), 1500u);
    EXPECT_FALSE(macros->MacroByName("cond")->Active());

    // The oldest form has no Active bytes.
    {
        rtl::TMemoryStream s;
        WriteByte(s, 1);
        WriteEntry(s, "tab", "t2", -1);
        WriteEntry(s, "cond", "a = 1", -1);
        s.SetPosition(0);
        macros->ReadBinaryData(&s);
    }
    EXPECT_EQ(macros->MacroByName("tab")->Value(), "t2");
    EXPECT_EQ(macros->MacroByName("cond")->Value(), "a = 1");
    // With no Active bytes, cond keeps the inactive flag from the previous read.
    EXPECT_FALSE(macros->MacroByName("cond")->Active());

    // A stored name that the SQL does not reference.
    rtl::TMemoryStream s;
    WriteByte(s, 1);
    WriteEntry(s, "gone", "1", -1);
    s.SetPosition(0);
    // A stored name the current SQL does not reference is refused with EDatabaseError.
    EXPECT_THROW(macros->ReadBinaryData(&s), db::EDatabaseError);
}

// Keywords keep the case they are written in; a quoted name is replaced whole, and the character
// inside a quoted name is no reference.
TEST(MacroScanTest, KeywordAndQuotedNamesExpand) {
    TMacros macros;
    macros.Scan("SELECT * FROM \"a&b\" &Where &ORDER");
    ASSERT_EQ(macros.Count(), 2);
    EXPECT_EQ(macros.Items(0)->Name(), "Where");
    EXPECT_EQ(macros.Items(1)->Name(), "ORDER");
    macros.Items(0)->SetValue("WHERE x = 1");
    AnsiString sql = "SELECT * FROM \"a&b\" &where &order";
    macros.Expand(sql);
    // &where finds "Where" and &order finds "ORDER" despite the case; ORDER has an empty value,
    // which leaves only the blank before it.
    EXPECT_EQ(sql, "SELECT * FROM \"a&b\" WHERE x = 1 ");

    macros.Scan("SELECT * FROM &\"Tab\" WHERE &\"Tab\" = 1");
    ASSERT_EQ(macros.Count(), 1);
    macros.Items(0)->SetValue("t1");
    sql = "SELECT * FROM &\"Tab\"";
    macros.Expand(sql);
    // The quoted name counts once and expands with its quotes replaced too.
    EXPECT_EQ(sql, "SELECT * FROM t1");
}
