/*
 * Implements the transport base. Connect resets the read-ahead buffer. Read hands out buffered
 * bytes, refills the buffer with one receive for small requests and receives straight into the
 * caller's memory otherwise. Write loops over single sends. Subclasses supply ReadNoWait,
 * WriteNoWait and the pause hooks, and both loops rely on 0 meaning nothing moved.
 */
#include "data/access/CRVio.h"

#include <algorithm>
#include <cstring>

namespace daccess {

namespace {
constexpr const char* SNotOverriden = "Not overriden in an inherited class";
}

SocketException::SocketException(std::string_view Fmt, int ErrorCode, std::initializer_list<rtl::TVarRec> Args)
    : rtl::Exception(rtl::Format(Fmt, Args)), FErrorCode(ErrorCode) {}

// ---------------------------------------------------------------------------------------------
// TCRVio

void TCRVio::Connect() {
    // Must run before the first Read: it empties the buffer and sizes it to ReadBufferSize.
    FBufferPos = 0;
    FBufferCount = 0;
    FBuffer.assign(ReadBufferSize, 0);
}

int TCRVio::Read(char* Buffer, int Offset, int Count) {
    if (Count <= 0) return 0;
    char* dest = Buffer + Offset;
    int done = 0;

    auto takeBuffered = [&] {
        int n = std::min(Count - done, FBufferCount - FBufferPos);
        if (n > 0) {
            std::memcpy(dest + done, FBuffer.data() + FBufferPos, static_cast<size_t>(n));
            FBufferPos += n;
            done += n;
        }
    };

    // Buffered bytes always go out first, so stream order is kept.
    takeBuffered();
    if (done == Count) return done;
    // Reaching here means the buffer is drained, so both indices restart at its beginning.
    rtl::Assert(FBufferPos == FBufferCount, "Assertion failure", CRVioUnit, __LINE__);
    FBufferPos = 0;
    FBufferCount = 0;

    // Example: with 100 bytes still wanted, one receive of up to 16384 bytes fills the buffer and
    // 100 are copied out, leaving the rest for the next Read. With 4000 wanted, the buffer is
    // skipped.
    if (Count - done < SmallReadSize) {
        if (FBuffer.size() < static_cast<size_t>(ReadBufferSize)) FBuffer.assign(ReadBufferSize, 0);
        int got = ReadNoWait(FBuffer.data(), 0, ReadBufferSize);
        // A peer that sends nothing more ends the read here.
        if (got <= 0) {
            PauseAfterEmptyRead();
            return done;
        }
        FBufferCount = got;
        takeBuffered();
    }
    // Covers a small-read refill that still fell short, and large requests; each receive writes
    // directly at dest+done.
    while (done < Count) {
        int got = ReadNoWait(dest, done, Count - done);
        if (got <= 0) {
            PauseAfterEmptyRead();
            break;
        }
        done += got;
    }
    return done;
}

int TCRVio::Write(const char* Buffer, int Offset, int Count) {
    int done = 0;
    int emptyWrites = 0;
    while (done < Count) {
        int sent = WriteNoWait(Buffer, Offset + done, Count - done);
        if (sent > 0) {
            done += sent;
            continue;
        }
        // A successful send does not reset the count, so three empty sends in total end the write.
        if (++emptyWrites >= MaxEmptyWrites) break;
        WaitBeforeRetry();
    }
    return done;
}

bool TCRVio::WaitForData(int /*Seconds*/) { rtl::AssertFail("Assertion failure", CRVioUnit, __LINE__); }

// ---------------------------------------------------------------------------------------------
// TCRIOHandler

void TCRIOHandler::RegisterClient(TCRIOHandler* Handler, rtl::TObject* Client) {
    // A null handler means no custom I/O, so registration does nothing.
    if (Handler) Handler->DoRegisterClient(Client);
}

void TCRIOHandler::UnRegisterClient(TCRIOHandler* Handler, rtl::TObject* Client) {
    if (Handler) Handler->DoUnRegisterClient(Client);
}

void TCRIOHandler::Disconnect(void*) { rtl::AssertFail(SNotOverriden, CRVioUnit, __LINE__); }
int TCRIOHandler::Read(void*, char*, int, int) { rtl::AssertFail(SNotOverriden, CRVioUnit, __LINE__); }
int TCRIOHandler::Write(void*, const char*, int, int) { rtl::AssertFail(SNotOverriden, CRVioUnit, __LINE__); }
bool TCRIOHandler::WaitForData(void*, int) { rtl::AssertFail(SNotOverriden, CRVioUnit, __LINE__); }
int TCRIOHandler::GetTimeout(void*) { rtl::AssertFail(SNotOverriden, CRVioUnit, __LINE__); }
void TCRIOHandler::SetTimeout(void*, int) { rtl::AssertFail(SNotOverriden, CRVioUnit, __LINE__); }
AnsiString TCRIOHandler::GetLastError(void*) { rtl::AssertFail(SNotOverriden, CRVioUnit, __LINE__); }

}  // namespace daccess
