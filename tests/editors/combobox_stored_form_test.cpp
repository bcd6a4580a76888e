// What a combo box keeps in a stored form: its drop-down settings, items and key items only when
// they differ from a new editor's, read back into a new editor of the same name to the same
// choice; a damaged stored value is refused and leaves the editor as it was.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "combobox_fixture.h"
#include "form_stream_fixture.h"
#include "framework/rtl/Exceptions.h"

using namespace editorstest;
using namespace editors;
using rtl::Variant;

namespace {

// Where the value stored under Name starts.
size_t ValueAt(const std::string& Stream, const std::string& Name) {
    // Returns the offset just past the stored name; if the name is absent a failure is recorded
    // and the stream's length comes back.
    const std::string key = StoredName(Name);
    const auto at = Stream.find(key);
    EXPECT_NE(at, std::string::npos) << Name;
    return at == std::string::npos ? Stream.size() : at + key.size();
}

// Copies a string list into a vector so lists can be compared whole.
std::vector<std::string> Lines(rtl::TStrings* L) {
    std::vector<std::string> r;
    for (int i = 0; i < L->Count(); ++i) r.push_back(L->Strings(i));
    return r;
}

class ComboStoredFormTest : public FormStreamTest<ComboBoxEditorTest> {
protected:
    // The data row holds "2", which the bound case shows as "Two".
    ComboStoredFormTest() : FormStreamTest(OptCols(), {{Variant(AnsiString("2"))}}) {}
    void SetUp() override {
        ComboBoxEditorTest::SetUp();
        Renew();
    }
};

TEST_F(ComboStoredFormTest, SettingsItemsAndTheChoiceComeBackAndDefaultsAreNotWritten) {
    using TEdit = TDBComboBoxEh;
    // Each case names what is set, whether the editor is bound to opt, the stored names that must
    // and must not appear, and the checks made after reading back into a renewed editor.
    struct TCase {
        const char* What;
        bool Bound;
        std::function<void(TEdit*)> Set;
        std::vector<std::string> Written, NotWritten;
        std::function<void(TEdit*)> Check;
    } cases[] = {
        {"a new editor",
         false,
         [](TEdit*) {},
         {},
         {"DropDownBox.Align", "DropDownBox.AutoDrop", "DropDownBox.Rows", "DropDownBox.Sizable", "DropDownBox.Width",
          "Items.Strings", "KeyItems.Strings", "Value", "Text", "EditButton.Visible", "EditButton.Style"},
         [](TEdit* E) {
             EXPECT_EQ(E->DropDownBox()->Rows, 7);
             EXPECT_EQ(E->Items()->Count(), 0);
             EXPECT_FALSE(E->KeyMode());
         }},
        {"defaults given by code",
         false,
         [](TEdit* E) {
             // Values equal to a new editor's defaults, and items that end up empty, leave nothing
             // written: what counts is the value, not that it was set.
             E->DropDownBox()->Align = daLeft;
             E->DropDownBox()->Rows = 7;
             E->DropDownBox()->Width = 0;
             E->Items()->Add("Alpha");
             E->Items()->Clear();
         },
         {},
         {"DropDownBox.Align", "DropDownBox.Rows", "DropDownBox.Width", "Items.Strings"},
         [](TEdit*) {}},
        {"every box setting changed",
         false,
         [](TEdit* E) {
             E->DropDownBox()->Align = daCenter;
             E->DropDownBox()->AutoDrop = true;
             E->DropDownBox()->Rows = 3;
             E->DropDownBox()->Sizable = true;
             // Width -1, the list as wide as its widest item, is a setting apart from the default
             // 0.
             E->DropDownBox()->Width = -1;
         },
         {"DropDownBox.Align", "DropDownBox.AutoDrop", "DropDownBox.Rows", "DropDownBox.Sizable", "DropDownBox.Width"},
         {},
         [](TEdit* E) {
             EXPECT_EQ(E->DropDownBox()->Align, daCenter);
             EXPECT_TRUE(E->DropDownBox()->AutoDrop);
             EXPECT_EQ(E->DropDownBox()->Rows, 3);
             EXPECT_TRUE(E->DropDownBox()->Sizable);
             EXPECT_EQ(E->DropDownBox()->Width, -1);
         }},
        {"items only, an item's text typed in",
         false,
         [](TEdit* E) {
             // An empty item and one holding a line break must come back as they were.
             for (const char* s : {"Alpha", "", "two\r\nlines", "Beta"}) E->Items()->Add(s);
             // Text is read after Items, so on reading it finds Beta at index 3.
             E->SetText("Beta");
         },
         {"Items.Strings", "Text"},
         {"KeyItems.Strings", "Value"},
         [](TEdit* E) {
             EXPECT_EQ(Lines(E->Items()), (std::vector<std::string>{"Alpha", "", "two\r\nlines", "Beta"}));
             EXPECT_EQ(E->Text(), "Beta");
             EXPECT_EQ(E->ItemIndex(), 3) << "the text is read after the items it names";
         }},
        {"a pick list whose choice shares its text with an earlier item",
         false,
         [](TEdit* E) {
             // Two items whose texts differ only in case, told apart by the case-sensitive keys
             // "a" and "A".
             for (const char* s : {"Alpha", "ALPHA", "Beta"}) E->Items()->Add(s);
             for (const char* s : {"a", "A", "b"}) E->KeyItems()->Add(s);
             // Choosing ALPHA must come back as ALPHA through its stored key "A", not as the
             // earlier Alpha.
             E->SetItemIndex(1);
         },
         {"Items.Strings", "KeyItems.Strings", "Value"},
         {},
         [](TEdit* E) {
             EXPECT_EQ(Lines(E->KeyItems()), (std::vector<std::string>{"a", "A", "b"}));
             EXPECT_TRUE(dynamic_cast<rtl::TStringList&>(*E->KeyItems()).CaseSensitive()) << "keys stay case-sensitive";
             EXPECT_EQ(E->ItemIndex(), 1);
             EXPECT_EQ(E->Text(), "ALPHA");
             EXPECT_EQ(E->Value(), Variant(AnsiString("A")));
         }},
        {"a pick list holding a key it does not list",
         false,
         [](TEdit* E) {
             for (const char* s : {"Alpha", "Beta", "Gamma"}) E->Items()->Add(s);
             // Three items but two keys: 2 listed items, and key "3" matches none.
             for (const char* s : {"1", "2"}) E->KeyItems()->Add(s);
             // A key that matches no listed item is written as Value with no Text, and read back
             // with no item chosen.
             E->SetValue(Variant(AnsiString("3")));
         },
         {"Value"},
         {"Text"},
         [](TEdit* E) {
             EXPECT_EQ(E->ListedCount(), 2);
             EXPECT_EQ(E->ItemIndex(), -1);
             EXPECT_EQ(E->Text(), "");
             EXPECT_EQ(E->Value(), Variant(AnsiString("3")));
         }},
        {"a bound pick list",
         true,
         [](TEdit* E) {
             // Bound to opt, the field decides the choice: neither Value nor Text is written, and
             // reading back shows the field's "2" as Two.
             for (const char* s : {"One", "Two"}) E->Items()->Add(s);
             for (const char* s : {"1", "2"}) E->KeyItems()->Add(s);
         },
         {"Items.Strings", "KeyItems.Strings"},
         {"Value", "Text"},
         [](TEdit* E) {
             EXPECT_EQ(E->Text(), "Two") << "the field's key chooses";
             EXPECT_EQ(E->ItemIndex(), 1);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Renew();
        // Binding comes before Set so the case runs on a bound editor.
        if (c.Bound) Bind("opt");
        c.Set(Edit);
        const std::string stream = Written();
        for (const auto& name : c.Written) EXPECT_TRUE(HasStored(stream, name)) << name;
        for (const auto& name : c.NotWritten) EXPECT_FALSE(HasStored(stream, name)) << name;
        // A renewed editor, bound again when the case needs it, reads the stream, and the case's
        // checks run on it.
        Renew();
        if (c.Bound) Bind("opt");
        ReadBack(stream);
        c.Check(Edit);
    }
}

TEST_F(ComboStoredFormTest, ADamagedValueIsRefusedAndLeavesTheEditorAsItWas) {
    // Align, Rows 5 and two items are stored in the good stream; each damaged copy changes one
    // value in it.
    Edit->DropDownBox()->Align = daRight;
    Edit->DropDownBox()->Rows = 5;
    for (const char* s : {"Alpha", "Beta"}) Edit->Items()->Add(s);
    const std::string good = Written();
    // Copies the good stream and overwrites 8 bytes with V, starting one byte past where the value
    // stored under Name begins.
    const auto withInteger = [&](const char* Name, int64_t V) {
        std::string s = good;
        std::memcpy(s.data() + ValueAt(s, Name) + 1, &V, sizeof V);
        return s;
    };
    std::string numberItem = good;
    // Puts the vaInt type code one byte past where the value of Items.Strings begins, so an item
    // reads as a number.
    numberItem[ValueAt(numberItem, "Items.Strings") + 1] = static_cast<char>(rtl::TValueType::vaInt);
    // Align is read before Rows, so damaging it leaves the editor's Rows at 9; damaged Rows also
    // leaves 9; the Items damage comes after Rows 5 was read, so 5 remains.
    struct TCase {
        const char* What;
        std::string Stream;
        int Rows;  // the stream's when read before the damage
    } cases[] = {
        {"an alignment past the last", withInteger("DropDownBox.Align", 3), 9},
        {"a negative alignment", withInteger("DropDownBox.Align", -1), 9},
        {"rows past an Integer", withInteger("DropDownBox.Rows", int64_t{INT_MAX} + 1), 9},
        {"an item that is a number", numberItem, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Renew();
        // Rows 9 and the item Kept mark the editor's state before the read, to show what the
        // failed read changed.
        Edit->DropDownBox()->Rows = 9;
        Edit->Items()->Add("Kept");
        try {
            ReadBack(c.Stream);
            // Reaching here means the damaged stream was read without an error.
            ADD_FAILURE() << "read";
        } catch (const rtl::EReadError& e) {
            EXPECT_STREQ(e.what(), "Invalid property value");
        }
        // Takes the editor out of the loading state before its items and rows are checked.
        Edit->SetComponentStateFlag(rtl::csLoading, false);
        // Kept survives every case: the damaged read never replaces the items.
        EXPECT_EQ(Lines(Edit->Items()), std::vector<std::string>{"Kept"});
        EXPECT_EQ(Edit->DropDownBox()->Rows, c.Rows);
    }
}

}  // namespace
