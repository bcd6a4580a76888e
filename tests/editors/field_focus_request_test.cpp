// A field asked to take the focus hands it to the editor bound to it, and an editor's image list
// may go while the editor shows it.
#include <gtest/gtest.h>

#include "dbedit_fixture.h"

using namespace editorstest;
using namespace editors;

namespace {

using FieldFocusRequest = DBEditTest;

TEST_F(FieldFocusRequest, TheBoundEditorTakesTheFocusWhenItCan) {
    Bind("name");
    FocusOther();
    F("id")->FocusControl();
    Pump();
    EXPECT_FALSE(Edit->Focused()) << "another field's request is not this editor's";

    F("name")->FocusControl();
    Pump();
    EXPECT_TRUE(Edit->Focused());

    FocusOther();
    Edit->SetEnabled(false);
    F("name")->FocusControl();
    Pump();
    EXPECT_FALSE(Edit->Focused()) << "a disabled editor cannot take it";
}

TEST_F(FieldFocusRequest, AFreedImageListLeavesTheEditorWithoutAnImage) {
    rtl::TOwnedPtr<ui::TCustomImageList> images(ui::TCustomImageList::CreateSize(16, 16));
    ui::TBitmap bmp;
    bmp.SetSize(16, 16);
    images->Add(&bmp, nullptr);
    TEditImageEh* image = Edit->EditImage();
    image->SetImages(images.get());
    image->SetVisible(true);
    image->SetImageIndex(0);
    Pump();
    ui::TRect r;
    Edit->Perform(ui::EM_GETRECT, 0, reinterpret_cast<ui::LPARAM>(&r));
    EXPECT_GT(r.Left, 0);

    ui::HWND before = Edit->Handle();
    image->SetUseImageHeight(false);
    EXPECT_NE(Edit->Handle(), before) << "the image's height rule lays the editor out again";

    images.reset();
    EXPECT_EQ(image->Images(), nullptr);
    Edit->Invalidate();
    Pump();  // paints without the list

    // A copy takes the list, index, visibility and width of its source.
    rtl::TOwnedPtr<ui::TCustomImageList> other(ui::TCustomImageList::CreateSize(8, 8));
    TEditImageEh source(nullptr);
    source.SetImages(other.get());
    source.SetImageIndex(3);
    source.SetVisible(true);
    source.SetWidth(12);
    image->Assign(&source);
    EXPECT_EQ(image->Images(), other.get());
    EXPECT_TRUE(image->Visible());
    EXPECT_EQ(image->Width(), 12);
    // A shown image's index is the editor's to give (none for a plain editor); a free copy keeps
    // the source's.
    EXPECT_EQ(image->ImageIndex(), -1);
    TEditImageEh copy(nullptr);
    copy.Assign(&source);
    EXPECT_EQ(copy.ImageIndex(), 3);
    other.reset();
    EXPECT_EQ(image->Images(), nullptr) << "the copied list tells the editor when it goes";
}

}  // namespace
