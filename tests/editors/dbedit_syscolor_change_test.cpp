// A change of the system colours reaches the editors on a form, which then draw their button
// faces in the new colours instead of handing out faces kept from before.
#include <gtest/gtest.h>

#include "controls/editors/ToolCtrlsEh_Draw.h"
#include "dbedit_fixture.h"
#include "framework/ui/Themes.h"
#include "tests/editors/raster_fixture.h"

using namespace editorstest;
using namespace editors;

namespace {

class DBEditSysColorChange : public DBEditTest {
protected:
    void SetUp() override {
        DBEditTest::SetUp();
        FlushButtonBitmapCache();
        ui::ThemeServices().SetThemesEnabled(false);
        UseButtonBitmapCache = true;
        Edit->EditButton()->SetVisible(true);
        Pump();
    }
    void TearDown() override {
        ui::ResetSysColors();
        FlushButtonBitmapCache();
        ui::ThemeServices().SetThemesEnabled(true);
        UseButtonBitmapCache = true;
        DBEditTest::TearDown();
    }
    // The main button's face as the editor's buttons draw it, through the cache or directly.
    static std::unique_ptr<TRaster> Face(bool Cached) {
        UseButtonBitmapCache = Cached;
        auto r = std::make_unique<TRaster>(17, 21);
        DrawEditButtonFace(r->DC(), ui::Rect(0, 0, 17, 21), ui::clWindow, bfsDropDown, 0, false, false, true,
                           cbUnchecked);
        UseButtonBitmapCache = true;
        return r;
    }
};

TEST_F(DBEditSysColorChange, FacesAreDrawnInTheNewColoursOnceTheFormIsTold) {
    const auto before = Face(true);
    ui::SetSysColor(ui::COLOR_BTNFACE, ui::RGB(200, 10, 10));
    ui::SetSysColor(ui::COLOR_BTNSHADOW, ui::RGB(10, 200, 10));
    ui::SetSysColor(ui::COLOR_BTNHIGHLIGHT, ui::RGB(10, 10, 200));
    const auto fresh = Face(false);
    ASSERT_FALSE(fresh->SameAs(*before)) << "the face depends on the colours changed";

    ui::SendMessage(Form->Handle(), ui::WM_SYSCOLORCHANGE, 0, 0);
    Pump();
    EXPECT_TRUE(Face(true)->SameAs(*fresh)) << "no face kept from the old colours";
}

}  // namespace
