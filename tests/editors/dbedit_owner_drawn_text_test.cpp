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
    void PaintNow() {
        Rec().Clear();
        Edit->Invalidate();
        Edit->Update();
        ui::TPoint origin;
        ui::TRegion clip;
        Edit->PaintSurface(origin, clip);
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
