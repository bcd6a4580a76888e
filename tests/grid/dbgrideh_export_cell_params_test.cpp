// What the exporters take from the grid for each cell: the column footers' sums and counts over
// the exported records in the footer field's format, the footer and cell events, and the grid's
// scroll, which every command leaves as it found it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "controls/grid/DBGridEhImpExp.h"
#include "tests/grid/cells_grid_fixture.h"
#include "tests/grid/transfer_bytes.h"

namespace gridtest {
namespace {

using std::string;

// Two records of text a, text b, float x and integer n.
class ExportCellParamsTest : public CellsGridTest {
protected:
    ExportCellParamsTest()
        : CellsGridTest({{u"a", store::mdtString, 21, 20},
                         {u"b", store::mdtString, 21, 20},
                         {u"x", store::mdtFloat, 8},
                         {u"n", store::mdtInt32, 4}},
                        {{Variant("a"), Variant("b"), Variant(0.1), Variant(3)},
                         {Variant("c"), Variant("d"), Variant(0.2), Variant(4)}}) {}
    void BindCells(std::initializer_list<const char16_t*> Names) { CellsGridTest::BindCells(Names, false); }
    string ExportText(bool All = true) {
        rtl::TOwnedPtr<rtl::TMemoryStream> s(rtl::Create<rtl::TMemoryStream>());
        ExportGridToStream(TDBGridEhExportAsText::StaticClass(), Grid, s.get(), All);
        return StreamBytes(s.get());
    }
    string FooterLine(bool All = true) {
        const string text = ExportText(All);
        return text.substr(text.rfind('\n') + 1);
    }
    db::TField* CF(const char* Name) { return Cells.F(Name); }
};

// The grid's own column footers: a count and sums over the records written, a static text as the
// grid shows it, and each sum in its field's format.
TEST_F(ExportCellParamsTest, ColumnFootersSumTheExportedRecordsInTheFieldsFormat) {
    BindCells({u"a", u"x", u"n", u"b"});
    Grid->SetFooterRowCount(1);
    Col(0)->Footer()->SetValueType(fvtCount);
    Col(1)->Footer()->SetValueType(fvtSum);
    Col(2)->Footer()->SetValueType(fvtSum);
    Col(3)->Footer()->SetValueType(fvtStaticText);
    Col(3)->Footer()->SetValue("total");
    EXPECT_EQ(ExportText(), "a\t0,1\t3\tb\r\nc\t0,2\t4\td\r\n2\t0,3\t7\ttotal");
    // Only the selected record counts.
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgMultiSelect});
    Cells.DS->Last();
    Grid->SelectedRecords()->SetCurrentRowSelected(true);
    EXPECT_EQ(ExportText(false), "c\t0,2\t4\td\r\n1\t0,2\t4\ttotal");
    auto* x = dynamic_cast<db::TFloatField*>(CF("x"));
    auto* n = dynamic_cast<db::TNumericField*>(CF("n"));
    ASSERT_TRUE(x && n);
    const struct {
        const char* Name;
        std::function<void()> Set;
        string Line;
    } cases[] = {
        {"currency float", [&] { x->SetCurrency(true); }, "2\t0,30 " + Cyr("р.") + "\t7\ttotal"},
        {"formatted", [&] { x->SetDisplayFormat("0.000"); }, "2\t0,300\t7\ttotal"},
        {"formatted integer", [&] { n->SetDisplayFormat("#,##0.0"); }, "2\t0,300\t7,0\ttotal"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Set();
        EXPECT_EQ(FooterLine(), c.Line);
    }
}

// The footer event hears the column's index among all columns, hidden ones counted.
TEST_F(ExportCellParamsTest, FooterEventGetsTheIndexAmongAllColumns) {
    BindCells({u"a", u"b", u"x"});
    Col(1)->SetVisible(false);
    Grid->SetFooterRowCount(2);
    std::vector<std::pair<int, int>> heard;
    Grid->OnGetFooterParams = [&](rtl::TObject*, int DataCol, int Row, TColumnEh*, ui::TFont*, ui::TColor&, TAlignment&,
                                  TGridDrawState, AnsiString&) { heard.emplace_back(DataCol, Row); };
    ExportText();
    EXPECT_EQ(heard, (std::vector<std::pair<int, int>>{{0, 0}, {2, 0}, {0, 1}, {2, 1}}));
}

class TCellParamsRecorder : public TDBGridEhExport {
    RTL_CLASS(TCellParamsRecorder, TDBGridEhExport)
public:
    void WriteCell(TColumnEh*, TColCellParamsEh* P) override {
        Backgrounds.push_back(P->Background);
        Bold.push_back(P->Font->Style().Contains(ui::fsBold));
    }
    std::vector<ui::TColor> Backgrounds;
    std::vector<bool> Bold;
};

// The column's own hook may change the font, but the background stays the one the grid's event
// gave.
TEST_F(ExportCellParamsTest, GridEventDecidesTheBackgroundOverTheColumnHook) {
    BindCells({u"a"});
    Col(0)->SetColor(ui::clYellow);
    Grid->OnGetCellParams = [](rtl::TObject*, TColumnEh*, ui::TFont*, ui::TColor& B, TGridDrawState) {
        B = ui::clAqua;
    };
    Col(0)->SetOnGetCellParams([](TColumnEh*, bool, TColCellParamsEh* P) {
        P->Background = ui::clRed;
        P->Font->SetStyle(ui::TFontStyles{ui::fsBold});
    });
    rtl::TOwnedPtr<TCellParamsRecorder> rec(rtl::Create<TCellParamsRecorder>());
    rec->SetDBGrid(Grid);
    rtl::TOwnedPtr<rtl::TMemoryStream> s(rtl::Create<rtl::TMemoryStream>());
    rec->SaveToStream(s.get(), true);
    EXPECT_EQ(rec->Backgrounds, (std::vector<ui::TColor>{ui::clAqua, ui::clAqua}));
    EXPECT_EQ(rec->Bold, (std::vector<bool>{true, true}));
}

// A scrolled grid shows the same rows and the same current record after a copy of everything,
// a paste and a clear.
TEST_F(ExportCellParamsTest, CommandsLeaveTheScrollAsItWas) {
    Bind({u"id", u"name"});
    AddPeople(40);
    ShowAndFocus();
    db::TDataSet* ds = People.DS.get();
    ds->MoveBy(20);
    Pump();
    ds->MoveBy(-3);
    Pump();
    const int row = Grid->DataLink()->ActiveRecord();
    const db::TBookmark current = ds->Bookmark();
    auto expectKept = [&](const char* Step) {
        SCOPED_TRACE(Step);
        Pump();
        EXPECT_EQ(Grid->DataLink()->ActiveRecord(), row);
        EXPECT_EQ(ds->CompareBookmarks(ds->Bookmark(), current), 0);
        EXPECT_EQ(ds->State(), db::dsBrowse);
    };
    GridClipboardCopy(Grid, true);
    expectKept("copy");
    SetClip(ui::CF_TEXT, string("7\tz\r\n8\ty") + '\0');
    GridClipboardPaste(Grid, false);
    expectKept("paste");
    EXPECT_EQ(F("id")->AsInteger(), 7);
    Grid->SetOptions(Grid->Options() - TDBGridOptions{dgConfirmDelete});
    // The names of the current record and the next one.
    ds->Next();
    const db::TBookmark next = ds->Bookmark();
    ds->Prior();
    Grid->Selection()->Rect()->Select(1, current, false);
    Grid->Selection()->Rect()->Select(1, next, true);
    GridDeleteSelection(Grid, false);
    expectKept("clear");
    EXPECT_TRUE(F("name")->IsNull());
    EXPECT_EQ(F("id")->AsInteger(), 7);
}

}  // namespace
}  // namespace gridtest
