/*
 * Checks the monitor wire format and the client that feeds it. The first half drives a
 * TSocketMessagePacker directly: Transmit sends messages to a loopback capture, and Decode reads
 * the captured bytes back with ReadMonitorMessage, so each test compares exact bytes or
 * round-tripped fields. The wire uses four-byte big-endian integers and strings that are a byte
 * count followed by UTF-8. The second half drives TDBMonitor, whose sender thread drains a ring of
 * queued messages onto a connection; DecodePrefix and ReadUntil read that live connection, and a
 * manual clock controls the reconnect delay and the recorded tick counts.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "data/access/DBMonitorMessages.h"
#include "framework/rtl/Clock.h"
#include "framework/rtl/Text.h"
#include "loopback_server.h"

using namespace daccess;
using looptest::TCapture;

namespace {

using TMessagePtr = std::unique_ptr<TMonitorMessage, rtl::TObjectDeleter>;

// Builds the four big-endian bytes of a 32-bit value, e.g. Be(10) is 00 00 00 0A and Be(-1) is FF
// FF FF FF; converting to unsigned first keeps the shifts well defined for negative values.
std::string Be(int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    return {static_cast<char>(u >> 24), static_cast<char>(u >> 16), static_cast<char>(u >> 8), static_cast<char>(u)};
}

// Sends the messages on one connection and returns the bytes the peer received.
std::string Transmit(const std::vector<TMonitorMessage*>& Messages, TSocketMessagePacker* Packer = nullptr) {
    TCapture capture;
    rtl::TOwnedPtr<TSocketMessagePacker> own;
    // A caller may pass its own packer so it can inspect the packer's state afterwards; otherwise
    // a default one is created here and freed on return.
    if (!Packer) {
        own.reset(rtl::Create<TSocketMessagePacker>());
        Packer = own.get();
    }
    Packer->Host = "127.0.0.1";
    Packer->Port = capture.Port();
    EXPECT_TRUE(Packer->Connect());
    for (TMonitorMessage* m : Messages) Packer->Send(*m);
    Packer->Disconnect();
    return capture.Join();
}

// Reads whole messages until no bytes remain, appending each kind to Kinds in step with the
// returned messages. Unlike DecodePrefix, a malformed or truncated tail throws out of the test
// instead of being ignored.
std::vector<TMessagePtr> Decode(const std::string& Bytes, std::vector<int>& Kinds) {
    TBufferMessageUnpacker reader(Bytes);
    std::vector<TMessagePtr> out;
    while (reader.Remaining() > 0) {
        int kind = 0;
        out.push_back(ReadMonitorMessage(reader, kind));
        Kinds.push_back(kind);
    }
    return out;
}

}  // namespace

TEST(DBMonitorMessages, StringsAreByteCountedUTF8) {
    struct Case {
        WideString text;
        std::string wire;
    };
    // The byte strings are built with explicit lengths because their leading zero bytes would end
    // a plain C string.
    const Case cases[] = {
        {u"abc", std::string("\x00\x00\x00\x03"
                             "abc",
                             7)},
        {u"", std::string("\x00\x00\x00\x00", 4)},
        // Six Cyrillic letters are twelve bytes, and the count says twelve.
        {u"\u041F\u0440\u0438\u0432\u0435\u0442",
         std::string("\x00\x00\x00\x0C", 4) + rtl::WideToUTF8(u"\u041F\u0440\u0438\u0432\u0435\u0442")},
    };
    for (const Case& c : cases) {
        rtl::TOwnedPtr<TEventMessage> msg(rtl::Create<TEventMessage>());
        msg->ProcessId = 0x01020304;
        msg->EventType = 10;
        msg->Description = c.text;
        std::string bytes = Transmit({msg.get()});
        // Expected layout for "abc": kind 00000001, process id 01020304, event type 0000000A, then
        // the count 00000003 and the three bytes, 19 bytes in all.
        EXPECT_EQ(bytes, Be(1) + Be(0x01020304) + Be(10) + c.wire);
    }
}

TEST(DBMonitorMessages, StartAndEndMessagesTravelFieldByField) {
    rtl::TOwnedPtr<TStartupMessage> startup(rtl::Create<TStartupMessage>());
    startup->Description = u"DataAccess monitoring is started";
    startup->ExeName = u"/opt/app/\u0431\u0430\u0437\u0430";

    rtl::TOwnedPtr<TEventStartMessage> start(rtl::Create<TEventStartMessage>());
    start->EventType = 10;
    start->Description = u"SQL Execute: select 1";
    start->EventID = 7;
    start->StartTime = -5;  // a tick count past 2^31 travels as its 32 bits
    start->ObjectID = 0x12345678;
    start->ObjectName = u"qSources";
    start->ObjectType = 4;
    start->ObjectTypeName = u"TUniQuery";
    start->ParentID = 42;
    start->ParentName = u"conn";
    start->ParentType = 1;
    start->ParentTypeName = u"TUniConnection";
    start->SQL = u"select 1";
    start->Params = {{u"P1", u"String[3]", u"IN", u"'abc'"}, {u"P2", u"", u"", u"<NULL>"}};
    start->CallStack = {u"a", u"b"};

    rtl::TOwnedPtr<TEventEndMessage> end(rtl::Create<TEventEndMessage>());
    end->EventType = 16;
    end->EventID = 7;
    end->EndTime = 99;
    end->Failed = 1;
    end->ErrorText = u"boom";
    end->RowsAffected = 3;

    // All three messages share one connection, so the bytes are the three encodings back to back.
    std::string bytes = Transmit({startup.get(), start.get(), end.get()});
    // An empty parameter list is the count 0, and the rows affected still follow it.
    EXPECT_EQ(bytes.substr(bytes.size() - 8), Be(0) + Be(3));

    std::vector<int> kinds;
    auto got = Decode(bytes, kinds);
    // Kinds 2, 4 and 5 are read back as the startup, event-start and event-end messages, as the
    // casts below confirm.
    ASSERT_EQ(kinds, (std::vector<int>{2, 4, 5}));
    auto* s0 = dynamic_cast<TStartupMessage*>(got[0].get());
    ASSERT_TRUE(s0);
    // The process id was never set on the startup message, yet it arrives as this process's id, so
    // the sending side fills it in.
    EXPECT_EQ(s0->ProcessId, static_cast<int32_t>(::getpid()));
    EXPECT_EQ(s0->EventType, 0);
    EXPECT_EQ(s0->ExeName, startup->ExeName);
    auto* s1 = dynamic_cast<TEventStartMessage*>(got[1].get());
    ASSERT_TRUE(s1);
    EXPECT_EQ(s1->Description, start->Description);
    EXPECT_EQ(s1->EventID, 7);
    EXPECT_EQ(s1->StartTime, -5);
    EXPECT_EQ(s1->ObjectID, 0x12345678);
    EXPECT_EQ(s1->ObjectName, u"qSources");
    EXPECT_EQ(s1->ObjectType, 4);
    EXPECT_EQ(s1->ObjectTypeName, u"TUniQuery");
    EXPECT_EQ(s1->ParentID, 42);
    EXPECT_EQ(s1->ParentName, u"conn");
    EXPECT_EQ(s1->ParentType, 1);
    EXPECT_EQ(s1->ParentTypeName, u"TUniConnection");
    EXPECT_EQ(s1->SQL, u"select 1");
    ASSERT_EQ(s1->Params.size(), 2u);
    EXPECT_EQ(s1->Params[0].DataType, u"String[3]");
    EXPECT_EQ(s1->Params[1].Value, u"<NULL>");
    EXPECT_EQ(s1->CallStack, start->CallStack);
    auto* s2 = dynamic_cast<TEventEndMessage*>(got[2].get());
    ASSERT_TRUE(s2);
    EXPECT_EQ(s2->EventType, 16);
    EXPECT_EQ(s2->EventID, 7);
    EXPECT_EQ(s2->EndTime, 99);
    EXPECT_EQ(s2->Failed, 1);
    EXPECT_EQ(s2->ErrorText, u"boom");
    // The end message's Params were never filled, so this is the count 0 checked at the byte level
    // above.
    EXPECT_TRUE(s2->Params.empty());
    EXPECT_EQ(s2->RowsAffected, 3);
}

TEST(DBMonitorMessages, MessageLargerThanTheBufferLeavesInPiecesWithoutLoss) {
    rtl::TOwnedPtr<TSocketMessagePacker> packer(rtl::Create<TSocketMessagePacker>());
    // The packer starts with a 1024-byte buffer, far smaller than the message, which holds 100000
    // bytes of SQL plus 300 parameters.
    EXPECT_EQ(packer->BufferSize(), 1024);
    rtl::TOwnedPtr<TEventStartMessage> big(rtl::Create<TEventStartMessage>());
    big->SQL.assign(50000, u'\u0416');  // 100000 bytes of UTF-8
    for (int i = 0; i < 300; ++i)
        big->Params.push_back({u"P" + rtl::AnsiToWide(std::to_string(i)), u"Integer", u"IN", u"1"});
    rtl::TOwnedPtr<TEventMessage> after(rtl::Create<TEventMessage>());
    after->Description = u"next";

    std::string bytes = Transmit({big.get(), after.get()}, packer.get());
    // After sending, the buffer has grown to 32768 yet is still smaller than the message, so the
    // message left in several pieces; the decode below shows every byte arrived and the next
    // message follows intact.
    EXPECT_EQ(packer->BufferSize(), 32768);
    std::vector<int> kinds;
    auto got = Decode(bytes, kinds);
    ASSERT_EQ(kinds, (std::vector<int>{4, 1}));
    auto* s = dynamic_cast<TEventStartMessage*>(got[0].get());
    ASSERT_TRUE(s);
    EXPECT_EQ(s->SQL, big->SQL);
    ASSERT_EQ(s->Params.size(), 300u);
    EXPECT_EQ(s->Params[299].Name, u"P299");
    EXPECT_EQ(dynamic_cast<TEventMessage*>(got[1].get())->Description, u"next");
}

// A failed connect starts the reconnect delay, and further connects are refused until
// ReconnectTimeout ticks have passed, even when the peer is reachable. With 0xFFFFF000 the
// deadline is 0xFFFFF000 + 5000, which wraps past 2^32 to 904, so the wait must be measured across
// the wrap.
TEST(DBMonitorMessages, FailedConnectWaitsForTheReconnectTimeout) {
    // The second start has the 32-bit tick wrap around inside the wait.
    for (uint64_t startTick : {uint64_t{1000}, uint64_t{0xFFFFF000}}) {
        SCOPED_TRACE(startTick);
        // The clock stays still until Advance is called, so the 4999 and 1 steps decide the
        // outcome exactly.
        rtl::TScopedManualClock clock(46000.0, startTick);
        rtl::TOwnedPtr<TSocketMessagePacker> packer(rtl::Create<TSocketMessagePacker>());
        packer->Host = "127.0.0.1";
        packer->Port = looptest::UnusedPort();
        packer->ReconnectTimeout = 5000;
        EXPECT_FALSE(packer->Connect());
        EXPECT_TRUE(packer->ReconnectPending());
        EXPECT_FALSE(packer->IsConnected());

        TCapture capture;  // the tool is reachable now, yet the writer holds back
        packer->Port = capture.Port();
        EXPECT_FALSE(packer->Connect());
        clock.Advance(4999);
        EXPECT_FALSE(packer->Connect());
        clock.Advance(1);
        // 4999 + 1 = 5000 ticks, the full ReconnectTimeout, so this attempt is allowed and clears
        // the pending state.
        ASSERT_TRUE(packer->Connect());
        EXPECT_FALSE(packer->ReconnectPending());
        EXPECT_TRUE(packer->Ping());
        packer->Disconnect();
        EXPECT_FALSE(packer->Ping());
        // The only bytes the peer saw are one kind-6 message from the single successful Ping, so
        // Connect and Disconnect write nothing themselves.
        EXPECT_EQ(capture.Join(), Be(6));
    }
}

TEST(DBMonitorMessages, ClosedPeerEndsTheConnectionWithoutAnError) {
    looptest::TLoopbackListener server;
    rtl::TOwnedPtr<TSocketMessagePacker> packer(rtl::Create<TSocketMessagePacker>());
    packer->Host = "127.0.0.1";
    packer->Port = server.Port();
    ASSERT_TRUE(packer->Connect());
    int fd = server.Accept();
    ASSERT_GE(fd, 0);
    ::close(fd);
    server.Close();
    looptest::TLoopbackListener probe;  // nothing: just let the peer's close arrive
    // Ping notices the peer's close, returns false and leaves the packer disconnected; a later
    // Send then neither throws nor reconnects.
    EXPECT_FALSE(packer->Ping());
    EXPECT_FALSE(packer->IsConnected());
    rtl::TOwnedPtr<TEventMessage> msg(rtl::Create<TEventMessage>());
    EXPECT_NO_THROW(packer->Send(*msg));
    EXPECT_FALSE(packer->IsConnected());
}

TEST(DBMonitorMessages, ReaderRefusesLengthsAndCountsTheBytesCannotHold) {
    // Each case must raise EMonitorMessageError rather than read past the end or act on a value
    // the bytes cannot back. The last two cases differ only in their final integer, a count either
    // far larger than the bytes left or negative.
    const std::string cases[] = {
        Be(1) + Be(1) + Be(10) + Be(100) + "abc",  // string longer than the stream
        Be(1) + Be(1) + Be(10) + Be(-1),           // negative length
        Be(1) + Be(1),                             // stream ends inside a message
        Be(3),                                     // unknown kind
        Be(5) + Be(1) + Be(5) + Be(0) + Be(1) + Be(2) + Be(0) + Be(0) + Be(0x7FFFFFFF),  // huge count
        Be(5) + Be(1) + Be(5) + Be(0) + Be(1) + Be(2) + Be(0) + Be(0) + Be(-3),          // negative count
    };
    for (const std::string& bytes : cases) {
        TBufferMessageUnpacker reader(bytes);
        int kind = 0;
        EXPECT_THROW(ReadMonitorMessage(reader, kind), EMonitorMessageError);
    }
}

// ---------------------------------------------------------------------------------------------
// The client and its sender thread

#include <functional>

#include "data/access/DBMonitorClient.h"

namespace {

// Kinds and Messages are parallel: entry i of each describes the same decoded message.
struct TStream {
    std::vector<int> Kinds;
    std::vector<TMessagePtr> Messages;

    // Returns an empty string for messages that are not TEventMessage; event-start messages cast
    // successfully, which the ring tests rely on to read their descriptions.
    WideString Description(size_t i) const {
        auto* e = dynamic_cast<TEventMessage*>(Messages[i].get());
        return e ? e->Description : WideString();
    }
};

// Decodes whatever complete messages the bytes hold.
TStream DecodePrefix(const std::string& Bytes) {
    // Stops at the first message that cannot be read, so a partly received message is left out; a
    // truly malformed message is treated the same way.
    TStream s;
    TBufferMessageUnpacker reader(Bytes);
    while (reader.Remaining() > 0) {
        int kind = 0;
        try {
            auto msg = ReadMonitorMessage(reader, kind);
            s.Kinds.push_back(kind);
            s.Messages.push_back(std::move(msg));
        } catch (const EMonitorMessageError&) {
            break;  // the rest has not arrived yet
        }
    }
    return s;
}

// Reads from the connection until Done holds for the decoded stream, the peer closes, or
// nothing arrives for a while.
TStream ReadUntil(int Fd, const std::function<bool(const TStream&)>& Done) {
    // Each pass decodes the whole buffer again from its start, so a message split across reads is
    // picked up once its remaining bytes arrive.
    std::string bytes;
    for (;;) {
        TStream s = DecodePrefix(bytes);
        if (Done(s)) return s;
        // Waits, with a bound of 5000, for at least one more byte; an empty result means the peer
        // closed or went quiet, and the last decode is returned.
        std::string more = looptest::ReadBytes(Fd, 1, 5000);
        if (more.empty()) return s;
        bytes += more;
        // Then takes up to 65536 bytes that are already there without waiting, so large bursts are
        // read in few passes.
        bytes += looptest::ReadBytes(Fd, 65536, 0);
    }
}

// The caption feeds the startup and finish descriptions, as "DataAccess monitoring is started" and
// "DataAccess monitoring is finished" in the session test show.
rtl::TOwnedPtr<TDBMonitor> NewMonitor(int Port) {
    rtl::TOwnedPtr<TDBMonitor> m(rtl::Create<TDBMonitor>());
    m->Caption = u"DataAccess";
    m->Host = "127.0.0.1";
    m->Port = Port;
    return m;
}

// Every event carries the same SQL, so tests tell messages apart by Description; the type defaults
// to 10.
TMonitorEvent Event(const char16_t* Description, int Type = 10) {
    TMonitorEvent e;
    e.EventType = Type;
    e.Description = Description;
    e.SQL = u"select 1";
    return e;
}

}  // namespace

TEST(DBMonitorClient, SessionFromStartupToFinish) {
    TCapture tool;
    auto monitor = NewMonitor(tool.Port());
    monitor->SendStartup();
    TMonitorEvent first = Event(u"first");
    monitor->SendEventStart(first);
    TMonitorEvent second = Event(u"second");
    monitor->SendEventStart(second);
    // Event ids are assigned by SendEventStart in call order, starting at 1, and written back into
    // the caller's event.
    EXPECT_EQ(first.EventID, 1);
    EXPECT_EQ(second.EventID, 2);
    TMonitorEvent end = Event(u"end");
    end.RowsAffected = 4;
    monitor->SendEventEnd(end);  // no id of its own: the last one assigned
    monitor->SendFinish();

    TStream s = DecodePrefix(tool.Join());  // the finish message closes the connection
    // Every message but the finish message follows two probes on a connection that is up.
    EXPECT_EQ(s.Kinds, (std::vector<int>{2, 6, 6, 4, 6, 6, 4, 6, 6, 5, 6, 1}));
    ASSERT_EQ(s.Messages.size(), 12u);
    auto* startup = dynamic_cast<TStartupMessage*>(s.Messages[0].get());
    ASSERT_TRUE(startup);
    EXPECT_EQ(startup->Description, u"DataAccess monitoring is started");
    EXPECT_EQ(startup->EventType, 0);
    EXPECT_FALSE(startup->ExeName.empty());
    // Index 6 is the second start: startup, two probes, first start, two probes, then it.
    EXPECT_EQ(dynamic_cast<TEventStartMessage*>(s.Messages[6].get())->EventID, 2);
    auto* ended = dynamic_cast<TEventEndMessage*>(s.Messages[9].get());
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->EventID, 2);
    EXPECT_EQ(ended->RowsAffected, 4);
    auto* finish = dynamic_cast<TEventMessage*>(s.Messages[11].get());
    EXPECT_EQ(finish->EventType, 1);
    EXPECT_EQ(finish->Description, u"DataAccess monitoring is finished");
}

TEST(DBMonitorClient, ToolRestartGetsAFreshStartupMessage) {
    auto listener = std::make_unique<looptest::TLoopbackListener>();
    const int port = listener->Port();
    auto monitor = NewMonitor(port);
    monitor->SendStartup();
    TMonitorEvent one = Event(u"one");
    monitor->SendEventStart(one);

    int fd = listener->Accept();
    ASSERT_GE(fd, 0);
    // The first connection carries the startup message, two probes and the start of event "one".
    TStream s1 = ReadUntil(fd, [](const TStream& s) { return s.Kinds.size() >= 4; });
    EXPECT_EQ(s1.Kinds, (std::vector<int>{2, 6, 6, 4}));
    // The tool goes away and comes back on the same port.
    ::close(fd);
    listener.reset();
    looptest::TLoopbackListener restarted(8, port);
    ASSERT_TRUE(restarted.Valid());

    TMonitorEvent two = Event(u"two");
    monitor->SendEventStart(two);
    int fd2 = restarted.Accept();
    ASSERT_GE(fd2, 0);
    TStream s2 = ReadUntil(fd2, [](const TStream& s) { return s.Kinds.size() >= 2; });
    // SendStartup was not called again, yet the new connection opens with a startup message before
    // the waiting start.
    ASSERT_EQ(s2.Kinds, (std::vector<int>{2, 4}));
    EXPECT_EQ(s2.Description(1), u"two");
    monitor.reset();
    ::close(fd2);
}

TEST(DBMonitorClient, FinishIsDroppedWhenTheToolIsNotConnected) {
    looptest::TLoopbackListener tool;
    auto monitor = NewMonitor(tool.Port());
    monitor->SendFinish();
    monitor.reset();  // the sender has handled everything queued once the client is gone
    // An accept with no wait returning -1 means the client never opened a connection.
    EXPECT_EQ(tool.Accept(0), -1);
}

TEST(DBMonitorClient, UnreachableToolDropsMessagesAndRetriesOnlyAfterTheDelay) {
    rtl::TScopedManualClock clock;
    const int port = looptest::UnusedPort();
    auto monitor = NewMonitor(port);
    // A 60000-tick delay means that, once the first connect fails, the manual clock alone decides
    // when the next attempt may happen.
    monitor->ReconnectTimeout = 60000;
    for (int i = 0; i < 20; ++i) {
        TMonitorEvent e = Event(u"lost");
        monitor->SendEventStart(e);
    }
    // Everything is dropped without waiting on the network.
    const auto drained = [&] {
        // The deadline uses the real steady clock, not the manual one, so the wait ends even
        // though the manual clock never moves.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (monitor->QueuedCount() > 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        return monitor->QueuedCount() == 0;
    };
    ASSERT_TRUE(drained());
    // Within the delay the client does not try again, even once the tool listens.
    looptest::TLoopbackListener late(8, port);
    ASSERT_TRUE(late.Valid());
    TMonitorEvent e = Event(u"still lost");
    monitor->SendEventStart(e);
    ASSERT_TRUE(drained());
    EXPECT_EQ(late.Accept(0), -1);
    // 59000 ticks is still short of the 60000 delay, so this message is dropped as well without a
    // connect.
    clock.Advance(59000);
    monitor->SendEventStart(e);
    ASSERT_TRUE(drained());
    EXPECT_EQ(late.Accept(0), -1);
    // Once the delay has passed, the next message reaches the tool.
    clock.Advance(1001);
    TMonitorEvent found = Event(u"found");
    monitor->SendEventStart(found);
    const int fd = late.Accept();
    ASSERT_GE(fd, 0);
    TStream s = ReadUntil(fd, [](const TStream& st) { return st.Kinds.size() >= 2; });
    ASSERT_EQ(s.Kinds, (std::vector<int>{2, 4}));
    EXPECT_EQ(s.Description(1), u"found");
    monitor.reset();
    ::close(fd);
}

TEST(DBMonitorClient, FullRingDropsTheNewMessageAndKeepsTheWaitingOnesInOrder) {
    // The sender stays stuck connecting while the tool's accept queue is full, so the ring fills.
    looptest::TLoopbackListener tool(0);
    const std::vector<int> fillers = looptest::FillAcceptQueue(tool.Port(), 2);
    auto monitor = NewMonitor(tool.Port());
    // The sender stays in its connect attempt while the accept queue is full, so messages pile up
    // in the ring.
    monitor->SendTimeout = 5000;
    std::vector<WideString> sent;
    for (int i = 1; i <= 1001; ++i) {
        WideString d = u"m" + rtl::AnsiToWide(std::to_string(i));
        TMonitorEvent e = Event(d.c_str());
        monitor->SendEventStart(e);
        if (i <= 1000) sent.push_back(d);
    }
    // The ring holds 1000 messages, so the 1001st is refused, yet it still consumed event id 1001.
    EXPECT_EQ(monitor->QueuedCount(), 1000);
    EXPECT_EQ(monitor->LastEventID(), 1001);
    // The startup message is dropped like any other, yet kept: every new connection sends it.
    monitor->SendStartup();
    EXPECT_EQ(monitor->QueuedCount(), 1000);
    for (int fd : fillers) ::close(fd);

    // Take the abandoned queued connections until the client's arrives with data.
    TStream s;
    // The fillers' connections are accepted first and yield no messages; up to five accepts are
    // tried before giving up on the client's connection.
    for (int attempt = 0; attempt < 5 && s.Messages.empty(); ++attempt) {
        int fd = tool.Accept(5000);
        if (fd < 0) break;
        s = ReadUntil(fd, [](const TStream& st) {
            // With a startup message and then two probes before each start, all 1000 starts make 1
            // + 3 × 1000 = 3001 messages; the first length of at least 2 + 3 × 999 = 2999 that
            // ends on a start is 3001, so the wait covers every queued start.
            return !st.Kinds.empty() && st.Kinds.back() == 4 && st.Messages.size() >= 2 + 3 * 999;
        });
        if (!s.Messages.empty()) {
            monitor.reset();
            ::close(fd);
        } else {
            ::close(fd);
        }
    }
    std::vector<WideString> got;
    for (size_t i = 0; i < s.Messages.size(); ++i)
        if (s.Kinds[i] == 4) got.push_back(s.Description(i));
    EXPECT_EQ(got, sent);
    ASSERT_FALSE(s.Kinds.empty());
    EXPECT_EQ(s.Kinds.front(), 2);
}

TEST(DBMonitorClient, StartAndEndTakeTheEventsFieldsAndTheTicksOfTheirMoments) {
    rtl::TScopedManualClock clock(46000.0, 0x50000000);
    looptest::TLoopbackListener tool;
    auto monitor = NewMonitor(tool.Port());
    TMonitorEvent e = Event(u"exec", 3);
    e.ObjectID = 7;
    e.ObjectName = u"q1";
    e.ObjectType = 2;
    e.ObjectTypeName = u"TQ";
    e.ParentID = 8;
    e.ParentName = u"c1";
    e.ParentType = 1;
    e.ParentTypeName = u"TC";
    e.Params = {{u"p", u"Integer", u"IN", u"5"}};
    e.CallStack = {u"outer", u"inner"};
    monitor->SendEventStart(e);

    const int fd = tool.Accept();
    ASSERT_GE(fd, 0);
    TStream s = ReadUntil(fd, [](const TStream& st) { return !st.Kinds.empty() && st.Kinds.back() == 4; });
    ASSERT_FALSE(s.Kinds.empty());
    auto* start = dynamic_cast<TEventStartMessage*>(s.Messages.back().get());
    ASSERT_TRUE(start);
    EXPECT_EQ(start->EventID, e.EventID);
    EXPECT_EQ(start->EventType, 3);
    // The start time is the manual clock's tick at the moment SendEventStart queued the event.
    EXPECT_EQ(start->StartTime, 0x50000000);
    EXPECT_EQ(start->ObjectID, 7);
    EXPECT_EQ(start->ObjectName, u"q1");
    EXPECT_EQ(start->ObjectType, 2);
    EXPECT_EQ(start->ObjectTypeName, u"TQ");
    EXPECT_EQ(start->ParentID, 8);
    EXPECT_EQ(start->ParentName, u"c1");
    EXPECT_EQ(start->ParentType, 1);
    EXPECT_EQ(start->ParentTypeName, u"TC");
    EXPECT_EQ(start->SQL, u"select 1");
    ASSERT_EQ(start->Params.size(), 1u);
    EXPECT_EQ(start->Params[0].Value, u"5");
    EXPECT_EQ(start->CallStack, (TWideStringDynArray{u"outer", u"inner"}));

    // The sender is idle again, so the clock moves under no one.
    clock.Advance(250);
    e.Failed = true;
    e.ErrorText = u"no such table";
    e.RowsAffected = 3;
    // The end message carries the parameters as they stand at SendEventEnd, so the OUT value 6
    // replaces the earlier 5.
    e.Params = {{u"p", u"Integer", u"OUT", u"6"}};
    monitor->SendEventEnd(e);
    s = ReadUntil(fd, [](const TStream& st) { return !st.Kinds.empty() && st.Kinds.back() == 5; });
    ASSERT_FALSE(s.Kinds.empty());
    auto* end = dynamic_cast<TEventEndMessage*>(s.Messages.back().get());
    ASSERT_TRUE(end);
    EXPECT_EQ(end->EventID, e.EventID);
    // The end time is the tick at SendEventEnd, 250 after the start.
    EXPECT_EQ(end->EndTime, 0x50000000 + 250);
    EXPECT_EQ(end->Failed, 1);
    EXPECT_EQ(end->ErrorText, u"no such table");
    EXPECT_EQ(end->RowsAffected, 3);
    ASSERT_EQ(end->Params.size(), 1u);
    EXPECT_EQ(end->Params[0].Value, u"6");
    monitor.reset();
    ::close(fd);
}

TEST(DBMonitorClient, RingKeepsTheOrderWhereItWrapsAround) {
    looptest::TLoopbackListener tool;
    auto monitor = NewMonitor(tool.Port());
    std::vector<WideString> sent;
    const auto queue = [&](int From, int To) {
        for (int i = From; i <= To; ++i) {
            WideString d = u"m" + rtl::AnsiToWide(std::to_string(i));
            TMonitorEvent e = Event(d.c_str());
            monitor->SendEventStart(e);
            sent.push_back(d);
        }
    };
    const auto starts = [](const TStream& st) {
        std::vector<WideString> got;
        for (size_t i = 0; i < st.Messages.size(); ++i)
            if (st.Kinds[i] == 4) got.push_back(st.Description(i));
        return got;
    };
    // Two batches of 700 each fit the ring, and the second runs past its last slot.
    queue(1, 700);
    const int fd = tool.Accept();
    ASSERT_GE(fd, 0);
    TStream s = ReadUntil(fd, [&](const TStream& st) { return starts(st).size() >= 700; });
    ASSERT_EQ(starts(s).size(), 700u);
    // The first batch has been read in full, so the ring is empty again and all 700 new messages
    // fit, though together the batches exceed the 1000 slots.
    queue(701, 1400);
    TStream rest = ReadUntil(fd, [&](const TStream& st) { return starts(st).size() >= 700; });
    std::vector<WideString> got = starts(s);
    for (const WideString& d : starts(rest)) got.push_back(d);
    EXPECT_EQ(got, sent);
    monitor.reset();
    ::close(fd);
}

TEST(DBMonitorClient, ProcessClientIsOneInstance) {
    // GetDBMonitor returns the same non-null instance on each call, with a reconnect delay of 5000
    // and a send time-out of 1000.
    EXPECT_NE(GetDBMonitor(), nullptr);
    EXPECT_EQ(GetDBMonitor(), GetDBMonitor());
    EXPECT_EQ(GetDBMonitor()->ReconnectTimeout, 5000);
    EXPECT_EQ(GetDBMonitor()->SendTimeout, 1000);
}

TEST(DBMonitorClient, ToolThatNeverAnswersDoesNotHoldTheShutdown) {
    looptest::TLoopbackListener tool(0);
    const std::vector<int> fillers = looptest::FillAcceptQueue(tool.Port(), 2);
    auto monitor = NewMonitor(tool.Port());
    // The accept queue is full, so the connect can only end by this time-out, which then bounds
    // how long destruction waits.
    monitor->SendTimeout = 300;  // below a second still bounds the connect and the sends
    TMonitorEvent e = Event(u"stuck");
    monitor->SendEventStart(e);
    monitor->SendStartup();
    monitor.reset();  // returns once the connect has timed out
    for (int fd : fillers) ::close(fd);
    // Nothing reached the tool: what it holds are the fillers' connections, which sent nothing.
    int accepted = 0;
    for (int fd; (fd = tool.Accept(0)) != -1; ++accepted) {
        char byte = 0;
        // A result of 0 or -1 means no byte was waiting; anything above 0 would mean the client's
        // data reached the tool.
        EXPECT_LE(::recv(fd, &byte, 1, MSG_DONTWAIT), 0);
        ::close(fd);
    }
    // At most the two fillers' connections were accepted.
    EXPECT_LE(accepted, 2);
}
