// What the lookup combo box keeps, shows and writes: a text, value or key the program gives, a
// free text that no list value matches (kept by an unbound control, offered to OnNotInList by a
// bound one), the special row picked from the open list, datasets closing and opening, and the
// list field shown.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "controls/grid/DBLookupEh.h"
#include "controls/grid/DBLookupGridsEh.h"
#include "tests/grid/lookup_combo_fixture.h"

using namespace grid;
using rtl::AnsiString;
using rtl::Variant;

namespace {

// The fixture's default list (1 Alpha, 2 Alpine, 3 Beta, 4 Gamma) and data (src 2, then null),
// under this suite's name.
class LookupComboValuesTest : public gridtest::LookupComboFormTest {};

TEST_F(LookupComboValuesTest, TheProgramsTextValueAndKeyReachTheField) {
    Bind();
    // "gamma" matches "Gamma" though the case differs; the shown text takes the list's case, and
    // key 4 is written to src at once.
    Combo->SetText("gamma");
    EXPECT_EQ(Combo->KeyValue(), Variant(4));
    EXPECT_EQ(Combo->EditText(), "Gamma");
    EXPECT_EQ(Data.F("src")->AsInteger(), 4);
    // Setting Value sets the key too, so 1 shows "Alpha" and is written.
    Combo->SetValue(Variant(1));
    EXPECT_EQ(Combo->EditText(), "Alpha");
    EXPECT_EQ(Data.F("src")->AsInteger(), 1);
    EXPECT_EQ(Combo->Value(), Variant(1));
    // The key is written even though no list row has it.
    Combo->SetKeyValue(Variant(99));
    EXPECT_EQ(Combo->EditText(), "") << "a key the list lacks";
    EXPECT_EQ(Data.F("src")->AsInteger(), 99);
}

TEST_F(LookupComboValuesTest, AnUnboundFreeTextStaysWhenTheFocusLeavesAndComesBack) {
    BindUnbound();
    Combo->SetStyle(csDropDownEh);
    Focus(Combo);
    Type("Zeta");
    ASSERT_EQ(Combo->EditText(), "Zeta");
    // Leaving, entering and leaving again each keep "Zeta" with a null key.
    for (const char* step : {"left", "entered again", "left again"}) {
        if (std::string(step) == "entered again")
            Focus(Combo);
        else
            Focus(Other);
        EXPECT_EQ(Combo->EditText(), "Zeta") << step;
        EXPECT_TRUE(Combo->KeyValue().IsNull()) << step;
    }
    Focus(Combo);
    Key(ui::VK_END);
    // End and then four Backspaces clear the four letters of "Zeta".
    for (int i = 0; i < 4; ++i) Key(ui::VK_BACK, '\b');
    // "bet" completes to "Beta", key 3, which stays after the focus leaves.
    Type("bet");
    EXPECT_EQ(Combo->EditText(), "Beta");
    EXPECT_EQ(Combo->KeyValue(), Variant(3));
    Focus(Other);
    EXPECT_EQ(Combo->EditText(), "Beta");
    EXPECT_EQ(Combo->KeyValue(), Variant(3));
}

// A key the program gives an unbound control is what it keeps, even one the list lacks: the text
// the previous key showed must not come back as a free text and pick that key again.
TEST_F(LookupComboValuesTest, AnUnboundControlKeepsAProgramsKeyTheListLacks) {
    BindUnbound();
    const std::pair<const char*, TDBLookupComboboxEhStyle> styles[] = {{"free text", csDropDownEh},
                                                                       {"list only", csDropDownListEh}};
    // Each style goes from key 3 ("Beta") to 77, which no row has.
    for (const auto& [style, value] : styles) {
        Combo->SetStyle(value);
        Combo->SetKeyValue(Variant(3));
        ASSERT_EQ(Combo->EditText(), "Beta") << style;
        Combo->SetKeyValue(Variant(77));
        EXPECT_EQ(Combo->KeyValue(), Variant(77)) << style;
        EXPECT_EQ(Combo->EditText(), "") << style;
        // Reset reads the key back; 77 stays, and "Beta" does not return as a free text.
        Combo->Reset();
        EXPECT_EQ(Combo->KeyValue(), Variant(77)) << style << ": read back";
        EXPECT_EQ(Combo->EditText(), "") << style << ": read back";
    }
    // A free text the list lacks is still kept as a text.
    Combo->SetStyle(csDropDownEh);
    Combo->SetText("Zeta");
    Combo->Reset();
    EXPECT_EQ(Combo->EditText(), "Zeta");
    EXPECT_TRUE(Combo->KeyValue().IsNull());
}

TEST_F(LookupComboValuesTest, TheSpecialRowPickedFromTheListStoresItsValueAndKeepsItsText) {
    Bind();
    Combo->DropDownBox()->SpecRow()->SetCellsText("(none)");
    Combo->DropDownBox()->SpecRow()->SetVisible(true);
    Focus(Combo);
    ASSERT_EQ(Combo->EditText(), "Alpine");
    Combo->DropDown();
    // From key 2, the first Up reaches 1 ("Alpha") and the second reaches the special row.
    Key(ui::VK_UP);
    Key(ui::VK_UP);
    EXPECT_TRUE(Combo->DataList()->SpecRowSelected()) << "above the first record";
    Key(ui::VK_RETURN, '\r');
    EXPECT_TRUE(Combo->KeyValue().IsNull());
    EXPECT_EQ(Combo->EditText(), "(none)");
    Focus(Other);
    // The special row's null key is written as the focus leaves.
    EXPECT_TRUE(Data.F("src")->IsNull());
    EXPECT_EQ(Combo->EditText(), "(none)");
    // The edit is posted, then the test leaves record 1 and comes back, which shows its null key
    // again as the special row's text.
    Data.DS->Post();
    Data.DS->Next();
    Data.DS->First();
    EXPECT_EQ(Combo->EditText(), "(none)") << "the record shown again";
}

TEST_F(LookupComboValuesTest, ATextTheHandlerAddsToTheListIsWrittenAsItsKey) {
    Bind();
    Combo->SetStyle(csDropDownEh);
    int asked = 0;
    // The handler adds "Delta" as key 5 and sets Recheck, so the control looks the text up again
    // and finds it.
    Combo->OnNotInList = [&](rtl::TObject*, const AnsiString& Text, bool& Recheck) {
        ++asked;
        EXPECT_EQ(Text, "Delta");
        List.DS->Append();
        List.F("id")->SetAsInteger(5);
        List.F("name")->SetAsString("Delta");
        List.DS->Post();
        Recheck = true;
    };
    Focus(Combo);
    // Selects all six characters of "Alpine" so the typed text replaces them.
    Combo->SetSel(0, 6);
    Type("Delta");
    EXPECT_EQ(Combo->EditText(), "Delta");
    EXPECT_TRUE(Combo->KeyValue().IsNull());
    // Leaving the focus offers the unmatched text to the handler, once.
    Focus(Other);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Combo->KeyValue(), Variant(5));
    EXPECT_EQ(Data.F("src")->AsInteger(), 5);
    EXPECT_EQ(Combo->EditText(), "Delta");
    // Cleared because the handler captures the local counter by reference.
    Combo->OnNotInList = nullptr;
}

TEST_F(LookupComboValuesTest, ClosingEitherDatasetEmptiesTheTextAndOpeningItBringsItBack) {
    Bind();
    EXPECT_EQ(Combo->EditText(), "Alpine");
    List.DS->Close();
    EXPECT_FALSE(Combo->ListActive());
    EXPECT_EQ(Combo->EditText(), "");
    List.DS->Open();
    EXPECT_TRUE(Combo->ListActive());
    EXPECT_EQ(Combo->EditText(), "Alpine");
    Data.DS->Close();
    EXPECT_EQ(Combo->EditText(), "");
    EXPECT_TRUE(Combo->KeyValue().IsNull());
    Data.DS->Open();
    EXPECT_EQ(Combo->EditText(), "Alpine");
    EXPECT_EQ(Combo->KeyValue(), Variant(2));
    // Reloading the text on open neither marks the control modified nor puts the data into edit.
    EXPECT_FALSE(Combo->Modified());
    EXPECT_EQ(Data.DS->State(), db::dsBrowse);
}

TEST_F(LookupComboValuesTest, TheListFieldIndexChoosesTheShownFieldInTheBoxAndItsList) {
    Bind();
    // With two list fields, the default index 0 shows the first one, id, which is "2".
    Combo->SetListField("id;name");
    EXPECT_EQ(Combo->EditText(), "2");
    Combo->SetListFieldIndex(1);
    EXPECT_EQ(Combo->EditText(), "Alpine");
    Focus(Combo);
    Combo->DropDown();
    EXPECT_EQ(Combo->DataList()->Columns()->Count(), 2);
    EXPECT_EQ(Combo->DataList()->ListFieldIndex(), 1);
    Key(ui::VK_DOWN);
    Key(ui::VK_RETURN, '\r');
    EXPECT_EQ(Combo->EditText(), "Beta");
    // Index 7 is past the two fields, so the first field, id, is shown: "3" for Beta.
    Combo->SetListFieldIndex(7);
    EXPECT_EQ(Combo->EditText(), "3") << "out of range: the first";
}

}  // namespace
