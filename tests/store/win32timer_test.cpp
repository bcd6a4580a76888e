/*
 * Tests the window-message timer component against the fixture's manual clock. Advance moves time
 * forward and lets due timers fire. Counter gives a handler that counts into Fired and records
 * LastSender. The tests check the defaults and how interval, Enabled and the handler decide
 * whether the timer runs. They also cover restarts on re-enable, how a handler's exception reaches
 * the application handler, and the Timer override. The last tests tie window-class registration
 * and timer-service entries to the component's lifetime.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "framework/rtl/Exceptions.h"
#include "tests/store/win32timer_fixture.h"

using namespace store;

namespace {

struct TimerFixture : storetest::TWin32TimerFixture {};

}  // namespace

TEST_F(TimerFixture, DefaultsAndFiringOncePerInterval) {
    EXPECT_EQ(Timer->Interval(), 1000u);
    EXPECT_TRUE(Timer->Enabled());
    EXPECT_FALSE(Timer->TimerRunning());  // no OnTimer yet

    Timer->SetOnTimer(Counter());  // assigning the handler starts it
    EXPECT_TRUE(Timer->TimerRunning());
    // 999 ms is one short of the default 1000 ms interval, so nothing fires until the next 1 ms.
    Advance(999);
    EXPECT_EQ(Fired, 0);
    Advance(1);
    EXPECT_EQ(Fired, 1);
    EXPECT_EQ(LastSender, Timer.get());
    // The next period counts from the firing, so another 1000 ms gives exactly the second call.
    Advance(1000);
    EXPECT_EQ(Fired, 2);
}

// With interval 0, neither assigning the handler nor toggling Enabled starts the timer.
TEST_F(TimerFixture, ZeroIntervalOrDisabledNeverStarts) {
    Timer->SetInterval(0);
    Timer->SetOnTimer(Counter());
    EXPECT_FALSE(Timer->TimerRunning());
    Timer->SetEnabled(false);
    Timer->SetEnabled(true);
    Advance(5000);
    EXPECT_EQ(Fired, 0);

    // Time spent disabled does not count: after enabling, a full 200 ms must pass before the first
    // call.
    Timer->SetInterval(200);
    Timer->SetEnabled(false);
    EXPECT_FALSE(Timer->TimerRunning());
    Advance(5000);
    EXPECT_EQ(Fired, 0);
    Timer->SetEnabled(true);
    Advance(200);
    EXPECT_EQ(Fired, 1);
}

// Each disable/enable starts the count again. Restarts at 100, 200 and 300 ms with a 300 ms
// interval put the firing at 600 ms, not 300.
TEST_F(TimerFixture, DisablingAndEnablingPostponesByAWholeInterval) {
    Timer->SetInterval(300);
    Timer->SetOnTimer(Counter());
    // Three restarts 100 ms apart, as a detail dataset does on master scrolls.
    for (int i = 0; i < 3; ++i) {
        Advance(100);
        Timer->SetEnabled(false);
        Timer->SetEnabled(true);
    }
    Advance(299);
    EXPECT_EQ(Fired, 0);
    Advance(1);
    EXPECT_EQ(Fired, 1);
}

TEST_F(TimerFixture, ExceptionFromHandlerReachesApplicationHandler) {
    struct TOddThrow {};  // neither an rtl nor a standard exception
    struct TCase {
        const char* Name;
        std::function<void()> Raise;
        rtl::AnsiString Shown;
    };
    // Each kind of thrown value becomes a message for the application handler: the rtl message,
    // the standard what() text, or "Unknown error" for anything else.
    const TCase cases[] = {
        {"rtl", [] { throw rtl::Exception("boom"); }, "boom"},
        {"std", [] { throw std::runtime_error("bad state"); }, "bad state"},
        {"other", [] { throw TOddThrow{}; }, "Unknown error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<rtl::AnsiString> shown;
        // The previous handler is restored below, so later tests see it again.
        auto previous =
            rtl::SetApplicationExceptionHandler([&](const rtl::Exception& e) { shown.push_back(e.Message()); });
        // The loop reuses the fixture's timer, so the count starts again for each case.
        Fired = 0;
        Timer->SetInterval(50);
        Timer->SetOnTimer([this, &c](rtl::TObject*) {
            ++Fired;
            c.Raise();
        });
        // The exception never leaves the firing. Two periods plus the direct WM_TIMER below make
        // three calls and three shown messages.
        EXPECT_NO_THROW(Advance(50));
        EXPECT_NO_THROW(Advance(50));
        EXPECT_EQ(TWin32Timer::WindowProc(Timer->Handle(), WM_TIMER, Win32TimerId, 0), 1);
        rtl::SetApplicationExceptionHandler(previous);
        EXPECT_EQ(Fired, 3);
        EXPECT_EQ(shown, (std::vector<rtl::AnsiString>(3, c.Shown)));
        Timer->SetOnTimer(nullptr);
    }
}

// WindowProc returns 1 and calls the handler for the timer's WM_TIMER. A paint message returns 0
// and leaves Fired alone.
TEST_F(TimerFixture, WindowProcRoutesOnlyTimerMessages) {
    Timer->SetOnTimer(Counter());
    EXPECT_EQ(TWin32Timer::WindowProc(Timer->Handle(), WM_TIMER, Win32TimerId, 0), 1);
    EXPECT_EQ(TWin32Timer::WindowProc(Timer->Handle(), 0x000F /* paint */, 0, 0), 0);
    EXPECT_EQ(Fired, 1);
}

TEST(Win32TimerOverride, DescendantTimerReceivesEachFiring) {
    struct TCountingTimer : TWin32Timer {
        using TWin32Timer::TWin32Timer;
        int Ticks = 0;
        void Timer() override { ++Ticks; }  // the handler is not called: this override replaces it
    };
    // Without the fixture, the test moves its own scoped clock and then runs ProcessTimers to
    // deliver what is due.
    rtl::TScopedManualClock clock;
    rtl::TOwnedPtr<TCountingTimer> timer{rtl::Create<TCountingTimer>(nullptr)};
    int handled = 0;
    timer->SetInterval(100);
    // Assigning the handler still starts the timer, even though the override takes every firing.
    timer->SetOnTimer([&](rtl::TObject*) { ++handled; });
    clock.Advance(100);
    rtl::ProcessTimers();
    clock.Advance(100);
    rtl::ProcessTimers();
    EXPECT_EQ(timer->Ticks, 2);
    EXPECT_EQ(handled, 0);
}

TEST_F(TimerFixture, SecondComponentReusesWindowClassAndDestructionStopsTimer) {
    // The fixture's timer has already registered the class. The second component must reuse it and
    // leave the count unchanged.
    int registrations = TWin32Timer::WindowClassRegistrations();
    EXPECT_GE(registrations, 1);
    // The baseline already includes the fixture's entries, so only the difference is checked.
    int timers = rtl::TimerService().TimerCount();
    {
        rtl::TOwnedPtr<TWin32Timer> second{rtl::Create<TWin32Timer>(nullptr)};
        EXPECT_EQ(TWin32Timer::WindowClassRegistrations(), registrations);
        second->SetInterval(100);
        second->SetOnTimer(Counter());
        EXPECT_EQ(rtl::TimerService().TimerCount(), timers + 1);
    }
    // Leaving the scope frees the second timer and removes its entry. The fixture's timer has no
    // handler, so Fired stays 0.
    EXPECT_EQ(rtl::TimerService().TimerCount(), timers);
    Advance(1000);
    EXPECT_EQ(Fired, 0);
}

TEST(Win32TimerOwnership, OwnerFreesTimer) {
    rtl::TScopedManualClock clock;
    rtl::TOwnedPtr<rtl::TComponent> owner{rtl::Create<rtl::TComponent>(nullptr)};
    int timers = rtl::TimerService().TimerCount();
    // The timer is created with an owner, so resetting the owner frees it and its timer-service
    // entry.
    auto* timer = rtl::Create<TWin32Timer>(owner.get());
    timer->SetOnTimer([](rtl::TObject*) {});
    EXPECT_EQ(owner->ComponentCount(), 1);
    EXPECT_EQ(rtl::TimerService().TimerCount(), timers + 1);
    owner.reset();
    EXPECT_EQ(rtl::TimerService().TimerCount(), timers);
}
