/*
 * Tests of the control message path and the message queue. A message given to Perform or
 * SendMessage goes through WindowProc to the most-derived typed handler, then up the inherited
 * handlers, and reaches DefaultHandler when nothing takes it; each step is logged in the control's
 * Seen list. Other tests drive the queue with PostMessage, PeekMessage and Pump, checking arrival
 * order, window and range filters, post times on the fixture clock, purging when a window dies,
 * and timer coalescing.
 */
#include "tests/support/ui_fixture.h"

namespace uitest {
namespace {

// Custom message that TBaseControl::Dispatch answers with result 10 without passing it on.
constexpr UINT WM_PING = WM_USER + 1;

// A base with a key handler and a custom message, and a descendant that changes both.
class TBaseControl : public TCustomControl {
    RTL_CLASS(TBaseControl, TCustomControl)
public:
    using TCustomControl::TCustomControl;
    // Log of handler calls in arrival order, each entry prefixed by the layer that ran, so tests
    // can compare the whole sequence at once.
    std::vector<std::string> Seen;

protected:
    void WMKeyDown(TWMKey& M) override {
        Seen.push_back("base:" + std::to_string(M.CharCode));
        // Passing on is what fires OnKeyDown and then, unless the key was cleared, the default
        // handler.
        TCustomControl::WMKeyDown(M);
    }
    void Dispatch(TMessage& M) override {
        if (M.Msg == WM_PING) {
            Seen.push_back("base:ping");
            // Returning here skips the inherited Dispatch, so WM_PING never reaches DefaultHandler
            // and Perform returns 10.
            M.Result = 10;
            return;
        }
        TCustomControl::Dispatch(M);
    }
    void DefaultHandler(TMessage& M) override {
        // Logs WParam rather than the typed CharCode, which shows that a change made through the
        // TWMKey view is visible in the raw record.
        if (M.Msg == WM_KEYDOWN || M.Msg == WM_USER + 2) Seen.push_back("default:" + std::to_string(M.WParam));
        TCustomControl::DefaultHandler(M);
    }
};

class TDerivedControl : public TBaseControl {
    RTL_CLASS(TDerivedControl, TBaseControl)
public:
    using TBaseControl::TBaseControl;

protected:
    void WMKeyDown(TWMKey& M) override {
        Seen.push_back("derived:" + std::to_string(M.CharCode));
        // F2 arrives as 113 and leaves as F3's 114, so the base log, OnKeyDown and the default
        // handler all see 114.
        if (M.CharCode == VK_F2) M.CharCode = VK_F3;  // the change reaches the inherited handler
        TBaseControl::WMKeyDown(M);
    }
};

using MessageTest = UiTest;

TEST_F(MessageTest, HandlersRunMostDerivedFirstAndUnhandledMessagesReachTheDefaultHandler) {
    auto* c = rtl::Create<TDerivedControl>(Form);
    c->SetParent(Form);
    uint16_t keySeen = 0;
    c->OnKeyDown = [&](TObject*, uint16_t& Key, TShiftState) { keySeen = Key; };

    c->Perform(WM_KEYDOWN, VK_F2, 0);
    EXPECT_EQ(keySeen, VK_F3);
    // The derived handler logs before changing the key, so it records 113 while every later step
    // records 114.
    EXPECT_EQ(c->Seen, (std::vector<std::string>{"derived:113", "base:114", "default:114"}));

    c->Seen.clear();
    EXPECT_EQ(c->Perform(WM_PING), 10);
    // WM_USER + 2 has no handler and Dispatch passes it on, so it lands in DefaultHandler; the
    // result 0 shows DefaultHandler does not set one.
    EXPECT_EQ(c->Perform(WM_USER + 2, 7), 0);
    EXPECT_EQ(c->Seen, (std::vector<std::string>{"base:ping", "default:7"}));

    // A key handler that clears the key keeps the default handling away.
    c->Seen.clear();
    c->OnKeyDown = [](TObject*, uint16_t& Key, TShiftState) { Key = 0; };
    c->Perform(WM_KEYDOWN, 'A', 0);
    // Zeroing Key in OnKeyDown leaves no "default" entry while both typed handlers still ran.
    EXPECT_EQ(c->Seen, (std::vector<std::string>{"derived:65", "base:65"}));
}

TEST_F(MessageTest, HookedWindowProcSeesEveryMessageAndCanPassItOn) {
    auto* c = rtl::Create<TBaseControl>(Form);
    c->SetParent(Form);
    // The handle must exist before SendMessage can target it.
    c->HandleNeeded();
    std::vector<UINT> hooked;
    // Kept so the hook can be removed at the end; the lambda captures the local vector by
    // reference and must not outlive the test.
    auto saved = c->WindowProc;
    c->WindowProc = [&, c](TMessage& M) {
        hooked.push_back(M.Msg);
        if (M.Msg == WM_PING && M.WParam == 1) return;  // swallowed
        // Calling WndProc directly passes the message to normal processing without going through
        // the hook again.
        c->WndProc(M);
    };
    // The swallowed message never sets Result, so the caller gets 0.
    EXPECT_EQ(SendMessage(c->Handle(), WM_PING, 1), 0);
    EXPECT_EQ(SendMessage(c->Handle(), WM_PING, 0), 10);
    EXPECT_EQ(hooked, (std::vector<UINT>{WM_PING, WM_PING}));
    EXPECT_EQ(c->Seen, (std::vector<std::string>{"base:ping"}));
    c->WindowProc = saved;
}

TEST_F(MessageTest, SendIsImmediateAndPostWaitsForTheLoopInOrder) {
    auto* c = rtl::Create<TBaseControl>(Form);
    c->SetParent(Form);
    const HWND h = c->Handle();
    PostMessage(h, WM_USER + 2, 1);
    SendMessage(h, WM_USER + 2, 2);
    PostMessage(h, WM_USER + 2, 3);
    // The send ran at once; both posted messages wait until the loop runs.
    EXPECT_EQ(c->Seen, (std::vector<std::string>{"default:2"}));
    Pump();
    // Posted messages come out in post order, after the send that overtook them.
    EXPECT_EQ(c->Seen, (std::vector<std::string>{"default:2", "default:1", "default:3"}));
}

// The program posts itself a message while the user's input waits (a control that opens an editor
// and hands it the typed character): it is handled before that input, as on the platform; a
// timer waits behind the input.
TEST_F(MessageTest, PostedMessagesComeBeforeWaitingInputAndTimersAfterIt) {
    auto* c = rtl::Create<TBaseControl>(Form);
    c->SetParent(Form);
    Form->Show();
    c->SetFocus();
    Pump();
    CharInput('a');
    CharInput('b');
    PostMessage(c->Handle(), WM_TIMER, 7);
    PostMessage(c->Handle(), WM_PING);
    std::vector<UINT> order;
    // Stops at the queue's end or at the first WM_PAINT, so paints generated by showing the form
    // stay out of the order list.
    for (TMsg m; PeekMessage(m, 0, 0, 0, PM_REMOVE) && m.message != WM_PAINT;) order.push_back(m.message);
    EXPECT_EQ(order, (std::vector<UINT>{WM_PING, WM_CHAR, WM_CHAR, WM_TIMER}));
}

TEST_F(MessageTest, PeekMessageFiltersByWindowAndRangeAndKeepsWithoutRemoval) {
    auto* a = rtl::Create<TBaseControl>(Form);
    auto* b = rtl::Create<TBaseControl>(Form);
    a->SetParent(Form);
    b->SetParent(Form);
    Pump();  // first paints
    PostMessage(a->Handle(), WM_KEYDOWN, 'A');
    PostMessage(b->Handle(), WM_LBUTTONDOWN, 0, PointToLParam(1, 1));
    PostMessage(b->Handle(), WM_LBUTTONDBLCLK, 0, PointToLParam(1, 1));
    PostMessage(a->Handle(), WM_CHAR, 'a');

    TMsg m;
    // PM_NOREMOVE returns the first match in the range but leaves it queued, so the count stays at
    // 4.
    ASSERT_TRUE(PeekMessage(m, 0, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, PM_NOREMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_LBUTTONDOWN));
    EXPECT_EQ(QueuedMessageCount(), 4);
    ASSERT_TRUE(PeekMessage(m, a->Handle(), WM_CHAR, WM_CHAR, PM_REMOVE));
    EXPECT_EQ(m.wParam, static_cast<WPARAM>('a'));
    // Window a has no mouse message; both button messages belong to b.
    EXPECT_FALSE(PeekMessage(m, a->Handle(), WM_MOUSEFIRST, WM_MOUSELAST, PM_NOREMOVE));
    ASSERT_TRUE(PeekMessage(m, b->Handle(), 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_LBUTTONDOWN));
    // With the char gone, a's key-down is the oldest message left, ahead of b's double-click,
    // which remains as the one queued message.
    ASSERT_TRUE(PeekMessage(m, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_EQ(QueuedMessageCount(), 1);
}

TEST_F(MessageTest, MessageTimeIsTheTickWhenPostedAndChangesOnlyWhenRemoved) {
    auto* c = rtl::Create<TBaseControl>(Form);
    c->SetParent(Form);
    Pump();
    Clock.SetTick(5000);
    PostMessage(c->Handle(), WM_USER + 2);
    Clock.Advance(300);
    TMsg m;
    PeekMessage(m, 0, 0, 0, PM_NOREMOVE);
    // Peeking without removal leaves the message time as it was.
    EXPECT_NE(GetMessageTime(), 5000u);
    PeekMessage(m, 0, 0, 0, PM_REMOVE);
    EXPECT_EQ(GetMessageTime(), 5000u);
}

// A queue several thousand messages long, taken from the front, from the middle by a filter and
// purged by a dying window, keeps its order and each message's post time; run twice so that the
// second burst reuses what the first one grew.
TEST_F(MessageTest, ALongQueueKeepsOrderAndTimesThroughFilteredRemovalAndPurge) {
    auto* a = rtl::Create<TBaseControl>(Form);
    auto* b = rtl::Create<TBaseControl>(Form);
    a->SetParent(Form);
    b->SetParent(Form);
    Pump();
    constexpr int N = 5000;
    for (int round = 0; round < 2; ++round) {
        auto* gone = rtl::Create<TBaseControl>(Form);
        gone->SetParent(Form);
        Pump();
        for (int i = 0; i < N; ++i) {
            // Each message's post tick is 10000 plus its index, so its time can be checked against
            // its WParam.
            Clock.SetTick(10000 + static_cast<uint64_t>(i));
            PostMessage(i % 3 == 0 ? gone->Handle() : a->Handle(), WM_USER + 2, static_cast<WPARAM>(i));
            // Posted right after a's message 2500, so it sits deep in the queue with post tick
            // 12500.
            if (i == 2500) PostMessage(b->Handle(), WM_USER + 3, 99);
        }
        // A tick far from every post time shows that GetMessageTime reports the post tick and not
        // the current one.
        Clock.SetTick(90000);
        TMsg m;
        // Taken from the middle, across block boundaries: the rest closes up behind it.
        ASSERT_TRUE(PeekMessage(m, b->Handle(), 0, 0, PM_REMOVE));
        EXPECT_EQ(m.wParam, 99u);
        EXPECT_EQ(GetMessageTime(), 12500u);
        // Freeing the window purges its queued messages, every index divisible by 3.
        gone->Free();
        int expected = 1, taken = 0;
        while (PeekMessage(m, 0, 0, 0, PM_REMOVE)) {
            if (m.message == WM_PAINT) {
                // Paints may be queued for the remaining windows; dispatching them lets the loop
                // reach the end of the queue.
                DispatchMessage(m);
                continue;
            }
            ASSERT_EQ(m.wParam, static_cast<WPARAM>(expected));
            ASSERT_EQ(GetMessageTime(), 10000u + static_cast<uint32_t>(expected));
            // Steps over multiples of 3: 1→2 (1 % 3 == 1, +1), 2→4 (+2), 4→5, 5→7, and so on.
            expected += expected % 3 == 1 ? 1 : 2;
            ++taken;
        }
        // (5000 + 2) / 3 = 1667 multiples of 3 among 0..4999 were purged, leaving 3333.
        EXPECT_EQ(taken, N - (N + 2) / 3);
        EXPECT_EQ(QueuedMessageCount(), 0);
    }
}

TEST_F(MessageTest, MessagesForADestroyedWindowAreDroppedAndItsHandleIsNeverReused) {
    auto* c = rtl::Create<TBaseControl>(Form);
    c->SetParent(Form);
    const HWND old = c->Handle();
    PostMessage(old, WM_USER + 2, 1);
    c->Free();
    EXPECT_FALSE(IsWindow(old));
    // Freeing the control also dropped the message posted to it.
    EXPECT_EQ(QueuedMessageCount(), 0);
    EXPECT_FALSE(PostMessage(old, WM_USER + 2));
    EXPECT_EQ(SendMessage(old, WM_PING), 0);
    auto* d = rtl::Create<TBaseControl>(Form);
    d->SetParent(Form);
    // A fresh control gets a new handle, so a stale handle cannot reach it.
    EXPECT_NE(d->Handle(), old);
    EXPECT_EQ(FindControl(old), nullptr);
}

TEST_F(MessageTest, TypedRecordsAreViewsOfTheGenericRecord) {
    // Keys go in the low word and the wheel delta in the high word of WParam; the position is
    // packed into LParam.
    TMessage m(WM_MOUSEWHEEL, MakeWParam(MK_SHIFT, -240), PointToLParam(-5, 300));
    TWMMouseWheel w(m);
    EXPECT_EQ(w.WheelDelta, -240);
    EXPECT_EQ(w.Keys, MK_SHIFT);
    EXPECT_EQ(w.Pos(), Point(-5, 300));
    w.Result = 1;
    // The typed record writes through to the generic one rather than holding a copy.
    EXPECT_EQ(m.Result, 1);

    TMessage k(WM_KEYDOWN, VK_RETURN, 0x1C0001);
    TWMKey key(k);
    // Clearing CharCode clears WParam, while KeyData still reads LParam unchanged.
    key.CharCode = 0;
    EXPECT_EQ(k.WParam, 0u);
    EXPECT_EQ(key.KeyData, 0x1C0001);
}

TEST_F(MessageTest, WindowTimersPostOneTimerMessageWhateverTheDelay) {
    struct TTimed : TCustomControl {
        using TCustomControl::TCustomControl;
        std::vector<WPARAM> Ids;
        // Records each timer id delivered, in order, so the test can count firings.
        void WMTimer(TWMTimer& M) override { Ids.push_back(M.TimerID); }
    };
    auto* c = rtl::Create<TTimed>(Form);
    c->SetParent(Form);
    SetTimer(c->Handle(), 1, 60);
    SetTimer(c->Handle(), 2, 500);
    // One tick short of timer 1's 60-unit interval, so nothing is due yet.
    Clock.Advance(59);
    Pump();
    EXPECT_TRUE(c->Ids.empty());
    Clock.Advance(1);
    Pump();
    EXPECT_EQ(c->Ids, (std::vector<WPARAM>{1}));
    c->Ids.clear();
    // Several elapsed intervals without a loop give one WM_TIMER.
    for (int i = 0; i < 5; ++i) {
        Clock.Advance(100);
        rtl::ProcessTimers();
    }
    Pump();
    // By now 560 units have passed: timer 1 is overdue several times and timer 2 (500) once, yet
    // each gives one message, in id order.
    EXPECT_EQ(c->Ids, (std::vector<WPARAM>{1, 2}));
    c->Ids.clear();
    KillTimer(c->Handle(), 1);
    Clock.Advance(600);
    Pump();
    // After KillTimer only timer 2 still fires over 600 units.
    EXPECT_EQ(c->Ids, (std::vector<WPARAM>{2}));
    // A destroyed window's timers stop.
    const HWND h = c->Handle();
    c->DestroyHandle();
    // Timers are keyed by the handle and the timer id; destroying the handle removes them.
    EXPECT_FALSE(rtl::TimerService().TimerExists(reinterpret_cast<const void*>(h), 2));
}

}  // namespace
}  // namespace uitest
