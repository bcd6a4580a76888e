// Fails the running test on any failed state check, unhandled exception or error box it did not
// declare. A test that expects one says so with a TExpectError for the span where it comes:
//
//     {
//         TExpectError expected("не найден");  // every error here must contain the text
//         Click(...);
//     }                                          // and at least one must have come
//
// The programs whose sources include tests/support/error_watch_main.cpp install the watch before
// their first test.
#pragma once

#include <string>
#include <vector>

#include "framework/rtl/ErrorWatch.h"

namespace testsupport {

// Lets errors through while it lives: each must contain Part (any text when empty); when it ends,
// at least one must have come, unless MustCome is false (a helper that answers boxes a test may or
// may not raise).
class TExpectError {
public:
    explicit TExpectError(std::string Part = {}, bool MustCome = true);
    ~TExpectError();
    TExpectError(const TExpectError&) = delete;
    TExpectError& operator=(const TExpectError&) = delete;

    // The texts of the errors that came so far.
    const std::vector<std::string>& Seen() const noexcept { return FSeen; }

private:
    friend void WatchError(rtl::TErrorKind Kind, const rtl::AnsiString& Text);
    std::string FPart;
    bool FMustCome;
    std::vector<std::string> FSeen;
    TExpectError* FOuter;
};

// The watcher: fails the running test unless a TExpectError takes the error.
void WatchError(rtl::TErrorKind Kind, const rtl::AnsiString& Text);

}  // namespace testsupport
