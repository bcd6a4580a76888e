// What the editor draws itself: aligned text while it is not focused (its colour when disabled,
// a password's characters, the copy a grid paints, the name at design time), the red line of a
// missing value and the flat border.
#include <gtest/gtest.h>

#include "dbedit_fixture.h"

using namespace editorstest;
using namespace editors;

namespace {

class DBEditOwnerDrawnText : public DBEditTest {
protected:
    ui::TRecordingSurface& Rec() { return *static_cast<ui::TRecordingSurface*>(Form->Surface()); }
    // Paints the editor afresh; answers where its client area lies on the surface.
    ui::TPoint PaintNow() {
        Rec().Clear();
        Edit->Invalidate();
        Edit->Update();
        ui::TPoint origin;
        ui::TRegion clip;
        Edit->PaintSurface(origin, clip);
        return origin;
    }
    std::vector<const ui::TDrawRecord*> Texts() { return Rec().OfKind(ui::TDrawOp::Text); }
    size_t RedLines() {
        size_t n = 0;
        for (const ui::TDrawRecord* r : Rec().OfKind(ui::TDrawOp::PolyPolyline))
            if (r->Pen.Color == ui::clRed && r->Pen.Style == ui::psDot) ++n;
        return n;
    }
    size_t Fills(ui::TColor C) {
        size_t n = 0;
        for (const ui::TDrawRecord* r : Rec().OfKind(ui::TDrawOp::FillRect))
            if (r->Color == ui::TColor(ui::ColorToRGB(C))) ++n;
        return n;
    }
};

TEST_F(DBEditOwnerDrawnText, ADisabledPasswordShowsGreyMaskCharacters) {
    Edit->SetAlignment(ui::TAlignment::taRightJustify);
    Edit->SetText("abc");
    Edit->SetPasswordChar('*');
    Edit->SetEnabled(false);
    PaintNow();
    const auto texts = Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->Text, "***");
    EXPECT_EQ(texts[0]->Color, ui::TColor(ui::ColorToRGB(ui::clGrayText)));
}

TEST_F(DBEditOwnerDrawnText, APaintedCopyShowsTheFieldInItsCaseAndTheDesignerTheName) {
    Bind("name");
    Edit->SetCharCase(ui::ecUpperCase);
    const ui::TControlState state = Edit->ControlState();
    Edit->SetControlState(ui::TControlState(state).Include(ui::csPaintCopy));
    PaintNow();
    auto texts = Texts();
    ASSERT_EQ(texts.size(), 1u) << "a copy is drawn by the editor even when left-aligned";
    EXPECT_EQ(texts[0]->Text, "ANNA");
    Edit->SetControlState(state);

    Data.DS->Close();
    Edit->SetDesigning(true);
    PaintNow();
    texts = Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->Text, "Edit") << "no data to show at design time";
    Edit->SetDesigning(false);
}

// The image keeps the left of the client area when the editor draws its text itself: a
// left-aligned text (a painted copy) starts after it and a centred one is centred in the room
// left of the buttons, so the text rectangle does not cut off the start of a text that fits.
TEST_F(DBEditOwnerDrawnText, DrawnTextKeepsOffTheImage) {
    rtl::TOwnedPtr<ui::TCustomImageList> images(ui::TCustomImageList::CreateSize(16, 16));
    Edit->SetImages(images.get());
    Pump();
    const int image = Edit->ImageWidth();
    ASSERT_EQ(image, 20);
    const int right = Edit->OwnerDrawTextRect().Right;
    // Fits right of the image, yet is too wide to be centred over the whole width clear of it.
    AnsiString wide = "m";
    while (Edit->MeasureTextExtent(wide).cx <= right - 2 * image) wide += 'm';
    ASSERT_LE(Edit->MeasureTextExtent(wide).cx, right - image);
    const int marginX = 1 + static_cast<int>(Edit->Perform(ui::EM_GETMARGINS) & 0xFFFF);
    const struct TCase {
        ui::TAlignment Align;
        bool Copy;
        AnsiString Text;
    } cases[] = {{ui::TAlignment::taLeftJustify, true, "Anna"}, {ui::TAlignment::taCenter, false, wide}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(int(c.Align));
        Edit->SetAlignment(c.Align);
        Edit->SetText(c.Text);
        const ui::TControlState state = Edit->ControlState();
        if (c.Copy) Edit->SetControlState(ui::TControlState(state).Include(ui::csPaintCopy));
        const ui::TPoint origin = PaintNow();
        Edit->SetControlState(state);
        const auto texts = Texts();
        ASSERT_EQ(texts.size(), 1u);
        const int tw = Edit->MeasureTextExtent(c.Text).cx;
        const int x = c.Align == ui::TAlignment::taCenter ? image + (right - image - tw) / 2 : image + marginX;
        EXPECT_EQ(texts[0]->Rect.Left - origin.X, x);
    }
}

TEST_F(DBEditOwnerDrawnText, AnUnboundEditorShowsTheRedLineWhileItsTextIsEmpty) {
    Edit->SetHighlightRequired(true);
    PaintNow();
    EXPECT_EQ(RedLines(), 1u);
    Edit->SetText("x");
    PaintNow();
    EXPECT_EQ(RedLines(), 0u);
    Edit->SetHighlightRequired(false);
    Edit->SetText("");
    PaintNow();
    EXPECT_EQ(RedLines(), 0u);
}

// Not lit, the flat border is two button-face frames; lit, the outer one is a sunken edge.
TEST_F(DBEditOwnerDrawnText, TheFlatBorderIsSunkenOnlyWhileLit) {
    Edit->SetFlat(true);
    Edit->SetBorderStyle(ui::TBorderStyle::bsSingle);
    Pump();
    Rec().Clear();
    Edit->Perform(ui::WM_NCPAINT, 1, 0);
    EXPECT_EQ(Fills(ui::clBtnFace), 8u) << "two frames of four sides";
    EXPECT_EQ(Fills(ui::clBtnShadow), 0u);
    FocusEdit();
    Rec().Clear();
    Edit->Perform(ui::WM_NCPAINT, 1, 0);
    EXPECT_GT(Fills(ui::clBtnShadow), 0u);
    EXPECT_EQ(Fills(ui::clBtnFace), 4u) << "the inner frame only";
}

}  // namespace
