// A query's Filter text over rows read from a database file: each column's type, as the file
// declares it, decides how the filter's constants meet the stored values.
#include <string>
#include <vector>

#include "tests/components/uni_fixture.h"

namespace unitest {
namespace {

// SetUp adds a journal table of six rows that mix NULLs, empty strings, a quote, Cyrillic text,
// pattern characters and two date columns.
struct UniFilterExpressionOnFileTest : UniFixture {
    void SetUp() override {
        UniFixture::SetUp();
        // A u8 literal is char8_t text, so it is cast to plain char for Raw; the quoted "Order
        // Date" column has a space and is named in brackets later.
        Raw(reinterpret_cast<const char*>(
            u8"CREATE TABLE journal (id INTEGER PRIMARY KEY, source_name VARCHAR(60), price REAL, qty INTEGER, "
            u8"received DATE, \"Order Date\" DATE, note TEXT);"
            u8"INSERT INTO journal VALUES (1, 'Архив abc', 10.5, 5, '2014-01-01', '2014-01-01', 'x');"
            u8"INSERT INTO journal VALUES (2, 'xABCx', NULL, -5, '2014-02-01', '2014-02-02', NULL);"
            u8"INSERT INTO journal VALUES (3, 'O''Brien', 20, 0, NULL, NULL, '');"
            u8"INSERT INTO journal VALUES (4, '', 4.5, 7, '2014-03-15', NULL, 'note abc');"
            u8"INSERT INTO journal VALUES (5, NULL, 3, 5, '2014-02-01', NULL, NULL);"
            u8"INSERT INTO journal VALUES (6, '*abc*', 1, 1, NULL, NULL, NULL);"));
    }

    // The query opens on the first call and stays open for later calls. Each call switches
    // filtering off, sets the options and the text, switches it on again and collects ids by
    // walking the rows.
    std::vector<int> Visible(const AnsiString& Filter, db::TFilterOptions Options = {}) {
        if (!Q) {
            Q = Query("SELECT * FROM journal ORDER BY id");
            Q->Open();
        }
        Q->SetFiltered(false);
        Q->SetFilterOptions(Options);
        Q->SetFilter(Filter);
        Q->SetFiltered(true);
        std::vector<int> ids = Ids(Q);
        // The count the query reports must equal the number of rows walked; the filter text is
        // shown on failure.
        EXPECT_EQ(Q->RecordCount(), static_cast<int>(ids.size())) << rtl::AnsiToUTF8(Filter);
        return ids;
    }

    // Null until the first Visible call; the fixture's Queries list owns it.
    VUdeVizov* Q = nullptr;
};

TEST_F(UniFilterExpressionOnFileTest, FilterMeetsTheStoredValuesByTheirColumnTypes) {
    const db::TFilterOptions ci{db::foCaseInsensitive};
    const db::TFilterOptions exact{db::foNoPartialCompare};
    struct Case {
        AnsiString Filter;
        db::TFilterOptions Options;
        std::vector<int> Ids;
    };
    // By default '*abc*' takes 1 ('Архив abc') and 6 but not 2 ('xABCx'), since case counts; ci
    // adds 2, while exact takes only the literal '*abc*' of row 6. IS NULL takes the empty string
    // of 4 as well as 5, except under exact. "price > 4,5" reads the comma as a decimal point and
    // keeps 10.5 and 20 but not 4.5. Rows with NULL dates fail every date comparison. A blank
    // filter shows all rows.
    const Case cases[] = {
        {"source_name = '*abc*'", {}, {1, 6}},
        {"source_name = '*abc*'", ci, {1, 2, 6}},
        {"source_name = '*abc*'", exact, {6}},
        {"source_name = " + A(u8"'*АРХИВ*'"), ci, {1}},
        {"source_name = 'O''Brien'", {}, {3}},
        {"source_name LIKE '_ABC_'", {}, {2}},
        {"source_name IS NULL", {}, {4, 5}},
        {"source_name IS NULL", exact, {5}},
        {"price > NULL", {}, {}},
        {"price IS NULL", {}, {2}},
        {"price IS NOT NULL", {}, {1, 3, 4, 5, 6}},
        {"price > 4,5", {}, {1, 3}},
        {"qty = -5", {}, {2}},
        {"qty = 5", {}, {1, 5}},
        {"received >= '01.02.2014'", {}, {2, 4, 5}},
        {"received = '01.02.2014'", {}, {2, 5}},
        {"[Order Date] >= '01.02.2014'", {}, {2}},
        {"note = '*abc*'", {}, {4}},
        {"NOT (qty = 5 OR qty = 0)", {}, {2, 4, 6}},
        {"qty = 5 AND (price = 3 OR price = 1)", {}, {5}},
        {"  ", {}, {1, 2, 3, 4, 5, 6}},
    };
    // Every case runs on the same open query, so each one must replace the previous filter
    // completely.
    for (const Case& c : cases) EXPECT_EQ(Visible(c.Filter, c.Options), c.Ids) << rtl::AnsiToUTF8(c.Filter);
}

TEST_F(UniFilterExpressionOnFileTest, UnicodeTextsMatchAsTheyAreStored) {
    // Texts read as wide strings, one of them outside the code page.
    Conn->SpecificOptions()->Add("SQLite.UseUnicode=True");
    Raw(reinterpret_cast<const char*>(u8"INSERT INTO journal (id, source_name, qty) VALUES (7, 'Ωmega архив', 2)"));
    EXPECT_EQ(Visible("source_name = " + A(u8"'*АРХИВ*'"), {db::foCaseInsensitive}), (std::vector<int>{1, 7}));
    // '_' matches the single character Ω, but 'mega' is stored in lower case, so only the
    // case-insensitive pattern finds row 7.
    EXPECT_EQ(Visible("source_name LIKE '_MEGA*'"), (std::vector<int>{}));
    EXPECT_EQ(Visible("source_name LIKE '_MEGA*'", {db::foCaseInsensitive}), (std::vector<int>{7}));
    // Row 4's empty string still counts as null under the default options.
    EXPECT_EQ(Visible("source_name IS NULL"), (std::vector<int>{4, 5}));
}

TEST_F(UniFilterExpressionOnFileTest, RefreshFiltersTheRowsReadAgain) {
    EXPECT_EQ(Visible("source_name = '*abc*' AND qty >= 1"), (std::vector<int>{1, 6}));
    // Refreshing reads the columns again: the filter must follow them.
    Raw("INSERT INTO journal (id, source_name, qty) VALUES (7, 'abc too', 3), (8, 'abc', 0)");
    Q->Refresh();
    EXPECT_EQ(Ids(Q), (std::vector<int>{1, 6, 7}));
}

TEST_F(UniFilterExpressionOnFileTest, RefusedFilterKeepsTheRowsOfTheFormerOne) {
    EXPECT_EQ(Visible("qty = 5"), (std::vector<int>{1, 5}));
    // A syntax error and an unknown field are both refused. Filter keeps "qty = 5", and the
    // refresh still shows rows 1 and 5.
    EXPECT_EQ(MessageOf([&] { Q->SetFilter("qty = 1 price = 2"); }), "Illegal filter expression");
    EXPECT_EQ(MessageOf([&] { Q->SetFilter("nope = 1"); }), "Field nope not found");
    EXPECT_EQ(Q->Filter(), "qty = 5");
    Q->Refresh();
    EXPECT_EQ(Ids(Q), (std::vector<int>{1, 5}));
    // The table still holds six rows, so the refused filters changed no data.
    EXPECT_EQ(Column("SELECT count(*) FROM journal"), std::vector<std::string>{"6"});
}

}  // namespace
}  // namespace unitest
