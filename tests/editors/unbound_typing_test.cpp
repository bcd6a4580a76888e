// Editors on a form without a dataset keep what the user types: leaving the editor stores the
// text as its value (Cyrillic bytes whole), Esc brings back the value kept before.
#include <gtest/gtest.h>

#include "controls/editors/DBCtrlsEh_Editors.h"
#include "framework/rtl/Text.h"
#include "tests/support/editorform_fixture.h"

using namespace editorstest;
using namespace editors;
using rtl::Variant;

namespace {

class UnboundTypingTest : public EditorFormTest {
protected:
    template <class T>
    T* Place() {
        auto* e = rtl::Create<T>(Form);
        e->SetName("Ed");
        SetUpForm(e);
        Focus(e);
        return e;
    }
};

TEST_F(UnboundTypingTest, TheTextEditorKeepsWhatWasTypedAndEscRestoresIt) {
    auto* e = Place<TDBEditEh>();
    ASSERT_TRUE(e->DataLink()->Unbound());
    const AnsiString anna = rtl::UTF8ToAnsi(u8"Анна");
    Type(anna);
    Focus(Other);
    EXPECT_EQ(e->Value(), Variant(anna));
    EXPECT_EQ(e->Text(), anna);

    Focus(e);
    e->SelectAll();
    Type("Boris");
    Key(ui::VK_ESCAPE, '\x1B');
    EXPECT_EQ(e->Text(), anna) << "Esc brings back the kept value";
    Focus(Other);
    EXPECT_EQ(e->Value(), Variant(anna));
}

TEST_F(UnboundTypingTest, TheNumberEditorKeepsTheTypedNumber) {
    auto* e = Place<TDBNumberEditEh>();
    Type("12,5");
    Focus(Other);
    EXPECT_EQ(e->Value(), Variant(12.5));

    Focus(e);
    e->DropDown();
    Pump();
    ASSERT_TRUE(e->CalculatorOpen());
    Type("*2");
    Key(ui::VK_RETURN, '\r');
    Key(ui::VK_RETURN, '\r');
    EXPECT_FALSE(e->CalculatorOpen());
    Focus(Other);
    EXPECT_EQ(e->Value(), Variant(25.0));
}

}  // namespace
