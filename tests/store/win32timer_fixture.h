// A store timer on the manual clock, with a handler that counts its firings.
#pragma once

#include <cstdint>

#include <gtest/gtest.h>

#include "data/store/Win32Timer.h"
#include "framework/rtl/Clock.h"
#include "framework/rtl/Timers.h"

namespace storetest {

struct TWin32TimerFixture : ::testing::Test {
    rtl::TScopedManualClock Clock;
    rtl::TOwnedPtr<store::TWin32Timer> Timer{rtl::Create<store::TWin32Timer>(nullptr)};
    int Fired = 0;
    rtl::TObject* LastSender = nullptr;

    rtl::TNotifyEvent Counter() {
        return [this](rtl::TObject* Sender) {
            ++Fired;
            LastSender = Sender;
        };
    }
    // Moves the clock on and fires what fell due.
    void Advance(uint64_t ms) {
        Clock.Advance(ms);
        rtl::ProcessTimers();
    }
};

}  // namespace storetest
