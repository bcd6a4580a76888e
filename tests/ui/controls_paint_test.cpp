/*
 * Drives controls on the fixture's form through painting, frames and scroll bars, window
 * recreation, alignment, inherited font and colour, and scrolling, and reads what was drawn from
 * the recording surface the form's children share. Rec and TextsAt turn that surface's text
 * records into "text@left,top" strings, so one comparison checks both what painted and in which
 * order. Most tests show the form and call Pump to run the queued paints, then Clear the recording
 * before the step they check, so only later drawing counts. A log control draws its name one pixel
 * in from its own top-left corner, which is where the +1 in each expected position comes from.
 */
#include "tests/support/ui_fixture.h"

namespace uitest {
namespace {

using PaintTest = UiTest;

// static_cast does no runtime check, so W's surface must really be a TRecordingSurface for the
// records read below to mean anything.
TRecordingSurface& Rec(TWinControl* W) { return *static_cast<TRecordingSurface*>(W->Surface()); }

// Records keep the order they were drawn in, so the vector lists texts in paint order, each tagged
// with the surface position it landed at.
std::vector<std::string> TextsAt(TRecordingSurface& S) {
    std::vector<std::string> out;
    for (const TDrawRecord* r : S.OfKind(TDrawOp::Text))
        out.push_back(r->Text + "@" + std::to_string(r->Rect.Left) + "," + std::to_string(r->Rect.Top));
    return out;
}

TEST_F(PaintTest, PaintingRunsFromTheQueueParentsFirstAtTheChildrensOffsets) {
    auto* panel = rtl::Create<TLogControl>(Form);
    panel->SetName("P");
    panel->SetBounds(20, 30, 200, 100);
    panel->SetParent(Form);
    auto* a = AddLog(panel, "A", 5, 6);
    Form->Show();
    ASSERT_NE(Form->Surface(), nullptr);
    Pump();
    // P sits at (20,30) and draws at 21,31; A sits at (5,6) inside P, so its text lands at 20+5+1,
    // 30+6+1 = 26,37.
    EXPECT_EQ(TextsAt(Rec(Form)), (std::vector<std::string>{"P@21,31", "A@26,37"}));
    EXPECT_FALSE(Form->NeedsPaint());
    EXPECT_FALSE(a->NeedsPaint());

    // Only what was invalidated paints again, clipped to the invalid part.
    Rec(Form).Clear();
    // The rectangle is in A's own coordinates.
    const TRect part = Rect(0, 0, 10, 5);
    a->InvalidateRect(&part);
    Pump();
    // P is not invalidated, so only A's text is drawn again.
    ASSERT_EQ(TextsAt(Rec(Form)), (std::vector<std::string>{"A@26,37"}));
    const TDrawRecord* text = Rec(Form).OfKind(TDrawOp::Text).front();
    ASSERT_TRUE(text->Clipped);
    // A's origin on the form's surface is (20+5, 30+6) = (25,36), so the part 0..10 by 0..5
    // becomes 25..35 by 36..41.
    EXPECT_EQ(text->Clip->Bounds(), Rect(25, 36, 35, 41));
}

TEST_F(PaintTest, AChildInvalidatedBeforeItsParentIsPaintedAfterItAndStaysOnTop) {
    auto* panel = AddLog(Form, "P", 20, 30);
    // SetBounds gives P room for A and B, which stack inside it.
    panel->SetBounds(20, 30, 200, 100);
    auto* a = AddLog(panel, "A", 5, 6);
    // B lies inside A at (1,1); A's origin on the surface is (25,36), so B's text lands at 25+1+1,
    // 36+1+1 = 27,38.
    auto* b = AddLog(a, "B", 1, 1);
    Form->Show();
    Pump();
    // Whatever order the parts were invalidated in, each parent paints before what lies on it.
    const std::vector<std::vector<TControl*>> orders = {{b, a, panel}, {a, panel}, {b, panel, a}};
    for (const auto& order : orders) {
        Rec(Form).Clear();
        for (TControl* c : order) c->Invalidate();
        Pump();
        EXPECT_EQ(TextsAt(Rec(Form)), (std::vector<std::string>{"P@21,31", "A@26,37", "B@27,38"})) << order.size();
    }
}

TEST_F(PaintTest, InvalidatingAParentRepaintsTheChildrenOnTopAndUpdatePaintsAtOnce) {
    auto* a = AddLog(Form, "A", 5, 6);
    Form->Show();
    Pump();
    Rec(Form).Clear();
    Form->Invalidate();
    // Invalidating the form marks its child as waiting too, before any paint runs.
    EXPECT_TRUE(a->NeedsPaint());
    // Update paints at once, without Pump; A at (5,6) on the form gives text at 6,7.
    Form->Update();
    EXPECT_EQ(TextsAt(Rec(Form)), (std::vector<std::string>{"A@6,7"}));
    EXPECT_FALSE(a->NeedsPaint());
    // The background is erased in the control's colour before it paints.
    Rec(Form).Clear();
    a->SetColor(clRed);
    a->Repaint();
    auto fills = Rec(Form).OfKind(TDrawOp::FillRect);
    ASSERT_FALSE(fills.empty());
    // The fill covers A's whole area on the form, 50 x 20 from (5,6).
    EXPECT_EQ(fills.front()->Rect, Bounds(5, 6, 50, 20));
    // The brush holds the colour resolved to RGB, so the comparison goes through ColorToRGB rather
    // than the clRed constant.
    EXPECT_EQ(fills.front()->Brush.Color, static_cast<TColor>(ColorToRGB(clRed)));
}

// Graphic controls draw on the form's canvas: TextOut at (0,0) in each handler lands at the
// control's own offset, (10,10) and (30,30).
TEST_F(PaintTest, GraphicControlsPaintOnTheirParentInZOrder) {
    auto* g1 = rtl::Create<TGraphicControl>(Form);
    auto* g2 = rtl::Create<TGraphicControl>(Form);
    g1->SetBounds(10, 10, 40, 40);
    g2->SetBounds(30, 30, 40, 40);
    g1->SetParent(Form);
    g2->SetParent(Form);
    std::vector<std::string> order;
    g1->OnPaint = [&](TObject*) {
        order.push_back("g1");
        g1->Canvas()->TextOut(0, 0, "one");
    };
    g2->OnPaint = [&](TObject*) {
        order.push_back("g2");
        g2->Canvas()->TextOut(0, 0, "two");
    };
    Form->Show();
    Pump();
    // Both were parented in the order g1, g2, so g2 lies on top and paints last.
    EXPECT_EQ(order, (std::vector<std::string>{"g1", "g2"}));
    EXPECT_EQ(TextsAt(Rec(Form)), (std::vector<std::string>{"one@10,10", "two@30,30"}));
    order.clear();
    // BringToFront puts g1 on top, so the next paint reverses the order.
    g1->BringToFront();
    Pump();
    EXPECT_EQ(order, (std::vector<std::string>{"g2", "g1"}));
    // A hidden graphic control is not painted; invalidating it repaints its area of the parent.
    order.clear();
    // g2's area (30..70) overlaps g1's (10..50); repainting it runs g1's handler, while hidden g2
    // is skipped.
    g2->Hide();
    Pump();
    EXPECT_EQ(order, (std::vector<std::string>{"g1"}));
}

// Children share the form's surface: a window hidden, or inside a hidden one (a page under the
// shown one, an editor whose text a data link changed while it was hidden), draws nothing there
// however it is asked to, and leaves nothing waiting; shown again, it paints.
TEST_F(PaintTest, HiddenWindowsAndTheirChildrenLeaveTheSurfaceAlone) {
    struct TCase {
        const char* Name;
        bool HiddenBeforeShow;  // never painted yet
        bool Update;            // painted at once rather than from the queue
    };
    // Each case rebuilds the same tree: page P holding A holding B, plus a lone window L directly
    // on the form.
    const TCase cases[] = {
        {"hidden before the form shows, updated at once", true, true},
        {"hidden after it painted, painted from the queue", false, false},
        {"hidden after it painted, updated at once", false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Fresh controls for each case; they are freed and the form hidden at the end, so the next
        // case's Show paints from scratch.
        auto* page = AddLog(Form, "P", 20, 30);
        page->SetBounds(20, 30, 200, 100);
        auto* a = AddLog(page, "A", 5, 6);
        auto* b = AddLog(a, "B", 1, 1);
        auto* lone = AddLog(Form, "L", 250, 10);
        if (c.HiddenBeforeShow) {
            page->Hide();
            lone->Hide();
        }
        Form->Show();
        Pump();
        if (!c.HiddenBeforeShow) {
            page->Hide();
            lone->Hide();
            Pump();
            // Hiding makes the form repaint the uncovered area; clearing afterwards leaves only
            // what the invalidations below cause.
            Rec(Form).Clear();
        }
        // A and B are hidden through their hidden page, L by itself; each is asked to paint, and
        // in the Update cases painted at once.
        for (TWinControl* w : std::initializer_list<TWinControl*>{a, b, lone}) {
            w->Invalidate();
            if (c.Update) w->Update();
        }
        Pump();
        EXPECT_EQ(TextsAt(Rec(Form)), std::vector<std::string>{});
        // The form's own first paint fills its face; past it, nothing at all is drawn.
        if (!c.HiddenBeforeShow) {
            EXPECT_TRUE(Rec(Form).OfKind(TDrawOp::FillRect).empty());
        }
        // Hidden windows must not keep their invalid state, or they would paint stale content
        // later.
        EXPECT_FALSE(a->NeedsPaint() || b->NeedsPaint() || lone->NeedsPaint()) << "nothing left waiting";
        Rec(Form).Clear();
        page->Show();
        lone->Show();
        Pump();
        // L sits at (250,10) on the form, so its text is at 251,11; P, A and B give the same
        // positions as in the tests above.
        EXPECT_EQ(TextsAt(Rec(Form)), (std::vector<std::string>{"P@21,31", "A@26,37", "B@27,38", "L@251,11"}));
        Form->Hide();
        // Children go before their parents, and L on its own.
        for (TWinControl* w : std::initializer_list<TWinControl*>{b, a, page, lone}) w->Free();
    }
}

// PaintTo works without the form being shown, drawing into a separate recording surface.
TEST_F(PaintTest, AControlCanBePaintedIntoAGivenDevice) {
    auto* a = AddLog(Form, "A", 5, 6);
    TRecordingSurface other(100, 100);
    TCanvas dc(&other);
    // A's text at (1,1) in its own coordinates, offset by (40,50), lands at 41,51.
    a->PaintTo(&dc, 40, 50);
    EXPECT_EQ(TextsAt(other), (std::vector<std::string>{"A@41,51"}));
    // A paint message that carries a device paints into it and leaves the update region alone.
    Form->Show();
    Pump();
    a->Invalidate();
    other.Clear();
    // WPARAM carries the canvas; A paints at its own coordinates, 1,1, and its pending
    // invalidation stays.
    a->Perform(WM_PAINT, reinterpret_cast<WPARAM>(&dc));
    EXPECT_EQ(TextsAt(other), (std::vector<std::string>{"A@1,1"}));
    EXPECT_TRUE(a->NeedsPaint());
}

TEST_F(PaintTest, BordersAndScrollBarsTakeTheirPlaceFromTheClientArea) {
    // WS_BORDER adds one pixel on each side and WS_EX_CLIENTEDGE two more, three in all.
    struct TFramed : TCustomControl {
        using TCustomControl::TCustomControl;
        void CreateParams(TCreateParams& P) override {
            TCustomControl::CreateParams(P);
            P.Style |= WS_BORDER;
            P.ExStyle |= WS_EX_CLIENTEDGE;
        }
    };
    auto* c = rtl::Create<TFramed>(Form);
    c->SetBounds(10, 10, 100, 80);
    c->SetParent(Form);
    Form->Show();
    // 100 - 2*3 = 94 wide and 80 - 2*3 = 74 high.
    EXPECT_EQ(c->ClientRect(), Rect(0, 0, 94, 74));
    // The form's client area starts at screen (100,100) in the fixture; c sits 10 in and its frame
    // is 3 thick, so 113.
    EXPECT_EQ(c->ClientOrigin(), Point(100 + 13, 100 + 13));
    std::vector<TPoint> sizes;
    c->OnResize = [&](TObject*) { sizes.push_back(Point(c->ClientWidth(), c->ClientHeight())); };

    TScrollInfo si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    si.nMax = 99;
    si.nPage = 10;
    si.nPos = 95;
    // With range 0..99 and a page of 10, the last page starts at 99 - 10 + 1 = 90, so the
    // requested 95 is cut back to 90.
    EXPECT_EQ(c->SetScrollInfo(SB_VERT, si), 90) << "the position stops where the last page starts";
    EXPECT_TRUE(c->ScrollBarVisible(SB_VERT));
    // A shown vertical bar takes 17 pixels from the client width: 94 - 17 = 77.
    EXPECT_EQ(c->ClientRect(), Rect(0, 0, 94 - 17, 74));
    // Taking the bar's room resizes the client area, and OnResize fires once with the new size.
    EXPECT_EQ(sizes, (std::vector<TPoint>{Point(77, 74)}));
    // X 80 lies past the 77-pixel client width, on the bar; X 70 lies inside the client area.
    const TPoint onBar = Point(c->ClientOrigin().X + 80, c->ClientOrigin().Y + 5);
    EXPECT_EQ(SendMessage(c->Handle(), WM_NCHITTEST, 0, PointToLParam(onBar.X, onBar.Y)), HTVSCROLL);
    EXPECT_EQ(SendMessage(c->Handle(), WM_NCHITTEST, 0, PointToLParam(onBar.X - 10, onBar.Y)), HTCLIENT);

    TScrollInfo got;
    got.fMask = SIF_ALL;
    ASSERT_TRUE(c->GetScrollInfo(SB_VERT, got));
    EXPECT_EQ(got.nMax, 99);
    EXPECT_EQ(got.nPage, 10u);
    EXPECT_EQ(got.nPos, 90);

    // A page that holds the whole range hides the bar again.
    si.fMask = SIF_PAGE;
    // A page of 100 covers the whole range 0..99.
    si.nPage = 100;
    c->SetScrollInfo(SB_VERT, si);
    EXPECT_FALSE(c->ScrollBarVisible(SB_VERT));
    EXPECT_EQ(c->ClientWidth(), 94);

    // The frame is painted through WM_NCPAINT outside the client area.
    Pump();
    Rec(Form).Clear();
    c->InvalidateFrame();
    Pump();
    bool framePainted = false;
    // (10,10) is c's top-left corner on the form, inside its frame; (20,20) lies inside the client
    // area that starts at 13,13, so a clip holding the first but not the second is a frame paint.
    for (const TDrawRecord& r : Rec(Form).Records())
        if (r.Clipped && !r.Clip->Contains(Point(20, 20)) && r.Clip->Contains(Point(10, 10))) framePainted = true;
    EXPECT_TRUE(framePainted);
}

TEST_F(PaintTest, RecreatingTheWindowKeepsItsStateAndGivesANewHandle) {
    auto* a = AddLog(Form, "A", 5, 6);
    Form->Show();
    a->SetText("text");
    a->SetScrollRange(SB_HORZ, 0, 500);
    a->SetScrollPos(SB_HORZ, 40);
    const HWND old = a->Handle();
    // Focus has to be on A before recreation for the focus checks after it to mean anything.
    ASSERT_TRUE(a->Focused());
    a->RecreateWnd();
    EXPECT_NE(a->Handle(), old);
    // The old window is destroyed, not left behind.
    EXPECT_FALSE(IsWindow(old));
    EXPECT_EQ(a->Text(), "text");
    EXPECT_EQ(a->BoundsRect(), Bounds(5, 6, 50, 20));
    EXPECT_EQ(a->GetScrollPos(SB_HORZ), 40);
    EXPECT_TRUE(a->Focused());
    EXPECT_EQ(Form->ActiveControl(), a);
}

// The form's client area is 400 x 300; top takes its strip first, left the rest of the left edge
// below it, and client what remains.
TEST_F(PaintTest, AlignedChildrenShareTheClientArea) {
    auto* top = rtl::Create<TCustomControl>(Form);
    auto* client = rtl::Create<TCustomControl>(Form);
    auto* left = rtl::Create<TCustomControl>(Form);
    top->SetHeight(30);
    left->SetWidth(50);
    top->SetAlign(alTop);
    client->SetAlign(alClient);
    left->SetAlign(alLeft);
    top->SetParent(Form);
    client->SetParent(Form);
    left->SetParent(Form);
    EXPECT_EQ(top->BoundsRect(), Rect(0, 0, 400, 30));
    EXPECT_EQ(left->BoundsRect(), Rect(0, 30, 50, 300));
    EXPECT_EQ(client->BoundsRect(), Rect(50, 30, 400, 300));
    Form->Show();
    // Realigning uses the new 500 x 200 size: client's right and bottom follow it.
    Form->SetBounds(100, 100, 500, 200);
    EXPECT_EQ(client->BoundsRect(), Rect(50, 30, 500, 200));
}

TEST_F(PaintTest, ResizingAWindowedAlignedChildRealignsItsSiblings) {
    auto* top = rtl::Create<TCustomControl>(Form);
    auto* client = rtl::Create<TCustomControl>(Form);
    auto* left = rtl::Create<TCustomControl>(Form);
    auto* loose = rtl::Create<TCustomControl>(Form);
    top->SetHeight(30);
    left->SetWidth(50);
    top->SetAlign(alTop);
    client->SetAlign(alClient);
    left->SetAlign(alLeft);
    for (auto* c : {top, client, left, loose}) c->SetParent(Form);
    loose->SetBounds(200, 200, 20, 20);
    Form->Show();
    ASSERT_TRUE(top->HandleAllocated());

    // Growing top pushes left and client down to start at 60.
    top->SetHeight(60);
    EXPECT_EQ(left->BoundsRect(), Rect(0, 60, 50, 300));
    EXPECT_EQ(client->BoundsRect(), Rect(50, 60, 400, 300));
    // Straight through the window record, as the user's sizing does.
    left->SetWindowPos(0, 0, 80, 10, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(left->BoundsRect(), Rect(0, 60, 80, 300));
    EXPECT_EQ(client->BoundsRect(), Rect(80, 60, 400, 300));
    // The aligned side is taken back from a child that leaves its place.
    top->SetBounds(30, 30, 100, 60);
    EXPECT_EQ(top->BoundsRect(), Rect(0, 0, 400, 60));
    // A child without alignment moves alone.
    loose->SetBounds(10, 10, 20, 20);
    // Moving a child without alignment leaves the aligned ones where they were.
    EXPECT_EQ(client->BoundsRect(), Rect(80, 60, 400, 300));
    EXPECT_EQ(loose->BoundsRect(), Rect(10, 10, 30, 30));
}

TEST_F(PaintTest, FontAndColourComeFromTheParentUntilSetOnTheControl) {
    auto* panel = rtl::Create<TCustomControl>(Form);
    panel->SetParent(Form);
    auto* a = AddLog(panel, "A");
    Form->Font()->SetName("Serif");
    Form->SetColor(clYellow);
    EXPECT_EQ(a->Font()->Name(), "Serif");
    EXPECT_EQ(a->Color(), clYellow);
    EXPECT_TRUE(a->ParentFont());
    // Setting any font property on the control itself clears ParentFont, so later changes on the
    // form no longer reach it.
    a->Font()->SetHeight(-20);
    EXPECT_FALSE(a->ParentFont());
    Form->Font()->SetName("Mono");
    EXPECT_EQ(panel->Font()->Name(), "Mono");
    EXPECT_EQ(a->Font()->Name(), "Serif");
    // Following the parent again copies the whole font, height included, not only the name.
    a->SetParentFont(true);
    EXPECT_EQ(a->Font()->Name(), "Mono");
    EXPECT_EQ(a->Font()->Height(), Form->Font()->Height());
    // A colour set on the control itself stops the parent's colour from reaching it, while the
    // panel still follows the form.
    a->SetColor(clLime);
    Form->SetColor(clAqua);
    EXPECT_EQ(panel->Color(), clAqua);
    EXPECT_EQ(a->Color(), clLime);
}

}  // namespace
}  // namespace uitest

namespace uitest {
namespace {

using ScrollTest = UiTest;

TEST_F(ScrollTest, ScrollingTheWholeWindowCarriesChildWindowsButARectangleDoesNot) {
    auto* panel = rtl::Create<TCustomControl>(Form);
    panel->SetBounds(0, 0, 200, 200);
    panel->SetParent(Form);
    auto* a = AddLog(panel, "A", 10, 50);
    auto* g = rtl::Create<TGraphicControl>(Form);
    g->SetBounds(5, 5, 10, 10);
    g->SetParent(panel);
    Form->Show();
    Pump();
    const TRect part = Rect(0, 0, 100, 100);
    // Scrolling a rectangle moves only pixels: child windows keep their places, and the uncovered
    // part waits to paint.
    panel->ScrollWindow(0, -20, &part);
    EXPECT_EQ(a->Top(), 50);
    EXPECT_TRUE(panel->NeedsPaint());
    Pump();
    // Scrolling the whole panel carries child window A up by 20, from 50 to 30, but not graphic
    // control g.
    panel->ScrollWindow(0, -20);
    EXPECT_EQ(a->Top(), 30);
    EXPECT_EQ(g->Top(), 5);
    // ScrollBy moves both kinds: A to 10+3, 30-10 = 13,20 and g to 5+3, 5-10 = 8,-5.
    panel->ScrollBy(3, -10);
    EXPECT_EQ(a->BoundsRect(), Bounds(13, 20, 50, 20));
    EXPECT_EQ(g->BoundsRect(), Bounds(8, -5, 10, 10));
}

}  // namespace
}  // namespace uitest
