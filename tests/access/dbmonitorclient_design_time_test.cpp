// A monitor client freed at design time stops its sender without emptying the ring.
#include <gtest/gtest.h>

#include "data/access/DBMonitorClient.h"
#include "loopback_server.h"

using namespace daccess;

namespace {

TEST(DBMonitorClientDesignTime, WaitingMessagesAreDroppedWhenTheClientGoes) {
    // The tool never accepts, so its connection takes only what the socket buffers hold: the
    // sender stays inside the large message until the send time-out gives up on it.
    looptest::TLoopbackListener tool;
    ASSERT_TRUE(tool.Valid());
    rtl::TOwnedPtr<TDBMonitor> monitor(rtl::Create<TDBMonitor>());
    monitor->Caption = u"DataAccess";
    monitor->Host = "127.0.0.1";
    monitor->Port = tool.Port();
    monitor->IsDesignTime = true;

    TMonitorEvent large;
    large.EventType = 10;
    large.SQL.assign(16 * 1024 * 1024, u'x');
    monitor->SendEventStart(large);
    for (int i = 0; i < 3; ++i) {
        TMonitorEvent e;
        e.EventType = 10;
        e.SQL = u"select 1";
        monitor->SendEventStart(e);
    }
    monitor.reset();

    // Whether the sender had begun the large message or not, none of the small ones went out.
    for (int fd; (fd = tool.Accept(0)) != -1;) {
        const std::string bytes = looptest::ReadUntilClosed(fd, 0);
        EXPECT_EQ(bytes.find("select 1"), std::string::npos);
        ::close(fd);
    }
}

}  // namespace
