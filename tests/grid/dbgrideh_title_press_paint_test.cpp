// A pressed title button draws its caption lower, and a multi-line caption also further right
// (through the text margins, which only the wrapping writer uses); centred lines move half of
// the two pixels the text area loses at its top.
#include <gtest/gtest.h>

#include "framework/ui/Themes.h"
#include "tests/grid/dbgrid_fixture.h"

namespace gridtest {
namespace {

class TitlePressPaint : public DBGridTest {
protected:
    void TearDown() override {
        ui::ThemeServices().SetThemesEnabled(true);
        DBGridTest::TearDown();
    }
    ui::TRecordingSurface* Surface() { return static_cast<ui::TRecordingSurface*>(Form->Surface()); }
    // Where the caption of the name column was drawn.
    TRect CaptionRect() {
        Surface()->Clear();
        Grid->Invalidate();
        Pump();
        Grid->UpdateWindow();
        for (const ui::TDrawRecord* r : Surface()->OfKind(ui::TDrawOp::Text))
            if (r->Text == "name") return r->Rect;
        ADD_FAILURE() << "no caption";
        return {};
    }
    TPoint TitleCentre() {
        const TRect r = Grid->SingleCellRect(2, 0);
        return Grid->ClientToScreen(TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
    }
};

TEST_F(TitlePressPaint, APressedTitleMovesItsCaption) {
    ui::ThemeServices().SetThemesEnabled(false);
    ShowFocused({u"id", u"name"});
    Col(1)->Title()->SetTitleButton(true);
    struct Case {
        int Lines, Right, Down;
    } cases[] = {{0, 0, 1}, {2, 2, 1}};
    for (const Case& k : cases) {
        Grid->SetTitleLines(k.Lines);
        Pump();
        const TRect up = CaptionRect();
        ui::ResetDoubleClick();
        ui::MouseInput(ui::WM_LBUTTONDOWN, TitleCentre());
        Pump();
        const TRect down = CaptionRect();
        EXPECT_EQ(down.Left - up.Left, k.Right) << k.Lines;
        EXPECT_EQ(down.Top - up.Top, k.Down) << k.Lines;
        ui::MouseInput(ui::WM_LBUTTONUP, TitleCentre());
        Pump();
        EXPECT_EQ(CaptionRect(), up) << k.Lines;
    }
}

}  // namespace
}  // namespace gridtest
