// The grid's tab-separated texts carry values holding tabs, line breaks and leading quotes: such a
// value is quoted on copy, as spreadsheets write it, and read back whole on paste. Every other
// value keeps its bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/grid/DBGridEhImpExp.h"
#include "tests/grid/text_cells_fixture.h"
#include "tests/grid/transfer_bytes.h"

namespace gridtest {
namespace {

using std::string;

using TRow = TTextRow;

// Text t, memo m and float x; every record filled.
class TextQuotingTest : public TextCellsTest {
protected:
    TextQuotingTest()
        : TextCellsTest(std::vector<std::vector<Variant>>(
              Rows().size(), std::vector<Variant>{Variant("old"), Variant("old"), Variant(0.0)})) {}

    // A row of plain values first and last; between them every awkward kind in each column.
    static const std::vector<TRow>& Rows() {
        static const std::vector<TRow> rows = {
            {"plain", "x y", 1.5}, {"a\tb", "line 1\r\nline 2", 2}, {"lf\nonly", "\"quoted\" start", 3},
            {"cr\ronly", "\"", 4}, {"\"\"", "\t\r\n\"\r", 5},       {Cyr("мид \"q\" ок"), "say \"hi\"", 6.25},
            {"last", "plain", 7},
        };
        return rows;
    }

    void Fill(const std::vector<TRow>& Rows) {
        db::TDataSet* ds = Cells.DS.get();
        ds->First();
        for (const TRow& r : Rows) {
            ds->Edit();
            Cells.F("t")->SetAsString(r.T);
            Cells.F("m")->SetAsString(r.M);
            Cells.F("x")->SetAsFloat(r.X);
            ds->Post();
            ds->Next();
        }
        ds->First();
    }
    // Copies the records from the first to the one before Stop.
    void CopyRecords(int Stop) {
        Grid->SetOptions(Grid->Options() + TDBGridOptions{dgMultiSelect});
        db::TDataSet* ds = Cells.DS.get();
        ds->First();
        for (int i = 0; i < Stop; ++i, ds->Next()) Grid->SelectedRecords()->SetCurrentRowSelected(true);
        GridClipboardCopy(Grid, false);
        Grid->Selection()->Clear();
    }
};

TEST_F(TextQuotingTest, CopyQuotesOnlyTheValuesThatWouldBreakTheLayout) {
    Fill(Rows());
    CopyRecords(1);
    // A plain copy keeps its bytes exactly.
    const string plain = "plain\tx y\t1,5";
    EXPECT_EQ(Clip(ui::CF_TEXT), plain + '\0');
    EXPECT_EQ(Clip(ui::CF_UNICODETEXT), Wide(plain) + string(2, '\0'));

    CopyRecords(static_cast<int>(Rows().size()));
    const string text = plain + "\r\n" +                                   //
                        "\"a\tb\"\t\"line 1\r\nline 2\"\t2\r\n" +          //
                        "\"lf\nonly\"\t\"\"\"quoted\"\" start\"\t3\r\n" +  //
                        "\"cr\ronly\"\t\"\"\"\"\t4\r\n" +                  //
                        "\"\"\"\"\"\"\t\"\t\r\n\"\"\r\"\t5\r\n" +          //
                        Cyr("мид \"q\" ок") + "\tsay \"hi\"\t6,25\r\n" +   //
                        "last\tplain\t7";
    EXPECT_EQ(Clip(ui::CF_TEXT), text + '\0');
    EXPECT_EQ(Clip(ui::CF_UNICODETEXT), Wide(text) + string(2, '\0'));
    // CSV quotes every value as before.
    EXPECT_EQ(Clip(CF_CSV()).substr(0, 36), "\"plain\";\"x y\";\"1,5\"\r\n\"a\tb\";\"line 1\r\n");
}

// Grid to grid through each text format alone, and through the whole clipboard.
TEST_F(TextQuotingTest, AwkwardValuesComeBackWholeThroughEveryTextFormat) {
    const std::vector<TRow> blank(Rows().size(), TRow{"-", "-", -1});
    const string formats[] = {"whole clipboard", "text", "unicode text", "text read as single bytes"};
    for (const string& how : formats) {
        SCOPED_TRACE(how);
        Fill(Rows());
        CopyRecords(static_cast<int>(Rows().size()));
        const string text = Clip(ui::CF_TEXT);
        const string unicode = Clip(ui::CF_UNICODETEXT);
        Fill(blank);
        if (how == "text")
            SetClip(ui::CF_TEXT, text);
        else if (how == "unicode text")
            SetClip(ui::CF_UNICODETEXT, unicode);
        if (how == "text read as single bytes") {
            rtl::TOwnedPtr<rtl::TMemoryStream> s(rtl::Create<rtl::TMemoryStream>());
            s->WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
            s->SetPosition(0);
            ImportGridFromStream(TDBGridEhImportAsText::StaticClass(), Grid, s.get(), false);
        } else {
            GridClipboardPaste(Grid, false);
        }
        ExpectRows(Rows());
    }
}

// A spreadsheet quotes a cell holding a line break or a tab and ends every row with CR LF; a
// quote that does not close its cell is part of the text.
TEST_F(TextQuotingTest, SpreadsheetTextWithQuotedCellsPastesCellByCell) {
    const string sheet =
        "s1\t\"two\nlines\"\t1,5\r\n"
        "\"say \"\"hi\"\"\"\t\"a\tb\"\t2\r\n"
        "\"hi\" there\t\"\"\t3\r\n"
        "\"\"\"\"\t\"x\"\"y\t4\r\n"
        "\"\"\t\"open\t5\r\n";
    const std::vector<TRow> expected = {
        {"s1", "two\nlines", 1.5}, {"say \"hi\"", "a\tb", 2}, {"\"hi\" there", "", 3}, {"\"", "\"x\"\"y", 4},
        {"", "\"open", 5},         {"old", "old", 0},         {"old", "old", 0},
    };
    for (const bool unicode : {false, true}) {
        SCOPED_TRACE(unicode ? "unicode text" : "text");
        Fill(std::vector<TRow>(Rows().size(), TRow{"old", "old", 0}));
        SetClip(unicode ? ui::CF_UNICODETEXT : ui::CF_TEXT, unicode ? Wide(sheet) + string(2, '\0') : sheet + '\0');
        GridClipboardPaste(Grid, false);
        ExpectRows(expected);
    }
}

// A carriage return without its line feed is still refused outside quotes, also after a quoted
// value that holds one, and before any record changes.
TEST_F(TextQuotingTest, LoneCarriageReturnOutsideQuotesIsStillRefused) {
    Fill(std::vector<TRow>(Rows().size(), TRow{"old", "old", 0}));
    for (const string& text :
         {string("\"a\rb\"\tc\r\nd\re\t1"), string("\"a\rb\" x\tc\t1"), string("\"open\tc\r1\t\"\r\"")}) {
        SCOPED_TRACE(text);
        SetClip(ui::CF_TEXT, text + '\0');
        try {
            GridClipboardPaste(Grid, false);
            ADD_FAILURE() << "no error";
        } catch (const rtl::Exception& e) {
            EXPECT_EQ(e.Message(), "TDBGridEhImportAsUnicodeText.CheckState: Invalid text format");
        }
        ExpectRows(std::vector<TRow>(Rows().size(), TRow{"old", "old", 0}));
    }
}

}  // namespace
}  // namespace gridtest
