// The cell editor's required mark and its column handler, pasting into a lookup cell, and a
// dropped list closed by a cancel-mode notice from another control.
#include <gtest/gtest.h>

#include "framework/ui/Clipbrd.h"
#include "framework/ui/Messages.h"
#include "framework/ui/StdCtrls.h"
#include "tests/grid/grid_user_input.h"

namespace gridtest {
namespace {

using ui::TDrawOp;
using ui::TDrawRecord;

class CellEditorTest : public DBGridTypingTest {
protected:
    ui::TRecordingSurface* Surface() { return static_cast<ui::TRecordingSurface*>(Form->Surface()); }
    // Red dotted lines drawn inside the editor's window.
    int RequiredMarks(TDBGridInplaceEdit* E) {
        Surface()->Clear();
        E->Invalidate();
        Pump();
        E->UpdateWindow();
        const TPoint o = E->ClientToParent(TPoint{0, 0}, Form);
        const TRect box{o.X, o.Y, o.X + E->Width(), o.Y + E->Height()};
        int n = 0;
        for (const TDrawRecord* r : Surface()->OfKind(TDrawOp::PolyPolyline)) {
            if (ui::TColor(ui::ColorToRGB(r->Pen.Color)) != ui::TColor(ui::ColorToRGB(ui::clRed)) ||
                r->Pen.Style != ui::psDot || r->Points.empty())
                continue;
            const TPoint p = r->Points.front();
            n += p.X >= box.Left && p.X < box.Right && p.Y >= box.Top && p.Y < box.Bottom;
        }
        return n;
    }
    void Paste() {
        ui::KeyInput(ui::VK_CONTROL, true);
        ui::KeyPressInput('V', 22);
        ui::KeyInput(ui::VK_CONTROL, false);
        Pump();
    }
    TDBGridInplaceEdit* OpenCity() {
        ShowFocused({u"id", u"city"});
        GoTo(1);
        Key(ui::VK_F2);
        return Editor();
    }
    std::string Cid() { return F("cid")->IsNull() ? "null" : std::to_string(F("cid")->AsInteger()); }
};

TEST_F(CellEditorTest, TheColumnsHandlerDecidesTheEditorsRequiredMarkEitherWay) {
    ShowFocused({u"id", u"name"});
    GoTo(1);
    Key(ui::VK_F2);
    TDBGridInplaceEdit* e = Editor();
    ASSERT_NE(e, nullptr);
    F("name")->SetRequired(true);
    People.DS->Edit();
    F("name")->Clear();
    Col(1)->SetHighlightRequired(true);
    EXPECT_EQ(RequiredMarks(e), 1);

    // The handler hears the editor and its text, and may put the mark where the column would not.
    Col(1)->SetHighlightRequired(false);
    EXPECT_EQ(RequiredMarks(e), 0);
    rtl::TObject* sender = nullptr;
    bool want = true;
    Col(1)->OnCheckDrawRequiredState = [&](rtl::TObject* Sender, const AnsiString&, bool& DrawState) {
        sender = Sender;
        DrawState = want;
    };
    EXPECT_EQ(RequiredMarks(e), 1);
    EXPECT_EQ(sender, e);
    Col(1)->SetHighlightRequired(true);
    want = false;
    EXPECT_EQ(RequiredMarks(e), 0);
    F("name")->SetRequired(false);
}

TEST_F(CellEditorTest, PastingIntoALookupCellCompletesFromTheListOrTakesANewTextOnlyWhenAllowed) {
    TDBGridInplaceEdit* e = OpenCity();
    ASSERT_EQ(e->EditStyle(), cesDataList);
    ui::Clipboard()->SetAsText(Cyr("ту"));
    e->SelectAll();
    Paste();
    EXPECT_EQ(e->Text(), Cyr("Тула"));
    EXPECT_EQ(e->SelStart(), 2);
    EXPECT_EQ(e->SelLength(), 2);
    Key(ui::VK_RETURN);
    EXPECT_EQ(Cid(), "1");

    // Not in the list: refused without OnNotInList.
    Key(ui::VK_F2);
    ASSERT_TRUE(e->EditVisible());
    ui::Clipboard()->SetAsText("xyz");
    e->SelectAll();
    Paste();
    EXPECT_EQ(e->Text(), Cyr("Тула"));
    EXPECT_EQ(Cid(), "1");

    Col(1)->OnNotInList = [](rtl::TObject*, const AnsiString&, bool&) {};
    e->SelectAll();
    Paste();
    EXPECT_EQ(e->Text(), "xyz");
    EXPECT_TRUE(Grid->EditValue().IsNull());
}

TEST_F(CellEditorTest, ACancelModeFromAnotherControlClosesTheDroppedListWithoutTakingItsRow) {
    auto* other = rtl::Create<ui::TButton>(Form);
    other->SetBounds(10, 170, 60, 20);
    other->SetParent(Form);
    TDBGridInplaceEdit* e = OpenCity();
    ui::KeyInput(ui::VK_CONTROL, true);
    ui::KeyPressInput(ui::VK_RETURN, '\n');
    ui::KeyInput(ui::VK_CONTROL, false);
    Pump();
    ASSERT_TRUE(e->ListVisible());
    Key(ui::VK_DOWN);
    // From the list itself the notice changes nothing.
    e->Perform(ui::CM_CANCELMODE, 0, reinterpret_cast<ui::LPARAM>(e->ActiveList()));
    EXPECT_TRUE(e->ListVisible());
    e->Perform(ui::CM_CANCELMODE, 0, reinterpret_cast<ui::LPARAM>(other));
    EXPECT_FALSE(e->ListVisible());
    EXPECT_EQ(e->Text(), Cyr("Орёл"));
    Key(ui::VK_RETURN);
    EXPECT_EQ(Cid(), "2");
}

}  // namespace
}  // namespace gridtest
