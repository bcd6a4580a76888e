// The bytes the grid's clipboard formats carry and what their readers put into fields.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "controls/grid/DBGridEhImpExp.h"
#include "tests/grid/cells_grid_fixture.h"
#include "tests/grid/transfer_bytes.h"

namespace gridtest {
namespace {

using std::string;

// Two text cells, a float and a variant cell per record.
class ClipboardFormatsTest : public CellsGridTest {
protected:
    ClipboardFormatsTest()
        : CellsGridTest({{u"a", store::mdtString, 21, 20},
                         {u"x", store::mdtFloat, 8},
                         {u"v", store::mdtVariant, sizeof(Variant)}},
                        {{Variant("a1"), Variant(1.5), Variant::Null()}, {Variant("a2"), Variant(2.5), Variant(7)}}) {}

    string Export(const rtl::ClassRef& Class) {
        rtl::TOwnedPtr<rtl::TMemoryStream> s(rtl::Create<rtl::TMemoryStream>());
        ExportGridToStream(Class, Grid, s.get(), true);
        return StreamBytes(s.get());
    }
};

string Tag5(const string& S) { return '\x05' + Int32(static_cast<int32_t>(S.size())) + S; }

// A one-level title row in the title's own colours, alignment and font; data cells whose
// background and font come through OnGetCellParams; a footer row after OnGetFooterParams; the
// flat grid's smaller spacing.
TEST_F(ClipboardFormatsTest, RtfTitleDataAndFooterRowsTakeTheirCellsLook) {
    BindCells({u"a", u"x"});
    Grid->SetFlat(true);
    Grid->SetFooterRowCount(1);
    Col(0)->SetWidth(96);
    Col(1)->SetWidth(48);
    TColumnTitleEh* t = Col(0)->Title();
    t->SetCaption("T1");
    t->SetColor(ui::clYellow);
    t->SetAlignment(db::taRightJustify);
    t->Font()->SetName("Arial");
    t->Font()->SetSize(10);
    t->Font()->SetStyle(ui::TFontStyles{ui::fsBold, ui::fsItalic, ui::fsUnderline, ui::fsStrikeOut});
    t->Font()->SetColor(ui::clRed);
    Col(1)->Title()->SetCaption("T2");
    Grid->OnGetCellParams = [](rtl::TObject*, TColumnEh* C, ui::TFont* F, ui::TColor& B, TGridDrawState) {
        if (C->FieldName() == u"x") {
            B = ui::clAqua;
            F->SetStyle(ui::TFontStyles{ui::fsItalic});
        }
    };
    Grid->OnGetFooterParams = [](rtl::TObject*, int, int, TColumnEh* C, ui::TFont*, ui::TColor& B, TAlignment& A,
                                 TGridDrawState, AnsiString& Text) {
        if (C->FieldName() == u"a") {
            B = ui::clLime;
            A = db::taCenter;
            Text = "sum";
        }
    };
    const string all =
        "\\clbrdrl\\brdrs\\brdrcf0\r\n\\clbrdrt\\brdrs\\brdrcf0\r\n"
        "\\clbrdrb\\brdrs\\brdrcf0\r\n\\clbrdrr\\brdrs\\brdrcf0\r\n";
    auto row = [&](int Back0, int Back1) {
        return "\\trowd\\trgaph40\r\n" + all + "\\clshdng10000\\clcfpat" + std::to_string(Back0) + "\\cellx1440\r\n" +
               all + "\\clshdng10000\\clcfpat" + std::to_string(Back1) + "\\cellx2160\r\n{\\trrh0\r\n";
    };
    auto cell = [](const string& Run) { return "\\pard\\intbl{" + Run + "\\cell}\r\n"; };
    const string end = "\\pard\\intbl\\row}\r\n";
    // Colours: black, white, button face, then yellow, red, aqua, lime as first met.
    string expected =
        "{\\rtf0\\ansi\\ansicpg1251\r\n"
        "{\\colortbl\\red0\\green0\\blue0;\\red255\\green255\\blue255;\\red240\\green240\\blue240;"
        "\\red255\\green255\\blue0;\\red255\\green0\\blue0;\\red0\\green255\\blue255;\\red0\\green255\\blue0;}\r\n"
        "{\\fonttbl\\f0\\fnil Arial;\\f1\\fnil Liberation Sans;}\r\n";
    expected += row(3, 2) + cell("\\qr\\sb12\\sa12\\fs20\\b\\i\\strike\\ul\\f0\\cf4\\cb3 T1") +
                cell("\\ql\\sb12\\sa12\\fs16\\f1\\cf0\\cb2 T2") + end;
    for (const char* v : {"1", "2"})
        expected += row(1, 5) + cell(string("\\ql\\sb12\\sa12\\fs16\\f1\\cf0\\cb1 a") + v) +
                    cell(string("\\qr\\sb12\\sa12\\fs16\\i\\f1\\cf0\\cb5 ") + v + ",5") + end;
    expected += row(6, 1) + cell("\\qc\\sb12\\sa12\\fs16\\f1\\cf0\\cb6 sum") +
                cell("\\qr\\sb12\\sa12\\fs16\\f1\\cf0\\cb1 ") + end + "}";
    EXPECT_EQ(Export(TDBGridEhExportAsRTF::StaticClass()), expected);
}

// Title rows of a three-level tree whose columns reach different depths: each row's texts and
// the borders each cell keeps (l, t, b, r), from the top row down to the leaves.
TEST_F(ClipboardFormatsTest, RtfTitleRowsMergeCellsOfEveryDepth) {
    BindCells({u"a", u"x", u"v", u"a"});
    Grid->SetUseMultiTitle(true);
    Col(0)->Title()->SetCaption("A|B|C");
    Col(1)->Title()->SetCaption("A|B|D");
    Col(2)->Title()->SetCaption("A|E");
    Col(3)->Title()->SetCaption("F");
    Cells.DS->Last();
    Grid->Selection()->Rect()->Select(0, Cells.DS->Bookmark(), false);
    Grid->Selection()->Rect()->Select(3, Cells.DS->Bookmark(), true);
    rtl::TOwnedPtr<rtl::TMemoryStream> s(rtl::Create<rtl::TMemoryStream>());
    ExportGridToStream(TDBGridEhExportAsRTF::StaticClass(), Grid, s.get(), false);
    const string rtf = StreamBytes(s.get());
    // Each row as "borders:text" per cell.
    std::vector<std::vector<string>> rows;
    for (size_t at = rtf.find("\\trowd"); at != string::npos; at = rtf.find("\\trowd", at + 1)) {
        const size_t rowEnd = rtf.find("\\row}", at);
        const size_t cellsAt = rtf.find("{\\trrh0", at);
        std::vector<string> borders;
        string sides;
        for (size_t p = at; p < cellsAt; ++p) {
            if (rtf.compare(p, 7, "\\clbrdr") == 0) sides += rtf[p + 7];
            if (rtf.compare(p, 6, "\\cellx") == 0) {
                borders.push_back(sides);
                sides.clear();
            }
        }
        std::vector<string> row;
        size_t p = cellsAt;
        for (const string& b : borders) {
            p = rtf.find("\\cb", p);
            const size_t text = rtf.find(' ', p) + 1;
            p = rtf.find("\\cell}", text);
            row.push_back(b + ":" + rtf.substr(text, p - text));
        }
        ASSERT_LT(p, rowEnd);
        rows.push_back(row);
    }
    const std::vector<std::vector<string>> expected{
        {"ltb:A", "tb:", "tbr:", "ltr:F"},
        {"ltb:B", "tbr:", "ltr:E", "lr:"},
        {"ltbr:C", "ltbr:D", "lbr:", "lbr:"},
        {"ltbr:a2", "ltbr:2,5", "ltbr:7", "ltbr:a2"},
    };
    EXPECT_EQ(rows, expected);
}

// Fonts are told apart by name without regard to case: one table entry serves both spellings.
TEST_F(ClipboardFormatsTest, RtfFontTableIgnoresTheCaseOfNames) {
    BindCells({u"a", u"x"}, false);
    Col(0)->Font()->SetName("Arial");
    Col(1)->Font()->SetName("ARIAL");
    const string rtf = Export(TDBGridEhExportAsRTF::StaticClass());
    EXPECT_NE(rtf.find("{\\fonttbl\\f0\\fnil Arial;}\r\n"), string::npos) << rtf;
    EXPECT_EQ(rtf.find("\\f1"), string::npos) << rtf;
}

// A stream from another writer may name its columns: the names are passed over and the cells
// still land in column order.
TEST_F(ClipboardFormatsTest, VclDbIfColumnNamesArePassedOver) {
    BindCells({u"a", u"x"}, false);
    const double half = 0.5;
    string dbl(8, '\0');
    std::memcpy(dbl.data(), &half, 8);
    SetClip(CF_VCLDBIF(), string("VCLDBIF\x01", 8) + Int32(2) + string("\x01name\0", 6) + string("\x00x\0", 3) +
                              '\x05' + Int32(2) + "zz" + '\x04' + dbl + string(1, '\0'));
    Cells.DS->First();
    GridClipboardPaste(Grid, false);
    Cells.DS->First();
    EXPECT_EQ(Cells.F("a")->AsString(), "zz");
    EXPECT_EQ(Cells.F("x")->AsFloat(), 0.5);
}

// A null is written as null before the type is asked: a null cell of a field kept as a variant
// clears the target, where a value of that type has no form and leaves it.
TEST_F(ClipboardFormatsTest, VclDbIfTellsNullsFromValuesWithoutAForm) {
    BindCells({u"v"});
    Grid->SetOptions(Grid->Options() - TDBGridOptions{dgTitles});
    EXPECT_EQ(Export(TDBGridEhExportAsVCLDBIF::StaticClass()),
              string("VCLDBIF\x01", 8) + Int32(1) + string("\x01\x00", 2) + string("\x02\x01\x00", 3));
}

// The grid's own format carries no title row; the plain text does, and pasted alone its
// captions land in the first record.
TEST_F(ClipboardFormatsTest, TitleRowArrivesOnlyThroughText) {
    BindCells({u"a", u"x"});
    Col(0)->Title()->SetCaption("Caption");
    Col(1)->Title()->SetCaption("42");
    Grid->Selection()->SelectAll();
    GridClipboardCopy(Grid, false);
    Grid->Selection()->Clear();
    Cells.DS->First();
    GridClipboardPaste(Grid, false);
    EXPECT_EQ(Cells.F("a")->AsString(), "a1");
    EXPECT_EQ(Cells.F("x")->AsFloat(), 1.5);
    const string text = Clip(ui::CF_TEXT);
    SetClip(ui::CF_TEXT, text);
    Cells.DS->First();
    GridClipboardPaste(Grid, false);
    Cells.DS->First();
    EXPECT_EQ(Cells.F("a")->AsString(), "Caption");
    EXPECT_EQ(Cells.F("x")->AsFloat(), 42.0);
    Cells.DS->Next();
    EXPECT_EQ(Cells.F("a")->AsString(), "a1");
    Cells.DS->Next();
    EXPECT_EQ(Cells.F("a")->AsString(), "a2");
}

// An importer of the grid's own format that notes the column each stored cell is given to.
class TNotingVclDbIfImporter : public TDBGridEhImportAsVCLDBIF {
    RTL_CLASS(TNotingVclDbIfImporter, TDBGridEhImportAsVCLDBIF)
public:
    void ReadCell(TColumnEh* Column) override {
        Given += Column ? rtl::WideToAnsi(Column->FieldName()) + " " : AnsiString("- ");
        TDBGridEhImportAsVCLDBIF::ReadCell(Column);
    }
    AnsiString Given;
};

// Every stored cell of a row goes through ReadCell in order: to the column at its place, to no
// column beyond the grid's columns; columns beyond the stored cells get none and keep their values.
TEST_F(ClipboardFormatsTest, VclDbIfRowsGiveEachStoredCellToTheColumnAtItsPlace) {
    const string one = string("\x01\x00", 2);
    struct TCase {
        const char* Name;
        std::vector<const char16_t*> Columns;
        string Data;
        const char* Given;
        std::vector<Variant> A, X;
    };
    const TCase cases[] = {
        {"three cells into two columns",
         {u"a", u"x"},
         string("VCLDBIF\x01", 8) + Int32(3) + one + one + one + Tag5("p") + Tag5("9") + Tag5("dropped") + Tag5("q") +
             Tag5("8") + Tag5("dropped") + string(1, '\0'),
         "a x - a x - ",
         {Variant("p"), Variant("q")},
         {Variant(9.0), Variant(8.0)}},
        {"two cells into three columns",
         {u"x", u"a", u"v"},
         string("VCLDBIF\x01", 8) + Int32(2) + one + one + Tag5("7") + Tag5("r") + Tag5("6") + Tag5("s") +
             string(1, '\0'),
         "x a x a ",
         {Variant("r"), Variant("s")},
         {Variant(7.0), Variant(6.0)}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Grid->Columns()->Clear();
        Cells.DS->Close();
        Cells.DS->Open();
        for (const char16_t* n : c.Columns) Grid->Columns()->Add()->SetFieldName(n);
        Grid->SetDataSource(CellSrc);
        rtl::TOwnedPtr<TNotingVclDbIfImporter> imp(rtl::Create<TNotingVclDbIfImporter>());
        imp->SetDBGrid(Grid);
        rtl::TOwnedPtr<rtl::TMemoryStream> s(rtl::Create<rtl::TMemoryStream>());
        s->WriteBuffer(c.Data.data(), static_cast<int64_t>(c.Data.size()));
        s->SetPosition(0);
        Cells.DS->First();
        imp->LoadFromStream(s.get(), false);
        EXPECT_EQ(imp->Given, c.Given);
        std::vector<Variant> a, x, v;
        for (Cells.DS->First(); !Cells.DS->Eof(); Cells.DS->Next()) {
            a.push_back(Cells.F("a")->Value());
            x.push_back(Cells.F("x")->Value());
            v.push_back(Cells.F("v")->Value());
        }
        EXPECT_EQ(a, c.A);
        EXPECT_EQ(x, c.X);
        EXPECT_EQ(v, (std::vector<Variant>{Variant::Null(), Variant(7)}));
    }
}

// An RTF export that fails part way leaves the stream it was given as it was, whatever the
// stream: the document goes out only whole.
TEST_F(ClipboardFormatsTest, FailedRtfExportLeavesTheStreamAsItWas) {
    BindCells({u"a", u"x"});
    // A caption long enough that the title row has gone out before the data rows fail.
    Col(0)->Title()->SetCaption(string(100000, 't'));
    int calls = 0;
    Grid->OnGetCellParams = [&](rtl::TObject*, TColumnEh*, ui::TFont*, ui::TColor&, TGridDrawState) {
        if (++calls == 5) throw rtl::Exception("broken");
    };
    rtl::TOwnedPtr<rtl::TMemoryStream> plain(rtl::Create<rtl::TMemoryStream>());
    rtl::TOwnedPtr<editors::TMemoryStreamEh> grown(rtl::Create<editors::TMemoryStreamEh>());
    grown->SetGrowthDelta(65536);
    for (rtl::TStream* s : {static_cast<rtl::TStream*>(plain.get()), static_cast<rtl::TStream*>(grown.get())}) {
        for (int64_t at : {3, 1}) {
            SCOPED_TRACE(at);
            calls = 0;
            s->SetSize(0);
            s->WriteBuffer("abc", 3);
            s->SetPosition(at);
            EXPECT_THROW(ExportGridToStream(TDBGridEhExportAsRTF::StaticClass(), Grid, s, true), rtl::Exception);
            EXPECT_EQ(s->Position(), at);
            EXPECT_EQ(StreamBytes(s), "abc");
        }
    }
    EXPECT_FALSE(Cells.DS->ControlsDisabled());
}

// Decimals with more digits than a double holds keep every digit through the grid's own format;
// those a double holds still go as doubles.
TEST_F(ClipboardFormatsTest, VclDbIfKeepsEveryDigitOfADecimal) {
    memdstest::TFixture sums({{u"fixed", store::mdtBCD, 34, 18, false, false, 4},
                              {u"wide", store::mdtFmtBCD, 34, 24, false, false, 4},
                              {u"small", store::mdtFmtBCD, 34, 24, false, false, 4}},
                             {{Variant("12345678901234,5678"), Variant("12345678901234567,8912"), Variant("0,25")},
                              {Variant::Null(), Variant::Null(), Variant::Null()}});
    sums.DS->Open();
    auto* src = rtl::Create<db::TDataSource>(Form);
    src->SetDataSet(sums.DS.get());
    for (const char16_t* n : {u"fixed", u"wide", u"small"}) Grid->Columns()->Add()->SetFieldName(n);
    Grid->SetDataSource(src);
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgMultiSelect});
    sums.DS->First();
    Grid->SelectedRecords()->SetCurrentRowSelected(true);
    GridClipboardCopy(Grid, false);
    const double quarter = 0.25;
    string tail = '\x04' + string(8, '\0') + '\0';
    std::memcpy(tail.data() + 1, &quarter, 8);
    EXPECT_EQ(Clip(CF_VCLDBIF()).substr(18),
              '\x05' + Int32(19) + "12345678901234,5678" + '\x05' + Int32(22) + "12345678901234567,8912" + tail);
    Grid->Selection()->Clear();
    sums.DS->Last();
    GridClipboardPaste(Grid, false);
    sums.DS->Last();
    EXPECT_EQ(sums.F("fixed")->AsString(), "12345678901234,5678");
    EXPECT_EQ(sums.F("wide")->AsString(), "12345678901234567,8912");
    EXPECT_EQ(sums.F("small")->AsString(), "0,25");
    Grid->SetDataSource(nullptr);
}

}  // namespace
}  // namespace gridtest
