// The monitor tool reads the stream with its own reader, so each message is checked here byte for
// byte against hand-written bytes rather than through this system's reader.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "data/access/DBMonitorMessages.h"
#include "framework/rtl/Text.h"
#include "loopback_server.h"

using namespace daccess;

namespace {

std::string Int(int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    return {static_cast<char>(u >> 24), static_cast<char>(u >> 16), static_cast<char>(u >> 8), static_cast<char>(u)};
}

std::string Str(const std::string& Utf8) { return Int(static_cast<int32_t>(Utf8.size())) + Utf8; }

}  // namespace

TEST(MonitorWireBytes, EveryMessageKindInFieldOrder) {
    looptest::TCapture tool;
    ASSERT_TRUE(tool.Valid());
    rtl::TOwnedPtr<TSocketMessagePacker> packer(rtl::Create<TSocketMessagePacker>());
    packer->Host = "";  // the local machine
    packer->Port = tool.Port();
    ASSERT_TRUE(packer->Connect());

    rtl::TOwnedPtr<TStartupMessage> startup(rtl::Create<TStartupMessage>());
    startup->ProcessId = 77;
    startup->Description = u"DataAccess monitoring is started";
    startup->ExeName = u"/opt/app";

    rtl::TOwnedPtr<TEventStartMessage> start(rtl::Create<TEventStartMessage>());
    start->ProcessId = 77;
    start->EventType = 8;
    start->Description = u"SQL Prepare: \u0432\u044B\u0431\u043E\u0440";
    start->EventID = 3;
    start->StartTime = 1000;
    start->ObjectID = 11;
    start->ObjectName = u"q";
    start->ObjectType = 4;
    start->ObjectTypeName = u"TQ";
    start->ParentID = 12;
    start->ParentName = u"c";
    start->ParentType = 1;
    start->ParentTypeName = u"TC";
    start->SQL = u"select";
    start->Params = {{u"k", u"Integer", u"IN", u"1"}};
    start->CallStack = {u"f"};

    rtl::TOwnedPtr<TEventEndMessage> end(rtl::Create<TEventEndMessage>());
    end->ProcessId = 77;
    end->EventType = 10;
    end->Description = u"d";
    end->EventID = 3;
    end->EndTime = -2;
    end->Failed = 0;
    end->RowsAffected = 258;

    packer->Send(*startup);
    EXPECT_TRUE(packer->Ping());
    packer->Send(*start);
    packer->Send(*end);
    packer->Disconnect();

    const std::string expected =
        Int(2) + Int(77) + Int(0) + Str("DataAccess monitoring is started") + Str("/opt/app") +  //
        Int(6) +                                                                                 //
        Int(4) + Int(77) + Int(8) + Str(rtl::WideToUTF8(start->Description)) + Int(3) + Int(1000) + Int(11) + Str("q") +
        Int(4) + Str("TQ") + Int(12) + Str("c") + Int(1) + Str("TC") + Str("select") +  //
        Int(1) + Str("k") + Str("Integer") + Str("IN") + Str("1") +                     //
        Int(1) + Str("f") +                                                             //
        Int(5) + Int(77) + Int(10) + Str("d") + Int(3) + Int(-2) + Int(0) + Int(0) + Int(0) + Int(258);
    const std::string got = tool.Join();
    EXPECT_EQ(got, expected);
    // Five Cyrillic letters are ten bytes: the count is of bytes, not of characters.
    EXPECT_NE(got.find(Int(23) + "SQL Prepare: "), std::string::npos);
}

// The buffer grows to what one write needs or to twice its size, whichever is more, up to 32768.
TEST(MonitorWireBytes, TheBufferGrowsByTheLargerOfNeedAndDoubling) {
    struct Case {
        std::vector<size_t> Strings;  // descriptions sent one after another, in bytes
        int Size;
    };
    // Kind, process id, event type and the string's length come before its bytes: 16 bytes.
    const Case cases[] = {
        {{1010}, 2048},        // 1008 bytes free are too few: doubled
        {{1008}, 1024},        // exactly fits
        {{3000}, 3016},        // what the write needs is more than double
        {{1500, 3000}, 4096},  // 2048, then doubled again
        {{40000}, 32768},      // never past the cap; the text leaves in pieces
    };
    for (const Case& c : cases) {
        looptest::TCapture tool;
        rtl::TOwnedPtr<TSocketMessagePacker> packer(rtl::Create<TSocketMessagePacker>());
        packer->Host = "127.0.0.1";
        packer->Port = tool.Port();
        ASSERT_TRUE(packer->Connect());
        std::string expected;
        for (size_t n : c.Strings) {
            rtl::TOwnedPtr<TEventMessage> msg(rtl::Create<TEventMessage>());
            msg->ProcessId = 1;
            msg->Description = WideString(n, u'a');
            packer->Send(*msg);
            expected += Int(1) + Int(1) + Int(0) + Str(std::string(n, 'a'));
        }
        EXPECT_EQ(packer->BufferSize(), c.Size) << c.Strings.back();
        packer->Disconnect();
        EXPECT_EQ(tool.Join(), expected);
    }
}
