// The source picker over the sources journal's query on the fund fixture's database: a double
// click picks a row, "Выбрать" leaves the pick as it was, and the journal keeps its rows.

#include "app/pickers/SourceSelectFormUnit.h"
#include "fund_card_fixture.h"
#include "controls/grid/DBGridEh.h"

namespace apptest {
namespace {

class SourceSelectTest : public FundCardFixture {
public:
    TSourceSelectForm* Picker() { return SourceSelectForm; }
    void DblClickRow(int Record) {
        grid::TDBGridEh* g = Picker()->grSource;
        const ui::TRect r = g->SingleCellRect(g->DataToGridCol(1), g->TitleRowCount() + Record);
        const ui::TPoint p = g->ClientToScreen(ui::Point((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
        ui::ResetDoubleClick();
        ui::MouseInput(ui::WM_LBUTTONDOWN, p);
        ui::MouseInput(ui::WM_LBUTTONUP, p);
        ui::MouseInput(ui::WM_LBUTTONDBLCLK, p);
        ui::MouseInput(ui::WM_LBUTTONUP, p);
    }
};

TEST_F(SourceSelectTest, DoubleClickPicksTheRowAndSelectLeavesThePick) {
    // Over the journal's open query: the row double-clicked is the pick, and the journal stays open.
    EXPECT_EQ(RunModal(Picker(), {[this] {
                           EXPECT_EQ(Ids(Sources()), "1,2,3");
                           DblClickRow(1);
                       }}),
              ui::mrOk);
    EXPECT_EQ(Picker()->FSourceId, 2);
    EXPECT_EQ(rtl::AnsiToUTF8(Picker()->FSourceName), U(u8"Собрание"));
    EXPECT_TRUE(Sources()->Active());

    // Another row marked, then "Выбрать": the pick stays the last double click's.
    EXPECT_EQ(RunModal(Picker(), {[this] {
                           Sources()->Last();
                           Click(Picker()->btnSelect);
                       }}),
              ui::mrOk);
    EXPECT_EQ(Picker()->FSourceId, 2);
    EXPECT_EQ(rtl::AnsiToUTF8(Picker()->FSourceName), U(u8"Собрание"));

    // Over a closed query the picker opens it with the journal's filter and closes it again.
    DBMod->SetSourceKind(3);
    Sources()->Close();
    EXPECT_EQ(RunModal(Picker(), {[this] {
                           EXPECT_EQ(Ids(Sources()), "3");
                           DblClickRow(0);
                       }}),
              ui::mrOk);
    EXPECT_EQ(Picker()->FSourceId, 3);
    EXPECT_EQ(rtl::AnsiToUTF8(Picker()->FSourceName), U(u8"Петров"));
    EXPECT_FALSE(Sources()->Active());
}

// The keyboard alone: Enter on the list picks the current row, Enter in the search edit picks
// nothing, Escape closes with the pick as it was.
TEST_F(SourceSelectTest, EnterOnTheListPicksAndEscapeCloses) {
    EXPECT_EQ(RunModal(Picker(), {[this] { Picker()->edSearch->SetFocus(); }, [this] { Key(ui::VK_RETURN); },
                                  [this] {
                                      EXPECT_EQ(Picker()->ModalResult(), ui::mrNone);
                                      Picker()->grSource->SetFocus();
                                  },
                                  [this] {
                                      Key(ui::VK_DOWN);
                                      Key(ui::VK_DOWN);
                                      Key(ui::VK_RETURN);
                                  }}),
              ui::mrOk);
    EXPECT_EQ(Picker()->FSourceId, 3);
    EXPECT_EQ(rtl::AnsiToUTF8(Picker()->FSourceName), U(u8"Петров"));

    EXPECT_EQ(RunModal(Picker(), {[this] { Picker()->grSource->SetFocus(); },
                                  [this] {
                                      Key(ui::VK_UP);
                                      Key(ui::VK_ESCAPE);
                                  }}),
              ui::mrCancel);
    EXPECT_EQ(Picker()->FSourceId, 3);
}

// The list: the number column no wider than 60 pixels, the name and fund number beside it under
// their titles, whole rows selected.
TEST_F(SourceSelectTest, ListColumns) {
    RunModal(Picker(), {[this] {
                 grid::TDBGridEh* g = Picker()->grSource;
                 ASSERT_EQ(g->Columns()->Count(), 3);
                 EXPECT_LE(g->Columns()->Items(0)->Width(), 60);
                 EXPECT_GT(g->Columns()->Items(1)->Width(), 60);
                 EXPECT_EQ(g->Columns()->Items(0)->Title()->Caption(), A(u8"№ п/п"));
                 EXPECT_EQ(g->Columns()->Items(1)->Title()->Caption(), A(u8"Наименование"));
                 EXPECT_EQ(g->Columns()->Items(2)->Title()->Caption(), A(u8"№ фонда"));
                 EXPECT_TRUE(g->Options().Contains(grid::dgRowSelect));
                 Click(Picker()->btnSelect);
             }});
}

}  // namespace
}  // namespace apptest
