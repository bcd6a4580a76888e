// The incremental search paints no record it passes: only what it found, once it is over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/grid/DBGridEh_Style.h"
#include "tests/grid/dbgrid_fixture.h"

namespace gridtest {
namespace {

class IncSearchPaintTest : public DBGridTest {
protected:
    void SetUp() override {
        DBGridTest::SetUp();
        SavedCenter = CurrentGridCenter();
        SetCurrentGridCenter(&Center);
        Grid->SetCenter(&Center);
        ShowFocused({u"id", u"name"});
        Grid->SetOptions(Grid->Options() - TDBGridOptions{dgEditing});
        Grid->SetOptionsEh(Grid->OptionsEh() + TDBGridEhOptions{dghPreferIncSearch});
        Grid->SetCol(Grid->DataToGridCol(1));
        Grid->OnDrawColumnCell = [this](rtl::TObject*, const TRect&, int DataCol, TColumnEh*, TGridDrawState) {
            if (DataCol == 1) Painted.push_back(F("name")->AsString());
        };
        Settle();
    }
    void TearDown() override {
        DBGridTest::TearDown();
        SetCurrentGridCenter(SavedCenter);
    }
    void Settle() {
        Pump();
        Grid->UpdateWindow();
        Painted.clear();
    }
    TDBGridEhCenter Center;
    TDBGridEhCenter* SavedCenter = nullptr;
    std::vector<AnsiString> Painted;
};

TEST_F(IncSearchPaintTest, TheRecordsTheSearchPassesAreNotPaintedWhatItFindsIs) {
    // A search that steps through the records in view, as a dataset's own search may, and asks
    // for the window to be brought up to date on the way.
    std::vector<AnsiString> paintedWhileSearching;
    Center.OnLocateText = [&](TCustomDBGridEh* G, const WideString&, const AnsiString& Text, TLocateTextMatchTypeEh,
                              TLocateTextDirectionEh, TLocateTextOptionsEh, TLocateTextTreeFindRangeEh) {
        G->DataSet()->First();
        while (!G->DataSet()->Eof() &&
               rtl::AnsiUpperCase(F("name")->AsString()).rfind(rtl::AnsiUpperCase(Text), 0) != 0) {
            G->DataSet()->Next();
            G->UpdateWindow();
        }
        paintedWhileSearching = Painted;
        return !G->DataSet()->Eof();
    };
    ui::CharInput(Cyr("б")[0]);
    Pump();
    ASSERT_TRUE(Grid->IncSearchActive());
    EXPECT_EQ(Grid->IncSearchText(), Cyr("Б"));
    EXPECT_TRUE(paintedWhileSearching.empty());
    Grid->UpdateWindow();
    // The whole grid is painted afresh: the found record's row among the others.
    EXPECT_NE(std::find(Painted.begin(), Painted.end(), Cyr("Борис")), Painted.end());
    EXPECT_NE(std::find(Painted.begin(), Painted.end(), Cyr("Анна")), Painted.end());
}

}  // namespace
}  // namespace gridtest
