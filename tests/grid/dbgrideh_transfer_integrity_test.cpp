// The grid's transfers keep values exactly and refuse bad input before any record changes: copy
// and paste of awkward texts and nulls, and streams whose fault lies after rows that read well.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "controls/grid/DBGridEhImpExp.h"
#include "tests/grid/text_cells_fixture.h"
#include "tests/grid/transfer_bytes.h"

namespace gridtest {
namespace {

using std::string;

string Tag5(const string& S) { return '\x05' + Int32(static_cast<int32_t>(S.size())) + S; }

string VclHeader(int Cols) {
    string r = string("VCLDBIF") + '\x01' + Int32(Cols);
    for (int i = 0; i < Cols; ++i) r += string("\x01\x00", 2);
    return r;
}

// Two records of text t, memo m and float x.
class TransferIntegrityTest : public TextCellsTest {
protected:
    TransferIntegrityTest()
        : TextCellsTest({{Variant("a"), Variant("b"), Variant(1.5)}, {Variant("c"), Variant("d"), Variant(2.5)}}) {}
};

// Separators, quotes, line breaks, 1251 letters, the byte 0x98 and nulls come back as they left.
TEST_F(TransferIntegrityTest, CopyAndPasteKeepAwkwardValuesExactly) {
    const AnsiString text = Cyr("Опись \"№1\";\tлист") + "\r\n" + string(1, '\x98') + "\r";
    const AnsiString memo = Cyr("строка 1\r\nстрока 2\n\tконец;\"\"");
    Cells.DS->First();
    Cells.DS->Edit();
    Cells.F("t")->SetAsString(text);
    Cells.F("m")->SetAsString(memo);
    Cells.F("x")->Clear();
    Cells.DS->Post();
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgMultiSelect});
    Grid->SelectedRecords()->SetCurrentRowSelected(true);
    GridClipboardCopy(Grid, false);
    Grid->Selection()->Clear();
    Cells.DS->Last();
    GridClipboardPaste(Grid, false);
    EXPECT_EQ(Values("t"), (std::vector<Variant>{Variant(text), Variant(text)}));
    EXPECT_EQ(Values("m"), (std::vector<Variant>{Variant(memo), Variant(memo)}));
    EXPECT_EQ(Values("x"), (std::vector<Variant>{Variant::Null(), Variant::Null()}));
}

// Every text format carries 1251 letters and the byte 0x98 as they are, and the Unicode text
// brings them back; CSV quotes the separator and doubles the quote.
TEST_F(TransferIntegrityTest, TextFormatsCarryCodePageTextExactly) {
    const AnsiString text = Cyr("Ёж «№5»; \"к\"") + string(1, '\x98');
    Cells.DS->First();
    Cells.DS->Edit();
    Cells.F("t")->SetAsString(text);
    Cells.F("x")->Clear();
    Cells.DS->Post();
    Grid->Columns()->Items(1)->Free();
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgMultiSelect});
    Grid->SelectedRecords()->SetCurrentRowSelected(true);
    GridClipboardCopy(Grid, false);
    EXPECT_EQ(Clip(ui::CF_TEXT), text + "\t" + '\0');
    EXPECT_EQ(Clip(ui::CF_UNICODETEXT), Wide(text + "\t") + string(2, '\0'));
    EXPECT_EQ(Clip(CF_CSV()), Cyr("\"Ёж «№5»; \"\"к\"\"") + '\x98' + "\";\"\"" + '\0');
    const string unicode = Clip(ui::CF_UNICODETEXT);
    Grid->Selection()->Clear();
    Cells.DS->Last();
    SetClip(ui::CF_UNICODETEXT, unicode);
    GridClipboardPaste(Grid, false);
    EXPECT_EQ(Values("t"), (std::vector<Variant>{Variant(text), Variant(text)}));
    // The empty cell of the null number leaves a null.
    EXPECT_EQ(Values("x"), (std::vector<Variant>{Variant::Null(), Variant::Null()}));
}

// A fault after rows that read well still refuses the whole stream: no record changes, none is
// added, and the dataset is left browsing with its controls on.
TEST_F(TransferIntegrityTest, StreamFaultAfterGoodRowsChangesNoRecord) {
    struct TCase {
        const char* Name;
        ui::TClipboardFormat Format;
        string Data;
        const char* Message;
    };
    const char* const vclError = "TDBGridEhImportAsVCLDBIF.ReadPrefix: Invalid VCLDBIF format";
    const TCase cases[] = {
        // The clipboard offers single-byte text as Unicode text too: the stream is read directly.
        {"text", 0, string("p\tq\t7\r\nr\ts\r8") + '\0', "TDBGridEhImportAsText.CheckState: Invalid text format"},
        {"text appended", ui::CF_TEXT, string("p\tq\r\nr\ts\r\nu\tv\rw") + '\0',
         "TDBGridEhImportAsUnicodeText.CheckState: Invalid text format"},
        {"text ends in CR", 0, string("p\tq\r"), "TDBGridEhImportAsText.CheckState: Invalid text format"},
        {"unicode", ui::CF_UNICODETEXT, Wide("p\tq\r\nr\rs") + string(2, '\0'),
         "TDBGridEhImportAsUnicodeText.CheckState: Invalid text format"},
        {"vcldbif short payload", CF_VCLDBIF(),
         VclHeader(2) + Tag5("p") + Tag5("q") + Tag5("r") + '\x04' + string(3, 'z'), vclError},
        {"vcldbif no trailer", CF_VCLDBIF(), VclHeader(1) + Tag5("p") + Tag5("q") + Tag5("r"), vclError},
        {"vcldbif bad length", CF_VCLDBIF(), VclHeader(1) + Tag5("p") + '\x05' + Int32(-1) + string(1, '\0'), vclError},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        for (bool inserting : {false, true}) {
            Cells.DS->First();
            if (inserting) Cells.DS->Insert();
            try {
                if (c.Format) {
                    SetClip(c.Format, c.Data);
                    GridClipboardPaste(Grid, false);
                } else {
                    rtl::TOwnedPtr<rtl::TMemoryStream> s(rtl::Create<rtl::TMemoryStream>());
                    s->WriteBuffer(c.Data.data(), static_cast<int64_t>(c.Data.size()));
                    s->SetPosition(0);
                    ImportGridFromStream(TDBGridEhImportAsText::StaticClass(), Grid, s.get(), false);
                }
                ADD_FAILURE() << "no error";
            } catch (const rtl::Exception& e) {
                EXPECT_EQ(e.Message(), c.Message);
            }
            if (Cells.DS->State() == db::dsInsert) Cells.DS->Cancel();
            EXPECT_EQ(Cells.DS->State(), db::dsBrowse);
            EXPECT_FALSE(Cells.DS->ControlsDisabled());
            EXPECT_EQ(Values("t"), (std::vector<Variant>{Variant("a"), Variant("c")}));
            EXPECT_EQ(Values("m"), (std::vector<Variant>{Variant("b"), Variant("d")}));
            EXPECT_EQ(Values("x"), (std::vector<Variant>{Variant(1.5), Variant(2.5)}));
        }
    }
}

// A character that single-byte text cannot hold is refused through the value dialog rather than
// stored as '?'; the rest of the row is still written.
TEST_F(TransferIntegrityTest, TextWithoutASingleByteFormIsRefusedNotMangled) {
    const std::u16string han = u"\u4E2D\u6587";
    string hanBytes;
    for (char16_t c : han) hanBytes += string{static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    const struct {
        const char* Name;
        ui::TClipboardFormat Format;
        string Data;
    } cases[] = {
        {"unicode text", ui::CF_UNICODETEXT, hanBytes + Wide("\tnew") + string(2, '\0')},
        {"vcldbif", CF_VCLDBIF(),
         VclHeader(2) + '\x07' + Int32(static_cast<int32_t>(hanBytes.size())) + hanBytes + Tag5("new") +
             string(1, '\0')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<AnsiString> boxes;
        ui::Application()->MessageBoxHandler = [&](const AnsiString& Text, const AnsiString&, unsigned) {
            boxes.push_back(Text);
            return ui::IDYES;
        };
        testsupport::TExpectError valueErrors{"Error during insert value", false};
        Cells.DS->First();
        SetClip(c.Format, c.Data);
        GridClipboardPaste(Grid, false);
        ui::Application()->MessageBoxHandler = nullptr;
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], "Error during insert value:\nInvalid value for field 't'\n\nIgnore error?");
        EXPECT_EQ(Values("t"), (std::vector<Variant>{Variant("a"), Variant("c")}));
        EXPECT_EQ(Values("m"), (std::vector<Variant>{Variant("new"), Variant("d")}));
        Cells.DS->First();
        Cells.DS->Edit();
        Cells.F("m")->SetAsString("b");
        Cells.DS->Post();
    }
}

}  // namespace
}  // namespace gridtest
