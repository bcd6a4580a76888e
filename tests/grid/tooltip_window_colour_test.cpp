// The grid's tool-tip window measures its text in the window-text colour, with the cell's font
// when one is given and with its own otherwise.
#include <gtest/gtest.h>

#include "tests/grid/dbgrid_fixture.h"

namespace gridtest {
namespace {

using ToolTipWindowTest = DBGridTest;

TEST_F(ToolTipWindowTest, WithoutACellFontTheWindowKeepsItsFontInWindowTextColour) {
    auto* tips = rtl::Create<grid::TToolTipsWindow>(Form);
    tips->Font()->SetColor(ui::clRed);
    const AnsiString name = tips->Font()->Name();
    const ui::TRect r = tips->CalcHintRect(200, "text", nullptr);
    EXPECT_GT(r.Width(), 0);
    EXPECT_EQ(tips->Font()->Color(), ui::clWindowText);
    EXPECT_EQ(tips->Font()->Name(), name);
}

}  // namespace
}  // namespace gridtest
