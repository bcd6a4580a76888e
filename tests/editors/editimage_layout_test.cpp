// The image at the left of an editor's text: a new index only repaints, while a new width,
// visibility or list makes the editor lay its text out again in a new window.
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

}  // namespace
