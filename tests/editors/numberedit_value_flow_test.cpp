// The number editor's value between the field and the text: entering and leaving alone write
// nothing, the field lends its display format and currency flag, an unbound editor's bounds
// write its value, and a value that is no number is refused.
#include <gtest/gtest.h>

#include "framework/db/DB_FieldClasses.h"
#include "numberedit_fixture.h"

using namespace editorstest;
using namespace editors;
using rtl::Variant;

namespace {

const AnsiString NB = "\xA0";  // the locale's thousands separator

// The editor "Num" starts unbound; each test binds it itself where needed.
class NumberValueFlowTest : public NumberEditorTest {
protected:
    void SetUp() override {
        NumberEditorTest::SetUp();
        SetUpForm(CreateEditor("Num"));
    }
};

TEST_F(NumberValueFlowTest, EnteringAndLeavingWithoutTypingLeavesTheRecordBrowsing) {
    // For each numeric field, focusing and leaving without typing must leave the dataset browsing
    // and the link not modified.
    for (const char* field : {"qty", "price", "sum", "amount"}) {
        Bind(field);
        Focus(Edit);
        Focus(Other);
        EXPECT_EQ(Data.DS->State(), db::dsBrowse) << field;
        EXPECT_FALSE(Edit->DataLink()->Modified()) << field;
    }
}

TEST_F(NumberValueFlowTest, TheFieldLendsItsDisplayFormatAndCurrencyFlag) {
    // The float field's three-decimal format is taken as the display format. Focused, it is also
    // the edit format, and 1234.5 shows as 234,500 after the first digit and NB.
    static_cast<db::TFloatField*>(Data.F("price"))->SetDisplayFormat("#,##0.000");
    Data.DS->Edit();
    Data.F("price")->SetAsFloat(1234.5);
    Data.DS->Post();
    Bind("price");
    EXPECT_EQ(Edit->EditText(), "1" + NB + "234,500");
    Focus(Edit);
    EXPECT_EQ(Edit->EditFormat(), "#,##0.000");
    EXPECT_EQ(Edit->EditText(), "1" + NB + "234,500");
    Focus(Other);

    static_cast<db::TFloatField*>(Data.F("price"))->SetDisplayFormat("");
    // Clearing the field's format and setting its currency flag makes the editor Currency with the
    // edit format ,#.00.
    static_cast<db::TFloatField*>(Data.F("price"))->SetCurrency(true);
    EXPECT_TRUE(Edit->Currency());
    EXPECT_EQ(Edit->EditText(), rtl::CurrToStrF(rtl::DoubleToCurr(1234.5), rtl::ffCurrency, 2));
    Focus(Edit);
    EXPECT_EQ(Edit->EditFormat(), ",#.00");
    Edit->SelectAll();
    Type("12345");
    EXPECT_EQ(Edit->EditText(), "12" + NB + "345") << "the currency edit format groups while typing";
}

TEST_F(NumberValueFlowTest, MovingABoundOfAnUnboundEditorWritesItsTypedValue) {
    Focus(Edit);
    Type("5");
    ASSERT_TRUE(Edit->DataLink()->UnboundValue().IsNull() || Edit->DataLink()->UnboundValue().IsEmpty());
    // Typing 5 alone writes no unbound value. Setting Max to 3 then writes the typed 5 as it is,
    // without clamping it.
    Edit->SetMaxValue(3);
    EXPECT_EQ(Edit->DataLink()->UnboundValue(), Variant(5.0));
    Edit->SetMinValue(1);
    EXPECT_EQ(Edit->DataLink()->UnboundValue(), Variant(5.0));
}

TEST_F(NumberValueFlowTest, AValueThatIsNoNumberIsRefusedWithTheVariantCastError) {
    // A string that parses as a number with a comma decimal is taken as 12.5.
    Edit->SetValue(Variant(AnsiString("12,5")));
    EXPECT_EQ(Edit->Value(), Variant(12.5)) << "a text that is a number is taken";
    EXPECT_THROW(Edit->SetValue(Variant(AnsiString("abc"))), rtl::EVariantTypeCastError);
    EXPECT_EQ(Edit->Value(), Variant(12.5));

    Bind("qty");
    // Bound, the refused string leaves both the field and the text at 7.
    EXPECT_THROW(Edit->SetValue(Variant(AnsiString("abc"))), rtl::EVariantTypeCastError);
    EXPECT_EQ(Data.F("qty")->AsInteger(), 7);
    EXPECT_EQ(Edit->EditText(), "7");
}

}  // namespace
