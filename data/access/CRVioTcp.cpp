/*
 * Implements the TCP transport on POSIX sockets. Connect creates the socket, and ConnectStep
 * resolves the host and connects, optionally under one deadline shared by a threaded look-up and a
 * polled non-blocking connect. Connect then sets no-delay, keep-alive and the timeouts. ReadNoWait
 * and WriteNoWait each do one recv or send, retry on interrupt and turn errors into 0 with
 * FLastError set. Host and port cannot change while the socket is open; timeouts set then are
 * applied to it at once.
 */
#include "data/access/CRVioTcp.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

#include "framework/rtl/Streams.h"

namespace daccess {

namespace {

constexpr const char* SLocalHost = "127.0.0.1";
constexpr int KeepAliveIdleMs = 15000;
constexpr int KeepAliveIntervalMs = 1000;

// Seconds as the milliseconds poll takes; a wait too long to count is the longest it can count.
int SecondsToMs(int Seconds) {
    // The multiply is done in 64 bits. Example: 3000000 seconds is 3000000000 ms, past int's
    // range, so the result becomes int's maximum instead of wrapping.
    return static_cast<int>(std::min<int64_t>(int64_t{Seconds} * 1000, std::numeric_limits<int>::max()));
}

AnsiString SocketErrorText(const char* Where, int Code) {
    return rtl::Format("Socket error on %s. WSAGetLastError return %d($%X)", {Where, Code, Code});
}

int SystemResolve(const AnsiString& Host, uint32_t& Address) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    int rc = getaddrinfo(Host.c_str(), nullptr, &hints, &found);
    if (rc != 0 || !found) {
        // EAI_SYSTEM means the cause is in errno; other codes are getaddrinfo's own.
        int code = rc == EAI_SYSTEM ? errno : rc;
        if (found) freeaddrinfo(found);
        // A failure that yields code 0 is still reported as an error, so 0 always comes with an
        // address.
        return code != 0 ? code : EAI_NONAME;
    }
    // Only the first result is used. The hints limit results to IPv4, so the cast to sockaddr_in
    // holds, and the address stays in network byte order.
    Address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    return 0;
}

// Runs the host-name look-up of a timed connect in a short-lived thread that the caller waits for
// no longer than the time-out. A look-up still running then is left to end on its own: it only
// touches the state it shares with this object, never the transport or its socket.
class TConnector {
public:
    TConnector(const TCRVioTcp::TResolver& Resolver, const AnsiString& Host) : FState(std::make_shared<TState>()) {
        // The thread captures the shared state, resolver and host by value, so they stay alive
        // after this TConnector and its caller are gone.
        std::thread([State = FState, Resolver, Host] {
            uint32_t address = 0;
            int code;
            try {
                code = Resolver(Host, address);
            } catch (...) {
                // A throwing resolver counts as a failed look-up rather than escaping the thread,
                // which would end the process.
                code = EAI_FAIL;
            }
            std::lock_guard<std::mutex> guard(State->Lock);
            State->Code = code;
            State->Address = address;
            State->Finished = true;
            State->Done.notify_all();
        }).detach();
    }

    // False when the deadline passed first.
    bool Wait(std::chrono::steady_clock::time_point Deadline, uint32_t& Address, int& Code) {
        std::unique_lock<std::mutex> lock(FState->Lock);
        // The predicate covers spurious wake-ups and a result that arrived before the wait began.
        if (!FState->Done.wait_until(lock, Deadline, [&] { return FState->Finished; })) return false;
        Address = FState->Address;
        Code = FState->Code;
        return true;
    }

private:
    struct TState {
        std::mutex Lock;
        std::condition_variable Done;
        bool Finished = false;
        int Code = 0;
        uint32_t Address = 0;
    };
    std::shared_ptr<TState> FState;
};

}  // namespace

TCRVioTcp::~TCRVioTcp() { Close(); }

void TCRVioTcp::SetTimeout(int Value) {
    SetReceiveTimeout(Value);
    // The value is in seconds. Connect times the connect only when it is positive.
    FConnectionTimeout = Value;
}

void TCRVioTcp::SetHost(const AnsiString& Value) {
    if (Value == FHost) return;
    if (IsOpen()) throw SocketException("Cannot change Host for open socket.", CR_OPEN_SOCKET, {});
    FHost = Value;
}

void TCRVioTcp::SetPort(int Value) {
    if (Value == FPort) return;
    if (IsOpen()) throw SocketException("Cannot change Port for open socket.", CR_OPEN_SOCKET, {});
    FPort = Value;
}

void TCRVioTcp::ApplyTimeout(int Option, int Seconds) {
    timeval tv{};
    tv.tv_sec = Seconds;
    // Throws rather than returning, so inside Connect the catch block closes the socket.
    if (setsockopt(FSd, SOL_SOCKET, Option, &tv, sizeof tv) != 0) {
        int code = errno;
        throw rtl::EOSError(rtl::Format("System Error.  Code: %d.\r\n%s", {code, rtl::SysErrorMessage(code)}));
    }
}

void TCRVioTcp::SetReceiveTimeout(int Value) {
    if (Value == FReceiveTimeout) return;
    FReceiveTimeout = Value;
    // A negative value is sent as 0, which the socket layer takes as no receive timeout.
    if (IsOpen()) ApplyTimeout(SO_RCVTIMEO, Value < 0 ? 0 : Value);
}

void TCRVioTcp::SetSendTimeout(int Value) {
    if (Value == FSendTimeout) return;
    FSendTimeout = Value;
    // Values below 1 are stored but not applied, so an open socket keeps its current send timeout.
    if (IsOpen() && Value >= 1) ApplyTimeout(SO_SNDTIMEO, Value);
}

void TCRVioTcp::SetResolver(TResolver Value) { FResolver = std::move(Value); }

// Connects the open socket to the host (a dotted address or a name to resolve) and port: 0, or the
// error code with FLastError/FLastErrorCode set. With a timeout the look-up runs in its own thread,
// the connect is non-blocking and waited for by poll, and both share one deadline; TimedOut tells a
// timeout from a refusal. The socket's blocking mode is put back.
int TCRVioTcp::ConnectStep(int TimeoutMs, bool& TimedOut) {
    using Clock = std::chrono::steady_clock;
    TimedOut = false;
    const bool timed = TimeoutMs > 0;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(TimeoutMs);
    auto timeOut = [&] {
        TimedOut = true;
        FLastErrorCode = ETIMEDOUT;
        FLastError = "Connection timed out";
        return CR_SOCKET_CREATE;
    };

    // Cut down to 16 bits, such a port would name another one that may well be listening.
    if (FPort < 0 || FPort > 0xFFFF) {
        FLastErrorCode = EINVAL;
        FLastError = SocketErrorText("connect", EINVAL);
        return CR_CONN_REFUSED;
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(FPort));
    // An empty host means the loopback address.
    const AnsiString host = FHost.empty() ? AnsiString(SLocalHost) : FHost;
    // A dotted IPv4 literal is used as is; anything else goes through the resolver, which is the
    // system look-up unless one was set.
    if (inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1) {
        const TResolver resolver = FResolver ? FResolver : TResolver(SystemResolve);
        uint32_t address = 0;
        int code;
        if (!timed)
            code = resolver(host, address);
        else if (!TConnector(resolver, host).Wait(deadline, address, code))
            return timeOut();
        if (code != 0) {
            FLastError = SocketErrorText("connect", code);
            FLastErrorCode = code;
            return CR_SOCKET_CREATE;
        }
        addr.sin_addr.s_addr = address;
    }

    int flags = fcntl(FSd, F_GETFL, 0);
    // The socket is non-blocking only when timed, so connect returns at once with EINPROGRESS and
    // poll can bound the wait.
    if (timed) fcntl(FSd, F_SETFL, flags | O_NONBLOCK);
    int rc;
    // An untimed connect retries after a signal. A timed one treats EINTR like EINPROGRESS below,
    // since the attempt carries on.
    do {
        rc = ::connect(FSd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    } while (rc != 0 && errno == EINTR && !timed);
    int code = rc == 0 ? 0 : errno;
    // A connect in progress is only a success once the socket says so.
    if (timed && rc != 0 && (code == EINPROGRESS || code == EINTR)) {
        pollfd p{FSd, POLLOUT, 0};
        int ready;
        do {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            // Each pass recomputes the time left from the shared deadline, so time spent on the
            // look-up is taken off. A passed deadline polls with 0.
            ready = poll(&p, 1, static_cast<int>(std::max<decltype(left)>(left, 0)));
        } while (ready < 0 && errno == EINTR);
        if (ready == 0) {
            // The saved flags are put back before the timeout is reported.
            fcntl(FSd, F_SETFL, flags);
            return timeOut();
        }
        code = 0;
        socklen_t len = sizeof code;
        if (ready < 0)
            code = errno;
        else if (getsockopt(FSd, SOL_SOCKET, SO_ERROR, &code, &len) != 0)
            code = errno;
    }
    if (timed) fcntl(FSd, F_SETFL, flags);
    if (code != 0) {
        FLastErrorCode = code;
        FLastError = SocketErrorText("connect", code);
        return CR_CONN_REFUSED;
    }
    return 0;
}

void TCRVioTcp::Connect() {
    rtl::Assert(FSd == -1, "Assertion failure", CRVioTcpUnit, __LINE__);
    TCRVio::Connect();
    // SOCK_CLOEXEC keeps the descriptor out of programs started by exec.
    FSd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (FSd == -1) throw SocketException("Socket error %d", CR_SOCKET_CREATE, {errno});
    try {
        int result;
        FLastErrorCode = 0;
        bool timedOut = false;
        // Example: a connection timeout of 10 gives 10000 ms; 0 or less gives an untimed connect.
        result = ConnectStep(FConnectionTimeout > 0 ? SecondsToMs(FConnectionTimeout) : 0, timedOut);
        if (result != 0) throw SocketException("Socket error %d", result, {FLastErrorCode});

        int one = 1;
        setsockopt(FSd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        setsockopt(FSd, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
        // Integer division turns the millisecond constants into the seconds these options take: 15
        // and 1.
        int idle = KeepAliveIdleMs / 1000, interval = KeepAliveIntervalMs / 1000;
        setsockopt(FSd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
        setsockopt(FSd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
        ApplyTimeout(SO_RCVTIMEO, FReceiveTimeout < 0 ? 0 : FReceiveTimeout);
        if (FSendTimeout >= 1) ApplyTimeout(SO_SNDTIMEO, FSendTimeout);
    } catch (...) {
        // Any failure after the socket exists closes it, so IsOpen is false again and the
        // assertion above lets Connect be retried.
        Close();
        throw;
    }
}

void TCRVioTcp::Close() {
    // Calling Close again on a closed transport does nothing.
    if (FSd == -1) return;
    ::shutdown(FSd, SHUT_RDWR);
    ::close(FSd);
    FSd = -1;
}

int TCRVioTcp::ReadNoWait(char* Buffer, int Offset, int Count) {
    // End of stream, a closed transport and an error all return 0, which makes the base Read stop.
    if (FSd == -1 || Count <= 0) return 0;
    ssize_t n;
    do {
        n = ::recv(FSd, Buffer + Offset, static_cast<size_t>(Count), 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        FLastError = SocketErrorText("read", errno);
        return 0;
    }
    return static_cast<int>(n);
}

int TCRVioTcp::WriteNoWait(const char* Buffer, int Offset, int Count) {
    if (FSd == -1 || Count <= 0) return 0;
    ssize_t n;
    do {
        // A vanished peer must give an error here, not a signal that ends the process.
        n = ::send(FSd, Buffer + Offset, static_cast<size_t>(Count), MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        FLastError = SocketErrorText("write", errno);
        return 0;
    }
    return static_cast<int>(n);
}

void TCRVioTcp::PollFor(short Events, int Ms) {
    if (FSd == -1) return;
    pollfd p{FSd, Events, 0};
    poll(&p, 1, Ms);
}

void TCRVioTcp::WaitBeforeRetry() { PollFor(POLLOUT, 10); }

void TCRVioTcp::PauseAfterEmptyRead() { PollFor(POLLIN, 10); }

bool TCRVioTcp::WaitForData(int Seconds) {
    // Bytes already in the read-ahead buffer count as data, since the socket itself may have none
    // left.
    if (BufferedCount() > 0) return true;
    if (FSd == -1) {
        FLastError = SocketErrorText("select", EBADF);
        throw SocketException(CR_WAIT_FAILED);
    }
    pollfd p{FSd, POLLIN, 0};
    int ready;
    do {
        ready = poll(&p, 1, Seconds < 0 ? -1 : SecondsToMs(Seconds));
    } while (ready < 0 && errno == EINTR);
    if (ready < 0) {
        FLastError = SocketErrorText("select", errno);
        throw SocketException(CR_WAIT_FAILED);
    }
    return ready > 0;
}

bool TCRVioTcp::IsPeerClosed() {
    if (FSd == -1) return true;
    char probe;
    // Peeks one byte without blocking or consuming it, so queued data stays for a later Read.
    ssize_t n = ::recv(FSd, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n == 0) return true;
    // Having no data yet only means the peer is quiet; any other error counts as a dead
    // connection.
    if (n < 0) return errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
    return false;
}

}  // namespace daccess
