/*
 * Keeps one connection pool per distinct set of connection parameters and hands out connections
 * from it. The manager looks for a pool whose copied parameters Equal the request's, creates one
 * through the virtual CreateConnectionPool when none matches, and keeps it in FPools under
 * FPoolsLock. The local pool maps each handed-out connection to its creation tick, keeps returned
 * ones in an idle list, and counts places in FReserved while it validates or connects with the
 * lock released. PutConnection either parks a connection as idle or drops it, and wakes one
 * waiter. An optional validation thread runs a supplied callback each time SetValidationEvent
 * signals it, and it is stopped before the manager is torn down.
 */
#include "data/access/CRConnectionPool.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "framework/rtl/Clock.h"
#include "framework/rtl/SysUtils.h"
#include "framework/rtl/Text.h"

namespace daccess {

// ---------------------------------------------------------------------------------------------
// TCRConnectionParameters

TCRConnectionParameters::TCRConnectionParameters() : FHttpOptions(rtl::Create<THttpOptions>()) {}

TCRConnectionParameters::~TCRConnectionParameters() = default;

// A destination of another class is left to the base AssignTo. Otherwise every field is copied,
// and the HTTP options are assigned into the destination's own object rather than shared.
void TCRConnectionParameters::AssignTo(rtl::TPersistent* Dest) {
    auto* dest = dynamic_cast<TCRConnectionParameters*>(Dest);
    if (!dest) {
        rtl::TPersistent::AssignTo(Dest);
        return;
    }
    dest->MinPoolSize = MinPoolSize;
    dest->MaxPoolSize = MaxPoolSize;
    dest->Username = Username;
    dest->Server = Server;
    dest->Password = Password;
    dest->ConnectionLifeTime = ConnectionLifeTime;
    dest->Validate = Validate;
    dest->IOHandler = IOHandler;
    dest->OnError = OnError;
    dest->FHttpOptions->Assign(FHttpOptions.get());
}

// Entries end with a carriage return, so Username "u" and Server "s" give
// "Username=u\rServer=s\r".
AnsiString TCRConnectionParameters::UserServerText() const {
    return rtl::Format("Username=%s\rServer=%s\r", {Username, Server});
}

// With MinPoolSize 0, MaxPoolSize 10, ConnectionLifeTime 60 and Validate off, this gives
// "MinPoolSize=0\rMaxPoolSize=10\rConnectionLifeTime=60\rValidate=False\r".
AnsiString TCRConnectionParameters::PoolSettingsText() const {
    return rtl::Format("MinPoolSize=%d\rMaxPoolSize=%d\rConnectionLifeTime=%d\rValidate=",
                       {MinPoolSize, MaxPoolSize, ConnectionLifeTime}) +
           (Validate ? "True" : "False") + "\r";
}

// The password, IOHandler, OnError and HTTP options are not part of this text.
AnsiString TCRConnectionParameters::AsText() const { return UserServerText() + PoolSettingsText(); }

// This is the key comparison GetConnection uses to pick a pool. Username and Server match without
// regard to case, while Password matches exactly. A null Other never matches.
bool TCRConnectionParameters::Equals(const TCRConnectionParameters* Other) const {
    if (!Other) return false;
    return MinPoolSize == Other->MinPoolSize && MaxPoolSize == Other->MaxPoolSize &&
           ConnectionLifeTime == Other->ConnectionLifeTime && rtl::AnsiSameText(Username, Other->Username) &&
           rtl::AnsiSameText(Server, Other->Server) && Password == Other->Password && Validate == Other->Validate &&
           IOHandler == Other->IOHandler && FHttpOptions->Equals(*Other->FHttpOptions);
}

// Every property id goes to PropertyIdFault, so this class sets no property by id.
bool TCRConnectionParameters::SetProp(int Prop, const Variant& /*Value*/) {
    PropertyIdFault(Prop, CRConnectionPoolUnit);
}

// ---------------------------------------------------------------------------------------------
// TCRConnectionPool

namespace {

// A copy of the same class, so that a provider's own key values stay part of the pool's key.
TCRConnectionParameters* CopyParameters(TCRConnectionParameters* Source) {
    // A null source gives default parameters. Otherwise a new instance of the source's own class
    // is filled by Assign, falling back to the base class when that instance is not a
    // TCRConnectionParameters.
    if (!Source) return rtl::Create<TCRConnectionParameters>();
    auto* copy = dynamic_cast<TCRConnectionParameters*>(Source->ClassType()->NewInstance());
    if (!copy) copy = rtl::Create<TCRConnectionParameters>();
    copy->Assign(Source);
    return copy;
}

}  // namespace

// The pool keeps its own copy, so later changes to the caller's object do not change the pool's
// key.
TCRConnectionPool::TCRConnectionPool(TCRConnectionPoolManager* Manager, TCRConnectionParameters* ConnectionParameters)
    : FManager(Manager), FConnectionParameters(CopyParameters(ConnectionParameters)) {}

TCRConnectionPool::~TCRConnectionPool() = default;

// ---------------------------------------------------------------------------------------------
// TCRConnectionPoolManager

TCRConnection* TCRConnectionPoolManagerClass::GetPooledConnection(TCRConnectionParameters* /*ConnectionParameters*/,
                                                                  const rtl::ClassRef* /*SQLMonitorClass*/) const {
    rtl::AssertFail(SMustBeOverriden, CRConnectionPoolUnit, __LINE__);
}

struct TCRConnectionPoolManager::TValidationThread {
    std::mutex Lock;
    std::condition_variable Event;
    bool Signalled = false;
    bool Terminated = false;
    std::thread Thread;
};

TCRConnectionPoolManager::TCRConnectionPoolManager() = default;

// The thread is stopped before the pools are freed, so a validation pass cannot run on freed
// pools.
TCRConnectionPoolManager::~TCRConnectionPoolManager() {
    StopValidationThread();
    std::lock_guard<rtl::TLock> guard(FPoolsLock);
    FPools.clear();
}

// The thread may call into a derived manager, so it ends while the object is still whole.
void TCRConnectionPoolManager::BeforeDestruction() {
    StopValidationThread();
    rtl::TObject::BeforeDestruction();
}

// A second call does nothing while a thread exists. The thread keeps a raw pointer to the state,
// which FValidationThread owns until StopValidationThread has joined the thread.
void TCRConnectionPoolManager::StartValidationThread(std::function<void()> Validate) {
    if (FValidationThread) return;
    auto state = std::make_unique<TValidationThread>();
    TValidationThread* s = state.get();
    s->Thread = std::thread([s, Validate = std::move(Validate)] {
        std::unique_lock<std::mutex> lock(s->Lock);
        for (;;) {
            // The predicate covers both spurious wakeups and a signal that was set before the wait
            // began.
            s->Event.wait(lock, [s] { return s->Signalled || s->Terminated; });
            if (s->Terminated) return;
            s->Signalled = false;
            // The lock is released during a pass, so SetValidationEvent does not block. Signals
            // that arrive during a pass collapse into one more pass.
            lock.unlock();
            try {
                Validate();
            } catch (const rtl::Exception&) {
                // A failed pass leaves the pools as they were; the next one tries again.
            }
            lock.lock();
        }
    });
    FValidationThread = std::move(state);
}

void TCRConnectionPoolManager::SetValidationEvent() {
    if (!FValidationThread) return;
    {
        std::lock_guard<std::mutex> guard(FValidationThread->Lock);
        FValidationThread->Signalled = true;
    }
    FValidationThread->Event.notify_one();
}

// The thread is joined before the state is reset, because the thread still reads Lock and the
// flags.
void TCRConnectionPoolManager::StopValidationThread() {
    if (!FValidationThread) return;
    {
        std::lock_guard<std::mutex> guard(FValidationThread->Lock);
        FValidationThread->Terminated = true;
    }
    FValidationThread->Event.notify_one();
    FValidationThread->Thread.join();
    FValidationThread.reset();
}

TCRConnection* TCRConnectionPoolManager::GetPooledConnection(TCRConnectionParameters* /*ConnectionParameters*/,
                                                             const rtl::ClassRef* /*SQLMonitorClass*/) {
    rtl::AssertFail(SMustBeOverriden, CRConnectionPoolUnit, __LINE__);
}

// One pool per distinct set of parameters, made on first use; the connection comes from that pool.
// Requests are served one at a time so that two first requests do not make two pools.
TCRConnection* TCRConnectionPoolManager::GetConnection(TCRConnectionParameters* ConnectionParameters) {
    // FGetConnectionLock serialises requests, while FPoolsLock only guards the list, so PoolCount
    // and Pools still answer during a request.
    std::lock_guard<rtl::TLock> guard(FGetConnectionLock);
    TCRConnectionPool* pool = nullptr;
    {
        std::lock_guard<rtl::TLock> listGuard(FPoolsLock);
        for (const auto& p : FPools)
            if (p->ConnectionParameters()->Equals(ConnectionParameters)) {
                pool = p.get();
                break;
            }
    }
    if (!pool) {
        // The pool is created outside FPoolsLock and added to the list afterwards.
        pool = CreateConnectionPool(ConnectionParameters);
        std::lock_guard<rtl::TLock> listGuard(FPoolsLock);
        FPools.emplace_back(pool);
    }
    return pool->GetConnection();
}

int TCRConnectionPoolManager::PoolCount() const {
    std::lock_guard<rtl::TLock> guard(FPoolsLock);
    return static_cast<int>(FPools.size());
}

// Out-of-range indexes raise EListError. The pointer returned stays owned by FPools.
TCRConnectionPool* TCRConnectionPoolManager::Pools(int Index) const {
    std::lock_guard<rtl::TLock> guard(FPoolsLock);
    if (Index < 0 || Index >= static_cast<int>(FPools.size()))
        throw rtl::EListError(rtl::Format(SListIndexOutOfBounds, {Index}));
    return FPools[static_cast<size_t>(Index)].get();
}

// ---------------------------------------------------------------------------------------------
// TCRLocalConnectionPool

struct TCRLocalConnectionPool::TSync {
    std::mutex Lock;
    std::condition_variable Returned;
};

TCRLocalConnectionPool::TCRLocalConnectionPool(TCRConnectionPoolManager* Manager,
                                               TCRConnectionParameters* ConnectionParameters)
    : TCRConnectionPool(Manager, ConnectionParameters), FSync(std::make_unique<TSync>()) {}

// Idle connections are freed with FIdle, while handed-out ones only lose their pool pointer.
TCRLocalConnectionPool::~TCRLocalConnectionPool() {
    // Connections still handed out forget this pool; they are closed by their holders.
    std::lock_guard<std::mutex> guard(FSync->Lock);
    for (auto& [conn, created] : FUsed) conn->SetPool(nullptr);
    FUsed.clear();
    FIdle.clear();
}

// The lifetime is in seconds. With 60, a connection created at tick 1000 has expired at tick
// 61000, since 60000 >= 60000. A lifetime of zero or less never expires.
bool TCRLocalConnectionPool::Expired(uint64_t Created) const {
    const int lifetime = ConnectionParameters()->ConnectionLifeTime;
    return lifetime > 0 && rtl::GetTickCount64() - Created >= static_cast<uint64_t>(lifetime) * 1000;
}

// An idle connection that has not outlived its lifetime and, with Validate, still answers; else a new
// one while the pool is below MaxPoolSize; else waits up to WaitTimeout for one to come back and
// raises when none does. Validating and connecting run outside the lock, their place held meanwhile.
TCRConnection* TCRLocalConnectionPool::GetConnection() {
    auto* manager = static_cast<TCRLocalConnectionPoolManager*>(Manager());
    TCRConnectionParameters* params = ConnectionParameters();
    std::unique_lock<std::mutex> lock(FSync->Lock);
    // The deadline is fixed once, so repeated waits within this loop share one WaitTimeout budget.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WaitTimeout);
    for (;;) {
        while (!FIdle.empty()) {
            TIdle idle = std::move(FIdle.back());
            FIdle.pop_back();
            // TIdle owns its connection, so skipping an expired entry frees it.
            if (Expired(idle.Created)) continue;  // freed by the owning pointer
            if (params->Validate) {
                // Checked outside the lock: a statement may take a while.
                ++FReserved;
                lock.unlock();
                bool valid = false;
                try {
                    valid = idle.Connection->IsValid() && manager->ValidateConnection(idle.Connection.get());
                } catch (const rtl::Exception&) {
                    valid = false;
                }
                if (!valid) idle.Connection.reset();
                lock.lock();
                --FReserved;
                if (!valid) {
                    // A rejected connection frees a place, so one waiter may now create a new one.
                    FSync->Returned.notify_one();
                    continue;
                }
            }
            TCRConnection* conn = idle.Connection.release();
            FUsed[conn] = idle.Created;
            return conn;
        }
        // The capacity is at least 1. With MaxPoolSize 3, two used, none idle and one reserved, 3
        // < 3 fails and the caller waits.
        if (static_cast<int>(FUsed.size() + FIdle.size()) + FReserved < std::max(params->MaxPoolSize, 1)) break;
        ++FWaiting;
        // Waking on either an idle connection or a free place loops back to take the idle one or
        // to break out and create a connection.
        const bool returned = FSync->Returned.wait_until(lock, deadline, [&] {
            return !FIdle.empty() ||
                   static_cast<int>(FUsed.size() + FIdle.size()) + FReserved < std::max(params->MaxPoolSize, 1);
        });
        --FWaiting;
        // On timeout the message carries MaxPoolSize.
        if (!returned) throw rtl::Exception(rtl::Format(SPoolExhausted, {params->MaxPoolSize}));
    }
    // A new connection; its place is held while it connects.
    ++FReserved;
    lock.unlock();
    TCRConnection* conn = nullptr;
    // The finally step relocks and releases the reservation even when CreateConnection throws, and
    // the exception then propagates.
    rtl::TryFinally([&] { conn = manager->CreateConnection(params); },
                    [&] {
                        lock.lock();
                        --FReserved;
                        // A failed connect frees the place for a waiter.
                        if (!conn) FSync->Returned.notify_one();
                    });
    // This runs with the lock held again, and the current tick becomes the creation time used by
    // Expired.
    conn->SetPool(this);
    FUsed[conn] = rtl::GetTickCount64();
    return conn;
}

// A null connection, or one not found in FUsed, is ignored.
void TCRLocalConnectionPool::PutConnection(TCRConnection* Connection) {
    if (!Connection) return;
    TConnectionPtr dropped;
    {
        std::lock_guard<std::mutex> guard(FSync->Lock);
        auto it = FUsed.find(Connection);
        if (it == FUsed.end()) return;  // not one of ours
        const uint64_t created = it->second;
        FUsed.erase(it);
        // A connection that is invalid, disconnected or past its lifetime is not kept as idle.
        if (!Connection->IsValid() || !Connection->GetConnected() || Expired(created))
            dropped.reset(Connection);
        else
            FIdle.push_back({TConnectionPtr(Connection), created});
    }
    // The notify comes after the lock is released. Either an idle connection was added or a place
    // was freed.
    FSync->Returned.notify_one();
    // Disconnect runs outside the lock, and dropped frees the connection when it goes out of
    // scope.
    if (dropped) {
        dropped->SetPool(nullptr);
        try {
            dropped->Disconnect();
        } catch (const rtl::Exception&) {
            // A broken connection may fail to close; it is freed all the same.
        }
    }
}

// This only marks the connection, and PutConnection drops it when it is returned.
void TCRLocalConnectionPool::InvalidateConnection(TCRConnection* Connection) {
    if (Connection) Connection->SetIsValid(false);
}

int TCRLocalConnectionPool::IdleCount() const {
    std::lock_guard<std::mutex> guard(FSync->Lock);
    return static_cast<int>(FIdle.size());
}

int TCRLocalConnectionPool::UsedCount() const {
    std::lock_guard<std::mutex> guard(FSync->Lock);
    return static_cast<int>(FUsed.size());
}

int TCRLocalConnectionPool::WaitingCount() const {
    std::lock_guard<std::mutex> guard(FSync->Lock);
    return FWaiting;
}

TCRConnectionPool* TCRLocalConnectionPoolManager::CreateConnectionPool(TCRConnectionParameters* ConnectionParameters) {
    return rtl::Create<TCRLocalConnectionPool>(this, ConnectionParameters);
}

}  // namespace daccess
