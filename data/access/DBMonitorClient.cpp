/*
 * Queues trace events from any thread into a fixed ring of 1001 slots, and one sender thread,
 * started with the first message, writes them to the monitor tool through a socket packer.
 * AddEvent stores a message at the tail under FLock and signals an auto-reset event. The sender
 * wakes and empties the ring from the head, connecting when needed and sending the shared startup
 * message ahead of the others on each new connection. The startup message is built once and never
 * freed by FreeMessage, so the ring may hold it several times. The destructor stops the sender
 * before it frees what remains.
 */
#include "data/access/DBMonitorClient.h"

#include <unistd.h>

#include <fstream>
#include <iterator>

#include "framework/rtl/Clock.h"
#include "framework/rtl/Text.h"

namespace daccess {

namespace {

// The program's own path as its command line gives it, else the executable's file name.
WideString ExecutableName() {
    // The command line holds NUL-separated arguments; the first is read up to its NUL. When it is
    // missing or empty, the link target of /proc/self/exe is used; readlink writes no terminator,
    // so exactly n bytes are copied.
    std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
    std::string first;
    if (cmdline) std::getline(cmdline, first, '\0');
    if (first.empty()) {
        char buf[4096];
        ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf);
        if (n > 0) first.assign(buf, static_cast<size_t>(n));
    }
    return rtl::UTF8ToWide(first);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TEventSendThread

void TEventSendThread::Start() {
    // The thread captures this, so it must be joined through WaitFor before the object goes;
    // destroying a joinable std::thread ends the program.
    FThread = std::thread([this] { Execute(); });
}

void TEventSendThread::WaitFor() {
    if (FThread.joinable()) FThread.join();
}

void TEventSendThread::Execute() {
    bool stop = false;
    while (!stop) {
        // One wake drains the whole ring, so several signals raised while sending fold into a
        // single pass.
        FMonitor.WaitForEvent();
        // Told to stop: what was queued before still goes out, then the thread ends.
        stop = FTerminated;
        FMonitor.SendPending();
    }
}

// ---------------------------------------------------------------------------------------------
// TDBMonitor

TDBMonitor::TDBMonitor() = default;

// Order matters: terminate, signal under the event lock so a waiting sender wakes, join, and only
// then touch the ring, because the sender reads and frees its slots.
TDBMonitor::~TDBMonitor() {
    if (FSendThread) {
        // A design-time host may unload this code right after: the sender leaves at once and
        // what still waits in the ring is dropped.
        if (IsDesignTime) FAbandoned = true;
        FSendThread->Terminate();
        {
            std::lock_guard<std::mutex> guard(FEventLock);
            FSignaled = true;
        }
        FEventCond.notify_all();
        FSendThread->WaitFor();
        FSendThread.reset();
    }
    // Whatever could not be sent is still owned by the ring.
    for (int i = FHead.load(); i != FTail.load(); i = (i + 1) % RingSize) FreeMessage(FRing[static_cast<size_t>(i)]);
    // Freed last: while the loop runs, FreeMessage must still recognise the startup message in the
    // ring and skip it.
    rtl::TObject::Free(FStartupMessage.exchange(nullptr));
}

int TDBMonitor::QueuedCount() const noexcept {
    int n = FTail.load() - FHead.load();
    // Example: head 1000 and tail 3 give -997 + 1001 = 4 messages. The head slot counts until its
    // message is sent, because the head moves only afterwards.
    return n < 0 ? n + RingSize : n;
}

TStartupMessage* TDBMonitor::StartupMessage() {
    std::lock_guard<std::mutex> guard(FStartupLock);
    TStartupMessage* msg = FStartupMessage.load();
    if (!msg) {
        msg = rtl::Create<TStartupMessage>();
        msg->EventType = ET_STARTUP;
        // Lock order here is FStartupLock, then FOptionsLock.
        std::lock_guard<std::mutex> options(FOptionsLock);
        msg->Description = Caption + u" monitoring is started";
        msg->ExeName = ExecutableName();
        FStartupMessage.store(msg);
    }
    return msg;
}

void TDBMonitor::FreeMessage(TMonitorMessage* Message) noexcept {
    // Null is ignored; the shared startup message belongs to FStartupMessage and is never freed
    // here.
    if (Message && Message != FStartupMessage.load()) rtl::TObject::Free(Message);
}

void TDBMonitor::SetOptions(const WideString& ACaption, const AnsiString& AHost, int APort, int AReconnectTimeout,
                            int ASendTimeout, bool AIsDesignTime) {
    std::lock_guard<std::mutex> options(FOptionsLock);
    Caption = ACaption;
    Host = AHost;
    Port = APort;
    ReconnectTimeout = AReconnectTimeout;
    SendTimeout = ASendTimeout;
    IsDesignTime = AIsDesignTime;
}

void TDBMonitor::SendStartup() { AddEvent(StartupMessage()); }

void TDBMonitor::SendFinish() {
    auto* msg = rtl::Create<TEventMessage>();
    msg->EventType = ET_FINISH;
    // The guard lives until the function ends, so the options lock is still held while AddEvent
    // runs.
    std::lock_guard<std::mutex> options(FOptionsLock);
    msg->Description = Caption + u" monitoring is finished";
    AddEvent(msg);
}

void TDBMonitor::SendEventStart(TMonitorEvent& Event) {
    // The atomic pre-increment gives each event a distinct id across threads, starting at 1.
    Event.EventID = ++FLastEventID;
    auto* msg = rtl::Create<TEventStartMessage>();
    msg->EventType = Event.EventType;
    msg->Description = Event.Description;
    msg->EventID = Event.EventID;
    msg->StartTime = static_cast<int32_t>(rtl::GetTickCount());
    msg->ObjectID = Event.ObjectID;
    msg->ObjectName = Event.ObjectName;
    msg->ObjectType = Event.ObjectType;
    msg->ObjectTypeName = Event.ObjectTypeName;
    msg->ParentID = Event.ParentID;
    msg->ParentName = Event.ParentName;
    msg->ParentType = Event.ParentType;
    msg->ParentTypeName = Event.ParentTypeName;
    msg->SQL = Event.SQL;
    msg->Params = Event.Params;
    msg->CallStack = Event.CallStack;
    AddEvent(msg);
}

void TDBMonitor::SendEventEnd(const TMonitorEvent& Event) {
    auto* msg = rtl::Create<TEventEndMessage>();
    msg->EventType = Event.EventType;
    msg->Description = Event.Description;
    // With no id on the event, the latest issued id is used.
    msg->EventID = Event.EventID != 0 ? Event.EventID : FLastEventID.load();
    msg->EndTime = static_cast<int32_t>(rtl::GetTickCount());
    msg->Failed = Event.Failed ? 1 : 0;
    msg->ErrorText = Event.ErrorText;
    msg->Params = Event.Params;
    msg->RowsAffected = Event.RowsAffected;
    AddEvent(msg);
}

void TDBMonitor::AddEvent(TMonitorMessage* Message) {
    {
        std::lock_guard<std::mutex> guard(FLock);
        int tail = FTail.load();
        // One slot always stays empty so that a full ring differs from an empty one. Example: tail
        // 1000 wraps to 0, and if the head is 0 the ring is full.
        int next = tail + 1 == RingSize ? 0 : tail + 1;
        if (next == FHead.load()) {
            // Full: the new message is dropped, the waiting ones are kept.
            FreeMessage(Message);
            return;
        }
        FRing[static_cast<size_t>(tail)] = Message;
        FTail.store(next);
        // Created under FLock, so exactly one sender is started.
        if (!FSendThread) {
            FSendThread = std::make_unique<TEventSendThread>(*this);
            FSendThread->Start();
        }
    }
    {
        std::lock_guard<std::mutex> guard(FEventLock);
        FSignaled = true;
    }
    FEventCond.notify_one();
}

void TDBMonitor::WaitForEvent() {
    std::unique_lock<std::mutex> lock(FEventLock);
    // The predicate catches a signal raised before the wait began; clearing the flag afterwards
    // makes the event auto-reset.
    FEventCond.wait(lock, [this] { return FSignaled; });
    FSignaled = false;
}

void TDBMonitor::SendPending() {
    // FAbandoned is checked before each message, so the destructor can stop the sender between two
    // sends.
    while (!FAbandoned.load() && FHead.load() != FTail.load()) {
        int head = FHead.load();
        TMonitorMessage* msg = FRing[static_cast<size_t>(head)];
        try {
            SendOne(msg);
        } catch (...) {
            // Nothing of the sending reaches a tracing thread; the message is dropped.
        }
        FreeMessage(msg);
        // The slot is cleared and the head advanced only after the message is freed, so AddEvent
        // cannot reuse a slot still being sent.
        FRing[static_cast<size_t>(head)] = nullptr;
        FHead.store(head + 1 == RingSize ? 0 : head + 1);
    }
}

void TDBMonitor::SendOne(TMonitorMessage* Message) {
    // A finish message never opens a connection: it goes out only if a ping succeeded, and after
    // it the connection is closed.
    const bool connected = FPacker && FPacker->Ping();
    const bool isFinish =
        Message->MsgType() == MSG_EVENT && static_cast<TEventMessage*>(Message)->EventType == ET_FINISH;
    bool go = connected;
    bool reconnected = false;
    if (!isFinish) {
        if (FPacker && FPacker->Ping()) {
            go = true;
        } else {
            if (!FPacker) FPacker.reset(rtl::Create<TSocketMessagePacker>());
            {
                std::lock_guard<std::mutex> options(FOptionsLock);
                FPacker->Host = Host;
                FPacker->Port = Port;
                FPacker->ReconnectTimeout = ReconnectTimeout;
                FPacker->SendTimeout = SendTimeout;
            }
            go = FPacker->Connect();
            reconnected = go;
        }
    }
    if (!go) return;
    // The tool learns the process again on every new connection.
    TStartupMessage* startup = StartupMessage();
    // The startup message goes first whenever the first ping failed or a new connection was made,
    // unless it is the message itself.
    if ((!connected || reconnected) && Message != startup) FPacker->Send(*startup);
    FPacker->Send(*Message);
    if (isFinish) FPacker->Disconnect();
}

TDBMonitor* GetDBMonitor() {
    // The deleter frees the client at exit, and its destructor stops the sender.
    static std::unique_ptr<TDBMonitor, rtl::TObjectDeleter> instance(rtl::Create<TDBMonitor>());
    return instance.get();
}

}  // namespace daccess
