// Leaving an editor whose masked text is incomplete, by mouse or by Tab: the mask's error shows,
// the focus stays with the text selected, and the field keeps what it had.
#include <gtest/gtest.h>

#include <functional>

#include "dbedit_fixture.h"
#include "tests/support/error_watch.h"

using namespace editorstest;
using namespace editors;

namespace {

using DBEditLeaveMaskTest = DBEditTest;

TEST_F(DBEditLeaveMaskTest, AnIncompleteMaskedTextKeepsTheFocusAndTheField) {
    Bind("note");
    Edit->SetEditMask("000;1;_");
    struct Case {
        const char* How;
        std::function<void()> Leave;
    };
    const Case cases[] = {
        {"click", [this] { Click(Other); }},
        {"Tab", [this] { Key(ui::VK_TAB, '\t'); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.How);
        FocusEdit();
        Edit->SelectAll();
        Type("12");
        {
            testsupport::TExpectError expected("Invalid input value");
            c.Leave();
        }
        EXPECT_EQ(ui::GetFocus(), Edit->Handle()) << "the focus stays";
        EXPECT_TRUE(Edit->Focused());
        EXPECT_TRUE(F("note")->IsNull());

        Type("3");
        FocusOther();
        EXPECT_EQ(F("note")->AsString(), "123");
        Data.DS->Cancel();
    }
}

}  // namespace
