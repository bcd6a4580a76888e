// The desktop's opener is started detached: the call returns while the viewer still runs, leaves
// no child to reap, and reports only a failed start.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "app/data/AppServices.h"

namespace apptest {
namespace {

// No child of this process is left, running or ended.
bool NoChildLeft() {
    int status = 0;
    return ::waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD;
}

TEST(AppServicesTest, ViewerStartsDetachedAndIsNotWaitedFor) {
    char tmpl[] = "/tmp/velmorat_spawn_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const std::filesystem::path dir = tmpl, fifo = dir / "gate";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The viewer reads the gate until its writer lets go, which happens only once the start has
    // returned: a start that waited for the viewer would block until the guard gives up.
    std::mutex m;
    std::condition_variable cv;
    bool returned = false, gaveUp = false;
    std::thread writer([&] {
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        std::unique_lock lock(m);
        gaveUp = !cv.wait_for(lock, std::chrono::seconds(120), [&] { return returned; });
        if (fd >= 0) ::close(fd);
    });
    const bool started = app::SpawnDetached({"dd", "if=" + fifo.string(), "of=/dev/null", "status=none"});
    const bool noChild = NoChildLeft();
    {
        std::lock_guard lock(m);
        returned = true;
    }
    cv.notify_one();
    writer.join();
    EXPECT_TRUE(started);
    EXPECT_FALSE(gaveUp) << "the start waited for the viewer";
    EXPECT_TRUE(noChild) << "the viewer is no child of the program: nothing to reap";
    std::filesystem::remove_all(dir);
}

TEST(AppServicesTest, OnlyAFailedStartIsReported) {
    EXPECT_FALSE(app::SpawnDetached({"velmorat-no-such-program"}));
    EXPECT_FALSE(app::SpawnDetached({}));
    EXPECT_TRUE(app::SpawnDetached({"false"})) << "a viewer that fails later is not waited for";
    EXPECT_TRUE(NoChildLeft());
}

}  // namespace
}  // namespace apptest
