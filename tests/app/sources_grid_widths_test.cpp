// The sources journal's grid keeps the fund number narrow, between 60 and 80 pixels, at every
// width of the window, the name taking the rest and ending long texts in an ellipsis.

#include "journals_fixture.h"

namespace apptest {
namespace {

class SourcesGridWidthsTest : public JournalsFixture {};

TEST_F(SourcesGridWidthsTest, FundNumberStaysBetween60And80Pixels) {
    grid::TDBGridEh* g = MainForm->SourceListFrame1->grSources;
    grid::TColumnEh* fund = g->Columns()->Items(1);
    grid::TColumnEh* name = g->Columns()->Items(2);
    ASSERT_EQ(rtl::WideToAnsi(fund->FieldName()), "fund_num");
    ASSERT_EQ(rtl::WideToAnsi(name->FieldName()), "source_fullname");
    EXPECT_TRUE(name->EndEllipsis());
    int lastName = 0;
    for (int width : {420, 1000, 1900}) {
        SCOPED_TRACE(width);
        MainForm->SetBounds(0, 0, width, 600);
        Pump();
        EXPECT_GE(fund->Width(), 60);
        EXPECT_LE(fund->Width(), 80);
        EXPECT_GT(name->Width(), lastName) << "the name takes what the window gains";
        lastName = name->Width();
    }
}

}  // namespace
}  // namespace apptest
