/*
 * Tests the buffered transport and its TCP form. A scripted transport answers each receive and
 * send from a queue, and its counters record how often the base class's Read and Write call it,
 * retry and pause. The tests use them to check how Read fills a request from its buffer and from
 * further receives, and how Write handles partial and empty sends. The TCP tests run against a
 * loopback listener, some with a peer thread whose sends come in a set order. Others replace the
 * host-name look-up with scripted resolvers to check time-outs and error codes.
 */
#include <gtest/gtest.h>
#include <netdb.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "data/access/CRVio.h"
#include "data/access/CRVioTcp.h"
#include "loopback_server.h"

using namespace daccess;
using looptest::TLoopbackListener;

namespace {

// A transport whose receives and sends follow a script: each entry is the most one call moves
// (0 = an empty call).
class TScriptedVio : public TCRVio {
public:
    // Each receive copies at most Count bytes from the front entry and drops the entry once it is
    // used up, so one entry can serve several receives; with none left, every receive returns 0.
    std::deque<std::string> Incoming;  // one entry per receive
    std::deque<int> SendLimits;        // one entry per send; none left sends everything
    std::string Sent;
    // The tests read these counters to see how many receives, sends, retries and pauses one Read
    // or Write took.
    int ReadCalls = 0;
    int WriteCalls = 0;
    int Retries = 0;
    int ReadPauses = 0;

    // There are no time-outs or closing to script, so these overrides do nothing.
    int GetTimeout() override { return 0; }
    void SetTimeout(int) override {}
    void Close() override {}
    int ReadNoWait(char* Buffer, int Offset, int Count) override {
        ++ReadCalls;
        if (Incoming.empty()) return 0;
        std::string& chunk = Incoming.front();
        int n = std::min<int>(Count, static_cast<int>(chunk.size()));
        std::copy_n(chunk.data(), n, Buffer + Offset);
        chunk.erase(0, static_cast<size_t>(n));
        if (chunk.empty()) Incoming.pop_front();
        return n;
    }
    int WriteNoWait(const char* Buffer, int Offset, int Count) override {
        ++WriteCalls;
        int n = Count;
        if (!SendLimits.empty()) {
            // A limit of 0 makes this send move nothing, which the base Write treats as an empty
            // send.
            n = std::min(n, SendLimits.front());
            SendLimits.pop_front();
        }
        Sent.append(Buffer + Offset, static_cast<size_t>(n));
        return n;
    }

protected:
    // These overrides only count, so the tests have no delays and can check each retry and pause.
    void WaitBeforeRetry() override { ++Retries; }
    void PauseAfterEmptyRead() override { ++ReadPauses; }
};

// Adding i / 251 shifts each 251-byte block, so the bytes do not repeat every 256: at i = 256 the
// value is 1793, stored as 1, while i = 0 gives 0. A piece copied to the wrong offset therefore
// shows up.
std::string Pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 7 + i / 251);
    return s;
}

}  // namespace

// The first Read takes one 50-byte receive, returns 10 and keeps 40. The second returns those 40
// plus 60 bytes from one more receive, and it never pauses because each receive delivers data.
TEST(CRVio, ReadTakesBufferedBytesThenWaitsForTheRest) {
    TScriptedVio vio;
    vio.Connect();
    vio.Incoming = {std::string(50, 'a'), std::string(60, 'b')};
    char out[200] = {};
    ASSERT_EQ(vio.Read(out, 0, 10), 10);
    EXPECT_EQ(vio.BufferedCount(), 40);
    EXPECT_EQ(vio.Read(out, 10, 100), 100);
    EXPECT_EQ(std::string(out, 110), std::string(50, 'a') + std::string(60, 'b'));
    EXPECT_EQ(vio.BufferedCount(), 0);
    EXPECT_EQ(vio.ReadPauses, 0);
}

TEST(CRVio, ReadEndsWithWhatItHasWhenThePeerSendsNoMore) {
    TScriptedVio vio;
    vio.Connect();
    vio.Incoming = {std::string(50, 'a')};
    char out[200] = {};
    ASSERT_EQ(vio.Read(out, 0, 10), 10);
    // From here the second Read tries one receive, gets 0, pauses once and returns only the 40
    // bytes it had buffered.
    int callsBefore = vio.ReadCalls;
    EXPECT_EQ(vio.ReadPauses, 0);
    EXPECT_EQ(vio.Read(out, 0, 100), 40);
    EXPECT_EQ(vio.ReadCalls - callsBefore, 1);
    EXPECT_EQ(vio.ReadPauses, 1);
    // A large request that the peer leaves short pauses once as well.
    vio.Incoming = {std::string(3000, 'c')};
    std::vector<char> big(5000);
    // One receive brings 3000 bytes and the next comes back empty, so Read returns the short count
    // after its second pause.
    EXPECT_EQ(vio.Read(big.data(), 0, 5000), 3000);
    EXPECT_EQ(vio.ReadPauses, 2);
}

TEST(CRVio, LargeReadGoesStraightIntoTheCallersMemoryAcrossPartialReceives) {
    TScriptedVio vio;
    vio.Connect();
    std::string data = Pattern(40000);
    // The 40000 bytes arrive as 3000, 17000 and 20000; each piece must land at its own offset and
    // leave nothing buffered.
    vio.Incoming = {data.substr(0, 3000), data.substr(3000, 17000), data.substr(20000)};
    std::vector<char> out(40000);
    EXPECT_EQ(vio.Read(out.data(), 0, 40000), 40000);
    EXPECT_EQ(std::string(out.begin(), out.end()), data);
    EXPECT_EQ(vio.BufferedCount(), 0);
}

TEST(CRVio, WriteCompletesPartialSendsAndGivesUpAfterThreeEmptyOnes) {
    struct Case {
        std::deque<int> limits;
        int expectSent;
        int expectRetries;
    };
    // Case one: 7 bytes, an empty send (retry 1), 7 more, an empty send (retry 2), then the last 6
    // of 20. In case two the third empty send ends Write with 0 sent and no third retry. Case
    // three shows that the 5-byte sends in between do not reset the count of empty sends.
    const Case cases[] = {
        {{7, 0, 7, 0, 100}, 20, 2},        // partial and empty sends, then the rest
        {{0, 0, 0, 100}, 0, 2},            // third empty send ends it
        {{5, 0, 5, 0, 5, 0, 100}, 15, 2},  // empty sends are counted over the whole Write
    };
    for (const Case& c : cases) {
        TScriptedVio vio;
        vio.SendLimits = c.limits;
        std::string data = Pattern(20);
        EXPECT_EQ(vio.Write(data.data(), 0, 20), c.expectSent);
        EXPECT_EQ(vio.Sent, data.substr(0, static_cast<size_t>(c.expectSent)));
        EXPECT_EQ(vio.Retries, c.expectRetries);
    }
}

TEST(CRVio, BaseWaitForDataIsAnAssertion) {
    TScriptedVio vio;
    try {
        // The base class has no wait of its own, so calling it raises the assertion tagged with
        // the CRVio unit.
        vio.WaitForData(0);
        FAIL();
    } catch (const rtl::EAssertionFailed& e) {
        EXPECT_EQ(e.Unit(), "CRVio");
    }
}

TEST(CRIOHandler, UnimplementedOperationsRaiseTheAssertion) {
    class THandler : public TCRIOHandler {
    public:
        using TCRIOHandler::TCRIOHandler;
        void* Connect(const AnsiString&, int) override { return nullptr; }
    };
    // Only Connect is overridden, so every other operation reaches the base class, which raises
    // the same assertion each time. The handler has no owner.
    rtl::TOwnedPtr<THandler> h(rtl::Create<THandler>(nullptr));
    EXPECT_FALSE(h->MultiThreaded());
    EXPECT_EQ(h->HandlerType(), "");
    char buf[4];
    const std::function<void()> ops[] = {
        [&] { h->Disconnect(nullptr); },       [&] { h->Read(nullptr, buf, 0, 4); },
        [&] { h->Write(nullptr, buf, 0, 4); }, [&] { h->WaitForData(nullptr, 1); },
        [&] { h->GetTimeout(nullptr); },       [&] { h->SetTimeout(nullptr, 1); },
        [&] { h->GetLastError(nullptr); },
    };
    for (const auto& op : ops) {
        try {
            op();
            ADD_FAILURE();
        } catch (const rtl::EAssertionFailed& e) {
            EXPECT_EQ(e.Text(), "Not overriden in an inherited class");
            EXPECT_EQ(e.Unit(), "CRVio");
        }
    }
}

TEST(CRVioTcp, RoundTripOverLoopback) {
    TLoopbackListener server;
    ASSERT_TRUE(server.Valid());
    std::string request = Pattern(300000);
    std::string received;
    // The peer reads the whole request, sends 50 bytes and then waits for one byte from the
    // client. Only after that byte does it send 60 more and end its sending side.
    std::thread peer([&] {
        int fd = server.Accept();
        if (fd < 0) return;
        received = looptest::ReadBytes(fd, request.size());
        looptest::SendBytes(fd, std::string(50, 'x'));
        // Hold the rest back until the client has taken part of the first piece.
        looptest::ReadBytes(fd, 1);
        looptest::SendBytes(fd, std::string(60, 'y'));
        ::shutdown(fd, SHUT_WR);
        looptest::ReadUntilClosed(fd);
        ::close(fd);
    });

    TCRVioTcp vio("127.0.0.1", server.Port());
    vio.SetReceiveTimeout(5);
    vio.Connect();
    EXPECT_TRUE(vio.IsOpen());
    EXPECT_EQ(vio.Write(request.data(), 0, static_cast<int>(request.size())), static_cast<int>(request.size()));

    char out[200] = {};
    ASSERT_TRUE(vio.WaitForData(5));
    // This 10-byte Read takes all 50 bytes that have arrived and keeps 40 buffered.
    ASSERT_EQ(vio.Read(out, 0, 10), 10);
    EXPECT_EQ(vio.BufferedCount(), 40);
    EXPECT_TRUE(vio.WaitForData(0));  // buffered bytes count as data
    // This byte lets the peer send its 60 bytes, so the next Read returns the 40 buffered bytes
    // and 60 new ones.
    ASSERT_EQ(vio.Write("!", 0, 1), 1);
    EXPECT_EQ(vio.Read(out, 10, 100), 100);
    EXPECT_EQ(std::string(out, 110), std::string(50, 'x') + std::string(60, 'y'));
    // The peer has ended its side: nothing more comes.
    EXPECT_EQ(vio.Read(out, 0, 10), 0);
    EXPECT_TRUE(vio.IsPeerClosed());
    vio.Close();
    EXPECT_FALSE(vio.IsOpen());
    // A closed transport sends nothing and returns 0 instead of raising.
    EXPECT_EQ(vio.WriteNoWait("a", 0, 1), 0);
    peer.join();
    EXPECT_EQ(received, request);
}

TEST(CRVioTcp, RefusedConnectRaisesWithCodeAndLeavesTheSocketClosed) {
    // A time-out of 0 takes the untimed connect and 2 the timed one. Each must report code 2003
    // with the refusal's errno and leave the socket closed.
    for (int timeout : {0, 2}) {
        TCRVioTcp vio("", looptest::UnusedPort());
        vio.SetConnectionTimeout(timeout);
        try {
            vio.Connect();
            FAIL();
        } catch (const SocketException& e) {
            EXPECT_EQ(e.ErrorCode(), 2003);
            EXPECT_EQ(e.Message(), "Socket error " + std::to_string(ECONNREFUSED));
        }
        EXPECT_FALSE(vio.IsOpen());
        // Only the start of the text is checked; the error number follows it.
        EXPECT_EQ(vio.LastError().rfind("Socket error on connect. WSAGetLastError return ", 0), 0u) << vio.LastError();
    }
}

namespace {

// Shared by the time-out tests, which expect code 2005, the fixed time-out text and a closed
// socket.
void ExpectConnectTimesOut(TCRVioTcp& Vio) {
    try {
        Vio.Connect();
        ADD_FAILURE() << "connected";
    } catch (const SocketException& e) {
        EXPECT_EQ(e.ErrorCode(), 2005);
    }
    EXPECT_EQ(Vio.LastError(), "Connection timed out");
    EXPECT_FALSE(Vio.IsOpen());
}

}  // namespace

TEST(CRVioTcp, ConnectToAPeerThatDoesNotAnswerTimesOut) {
    // A listener whose accept queue is full drops further connection requests unanswered.
    TLoopbackListener server(0);
    ASSERT_TRUE(server.Valid());
    // The filler connections stay open until after the connect, so the queue stays full the whole
    // time it waits.
    const std::vector<int> fillers = looptest::FillAcceptQueue(server.Port(), 3);
    TCRVioTcp vio("127.0.0.1", server.Port());
    // SetTimeout also sets the connection time-out, as the next two lines check, so the connect
    // gives up after about one second.
    vio.SetTimeout(1);
    EXPECT_EQ(vio.GetTimeout(), 1);
    EXPECT_EQ(vio.ConnectionTimeout(), 1);
    ExpectConnectTimesOut(vio);
    for (int fd : fillers) ::close(fd);
}

namespace {

// A host-name look-up that hangs until the test lets it go, and then answers the loopback address.
struct THangingLookUp {
    struct TGate {
        std::mutex Lock;
        std::condition_variable Changed;
        bool Released = false;
        bool Finished = false;
    };
    // The resolver holds its own reference to the gate, so the gate stays alive while a look-up
    // that the connect gave up on is still running.
    std::shared_ptr<TGate> Gate = std::make_shared<TGate>();

    TCRVioTcp::TResolver Resolver() const {
        return [gate = Gate](const AnsiString&, uint32_t& Address) {
            std::unique_lock<std::mutex> lock(gate->Lock);
            // Bounded only so that a connect that fails to give up cannot hang the suite.
            gate->Changed.wait_for(lock, std::chrono::seconds(30), [&] { return gate->Released; });
            Address = htonl(INADDR_LOOPBACK);
            gate->Finished = true;
            gate->Changed.notify_all();
            return 0;
        };
    }
    // Reads under the same lock the resolver holds when it sets Finished.
    bool Finished() {
        std::lock_guard<std::mutex> lock(Gate->Lock);
        return Gate->Finished;
    }
    void ReleaseAndWait() {
        std::unique_lock<std::mutex> lock(Gate->Lock);
        Gate->Released = true;
        Gate->Changed.notify_all();
        // Waiting for Finished keeps the test from ending while the abandoned look-up is still
        // running.
        Gate->Changed.wait(lock, [&] { return Gate->Finished; });
    }
};

}  // namespace

TEST(CRVioTcp, ConnectTimeOutBoundsTheHostNameLookUp) {
    THangingLookUp lookUp;
    TCRVioTcp vio("archive-server", looptest::UnusedPort());
    vio.SetResolver(lookUp.Resolver());
    vio.SetConnectionTimeout(1);
    ExpectConnectTimesOut(vio);
    // The connect gave up while the look-up was still running.
    EXPECT_FALSE(lookUp.Finished());
    lookUp.ReleaseAndWait();
}

TEST(CRVioTcp, HostNamesGoThroughTheLookUpWithOrWithoutTimeOut) {
    TLoopbackListener server;
    ASSERT_TRUE(server.Valid());
    // Both the untimed and the timed connect must pass the host name to the resolver and connect
    // to the address it returns.
    for (int timeout : {0, 2}) {
        SCOPED_TRACE(timeout);
        AnsiString asked;
        TCRVioTcp found("archive-server", server.Port());
        found.SetConnectionTimeout(timeout);
        found.SetResolver([&asked](const AnsiString& Host, uint32_t& Address) {
            asked = Host;
            Address = htonl(INADDR_LOOPBACK);
            return 0;
        });
        found.Connect();
        EXPECT_TRUE(found.IsOpen());
        EXPECT_EQ(asked, "archive-server");
        int fd = server.Accept();
        EXPECT_GE(fd, 0);
        found.Close();
        if (fd >= 0) ::close(fd);

        TCRVioTcp unknown("no-such-host", server.Port());
        unknown.SetConnectionTimeout(timeout);
        // A failed look-up gets code 2005, the same as a time-out, and the resolver's own code
        // appears in both the message and LastError.
        unknown.SetResolver([](const AnsiString&, uint32_t&) { return EAI_NONAME; });
        try {
            unknown.Connect();
            ADD_FAILURE() << "connected";
        } catch (const SocketException& e) {
            EXPECT_EQ(e.ErrorCode(), 2005);
            EXPECT_EQ(e.Message(), "Socket error " + std::to_string(EAI_NONAME));
        }
        EXPECT_EQ(unknown.LastError(),
                  rtl::Format("Socket error on connect. WSAGetLastError return %d($%X)", {EAI_NONAME, EAI_NONAME}));
        EXPECT_FALSE(unknown.IsOpen());
    }
}

TEST(CRVioTcp, HostAndPortCannotChangeWhileOpen) {
    TLoopbackListener server;
    TCRVioTcp vio("127.0.0.1", server.Port());
    vio.Connect();
    int fd = server.Accept();
    struct Case {
        std::function<void()> change;
        const char* message;
    };
    const Case cases[] = {
        {[&] { vio.SetHost("localhost"); }, "Cannot change Host for open socket."},
        {[&] { vio.SetPort(server.Port() + 1); }, "Cannot change Port for open socket."},
    };
    for (const Case& c : cases) {
        try {
            c.change();
            ADD_FAILURE();
        } catch (const SocketException& e) {
            EXPECT_EQ(e.ErrorCode(), 2007);
            EXPECT_EQ(e.Message(), c.message);
        }
    }
    EXPECT_EQ(vio.Host(), "127.0.0.1");
    EXPECT_EQ(vio.Port(), server.Port());
    // A second connect on an open socket is a programming error.
    EXPECT_THROW(vio.Connect(), rtl::EAssertionFailed);
    // While open and with nothing sent by the peer, a zero wait returns false at once.
    EXPECT_FALSE(vio.WaitForData(0));
    vio.Close();
    // After Close the port can change again.
    vio.SetPort(1234);
    EXPECT_EQ(vio.Port(), 1234);
    // Waiting on a closed socket raises, even with a negative time-out.
    EXPECT_THROW(vio.WaitForData(-1), SocketException);
    ::close(fd);
}

// Time-outs are given in seconds; one too long to count in milliseconds is a very long wait, not an
// overflow into no wait at all.
TEST(CRVioTcp, TimeOutsTooLongForMillisecondsStillConnectAndWait) {
    TLoopbackListener server;
    ASSERT_TRUE(server.Valid());
    TCRVioTcp vio("127.0.0.1", server.Port());
    // In milliseconds, int max seconds overflows an int. Connect must still succeed, and the later
    // wait must return as soon as the byte arrives.
    vio.SetConnectionTimeout(std::numeric_limits<int>::max());
    vio.Connect();
    int fd = server.Accept();
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(looptest::SendBytes(fd, "z"));
    EXPECT_TRUE(vio.WaitForData(std::numeric_limits<int>::max()));
    char c = 0;
    EXPECT_EQ(vio.Read(&c, 0, 1), 1);
    EXPECT_EQ(c, 'z');
    vio.Close();
    ::close(fd);
}

// A port outside the 16-bit range is refused rather than cut down to another port that may well
// be listening.
TEST(CRVioTcp, APortOutOfRangeIsRefusedNotWrapped) {
    TLoopbackListener server;
    ASSERT_TRUE(server.Valid());
    // Both ports share the listener's low 16 bits. For a listener on 40000 they are 105536 and
    // -25536, and cutting either to 16 bits would give 40000. Both connect paths must refuse them
    // with EINVAL.
    for (int port : {server.Port() + 65536, server.Port() - 65536}) {
        for (int timeout : {0, 2}) {
            SCOPED_TRACE(std::to_string(port) + "/" + std::to_string(timeout));
            TCRVioTcp vio("127.0.0.1", port);
            vio.SetConnectionTimeout(timeout);
            try {
                vio.Connect();
                ADD_FAILURE() << "connected";
            } catch (const SocketException& e) {
                EXPECT_EQ(e.ErrorCode(), 2003);
                EXPECT_EQ(e.Message(), "Socket error " + std::to_string(EINVAL));
            }
            EXPECT_FALSE(vio.IsOpen());
            EXPECT_EQ(vio.LastError(),
                      rtl::Format("Socket error on connect. WSAGetLastError return %d($%X)", {EINVAL, EINVAL}));
            // A zero-wait accept checks that the refused connect never reached the listener.
            int stray = server.Accept(0);
            EXPECT_EQ(stray, -1) << "reached the listener";
            if (stray >= 0) ::close(stray);
        }
    }
}
