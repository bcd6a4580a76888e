// Where pasted cells land: every kind of field through the grid's own format, a wide field
// through Unicode text, a block with a hidden column inside it, and a clipboard without any
// format the grid reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/grid/DBGridEhImpExp.h"
#include "tests/grid/cells_grid_fixture.h"
#include "tests/grid/transfer_bytes.h"

namespace gridtest {
namespace {

using std::string;

const char* const TypedFields[] = {"w", "bo", "i8", "cu", "bc", "tm", "dt"};

// A record of wide text, boolean, 64-bit integer, currency, decimal, time and date-time values,
// and a record of nulls.
class PasteTargetsTest : public CellsGridTest {
protected:
    PasteTargetsTest()
        : CellsGridTest({{u"w", store::mdtWideString, 42, 20},
                         {u"bo", store::mdtBoolean, 2},
                         {u"i8", store::mdtInt64, 8},
                         {u"cu", store::mdtCurrency, 8},
                         {u"bc", store::mdtBCD, 8, 10, false, false, 2},
                         {u"tm", store::mdtTime, 8},
                         {u"dt", store::mdtDateTime, 8}},
                        {{Variant(std::u16string(u"\u4E2D\u6587")), Variant(true), Variant(int64_t(1) << 40),
                          Variant(12.34), Variant(56.78), Variant(0.5), Variant(40000.25)},
                         std::vector<Variant>(7, Variant::Null())}) {}
};

TEST_F(PasteTargetsTest, EveryKindOfValueComesBackThroughTheGridsOwnFormat) {
    BindCells({u"w", u"bo", u"i8", u"cu", u"bc", u"tm", u"dt"});
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgMultiSelect});
    Grid->SelectedRecords()->SetCurrentRowSelected(true);
    GridClipboardCopy(Grid, false);
    Grid->Selection()->Clear();
    std::vector<Variant> source;
    for (const char* n : TypedFields) source.push_back(Cells.F(n)->Value());
    Cells.DS->Last();
    GridClipboardPaste(Grid, false);
    Cells.DS->Last();
    for (size_t i = 0; i < std::size(TypedFields); ++i) {
        SCOPED_TRACE(TypedFields[i]);
        EXPECT_EQ(Cells.F(TypedFields[i])->Value(), source[i]);
    }
}

// Text of characters beyond the code page reaches a wide field whole, not as question marks.
TEST_F(PasteTargetsTest, UnicodeTextReachesAWideFieldWhole) {
    BindCells({u"w", u"i8"});
    const std::u16string han = u"\u65E5\u672C";
    string bytes;
    for (char16_t c : han + u"\t7") bytes += string{static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    Cells.DS->Last();
    SetClip(ui::CF_UNICODETEXT, bytes + string(2, '\0'));
    GridClipboardPaste(Grid, false);
    Cells.DS->Last();
    EXPECT_EQ(Cells.F("w")->AsWideString(), han);
    EXPECT_EQ(Cells.F("i8")->AsLargeInt(), 7);
}

// A hidden column inside the block takes nothing: the cells go to the visible ones.
TEST_F(PasteTargetsTest, BlockPasteSkipsAHiddenColumnInside) {
    Bind({u"id", u"name", u"flag"});
    Col(1)->SetVisible(false);
    db::TDataSet* ds = People.DS.get();
    const db::TBookmark first = ds->Bookmark();
    ds->Next();
    Grid->Selection()->Rect()->Select(0, first, false);
    Grid->Selection()->Rect()->Select(2, ds->Bookmark(), true);
    SetClip(ui::CF_TEXT, string("5\tp\r\n6\tq") + '\0');
    GridClipboardPaste(Grid, false);
    ds->First();
    EXPECT_EQ(F("id")->AsInteger(), 5);
    EXPECT_EQ(F("name")->AsString(), Cyr("Анна"));
    EXPECT_EQ(F("flag")->AsString(), "p");
    ds->Next();
    EXPECT_EQ(F("id")->AsInteger(), 6);
    EXPECT_EQ(F("flag")->AsString(), "q");
    EXPECT_EQ(ds->State(), db::dsBrowse);
}

// Numbers copied as text the way the grid shows them, grouped and with the currency, come back
// to the same values.
TEST_F(PasteTargetsTest, NumbersPastedAsTheGridShowsThemKeepTheirValues) {
    BindCells({u"cu", u"bc", u"i8"});
    Cells.DS->First();
    Cells.DS->Edit();
    Cells.F("bc")->SetAsFloat(12345.67);
    Cells.DS->Post();
    dynamic_cast<db::TNumericField*>(Cells.F("bc"))->SetDisplayFormat("#,##0.00");
    dynamic_cast<db::TNumericField*>(Cells.F("i8"))->SetDisplayFormat("#,##0");
    Grid->SetOptions(Grid->Options() - TDBGridOptions{dgTitles} + TDBGridOptions{dgMultiSelect});
    Grid->SelectedRecords()->SetCurrentRowSelected(true);
    GridClipboardCopy(Grid, false);
    Grid->Selection()->Clear();
    const string text = Clip(ui::CF_TEXT);
    const string nb = "\xA0";  // the thousand separator
    ASSERT_EQ(text, "12,34 " + Cyr("р.") + "\t12" + nb + "345,67\t1" + nb + "099" + nb + "511" + nb + "627" + nb +
                        "776" + '\0');
    // Text alone, as another program leaves it.
    SetClip(ui::CF_TEXT, text);
    Cells.DS->Last();
    GridClipboardPaste(Grid, false);
    Cells.DS->Last();
    EXPECT_EQ(Cells.F("cu")->AsFloat(), 12.34);
    EXPECT_EQ(Cells.F("bc")->AsFloat(), 12345.67);
    EXPECT_EQ(Cells.F("i8")->AsLargeInt(), int64_t(1) << 40);
}

TEST_F(PasteTargetsTest, ClipboardWithoutATextOrGridFormatChangesNothing) {
    Bind({u"name"});
    SetClip(CF_CSV(), string("\"z\"") + '\0');
    GridClipboardPaste(Grid, false);
    EXPECT_EQ(F("name")->AsString(), Cyr("Анна"));
    EXPECT_EQ(People.DS->State(), db::dsBrowse);
}

}  // namespace
}  // namespace gridtest
