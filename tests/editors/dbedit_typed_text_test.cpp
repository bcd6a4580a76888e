// What the user types into a bound text editor reaches the field as typed: a memo takes its
// text whole, a string field its Cyrillic bytes and blanks.
#include <gtest/gtest.h>

#include <string>

#include "controls/editors/DBCtrlsEh.h"
#include "framework/rtl/Text.h"
#include "tests/support/editorform_fixture.h"

using namespace editorstest;
using namespace editors;
using rtl::Variant;

namespace {

class TypedTextTest : public BoundEditorTest<TDBEditEh> {
protected:
    TypedTextTest()
        : BoundEditorTest(
              {{u"id", store::mdtInt32, 4}, {u"memo", store::mdtMemo, 8}, {u"name", store::mdtString, 21, 20}},
              {{Variant(1), Variant(AnsiString("old")), Variant(AnsiString("x"))}}) {}
    void SetUp() override {
        BoundEditorTest::SetUp();
        SetUpForm(CreateEditor("Ed"));
    }
    void TypeInto(const char* Field, const AnsiString& Text) {
        Bind(Field);
        Focus(Edit);
        Edit->SelectAll();
        Type(Text);
        Focus(Other);
    }
};

TEST_F(TypedTextTest, AMemoTakesItsTextWhole) {
    AnsiString text = rtl::UTF8ToAnsi(u8"Опись №3, дело ");
    while (text.size() < 300) text += "0123456789";
    text += "  ";
    TypeInto("memo", text);
    EXPECT_EQ(Data.F("memo")->AsString(), text);
}

TEST_F(TypedTextTest, AStringFieldTakesItsBytesAndBlanks) {
    const AnsiString text = rtl::UTF8ToAnsi(u8" Ёлкин ");
    TypeInto("name", text);
    EXPECT_EQ(Data.F("name")->AsString(), text);
}

}  // namespace
