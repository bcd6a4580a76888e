/*
 * Holds the process-wide error watcher and application exception handler, and routes exceptions to
 * them. The watcher sits in an atomic and the handler behind a mutex, so either can be swapped
 * from another thread while errors are reported. An EAssertionFailed reports itself to the watcher
 * from its constructor, which is why HandleException skips the watcher for it. HandleException
 * drops EAbort first, then passes the exception to the handler, or prints it to stderr when none
 * is installed.
 */
#include "framework/rtl/Exceptions.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "framework/rtl/ErrorWatch.h"

namespace rtl {

namespace {

AnsiString AssertionMessage(const AnsiString& text, const AnsiString& unit, int line) {
    return text + " (" + unit + ", line " + std::to_string(line) + ")";
}

std::mutex gHandlerLock;
TExceptionHandler gHandler;
std::atomic<TErrorWatcher> gWatcher{nullptr};

}  // namespace

TErrorWatcher SetErrorWatcher(TErrorWatcher Watcher) noexcept { return gWatcher.exchange(Watcher); }

void ReportError(TErrorKind Kind, const AnsiString& Text) {
    if (TErrorWatcher watcher = gWatcher.load()) watcher(Kind, Text);
}

EAssertionFailed::EAssertionFailed(AnsiString text, AnsiString unit, int line)
    : Exception(AssertionMessage(text, unit, line)), FText(std::move(text)), FUnit(std::move(unit)), FLine(line) {
    ReportError(TErrorKind::Assertion, Message());
}

void AssertFail(const AnsiString& text, const char* unit, int line) { throw EAssertionFailed(text, unit, line); }

void AbstractError() { throw EAbstractError("Abstract Error"); }

void Abort() { throw EAbort("Operation aborted"); }

// The swap leaves the old handler in the parameter, which is then returned.
TExceptionHandler SetApplicationExceptionHandler(TExceptionHandler handler) {
    std::lock_guard lock(gHandlerLock);
    std::swap(gHandler, handler);
    return handler;
}

bool ApplicationExceptionHandlerInstalled() {
    std::lock_guard lock(gHandlerLock);
    return static_cast<bool>(gHandler);
}

void HandleException(const Exception& e) {
    if (dynamic_cast<const EAbort*>(&e)) return;
    // A failed assertion was reported as it was raised.
    if (!dynamic_cast<const EAssertionFailed*>(&e))
        ReportError(TErrorKind::Unhandled, AnsiString(e.ClassName()) + ": " + e.Message());
    // The handler is copied under the lock and called outside it, so a handler that installs
    // another handler does not lock the non-recursive mutex twice.
    TExceptionHandler handler;
    {
        std::lock_guard lock(gHandlerLock);
        handler = gHandler;
    }
    if (handler)
        handler(e);
    else
        std::fprintf(stderr, "%s: %s\n", e.ClassName(), e.Message().c_str());
}

void HandleException() {
    try {
        // Rethrows the exception in flight so it can be sorted by type; outside a catch block, a
        // throw with no operand calls std::terminate.
        throw;
    } catch (const Exception& e) {
        HandleException(e);
    } catch (const std::exception& e) {
        // The wrapped exception's ClassName is "Exception", so the watcher and stderr show
        // "Exception: " followed by the what() text.
        HandleException(Exception(e.what()));
    } catch (...) {
        // Callers rely on nothing escaping, whatever was thrown.
        HandleException(Exception("Unknown error"));
    }
}

}  // namespace rtl
