// The pool key's text and case rules, and the manager's choice between an existing pool and a new one.
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "data/access/CRConnectionPool.h"
#include "framework/rtl/Exceptions.h"

using namespace daccess;

namespace {

// A pool that hands out nothing; it only records that it was asked.
class TCountingPool : public TCRConnectionPool {
public:
    using TCRConnectionPool::TCRConnectionPool;
    // Hands out nothing. Requests counts the calls this pool got, which shows which pool the
    // manager picked for each key.
    TCRConnection* GetConnection() override {
        ++Requests;
        return nullptr;
    }
    void PutConnection(TCRConnection*) override {}
    void InvalidateConnection(TCRConnection*) override {}
    int Requests = 0;
};

class TCountingManager : public TCRConnectionPoolManager {
public:
    TCRConnectionPool* CreateConnectionPool(TCRConnectionParameters* Parameters) override {
        return rtl::Create<TCountingPool>(this, Parameters);
    }
    // This cast holds because CreateConnectionPool makes only TCountingPool objects.
    TCountingPool* Pool(int Index) const { return static_cast<TCountingPool*>(Pools(Index)); }
};

// A pool that tells when it is freed.
class TWatchedPool : public TCountingPool {
public:
    using TCountingPool::TCountingPool;
    // Runs OnFree at the moment the pool is destroyed, so the test can see what was still alive
    // then.
    ~TWatchedPool() override {
        if (OnFree) OnFree();
    }
    std::function<void()> OnFree;
};

// A manager whose validation thread counts its passes and looks at the pools on each.
class TValidatingManager : public TCRConnectionPoolManager {
public:
    TCRConnectionPool* CreateConnectionPool(TCRConnectionParameters* Parameters) override {
        return rtl::Create<TWatchedPool>(this, Parameters);
    }
    TWatchedPool* Pool(int Index) const { return static_cast<TWatchedPool*>(Pools(Index)); }

    // Token lives as long as the thread's work does.
    void Start(std::shared_ptr<int> Token) {
        // The lambda keeps its own copy of Token, so the shared int lives as long as the thread's
        // stored work. When that work is released, the test's weak_ptr expires. PoolCount is read
        // before Lock is taken.
        StartValidationThread([this, Token] {
            const int pools = PoolCount();
            std::lock_guard<std::mutex> guard(Lock);
            PoolsSeen.push_back(pools);
            Passed.notify_all();
        });
    }
    // Sets the event and waits until the thread has made that pass.
    void ValidateOnce() {
        // The count is taken under the lock before the event is set, so a pass that finishes
        // quickly can't be missed. wait releases the lock while it waits.
        std::unique_lock<std::mutex> lock(Lock);
        const size_t before = PoolsSeen.size();
        SetValidationEvent();
        Passed.wait(lock, [&] { return PoolsSeen.size() > before; });
    }

    std::mutex Lock;
    std::condition_variable Passed;
    std::vector<int> PoolsSeen;
};

// Builds a key with only user, server and password set, leaving the pool settings at their
// defaults.
rtl::TOwnedPtr<TCRConnectionParameters> Key(const char* User, const char* Server, const char* Password) {
    rtl::TOwnedPtr<TCRConnectionParameters> p(rtl::Create<TCRConnectionParameters>());
    p->Username = User;
    p->Server = Server;
    p->Password = Password;
    return p;
}

}  // namespace

// User name and server compare ignoring case, but passwords must match exactly. Comparing with
// null gives false.
TEST(PoolManager, NamesMatchIgnoringCaseButPasswordsMustMatchExactly) {
    const auto base = Key("archivist", "ArchiveHost", "Secret");
    const struct {
        const char* Name;
        const char* User;
        const char* Server;
        const char* Password;
        bool Equal;
    } cases[] = {
        {"user name case", "ARCHIVIST", "ArchiveHost", "Secret", true},
        {"server case", "archivist", "archivehost", "Secret", true},
        {"password case", "archivist", "ArchiveHost", "secret", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(base->Equals(Key(c.User, c.Server, c.Password).get()), c.Equal);
    }
    EXPECT_FALSE(base->Equals(nullptr));
}

TEST(PoolManager, TheKeyPrintsItsValuesLineByLine) {
    auto key = Key("u", "s", "never shown");
    TCRConnectionParameters& p = *key;
    // The password is never printed. Each line ends in '\r', and the defaults shown include
    // MaxPoolSize=100 and Validate=False.
    EXPECT_EQ(p.AsText(),
              "Username=u\rServer=s\rMinPoolSize=0\rMaxPoolSize=100\rConnectionLifeTime=0\rValidate=False\r");
    p.Validate = true;
    p.MinPoolSize = 2;
    EXPECT_EQ(p.PoolSettingsText(), "MinPoolSize=2\rMaxPoolSize=100\rConnectionLifeTime=0\rValidate=True\r");
    // Names are printed as they are, whatever they hold.
    p.Username = "50%d";
    p.Server = "%s";
    EXPECT_EQ(p.UserServerText(), "Username=50%d\rServer=%s\r");
}

// The second key differs only in case, so it reuses pool 0, which ends with 2 requests. The third
// has a different password and gets pool 1.
TEST(PoolManager, EqualKeysShareAPoolAndADifferentOneGetsItsOwn) {
    TCountingManager manager;
    auto first = Key("u", "host", "p");
    manager.GetConnection(first.get());
    manager.GetConnection(Key("U", "HOST", "p").get());
    manager.GetConnection(Key("u", "host", "P").get());
    ASSERT_EQ(manager.PoolCount(), 2);
    EXPECT_EQ(manager.Pool(0)->Requests, 2);
    EXPECT_EQ(manager.Pool(1)->Requests, 1);
    EXPECT_EQ(manager.Pool(1)->Manager(), &manager);
    // A pool keeps its own copy of the key.
    first->Username = "someone else";
    EXPECT_EQ(manager.Pool(0)->ConnectionParameters()->Username, "u");
}

// The base key rejects a property number it doesn't handle with an assertion whose text is that
// number. The base manager's GetPooledConnection asserts as well.
TEST(PoolManager, WhatOnlyAProviderCanAnswerIsAnAssertion) {
    TCRConnectionParameters p;
    try {
        p.SetProp(38, Variant(AnsiString("archive.db")));
        ADD_FAILURE() << "the base key took a provider's property";
    } catch (const rtl::EAssertionFailed& e) {
        EXPECT_EQ(e.Text(), "38");
        EXPECT_EQ(e.Unit(), "CRConnectionPool");
    }
    try {
        TCRConnectionPoolManager::StaticClass().GetPooledConnection(&p, nullptr);
        ADD_FAILURE() << "the base manager handed out a connection";
    } catch (const rtl::EAssertionFailed& e) {
        EXPECT_EQ(e.Text(), "Must be overriden");
        EXPECT_EQ(e.Unit(), "CRConnectionPool");
    }
    // Only another key can take a key's values.
    THttpOptions http;
    EXPECT_THROW(http.Assign(&p), rtl::EConvertError);
}

// The token moves into the thread, and the test keeps only a weak_ptr. When the manager is
// destroyed, the pool's OnFree checks whether the thread's work was already released.
TEST(PoolManager, TheValidationThreadEndsBeforeAnythingOfTheManagerGoes) {
    auto token = std::make_shared<int>(0);
    const std::weak_ptr<int> threadWork = token;
    rtl::TOwnedPtr<TValidatingManager> manager(rtl::Create<TValidatingManager>());
    manager->GetConnection(Key("u", "host", "p").get());
    bool threadEndedFirst = false;
    manager->Pool(0)->OnFree = [&] { threadEndedFirst = threadWork.expired(); };

    // No validation thread runs until Start.
    EXPECT_FALSE(manager->ValidationThreadRunning());
    manager->Start(std::move(token));
    EXPECT_TRUE(manager->ValidationThreadRunning());
    manager->ValidateOnce();
    manager->GetConnection(Key("v", "host", "p").get());
    manager->ValidateOnce();
    // The first pass saw one pool, and the pass after the second key saw two.
    EXPECT_EQ(manager->PoolsSeen, (std::vector<int>{1, 2}));

    // Destroying the manager ends the thread and frees the pools. The check in OnFree records
    // which happened first.
    manager.reset();
    EXPECT_TRUE(threadEndedFirst);
    EXPECT_TRUE(threadWork.expired());
}
