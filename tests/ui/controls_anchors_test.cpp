// Anchors: when the parent's client area changes size, a control keeps its distance to the edges
// it is anchored to, stretches between two opposite ones and keeps its centre's proportion with
// neither; placing it by hand takes the new place as what the anchors keep.
#include <gtest/gtest.h>

#include "framework/ui/ExtCtrls.h"
#include "framework/ui/StdCtrls.h"
#include "tests/support/ui_fixture.h"

using namespace ui;

namespace {

class AnchorsTest : public uitest::UiTest {
protected:
    // A panel of 200 x 100 client pixels, and a control at (20, 10) of 50 x 30 inside it.
    void SetUp() override {
        UiTest::SetUp();
        Panel = rtl::Create<TPanel>(Form);
        Panel->SetBevelOuter(TBevelCut::bvNone);
        Panel->SetBounds(0, 0, 200, 100);
        Panel->SetParent(Form);
    }
    template <class T>
    T* Place(TAnchors Anchors) {
        auto* c = rtl::Create<T>(Form);
        c->SetBounds(20, 10, 50, 30);
        c->SetParent(Panel);
        c->SetAnchors(Anchors);
        return c;
    }
    TPanel* Panel = nullptr;
};

TEST_F(AnchorsTest, AControlKeepsItsDistanceToTheEdgesItIsAnchoredTo) {
    struct Case {
        const char* Name;
        TAnchors Anchors;
        TRect After;  // once the panel is 300 x 160
    };
    const Case cases[] = {
        {"left and top (the default)", {akLeft, akTop}, Bounds(20, 10, 50, 30)},
        {"right and bottom", {akRight, akBottom}, Bounds(120, 70, 50, 30)},
        {"left and right stretch", {akLeft, akRight, akTop}, Bounds(20, 10, 150, 30)},
        {"all four stretch both ways", {akLeft, akTop, akRight, akBottom}, Bounds(20, 10, 150, 90)},
        // Centre 45 of 200 becomes 68 (rounded) of 300; centre 25 of 100 becomes 40 of 160.
        {"neither keeps the centre's proportion", {}, Bounds(43, 25, 50, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Panel->SetBounds(0, 0, 200, 100);
        auto* edit = Place<TEdit>(c.Anchors);
        auto* label = Place<TLabel>(c.Anchors);
        label->SetAutoSize(false);
        Panel->SetBounds(0, 0, 300, 160);
        EXPECT_EQ(edit->BoundsRect(), c.After) << "a window";
        EXPECT_EQ(label->BoundsRect(), c.After) << "a graphic control";
        Panel->SetBounds(0, 0, 200, 100);
        EXPECT_EQ(edit->BoundsRect(), Bounds(20, 10, 50, 30)) << "shrinking back restores the place";
        edit->Free();
        label->Free();
    }
}

TEST_F(AnchorsTest, MovingTheControlByHandIsWhatItsAnchorsKeepFromThen) {
    auto* edit = Place<TEdit>({akRight, akTop});
    EXPECT_EQ(edit->Anchors(), (TAnchors{akRight, akTop}));
    edit->SetLeft(100);  // 50 from the right edge now
    Panel->SetWidth(260);
    EXPECT_EQ(edit->Left(), 160);
    // An aligned control follows its alignment, not its anchors.
    edit->SetAlign(alTop);
    Panel->SetWidth(300);
    EXPECT_EQ(edit->BoundsRect(), Bounds(0, 0, 300, 30));
}

}  // namespace
