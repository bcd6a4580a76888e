// The watch every window-model test runs under: what a user would see as an error fails the test
// unless the test declared it.
#include <gtest/gtest-spi.h>

#include "framework/rtl/Assert.h"
#include "tests/support/ui_fixture.h"

namespace uitest {
namespace {

using ErrorWatchTest = UiTest;

// A click whose handler fails, driven through the loop as a user's click is.
void ClickRaising(TForm* Form, std::function<void()> Fail) {
    auto* button = rtl::Create<TLogControl>(Form);
    button->SetParent(Form);
    button->OnClick = [Fail](TObject*) { Fail(); };
    Form->Show();
    MouseInput(WM_LBUTTONDOWN, button->ClientToScreen(Point(1, 1)));
    MouseInput(WM_LBUTTONUP, button->ClientToScreen(Point(1, 1)));
    Application()->ProcessMessages();
}

// An assertion as the libraries raise it, in every build.
TEST_F(ErrorWatchTest, WhatAUserWouldSeeAsAnErrorFailsTheTest) {
    EXPECT_NONFATAL_FAILURE(ClickRaising(Form, [] { throw rtl::Exception("disk full"); }),
                            "unexpected unhandled exception: Exception: disk full");
    EXPECT_NONFATAL_FAILURE(ClickRaising(Form, [] { rtl::Assert(false, "the list is sorted", __FILE__, __LINE__); }),
                            "unexpected failed assertion: the list is sorted");
    EXPECT_NONFATAL_FAILURE(Application()->MessageBox("Нет связи", "", MB_OK | MB_ICONERROR), "unexpected error box");
    // A failed assertion fails the test even where the code swallows it.
    EXPECT_NONFATAL_FAILURE(
        [] {
            try {
                rtl::Assert(1 + 1 == 3, "arithmetic", __FILE__, __LINE__);
            } catch (...) {
            }
        }(),
        "arithmetic");
}

// Checks of our own exist only where they are compiled in.
TEST_F(ErrorWatchTest, AFailedCheckOfOurOwnFailsTheTest) {
#ifdef NDEBUG
    GTEST_SKIP() << "release builds compile RTL_ASSERT out";
#else
    EXPECT_NONFATAL_FAILURE(ClickRaising(Form, [] { RTL_ASSERT(false, "the list is sorted"); }),
                            "unexpected failed assertion: the list is sorted");
    EXPECT_NONFATAL_FAILURE(
        [] {
            try {
                RTL_ASSERT(1 + 1 == 3, "arithmetic");
            } catch (...) {
            }
        }(),
        "arithmetic");
#endif
}

TEST_F(ErrorWatchTest, OtherBoxesAndAbortsPassUnseen) {
    Application()->MessageBox("Сохранено", "", MB_OK | MB_ICONINFORMATION);
    Application()->MessageBox("Удалить?", "", MB_YESNO | MB_ICONQUESTION);
    Application()->MessageBox("Внимание", "", MB_OK | MB_ICONWARNING);
    ClickRaising(Form, [] { rtl::Abort(); });
}

TEST_F(ErrorWatchTest, ADeclaredErrorPassesAndMustCome) {
    {
        TExpectError expected("disk full");
        ClickRaising(Form, [] { throw rtl::Exception("disk full"); });
        EXPECT_EQ(expected.Seen().size(), 1u) << "the exception, not again the box it became";
    }
    EXPECT_NONFATAL_FAILURE({ TExpectError expected("disk full"); }, "an error was expected");
    EXPECT_NONFATAL_FAILURE(
        {
            TExpectError expected("disk full");
            ClickRaising(Form, [] { throw rtl::Exception("no network"); });
        },
        "not the one expected");
    // The declaration ends with its scope: the next error is unexpected again.
    EXPECT_NONFATAL_FAILURE(ClickRaising(Form, [] { throw rtl::Exception("disk full"); }), "unexpected");
}

}  // namespace
}  // namespace uitest
