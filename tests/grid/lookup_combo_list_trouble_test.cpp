// The lookup combo box when its data or its list is not there to pick from: a closed dataset or
// no field, a list source that is freed, and a list that fails to search.
#include <gtest/gtest.h>

#include <functional>

#include "controls/grid/DBLookupEh.h"
#include "tests/grid/lookup_combo_fixture.h"

using namespace grid;
using rtl::Variant;

namespace {

class LookupListTroubleTest : public gridtest::LookupComboFormTest {
protected:
    // Left button down and then up at a point on the combo box's text, pumping after each.
    void Press(int X, int Y) {
        ui::MouseInput(ui::WM_LBUTTONDOWN, At(Combo, X, Y));
        Pump();
        ui::MouseInput(ui::WM_LBUTTONUP, At(Combo, X, Y));
        Pump();
    }
    // Every move of the list's cursor fails while set.
    void LockListCursor(bool Locked) {
        // A BeforeScroll that throws makes every move of the list dataset's cursor fail with this
        // exception.
        if (Locked)
            List.DS->BeforeScroll = [](db::TDataSet*) { throw rtl::Exception("The list is locked"); };
        else
            List.DS->BeforeScroll = nullptr;
    }
};

TEST_F(LookupListTroubleTest, APressOnTheTextDropsNothingWithoutAFieldToPickFor) {
    // Each case leaves the list bound and active but gives the data side nothing to pick for.
    const struct {
        const char* Name;
        std::function<void()> Make;
    } cases[] = {
        {"the data closed",
         [&] {
             Bind();
             Data.DS->Close();
         }},
        {"a data source without a field",
         [&] {
             BindUnbound();
             Combo->SetDataSource(DataSrc);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Make();
        // The list is active, so a list that does not drop below is due only to the data side.
        ASSERT_TRUE(Combo->ListActive());
        Focus(Combo);
        Clock.Advance(1000);  // no double click with the last case's press
        Press(20, 10);
        EXPECT_FALSE(Combo->ListVisible());
        // Restores an unbound combo box with the data open and the focus away, ready for the next
        // case.
        Combo->CloseUp(false);
        Combo->SetDataField("");
        Combo->SetDataSource(nullptr);
        Data.DS->Open();
        Focus(Other);
    }
    // Unbound, the list is there to pick from.
    Focus(Combo);
    Clock.Advance(1000);
    Press(20, 10);
    EXPECT_TRUE(Combo->ListVisible());
    Combo->CloseUp(false);
}

TEST_F(LookupListTroubleTest, AFreedListSourceIsForgottenAndTheTextEmptied) {
    Bind();
    ASSERT_EQ(Combo->EditText(), "Alpine");
    // The combo box must drop its link to the freed source; ListSrc is nulled so the fixture holds
    // no dangling pointer.
    ListSrc->Free();
    ListSrc = nullptr;
    EXPECT_EQ(Combo->ListSource(), nullptr);
    EXPECT_FALSE(Combo->ListActive());
    EXPECT_EQ(Combo->EditText(), "");
    // Record 2 has a null src, and the key follows it even with no list.
    Data.DS->Next();  // the data moves on without the list
    EXPECT_TRUE(Combo->KeyValue().IsNull());
}

TEST_F(LookupListTroubleTest, AFocusedComboWhoseDropDownSourceIsFreedGoesBackToItsOwnList) {
    Bind();
    // A second source over the same list dataset, used only by the drop-down box.
    auto* src = rtl::Create<db::TDataSource>(Form);
    src->SetDataSet(List.DS.get());
    Combo->DropDownBox()->SetListSource(src);
    Focus(Combo);
    ASSERT_TRUE(Combo->UsesDropDownListSource());
    src->Free();
    EXPECT_EQ(Combo->DropDownBox()->ListSource(), nullptr);
    EXPECT_FALSE(Combo->UsesDropDownListSource());
    EXPECT_TRUE(Combo->ListActive());
    EXPECT_EQ(Combo->EditText(), "Alpine");
    // Typing still finds "Beta" through the combo box's own list.
    Type("b");
    EXPECT_EQ(Combo->EditText(), "Beta");
    Combo->DropDown();
    EXPECT_TRUE(Combo->ListVisible());
    Combo->CloseUp(false);
}

TEST_F(LookupListTroubleTest, AListThatFailsToSearchKeepsTheListStylesTextAndNullsTheFreeTextsKey) {
    BindUnbound();
    Combo->SetKeyValue(Variant(2));
    Focus(Combo);
    ASSERT_EQ(Combo->EditText(), "Alpine");
    LockListCursor(true);
    // In the list-only style a failed search leaves the text and key unchanged; "Alpine" has six
    // characters, so a caret at 6 is its end.
    Type("b");
    EXPECT_EQ(Combo->EditText(), "Alpine");
    EXPECT_EQ(Combo->SelStart(), 6) << "the caret at the end";
    EXPECT_EQ(Combo->SelLength(), 0);
    EXPECT_EQ(Combo->KeyValue(), Variant(2));

    // In the free-text style the typed text replaces the selection, and with no search the key
    // becomes null.
    Combo->SetStyle(csDropDownEh);
    Combo->SelectAllText();
    Type("b");
    EXPECT_EQ(Combo->EditText(), "b");
    EXPECT_TRUE(Combo->KeyValue().IsNull());

    EXPECT_NO_THROW(Combo->SetKeyValue(Variant(3))) << "a key the list cannot look for is one it lacks";
    EXPECT_EQ(Combo->KeyValue(), Variant(3));
    EXPECT_EQ(Combo->EditText(), "");
    // The list's cursor can move again after the test.
    LockListCursor(false);
}

}  // namespace
