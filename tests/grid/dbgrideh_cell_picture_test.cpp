// Pictures in data cells: a picture that fits keeps its size, a larger one shrinks keeping its
// shape, both centred; without picture drawing the field's text stands in the cell's middle.
#include <gtest/gtest.h>

#include "framework/rtl/Streams.h"
#include "tests/grid/grid_paint_fixture.h"

namespace gridtest {
namespace {

using rtl::AnsiString;
using rtl::Variant;
using ui::TDrawOp;
using ui::TDrawRecord;

AnsiString BitmapBytes(int W, int H) {
    ui::TBitmap b;
    b.SetSize(W, H);
    rtl::TMemoryStream s;
    b.SaveToStream(s);
    return AnsiString(static_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
}

class CellPictureTest : public DBGridPaintTest {};

TEST_F(CellPictureTest, APictureFitsTheCellKeepingItsShape) {
    struct TCase {
        int W, H;
        int ExpectW, ExpectH;  // for a 100 x 40 cell
    } cases[] = {
        {30, 20, 30, 20},    // fits: its own size
        {200, 40, 100, 20},  // wider: the width decides
        {50, 120, 17, 40},   // taller: the height decides, the width rounded
        {100, 40, 100, 40},  // exactly the cell
    };
    std::vector<std::vector<Variant>> rows;
    for (const TCase& c : cases) rows.push_back({Variant(1), Variant(BitmapBytes(c.W, c.H))});
    memdstest::TFixture pics({{u"id", store::mdtInt32, 4}, {u"pic", store::mdtBlob, 8}}, rows);
    pics.DS->Open();
    auto* src = rtl::Create<db::TDataSource>(Form);
    src->SetDataSet(pics.DS.get());
    Grid->Columns()->Add()->SetFieldName(u"pic");
    Grid->SetDrawGraphicData(true);
    Grid->SetDataSource(src);
    ShowRows(1);
    const TRect cell{10, 20, 110, 60};
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.W << "x" << c.H);
        Surface()->Clear();
        Grid->Canvas()->Brush()->SetColor(ui::clWindow);
        Grid->DrawGraphicOrMemoCell(Grid->Columns()->Items(0), cell);
        const auto blits = Surface()->OfKind(TDrawOp::Blit);
        ASSERT_EQ(blits.size(), 1u);
        TRect at = blits[0]->Rect;
        at.Offset(-Origin().X, -Origin().Y);
        EXPECT_EQ(at.Width(), c.ExpectW);
        EXPECT_EQ(at.Height(), c.ExpectH);
        EXPECT_EQ(at.Left - cell.Left, (cell.Width() - c.ExpectW) / 2);
        EXPECT_EQ(at.Top - cell.Top, (cell.Height() - c.ExpectH) / 2);
        // The cell is filled before the picture goes on it.
        const auto& all = Surface()->Records();
        ASSERT_GE(all.size(), 2u);
        EXPECT_EQ(all.front().Op, TDrawOp::FillRect);
        pics.DS->Next();
    }
    Grid->SetDataSource(nullptr);
}

TEST_F(CellPictureTest, WithoutPictureDrawingTheTextIsCentredInTheGridFont) {
    memdstest::TFixture memo({{u"id", store::mdtInt32, 4}, {u"note", store::mdtString, 21, 20}},
                             {{Variant(1), Variant(AnsiString("abc"))}});
    memo.DS->Open();
    auto* src = rtl::Create<db::TDataSource>(Form);
    src->SetDataSet(memo.DS.get());
    Grid->Columns()->Add()->SetFieldName(u"note");
    Grid->Font()->SetHeight(-15);
    Grid->Columns()->Items(0)->Font()->SetHeight(-9);
    Grid->SetDataSource(src);
    ShowRows(1);
    Surface()->Clear();
    const TRect cell{10, 20, 110, 60};
    Grid->DrawGraphicOrMemoCell(Grid->Columns()->Items(0), cell);
    const auto texts = Surface()->OfKind(TDrawOp::Text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->Text, "abc");
    TRect at = texts[0]->Rect;
    at.Offset(-Origin().X, -Origin().Y);
    EXPECT_EQ(texts[0]->Font.Height, -15);
    const int w = Grid->Canvas()->TextWidth("abc"), h = Grid->Canvas()->TextHeight("abc");
    EXPECT_EQ(at.Left, cell.Left + (cell.Width() - w) / 2);
    EXPECT_EQ(at.Top, cell.Top + (cell.Height() - h) / 2);
    Grid->SetDataSource(nullptr);
}

}  // namespace
}  // namespace gridtest
