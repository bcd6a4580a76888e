// Where the caret stands after the number editor re-formats its focused text: it keeps its
// distance from the end of the text it was given, so typing leaves it after the key however the
// digits regroup, and a value written by code leaves it where it was.
#include <gtest/gtest.h>

#include "framework/rtl/SysUtils.h"
#include "numberedit_fixture.h"

using namespace editorstest;
using namespace editors;
using rtl::Variant;

namespace {

const AnsiString NB = "\xA0";  // the locale's thousands separator

class NumberCaretTest : public NumberEditorTest {
protected:
    void SetUp() override {
        NumberEditorTest::SetUp();
        SetUpForm(CreateEditor("Num"));
        Edit->SetDisplayFormat(",0.##");
    }
};

TEST_F(NumberCaretTest, TypingAheadOfTheGroupsKeepsTheCaretsDistanceFromTheEnd) {
    TypeFresh("234567");
    ASSERT_EQ(Edit->EditText(), "234" + NB + "567");
    Edit->SetSelStart(0);
    Type("1");
    EXPECT_EQ(Edit->EditText(), "1" + NB + "234" + NB + "567");
    EXPECT_EQ(Edit->SelStart(), 2);
    Type("0");
    EXPECT_EQ(Edit->EditText(), "10" + NB + "234" + NB + "567");
    EXPECT_EQ(Edit->SelStart(), 3);
}

TEST_F(NumberCaretTest, AValueWrittenByCodeWhileFocusedLeavesTheCaretInPlace) {
    TypeFresh("12345");
    ASSERT_EQ(Edit->EditText(), "12" + NB + "345");
    Edit->SetSelStart(2);
    Edit->SetValue(Variant(1234567.0));
    EXPECT_EQ(Edit->EditText(), "1" + NB + "234" + NB + "567");
    EXPECT_EQ(Edit->SelStart(), 2);
    Edit->SetValue(Variant(5.0));
    EXPECT_EQ(Edit->EditText(), "5");
    EXPECT_EQ(Edit->SelStart(), 1) << "a shorter text holds the caret at its end";
}

}  // namespace
