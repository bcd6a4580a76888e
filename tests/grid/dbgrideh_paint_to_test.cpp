// A grid that paints its window through an off-screen image draws a paint that brings its own
// device context straight into that context.
#include <gtest/gtest.h>

#include <algorithm>

#include "controls/grid/DBGridEh_Setup.h"
#include "framework/ui/Themes.h"
#include "tests/grid/dbgrid_fixture.h"

namespace gridtest {
namespace {

using ui::TDrawOp;
using ui::TDrawRecord;

class GridPaintToTest : public DBGridTest {
protected:
    void SetUp() override {
        DBGridTest::SetUp();
        ui::ThemeServices().SetThemesEnabled(true);
        NoDoubleBuffering = false;
        Grid->SetFlat(false);  // themed 3D titles: the window is painted through the image
        Bind({u"id", u"name", u"born"});
        Form->Show();
        Pump();
    }
    void TearDown() override {
        DBGridTest::TearDown();
        NoDoubleBuffering = true;
    }
    static long Count(const ui::TRecordingSurface& S, TDrawOp Op) {
        return std::count_if(S.Records().begin(), S.Records().end(), [&](const TDrawRecord& r) { return r.Op == Op; });
    }
    static bool HasText(const ui::TRecordingSurface& S, const char* Text) {
        return std::any_of(S.Records().begin(), S.Records().end(),
                           [&](const TDrawRecord& r) { return r.Op == TDrawOp::Text && r.Text == Text; });
    }
};

TEST_F(GridPaintToTest, AGivenContextIsDrawnIntoDirectly) {
    auto* window = static_cast<ui::TRecordingSurface*>(Form->Surface());
    Grid->Invalidate();
    Grid->UpdateWindow();
    ASSERT_TRUE(Grid->DoubleBufferedPaint());

    window->Clear();
    ui::TRecordingSurface target(400, 300);
    ui::TCanvas dc(&target);
    Grid->PaintTo(&dc, 0, 0);
    // The titles and cells land on the given canvas as drawing, not as one copied image.
    EXPECT_EQ(Count(target, TDrawOp::Blit), 0);
    EXPECT_GT(Count(target, TDrawOp::FillRect), 0);
    EXPECT_TRUE(HasText(target, "name"));
    EXPECT_TRUE(HasText(target, "10"));
    EXPECT_TRUE(window->Records().empty());
    EXPECT_TRUE(Grid->DoubleBufferedPaint());

    // The window itself is still painted through the image.
    Grid->Invalidate();
    Grid->UpdateWindow();
    ASSERT_EQ(window->Records().size(), 1u);
    EXPECT_EQ(window->Records()[0].Op, TDrawOp::Blit);
}

}  // namespace
}  // namespace gridtest
