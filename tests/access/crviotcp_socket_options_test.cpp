// The TCP transport's time-outs as the socket carries them, its operations on a closed socket,
// and a monitor writer that never connected.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "data/access/CRVioTcp.h"
#include "data/access/DBMonitorMessages.h"
#include "loopback_server.h"

using namespace daccess;

namespace {

long SocketTimeout(int Fd, int Option) {
    timeval tv{};
    socklen_t len = sizeof tv;
    EXPECT_EQ(::getsockopt(Fd, SOL_SOCKET, Option, &tv, &len), 0);
    return tv.tv_sec;
}

TEST(CRVioTcpOptions, TimeOutsReachTheOpenSocket) {
    looptest::TLoopbackListener listener;
    ASSERT_TRUE(listener.Valid());
    rtl::TOwnedPtr<TCRVioTcp> vio(rtl::Create<TCRVioTcp>("127.0.0.1", listener.Port()));
    // One setting serves both the receive and the connect time-out.
    vio->SetTimeout(7);
    EXPECT_EQ(vio->GetTimeout(), 7);
    EXPECT_EQ(vio->ConnectionTimeout(), 7);
    vio->Connect();
    const int peer = listener.Accept();
    ASSERT_GE(peer, 0);
    EXPECT_EQ(SocketTimeout(vio->GetSocket(), SO_RCVTIMEO), 7);
    EXPECT_EQ(SocketTimeout(vio->GetSocket(), SO_SNDTIMEO), 0);

    vio->SetReceiveTimeout(3);
    EXPECT_EQ(SocketTimeout(vio->GetSocket(), SO_RCVTIMEO), 3);
    vio->SetSendTimeout(2);
    EXPECT_EQ(SocketTimeout(vio->GetSocket(), SO_SNDTIMEO), 2);
    // Below a second the send time-out is kept but not applied.
    vio->SetSendTimeout(0);
    EXPECT_EQ(vio->SendTimeout(), 0);
    EXPECT_EQ(SocketTimeout(vio->GetSocket(), SO_SNDTIMEO), 2);

    EXPECT_FALSE(vio->WaitForData(0));
    ASSERT_EQ(::send(peer, "xy", 2, 0), 2);
    EXPECT_TRUE(vio->WaitForData(5));
    char got[2];
    EXPECT_EQ(vio->Read(got, 0, 2), 2);
    ::close(peer);

    vio->Close();
    EXPECT_EQ(vio->GetSocket(), -1);
    EXPECT_EQ(vio->WriteNoWait(got, 0, 2), 0);
    EXPECT_EQ(vio->ReadNoWait(got, 0, 2), 0);
}

TEST(CRVioTcpOptions, AWriterThatNeverConnectedNeitherPingsNorFails) {
    rtl::TOwnedPtr<TSocketMessagePacker> packer(rtl::Create<TSocketMessagePacker>());
    EXPECT_FALSE(packer->IsConnected());
    EXPECT_FALSE(packer->Ping());
    rtl::TOwnedPtr<TEventMessage> message(rtl::Create<TEventMessage>());
    EXPECT_NO_THROW(packer->Send(*message));
    EXPECT_FALSE(packer->IsConnected());
}

}  // namespace
