// How the combo box's choice, text and value follow one another: a text written by code in key
// mode, a write through ItemIndex at design time or one the field refuses, an error while a found
// item is shown, typing inside the text, stepping with word wrap, the item's image, the text a
// paint copy shows, the mode changing with the items, a read-only pick list and an unbound one.
#include <gtest/gtest.h>

#include "framework/rtl/Exceptions.h"
#include "framework/ui/ImgList.h"
#include "combobox_fixture.h"

using namespace editorstest;
using namespace editors;
using rtl::Variant;

namespace {

// Adds nothing to ComboNameOptTest. Every test below uses its Fill, Bind, Focus, Type and Key
// helpers and its Edit, Other and Data members.
class ComboValuePathsTest : public ComboNameOptTest {};

TEST_F(ComboValuePathsTest, InKeyModeATextByCodeChoosesItsItemWhateverTheCaseAndAnyOtherIsIgnored) {
    // Filling with a second list gives each text a key, which puts the editor in key mode.
    Fill({"Alpha", "Beta"}, {"1", "2"});
    // "beta" matches "Beta" without regard to case. The item's own spelling is then shown, and its
    // key "2" becomes the Value.
    Edit->SetText("beta");
    EXPECT_EQ(Edit->ItemIndex(), 1);
    EXPECT_EQ(Edit->EditText(), "Beta");
    EXPECT_EQ(Edit->Value(), Variant(AnsiString("2")));
    // No item is named "Gamma", so the text, the choice and the Value all stay on Beta.
    Edit->SetText("Gamma");
    EXPECT_EQ(Edit->EditText(), "Beta");
    EXPECT_EQ(Edit->Value(), Variant(AnsiString("2")));
}

TEST_F(ComboValuePathsTest, AtDesignTimeABoundEditorLeavesItsChoiceAndTheFieldAlone) {
    Fill({"Alpha", "Beta"}, {"1", "2"});
    Bind("opt");
    // Binding loads the field's key "1", which selects Alpha.
    ASSERT_EQ(Edit->ItemIndex(), 0);
    // While the designing flag is on, SetItemIndex(1) must change nothing. The choice stays at 0,
    // and the dataset stays in browse with "opt" still "1", so no edit was started.
    Edit->SetDesigning(true);
    Edit->SetItemIndex(1);
    Edit->SetDesigning(false);
    EXPECT_EQ(Edit->ItemIndex(), 0);
    EXPECT_EQ(Data.DS->State(), db::dsBrowse);
    EXPECT_EQ(Data.F("opt")->AsString(), "1");
}

TEST_F(ComboValuePathsTest, AnItemIndexTheFieldRefusesReloadsTheFieldsValueAndRaises) {
    Fill({"Anna", "Boris"});
    Bind("name");
    // The handler refuses only "Boris", so writing item 1 fails inside the field's validation.
    Data.F("name")->OnValidate = [](db::TField* F) {
        if (F->AsString() == "Boris") throw rtl::Exception("Boris is taken");
    };
    EXPECT_THROW(Edit->SetItemIndex(1), rtl::Exception);
    // After the throw, the editor shows the field's value again: the text, the index and the field
    // all read Anna.
    EXPECT_EQ(Edit->EditText(), "Anna");
    EXPECT_EQ(Edit->ItemIndex(), 0);
    EXPECT_EQ(Data.F("name")->AsString(), "Anna");
}

TEST_F(ComboValuePathsTest, AnErrorWhileAFoundItemIsShownPutsTheOldChoiceBackAndGoesNoFurther) {
    Fill({"Alpha", "Beta"}, {"1", "2"});
    bool failAlways = false;
    // The handler throws whenever "Beta" is shown, and on every change once failAlways is set.
    Edit->OnChange = [&](rtl::TObject*) {
        if (failAlways || Edit->EditText() == "Beta") throw rtl::Exception("refused");
    };
    Focus(Edit);
    // Typing "b" finds Beta. Showing it throws, so the previous choice (none) comes back: index
    // -1, empty text and a null Value.
    Type("b");
    EXPECT_EQ(Edit->ItemIndex(), -1);
    EXPECT_EQ(Edit->EditText(), "");
    EXPECT_TRUE(Edit->Value().IsNull());

    // Showing the old choice again fails too: still nothing leaves the key stroke.
    failAlways = true;
    // Now restoring the empty choice throws as well, and the state is still the one from before
    // the key.
    Type("b");
    EXPECT_EQ(Edit->ItemIndex(), -1);
    EXPECT_TRUE(Edit->Value().IsNull());
}

TEST_F(ComboValuePathsTest, TypingInsideTheTextOrBackspaceChoosesTheItemTheWholeTextNames) {
    Fill({"Alpha", "Beta"});
    Focus(Edit);
    // With the caret after "B" in "Bta", typing "e" gives "Beta". That whole text names item 1.
    Edit->SetText("Bta");
    Edit->SetSelStart(1);
    Edit->SetSelLength(0);
    Type("e");
    EXPECT_EQ(Edit->EditText(), "Beta");
    EXPECT_EQ(Edit->ItemIndex(), 1);

    // A text that names no item clears the choice. Backspace at position 5 removes the "x", and
    // Beta is chosen again.
    Edit->SetText("Betax");
    EXPECT_EQ(Edit->ItemIndex(), -1);
    Edit->SetSelStart(5);
    Edit->SetSelLength(0);
    Key(ui::VK_BACK, '\b');
    EXPECT_EQ(Edit->EditText(), "Beta");
    EXPECT_EQ(Edit->ItemIndex(), 1);
}

TEST_F(ComboValuePathsTest, WithWordWrapDownStepsOnlyWhileTheWholeTextIsSelected) {
    Fill({"Alpha", "Beta"});
    Edit->SetWordWrap(true);
    Focus(Edit);
    Edit->SetText("Alpha");
    // With word wrap on, Down at caret 1 in "Alpha" with nothing selected acts as a text key, so
    // item 0 stays chosen. After SelectAll, the same key steps to item 1.
    Edit->SetSelStart(1);
    Edit->SetSelLength(0);
    Key(ui::VK_DOWN);
    EXPECT_EQ(Edit->ItemIndex(), 0);
    Edit->SelectAll();
    Key(ui::VK_DOWN);
    EXPECT_EQ(Edit->ItemIndex(), 1);
}

// A field that cannot be written: the arrows are left to the text, which drops its selection.
TEST_F(ComboValuePathsTest, OnAFieldThatCannotBeWrittenTheArrowsAreTheTexts) {
    Fill({"Anna", "Boris"});
    Bind("name");
    Data.F("name")->SetReadOnly(true);
    Focus(Edit);
    // The key code is streamed into each failure message so the two passes can be told apart.
    for (uint16_t key : {ui::VK_DOWN, ui::VK_UP}) {
        Edit->SelectAll();
        Key(key);
        EXPECT_EQ(Edit->ItemIndex(), 0) << key;
        EXPECT_EQ(Edit->SelLength(), 0) << key;
    }
    EXPECT_EQ(Edit->EditText(), "Anna");
    EXPECT_EQ(Data.DS->State(), db::dsBrowse);
}

TEST_F(ComboValuePathsTest, TheEditorsImageIsTheChosenItemsAsOnGetItemImageIndexSays) {
    // One 16x16 bitmap is enough. The expected indices come from the handler, not from the number
    // of images.
    rtl::TOwnedPtr<ui::TCustomImageList> images(ui::TCustomImageList::CreateSize(16, 16));
    ui::TBitmap bmp;
    bmp.SetSize(16, 16);
    images->Add(&bmp, nullptr);
    Edit->SetImages(images.get());
    // Item index i maps to image i + 10. Value "2" (item 1) gives image 11, and a null Value
    // (index -1) gives 9, so the handler is asked even when no item is chosen.
    Edit->OnGetItemImageIndex = [](rtl::TObject*, int Index, int& ImageIndex) { ImageIndex = Index + 10; };
    Fill({"Alpha", "Beta"}, {"1", "2"});
    Edit->SetValue(Variant(AnsiString("2")));
    EXPECT_EQ(Edit->EditImage()->ImageIndex(), 11);
    Edit->SetValue(Variant::Null());
    EXPECT_EQ(Edit->EditImage()->ImageIndex(), 9);
}

TEST_F(ComboValuePathsTest, APaintCopyInKeyModeShowsTheItemOfTheFieldsKeyInTheEditorsCase) {
    Fill({"Alpha", "Beta"}, {"1", "2"});
    Bind("opt");
    // Upper-case char case plus the csPaintCopy flag make the copy show the item for the field's
    // key "1" as "ALPHA".
    Edit->SetCharCase(ui::ecUpperCase);
    ui::TControlState state = Edit->ControlState();
    Edit->SetControlState(state.Include(ui::csPaintCopy));
    EXPECT_EQ(Edit->PaintCopyText(), "ALPHA");
    Data.DS->Edit();
    // Key "9" has no item, so the painted copy is empty.
    Data.F("opt")->SetAsString("9");
    EXPECT_EQ(Edit->PaintCopyText(), "") << "a key without an item";
    // The state read before the flag was included is used to clear the flag again.
    Edit->SetControlState(state.Exclude(ui::csPaintCopy));
}

TEST_F(ComboValuePathsTest, NewItemsReselectTheTextAndKeyModeDropsTheFieldsMaxLength) {
    Focus(Edit);
    // With no items yet, "Beta" matches nothing. Adding the items re-reads the current text, so
    // item 1 is chosen.
    Edit->SetText("Beta");
    EXPECT_EQ(Edit->ItemIndex(), -1);
    Fill({"Alpha", "Beta"});
    EXPECT_EQ(Edit->ItemIndex(), 1);

    Focus(Other);
    Bind("name");
    EXPECT_EQ(Edit->MaxLength(), 20) << "a text editor takes the string field's size";
    // Giving the items keys switches to key mode, and MaxLength goes back to 0.
    Fill({"Anna"}, {"x"});
    EXPECT_EQ(Edit->MaxLength(), 0);
}

// Texts that come or change after the keys: the key held shows its item, one whose item is gone
// stays the Value with nothing shown.
TEST_F(ComboValuePathsTest, APickListShowsTheItemOfItsKeyWhenTheTextsChange) {
    Bind("opt");
    // The keys come before any texts, so the field's key "1" has nothing to show.
    for (const char* k : {"1", "2"}) Edit->KeyItems()->Add(k);
    EXPECT_EQ(Edit->EditText(), "") << "no texts yet";
    for (const char* s : {"Alpha", "Beta"}) Edit->Items()->Add(s);
    // Once texts exist, key "1" pairs with "Alpha" by position.
    EXPECT_EQ(Edit->EditText(), "Alpha");
    EXPECT_EQ(Edit->ItemIndex(), 0);

    Focus(Edit);
    Key(ui::VK_DOWN);
    EXPECT_EQ(Edit->Value(), Variant(AnsiString("2")));
    // Renaming item 1 changes only the shown text. The choice and the key stay.
    Edit->Items()->SetStrings(1, "Bet");
    EXPECT_EQ(Edit->EditText(), "Bet");
    EXPECT_EQ(Edit->ItemIndex(), 1);
    EXPECT_EQ(Edit->Value(), Variant(AnsiString("2")));

    // Deleting the chosen item leaves nothing shown. The key "2" stays as the Value and reaches
    // the field when the focus leaves.
    Edit->Items()->Delete(1);
    EXPECT_EQ(Edit->EditText(), "");
    EXPECT_EQ(Edit->ItemIndex(), -1);
    EXPECT_EQ(Edit->Value(), Variant(AnsiString("2")));
    Focus(Other);
    EXPECT_EQ(Data.F("opt")->AsString(), "2");
}

TEST_F(ComboValuePathsTest, AReadOnlyPickListIgnoresTypingStepsDelAndTheWheel) {
    Fill({"Alpha", "Beta", "Gamma"}, {"1", "2", "3"});
    Bind("opt");
    // Read-only is set on the editor here, not on the field.
    Edit->SetReadOnly(true);
    Focus(Edit);
    Type("b");
    Key(ui::VK_DOWN);
    Key(ui::VK_DELETE);
    Key(ui::VK_BACK, '\b');
    // A wheel delta of -120 at a point inside the editor is the last try. Pump delivers it before
    // the checks, and browse state shows that no try started an edit.
    ui::MouseWheelInput(-120, At(Edit, 5, 5));
    Pump();
    EXPECT_EQ(Edit->EditText(), "Alpha");
    EXPECT_EQ(Edit->Value(), Variant(AnsiString("1")));
    EXPECT_EQ(Data.DS->State(), db::dsBrowse);
}

TEST_F(ComboValuePathsTest, AnUnboundPickListKeepsTheChosenKeyAndDelEmptiesIt) {
    Fill({"Alpha", "Beta"}, {"1", "2"});
    Focus(Edit);
    // Unbound, typing "b" chooses Beta, and its key "2" stays the Value after the focus leaves.
    Type("b");
    Focus(Other);
    EXPECT_EQ(Edit->Value(), Variant(AnsiString("2")));
    Focus(Edit);
    // Del clears the choice, leaving a null Value and an empty text.
    Key(ui::VK_DELETE);
    Focus(Other);
    EXPECT_TRUE(Edit->Value().IsNull());
    EXPECT_EQ(Edit->EditText(), "");
}

}  // namespace
