#include <gtest/gtest.h>

#include "framework/rtl/Exceptions.h"
#include "framework/rtl/Timers.h"
#include "tests/store/win32timer_fixture.h"

using namespace store;

namespace {

struct Win32TimerRestartTest : storetest::TWin32TimerFixture {};

// Restores the process's timer limit.
struct TScopedTimerLimit {
    int Saved = rtl::TimerService().MaxTimers();
    explicit TScopedTimerLimit(int limit) { rtl::TimerService().SetMaxTimers(limit); }
    ~TScopedTimerLimit() { rtl::TimerService().SetMaxTimers(Saved); }
};

}  // namespace

TEST_F(Win32TimerRestartTest, ChangingIntervalOrHandlerCountsTheIntervalAgain) {
    Timer->SetOnTimer(Counter());
    Advance(600);
    Timer->SetInterval(500);  // due 500 ms from now, not at the old 1000
    Advance(499);
    EXPECT_EQ(Fired, 0);
    Advance(1);
    EXPECT_EQ(Fired, 1);

    Advance(400);
    Timer->SetOnTimer(Counter());  // a new handler restarts the interval as well
    Advance(499);
    EXPECT_EQ(Fired, 1);
    Advance(1);
    EXPECT_EQ(Fired, 2);

    // Writing the same interval changes nothing.
    Advance(300);
    Timer->SetInterval(500);
    Advance(200);
    EXPECT_EQ(Fired, 3);

    // Taking the handler away stops the timer.
    Timer->SetOnTimer(nullptr);
    EXPECT_FALSE(Timer->TimerRunning());
    Advance(5000);
    EXPECT_EQ(Fired, 3);
}

TEST_F(Win32TimerRestartTest, RefusedTimerRaisesAndStaysStopped) {
    Timer->SetInterval(100);
    TScopedTimerLimit limit(rtl::TimerService().TimerCount());
    try {
        Timer->SetOnTimer(Counter());
        FAIL() << "expected EOutOfResources";
    } catch (const rtl::EOutOfResources& e) {
        EXPECT_EQ(e.Message(), "Not enough timers available");
    }
    EXPECT_TRUE(static_cast<bool>(Timer->OnTimer()));  // the handler was stored before the refusal
    EXPECT_FALSE(Timer->TimerRunning());
    Advance(1000);
    EXPECT_EQ(Fired, 0);

    // Once a timer is free again, the next change starts it.
    rtl::TimerService().SetMaxTimers(limit.Saved);
    Timer->SetEnabled(false);
    Timer->SetEnabled(true);
    Advance(100);
    EXPECT_EQ(Fired, 1);
}

TEST_F(Win32TimerRestartTest, RunningTimerRestartsAtTheLimit) {
    Timer->SetInterval(100);
    Timer->SetOnTimer(Counter());
    // Its own place is given back by the kill before the restart, so a full service accepts it.
    TScopedTimerLimit limit(rtl::TimerService().TimerCount());
    EXPECT_NO_THROW(Timer->SetInterval(200));
    Advance(200);
    EXPECT_EQ(Fired, 1);
}

TEST_F(Win32TimerRestartTest, HandlerMayFreeOrRestartItsOwnTimer) {
    Timer->SetInterval(100);
    Timer->SetOnTimer([this](rtl::TObject*) {
        ++Fired;
        Timer->SetEnabled(false);  // stop, as a detail dataset does once it has refreshed
    });
    Advance(100);
    Advance(1000);
    EXPECT_EQ(Fired, 1);
    EXPECT_FALSE(Timer->TimerRunning());

    const int timers = rtl::TimerService().TimerCount();
    auto* own = rtl::Create<TWin32Timer>(nullptr);
    own->SetInterval(100);
    own->SetOnTimer([&](rtl::TObject* Sender) {
        ++Fired;
        static_cast<TWin32Timer*>(Sender)->Free();
    });
    Advance(100);
    EXPECT_EQ(Fired, 2);
    EXPECT_EQ(rtl::TimerService().TimerCount(), timers);
}
