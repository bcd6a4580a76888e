// The combo box editor: key mode (the field gets the key), completion and search while typing on
// Latin and Cyrillic items, stepping through the items, NotInList, and the drop-down list.
#include <gtest/gtest.h>

#include "framework/rtl/Text.h"
#include "framework/ui/Clipbrd.h"
#include "framework/ui/ImgList.h"
#include "combobox_fixture.h"

using namespace editorstest;
using namespace editors;
using rtl::Variant;

namespace {

// Converts a UTF-8 literal to an AnsiString through rtl::UTF8ToAnsi, so the Cyrillic cases use the
// editor's 8-bit text.
AnsiString Ru(const char8_t* S) { return rtl::UTF8ToAnsi(S); }

std::vector<memdstest::TCol> ComboCols() {
    using namespace store;
    // Three string columns; kind carries an extra true flag and is the field the Del test treats
    // as required.
    return {{u"kind", mdtString, 6, 5, true}, {u"name", mdtString, 21, 20}, {u"opt", mdtString, 6, 5}};
}

class ComboBoxTest : public ComboBoxEditorTest {
protected:
    ComboBoxTest()
        : ComboBoxEditorTest(ComboCols(), {{Variant(AnsiString("2")), Variant(AnsiString("Anna")), Variant::Null()}}) {}
};

TEST_F(ComboBoxTest, KeyModeShowsTheItemOfTheKeyAndKeepsAKeyWithoutOne) {
    // Three items, two keys: only items with a key are listed, so ListedCount is 2.
    Fill({"Alpha", "Beta", "Gamma"}, {"1", "2"});
    EXPECT_TRUE(Edit->KeyMode());
    EXPECT_EQ(Edit->ListedCount(), 2);
    Edit->SetValue(Variant(AnsiString("2")));
    EXPECT_EQ(Edit->EditText(), "Beta");
    EXPECT_EQ(Edit->ItemIndex(), 1);
    // Key "3" names no item: the text is empty but the Value keeps the key.
    Edit->SetValue(Variant(AnsiString("3")));
    EXPECT_EQ(Edit->EditText(), "");
    EXPECT_EQ(Edit->Value(), Variant(AnsiString("3"))) << "a missing key stays the Value";
    // Gamma, index 2, has no key, so choosing it leaves no item and a null Value.
    Edit->SetItemIndex(2);
    EXPECT_EQ(Edit->ItemIndex(), -1) << "Gamma has no key";
    EXPECT_TRUE(Edit->Value().IsNull());
}

TEST_F(ComboBoxTest, BoundInKeyModeTheFieldGetsTheKeyAndTypingSearchesTheItems) {
    Fill({"Open", "Closed"}, {"0", "1"});
    // opt is null in the row, so no item shows.
    Bind("opt");
    EXPECT_EQ(Edit->EditText(), "");
    Focus(Edit);
    EXPECT_TRUE(Edit->WindowReadOnly()) << "key mode never types into the text";
    // In key mode a typed character searches the items: "c" finds Closed, key "1".
    Type("c");
    EXPECT_EQ(Edit->EditText(), "Closed");
    EXPECT_EQ(Edit->Value(), Variant(AnsiString("1")));
    Type("x");
    EXPECT_EQ(Edit->EditText(), "Closed") << "no item starts with cx: the choice stays";
    // Leaving the editor writes the key, not the text, into the field.
    Focus(Other);
    EXPECT_EQ(Data.F("opt")->AsString(), "1");

    Focus(Edit);
    // opt is not required, so Del empties the choice and an empty string reaches the field.
    Key(ui::VK_DELETE);
    EXPECT_TRUE(Edit->Value().IsNull()) << "Del clears a field that is not required";
    Focus(Other);
    EXPECT_EQ(Data.F("opt")->AsString(), "") << "the key's text, empty";
}

TEST_F(ComboBoxTest, DelDoesNothingOnARequiredField) {
    Fill({"One", "Two"}, {"1", "2"});
    // kind holds "2", so Two shows; Del leaves both the choice and the text.
    Bind("kind");
    EXPECT_EQ(Edit->EditText(), "Two");
    Focus(Edit);
    Key(ui::VK_DELETE);
    EXPECT_EQ(Edit->Value(), Variant(AnsiString("2")));
    EXPECT_EQ(Edit->EditText(), "Two");
}

TEST_F(ComboBoxTest, WithoutKeysTypingAtTheEndCompletesFromTheItems) {
    Fill({"Alpha", "Beta", "Alpine"});
    Focus(Edit);
    // Completes to Alpha with "pha", 3 characters from position 2, selected as the untyped part.
    Type("Al");
    EXPECT_EQ(Edit->EditText(), "Alpha");
    EXPECT_EQ(Edit->SelStart(), 2);
    EXPECT_EQ(Edit->SelLength(), 3);
    EXPECT_EQ(Edit->ItemIndex(), 0);
    // "Alpi" has one match, Alpine.
    Type("pi");
    EXPECT_EQ(Edit->EditText(), "Alpine");
    // "Alpiz" matches nothing, so the text stays as typed and no item is chosen.
    Type("z");
    EXPECT_EQ(Edit->EditText(), "Alpiz");
    EXPECT_EQ(Edit->ItemIndex(), -1);
    Focus(Other);
    EXPECT_EQ(Edit->Value(), Variant(AnsiString("Alpiz"))) << "a text not in the list is kept";
}

// A full stop, or a character typed with Ctrl held, goes into the text without completing it.
TEST_F(ComboBoxTest, AFullStopOrACtrlTypedCharacterIsNotCompleted) {
    Fill({"A.B", "A.C", "pa"});
    // A.B and A.C both start with "A." and pa starts with "p": only the plain "p" completes, to
    // "pa".
    const struct {
        const char* Before;
        char Typed;
        bool Ctrl;
        const char* Text;
    } cases[] = {
        {"A", '.', false, "A."},
        {"", 'p', true, "p"},
        {"", 'p', false, "pa"},
    };
    Focus(Edit);
    for (const auto& c : cases) {
        // Select all and Del empty the text before each case.
        Edit->SelectAll();
        Key(ui::VK_DELETE);
        Type(c.Before);
        if (c.Ctrl) ui::KeyInput(ui::VK_CONTROL, true);
        ui::CharInput(c.Typed);
        // The character is handled while Ctrl is still down.
        Pump();
        if (c.Ctrl) ui::KeyInput(ui::VK_CONTROL, false);
        Pump();
        EXPECT_EQ(Edit->EditText(), c.Text) << c.Before << c.Typed;
    }
}

TEST_F(ComboBoxTest, CyrillicItemsAreFoundWithoutRegardToCase) {
    Edit->Items()->Add(Ru(u8"Архив"));
    Edit->Items()->Add(Ru(u8"Белов"));
    Edit->Items()->Add(Ru(u8"Ёлкин"));
    Edit->KeyItems()->Add("1");
    Edit->KeyItems()->Add("2");
    Edit->KeyItems()->Add("3");
    // Partial matches a prefix, otherwise the whole text; case is ignored for Cyrillic letters
    // too. The last case, a whole-text "Бел", finds nothing and keeps index 2 from the case
    // before.
    struct TCase {
        AnsiString Text;
        bool Partial;
        int Index;
    } cases[] = {
        {Ru(u8"бе"), true, 1}, {Ru(u8"БЕЛОВ"), false, 1}, {Ru(u8"ар"), true, 0},
        {Ru(u8"ёл"), true, 2}, {Ru(u8"Бел"), false, 2},  // not found: key mode keeps the selection
    };
    for (const auto& c : cases) {
        Edit->LocateText(c.Text, c.Partial);
        EXPECT_EQ(Edit->ItemIndex(), c.Index) << rtl::AnsiToUTF8(c.Text);
    }
    Focus(Edit);
    Edit->SetValue(Variant::Null());
    // Each byte of the 8-bit text is sent as a typed character; the lower-case ё and upper-case Л
    // still find Ёлкин, key "3".
    for (char ch : Ru(u8"ёЛ")) ui::CharInput(ch);
    Pump();
    EXPECT_EQ(Edit->EditText(), Ru(u8"Ёлкин"));
    EXPECT_EQ(Edit->Value(), Variant(AnsiString("3")));
}

TEST_F(ComboBoxTest, UpAndDownStepThroughTheListedItems) {
    // C has no key, so Up and Down step only over A and B.
    Fill({"A", "B", "C"}, {"a", "b"});
    Focus(Edit);
    Key(ui::VK_DOWN);
    EXPECT_EQ(Edit->ItemIndex(), 0) << "nothing selected: Down takes the first";
    Key(ui::VK_DOWN);
    Key(ui::VK_DOWN);
    EXPECT_EQ(Edit->ItemIndex(), 1) << "C has no key and is not reached";
    Edit->SetValue(Variant::Null());
    Key(ui::VK_UP);
    EXPECT_EQ(Edit->ItemIndex(), 1) << "nothing selected: Up takes the last";
    Key(ui::VK_UP);
    Key(ui::VK_UP);
    EXPECT_EQ(Edit->ItemIndex(), 0);
    // One wheel notch toward the user steps down, from A to B.
    ui::MouseWheelInput(-120, At(Edit, 5, 5));
    Pump();
    EXPECT_EQ(Edit->ItemIndex(), 1);
}

TEST_F(ComboBoxTest, AnEditorBoundByNameWithoutADataSourceRefusesWritesByCode) {
    Fill({"One", "Two"}, {"1", "2"});
    // A data field with no data source: writes by code raise EDatabaseError and change nothing.
    Edit->SetDataField("kind");
    EXPECT_THROW(Edit->SetItemIndex(1), db::EDatabaseError);
    EXPECT_THROW(Edit->SetValue(Variant(AnsiString("1"))), db::EDatabaseError);
    EXPECT_EQ(Edit->ItemIndex(), -1);
    EXPECT_EQ(Edit->EditText(), "");
}

TEST_F(ComboBoxTest, NotInListHearsATextOutsideTheItemsOnWriteBack) {
    Fill({"Anna", "Boris"});
    Bind("name");
    std::vector<std::string> heard;
    Edit->OnNotInList = [&](rtl::TObject*, const AnsiString& Text, bool&) { heard.push_back(Text); };
    // Boris is an item, so only Vera, outside the items, is heard, and it is still written to the
    // field.
    Edit->SetText("Boris");
    Edit->SetText("Vera");
    EXPECT_EQ(heard, std::vector<std::string>{"Vera"});
    EXPECT_EQ(Data.F("name")->AsString(), "Vera");
}

TEST_F(ComboBoxTest, TheListShowsEveryItemAndAcceptsOnlyKeyedOnes) {
    Fill({"Alpha", "Beta", "A much longer item text"}, {"1", "2"});
    // Width -1 sizes the list to its widest item, and it is never narrower than the editor.
    Edit->DropDownBox()->Width = -1;
    Focus(Edit);
    Edit->DropDown();
    Pump();
    ASSERT_TRUE(Edit->ListOpen());
    TPopupListboxEh* list = Edit->PopupList();
    EXPECT_EQ(list->Items()->Count(), 3) << "every item is shown";
    EXPECT_GE(list->Width(), Edit->Width());
    Key(ui::VK_DOWN);  // goes to the list
    Key(ui::VK_DOWN);
    EXPECT_EQ(list->ItemIndex(), 1);
    EXPECT_EQ(Edit->ItemIndex(), -1) << "the editor waits for the choice";
    // Enter takes the list's second item, key "2".
    Key(ui::VK_RETURN, '\r');
    EXPECT_FALSE(Edit->ListOpen());
    EXPECT_EQ(Edit->Value(), Variant(AnsiString("2")));

    Edit->DropDown();
    Pump();
    // The list opens on Beta; Down goes to the third item, which has no key.
    Key(ui::VK_DOWN);
    Key(ui::VK_RETURN, '\r');
    EXPECT_EQ(Edit->ItemIndex(), -1) << "the third item has no key";
    EXPECT_TRUE(Edit->Value().IsNull());

    Edit->DropDown();
    Pump();
    Key(ui::VK_ESCAPE, '\x1B');
    EXPECT_FALSE(Edit->ListOpen());
}

// Width -1: the widest item's text plus 5 pixels, plus the image and 4 pixels when the editor has
// images.
TEST_F(ComboBoxTest, AListAsWideAsItsWidestItemFitsItsTextAndImage) {
    const AnsiString widest = "A considerably longer item than the editor is wide";
    Fill({"x", widest.c_str(), "y"});
    Edit->DropDownBox()->Width = -1;
    ui::TBitmap probe;
    probe.Canvas()->Font()->Assign(Edit->Font());
    const int text = probe.Canvas()->TextWidth(widest);
    // The text must be wider than the editor, or the list would take the editor's width instead.
    ASSERT_GT(text + 5, Edit->Width());
    // 20-pixel-wide images add 20 plus 4 to the client width.
    rtl::TOwnedPtr<ui::TCustomImageList> images(ui::TCustomImageList::CreateSize(20, 16));
    const struct {
        ui::TCustomImageList* Images;
        int ClientWidth;
    } cases[] = {{nullptr, text + 5}, {images.get(), text + 5 + 20 + 4}};
    Focus(Edit);
    for (const auto& c : cases) {
        Edit->SetImages(c.Images);
        Edit->DropDown();
        Pump();
        EXPECT_EQ(Edit->PopupList()->ClientWidth(), c.ClientWidth) << (c.Images ? "images" : "text only");
        // Closed before the next case so each open measures afresh.
        Edit->CloseUp(false);
    }
    Edit->SetImages(nullptr);
}

TEST_F(ComboBoxTest, AListWiderThanTheEditorOrResizedKeepsItsSize) {
    Fill({"x", "y"});
    Edit->DropDownBox()->Width = -1;
    Edit->DropDown();
    Pump();
    EXPECT_EQ(Edit->PopupList()->Width(), Edit->Width()) << "never narrower than the editor";
    Edit->CloseUp(false);

    // A sizable list's new width, 260, is stored in DropDownBox.Width and used at the next open.
    Edit->DropDownBox()->Sizable = true;
    Edit->DropDown();
    Pump();
    Edit->PopupList()->SetBounds(Edit->PopupList()->Left(), Edit->PopupList()->Top(), 260, 120);
    Edit->CloseUp(false);
    EXPECT_EQ(Edit->DropDownBox()->Width, 260);
    Edit->DropDown();
    Pump();
    EXPECT_EQ(Edit->PopupList()->Width(), 260);
}

TEST_F(ComboBoxTest, APasteInKeyModeSearchesTheItemsAndOneWithoutA1251FormIsRefused) {
    Fill({"Alpha", "Beta", "?eta"}, {"1", "2", "3"});
    Focus(Edit);
    // In key mode a paste searches the items: "be" finds Beta, key "2".
    ui::Clipboard()->SetAsWideText(u"be");
    Edit->PasteFromClipboard();
    Pump();
    EXPECT_EQ(Edit->ItemIndex(), 1);
    EXPECT_EQ(Edit->Value(), Variant(AnsiString("2")));

    // Read as '?' it would find the third item: it is refused instead, and the choice stays.
    Edit->SetSelStart(0);
    const int beeps = ui::MessageBeepCount();
    // A character with no 1251 form: the paste is refused with one beep.
    ui::Clipboard()->SetAsWideText(u"\u4E2Deta");
    Edit->PasteFromClipboard();
    Pump();
    EXPECT_EQ(ui::MessageBeepCount(), beeps + 1);
    EXPECT_EQ(Edit->ItemIndex(), 1);
    EXPECT_EQ(Edit->Value(), Variant(AnsiString("2")));
}

TEST_F(ComboBoxTest, OverAKeyModeEditorTheCursorIsTheArrowEverywhere) {
    // A point over the text area, used before and after the editor turns to key mode.
    const ui::TPoint text = At(Edit, 10, Edit->ClientHeight() / 2);
    ui::MouseInput(ui::WM_MOUSEMOVE, text);
    EXPECT_EQ(ui::GetCursorShape(), ui::crIBeam) << "a text editor shows the text cursor";
    Fill({"Alpha", "Beta"}, {"1", "2"});
    // The mouse leaves and comes back so the cursor is set again over the key-mode editor.
    ui::MouseInput(ui::WM_MOUSEMOVE, At(Other, 5, 5));
    ui::MouseInput(ui::WM_MOUSEMOVE, text);
    EXPECT_EQ(ui::GetCursorShape(), ui::crArrow);
}

TEST_F(ComboBoxTest, ADragFromTheButtonIntoTheOpenListChoosesTheItemReleasedOn) {
    Fill({"Alpha", "Beta", "Gamma"}, {"1", "2", "3"});
    Focus(Edit);
    TEditButtonControlEh* button = Edit->ButtonControls().front().EditButtonControl;
    // Pressing the main button opens the list, and the button captures the mouse.
    ui::MouseInput(ui::WM_LBUTTONDOWN, At(button, button->Width() / 2, button->Height() / 2));
    Pump();
    ASSERT_TRUE(Edit->ListOpen());
    TPopupListboxEh* list = Edit->PopupList();
    EXPECT_TRUE(button->MouseCapture()) << "the pressed button keeps the mouse";
    const ui::TRect item = list->ItemRect(2);
    // Middle of the third item's row, as a screen point.
    const ui::TPoint over = At(list, item.Left + 5, item.Top + item.Height() / 2);
    ui::MouseInput(ui::WM_MOUSEMOVE, over);
    Pump();
    EXPECT_FALSE(button->MouseCapture()) << "the list took the drag over";
    // Releasing there chooses Gamma, key "3", and closes the list.
    ui::MouseInput(ui::WM_LBUTTONUP, over);
    Pump();
    EXPECT_FALSE(Edit->ListOpen());
    EXPECT_EQ(Edit->ItemIndex(), 2);
    EXPECT_EQ(Edit->Value(), Variant(AnsiString("3")));
}

TEST_F(ComboBoxTest, TheWheelScrollsTheOpenListAndAltDownClosesItWithoutChoosing) {
    // 20 unkeyed items with the first chosen.
    for (int i = 0; i < 20; ++i) Edit->Items()->Add("item" + std::to_string(i));
    Edit->SetItemIndex(0);
    Focus(Edit);
    Edit->DropDown();
    Pump();
    TPopupListboxEh* list = Edit->PopupList();
    ASSERT_EQ(list->TopIndex(), 0);
    // Two notches toward the user: the open list scrolls 2 rows down while the editor's choice
    // stays at 0.
    ui::MouseWheelInput(-2 * 120, At(Edit, 5, 5));
    Pump();
    EXPECT_EQ(list->TopIndex(), 2);
    EXPECT_EQ(Edit->ItemIndex(), 0) << "the wheel went to the list";
    Key(ui::VK_DOWN);
    EXPECT_EQ(list->ItemIndex(), 1);

    // Alt+Down closes the list as the main button's shortcut, without taking the highlighted item
    // 1.
    ui::KeyInput(ui::VK_MENU, true);
    ui::KeyPressInput(ui::VK_DOWN);
    ui::KeyInput(ui::VK_MENU, false);
    Pump();
    EXPECT_FALSE(Edit->ListOpen()) << "the main button's shortcut is not the list's key";
    EXPECT_EQ(Edit->ItemIndex(), 0);
}

}  // namespace
