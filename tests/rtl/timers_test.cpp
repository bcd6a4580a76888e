/*
 * Checks the timer service against a manual clock that each test moves forward by hand, so every
 * due time is exact. A timer is keyed by an owner address and an identifier. ProcessTimers fires
 * each enabled timer whose interval has passed, at most once per call, and returns how many fired.
 * The tests cover firing and rescheduling, disabling, killing and restarting, callbacks that
 * change timers or throw, and the process-wide functions that read the installed clock.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/rtl/Clock.h"
#include "framework/rtl/Exceptions.h"
#include "framework/rtl/Timers.h"

using namespace rtl;

namespace {

class TimerTest : public ::testing::Test {
protected:
    // Installed for each test's lifetime, so Advance alone decides when timers fall due, for the
    // fixture's service and the process-wide one alike.
    TScopedManualClock clock{46000.0, 5000};
    TTimerService timers;
    int owner = 0;  // any address serves as an owner
    std::vector<std::string> fired;
    // Each callback records its name, so tests can compare which timers ran and in what order.
    TTimerCallback Log(std::string name) {
        return [this, name] { fired.push_back(name); };
    }
};

}  // namespace

TEST_F(TimerTest, FiresOncePerProcessingAfterItsInterval) {
    timers.SetTimer(&owner, 1, 100, Log("a"));
    clock.Advance(99);
    EXPECT_EQ(timers.ProcessTimers(), 0);
    // The timer is due at 100 and 99 have passed, so 1 is left.
    EXPECT_EQ(timers.TimeToNextTimer(), std::optional<uint64_t>(1));
    clock.Advance(1);
    EXPECT_EQ(timers.ProcessTimers(), 1);
    EXPECT_EQ(timers.ProcessTimers(), 0);  // not again at the same moment
    // Many intervals passed: still one event, and the next interval counts from now.
    clock.Advance(1000);
    EXPECT_EQ(timers.ProcessTimers(), 1);
    // It fired at 1100, so it is next due at 1200: nothing fires at 1150 and one fires at 1200.
    clock.Advance(50);
    EXPECT_EQ(timers.ProcessTimers(), 0);
    clock.Advance(50);
    EXPECT_EQ(timers.ProcessTimers(), 1);
    EXPECT_EQ(fired, (std::vector<std::string>{"a", "a", "a"}));
}

TEST_F(TimerTest, DisabledAndKilledTimersAreSilent) {
    timers.SetTimer(&owner, 1, 100, Log("disabled"));
    timers.SetTimer(&owner, 2, 100, Log("killed"));
    timers.SetTimer(&owner, 3, 100, Log("kept"));
    EXPECT_TRUE(timers.EnableTimer(&owner, 1, false));
    EXPECT_TRUE(timers.KillTimer(&owner, 2));
    EXPECT_FALSE(timers.KillTimer(&owner, 2));
    clock.Advance(500);
    timers.ProcessTimers();
    EXPECT_EQ(fired, (std::vector<std::string>{"kept"}));
    EXPECT_TRUE(timers.TimerExists(&owner, 1));
    EXPECT_FALSE(timers.TimerEnabled(&owner, 1));

    // Enabling restarts the whole interval from that moment.
    timers.EnableTimer(&owner, 1, true);
    // Timer 1 was enabled at 500, so it is due at 600. Killing timer 3 first leaves only
    // "disabled" to fire after "kept".
    clock.Advance(99);
    timers.KillTimer(&owner, 3);
    timers.ProcessTimers();
    EXPECT_EQ(fired.size(), 1u);
    clock.Advance(1);
    timers.ProcessTimers();
    EXPECT_EQ(fired.back(), "disabled");

    // Only timer 1 is left, so one timer is killed.
    EXPECT_EQ(timers.KillTimers(&owner), 1);
    EXPECT_EQ(timers.TimerCount(), 0);
    EXPECT_EQ(timers.TimeToNextTimer(), std::nullopt);
    EXPECT_FALSE(timers.EnableTimer(&owner, 1, true));
}

TEST_F(TimerTest, RestartingPostponesAndIdentifiersAreKeyedByOwner) {
    int other = 0;
    timers.SetTimer(&owner, 1, 100, Log("mine"));
    timers.SetTimer(&other, 1, 100, Log("other"));
    clock.Advance(60);
    // Setting an existing timer again restarts it, as a master change restarts a refresh delay.
    timers.SetTimer(&owner, 1, 100, Log("mine again"));
    // "mine" restarted at 60 and is due at 160; "other" was due at 100 and fires at 120.
    clock.Advance(60);
    timers.ProcessTimers();
    EXPECT_EQ(fired, (std::vector<std::string>{"other"}));
    clock.Advance(40);
    timers.ProcessTimers();
    EXPECT_EQ(fired.back(), "mine again");

    // Passing a null owner with identifier 0 gets a fresh identifier from the service, and each
    // call gets a different one.
    uintptr_t a = timers.SetTimer(nullptr, 0, 0, Log("anon"));
    uintptr_t b = timers.SetTimer(nullptr, 0, 5, Log("anon"));
    EXPECT_NE(a, b);
    clock.Advance(TTimerService::MinimumInterval - 1);
    EXPECT_EQ(timers.ProcessTimers(), 0);  // a zero interval is raised to the minimum
}

TEST_F(TimerTest, CallbacksMayChangeTimersAndTheirErrorsAreHandled) {
    std::vector<std::string> handled;
    auto previous = SetApplicationExceptionHandler([&](const Exception& e) { handled.push_back(e.Message()); });
    timers.SetTimer(&owner, 1, 100, [&] {
        fired.push_back("one-shot");
        timers.KillTimer(&owner, 1);
        timers.KillTimer(&owner, 2);  // due in this same round: must not fire
    });
    timers.SetTimer(&owner, 2, 100, Log("two"));
    // A throw goes to the application handler instead of out of ProcessTimers; a thrown value that
    // is not an exception arrives as "Unknown error".
    timers.SetTimer(&owner, 3, 100, [] { throw EConvertError("bad value"); });
    timers.SetTimer(&owner, 5, 100, [] { throw 42; });  // not an exception class at all
    timers.SetTimer(&owner, 4, 100, Log("four"));
    clock.Advance(100);
    timers.ProcessTimers();
    // Puts back the handler that was installed before this test.
    SetApplicationExceptionHandler(previous);
    EXPECT_EQ(fired, (std::vector<std::string>{"one-shot", "four"}));
    EXPECT_EQ(handled, (std::vector<std::string>{"bad value", "Unknown error"}));
    // Timers 3, 4 and 5 remain: a timer whose callback throws is not removed.
    EXPECT_EQ(timers.TimerCount(), 3);
}

TEST_F(TimerTest, ProcessWideServiceReadsTheInstalledClock) {
    int fires = 0;
    // The returned identifier is what KillTimer needs later.
    uintptr_t id = SetTimer(nullptr, 0, 250, [&] { ++fires; });
    clock.Advance(249);
    ProcessTimers();
    EXPECT_EQ(fires, 0);
    clock.Advance(1);
    ProcessTimers();
    EXPECT_EQ(fires, 1);
    EXPECT_TRUE(KillTimer(nullptr, id));
}
