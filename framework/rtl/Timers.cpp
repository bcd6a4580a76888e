/*
 * Keeps the process's timers in one vector that is searched linearly by owner and identifier.
 * SetTimer, KillTimer and EnableTimer edit entries, ProcessTimers fires the due ones, and
 * TimeToNextTimer tells the message loop how long it may wait. Each start or re-enable stamps a
 * fresh serial from FNextSerial. ProcessTimers records owner, identifier and serial of every due
 * timer before firing any, so a timer that a callback kills or restarts is skipped rather than
 * fired with stale state. Nothing here locks, so every call must come from the one thread that
 * runs ProcessTimers.
 */
#include "framework/rtl/Timers.h"

#include <algorithm>

#include "framework/rtl/Clock.h"
#include "framework/rtl/Exceptions.h"

namespace rtl {

// The returned pointer points into FTimers, so a later push_back or erase may invalidate it.
TTimerService::TTimer* TTimerService::Find(const void* Owner, uintptr_t Id) {
    for (auto& t : FTimers)
        if (t.Owner == Owner && t.Id == Id) return &t;
    return nullptr;
}

const TTimerService::TTimer* TTimerService::Find(const void* Owner, uintptr_t Id) const {
    for (auto& t : FTimers)
        if (t.Owner == Owner && t.Id == Id) return &t;
    return nullptr;
}

uintptr_t TTimerService::SetTimer(const void* Owner, uintptr_t Id, uint32_t IntervalMs, TTimerCallback Callback) {
    // The counter skips 0 after wrapping and skips identifiers still held by other null-owner
    // timers, so the identifier returned is never 0 (which means failure) and never clashes with
    // them.
    if (!Owner && Id == 0) {
        do Id = FNextAnonymousId++;
        while (Id == 0 || Find(nullptr, Id));
    }
    // A request for 3 ms becomes 10; the first firing falls one interval after this call.
    uint32_t interval = std::max(IntervalMs, MinimumInterval);
    uint64_t due = GetTickCount64() + interval;
    // Restarting in place gives a new serial, so a running ProcessTimers that already listed this
    // timer as due skips it. It also keeps restarts free of the limit check.
    if (TTimer* t = Find(Owner, Id)) {
        t->Interval = interval;
        t->Due = due;
        t->Enabled = true;
        t->Serial = FNextSerial++;
        t->Callback = std::move(Callback);
    } else {
        // With FMaxTimers at 0 or below, every new timer is refused.
        if (TimerCount() >= FMaxTimers) return 0;
        FTimers.push_back(TTimer{Owner, Id, interval, due, true, FNextSerial++, std::move(Callback)});
    }
    return Id;
}

bool TTimerService::KillTimer(const void* Owner, uintptr_t Id) {
    auto it =
        std::find_if(FTimers.begin(), FTimers.end(), [&](const TTimer& t) { return t.Owner == Owner && t.Id == Id; });
    if (it == FTimers.end()) return false;
    FTimers.erase(it);
    return true;
}

int TTimerService::KillTimers(const void* Owner) {
    auto n = std::erase_if(FTimers, [&](const TTimer& t) { return t.Owner == Owner; });
    return static_cast<int>(n);
}

bool TTimerService::EnableTimer(const void* Owner, uintptr_t Id, bool Enabled) {
    TTimer* t = Find(Owner, Id);
    if (!t) return false;
    // Enabling a timer that is already enabled leaves its due time alone; only the switch from
    // disabled restarts the interval.
    if (Enabled && !t->Enabled) {
        t->Due = GetTickCount64() + t->Interval;
        t->Serial = FNextSerial++;
    }
    t->Enabled = Enabled;
    return true;
}

bool TTimerService::TimerExists(const void* Owner, uintptr_t Id) const { return Find(Owner, Id) != nullptr; }

bool TTimerService::TimerEnabled(const void* Owner, uintptr_t Id) const {
    const TTimer* t = Find(Owner, Id);
    return t && t->Enabled;
}

int TTimerService::ProcessTimers() {
    const uint64_t now = GetTickCount64();
    // Callbacks may start, kill or restart timers, so work from a list of what is due now and look
    // each one up again before firing it.
    struct TDue {
        const void* Owner;
        uintptr_t Id;
        uint64_t Serial;
    };
    std::vector<TDue> due;
    for (const auto& t : FTimers)
        if (t.Enabled && t.Due <= now) due.push_back({t.Owner, t.Id, t.Serial});
    int fired = 0;
    for (const auto& d : due) {
        TTimer* t = Find(d.Owner, d.Id);
        // The timer is gone, disabled, or restarted since the list was taken.
        if (!t || !t->Enabled || t->Serial != d.Serial) continue;
        // A timer late by several intervals fires once, and its next due time counts from now, not
        // from the missed time.
        t->Due = now + t->Interval;
        // A copy: the callback may kill its own timer.
        TTimerCallback callback = t->Callback;
        // A timer without a callback still counts as fired.
        ++fired;
        if (!callback) continue;
        try {
            callback();
        } catch (...) {
            HandleException();
        }
    }
    return fired;
}

std::optional<uint64_t> TTimerService::TimeToNextTimer() const {
    std::optional<uint64_t> next;
    for (const auto& t : FTimers)
        if (t.Enabled && (!next || t.Due < *next)) next = t.Due;
    if (!next) return std::nullopt;
    uint64_t now = GetTickCount64();
    // A due time already passed yields 0 instead of wrapping in the unsigned subtraction.
    return *next <= now ? 0 : *next - now;
}

TTimerService& TimerService() {
    static TTimerService service;
    return service;
}

}  // namespace rtl
