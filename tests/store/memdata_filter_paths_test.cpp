// Filters over text fields take a quick road for a field against a text constant; it must select
// the same rows as the general comparison does for every operator, option and trim setting.
// Memo, boolean and 64-bit fields filter through the general comparison.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "memdata_sortfilter_fixture.h"

using namespace sortfiltertest;
using rtl::Variant;

TEST(FilterPaths, TextFieldsOfEveryKindSelectTheSameRows) {
    for (int trim = 0; trim < 2; ++trim) {
        // The four text fields use different storage: fixed narrow, fixed wide and the two Ext
        // kinds. Each row holds the same value in all of them, so their filter results must agree.
        TStore s({{u"ID", mdtInt32, 4},
                  {u"N", mdtString, 9, 8},
                  {u"W", mdtWideString, 18, 8},
                  {u"E", mdtExtString, 8},
                  {u"EW", mdtExtWideString, 8}});
        // The whole run is repeated for both trim settings, each pass with its own seed.
        s.TrimVarChar = trim;
        std::mt19937 rnd(3 + trim);
        // The pieces include non-ASCII bytes, a space, a control byte and the wildcard characters
        // themselves, so patterns meet literal wildcards and case folding beyond ASCII. At most
        // four pieces keep each text within the length of 8.
        const char* pieces[] = {"a", "A", "b", "\xE0", "\xC0", " ", "_", "*", "%", "\x01"};
        auto text = [&] {
            AnsiString t;
            for (int n = static_cast<int>(rnd() % 5); n > 0; --n) t += pieces[rnd() % 10];
            return t;
        };
        for (int i = 1; i <= 80; ++i) {
            // About one row in eight is null, in all four fields at once.
            Variant v = rnd() % 8 == 0 ? Variant::Null() : Variant(text());
            // The wide fields get the same text converted from ANSI, so a difference in results
            // can only come from the filter path.
            Variant w = v.IsNull() ? v : Variant(rtl::AnsiToWide(v.AsAnsiString()));
            s.Add({i, v, w, v, w});
        }
        const char* ops[] = {"=", "<>", "LIKE", "NOT LIKE"};
        const char* pats[] = {"a*", "*a", "_", "%b%", "", "A", "a_", "*", "\xE0*", "a ", "*\x01"};
        for (int ci = 0; ci < 2; ++ci)
            for (int np = 0; np < 2; ++np)
                for (const char* op : ops)
                    for (const char* pat : pats) {
                        std::vector<std::vector<int>> res;
                        for (const char* f : {"N", "W", "E", "EW"}) {
                            s.FilterCaseInsensitive = ci;
                            s.FilterNoPartialCompare = np;
                            s.SetFilterText(AnsiString(f) + " " + op + " '" + pat + "'");
                            s.FilterUpdated();
                            res.push_back(s.Ids());
                        }
                        // N is checked against W and E, and W against EW, so every field is
                        // compared with at least one field stored another way.
                        EXPECT_EQ(res[0], res[1])
                            << "N/W " << op << " '" << pat << "' ci " << ci << " np " << np << " trim " << trim;
                        EXPECT_EQ(res[0], res[2])
                            << "N/E " << op << " '" << pat << "' ci " << ci << " np " << np << " trim " << trim;
                        EXPECT_EQ(res[1], res[3])
                            << "W/EW " << op << " '" << pat << "' ci " << ci << " np " << np << " trim " << trim;
                    }
    }
}

TEST(FilterPaths, MemoBooleanAndInt64Fields) {
    TStore s({{u"ID", mdtInt32, 4},
              {u"M", mdtMemo, 8},
              {u"F", mdtBoolean, 2},
              {u"WM", mdtWideMemo, 8},
              {u"I64", mdtInt64, 8}});
    // Row 3 is null in every field, so only the IS NULL filters select it.
    s.Add({1, Variant(AnsiString("has abc inside")), Variant(true), Variant(u"wide abc"), Variant(5LL)});
    s.Add({2, Variant(AnsiString("nothing")), Variant(false), Variant(u"none"), Variant(6LL)});
    s.Add({3, Variant::Null(), Variant::Null(), Variant::Null(), Variant::Null()});
    auto f = [&](const char* text, bool ci = false) {
        s.FilterCaseInsensitive = ci;
        s.SetFilterText(text);
        s.FilterUpdated();
        return s.Ids();
    };
    EXPECT_EQ(f("M = '*abc*'"), (std::vector<int>{1}));
    EXPECT_EQ(f("M = '*ABC*'", true), (std::vector<int>{1}));
    EXPECT_EQ(f("WM LIKE '%abc'"), (std::vector<int>{1}));
    EXPECT_EQ(f("F = TRUE"), (std::vector<int>{1}));
    EXPECT_EQ(f("F = FALSE"), (std::vector<int>{2}));
    EXPECT_EQ(f("F IS NULL"), (std::vector<int>{3}));
    EXPECT_EQ(f("I64 = 5"), (std::vector<int>{1}));
    // A text constant against the 64-bit field still matches by value: '5' selects row 1 through
    // LIKE and '6' selects row 2 through equality.
    EXPECT_EQ(f("I64 LIKE '5'"), (std::vector<int>{1}));
    EXPECT_EQ(f("I64 = '6'"), (std::vector<int>{2}));
    // The two NOTs cancel each other.
    EXPECT_EQ(f("NOT NOT I64 = 5"), (std::vector<int>{1}));
    // A sign separated from its number by a space is still accepted. No row holds -5, so only row
    // 2 is left.
    EXPECT_EQ(f("I64 = - 5 OR I64 = +6"), (std::vector<int>{2}));
    EXPECT_EQ(f("M IS NULL"), (std::vector<int>{3}));
}
