// Hidden duplicates in an image column: a cell has no text there, so its image decides whether
// it repeats the record above.
#include <gtest/gtest.h>

#include "framework/ui/ImgList.h"
#include "tests/grid/dbgrid_fixture.h"

namespace gridtest {
namespace {

// Rows of 22 pixels and a three-record buffer show exactly three data rows; a 32-by-16 red strip
// is added to a 16-by-16 list, and cid values 0 and 1 both draw an image.
class ImageDuplicatesTest : public DBGridTest {
protected:
    void SetUp() override {
        DBGridTest::SetUp();
        Form->SetBounds(0, 0, 600, 300);
        Grid->SetBounds(10, 10, 400, 200);
        Grid->SetRowHeight(22);
        Bind({u"id", u"cid"});
        Images = ui::TCustomImageList::CreateSize(16, 16, Form);
        ui::TBitmap strip;
        strip.SetSize(32, 16);
        strip.Canvas()->Brush()->SetColor(ui::clRed);
        strip.Canvas()->FillRect(TRect{0, 0, 32, 16});
        Images->Add(&strip, nullptr);
        Col(1)->SetImageList(Images);
        Col(1)->SetHideDuplicates(true);
        Grid->DataLink()->SetBufferCount(3);
        // Title rows plus three data rows match the three-row buffer and the three rows that
        // RowsWithImages checks.
        Grid->SetRowCount(Grid->TitleRowCount() + 3);
        Form->Show();
        Pump();
    }
    // Overwrites cid in the first records in the order given, then returns to the first record so
    // the grid shows them from the top.
    void SetImages(std::initializer_list<int> Values) {
        store::TMemDataSet* ds = People.DS.get();
        ds->First();
        for (int v : Values) {
            ds->Edit();
            F("cid")->SetAsInteger(v);
            ds->Post();
            ds->Next();
        }
        ds->First();
    }
    // The data rows of the image column that show an image.
    std::vector<int> RowsWithImages() {
        // Cleared and then repainted in full, the surface holds only this paint's operations, so
        // blits from earlier paints cannot count.
        auto* rec = static_cast<ui::TRecordingSurface*>(Form->Surface());
        rec->Clear();
        Grid->Invalidate();
        Pump();
        Grid->UpdateWindow();
        const ui::TPoint o = Grid->ClientToParent(ui::TPoint{0, 0}, Form);
        std::vector<int> out;
        for (int r = 0; r < 3; ++r) {
            // The cell's rectangle is in grid coordinates; it is offset by the grid's origin on
            // the form, where the surface records.
            TRect cell = Grid->SingleCellRect(Grid->FixedCols() + 1, Grid->TitleRowCount() + r);
            cell.Offset(o.X, o.Y);
            // A 16-pixel-wide blit inside the cell is taken as its image; break counts each row
            // once.
            for (const ui::TDrawRecord* d : rec->OfKind(ui::TDrawOp::Blit))
                if (d->Rect.Width() == 16 && d->Rect.Left >= cell.Left && d->Rect.Right <= cell.Right &&
                    d->Rect.Top >= cell.Top && d->Rect.Bottom <= cell.Bottom) {
                    out.push_back(r);
                    break;
                }
        }
        return out;
    }
    ui::TCustomImageList* Images = nullptr;
};

// With {1, 1, 0} only row 1 repeats the image above it and is hidden; {0, 1, 0} repeats nothing;
// {1, 1, 1} keeps only the first.
TEST_F(ImageDuplicatesTest, AnImageIsHiddenOnlyUnderTheSameImage) {
    SetImages({1, 1, 0});
    EXPECT_EQ(RowsWithImages(), (std::vector<int>{0, 2}));
    SetImages({0, 1, 0});
    EXPECT_EQ(RowsWithImages(), (std::vector<int>{0, 1, 2}));
    SetImages({1, 1, 1});
    EXPECT_EQ(RowsWithImages(), (std::vector<int>{0}));
    // Beside its text an image repeats with it.
    Col(1)->SetShowImageAndText(true);
    SetImages({1, 1, 0});
    // Row 1's text and image both equal row 0's, so both stay hidden.
    EXPECT_EQ(RowsWithImages(), (std::vector<int>{0, 2}));
}

}  // namespace
}  // namespace gridtest
