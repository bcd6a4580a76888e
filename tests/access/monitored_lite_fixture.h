// A dataset fixture watched by an SQL monitor, and the monitor tool's messages as a test reads
// them back.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "data/access/DASQLMonitor.h"
#include "data/access/DBMonitorClient.h"
#include "tests/access/lite_dataset_fixture.h"

namespace monitortest {

using namespace daccess;

// Keeps the OnSQL texts of the trace flags the test hears.
struct MonitoredLiteFixture : litedataset::LiteDataSetFixture {
    virtual bool Hears(TDATraceFlag Flag) const = 0;

    void SetUp() override {
        LiteDataSetFixture::SetUp();
        Conn->SetName("conn1");
        Conn->SetUsername("u");
        Conn->SetServer("s");
        // Made while its owner loads, so it has neither activated nor reached for the monitor tool yet.
        Owner.reset(rtl::Create<rtl::TComponent>(nullptr));
        Owner->SetComponentStateFlag(rtl::csLoading, true);
        Monitor = rtl::Create<TCustomDASQLMonitor>(Owner.get());
        Owner->SetComponentStateFlag(rtl::csLoading, false);
        Monitor->SetOptions({});
        Monitor->OnSQL = [this](rtl::TObject*, const AnsiString& Text, TDATraceFlag Flag) {
            if (Hears(Flag)) Heard.push_back(Text);
        };
    }
    void TearDown() override {
        Owner.reset();
        LiteDataSetFixture::TearDown();
    }
    rtl::TOwnedPtr<rtl::TComponent> Owner;
    TCustomDASQLMonitor* Monitor = nullptr;
    std::vector<AnsiString> Heard;
};

// The process has one monitor client: what an earlier monitor queued must be sent before a test
// points it elsewhere.
inline void WaitForMonitorQueue() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (GetDBMonitor()->QueuedCount() > 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
}

using TMessagePtr = std::unique_ptr<TMonitorMessage, rtl::TObjectDeleter>;

inline std::vector<TMessagePtr> DecodeAll(const std::string& Bytes) {
    std::vector<TMessagePtr> out;
    TBufferMessageUnpacker reader(Bytes);
    while (reader.Remaining() > 0) {
        int kind = 0;
        if (TMessagePtr msg = ReadMonitorMessage(reader, kind)) out.push_back(std::move(msg));
    }
    return out;
}

}  // namespace monitortest
