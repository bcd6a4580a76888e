// Export, import and the clipboard commands of the data grid, on memory datasets: the bytes of
// every format, the readers' mapping into fields, hostile streams, and the confirmations.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "controls/grid/DBGridEhImpExp.h"
#include "framework/ui/Dialogs.h"
#include "tests/grid/cells_grid_fixture.h"
#include "tests/grid/transfer_bytes.h"

namespace gridtest {
namespace {

using std::string;

// Returns the eight bytes of V as they lie in memory; the VCLDBIF streams below put them after tag
// 4 as a float or date payload.
string Dbl(double V) {
    string r(8, '\0');
    std::memcpy(r.data(), &V, 8);
    return r;
}

// The text with its terminator.
string Z(const string& S) { return S + '\0'; }

// Returns the bytes held for format F, terminator included, so tests can compare the exact
// payload, such as a lone zero byte for an empty text.
string ClipData(ui::TClipboardFormat F) {
    const rtl::TBytes b = ui::Clipboard()->GetData(F);
    return string(b.begin(), b.end());
}

// The message boxes shown, answered from a script (the last answer repeats).
struct TBoxScript {
    // Installs a message-box handler on the application that records each box and returns a
    // scripted answer; Answers needs at least one entry, because the handler indexes its last
    // element.
    explicit TBoxScript(std::vector<int> Answers) : FAnswers(std::move(Answers)) {
        // The handler captures this, so the script must outlive every box it answers; the
        // destructor removes it again.
        ui::Application()->MessageBoxHandler = [this](const AnsiString& Text, const AnsiString&, unsigned Flags) {
            Texts.push_back(Text);
            LastFlags = Flags;
            // Box k gets answer min(k, last): with answers {YES, NO}, boxes 0, 1 and 2 get YES, NO
            // and NO, and a single answer serves every box.
            const size_t i = std::min(Texts.size() - 1, FAnswers.size() - 1);
            return FAnswers[i];
        };
    }
    // Drops the handler so that later tests do not reach a destroyed script.
    ~TBoxScript() { ui::Application()->MessageBoxHandler = nullptr; }
    // Every box text in the order shown; tests compare the count as well as the wording.
    std::vector<AnsiString> Texts;
    // Flags of the most recent box only; each box overwrites them.
    unsigned LastFlags = 0;

private:
    // The boxes answered here ask about a value that failed: error boxes the tests count themselves.
    testsupport::TExpectError FValueErrors{"Error during insert value", false};
    // Never empty while the handler runs, by the constructor's precondition.
    std::vector<int> FAnswers;
};

// A grid over two rows of cells: text a, text b, float x, memo m.
class ImpExpTest : public CellsGridTest {
protected:
    // Both memo cells start null, so a memo value seen after an import comes from the test itself.
    ImpExpTest()
        : CellsGridTest({{u"a", store::mdtString, 21, 20},
                         {u"b", store::mdtString, 21, 20},
                         {u"x", store::mdtFloat, 8},
                         {u"m", store::mdtMemo, sizeof(void*)}},
                        {{Variant("a"), Variant("b"), Variant(0.1), Variant::Null()},
                         {Variant("c"), Variant("d"), Variant(0.2), Variant::Null()}}) {}

    // Footer tests replace the global ExportFooterSource hook; resetting it here keeps their
    // footer kinds out of every later export.
    void TearDown() override {
        ExportFooterSource = DefaultExportFooter;
        DBGridTest::TearDown();
    }
    // The cell grid with columns on the named fields, titles off.
    void BindCells(std::initializer_list<const char16_t*> Names) { CellsGridTest::BindCells(Names, false); }
    // Runs the exporter class over the whole grid when All is true, or only over the selection,
    // and returns the stream's bytes.
    string Export(const rtl::ClassRef& Class, bool All = true) {
        rtl::TOwnedPtr<rtl::TMemoryStream> s(rtl::Create<rtl::TMemoryStream>());
        ExportGridToStream(Class, Grid, s.get(), All);
        return StreamBytes(s.get());
    }
    // Rewinds to position 0 so the reader sees the data from its first byte; empty Data leaves an
    // empty stream. With All false the reader starts at the grid's current record and column.
    void Import(const rtl::ClassRef& Class, const string& Data, bool All = false) {
        rtl::TOwnedPtr<rtl::TMemoryStream> s(rtl::Create<rtl::TMemoryStream>());
        if (!Data.empty()) s->WriteBuffer(Data.data(), static_cast<int64_t>(Data.size()));
        s->SetPosition(0);
        ImportGridFromStream(Class, Grid, s.get(), All);
    }
    // Collects Field over every record, then returns to the saved bookmark so the test's current
    // record is the same as before the call.
    std::vector<Variant> Values(memdstest::TFixture& Fx, const char* Field) {
        std::vector<Variant> r;
        db::TDataSet* ds = Fx.DS.get();
        const db::TBookmark bm = ds->Bookmark();
        for (ds->First(); !ds->Eof(); ds->Next()) r.push_back(Fx.F(Field)->Value());
        ds->SetBookmark(bm);
        return r;
    }
    // Field of the cells dataset by name.
    db::TField* CF(const char* Name) { return Cells.F(Name); }
};

// Builds the VCLDBIF prefix: the seven signature letters, byte 1, the column count as Int32, then
// the two bytes 01 00 per column. VclHeader(2) is 7+1+4+4 = 16 bytes.
string VclHeader(int Cols) {
    string r = string("VCLDBIF") + '\x01' + Int32(Cols);
    for (int i = 0; i < Cols; ++i) r += string("\x01\x00", 2);
    return r;
}

// Builds a tag-5 cell: tag byte, Int32 byte length, then the bytes. Tag5("a") is six bytes.
string Tag5(const string& S) { return '\x05' + Int32(static_cast<int32_t>(S.size())) + S; }

// ---------------------------------------------------------------------------------------------
// Writers

TEST_F(ImpExpTest, WritersGiveTheirBytes) {
    // Titles are off here, so the exports hold only the two data rows.
    BindCells({u"a", u"b"});
    // Cells are split by tab and rows by CRLF, with no line break after the last row.
    EXPECT_EQ(Export(TDBGridEhExportAsText::StaticClass()), "a\tb\r\nc\td");
    // The same text written as UTF-16 code units.
    EXPECT_EQ(Export(TDBGridEhExportAsUnicodeText::StaticClass()), Wide("a\tb\r\nc\td"));
    // CSV quotes every cell and separates cells with a semicolon.
    EXPECT_EQ(Export(TDBGridEhExportAsCSV::StaticClass()), "\"a\";\"b\"\r\n\"c\";\"d\"");
    // Four tag-5 cells follow the header row by row, and a single zero byte closes the stream.
    EXPECT_EQ(Export(TDBGridEhExportAsVCLDBIF::StaticClass()),
              VclHeader(2) + Tag5("a") + Tag5("b") + Tag5("c") + Tag5("d") + string(1, '\0'));
    // With titles the captions lead, and the writers still start without a line break.
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgTitles});
    // The captions equal the field names, so the title row reads the same as the first data row.
    EXPECT_EQ(Export(TDBGridEhExportAsText::StaticClass()), "a\tb\r\na\tb\r\nc\td");
    EXPECT_EQ(Export(TDBGridEhExportAsCSV::StaticClass()), "\"a\";\"b\"\r\n\"a\";\"b\"\r\n\"c\";\"d\"");
    // Only the first 14 bytes are compared: 7 of signature, 1 version byte, a 4-byte count and the
    // first column's 2-byte descriptor.
    EXPECT_EQ(Export(TDBGridEhExportAsVCLDBIF::StaticClass()).substr(0, 14), VclHeader(2).substr(0, 14));
}

TEST_F(ImpExpTest, CsvQuotesNumbersAndDoublesQuotes) {
    // Column x is a float, to show that CSV quotes numbers too.
    BindCells({u"a", u"x"});
    Cells.DS->Edit();
    CF("a")->SetAsString("say \"hi\"");
    Cells.DS->Post();
    // Each inner quote is doubled, and 0.1 is written with a decimal comma, "0,1".
    EXPECT_EQ(Export(TDBGridEhExportAsCSV::StaticClass()), "\"say \"\"hi\"\"\";\"0,1\"\r\n\"c\";\"0,2\"");
}

TEST_F(ImpExpTest, VclDbIfTagsByFieldType) {
    // People columns: integer id, text name, date born, integer key cid, and the lookup city shown
    // over cid.
    Bind({u"id", u"name", u"born", u"cid", u"city"});
    const double born = rtl::EncodeDate(1990, 3, 4);
    const string name = Cyr("Анна");
    // The row reads: header for five columns, tag 3 with Int32 10 for id, tag 5 for the name, tag
    // 4 with the date's double, tag 3 with Int32 2 for cid, then tag 7 with 2 bytes, the UTF-16
    // key text "2" of the lookup.
    const string expected = string("VCLDBIF") + '\x01' + Int32(5) +
                            string("\x01\x00\x01\x00\x01\x00\x01\x00\x01\x00", 10) + '\x03' + Int32(10) + Tag5(name) +
                            '\x04' + Dbl(born) + '\x03' + Int32(2) + '\x07' + Int32(2) + Wide("2") + string(1, '\0');
    // The first record alone, as a record selection.
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgMultiSelect});
    // Marks the first record, the current one, as selected; the export with All false then writes
    // that record alone.
    Grid->SelectedRecords()->SetCurrentRowSelected(true);
    EXPECT_EQ(Export(TDBGridEhExportAsVCLDBIF::StaticClass(), false), expected);
    // Nulls are tag 2; the lookup column carries its key text even when the key is null.
    Grid->Selection()->Clear();
    // The last record has a null name and a null cid.
    People.DS->Last();
    Grid->SelectedRecords()->SetCurrentRowSelected(true);
    const string last = Export(TDBGridEhExportAsVCLDBIF::StaticClass(), false);
    // The data starts at offset 22 = 7 + 1 + 4 + 5*2. Id 30 is tag 3, the null name tag 2, the
    // date tag 4, the null cid tag 2, and the lookup tag 7 holds 4 bytes, two UTF-16 quote
    // characters.
    EXPECT_EQ(last.substr(22), '\x03' + Int32(30) + '\x02' + '\x04' + Dbl(rtl::EncodeDate(2001, 12, 31)) + '\x02' +
                                   '\x07' + Int32(4) + Wide("\"\"") + string(1, '\0'));
}

TEST_F(ImpExpTest, CopyWithoutSelectionWritesOnlyTerminators) {
    BindCells({u"a", u"b"});
    // With All false and nothing selected, no cell is written.
    GridClipboardCopy(Grid, false);
    EXPECT_EQ(ClipData(ui::CF_TEXT), string(1, '\0'));
    // The UTF-16 terminator takes two zero bytes.
    EXPECT_EQ(ClipData(ui::CF_UNICODETEXT), string(2, '\0'));
    EXPECT_EQ(ClipData(CF_CSV()), string(1, '\0'));
    EXPECT_TRUE(ui::Clipboard()->HasFormat(CF_VCLDBIF()));
    // VCLDBIF is registered with the other formats but carries no bytes at all, not even a
    // trailer.
    EXPECT_EQ(ClipData(CF_VCLDBIF()), "");
}

TEST_F(ImpExpTest, CopyPutsFiveFormatsInOrder) {
    BindCells({u"a", u"b"});
    // What the clipboard held before goes: the copy replaces it whole.
    ui::Clipboard()->SetData(ui::RegisterClipboardFormat("Earlier"), rtl::TBytes{1, 2});
    GridClipboardCopy(Grid, true);
    ui::TClipboard* cb = ui::Clipboard();
    std::vector<ui::TClipboardFormat> formats;
    // Formats are enumerated in the order the clipboard holds them, so the comparison checks both
    // the set and the order.
    for (int i = 0; i < cb->FormatCount(); ++i) formats.push_back(cb->Formats(i));
    const std::vector<ui::TClipboardFormat> expected{ui::CF_TEXT, ui::CF_UNICODETEXT, CF_CSV(), CF_RICH_TEXT_FORMAT(),
                                                     CF_VCLDBIF()};
    EXPECT_EQ(formats, expected);
    EXPECT_EQ(ClipData(ui::CF_TEXT), string("a\tb\r\nc\td") + '\0');
    EXPECT_EQ(ClipData(ui::CF_UNICODETEXT), Wide("a\tb\r\nc\td") + string(2, '\0'));
    EXPECT_EQ(ClipData(CF_CSV()), string("\"a\";\"b\"\r\n\"c\";\"d\"") + '\0');
    const string rtf = ClipData(CF_RICH_TEXT_FORMAT());
    // The RTF document ends with its closing brace followed by a text terminator.
    EXPECT_EQ(rtf.substr(rtf.size() - 2), string("}") + '\0');
    EXPECT_EQ(ClipData(CF_VCLDBIF()).back(), '\0');
    // The copy disables the dataset's controls while it walks the records; they must be on again
    // afterwards.
    EXPECT_FALSE(Cells.DS->ControlsDisabled());
}

TEST_F(ImpExpTest, UnicodeTextWritesCyrillicAsUtf16) {
    BindCells({u"a", u"b"});
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgTitles});
    // The caption is given in single-byte code-page bytes and must arrive as UTF-16.
    Col(0)->Title()->SetCaption("\xA8\xE6");  // "Ёж" in the code page
    const std::u16string expected = u"\u0401\u0436\tb\r\na\tb\r\nc\td";
    string bytes;
    // Each code unit goes low byte first, so U+0401 becomes the bytes 01 04.
    for (char16_t c : expected) bytes += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    EXPECT_EQ(Export(TDBGridEhExportAsUnicodeText::StaticClass()), bytes);
    GridClipboardCopy(Grid, true);
    // The clipboard copy is the exported bytes plus a two-byte terminator.
    EXPECT_EQ(ClipData(ui::CF_UNICODETEXT), bytes + string(2, '\0'));
}

TEST_F(ImpExpTest, RectangleCopySkipsHiddenColumns) {
    BindCells({u"a", u"x", u"b"});
    // The hidden column x sits between a and b inside the block.
    Col(1)->SetVisible(false);
    db::TDataSet* ds = Cells.DS.get();
    const db::TBookmark first = ds->Bookmark();
    ds->Next();
    // Anchors the block at column 0 of the first record; the second call, with true, extends it to
    // column 2 of the second record.
    Grid->Selection()->Rect()->Select(0, first, false);
    Grid->Selection()->Rect()->Select(2, ds->Bookmark(), true);
    ASSERT_EQ(Grid->SelectionType(), gstRectangle);
    GridClipboardCopy(Grid, false);
    EXPECT_EQ(ClipData(ui::CF_TEXT), string("a\tb\r\nc\td") + '\0');
    // The copy leaves the current record where it was.
    EXPECT_GT(ds->CompareBookmarks(ds->Bookmark(), first), 0);
    // A paste into the block passes over the hidden column as well.
    SetClip(ui::CF_TEXT, Z("p\tq\r\nr\ts"));
    // Row "p\tq" goes to a and b of the first record, and x is skipped rather than taking q.
    GridClipboardPaste(Grid, false);
    EXPECT_EQ(Values(Cells, "a"), (std::vector<Variant>{Variant("p"), Variant("r")}));
    EXPECT_EQ(Values(Cells, "b"), (std::vector<Variant>{Variant("q"), Variant("s")}));
    // x keeps its values, so the hidden column received nothing.
    EXPECT_EQ(Values(Cells, "x"), (std::vector<Variant>{Variant(0.1), Variant(0.2)}));
}

// A block over the first two of three records: copy, paste and clear all stop at its bottom record.
TEST_F(ImpExpTest, RectangleEndsAtItsBottomRecord) {
    Bind({u"id", u"flag"});
    // Without titles the block holds only data rows; without delete confirmation the clear below
    // runs without a box.
    Grid->SetOptions(Grid->Options() - TDBGridOptions{dgTitles, dgConfirmDelete});
    db::TDataSet* ds = People.DS.get();
    // Selects column 1, the flag, over the first two of the three records and checks that the
    // selection is a rectangle.
    auto select = [&] {
        ds->First();
        const db::TBookmark first = ds->Bookmark();
        ds->Next();
        Grid->Selection()->Rect()->Select(1, first, false);
        Grid->Selection()->Rect()->Select(1, ds->Bookmark(), true);
        ASSERT_EQ(Grid->SelectionType(), gstRectangle);
    };
    select();
    GridClipboardCopy(Grid, false);
    // Only the flags of records one and two, "1" and "0".
    EXPECT_EQ(ClipData(ui::CF_TEXT), Z("1\r\n0"));
    select();
    // Three rows for a two-record block: "r" finds no record inside the block and the third flag
    // stays null.
    SetClip(ui::CF_TEXT, Z("p\r\nq\r\nr"));
    GridClipboardPaste(Grid, false);
    EXPECT_EQ(Values(People, "flag"), (std::vector<Variant>{Variant("p"), Variant("q"), Variant::Null()}));
    // Gives the third record a value so that the clear can be seen to leave it alone.
    ds->Last();
    ds->Edit();
    F("flag")->SetAsString("z");
    ds->Post();
    select();
    // Clearing a block empties cells and keeps the records: the count stays 3.
    GridDeleteSelection(Grid, false);
    EXPECT_EQ(Values(People, "flag"), (std::vector<Variant>{Variant::Null(), Variant::Null(), Variant("z")}));
    EXPECT_EQ(ds->RecordCount(), 3);
}

TEST_F(ImpExpTest, FooterSumKeepsFourDecimals) {
    BindCells({u"a", u"x"});
    Grid->SetFooterRowCount(1);
    // Starts from the default footer and changes only its kind: a sum for x and a count for every
    // other column.
    ExportFooterSource = [](TCustomDBGridEh* G, TColumnEh* C, int R) {
        TExportFooterEh f = DefaultExportFooter(G, C, R);
        if (C->FieldName() == u"x")
            f.Kind = efkSum;
        else
            f.Kind = efkCount;
        return f;
    };
    // The footer row reads 2 for the record count and 0,3 for 0.1 + 0.2; the binary sum
    // 0.30000000000000004 rounded to four decimals is 0,3.
    EXPECT_EQ(Export(TDBGridEhExportAsText::StaticClass()), "a\t0,1\r\nc\t0,2\r\n2\t0,3");
}

TEST_F(ImpExpTest, FooterOverflowRaisesAndLeavesTheGridUsable) {
    BindCells({u"a", u"x"});
    Grid->SetFooterRowCount(1);
    // Only x gets a sum; the other columns keep the default footer.
    ExportFooterSource = [](TCustomDBGridEh* G, TColumnEh* C, int R) {
        TExportFooterEh f = DefaultExportFooter(G, C, R);
        if (C->FieldName() == u"x") f.Kind = efkSum;
        return f;
    };
    db::TDataSet* ds = Cells.DS.get();
    struct TCase {
        double First, Second;
    };
    // A single value beyond the range, and two that only overflow together.
    for (const TCase& c : {TCase{1e16, 0.0}, TCase{9e14, 9e14}, TCase{-9e14, -9e14}}) {
        // Each case writes First into the first record and Second into the second, then moves to
        // the last record before copying.
        SCOPED_TRACE(c.First);
        ds->First();
        ds->Edit();
        CF("x")->SetAsFloat(c.First);
        ds->Post();
        ds->Next();
        ds->Edit();
        CF("x")->SetAsFloat(c.Second);
        ds->Post();
        ds->Last();
        // The copy with titles and footer must raise the overflow rather than write a wrapped sum.
        EXPECT_THROW(GridClipboardCopy(Grid, true), rtl::EIntOverflow);
        EXPECT_FALSE(ds->ControlsDisabled());
        // After the failure the current record is still the last one, "c", and the controls are on
        // again.
        EXPECT_EQ(CF("a")->AsString(), "c");
    }
    // FooterAddChecked accepts a sum that lands exactly on INT64_MAX, and raises one step below
    // INT64_MIN.
    EXPECT_EQ(FooterAddChecked(INT64_MAX - 1, 1), INT64_MAX);
    EXPECT_THROW(FooterAddChecked(INT64_MIN, -1), rtl::EIntOverflow);
}

TEST_F(ImpExpTest, FailingCopyClosesTheClipboard) {
    BindCells({u"a", u"b"});
    // The RTF writer asks for the cell parameters twice per cell: the fifth call is its own.
    int calls = 0;
    Grid->OnGetCellParams = [&](rtl::TObject*, TColumnEh*, ui::TFont*, ui::TColor&, TGridDrawState) {
        // The thirteenth call throws in the middle of the copy, after the text formats have
        // already been placed.
        if (++calls == 13) throw rtl::Exception("broken");
    };
    EXPECT_THROW(GridClipboardCopy(Grid, true), rtl::Exception);
    // Formats placed before the failure stay on the clipboard.
    EXPECT_TRUE(ui::Clipboard()->HasFormat(CF_CSV()));
    EXPECT_FALSE(Cells.DS->ControlsDisabled());
    // Closed: a write now replaces the whole content.
    ui::Clipboard()->SetAsText("z");
    // The earlier formats are gone, so the write opened and emptied a clipboard the failed copy
    // did not keep open.
    EXPECT_FALSE(ui::Clipboard()->HasFormat(CF_CSV()));
}

// ---------------------------------------------------------------------------------------------
// RTF

TEST_F(ImpExpTest, RtfDocumentWithMultiLevelTitles) {
    BindCells({u"a", u"b", u"m"});
    // Memo text is drawn, so the memo column exports its text; here it is empty.
    Grid->SetDrawMemoText(true);
    // Captions split at '|' into levels: "B|X" and "B|Y" share a B cell over X and Y.
    Grid->SetUseMultiTitle(true);
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgTitles});
    Col(0)->Title()->SetCaption("A");
    Col(1)->Title()->SetCaption("B|X");
    Col(2)->Title()->SetCaption("B|Y");
    // Each column is 48 wide; the right edges 720, 1440 and 2160 grow by 720, which is 15 per unit
    // of width.
    for (int i = 0; i < 3; ++i) Col(i)->SetWidth(48);
    Cells.DS->Edit();
    // The backslash and the braces must be escaped in the RTF, as "\\par \{x\}".
    CF("a")->SetAsString("\\par {x}");
    // Single-byte Cyrillic is written as hex escapes, \'a8\'e6, in code page 1251.
    CF("b")->SetAsString(Cyr("Ёж"));
    Cells.DS->Post();
    // A block over the current first record and all three columns, so the selection export writes
    // one data row.
    Grid->Selection()->Rect()->Select(0, Cells.DS->Bookmark(), false);
    Grid->Selection()->Rect()->Select(2, Cells.DS->Bookmark(), true);
    ASSERT_EQ(Grid->SelectionType(), gstRectangle);
    const string rtf = Export(TDBGridEhExportAsRTF::StaticClass(), false);
    // Borders: l(eft), t(op), b(ottom), r(ight); a merged cell leaves out the ones inside it.
    auto def = [](const string& Sides, int Color, int Edge) {
        string r;
        for (char c : Sides) r += string("\\clbrdr") + c + "\\brdrs\\brdrcf0\r\n";
        return r + "\\clshdng10000\\clcfpat" + std::to_string(Color) + "\\cellx" + std::to_string(Edge) + "\r\n";
    };
    // Cell paragraph: alignment letter, spacing, font size 16 half-points in font 0, background
    // Color, then the text.
    auto cell = [](const string& Align, const string& Spacing, int Back, const string& Text) {
        return "\\pard\\intbl{\\q" + Align + Spacing + "\\fs16\\f0\\cf0\\cb" + std::to_string(Back) + " " + Text +
               "\\cell}\r\n";
    };
    const string row = "\\trowd\\trgaph40\r\n", cells = "{\\trrh0\r\n", end = "\\pard\\intbl\\row}\r\n";
    // Title cells get 55 before and after, data cells 24; cells that continue a merged title get
    // no spacing.
    const string title = "\\sb55\\sa55", data = "\\sb24\\sa24";
    // Colour table entries: 0 is black, 1 is white for data cells, 2 is the light grey 240,240,240
    // for title cells.
    const string expected =
        "{\\rtf0\\ansi\\ansicpg1251\r\n"
        "{\\colortbl\\red0\\green0\\blue0;\\red255\\green255\\blue255;\\red240\\green240\\blue240;}\r\n"
        "{\\fonttbl\\f0\\fnil Liberation Sans;}\r\n" +
        // A over both title rows, B over X and Y.
        row + def("ltr", 2, 720) + def("ltb", 2, 1440) + def("tbr", 2, 2160) + cells + cell("c", title, 2, "A") +
        cell("c", title, 2, "B") + cell("c", "", 2, "") + end + row + def("lbr", 2, 720) + def("ltbr", 2, 1440) +
        def("ltbr", 2, 2160) + cells + cell("c", "", 2, "") + cell("c", title, 2, "X") + cell("c", title, 2, "Y") +
        end + row + def("ltbr", 1, 720) + def("ltbr", 1, 1440) + def("ltbr", 1, 2160) + cells +
        cell("l", data, 1, "\\\\par \\{x\\}") + cell("l", data, 1, "\\'a8\\'e6") + cell("l", data, 1, "") + end + "}";
    // First title row: A leaves out its bottom border because it spans both rows, and the two
    // halves of B leave out the border between them. Second row: A's lower half leaves out its
    // top.
    EXPECT_EQ(rtf, expected);
    // The copy command builds the document in its own stream: the same bytes.
    GridClipboardCopy(Grid, false);
    // The copy's RTF is byte for byte the export plus a text terminator.
    EXPECT_EQ(ClipData(CF_RICH_TEXT_FORMAT()), expected + '\0');
}

// ---------------------------------------------------------------------------------------------
// Text reader

TEST_F(ImpExpTest, TextEmptyCellsAreEmptyTexts) {
    BindCells({u"a", u"m", u"x"});
    // Memo text is drawn, so the memo column takes the pasted empty text like any text column.
    Grid->SetDrawMemoText(true);
    struct TCase {
        const char* Name;
        const rtl::ClassRef& Class;
        string Data;
    };
    // Three empty cells as single-byte text, as UTF-16, and with a trailing line break that must
    // not start a second row.
    const TCase cases[] = {
        {"text", TDBGridEhImportAsText::StaticClass(), Z("\t\t")},
        {"unicode", TDBGridEhImportAsUnicodeText::StaticClass(), Wide("\t\t") + string(2, '\0')},
        {"line end", TDBGridEhImportAsText::StaticClass(), Z("\t\t\r\n")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Cells.DS->First();
        Cells.DS->Edit();
        // Sets a memo value before every import, so each case can be seen to clear it.
        CF("m")->SetAsString("memo");
        Cells.DS->Post();
        Import(c.Class, c.Data);
        Cells.DS->First();
        EXPECT_EQ(CF("a")->AsString(), "");
        EXPECT_EQ(CF("m")->AsString(), "");
        // An empty cell becomes an empty text in the text and memo fields but null in the float.
        EXPECT_TRUE(CF("x")->IsNull());
        // Nothing reached the second record, and no record was added.
        Cells.DS->Next();
        EXPECT_EQ(CF("a")->AsString(), "c");
        EXPECT_EQ(Cells.DS->RecordCount(), 2);
    }
}

TEST_F(ImpExpTest, TextRowsFillTheFollowingRecordsAndAppendTheRest) {
    BindCells({u"a", u"b"});
    // The third row has no record to fill, so it is appended; the final line break adds no fourth
    // row.
    Import(TDBGridEhImportAsText::StaticClass(), Z("p\tq\r\nr\ts\r\nt\tu\r\n"));
    EXPECT_EQ(Values(Cells, "a"), (std::vector<Variant>{Variant("p"), Variant("r"), Variant("t")}));
    EXPECT_EQ(Values(Cells, "b"), (std::vector<Variant>{Variant("q"), Variant("s"), Variant("u")}));
    // Without the append right the rows beyond the data are dropped.
    Grid->SetAllowedOperations(TDBGridEhAllowedOperations{alopInsertEh, alopUpdateEh, alopDeleteEh});
    Cells.DS->First();
    // After the earlier append three records exist: "4" has no record and is dropped rather than
    // appended.
    Import(TDBGridEhImportAsText::StaticClass(), Z("1\r\n2\r\n3\r\n4"));
    EXPECT_EQ(Values(Cells, "a"), (std::vector<Variant>{Variant("1"), Variant("2"), Variant("3")}));
}

TEST_F(ImpExpTest, TextWiderAndNarrowerThanTheColumns) {
    BindCells({u"a", u"b"});
    Grid->SetDrawMemoText(true);
    // Three cells into two columns: the third is read and dropped.
    Import(TDBGridEhImportAsText::StaticClass(), Z("1\t2\t3\r\n4\t5\t6"));
    EXPECT_EQ(Values(Cells, "a"), (std::vector<Variant>{Variant("1"), Variant("4")}));
    EXPECT_EQ(Values(Cells, "b"), (std::vector<Variant>{Variant("2"), Variant("5")}));
    // x is not bound, so it keeps its values.
    EXPECT_EQ(Values(Cells, "x"), (std::vector<Variant>{Variant(0.1), Variant(0.2)}));
    // Three into four: the fourth keeps its value.
    Grid->Columns()->Add()->SetFieldName(u"x");
    Grid->Columns()->Add()->SetFieldName(u"m");
    Cells.DS->First();
    Cells.DS->Edit();
    CF("m")->SetAsString("keep");
    Cells.DS->Post();
    Import(TDBGridEhImportAsText::StaticClass(), Z("7\t8\t9"));
    Cells.DS->First();
    EXPECT_EQ(CF("a")->AsString(), "7");
    // "9" is read into the float column as 9.0.
    EXPECT_EQ(CF("x")->AsFloat(), 9.0);
    EXPECT_EQ(CF("m")->AsString(), "keep");
}

TEST_F(ImpExpTest, TextCarriageReturnWithoutLineFeedIsRefused) {
    BindCells({u"a", u"b"});
    struct TCase {
        const rtl::ClassRef& Class;
        string Data;
        const char* Message;
    };
    // A lone CR is refused by both readers, and each names itself in the message.
    const TCase cases[] = {
        {TDBGridEhImportAsText::StaticClass(), Z("x\ry"), "TDBGridEhImportAsText.CheckState: Invalid text format"},
        {TDBGridEhImportAsUnicodeText::StaticClass(), Wide("x\ry") + string(2, '\0'),
         "TDBGridEhImportAsUnicodeText.CheckState: Invalid text format"},
    };
    for (const TCase& c : cases) {
        try {
            Import(c.Class, c.Data);
            ADD_FAILURE() << "no error";
        } catch (const rtl::Exception& e) {
            EXPECT_EQ(e.Message(), c.Message);
        }
        // The failed import still turns the dataset's controls back on.
        EXPECT_FALSE(Cells.DS->ControlsDisabled());
    }
}

TEST_F(ImpExpTest, PasteWhileInsertingInsertsEveryRowInOrder) {
    BindCells({u"a", u"b"});
    Cells.DS->First();
    // Opens an insert before the first record, then pastes at the current position.
    Cells.DS->Insert();
    SetClip(ui::CF_TEXT, Z("n1\tm1\r\nn2\tm2"));
    GridClipboardPaste(Grid, false);
    // Every row is posted, so no insert is left pending.
    EXPECT_EQ(Cells.DS->State(), db::dsBrowse);
    // Both rows come before the old first record, in the order pasted.
    EXPECT_EQ(Values(Cells, "a"), (std::vector<Variant>{Variant("n1"), Variant("n2"), Variant("a"), Variant("c")}));
}

// Rows pasted into a record being inserted or appended become that many records, each posted,
// with no empty record left over whether or not the text ends in a line break.
TEST_F(ImpExpTest, PasteIntoANewRecordLeavesNoEmptyRecord) {
    BindCells({u"a", u"b"});
    struct TCase {
        const char* Name;
        bool Append;
        string Text;
        std::vector<Variant> Names;
    };
    const TCase cases[] = {
        {"insert", false, "n1\tm1\r\nn2\tm2", {Variant("n1"), Variant("n2"), Variant("a"), Variant("c")}},
        {"insert, line break",
         false,
         "n1\tm1\r\nn2\tm2\r\n",
         {Variant("n1"), Variant("n2"), Variant("a"), Variant("c")}},
        {"append", true, "n1\tm1\r\nn2\tm2", {Variant("a"), Variant("c"), Variant("n1"), Variant("n2")}},
        {"append, line break",
         true,
         "n1\tm1\r\nn2\tm2\r\n",
         {Variant("a"), Variant("c"), Variant("n1"), Variant("n2")}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Closing and reopening brings back the two fixture rows, as the expected lists show, so
        // each case starts from the same data.
        Cells.DS->Close();
        Cells.DS->Open();
        if (c.Append) {
            // Append opens a new record after the last, and the pasted rows follow the existing
            // ones.
            Cells.DS->Append();
        } else {
            Cells.DS->First();
            Cells.DS->Insert();
        }
        // Z adds the terminator; in the cases with a line break the terminator follows the CRLF,
        // and no empty record may be posted for it.
        SetClip(ui::CF_TEXT, Z(c.Text));
        GridClipboardPaste(Grid, false);
        EXPECT_EQ(Cells.DS->State(), db::dsBrowse);
        EXPECT_EQ(Values(Cells, "a"), c.Names);
    }
}

TEST_F(ImpExpTest, PasteFillsTheSelection) {
    // People rows: Анна with flag "1", Борис with "0", and a third record with a null name and
    // flag.
    Bind({u"name", u"flag"});
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgMultiSelect});
    db::TDataSet* ds = People.DS.get();
    const Variant anna(Cyr("Анна")), boris(Cyr("Борис")), null = Variant::Null();
    struct TCase {
        const char* Name;
        std::function<void()> Select;
        string Data;
        std::vector<Variant> Names, Flags;
    };
    // Records: rows go to the first and third records, and the middle one is skipped. Rectangle: a
    // one-column block, so only "x" of "x\ty" is used. Columns: every record in column 1.
    // Everything: the paste starts at the first cell.
    const TCase cases[] = {
        {"records",
         [&] {
             ds->First();
             Grid->SelectedRecords()->SetCurrentRowSelected(true);
             ds->Last();
             Grid->SelectedRecords()->SetCurrentRowSelected(true);
         },
         Z("p\tq\r\nr\ts"),
         {Variant("p"), boris, Variant("r")},
         {Variant("q"), Variant("0"), Variant("s")}},
        {"rectangle",
         [&] {
             ds->First();
             ds->Next();
             Grid->Selection()->Rect()->Select(1, ds->Bookmark(), false);
             ds->Next();
             Grid->Selection()->Rect()->Select(1, ds->Bookmark(), true);
         },
         Z("x\ty\r\nz"),
         {anna, boris, null},
         {Variant("1"), Variant("x"), Variant("z")}},
        // The data ends before the records: the rest keep their values.
        {"columns",
         [&] { Grid->Selection()->Columns()->Select(Col(1), false); },
         Z("a\r\nb"),
         {anna, boris, null},
         {Variant("a"), Variant("b"), null}},
        {"everything",
         [&] { Grid->Selection()->SelectAll(); },
         Z("n1\tf"),
         {Variant("n1"), boris, null},
         {Variant("f"), Variant("0"), null}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ds->Close();
        ds->Open();
        // Clears the previous case's selection before making a new one.
        Grid->Selection()->Clear();
        c.Select();
        SetClip(ui::CF_TEXT, c.Data);
        GridClipboardPaste(Grid, false);
        EXPECT_EQ(Values(People, "name"), c.Names);
        EXPECT_EQ(Values(People, "flag"), c.Flags);
        // No case adds or removes records.
        EXPECT_EQ(ds->RecordCount(), 3);
    }
}

TEST_F(ImpExpTest, PasteAllStartsAtTheFirstRecordAndColumn) {
    BindCells({u"a", u"b"});
    // The current record and column are the last ones, and paste-all must ignore both.
    Cells.DS->Last();
    Grid->SetCol(Grid->DataToGridCol(1));
    SetClip(ui::CF_TEXT, Z("k\tl"));
    // All = true starts at the first record and the first column.
    GridClipboardPaste(Grid, true);
    Cells.DS->First();
    EXPECT_EQ(CF("a")->AsString(), "k");
    EXPECT_EQ(CF("b")->AsString(), "l");
}

// ---------------------------------------------------------------------------------------------
// The per-value error dialog

TEST_F(ImpExpTest, ValueErrorsAskYesNoAll) {
    Bind({u"born", u"name"});
    const string bad = "99.99.2000";
    // Three rows, each with an invalid date in born and a name.
    const string data = bad + "\tx1\r\n" + bad + "\tx2\r\n" + bad + "\tx3" + string(1, '\0');
    struct TCase {
        int Answer;
        int Boxes;
        std::vector<Variant> Names;
        bool Aborts;
    };
    const Variant boris(Cyr("Борис"));
    // YES ignores each error and asks again for every row; NO aborts on the first box and leaves
    // the names unchanged; ALL asks once and ignores the rest.
    const TCase cases[] = {
        {ui::IDYES, 3, {Variant("x1"), Variant("x2"), Variant("x3")}, false},
        {ui::IDNO, 1, {Variant(Cyr("Анна")), boris, Variant::Null()}, true},
        {ui::IDALL, 1, {Variant("x1"), Variant("x2"), Variant("x3")}, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Answer);
        People.DS->Close();
        People.DS->Open();
        // A new script per case; the last answer repeats for every box.
        TBoxScript boxes({c.Answer});
        SetClip(ui::CF_TEXT, data);
        // A NO answer ends the paste with EAbort.
        if (c.Aborts)
            EXPECT_THROW(GridClipboardPaste(Grid, false), rtl::EAbort);
        else
            GridClipboardPaste(Grid, false);
        EXPECT_EQ(boxes.Texts.size(), static_cast<size_t>(c.Boxes));
        EXPECT_EQ(Values(People, "name"), c.Names);
        ASSERT_FALSE(boxes.Texts.empty());
        EXPECT_EQ(boxes.Texts[0], "Error during insert value:\n'" + bad + "' is not a valid date\n\nIgnore error?");
        // The box offers Yes, No and All, whatever the answer.
        EXPECT_EQ(boxes.LastFlags & ui::MB_TYPEMASK, ui::MB_YESNOALL);
        // The controls are on again even after the abort.
        EXPECT_FALSE(People.DS->ControlsDisabled());
    }
}

// An importer of one byte per cell that refuses every 'x'.
class TByteImporter : public TDBGridEhImport {
    // Registers the class with the rtl class system, so it can be created through rtl::Create.
    RTL_CLASS(TByteImporter, TDBGridEhImport)
public:
    // Reads one byte per cell. A short read sets FEof and writes nothing; otherwise the byte goes
    // through WriteValue, whose functor throws for 'x'.
    void ReadCell(TColumnEh*) override {
        char c = 0;
        if (Stream()->Read(&c, 1) != 1) {
            FEof = true;
            return;
        }
        // The throw happens inside WriteValue, which routes it to the value dialog.
        WriteValue([c] {
            if (c == 'x') throw rtl::Exception("refused");
        });
    }
};

// "All" silences the value dialog for the rest of one load; the next load asks again.
TEST_F(ImpExpTest, IgnoringAllValueErrorsLastsOneLoad) {
    // One column, so each byte of "xx" is a cell of its own row.
    BindCells({u"a"});
    rtl::TOwnedPtr<TByteImporter> imp(rtl::Create<TByteImporter>());
    imp->SetDBGrid(Grid);
    // Every box is answered ALL.
    TBoxScript boxes({ui::IDALL});
    for (size_t load = 1; load <= 2; ++load) {
        rtl::TOwnedPtr<rtl::TMemoryStream> s(rtl::Create<rtl::TMemoryStream>());
        s->WriteBuffer("xx", 2);
        s->SetPosition(0);
        // The same importer object loads twice; only the first 'x' of each load asks, so the count
        // rises by one per load.
        imp->LoadFromStream(s.get(), true);
        EXPECT_EQ(boxes.Texts.size(), load);
    }
}

// ---------------------------------------------------------------------------------------------
// VCLDBIF reader

TEST_F(ImpExpTest, VclDbIfRoundTripWithNullsAndNoValues) {
    BindCells({u"a", u"b", u"x"});
    // Tag 1 leaves the field, tag 2 clears it; the third cell goes into a column the target lacks.
    const string data = VclHeader(3) + Tag5("new") + '\x01' + '\x02' + string(1, '\0');
    Import(TDBGridEhImportAsVCLDBIF::StaticClass(), data);
    Cells.DS->First();
    EXPECT_EQ(CF("a")->AsString(), "new");
    EXPECT_EQ(CF("b")->AsString(), "b");
    // Tag 1 left b as "b" and tag 2 made x null.
    EXPECT_TRUE(CF("x")->IsNull());
    // Three stored columns into two: the third of each row is read and dropped.
    Grid->Columns()->Items(2)->Free();
    Cells.DS->First();
    // Each row has three cells; the tag-4 double is read for its eight bytes and dropped, and the
    // next row starts in column a.
    Import(TDBGridEhImportAsVCLDBIF::StaticClass(), VclHeader(3) + Tag5("r1") + Tag5("s1") + '\x04' + Dbl(5) +
                                                        Tag5("r2") + Tag5("s2") + '\x04' + Dbl(6) + string(1, '\0'));
    EXPECT_EQ(Values(Cells, "a"), (std::vector<Variant>{Variant("r1"), Variant("r2")}));
    EXPECT_EQ(Values(Cells, "b"), (std::vector<Variant>{Variant("s1"), Variant("s2")}));
    // The two rows fill the existing records, so nothing is appended.
    EXPECT_EQ(Cells.DS->RecordCount(), 2);
}

TEST_F(ImpExpTest, VclDbIfCopyPasteAcrossRecords) {
    BindCells({u"a", u"x"});
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgMultiSelect});
    // Selects the first record only; the copy writes just that record.
    Grid->SelectedRecords()->SetCurrentRowSelected(true);
    GridClipboardCopy(Grid, false);
    Grid->Selection()->Clear();
    // Moves to the last record; the paste then starts there.
    Cells.DS->Last();
    GridClipboardPaste(Grid, false);
    EXPECT_EQ(Values(Cells, "a"), (std::vector<Variant>{Variant("a"), Variant("a")}));
    // Both records now hold the first record's values.
    EXPECT_EQ(Values(Cells, "x"), (std::vector<Variant>{Variant(0.1), Variant(0.1)}));
}

TEST_F(ImpExpTest, VclDbIfHostileStreamsAreRefused) {
    BindCells({u"a", u"b"});
    struct TCase {
        const char* Name;
        string Data;
    };
    // Every malformed stream, whether the error lies in the prefix or in a later cell, ends in the
    // one ReadPrefix message.
    const TCase cases[] = {
        {"signature", "VCLDBIX" + string(1, '\x01') + Int32(1) + string("\x01\x00", 2) + Tag5("z") + string(1, '\0')},
        {"short header", string("VCLDBIF\x01", 8)},
        {"negative length", VclHeader(1) + '\x05' + Int32(-5) + "zzzzz" + string(1, '\0')},
        {"length past the end", VclHeader(1) + '\x05' + Int32(1000) + "z" + string(1, '\0')},
        {"odd wide length", VclHeader(1) + '\x07' + Int32(3) + "zzz" + string(1, '\0')},
        {"huge column count", string("VCLDBIF\x01", 8) + Int32(0x7FFFFFFF) + string("\x01\x00", 2)},
        {"negative column count", string("VCLDBIF\x01", 8) + Int32(-1) + Tag5("z") + string(1, '\0')},
        {"no columns, no trailer", string("VCLDBIF\x01", 8) + Int32(0) + Tag5("z")},
        {"missing descriptor", string("VCLDBIF\x01", 8) + Int32(1) + string(1, '\x01')},
        {"short payload", VclHeader(1) + '\x04' + string(3, 'z')},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each stream is pasted once in browse state and once into a pending insert.
        for (bool inserting : {false, true}) {
            Cells.DS->Last();
            if (inserting) Cells.DS->Insert();
            SetClip(CF_VCLDBIF(), c.Data);
            try {
                GridClipboardPaste(Grid, false);
                ADD_FAILURE() << "no error";
            } catch (const rtl::Exception& e) {
                EXPECT_EQ(e.Message(), "TDBGridEhImportAsVCLDBIF.ReadPrefix: Invalid VCLDBIF format");
            }
            // Drops the pending insert so that only the stored records are compared.
            if (Cells.DS->State() == db::dsInsert) Cells.DS->Cancel();
            // No malformed stream changes a stored record.
            EXPECT_EQ(Values(Cells, "a"), (std::vector<Variant>{Variant("a"), Variant("c")}));
            EXPECT_FALSE(Cells.DS->ControlsDisabled());
        }
    }
}

TEST_F(ImpExpTest, AppendingPasteEndsWithTheData) {
    BindCells({u"a", u"b"});
    // A row of a tag without payload still reads its bytes: one record is appended, then the
    // trailer ends the paste.
    Cells.DS->Append();
    // A one-column row with tag 9 and its payload, then the trailer.
    Import(TDBGridEhImportAsVCLDBIF::StaticClass(), VclHeader(1) + '\x09' + string(1, '\0'));
    // The appended record is posted, so the paste leaves browse state with three records.
    EXPECT_EQ(Cells.DS->State(), db::dsBrowse);
    EXPECT_EQ(Cells.DS->RecordCount(), 3);
    // No rows at all: nothing is posted.
    Cells.DS->Append();
    // Zero columns, then the trailer: no row is read.
    Import(TDBGridEhImportAsVCLDBIF::StaticClass(), VclHeader(0) + string(1, '\0'));
    // The append is still pending and is cancelled, so the count stays 3.
    Cells.DS->Cancel();
    EXPECT_EQ(Cells.DS->RecordCount(), 3);
}

// ---------------------------------------------------------------------------------------------
// Lookup columns

TEST_F(ImpExpTest, LookupColumnRoundTrips) {
    Bind({u"name", u"city"});
    // By key values through VCLDBIF: Анна's city (key 2) onto the third record.
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgMultiSelect});
    // Copies the first record, Анна, whose cid is 2.
    Grid->SelectedRecords()->SetCurrentRowSelected(true);
    GridClipboardCopy(Grid, false);
    Grid->Selection()->Clear();
    People.DS->Last();
    // Pastes start at data column 1, the lookup.
    Grid->SetCol(Grid->DataToGridCol(1));
    const string vcl = ClipData(CF_VCLDBIF());
    // Only the city cell of the row: a one-column stream.
    SetClip(CF_VCLDBIF(), VclHeader(1) + vcl.substr(12 + 4 + 1 + 4 + Cyr("Анна").size()));
    GridClipboardPaste(Grid, false);
    // The tag-7 key text sets the key field cid on the last record.
    EXPECT_EQ(F("cid")->AsInteger(), 2);
    // By the shown text through text: case-insensitive, a prefix is enough.
    SetClip(ui::CF_TEXT, Cyr("тУ") + string(1, '\0'));
    GridClipboardPaste(Grid, false);
    EXPECT_EQ(F("cid")->AsInteger(), 1);
    // The same matching applies to UTF-16 text.
    SetClip(ui::CF_UNICODETEXT, Wide(Cyr("ор")) + string(2, '\0'));
    GridClipboardPaste(Grid, false);
    EXPECT_EQ(F("cid")->AsInteger(), 2);
    // Unknown text leaves the key; an empty cell clears it.
    SetClip(ui::CF_TEXT, Z("zz"));
    GridClipboardPaste(Grid, false);
    // Text that matches no name leaves cid as it was.
    EXPECT_EQ(F("cid")->AsInteger(), 2);
    // The tab makes the first cell empty, which clears the key.
    SetClip(ui::CF_TEXT, Z("\t"));
    GridClipboardPaste(Grid, false);
    EXPECT_TRUE(F("cid")->IsNull());
}

TEST_F(ImpExpTest, ShortLookupKeyTextGoesToTheValueDialog) {
    Bind({u"city", u"name"});
    TBoxScript boxes({ui::IDYES});
    // An empty key text for a column with one key field, then a name that is still written.
    Import(TDBGridEhImportAsVCLDBIF::StaticClass(), VclHeader(2) + '\x07' + Int32(0) + Tag5("zed") + string(1, '\0'));
    ASSERT_EQ(boxes.Texts.size(), 1u);
    // The box is the value-error dialog; the YES answer lets the paste go on.
    EXPECT_EQ(boxes.Texts[0].rfind("Error during insert value:\n", 0), 0u);
    People.DS->First();
    // The refused key text leaves cid at its old value of 2.
    EXPECT_EQ(F("cid")->AsInteger(), 2);
    // The cell after the refused one is still written.
    EXPECT_EQ(F("name")->AsString(), "zed");
}

TEST_F(ImpExpTest, KeyListShorterThanPickListClearsTheField) {
    Bind({u"flag"});
    // Three pick entries and only two keys.
    Col(0)->PickList()->SetText("Yes\nNo\nMaybe");
    Col(0)->KeyList()->SetText("1\n0");
    Import(TDBGridEhImportAsText::StaticClass(), Z("no\r\nMaybe"));
    // "no" matches the pick entry "No" regardless of case and stores its key "0"; "Maybe" is the
    // third entry, which has no key, so flag is cleared.
    EXPECT_EQ(Values(People, "flag"), (std::vector<Variant>{Variant("0"), Variant::Null(), Variant::Null()}));
}

// ---------------------------------------------------------------------------------------------
// Delete and clear

TEST_F(ImpExpTest, DeleteAsksBySelectionKind) {
    Bind({u"name", u"city", u"flag"});
    // Confirmation is on, so each delete asks first.
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgMultiSelect, dgConfirmDelete});
    db::TDataSet* ds = People.DS.get();
    struct TCase {
        const char* Name;
        std::function<void()> Select;
        bool All;
        const char* Question;
    };
    // Returns a selection step that marks the first N records.
    auto records = [&](int N) {
        return [&, N] {
            ds->First();
            for (int i = 0; i < N; ++i, ds->Next()) Grid->SelectedRecords()->SetCurrentRowSelected(true);
        };
    };
    // Records and select-all ask about records, while a block or whole columns ask about clearing
    // cells.
    const TCase cases[] = {
        {"one record", records(1), false, "Delete record?"},
        {"two records", records(2), false, "Delete all selected records?"},
        {"rectangle",
         [&] {
             ds->First();
             Grid->Selection()->Rect()->Select(0, ds->Bookmark(), false);
             ds->Next();
             Grid->Selection()->Rect()->Select(1, ds->Bookmark(), true);
         },
         false, "Clear selected cells?"},
        {"columns", [&] { Grid->Selection()->Columns()->Select(Col(2), false); }, false, "Clear selected cells?"},
        {"select all", [&] { Grid->Selection()->SelectAll(); }, false, "Delete all selected records?"},
        {"all flag", [] {}, true, "Delete all selected records?"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        {
            Grid->Selection()->Clear();
            c.Select();
            // Cancel refuses each question, so the data must stay as it was.
            TBoxScript cancel({ui::IDCANCEL});
            GridDeleteSelection(Grid, c.All);
            EXPECT_EQ(cancel.Texts, std::vector<AnsiString>{c.Question});
            EXPECT_EQ(ds->RecordCount(), 3);
            EXPECT_EQ(Values(People, "flag"), (std::vector<Variant>{Variant("1"), Variant("0"), Variant::Null()}));
            // Neither the keys nor the flags changed after the cancel.
            EXPECT_EQ(Values(People, "cid"), (std::vector<Variant>{Variant(2), Variant(1), Variant::Null()}));
        }
    }
    // Without the option nobody is asked.
    Grid->SetOptions(Grid->Options() - TDBGridOptions{dgConfirmDelete});
    TBoxScript none({ui::IDCANCEL});
    Grid->Selection()->Clear();
    records(1)();
    GridDeleteSelection(Grid, false);
    EXPECT_TRUE(none.Texts.empty());
    // One selected record is deleted, leaving two.
    EXPECT_EQ(ds->RecordCount(), 2);
}

TEST_F(ImpExpTest, ClearingCellsClearsLookupKeysAndKeepsThePosition) {
    Bind({u"name", u"city", u"flag"});
    Grid->SetOptions(Grid->Options() - TDBGridOptions{dgConfirmDelete});
    db::TDataSet* ds = People.DS.get();
    ds->First();
    // A block over the city and flag columns of the first two records.
    Grid->Selection()->Rect()->Select(1, ds->Bookmark(), false);
    ds->Next();
    Grid->Selection()->Rect()->Select(2, ds->Bookmark(), true);
    // The current record is the last one before the clear.
    ds->Last();
    GridDeleteSelection(Grid, false);
    // Clearing the lookup cell clears its key field cid; the third record's cid was null already.
    EXPECT_EQ(Values(People, "cid"), (std::vector<Variant>{Variant::Null(), Variant::Null(), Variant::Null()}));
    EXPECT_EQ(Values(People, "flag"), (std::vector<Variant>{Variant::Null(), Variant::Null(), Variant::Null()}));
    EXPECT_EQ(Values(People, "name"),
              (std::vector<Variant>{Variant(Cyr("Анна")), Variant(Cyr("Борис")), Variant::Null()}));
    // The current record is still the last one, id 30.
    EXPECT_EQ(F("id")->AsInteger(), 30);
    // Whole columns, in every record.
    Grid->Selection()->Columns()->Select(Col(0), false);
    GridDeleteSelection(Grid, false);
    EXPECT_EQ(Values(People, "name"), (std::vector<Variant>{Variant::Null(), Variant::Null(), Variant::Null()}));
    // Everything: every record goes.
    GridDeleteSelection(Grid, true);
    EXPECT_EQ(ds->RecordCount(), 0);
}

// A record that refuses its post while the grid moves on or goes back: the refusal reaches the
// caller, and the dataset's controls are on again so that the grid shows the record to correct.
TEST_F(ImpExpTest, RefusedPostLeavesTheControlsEnabled) {
    BindCells({u"a", u"b"});
    db::TDataSet* ds = Cells.DS.get();
    // Refuses a post when b is empty or reads "bad".
    ds->BeforePost = [](db::TDataSet* D) {
        const AnsiString b = D->FieldByName(std::string_view("b"))->AsString();
        if (b.empty() || b == "bad") throw rtl::Exception("refused");
    };
    Grid->SetOptions(Grid->Options() - TDBGridOptions{dgConfirmDelete});
    // A block over column b of the first two records.
    auto selectBlock = [&] {
        ds->First();
        const db::TBookmark first = ds->Bookmark();
        ds->Next();
        Grid->Selection()->Rect()->Select(1, first, false);
        Grid->Selection()->Rect()->Select(1, ds->Bookmark(), true);
    };
    struct TCase {
        const char* Name;
        std::function<void()> Run;
    };
    // The block paste writes "b", the record's own value, into the first record, so only the
    // second record's "bad" is refused; the clear leaves b empty, which is refused as well.
    const TCase cases[] = {
        {"paste into the following records",
         [&] {
             ds->First();
             SetClip(ui::CF_TEXT, Z("p\tbad\r\nq\tok"));
             GridClipboardPaste(Grid, false);
         }},
        {"paste into a block",
         [&] {
             selectBlock();
             SetClip(ui::CF_TEXT, Z("b\r\nbad"));
             GridClipboardPaste(Grid, false);
         }},
        {"clear a block",
         [&] {
             selectBlock();
             GridDeleteSelection(Grid, false);
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Grid->Selection()->Clear();
        try {
            c.Run();
            ADD_FAILURE() << "no error";
        } catch (const rtl::Exception& e) {
            EXPECT_EQ(e.Message(), "refused");
        }
        // The controls are on again after each refused post.
        EXPECT_FALSE(ds->ControlsDisabled());
        // Drops the refused edit, so the comparison sees only the posted values.
        ds->Cancel();
        // Neither record's b changed.
        EXPECT_EQ(Values(Cells, "b"), (std::vector<Variant>{Variant("b"), Variant("d")}));
    }
}

TEST_F(ImpExpTest, CutCopiesThenDeletes) {
    BindCells({u"a", u"b"});
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgMultiSelect});
    Grid->SetOptions(Grid->Options() - TDBGridOptions{dgConfirmDelete});
    // Selects the current first record.
    Grid->SelectedRecords()->SetCurrentRowSelected(true);
    // With confirmation off, the cut copies the record and deletes it without a box.
    GridClipboardCut(Grid, false);
    EXPECT_EQ(ClipData(ui::CF_TEXT), string("a\tb") + '\0');
    EXPECT_EQ(Values(Cells, "a"), (std::vector<Variant>{Variant("c")}));
    // The cut ends with no selection.
    EXPECT_EQ(Grid->SelectionType(), gstNon);
    // Columns selection: the copy walks every record.
    Grid->Selection()->Columns()->Select(Col(1), false);
    GridClipboardCopy(Grid, false);
    // Only the record that remains is copied.
    EXPECT_EQ(ClipData(ui::CF_TEXT), string("d") + '\0');
}

// The clipboard helpers hand over a stream's whole content wherever the stream stands, and
// append what the clipboard holds; a format it lacks appends nothing.
TEST_F(ImpExpTest, StreamsToAndFromTheClipboard) {
    rtl::TOwnedPtr<rtl::TMemoryStream> plain(rtl::Create<rtl::TMemoryStream>());
    rtl::TOwnedPtr<editors::TMemoryStreamEh> grown(rtl::Create<editors::TMemoryStreamEh>());
    // A large growth step makes the stream's buffer bigger than its content; only the content
    // reaches the clipboard.
    grown->SetGrowthDelta(65536);
    for (rtl::TStream* s : {static_cast<rtl::TStream*>(plain.get()), static_cast<rtl::TStream*>(grown.get())}) {
        ui::Clipboard()->Clear();
        // The position is now 3, at the end of the data.
        s->WriteBuffer("abc", 3);
        // The whole content is placed although the position is already at the end.
        StreamToClipboard(CF_CSV(), s);
        EXPECT_EQ(ClipData(CF_CSV()), "abc");
        // Placing the data leaves the stream's position unchanged.
        EXPECT_EQ(s->Position(), 3);
        rtl::TOwnedPtr<rtl::TMemoryStream> in(rtl::Create<rtl::TMemoryStream>());
        in->WriteBuffer("xy", 2);
        // Appends after "xy", where the stream stands.
        ClipboardToStream(CF_CSV(), in.get());
        // The clipboard was emptied before the write, so it has no VCLDBIF and nothing is
        // appended.
        ClipboardToStream(CF_VCLDBIF(), in.get());
        EXPECT_EQ(StreamBytes(in.get()), "xyabc");
    }
}

TEST_F(ImpExpTest, FilesRoundTrip) {
    BindCells({u"a", u"b"});
    const AnsiString path = ::testing::TempDir() + "impexp_round.txt";
    rtl::TOwnedPtr<TDBGridEhExportAsText> exp(rtl::Create<TDBGridEhExportAsText>());
    exp->SetDBGrid(Grid);
    // Saves all rows to the file.
    exp->SaveToFile(path, true);
    Cells.DS->First();
    // Changes one cell in each record so the reload can be seen to restore both.
    Cells.DS->Edit();
    CF("a")->SetAsString("changed");
    Cells.DS->Post();
    Cells.DS->Last();
    Cells.DS->Edit();
    CF("b")->SetAsString("changed");
    Cells.DS->Post();
    // The file has no terminator: its last character still arrives.
    rtl::TOwnedPtr<TDBGridEhImportAsText> imp(rtl::Create<TDBGridEhImportAsText>());
    imp->SetDBGrid(Grid);
    // Loads all rows from the file into the first records.
    imp->LoadFromFile(path, true);
    EXPECT_EQ(Values(Cells, "a"), (std::vector<Variant>{Variant("a"), Variant("c")}));
    EXPECT_EQ(Values(Cells, "b"), (std::vector<Variant>{Variant("b"), Variant("d")}));
    // Removes the temporary file.
    std::remove(path.c_str());
}

// Single-byte text is 1251 text wherever it comes from: Cyrillic arrives as Cyrillic.
TEST_F(ImpExpTest, SingleByteCyrillicArrivesThroughStreamFileAndClipboard) {
    BindCells({u"a", u"b"});
    // Cyrillic text with №, ё, Ё and guillemets, given as code-page bytes.
    const AnsiString first = Cyr("Опись №1"), second = Cyr("ёЁ «Архив»");
    const string data = first + "\t" + second;
    const AnsiString path = ::testing::TempDir() + "impexp_1251.txt";
    struct TCase {
        const char* Name;
        std::function<void()> Run;
    };
    const TCase cases[] = {
        {"stream", [&] { Import(TDBGridEhImportAsText::StaticClass(), Z(data)); }},
        {"file",
         [&] {
             {
                 // The inner block closes the file before it is read back.
                 rtl::TFileStream f(path, rtl::fmCreate);
                 // The file holds no terminator.
                 f.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
             }
             rtl::TOwnedPtr<TDBGridEhImportAsText> imp(rtl::Create<TDBGridEhImportAsText>());
             imp->SetDBGrid(Grid);
             imp->LoadFromFile(path, false);
         }},
        {"clipboard",
         [&] {
             SetClip(ui::CF_TEXT, Z(data));
             GridClipboardPaste(Grid, false);
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Reopening brings back the fixture rows before each path runs.
        Cells.DS->Close();
        Cells.DS->Open();
        c.Run();
        Cells.DS->First();
        EXPECT_EQ(CF("a")->AsString(), first);
        EXPECT_EQ(CF("b")->AsString(), second);
    }
    std::remove(path.c_str());
}

// A number the field cannot take as a whole is refused through the value dialog and stores
// nothing; one it can take is stored as it reads.
TEST_F(ImpExpTest, PastedNumbersAreTakenWholeOrRefused) {
    struct TCase {
        const char* Field;
        string Text;
        const char* Error;  // the field's message, or nullptr when the value is stored
        Variant Stored;
    };
    // A period is refused as a decimal point, and so are NaN, a value beyond the double range and
    // an inner space; a decimal comma with surrounding spaces is accepted, so " -3,25e1 " gives
    // -32.5.
    const TCase cases[] = {
        {"x", "1.5", "'1.5' is not a valid floating-point value for field 'x'", Variant(0.1)},
        {"x", "NaN", "'NaN' is not a valid floating-point value for field 'x'", Variant(0.1)},
        {"x", "1e309", "'1e309' is not a valid floating-point value for field 'x'", Variant(0.1)},
        {"x", "1 234", "'1 234' is not a valid floating-point value for field 'x'", Variant(0.1)},
        {"x", "2,5", nullptr, Variant(2.5)},
        {"x", " -3,25e1 ", nullptr, Variant(-32.5)},
        {"x", "", nullptr, Variant(0.1)},  // no data at all: nothing to write
        {"id", "3.7", "'3.7' is not a valid integer value for field 'id'", Variant(10)},
        {"id", "4a2", "'4a2' is not a valid integer value for field 'id'", Variant(10)},
        {"id", "37", nullptr, Variant(37)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Field + (" " + c.Text));
        // Drops the previous case's columns before binding the next field.
        Grid->Columns()->Clear();
        Cells.DS->Close();
        Cells.DS->Open();
        People.DS->Close();
        People.DS->Open();
        // The id cases run on People, and the x cases on the cells dataset.
        const bool people = string(c.Field) == "id";
        if (people)
            Bind({u"id"});
        else
            BindCells({u"x"});
        db::TDataSet* ds = people ? People.DS.get() : Cells.DS.get();
        ds->First();
        // Every value box is answered YES, so a refused number is skipped and the paste goes on.
        TBoxScript boxes({ui::IDYES});
        SetClip(ui::CF_TEXT, Z(c.Text));
        GridClipboardPaste(Grid, false);
        ds->First();
        db::TField* f = people ? F("id") : CF("x");
        if (c.Error) {
            ASSERT_EQ(boxes.Texts.size(), 1u);
            EXPECT_EQ(boxes.Texts[0], AnsiString("Error during insert value:\n") + c.Error + "\n\nIgnore error?");
        } else {
            EXPECT_TRUE(boxes.Texts.empty());
        }
        // A refused number leaves the stored value, 0.1 or 10, unchanged.
        EXPECT_EQ(f->Value(), c.Stored);
        // No edit is left pending, whether the value was stored or refused.
        EXPECT_EQ(ds->State(), db::dsBrowse);
    }
}


}  // namespace
}  // namespace gridtest
