// The focus frame a list box draws around its current item follows what its window was told.
#include <gtest/gtest.h>

#include <vector>

#include "framework/ui/StdCtrls.h"
#include "tests/support/ui_fixture.h"

namespace {

using namespace ui;

class ListBoxFocusLookTest : public uitest::UiTest {
protected:
    // Clears the form's recording surface, repaints W and returns the FocusRect rectangles drawn.
    // These are in form client coordinates. If the surface is not a recorder, the expectation
    // fails and the result is empty.
    std::vector<TRect> FocusFrames(TWinControl* W) {
        // A child paints on its form's surface.
        auto* surface = dynamic_cast<TRecordingSurface*>(Form->Surface());
        EXPECT_NE(surface, nullptr);
        if (!surface) return {};
        surface->Clear();
        W->Repaint();
        std::vector<TRect> out;
        for (const TDrawRecord& r : surface->Records())
            if (r.Op == TDrawOp::FocusRect) out.push_back(r.Rect);
        return out;
    }
};

TEST_F(ListBoxFocusLookTest, TheFrameComesWithTheFocusAndGoesWithIt) {
    auto* list = rtl::Create<TListBox>(Form);
    list->SetBounds(10, 10, 120, 100);
    list->SetParent(Form);
    for (const char* s : {"one", "two", "three"}) list->Items()->Add(s);
    list->SetItemIndex(1);
    auto* other = AddLog(Form, "Other", 200, 10);
    Form->Show();
    other->SetFocus();
    Pump();
    ASSERT_FALSE(list->Focused());
    // Item 1 is current, but the list lacks the focus, so no frame is drawn.
    EXPECT_TRUE(FocusFrames(list).empty());

    list->SetFocus();
    Pump();
    const std::vector<TRect> frames = FocusFrames(list);
    ASSERT_EQ(frames.size(), 1u);
    const TPoint org = list->ClientToScreen({0, 0});
    const TPoint formOrg = Form->ClientToScreen({0, 0});
    // Subtracting the list's offset inside the form (org minus formOrg) turns the frame's top into
    // list coordinates, which must equal item 1's top.
    EXPECT_EQ(frames[0].Top - (org.Y - formOrg.Y), list->ItemRect(1).Top);

    other->SetFocus();
    Pump();
    EXPECT_TRUE(FocusFrames(list).empty());
}

}  // namespace
