// The image an editor's number picks is the number rounded as numbers are rounded everywhere in
// the editors, halves to even; a number beyond every index picks none.
#include <gtest/gtest.h>

#include "controls/editors/DBCtrlsEh_Editors.h"
#include "tests/support/ui_fixture.h"

using namespace editors;

namespace {

class EditorImageIndexHalves : public uitest::UiTest {};

TEST_F(EditorImageIndexHalves, HalvesGoToTheEvenIndex) {
    rtl::TOwnedPtr<ui::TCustomImageList> images(ui::TCustomImageList::CreateSize(16, 16));
    ui::TBitmap bmp;
    bmp.SetSize(16, 16);
    for (int i = 0; i < 5; ++i) images->Add(&bmp, nullptr);
    auto* num = rtl::Create<TDBNumberEditEh>(Form);
    num->SetParent(Form);
    num->SetImages(images.get());
    Form->Show();
    Pump();
    const struct {
        double Value;
        int Index;
    } cases[] = {{2.5, 2}, {3.5, 4}, {0.5, 0}, {-0.5, 0}, {1e12, -1}};
    for (const auto& c : cases) {
        num->SetValue(rtl::Variant(c.Value));
        EXPECT_EQ(num->EditImage()->ImageIndex(), c.Index) << c.Value;
    }
}

}  // namespace
