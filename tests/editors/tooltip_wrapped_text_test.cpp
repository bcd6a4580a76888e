// A word-wrapping editor measures its text in lines as wide as its text area: the tool-tip shows
// only when the wrapped lines are taller than the area.
#include <gtest/gtest.h>

#include "dbedit_fixture.h"

using namespace editorstest;

namespace {

TEST_F(DBEditTest, AWrappedTextShowsATooltipOnlyWhenItsLinesAreTooTall) {
    Edit->SetWordWrap(true);
    Edit->SetTooltips(true);
    const AnsiString text = "word word word word word word word word word";
    Edit->SetText(text);
    auto hint = [&] {
        ui::THintInfo info;
        info.HintStr = "plain";
        const ui::LRESULT r = Edit->Perform(ui::CM_HINTSHOW, 0, reinterpret_cast<ui::LPARAM>(&info));
        return r == 0 ? info.HintStr : AnsiString("(none)");
    };
    Edit->SetHeight(120);
    EXPECT_EQ(hint(), "(none)") << "wrapped, the text fits";
    Edit->SetHeight(24);
    EXPECT_EQ(hint(), text) << "its lines are too tall";
    Edit->SetHeight(120);
    Edit->SetWordWrap(false);
    EXPECT_EQ(hint(), text) << "on one line it is too wide";
}

}  // namespace
