// Typing into editors whose lists are open: a character whose code is also a list key's code is
// typed into the combo box's text, and the date editor's MRU list matches the typed elements
// without the blanks and separators of the empty slots.
#include <gtest/gtest.h>

#include "combobox_fixture.h"
#include "datetimeedit_fixture.h"
#include "framework/rtl/DateUtils.h"

using namespace editorstest;
using namespace editors;
using rtl::Variant;

namespace {

std::vector<memdstest::TCol> TextCols() {
    using namespace store;
    return {{u"name", mdtString, 21, 20}};
}

class ComboTypingTest : public ComboBoxEditorTest {
protected:
    ComboTypingTest() : ComboBoxEditorTest(TextCols(), {{Variant(AnsiString("Anna"))}}) {}
};

TEST_F(ComboTypingTest, CharactersSharingAListKeysCodeAreTypedWhileTheListIsOpen) {
    for (const char* s : {"Alpha", "Beta"}) Edit->Items()->Add(s);
    Bind("name");
    Focus(Edit);
    Edit->SelectAll();
    Edit->DropDown();
    Pump();
    ASSERT_TRUE(Edit->ListOpen());
    Type("x!\"&(");  // the codes of Page Up, Page Down, Up and Down
    EXPECT_EQ(Edit->EditText(), "x!\"&(");
    EXPECT_TRUE(Edit->ListOpen());
    EXPECT_EQ(Edit->PopupList()->ItemIndex(), -1) << "the list did not move";
}

class DateMRUTest : public DateTimeEditorTest {};

TEST_F(DateMRUTest, TheListMatchesTheTypedElementsWithoutRegardToTheEmptySlots) {
    Edit->MRUList()->SetActive(true);
    for (const char* s : {"05.03.2024", "05.11.1999", "06.01.2020"}) Edit->MRUList()->Items()->Add(s);
    bool asked = false;
    Edit->MRUList()->OnFilterItem = [&](rtl::TObject*, bool& Accept) {
        asked = true;
        Accept = false;
    };
    Focus(Edit);
    Edit->SetSelStart(0);
    Type("05");
    ASSERT_EQ(Edit->EditText(), "05.  .    ");
    ASSERT_TRUE(Edit->MRUList()->DroppedDown());
    const rtl::TStrings* shown = Edit->MRUListbox()->Items();
    ASSERT_EQ(shown->Count(), 2);
    EXPECT_EQ(shown->Strings(0), "05.03.2024");
    EXPECT_EQ(shown->Strings(1), "05.11.1999");
    EXPECT_FALSE(asked) << "the date editor decides alone";
    Type("1");
    ASSERT_EQ(shown->Count(), 1);
    Key(ui::VK_DOWN);
    Key(ui::VK_RETURN, '\r');
    EXPECT_EQ(Edit->EditText(), "05.11.1999");
    EXPECT_EQ(Edit->Value(), Variant::FromDate(rtl::EncodeDate(1999, 11, 5)));
}

}  // namespace
