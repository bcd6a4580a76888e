// The lookup combo box's drop-down grid under the mouse: where a release closes it and whether it
// accepts, presses on its titles (column sizing) as in any grid, hot tracking only with no button
// held, and its raised frame.
#include <gtest/gtest.h>

#include "controls/grid/DBLookupEh.h"
#include "controls/grid/DBLookupGridsEh.h"
#include "framework/rtl/Text.h"
#include "tests/support/editorform_fixture.h"

using namespace grid;
using rtl::AnsiString;
using rtl::Variant;

namespace {

// Fixture: a focused lookup combo box over a four-record id/name list, with key field id, list
// fields name then id, and key 1 set. The drop-down shows titles and keeps its column widths
// instead of fitting them. Its options allow column resizing and column lines.
class LookupPopupMouseTest : public editorstest::EditorFormTest {
protected:
    // The list is built in the constructor, so it exists before SetUp opens it and binds the
    // source to it.
    LookupPopupMouseTest()
        : List({{u"id", store::mdtInt32, 4}, {u"name", store::mdtString, 31, 30}},
               {{Variant(1), Variant(AnsiString("Alpha"))},
                {Variant(2), Variant(AnsiString("Alpine"))},
                {Variant(3), Variant(AnsiString("Beta"))},
                {Variant(4), Variant(AnsiString("Gamma"))}}) {}

    // The base form comes first. The list is opened before ListSrc and the combo are bound to it,
    // so the combo sees an active list when its key field and key are set.
    void SetUp() override {
        EditorFormTest::SetUp();
        List.DS->Open();
        ListSrc = rtl::Create<db::TDataSource>(Form);
        ListSrc->SetDataSet(List.DS.get());
        Combo = rtl::Create<TDBLookupComboboxEh>(Form);
        Combo->SetName("Combo");
        SetUpForm(Combo, 150, 21);
        Combo->SetListSource(ListSrc);
        Combo->SetKeyField("id");
        Combo->SetListField("name;id");
        Combo->SetKeyValue(Variant(1));
        Combo->DropDownBox()->ShowTitles = true;
        Combo->DropDownBox()->AutoFitColWidths = false;
        Combo->DropDownBox()->Width = -1;
        // Column resizing is on, which is what lets a drag on a title edge size a column in
        // AColumnIsSizedOnTheListsTitles.
        Combo->DropDownBox()->SetOptions(TDBLookupGridEhOptions{dlgColumnResizeEh, dlgColLinesEh});
        Focus(Combo);
    }
    // Drops the list and pumps messages so the popup is shown and laid out before it is returned.
    // A list that fails to show records a failure but still returns the grid.
    TPopupDataGridEh* Drop() {
        Combo->DropDown();
        Pump();
        TPopupDataGridEh* g = Combo->DataList();
        EXPECT_TRUE(Combo->ListVisible());
        return g;
    }
    // The middle of data row R (0 the first) of the list, in screen coordinates.
    ui::TPoint RowAt(TPopupDataGridEh* G, int R) {
        // y is the title height, plus R whole rows, plus half a row. For example, titles 20 high
        // and rows 16 high give 20 + 2·16 + 8 = 60 for R = 2, taken 20 pixels in from the left.
        return At(G, 20, G->TitleRowHeight() + R * G->GetDataRowHeight() + G->GetDataRowHeight() / 2);
    }
    // Press does not pump. The Move or Release that follows pumps and so handles the press
    // together with its own message.
    void Press(ui::TPoint P) { ui::MouseInput(ui::WM_LBUTTONDOWN, P); }
    void Release(ui::TPoint P) {
        ui::MouseInput(ui::WM_LBUTTONUP, P);
        // Release and Move pump, so the grid has finished reacting before the test reads its
        // state.
        Pump();
    }
    void Move(ui::TPoint P) {
        ui::MouseInput(ui::WM_MOUSEMOVE, P);
        Pump();
    }

    // ListSrc and Combo are created with Form as their owner, so the fixture only keeps pointers
    // to them.
    memdstest::TFixture List;
    db::TDataSource* ListSrc = nullptr;
    TDBLookupComboboxEh* Combo = nullptr;
};

TEST_F(LookupPopupMouseTest, AReleaseClosesTheListOnlyOnItsRowsOrOutsideIt) {
    struct TCase {
        const char* Name;
        int PressRow;    // -1: on the titles
        int ReleaseRow;  // -1: on the titles, 9: below the window
        bool Open;
        int Key;
    };
    const TCase cases[] = {
        {"press and release on the titles", -1, -1, true, 1},
        // Dragged above the rows, the first row is picked; the titles take the release.
        {"press on a row, release on the titles", 2, -1, true, 1},
        {"press and release on a row", 2, 2, false, 3},
        {"press and release on the last row", 3, 3, false, 4},
        // A press on the titles starts the grid's own work there; the release picks nothing.
        {"press on the titles, release on a row", -1, 3, true, 1},
        {"press on a row, release below the window", 2, 9, false, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Every case starts from key 1 on a freshly dropped list, because the cases that close the
        // list leave nothing to reuse.
        Combo->SetKeyValue(Variant(1));
        TPopupDataGridEh* g = Drop();
        const ui::TPoint title = At(g, 20, g->TitleRowHeight() / 2);
        auto place = [&](int Row) {
            // -1 maps to the middle of the title row and 9 to a point 30 pixels below the grid's
            // bottom edge. Any other value maps to that data row.
            return Row == -1 ? title : Row == 9 ? At(g, 20, g->Height() + 30) : RowAt(g, Row);
        };
        Press(place(c.PressRow));
        // The pointer is moved to the release point before the button goes up, so the grid sees
        // the drag before the release.
        Move(place(c.ReleaseRow));
        Release(place(c.ReleaseRow));
        EXPECT_EQ(Combo->ListVisible(), c.Open);
        // For the cases that leave the list open, the list's own key must be unchanged. The list
        // is then closed so the combo's key can be checked and the next Drop starts shut.
        if (c.Open) {
            EXPECT_EQ(g->KeyValue(), Variant(c.Key)) << "the list's key";
            Combo->CloseUp(false);
        }
        EXPECT_EQ(Combo->KeyValue(), Variant(c.Key));
        // Clears the double-click state so the next case's press is not taken as the second click
        // of this one.
        ui::ResetDoubleClick();
    }
}

TEST_F(LookupPopupMouseTest, AColumnIsSizedOnTheListsTitles) {
    TPopupDataGridEh* g = Drop();
    const int width = g->Columns()->Items(0)->Width();
    // The first column's right edge in the title row: the grid has no indicator.
    const TRect cell = g->SingleCellRect(0, 0);
    const int y = g->TitleRowHeight() / 2;
    // The press lands exactly on column 0's right edge in the title row and is dragged 25 pixels
    // right. The column must grow by exactly the drag distance, and the list must stay open.
    Press(At(g, cell.Right, y));
    Move(At(g, cell.Right + 25, y));
    Release(At(g, cell.Right + 25, y));
    ASSERT_TRUE(Combo->ListVisible()) << "sizing a column keeps the list open";
    EXPECT_EQ(g->Columns()->Items(0)->Width(), width + 25);
    EXPECT_EQ(Combo->KeyValue(), Variant(1));
    Combo->CloseUp(false);
}

TEST_F(LookupPopupMouseTest, HotTrackingOnlyWithNoButtonHeld) {
    TPopupDataGridEh* g = Drop();
    ASSERT_EQ(g->KeyValue(), Variant(1));
    struct TCase {
        const char* Name;
        ui::UINT Down, Up;
    };
    for (const TCase c : {TCase{"right button", ui::WM_RBUTTONDOWN, ui::WM_RBUTTONUP},
                          TCase{"middle button", ui::WM_MBUTTONDOWN, ui::WM_MBUTTONUP}}) {
        SCOPED_TRACE(c.Name);
        // A right or middle press on row 0 followed by a move to row 2 must leave the key at 1.
        // Only the left button's release may close the list.
        ui::MouseInput(c.Down, RowAt(g, 0));
        Move(RowAt(g, 2));
        EXPECT_EQ(g->KeyValue(), Variant(1)) << "a held button tracks nothing";
        ui::MouseInput(c.Up, RowAt(g, 2));
        Pump();
        ASSERT_TRUE(Combo->ListVisible()) << "only the left button picks";
        ui::ResetDoubleClick();
    }
    // With no button held, the row under the pointer becomes the key: row 3 is key 4.
    Move(RowAt(g, 3));
    EXPECT_EQ(g->KeyValue(), Variant(4)) << "no button: the row under the pointer";
    // Shift is held during the move to row 1, and the key stays 4.
    ui::KeyInput(ui::VK_SHIFT, true);
    Move(RowAt(g, 1));
    ui::KeyInput(ui::VK_SHIFT, false);
    EXPECT_EQ(g->KeyValue(), Variant(4)) << "nor with Shift held";
    Combo->CloseUp(false);
}

TEST_F(LookupPopupMouseTest, TheListHasARaisedFrameOfTwoPixels) {
    // The frame is checked with flat both on and off, and the same two-pixel raised frame is
    // expected in both cases.
    for (bool flat : {true, false}) {
        SCOPED_TRACE(flat ? "flat" : "not flat");
        // The flat setting is made on the popup grid before it drops. The grid is reached through
        // DataList, which exists before the first drop.
        TPopupDataGridEh* g = Combo->DataList();
        g->SetFlat(flat);
        g = Drop();
        // The popup has no WS_BORDER, but it is a popup tool window. Its frame is painted in the
        // non-client area, which the checks below measure.
        EXPECT_EQ(g->WindowStyle() & ui::WS_BORDER, 0u);
        EXPECT_NE(g->WindowStyle() & ui::WS_POPUP, 0u);
        EXPECT_NE(g->WindowExStyle() & ui::WS_EX_TOOLWINDOW, 0u);
        const ui::TPoint client = g->ClientToScreen(ui::TPoint{0, 0});
        // The client origin lies two pixels in from the window's left and top edges, which is the
        // width of the frame.
        EXPECT_EQ(client.X - g->Left(), 2);
        EXPECT_EQ(client.Y - g->Top(), 2);
        auto* surface = dynamic_cast<ui::TRecordingSurface*>(g->Surface());
        ASSERT_NE(surface, nullptr);
        surface->Clear();
        // A non-client paint is sent directly with wParam 1, which Win32 takes as the whole window
        // region, so the frame's fills are recorded on the cleared surface.
        g->Perform(ui::WM_NCPAINT, 1, 0);
        // The last colour each line of the frame got.
        auto line = [&](int Top) {
            ui::TColor c = ui::clNone;
            for (const ui::TDrawRecord& r : surface->Records())
                if (r.Op == ui::TDrawOp::FillRect && r.Rect.Top == Top && r.Rect.Bottom == Top + 1 &&
                    r.Rect.Width() >= g->Width() - 4)
                    c = r.Color;
            return c;
        };
        // The light colours are at the top and the dark ones at the bottom, each with an outer and
        // an inner line, which gives the raised look.
        EXPECT_EQ(line(0), ui::TColor(ui::ColorToRGB(ui::cl3DLight))) << "outer top";
        EXPECT_EQ(line(1), ui::TColor(ui::ColorToRGB(ui::clBtnHighlight))) << "inner top";
        EXPECT_EQ(line(g->Height() - 1), ui::TColor(ui::ColorToRGB(ui::cl3DDkShadow))) << "outer bottom";
        EXPECT_EQ(line(g->Height() - 2), ui::TColor(ui::ColorToRGB(ui::clBtnShadow))) << "inner bottom";
        Combo->CloseUp(false);
    }
}

}  // namespace
