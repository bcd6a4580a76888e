/*
 * Routes each reported error to the innermost live TExpectError, or fails the running test. A
 * process-wide pointer holds the innermost guard, and each guard links to the one it hid through
 * FOuter, so nested guards form a stack. An error with no test running, one not containing the
 * expected part, or one with no guard fails the test.
 */
#include "tests/support/error_watch.h"

#include <gtest/gtest.h>

#include <atomic>

#include "framework/rtl/Text.h"

namespace testsupport {

namespace {

std::atomic<TExpectError*> gExpected{nullptr};

const char* KindName(rtl::TErrorKind Kind) {
    switch (Kind) {
        case rtl::TErrorKind::Assertion: return "failed assertion";
        case rtl::TErrorKind::Unhandled: return "unhandled exception";
        case rtl::TErrorKind::ErrorBox: return "error box";
    }
    return "error";
}

}  // namespace

// exchange installs this guard and keeps the one it hides, so guards unwind in reverse order.
TExpectError::TExpectError(std::string Part, bool MustCome)
    : FPart(std::move(Part)), FMustCome(MustCome), FOuter(gExpected.exchange(this)) {}

TExpectError::~TExpectError() {
    gExpected = FOuter;
    if (FMustCome && FSeen.empty())
        ADD_FAILURE() << "an error was expected" << (FPart.empty() ? "" : " containing \"" + FPart + "\"")
                      << " and none came";
}

void WatchError(rtl::TErrorKind Kind, const rtl::AnsiString& Text) {
    // Messages are 1251; the test log shows UTF-8.
    const std::string shown = rtl::AnsiToUTF8(Text);
    if (!::testing::UnitTest::GetInstance()->current_test_info()) {
        ADD_FAILURE() << KindName(Kind) << " outside a test: " << shown;
        return;
    }
    // The text is recorded before matching, so even a non-matching error counts as having come.
    if (TExpectError* expected = gExpected.load()) {
        expected->FSeen.push_back(shown);
        if (expected->FPart.empty() || shown.find(expected->FPart) != std::string::npos) return;
        ADD_FAILURE() << KindName(Kind) << " not the one expected (\"" << expected->FPart << "\"): " << shown;
        return;
    }
    ADD_FAILURE() << "unexpected " << KindName(Kind) << ": " << shown;
}

}  // namespace testsupport
