// The image at the left of an editor's text: a new index only repaints, while a new width,
// visibility or list makes the editor lay its text out again in a new window; a list takes its
// room from the start.
#include <gtest/gtest.h>

#include "dbedit_fixture.h"

using namespace editorstest;
using namespace editors;

namespace {

class EditImageLayout : public DBEditTest {
protected:
    int TextLeft() {
        ui::TRect r;
        Edit->Perform(ui::EM_GETRECT, 0, reinterpret_cast<ui::LPARAM>(&r));
        return r.Left;
    }
};

TEST_F(EditImageLayout, OnlyWhatMovesTheTextMakesANewWindow) {
    rtl::TOwnedPtr<ui::TCustomImageList> images(ui::TCustomImageList::CreateSize(16, 16));
    ui::TBitmap bmp;
    bmp.SetSize(16, 16);
    for (int i = 0; i < 2; ++i) images->Add(&bmp, nullptr);
    TEditImageEh* image = Edit->EditImage();
    image->SetImages(images.get());
    image->SetVisible(true);
    Pump();
    EXPECT_EQ(TextLeft(), 20) << "the list's width and a margin";

    ui::HWND before = Edit->Handle();
    image->SetImageIndex(1);
    EXPECT_EQ(Edit->Handle(), before) << "a new index only repaints";
    image->SetImageIndex(1);

    image->SetWidth(30);
    EXPECT_NE(Edit->Handle(), before);
    EXPECT_EQ(TextLeft(), 34);

    before = Edit->Handle();
    image->SetWidth(30);
    EXPECT_EQ(Edit->Handle(), before) << "an unchanged width changes nothing";

    image->SetVisible(false);
    EXPECT_NE(Edit->Handle(), before);
    EXPECT_EQ(TextLeft(), 0);
}

// A list given while still empty already takes its room: the images added later show left of
// the text instead of over it.
TEST_F(EditImageLayout, AListFilledAfterItIsGivenKeepsItsImagesOffTheText) {
    rtl::TOwnedPtr<ui::TCustomImageList> images(ui::TCustomImageList::CreateSize(16, 16));
    Edit->SetImages(images.get());
    Pump();
    EXPECT_EQ(Edit->ImageWidth(), 20);
    EXPECT_EQ(TextLeft(), 20);

    ui::TBitmap bmp;
    bmp.SetSize(16, 16);
    images->Add(&bmp, nullptr);
    Edit->SetOnGetImageIndex([](rtl::TObject*, int& Index) { Index = 0; });
    auto& rec = *static_cast<ui::TRecordingSurface*>(Form->Surface());
    rec.Clear();
    Edit->Invalidate();
    Edit->Update();
    ui::TPoint origin;
    ui::TRegion clip;
    Edit->PaintSurface(origin, clip);
    const auto blits = rec.OfKind(ui::TDrawOp::Blit);
    ASSERT_EQ(blits.size(), 1u);
    const ui::TPoint client = Edit->ClientToScreen(ui::Point(0, 0));
    const ui::TPoint form = Form->ClientToScreen(ui::Point(0, 0));
    const int left = blits[0]->Rect.Left - (client.X - form.X);
    EXPECT_EQ(left, 2) << "centred in the image area";
    EXPECT_LE(left + blits[0]->Rect.Width(), TextLeft());
}

}  // namespace
