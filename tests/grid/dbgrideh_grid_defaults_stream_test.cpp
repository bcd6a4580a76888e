// The grid's row colours and column defaults written with its form and read back: what was given
// stays given, the rest goes on following the grid.
#include <gtest/gtest.h>

#include <string>

#include "framework/rtl/Filer.h"
#include "framework/rtl/Streams.h"
#include "tests/grid/column_stream_fixture.h"

namespace gridtest {
namespace {

class GridDefaultsStreamTest : public ColumnStreamFixture {
protected:
    // The grid's own properties, compared with Ancestor when one is given.
    static std::string Properties(TCustomDBGridEh* G, TCustomDBGridEh* Ancestor) {
        rtl::TMemoryStream s;
        rtl::TWriter w(s);
        w.SetAncestor(Ancestor);
        w.WriteProperties(G);
        return std::string(static_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
    }
};

TEST_F(GridDefaultsStreamTest, AGivenRowColourIsStoredEvenWhenItEqualsTheGridColour) {
    EXPECT_EQ(Properties(Grid, nullptr).find("RowColor"), std::string::npos) << "never given: follows Color";
    Grid->SetEvenRowColor(Grid->Color());
    Grid->SetOddRowColor(ui::clYellow);
    const std::string written = Written();
    EXPECT_NE(written.find("EvenRowColor"), std::string::npos);

    // Read into a grid whose colours were never given, under another grid colour.
    Grid->Free();
    Grid = rtl::Create<TDBGridTestEh>(Form);
    Grid->SetName("Grid");
    Grid->SetParent(Form);
    Grid->SetColor(ui::clAqua);
    ReadBack(written);
    EXPECT_TRUE(Grid->EvenRowColorAssigned());
    EXPECT_EQ(Grid->EvenRowColor(), ui::clWindow);
    EXPECT_TRUE(Grid->OddRowColorAssigned());
    EXPECT_EQ(Grid->OddRowColor(), ui::clYellow);

    // An inherited form stores only what differs from its ancestor.
    auto* ancestor = rtl::Create<TDBGridTestEh>(Form);
    ancestor->SetEvenRowColor(ui::clWindow);
    ancestor->SetOddRowColor(ui::clYellow);
    EXPECT_EQ(Properties(Grid, ancestor).find("RowColor"), std::string::npos);
    ancestor->SetOddRowColor(ui::clRed);
    const std::string differing = Properties(Grid, ancestor);
    EXPECT_EQ(differing.find("EvenRowColor"), std::string::npos);
    EXPECT_NE(differing.find("OddRowColor"), std::string::npos);
}

TEST_F(GridDefaultsStreamTest, TheColumnDefaultsComeBackWithWhatWasGivenAndFollowTheRest) {
    TColumnDefValuesEh* d = Grid->ColumnDefValues();
    d->SetLayout(editors::tlCenter);
    d->SetAlwaysShowEditButton(true);
    d->Footer()->SetToolTips(true);
    d->Title()->SetColor(ui::clYellow);
    d->Title()->SetOrientation(tohVertical);
    d->Title()->SetTitleButton(true);
    const std::string written = Written();
    Grid->Free();
    Grid = rtl::Create<TDBGridTestEh>(Form);
    Grid->SetName("Grid");
    Grid->SetParent(Form);
    ReadBack(written);
    d = Grid->ColumnDefValues();
    EXPECT_EQ(d->Layout(), editors::tlCenter);
    EXPECT_TRUE(d->AlwaysShowEditButton());
    EXPECT_TRUE(d->Footer()->ToolTips());
    EXPECT_EQ(d->Title()->Color(), ui::clYellow);
    EXPECT_EQ(d->Title()->Orientation(), tohVertical);
    EXPECT_TRUE(d->Title()->TitleButton());
    // The alignment never given goes on following the multi-level titles.
    EXPECT_FALSE(d->Title()->AlignmentAssigned());
    Grid->SetUseMultiTitle(true);
    EXPECT_EQ(d->Title()->Alignment(), db::taCenter);
}

TEST_F(GridDefaultsStreamTest, TheTitleDefaultsAreStoredEvenAtTheirPlainValues) {
    // Written at False and horizontal, they overwrite what the grid read into had.
    const std::string written = Written();
    Grid->Free();
    Grid = rtl::Create<TDBGridTestEh>(Form);
    Grid->SetName("Grid");
    Grid->SetParent(Form);
    TColumnTitleDefValuesEh* t = Grid->ColumnDefValues()->Title();
    t->SetEndEllipsis(true);
    t->SetOrientation(tohVertical);
    t->SetTitleButton(true);
    t->SetToolTips(true);
    ReadBack(written);
    t = Grid->ColumnDefValues()->Title();
    EXPECT_FALSE(t->EndEllipsis());
    EXPECT_EQ(t->Orientation(), tohHorizontal);
    EXPECT_FALSE(t->TitleButton());
    EXPECT_FALSE(t->ToolTips());
}

}  // namespace
}  // namespace gridtest
