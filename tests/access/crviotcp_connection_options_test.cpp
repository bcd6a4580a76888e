// What a TCP connect leaves set on the socket, and the texts a receive or send keeps when the
// peer has reset the connection.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>

#include "data/access/CRVioTcp.h"
#include "loopback_server.h"

using namespace daccess;

namespace {

int IntOption(int Fd, int Level, int Option) {
    int value = -1;
    socklen_t len = sizeof value;
    EXPECT_EQ(::getsockopt(Fd, Level, Option, &value, &len), 0);
    return value;
}

TEST(CRVioTcpConnect, KeepAliveAndNoDelayAreOnAfterConnect) {
    looptest::TLoopbackListener listener;
    ASSERT_TRUE(listener.Valid());
    for (int timeout : {0, 2}) {
        SCOPED_TRACE(timeout);
        TCRVioTcp vio("127.0.0.1", listener.Port());
        vio.SetConnectionTimeout(timeout);
        vio.Connect();
        const int fd = vio.GetSocket();
        EXPECT_EQ(IntOption(fd, SOL_SOCKET, SO_KEEPALIVE), 1);
        EXPECT_EQ(IntOption(fd, IPPROTO_TCP, TCP_KEEPIDLE), 15);
        EXPECT_EQ(IntOption(fd, IPPROTO_TCP, TCP_KEEPINTVL), 1);
        EXPECT_EQ(IntOption(fd, IPPROTO_TCP, TCP_NODELAY), 1);
        // A timed connect leaves the socket blocking, as an untimed one is.
        EXPECT_EQ(::fcntl(fd, F_GETFL, 0) & O_NONBLOCK, 0);
        int peer = listener.Accept();
        EXPECT_GE(peer, 0);
        vio.Close();
        if (peer >= 0) ::close(peer);
    }
}

TEST(CRVioTcpConnect, AResetConnectionGivesZeroAndTheSocketErrorText) {
    looptest::TLoopbackListener listener;
    ASSERT_TRUE(listener.Valid());
    TCRVioTcp vio("127.0.0.1", listener.Port());
    vio.Connect();
    int peer = listener.Accept();
    ASSERT_GE(peer, 0);
    // Closing with a zero linger time resets the connection instead of ending it.
    linger hard{1, 0};
    ASSERT_EQ(::setsockopt(peer, SOL_SOCKET, SO_LINGER, &hard, sizeof hard), 0);
    ::close(peer);
    ASSERT_TRUE(vio.WaitForData(5));

    char buf[16];
    EXPECT_EQ(vio.ReadNoWait(buf, 0, sizeof buf), 0);
    EXPECT_EQ(vio.LastError(),
              rtl::Format("Socket error on read. WSAGetLastError return %d($%X)", {ECONNRESET, ECONNRESET}));
    EXPECT_EQ(vio.WriteNoWait("abc", 0, 3), 0);
    EXPECT_EQ(vio.LastError().rfind("Socket error on write. WSAGetLastError return ", 0), 0u) << vio.LastError();
    // The retrying write gives up on a socket that keeps failing.
    EXPECT_EQ(vio.Write("abc", 0, 3), 0);
    EXPECT_TRUE(vio.IsOpen());

    // Waiting on a closed socket fails with its own code and no message.
    vio.Close();
    try {
        vio.WaitForData(0);
        ADD_FAILURE() << "waited";
    } catch (const SocketException& e) {
        EXPECT_EQ(e.ErrorCode(), 2006);
        EXPECT_EQ(e.Message(), "");
    }
    EXPECT_EQ(vio.LastError(), rtl::Format("Socket error on select. WSAGetLastError return %d($%X)", {EBADF, EBADF}));
}

}  // namespace
