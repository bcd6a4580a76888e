// The number editor: its text routines, clamping and rounding, typing rules, grouping while
// typing, stepping by keys, wheel and up/down button, Null, the calculator, and binding to
// integer, float, currency and BCD fields.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "controls/editors/CalculatorEh.h"
#include "framework/rtl/DateUtils.h"
#include "framework/rtl/SysUtils.h"
#include "framework/ui/Clipbrd.h"
#include "numberedit_fixture.h"

using namespace editorstest;
using namespace editors;
using rtl::Variant;

namespace {

const AnsiString NB = "\xA0";  // the locale's thousands separator

// The editor "Num" starts unbound; each test binds it itself where needed.
class NumberEditTest : public NumberEditorTest {
protected:
    void SetUp() override {
        NumberEditorTest::SetUp();
        SetUpForm(CreateEditor("Num"));
    }
};

// With true, GroupThousands groups only the integer digits in threes and leaves the sign, the part
// after the comma and any exponent as they are. With false, the text is left ungrouped.
TEST(NumberText, GroupingNormalisingAndParsing) {
    EXPECT_EQ(GroupThousands("1234567,5", true), "1" + NB + "234" + NB + "567,5");
    EXPECT_EQ(GroupThousands("-123456E3", true), "-123" + NB + "456E3");
    EXPECT_EQ(GroupThousands("123", true), "123");
    EXPECT_EQ(GroupThousands("1234567", false), "1234567");
    EXPECT_EQ(CurrencyEditFormat(), ",#.00");

    // A lone sign parses as 0. Only the comma is the decimal separator here, so 1.5 fails. 1E
    // fails because it has no exponent digits, and --1 fails because of its doubled sign.
    struct TParse {
        const char* Text;
        bool Ok;
        double X;
    } parses[] = {{"+", true, 0},    {"-", true, 0},    {"1,5", true, 1.5}, {"1,23E4", true, 12300},
                  {"1.5", false, 0}, {"12a", false, 0}, {"1E", false, 0},   {"--1", false, 0}};
    for (const auto& c : parses) {
        // x starts at -99, so a parse that returned true without storing a number would show up in
        // the comparison.
        double x = -99;
        EXPECT_EQ(TryNumberTextToFloat(c.Text, x), c.Ok) << c.Text;
        if (c.Ok) {
            EXPECT_DOUBLE_EQ(x, c.X) << c.Text;
        }
    }

    // The edit format keeps only the digit pattern. A quoted suffix and the negative section after
    // ";" are dropped, as are an exponent part and a leading quoted literal, and an empty format
    // stays empty.
    struct TFmt {
        const char* Display;
        const char* Edit;
    } fmts[] = {{",0.00", ",0.00"},
                {"#,##0.00 'руб.';-#,##0.00", "#,##0.00"},
                {"0.00E+00", "0.00"},
                {"\"N\"0.0", "0.0"},
                {"", ""}};
    for (const auto& c : fmts) EXPECT_EQ(TCustomDBNumberEditEh::EditFormatOf(c.Display), c.Edit) << c.Display;
}

TEST_F(NumberEditTest, NormalisingAcceptsEitherSeparatorAndDropsGrouping) {
    // Outer spaces and the separator NB are dropped, and the point becomes the decimal comma,
    // giving 1234,5.
    EXPECT_EQ(Edit->NormalizeNumberText(" 1" + NB + "234.5 "), "1234,5");
    EXPECT_EQ(Edit->NormalizeNumberText("1,5"), "1,5");
}

// In these rows, bounds of 0 and 0 clamp nothing. When Min is below Max, both bounds clamp, a
// bound of 0 included: with -5..0, 9 becomes 0. When Max is below Min, only the bound that is not
// 0 acts: 10..0 lifts 3 to 10 but keeps 1e6, and 0..-5 cuts 9 to -5 but keeps -9.
TEST_F(NumberEditTest, CheckValueClampsToAssignedBoundsAndRoundsHalvesToEven) {
    struct TCase {
        double Min, Max;
        unsigned Places;
        double In, Out;
    } cases[] = {
        {0, 100, 2, 150, 100},
        {0, 100, 2, -3, 0},
        {0, 0, 2, -3, -3},
        {10, 0, 2, 3, 10},
        {10, 0, 2, 1e6, 1e6},
        {0, 50, 2, -7, 0},
        {-5, 0, 2, 9, 0},
        {0, -5, 2, 9, -5},
        {0, -5, 2, -9, -9},
        {0, 0, 0, 2.5, 2},
        {0, 0, 0, 3.5, 4},
        {0, 0, 2, 1.005001, 1.01},
        {0, 0, 38, 1.23456, 1.23456},
        // Scaled beyond 64 bits: kept as it is instead of wrapping.
        {0, 0, 30, 123456.789, 123456.789},
        {0, 0, 2, 1e300, 1e300},
    };
    for (const auto& c : cases) {
        // Each row gets a fresh editor, so bounds and places from an earlier row do not carry
        // over.
        auto* e = rtl::Create<TDBNumberEditEh>(Form);
        e->SetMinValue(c.Min);
        e->SetMaxValue(c.Max);
        e->SetDecimalPlaces(c.Places);
        EXPECT_DOUBLE_EQ(e->CheckValue(c.In), c.Out) << c.Min << ".." << c.Max << " d" << c.Places << " " << c.In;
        e->Free();
    }
    auto* e = rtl::Create<TDBNumberEditEh>(Form);
    // The fresh editor never had its range set, and -3 comes back unchanged.
    EXPECT_DOUBLE_EQ(e->CheckValue(-3), -3) << "a range never assigned clamps nothing";
    e->Free();
}

// In these rows, digits past the decimal limit are refused, so 1,234 stops at 1,23, and a typed
// point becomes the comma. A letter and a minus after digits are dropped. With Min 0, a typed
// minus shows but its value is 0 and the 5 after it is refused. 150 stays as text while its value
// clamps to 100. With 0 places the comma is accepted but the 5 after it is not.
TEST_F(NumberEditTest, TypedKeysAreCheckedAgainstDecimalsAndTheRange) {
    struct TCase {
        unsigned Places;
        double Min, Max;
        const char* Keys;
        const char* Text;
        Variant Value;
    } cases[] = {
        {2, 0, 0, "1,234", "1,23", Variant(1.23)}, {2, 0, 0, "1.5", "1,5", Variant(1.5)},
        {2, 0, 0, "12a-", "12", Variant(12.0)},    {2, 0, 100, "-", "-", Variant(0.0)},
        {2, 0, 100, "-5", "-", Variant(0.0)},      {2, 0, 100, "150", "150", Variant(100.0)},
        {0, 0, 0, "7,5", "7,", Variant(7.0)},
    };
    for (const auto& c : cases) {
        Edit->SetDecimalPlaces(c.Places);
        Edit->SetMinValue(c.Min);
        Edit->SetMaxValue(c.Max);
        TypeFresh(c.Keys);
        EXPECT_EQ(Edit->EditText(), c.Text) << c.Keys;
        EXPECT_EQ(Edit->Value(), c.Value) << c.Keys;
    }
}

TEST_F(NumberEditTest, DecimalsAreCountedUpToAnExponent) {
    TypeFresh("14");
    Edit->SetSelStart(1);
    // Inserting E at position 1 of 14 gives 1E4.
    Type("E");
    EXPECT_EQ(Edit->EditText(), "1E4");
    Edit->SetSelStart(1);
    // Inserting ,23 before the E gives 1,23E4 = 12300, with the caret left before the E. The 4
    // typed there would be a third decimal.
    Type(",23");
    EXPECT_EQ(Edit->EditText(), "1,23E4");
    EXPECT_EQ(Edit->Value(), Variant(12300.0));
    Type("4");
    EXPECT_EQ(Edit->EditText(), "1,23E4") << "a third decimal before the exponent is refused";
}

TEST_F(NumberEditTest, ThousandsAreGroupedWhileTypingAndBackspaceStepsOverASeparator) {
    // This display format groups thousands, so 1234567 is shown as 1, NB, 234, NB, 567, which is
    // nine characters.
    Edit->SetDisplayFormat(",0.##");
    TypeFresh("1234567");
    EXPECT_EQ(Edit->EditText(), "1" + NB + "234" + NB + "567");
    EXPECT_EQ(Edit->SelStart(), 9) << "the caret stays at the end";
    EXPECT_DOUBLE_EQ(Edit->Value().AsDouble(), 1234567);

    Edit->SetSelStart(5);  // after "1 234", before the separator... move just after it
    Edit->SetSelStart(6);
    // A Backspace just after a separator only moves the caret over it, from 6 to 5. The next
    // Backspace deletes the 4, and the text regroups as 123, NB, 567.
    Key(ui::VK_BACK, '\b');
    EXPECT_EQ(Edit->EditText(), "1" + NB + "234" + NB + "567") << "nothing deleted";
    EXPECT_EQ(Edit->SelStart(), 5);
    Key(ui::VK_BACK, '\b');
    EXPECT_EQ(Edit->EditText(), "123" + NB + "567");
    EXPECT_DOUBLE_EQ(Edit->Value().AsDouble(), 123567);
}

TEST_F(NumberEditTest, ArrowsWheelAndTheUpDownButtonStepByIncrementWithinTheRange) {
    Edit->SetIncrement(5);
    Focus(Edit);
    Key(ui::VK_UP);
    // The editor is unbound, so the value starts Null. Either arrow from Null gives the increment,
    // 5.
    EXPECT_EQ(Edit->Value(), Variant(5.0)) << "Null steps to Increment";
    Edit->SetValue(Variant::Null());
    Key(ui::VK_DOWN);
    EXPECT_EQ(Edit->Value(), Variant(5.0)) << "in either direction";
    Key(ui::VK_UP);
    Key(ui::VK_UP);
    EXPECT_EQ(Edit->Value(), Variant(15.0));
    EXPECT_EQ(Edit->SelLength(), static_cast<int>(Edit->EditText().size())) << "the stepped value is selected";

    Edit->SetMaxValue(17);
    Edit->SetMinValue(1);
    // 15 + 5 = 20 is clamped to the new Max of 17, and the wheel notch down then gives 12.
    Key(ui::VK_UP);
    EXPECT_EQ(Edit->Value(), Variant(17.0));
    ui::MouseWheelInput(-120, At(Edit, 5, 5));
    Pump();
    EXPECT_EQ(Edit->Value(), Variant(12.0));

    Edit->EditButton()->SetStyle(ebsUpDownEh);
    Edit->EditButton()->SetVisible(true);
    Pump();
    // The upper half gives 12 + 5 = 17. Three lower-half presses give 12, 7 and 2, and a fourth
    // press would give -3.
    Edit->EditButtonDown(false);  // the upper half
    EXPECT_EQ(Edit->Value(), Variant(17.0));
    Edit->EditButtonDown(true);
    Edit->EditButtonDown(true);
    Edit->EditButtonDown(true);
    EXPECT_EQ(Edit->Value(), Variant(2.0));
    Edit->EditButtonDown(true);
    EXPECT_EQ(Edit->Value(), Variant(1.0)) << "clamped to MinValue";

    Edit->SetReadOnly(true);
    Key(ui::VK_UP);
    EXPECT_EQ(Edit->Value(), Variant(1.0)) << "a read-only editor does not step";
}

TEST_F(NumberEditTest, DeletingToATextThatIsNoNumberGivesNullInsteadOfRaising) {
    TypeFresh("15");
    Edit->SetSelStart(1);
    // Inserting E at position 1 of 15 gives 1E5 = 100000. The Backspace at position 3 then removes
    // the 5.
    Type("E");
    ASSERT_EQ(Edit->Value(), Variant(100000.0));
    Edit->SetSelStart(3);
    Key(ui::VK_BACK, '\b');
    EXPECT_EQ(Edit->EditText(), "1E");
    EXPECT_TRUE(Edit->Value().IsNull());
    Edit->SelectAll();
    // Cutting all the text through WM_CUT leaves the editor empty with its value still Null.
    Edit->Perform(ui::WM_CUT);
    Pump();
    EXPECT_TRUE(Edit->Value().IsNull());
    EXPECT_EQ(Edit->EditText(), "");
}

TEST_F(NumberEditTest, APastedTextThatIsNoNumberIsUndone) {
    TypeFresh("12");
    ui::Clipboard()->SetAsWideText(u"abc");
    // The pasted abc is undone. The text goes back to 12 with both of its characters selected.
    Edit->PasteFromClipboard();
    Pump();
    EXPECT_EQ(Edit->EditText(), "12");
    EXPECT_EQ(Edit->Value(), Variant(12.0));
    EXPECT_EQ(Edit->SelLength(), 2);
    ui::Clipboard()->SetAsWideText(u"3,5");
    Edit->SelectAll();
    // A numeric paste over a selection goes through, and 3,5 is read as 3.5.
    Edit->PasteFromClipboard();
    Pump();
    EXPECT_EQ(Edit->Value(), Variant(3.5));
}

// A paste that raises (here the dataset refuses to go into edit state) puts the text back, selects
// it all and keeps the focus; the error goes no further.
TEST_F(NumberEditTest, APasteThatRaisesIsUndoneAndTheErrorStopsThere) {
    Bind("qty");
    Focus(Edit);
    ASSERT_EQ(Edit->EditText(), "7");
    Edit->SetSelStart(1);
    // A BeforeEdit that throws stops the dataset from entering edit state when the paste tries to
    // write. The handler is cleared at the end so it does not affect later steps on the same
    // dataset.
    Data.DS->BeforeEdit = [](db::TDataSet*) { throw rtl::Exception("refused"); };
    ui::Clipboard()->SetAsWideText(u"5");
    EXPECT_NO_THROW(Edit->PasteFromClipboard());
    Pump();
    EXPECT_EQ(Edit->EditText(), "7");
    EXPECT_EQ(Edit->Value(), Variant(7.0));
    // After the undo, the selection covers the single character of 7, starting at 0.
    EXPECT_EQ(Edit->SelStart(), 0);
    EXPECT_EQ(Edit->SelLength(), 1);
    EXPECT_TRUE(Edit->Focused());
    EXPECT_EQ(Data.DS->State(), db::dsBrowse);
    Data.DS->BeforeEdit = nullptr;
}

TEST_F(NumberEditTest, BoundToEachNumericFieldTheNumberIsWrittenNotTheText) {
    struct TCase {
        const char* Field;
        const char* Typed;
        double Stored;
    } cases[] = {{"qty", "42", 42}, {"price", "1,25", 1.25}, {"sum", "1234,5", 1234.5}, {"amount", "99,99", 99.99}};
    // Each field gets a value typed with comma decimals. The value stored on leaving is a number,
    // and the editor's Value then equals it.
    for (const auto& c : cases) {
        Bind(c.Field);
        TypeFresh(c.Typed);
        Focus(Other);
        EXPECT_DOUBLE_EQ(Data.F(c.Field)->AsFloat(), c.Stored) << c.Field;
        EXPECT_EQ(Edit->Value(), Variant(c.Stored)) << c.Field;
    }
    // Post commits the loop's edits before the part that follows.
    Data.DS->Post();

    Bind("qty");
    TypeFresh("");
    Focus(Other);
    EXPECT_TRUE(Data.F("qty")->IsNull()) << "an emptied editor stores Null";
    // A non-number written by code raises EConvertError, and the field stays Null.
    EXPECT_THROW(Edit->SetText("x1"), rtl::EConvertError);
    EXPECT_TRUE(Data.F("qty")->IsNull());
}

// The focused text is aligned by the window's style, so the window follows the bound field's
// alignment, unless the user chose one.
TEST_F(NumberEditTest, TheWindowTakesTheFieldsAlignmentUnlessTheUserChoseOne) {
    // Masks the window style down to its two alignment bits. Left alignment shows as neither bit
    // set.
    const auto style = [this] { return Edit->WindowStyle() & (ui::ES_RIGHT | ui::ES_CENTER); };
    EXPECT_EQ(style(), uint32_t(ui::ES_RIGHT)) << "unbound, a number is right-aligned";
    Data.F("qty")->SetAlignment(db::taLeftJustify);
    Bind("qty");
    EXPECT_EQ(style(), 0u);
    Focus(Edit);
    Data.F("qty")->SetAlignment(db::taCenter);
    EXPECT_EQ(style(), uint32_t(ui::ES_CENTER)) << "the bound field's alignment changed";
    EXPECT_TRUE(Edit->Focused()) << "the new window keeps the focus";
    EXPECT_EQ(Edit->EditText(), "7");
    // An alignment set on the editor wins over the next bound field's left alignment.
    Edit->SetAlignment(ui::TAlignment::taRightJustify);
    Data.F("price")->SetAlignment(db::taLeftJustify);
    Bind("price");
    EXPECT_EQ(style(), uint32_t(ui::ES_RIGHT)) << "the user's alignment stays";
}

TEST_F(NumberEditTest, DisplayFormatShowsUnfocusedAndItsEditFormatWhileFocused) {
    Bind("price");
    // Unfocused, 1234.5 is shown with the literal suffix and two decimals. Focused, the edit
    // format drops the suffix and keeps the digits.
    Edit->SetDisplayFormat("#,##0.00 'kg'");
    Edit->SetValue(Variant(1234.5));
    EXPECT_EQ(Edit->EditText(), "1" + NB + "234,50 kg");
    Focus(Edit);
    EXPECT_EQ(Edit->EditText(), "1" + NB + "234,50");
    EXPECT_EQ(Edit->EditFormat(), "#,##0.00");
}

TEST_F(NumberEditTest, CurrencyUsesTheLocaleAndFallsBackToTheFloatFormBeyondItsRange) {
    Edit->SetCurrency(true);
    Edit->SetValue(Variant(1234.5));
    EXPECT_EQ(Edit->EditText(), rtl::CurrToStrF(rtl::DoubleToCurr(1234.5), rtl::ffCurrency, 2));
    EXPECT_NE(Edit->EditText().find("234,50"), AnsiString::npos);
    // 5e15 is beyond the currency range, so with 0 places the text falls back to FloatToStrF with
    // 18 digits and 2 decimals, and the value is kept whole.
    Edit->SetDecimalPlaces(0);
    EXPECT_NO_THROW(Edit->SetValue(Variant(5e15)));
    EXPECT_EQ(Edit->EditText(), rtl::FloatToStrF(5e15, rtl::ffCurrency, 18, 2));
    EXPECT_EQ(Edit->Value(), Variant(5e15));
}

TEST_F(NumberEditTest, TheCalculatorOpensOnZeroTakesTheKeysAndEnterWritesItsResult) {
    Focus(Edit);
    Edit->DropDown();
    Pump();
    ASSERT_TRUE(Edit->CalculatorOpen());
    // The editor is unbound and Null, so the calculator starts from 0. The keys 2*3= then give 6,
    // which Enter writes.
    EXPECT_EQ(Edit->PopupCalculator()->GetValue(), Variant(0.0)) << "Null opens as 0";
    Type("2*3=");
    EXPECT_EQ(Edit->EditText(), "") << "the keys went to the calculator";
    Key(ui::VK_RETURN, '\r');
    EXPECT_FALSE(Edit->CalculatorOpen());
    EXPECT_EQ(Edit->Value(), Variant(6.0));

    Edit->DropDown();
    Pump();
    Type("9");
    Key(ui::VK_ESCAPE, '\x1B');
    EXPECT_FALSE(Edit->CalculatorOpen());
    EXPECT_EQ(Edit->Value(), Variant(6.0)) << "Esc leaves the value";
}

// The calculator takes the keys while it is open: the editor's caret hides, however the
// calculator then closes (Enter, Esc, a second press of the button), and shows again after.
TEST_F(NumberEditTest, TheCaretHidesWhileTheCalculatorIsOpen) {
    Focus(Edit);
    ASSERT_EQ(ui::CaretState().Owner, Edit->Handle());
    ASSERT_TRUE(ui::CaretState().Shown);
    // Three ways of closing the calculator. After each one, the caret must be back with the editor
    // and shown.
    const std::function<void()> closes[] = {[&] { Key(ui::VK_RETURN, '\r'); }, [&] { Key(ui::VK_ESCAPE, '\x1B'); },
                                            [&] { Edit->CloseUp(false); }};
    for (const auto& close : closes) {
        Edit->DropDown();
        Pump();
        ASSERT_TRUE(Edit->CalculatorOpen());
        EXPECT_FALSE(ui::CaretState().Shown);
        close();
        Pump();
        EXPECT_FALSE(Edit->CalculatorOpen());
        EXPECT_EQ(ui::CaretState().Owner, Edit->Handle());
        EXPECT_TRUE(ui::CaretState().Shown);
    }
    // Leaving closes it; coming back finds the caret as any edit has it.
    Edit->DropDown();
    Pump();
    Focus(Other);
    EXPECT_FALSE(Edit->CalculatorOpen());
    Focus(Edit);
    EXPECT_TRUE(ui::CaretState().Shown);
}

TEST_F(NumberEditTest, TheCalculatorShowsOnTheScreenRightUnderTheEditor) {
    Form->SetBounds(100, 100, 400, 300);
    Focus(Edit);
    Edit->DropDown();
    Pump();
    TPopupCalculatorEh* calc = Edit->PopupCalculator();
    // The editor keeps the focus while the popup is shown.
    ExpectShownUnder(Edit, calc);
    EXPECT_TRUE(Edit->Focused()) << "the editor keeps the focus";

    // Its keys take clicks without taking the focus or the form's activation.
    ui::TControl* seven = calc->KeyOfTag(1);
    ui::MouseInput(ui::WM_LBUTTONDOWN, At(seven, 5, 5));
    Pump();
    ui::MouseInput(ui::WM_LBUTTONUP, At(seven, 5, 5));
    Pump();
    EXPECT_EQ(calc->DisplayText(), "7");
    EXPECT_TRUE(Edit->Focused());
    // The form stays the active window after the click on the key.
    EXPECT_EQ(ui::GetActiveWindow(), Form->Handle());
    Key(ui::VK_RETURN, '\r');
    // Enter hides the popup and writes the 7 it showed.
    EXPECT_FALSE(calc->IsWindowVisible());
    EXPECT_EQ(Edit->Value(), Variant(7.0));
}

// The guard every editor shares: bound by field name without a data source, a write by code raises
// the data-source error and changes nothing; the editor reads as empty.
TEST_F(NumberEditTest, NumberAndDateEditorsBoundByNameWithoutADataSourceRefuseWritesByCode) {
    auto* date = rtl::Create<TDBDateTimeEditEh>(Form);
    date->SetName("Date");
    date->SetParent(Form);
    // Both editors are bound by field name only, with no data source set.
    Edit->SetDataField("qty");
    date->SetDataField("born");
    struct TCase {
        const char* Name;
        TCustomDBEditEh* Editor;
        std::function<void()> Write;
    } cases[] = {
        {"number Value", Edit, [&] { Edit->SetValue(Variant(5)); }},
        {"number Text", Edit, [&] { Edit->SetText("5"); }},
        {"number Clear", Edit, [&] { Edit->Clear(); }},
        {"date Value", date, [&] { date->SetValue(Variant::FromDate(rtl::EncodeDate(2024, 3, 5))); }},
        {"date Text", date, [&] { date->SetText("05.03.2024"); }},
    };
    // Only EDatabaseError is caught, so a write that raises any other type fails the test.
    for (const auto& c : cases) {
        try {
            c.Write();
            ADD_FAILURE() << c.Name << " did not raise";
        } catch (const db::EDatabaseError& e) {
            EXPECT_NE(std::string(e.Message()).find("Missing DataSource property"), std::string::npos) << c.Name;
        }
        EXPECT_TRUE(c.Editor->Value().IsNull()) << c.Name;
        // The unbound value stays Null as well, so the refused write was not kept anywhere.
        EXPECT_TRUE(c.Editor->DataLink()->UnboundValue().IsNull()) << c.Name;
    }
    EXPECT_EQ(Edit->EditText(), "");
    EXPECT_EQ(date->Text(), "");
}

TEST_F(NumberEditTest, TheWheelMovesTheOpenCalculatorNotTheValue) {
    Edit->SetValue(Variant(10.0));
    Focus(Edit);
    Edit->DropDown();
    Pump();
    // With the calculator open, a wheel notch down moves the calculator's display from 10 to 9,
    // and the editor stays at 10.
    ui::MouseWheelInput(-120, At(Edit, 5, 5));
    Pump();
    EXPECT_EQ(Edit->PopupCalculator()->DisplayText(), "9");
    EXPECT_EQ(Edit->Value(), Variant(10.0));
    Key(ui::VK_ESCAPE, '\x1B');
    ui::MouseWheelInput(-120, At(Edit, 5, 5));
    Pump();
    EXPECT_EQ(Edit->Value(), Variant(9.0)) << "closed, the wheel steps the value again";
}

}  // namespace
