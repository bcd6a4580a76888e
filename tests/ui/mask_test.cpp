/*
 * Tests masked text. TEditMask converts a raw value into the edit text shown with blanks, and that
 * edit text into Text. TMaskEdit tests drive typing, deletion, paste, validation, Escape and mask
 * changes through the EditControlTest fixture's input helpers. In each mask the second field picks
 * whether Text keeps literals, and the third is the blank character shown.
 */
#include "edit_fixture.h"
#include "framework/rtl/SysUtils.h"
#include "framework/ui/Mask.h"

namespace uitest {
namespace {

class MaskEditTest : public EditControlTest {
protected:
    // Places a TMaskEdit whose mask is set in PlaceEdit's setup callback.
    TMaskEdit* MakeMask(const rtl::AnsiString& Mask) {
        return PlaceEdit<TMaskEdit>([&](TMaskEdit* e) { e->SetEditMask(Mask); });
    }
};

// With ";1", Text is the edit text with blanks turned to spaces: "(495)12_-__-__" gives "(495)12 -
// -  ". With ";0", Text keeps only filled input characters: "(495)___-__-__" gives "495". A
// leading '!' fills a short value from the right: "7" in "!999" becomes "__7". A digit at a letter
// position stays blank: "1Я" gives "_Я".
TEST(EditMaskTest, TextAndEditTextInBothSaveModes) {
    struct Case {
        const char8_t* Mask;
        const char8_t* Value;
        const char8_t* EditText;
        const char8_t* Text;
    } cases[] = {
        {u8"!(999)000-00-00;1;_", u8"(495)123-45-67", u8"(495)123-45-67", u8"(495)123-45-67"},
        {u8"(999)000-00-00;0;_", u8"4951234567", u8"(495)123-45-67", u8"4951234567"},
        {u8"(999)000-00-00;0;_", u8"495", u8"(495)___-__-__", u8"495"},
        {u8"(999)000-00-00;1;_", u8"(495)12", u8"(495)12_-__-__", u8"(495)12 -  -  "},
        {u8"!999;0;_", u8"7", u8"__7", u8"7"},
        {u8"00/00/0000;1;*", u8"01.02.2024", u8"01.02.2024", u8"01.02.2024"},
        {u8"00:00;0; ", u8"0930", u8"09:30", u8"0930"},
        {u8">LL<ll;0;_", u8"мОСк", u8"МОск", u8"МОск"},
        {u8"\\Д-000;1;_", u8"Д-12", u8"Д-12_", u8"Д-12 "},
        {u8"LL;0;_", u8"1Я", u8"_Я", u8" Я"},
    };
    for (const auto& c : cases) {
        // SCOPED_TRACE needs a char pointer, so the char8_t mask is reinterpreted.
        SCOPED_TRACE(reinterpret_cast<const char*>(c.Mask));
        TEditMask m(Cp(c.Mask));
        const rtl::AnsiString edit = m.EditTextOf(Cp(c.Value));
        EXPECT_EQ(edit, Cp(c.EditText));
        EXPECT_EQ(m.TextOf(edit), Cp(c.Text));
    }
    // '/' and ':' follow the locale's separators.
    rtl::TScopedFormatSettings fs;
    // With '-' as the date separator, '/' in "00/00" shows as '-', so "0102" becomes "01-02".
    rtl::FormatSettings().DateSeparator = '-';
    EXPECT_EQ(FormatMaskText("00/00;0;_", "0102"), "01-02");
    // The mask's own '-' is kept, and the unfilled positions become spaces in Text: "12 -  ".
    EXPECT_EQ(FormatMaskText("000-00;1;_", "12"), "12 -  ");
}

TEST_F(MaskEditTest, TypingSkipsLiteralsRefusesWrongCharactersAndBackspaceBlanks) {
    auto* e = MakeMask("(999)000-00;0;_");
    EXPECT_EQ(e->EditText(), "(___)___-__");
    EXPECT_EQ(e->SelLength(), 11);  // AutoSelect; typing replaces it from the first input position
    Type("495");
    // "(495" fills indices 1 to 3, and the caret skips the ')' literal at 4 to land on index 5.
    EXPECT_EQ(e->CaretPos(), 5);
    const int beeps = MessageBeepCount();
    Type(Cp(u8"ж"));
    // A letter at a digit position is refused with one beep and changes nothing.
    EXPECT_EQ(MessageBeepCount(), beeps + 1);
    Type("12");
    EXPECT_EQ(e->EditText(), "(495)12_-__");
    EXPECT_EQ(e->Text(), "49512");
    // One change per accepted character, "4", "9", "5", "1" and "2"; the refused letter adds none.
    EXPECT_EQ(Changes, 5);
    Stroke(K(VK_BACK));
    // Backspace blanks the '2' at index 6 and leaves the caret there.
    EXPECT_EQ(e->EditText(), "(495)1__-__");
    EXPECT_EQ(e->CaretPos(), 6);
    // Backspace over a literal blanks the input position before it.
    e->SetSel(5, 5);
    Stroke(K(VK_BACK));
    // From index 5, backspace steps over ')' at 4 and blanks the '5' at index 3.
    EXPECT_EQ(e->EditText(), "(49_)1__-__");
    // Delete blanks a selection and keeps the shape.
    e->SetSel(0, 11);
    Stroke(K(VK_DELETE));
    EXPECT_EQ(e->EditText(), "(___)___-__");
    EXPECT_EQ(e->Text(), "");
}

TEST_F(MaskEditTest, CaseConversionAndCyrillicLetters) {
    auto* e = MakeMask(">L<lll;1;_");
    Type(Cp(u8"тВЕР"));
    EXPECT_EQ(e->Text(), Cp(u8"Твер"));
}

TEST_F(MaskEditTest, ValidateEditPutsTheCaretOnTheFirstWrongPosition) {
    auto* e = MakeMask("000-00;1;_");
    Type("12");
    e->SetSel(0, 0);
    try {
        e->ValidateEdit();
        FAIL() << "no error";
    } catch (const EDBEditError& x) {
        EXPECT_STREQ(x.what(), "Invalid input value");
    }
    // In "000-00" only indices 0 and 1 are filled, so the caret lands on index 2, the first
    // required position left blank.
    EXPECT_EQ(e->SelStart(), 2);
    EXPECT_EQ(e->SelLength(), 0);
    Type("3");
    Type("-");  // a typed literal steps over it
    Type("45");
    EXPECT_NO_THROW(e->ValidateEdit());
    // Save mode 1 keeps the literal in Text.
    EXPECT_EQ(e->Text(), "123-45");
    // Optional positions may stay blank.
    e->SetEditMask("999;0;_");
    e->SetText("1");
    e->SetModified(true);
    // Only optional '9' positions are blank, so validation passes.
    EXPECT_NO_THROW(e->ValidateEdit());
}

TEST_F(MaskEditTest, LeavingAnIncompleteTextRaisesAndKeepsTheFocus) {
    auto* e = MakeMask("00.00;1;_");
    auto* other = rtl::Create<TEdit>(Form);
    other->SetParent(Form);
    other->SetBounds(10, 50, 100, 24);
    e->SetFocus();
    Type("1");
    // Moving the focus away runs validation, which raises, and the caret goes to index 1, the
    // first blank required position.
    EXPECT_THROW(other->SetFocus(), EDBEditError);
    EXPECT_EQ(e->SelStart(), 1);
}

TEST_F(MaskEditTest, EscapeRestoresTheTextFromBeforeEditing) {
    auto* other = rtl::Create<TEdit>(Form);
    other->SetParent(Form);
    other->SetBounds(10, 50, 100, 24);
    auto* e = MakeMask("0000;1;_");
    e->SetText("2024");
    other->SetFocus();
    // Focus moves away and back, so editing starts with "2024" as the text before editing.
    e->SetFocus();
    e->SetSel(0, 0);
    Type("19");
    // Typing overwrites rather than inserts: "19" over "2024" gives "1924".
    EXPECT_EQ(e->Text(), "1924");
    Stroke(K(VK_ESCAPE));
    EXPECT_EQ(e->Text(), "2024");
    EXPECT_FALSE(e->Modified());
}

TEST_F(MaskEditTest, PasteFillsInputPositionsOrIsRefusedWhole) {
    auto* e = MakeMask("(999)000-00;0;_");
    Clipboard()->SetAsText("(812)555-12");
    Stroke(CK('V'));
    // The pasted literals are matched by the mask's own; only the digits fill input positions,
    // giving the raw "81255512".
    EXPECT_EQ(e->Text(), "81255512");
    e->SetText("");
    e->SetSel(1, 1);
    Clipboard()->SetAsText("81a");
    const rtl::AnsiString before = e->EditText();
    Stroke(CK('V'));
    // 'a' fits no digit position, so the whole paste is refused and the edit text is unchanged;
    // the same holds for the wide text with a non-digit character.
    EXPECT_EQ(e->EditText(), before);
    Clipboard()->SetAsWideText(u"812\u4E2D");
    Stroke(CK('V'));
    EXPECT_EQ(e->EditText(), before);
}

TEST_F(MaskEditTest, EditCanModifyIsAskedBeforeEveryChange) {
    class TGuarded : public TMaskEdit {
    public:
        using TMaskEdit::TMaskEdit;
        bool Allow = false;
        int Asked = 0;

    protected:
        // Counts each time the control asks before changing its text; Allow decides the answer.
        bool EditCanModify() override {
            ++Asked;
            return Allow;
        }
    };
    auto* e = rtl::Create<TGuarded>(Form);
    e->SetParent(Form);
    e->SetEditMask("000;1;_");
    Form->Show();
    e->SetFocus();
    Type("1");
    Stroke(K(VK_DELETE));
    EXPECT_EQ(e->EditText(), "___");
    // Typing "1" and pressing Delete each asked once, and both were refused, so the text stays
    // blank.
    EXPECT_EQ(e->Asked, 2);
    e->Allow = true;
    Type("1");
    EXPECT_EQ(e->EditText(), "1__");
}

TEST_F(MaskEditTest, ChangingTheMaskKeepsTheValue) {
    auto* e = MakeMask("");
    e->SetText("12345");
    e->SetEditMask("000-00;0;_");
    // The old text "12345" is laid into the new mask's input positions; removing the mask again
    // gives back the raw value.
    EXPECT_EQ(e->EditText(), "123-45");
    e->SetEditMask("");
    EXPECT_EQ(e->Text(), "12345");
}

}  // namespace
}  // namespace uitest
