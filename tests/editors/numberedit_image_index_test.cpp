// A number editor's image shows the image of its value, rounded as numbers are rounded everywhere
// in the editors (halves to even), and none once the value is cleared or beyond every index.
#include <gtest/gtest.h>

#include "controls/editors/DBCtrlsEh_Editors.h"
#include "tests/support/ui_fixture.h"

using namespace editors;

namespace {

class NumberEditImageIndex : public uitest::UiTest {};

TEST_F(NumberEditImageIndex, TheImageFollowsTheValue) {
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
        const char* Label;
        rtl::Variant Value;
        int Index;
    } cases[] = {{"2.6", rtl::Variant(2.6), 3}, {"1", rtl::Variant(1), 1},       {"cleared", rtl::Variant::Null(), -1},
                 {"0.2", rtl::Variant(0.2), 0}, {"2.5", rtl::Variant(2.5), 2},   {"3.5", rtl::Variant(3.5), 4},
                 {"0.5", rtl::Variant(0.5), 0}, {"-0.5", rtl::Variant(-0.5), 0}, {"1e12", rtl::Variant(1e12), -1}};
    for (const auto& c : cases) {
        num->SetValue(c.Value);
        EXPECT_EQ(num->EditImage()->ImageIndex(), c.Index) << c.Label;
    }
    int asked = 0;
    num->SetOnGetImageIndex([&](rtl::TObject* Sender, int& Index) {
        ++asked;
        if (static_cast<TDBNumberEditEh*>(Sender)->Value().IsNull()) Index = 2;
    });
    num->SetValue(rtl::Variant(1));
    num->SetValue(rtl::Variant::Null());
    EXPECT_EQ(num->EditImage()->ImageIndex(), 2) << "the handler reads the value the editor now holds";
    EXPECT_GT(asked, 0);
}

}  // namespace
