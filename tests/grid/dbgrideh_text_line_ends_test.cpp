// Tab-separated text pasted into the grid ends its rows at CR LF or at a line feed alone, as
// Linux programs write it; a line feed inside a quoted value stays in the value, and a carriage
// return alone is still refused.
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

const TRow Old{"old", "old", 0};

// Text t, memo m and float x over four records.
class TextLineEndsTest : public TextCellsTest {
protected:
    TextLineEndsTest()
        : TextCellsTest(std::vector<std::vector<Variant>>(
              4, std::vector<Variant>{Variant("old"), Variant("old"), Variant(0.0)})) {}

    void Reset() {
        db::TDataSet* ds = Cells.DS.get();
        for (ds->First(); !ds->Eof(); ds->Next()) {
            ds->Edit();
            Cells.F("t")->SetAsString(Old.T);
            Cells.F("m")->SetAsString(Old.M);
            Cells.F("x")->SetAsFloat(Old.X);
            ds->Post();
        }
        ds->First();
        ui::Clipboard()->Clear();
    }
    // Pastes Text into the first record on: as clipboard text, as clipboard Unicode text (both
    // with their terminator), or from a stream that simply ends.
    void Paste(const string& Text, const string& How) {
        if (How == "stream") {
            rtl::TOwnedPtr<rtl::TMemoryStream> s(rtl::Create<rtl::TMemoryStream>());
            s->WriteBuffer(Text.data(), static_cast<int64_t>(Text.size()));
            s->SetPosition(0);
            ImportGridFromStream(TDBGridEhImportAsText::StaticClass(), Grid, s.get(), false);
            return;
        }
        if (How == "unicode text")
            SetClip(ui::CF_UNICODETEXT, Wide(Text) + string(2, '\0'));
        else
            SetClip(ui::CF_TEXT, Text + '\0');
        GridClipboardPaste(Grid, false);
    }
};

const char* const Ways[] = {"text", "unicode text", "stream"};

TEST_F(TextLineEndsTest, RowsEndAtLineFeedsAsAtCarriageReturnLineFeeds) {
    struct TCase {
        const char* Name;
        string Text;
        std::vector<TRow> Expected;
    };
    const std::vector<TCase> cases = {
        {"line feeds", "a\tm1\t1\nb\tm2\t2\nc\tm3\t3", {{"a", "m1", 1}, {"b", "m2", 2}, {"c", "m3", 3}, Old}},
        {"carriage return line feeds",
         "a\tm1\t1\r\nb\tm2\t2\r\nc\tm3\t3",
         {{"a", "m1", 1}, {"b", "m2", 2}, {"c", "m3", 3}, Old}},
        {"mixed", "a\tm1\t1\r\nb\tm2\t2\nc\tm3\t3\r\n", {{"a", "m1", 1}, {"b", "m2", 2}, {"c", "m3", 3}, Old}},
        {"trailing line feed", "a\tm1\t1\nb\tm2\t2\n", {{"a", "m1", 1}, {"b", "m2", 2}, Old, Old}},
        {"trailing line feed after the last record",
         "a\tm1\t1\nb\tm2\t2\nc\tm3\t3\nd\tm4\t4\n",
         {{"a", "m1", 1}, {"b", "m2", 2}, {"c", "m3", 3}, {"d", "m4", 4}}},
        {"quoted line feeds",
         "a\t\"two\nlines\"\t1\n\"x\ny\"\t\"cr\r\nlf\"\t2\n\"say \"\"hi\"\"\"\n\"q\"\t\"\"\t3\n",
         {{"a", "two\nlines", 1}, {"x\ny", "cr\r\nlf", 2}, {"say \"hi\"", "old", 0}, {"q", "", 3}}},
        {"a quote that never closes keeps to its row",
         "\"open\tm1\t1\nb\tm2\t2",
         {{"\"open", "m1", 1}, {"b", "m2", 2}, Old, Old}},
        {"empty cells before line feeds", "a\t\t1\n\tm2\n", {{"a", "", 1}, {"", "m2", 0}, Old, Old}},
        {"blank lines",
         "a\tm1\t1\n\nc\tm3\t3\r\n\r\n",
         {{"a", "m1", 1}, {"", "old", 0}, {"c", "m3", 3}, {"", "old", 0}}},
    };
    for (const TCase& c : cases) {
        for (const char* how : Ways) {
            SCOPED_TRACE(string(c.Name) + ", " + how);
            Reset();
            Paste(c.Text, how);
            ExpectRows(c.Expected);
        }
    }
}

// A carriage return without its line feed, outside quotes, refuses the paste before any record
// changes, also where the text's other rows end with line feeds.
TEST_F(TextLineEndsTest, LoneCarriageReturnIsStillRefused) {
    for (const string& text :
         {string("a\tm1\t1\nb\rc\tm2\t2\n"), string("a\tm1\t1\n\r"), string("\"x\ny\"\tm1\t1\n\"q\"\r\tm2\t2\n")}) {
        for (const char* how : Ways) {
            SCOPED_TRACE(text + ", " + how);
            Reset();
            try {
                Paste(text, how);
                ADD_FAILURE() << "no error";
            } catch (const rtl::Exception& e) {
                EXPECT_TRUE(e.Message().ends_with(".CheckState: Invalid text format")) << e.Message();
            }
            ExpectRows({Old, Old, Old, Old});
        }
    }
}

}  // namespace
}  // namespace gridtest
