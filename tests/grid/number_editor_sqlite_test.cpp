// What a number editor writes reaches a SQLite file as a number, as another client reads it: typed
// and grouped text, a bound set from code, a cleared text, the arrow keys and the calculator.
#include <gtest/gtest.h>

#include "controls/editors/CalculatorEh.h"
#include "controls/editors/DBCtrlsEh_Editors.h"
#include "tests/grid/grid_sqlite_fixture.h"
#include "tests/grid/grid_user_input.h"

namespace gridtest {
namespace {

const std::string NB = "\xA0";  // the locale's thousands separator

class NumberEditorSQLiteTest : public GridKeys<GridSQLiteFileTest> {
protected:
    void SetUp() override {
        GridSQLiteFileTest::SetUp();
        CreateFile(
            "CREATE TABLE goods (id INTEGER PRIMARY KEY, price REAL, qty INTEGER);"
            "INSERT INTO goods VALUES (1, 2.5, 7);");
        OpenQuery("SELECT id, price, qty FROM goods");
        CreateSource();
        Edit = rtl::Create<editors::TDBNumberEditEh>(Form);
        Edit->SetName("Num");
        Edit->SetBounds(10, 10, 150, 24);
        Edit->SetParent(Form);
        Edit->SetDataSource(Src);
        Other = rtl::Create<ui::TEdit>(Form);
        Other->SetBounds(10, 50, 150, 24);
        Other->SetParent(Form);
        Form->Show();
        Pump();
    }
    void Bind(const char* Field) {
        Edit->SetDataField(Field);
        Edit->SetFocus();
        Pump();
    }
    // Empties the editor and types Keys into it.
    void TypeFresh(const char* Keys) {
        Edit->SelectAll();
        Key(ui::VK_DELETE);
        Type(Keys);
    }
    // Leaves the editor and posts the row, as moving on in a card does.
    void LeaveAndPost() {
        Other->SetFocus();
        Pump();
        if (Query->State() != db::dsBrowse) Query->Post();
    }
    // The stored value with its storage class, as "real:1234.5".
    std::string Stored(const char* Column) {
        const std::string c = Column;
        return litetest::ReadColumn(File, "SELECT typeof(" + c + ") || ':' || ifnull(" + c + ", '') FROM goods").at(0);
    }

    editors::TDBNumberEditEh* Edit = nullptr;
    ui::TEdit* Other = nullptr;
};

// The grouping shown while typing and the display format shown after leaving stay out of the file.
TEST_F(NumberEditorSQLiteTest, GroupedTypedTextIsStoredAsItsNumber) {
    Edit->SetDisplayFormat(",0.00");
    Bind("price");
    TypeFresh("1234,5");
    EXPECT_EQ(Edit->EditText(), "1" + NB + "234,5");
    LeaveAndPost();
    EXPECT_EQ(Stored("price"), "real:1234.5");
    EXPECT_EQ(Edit->Text(), "1" + NB + "234,50");
}

// A bound set from code clamps what is typed; the clamped number is what the file gets, in the
// column's own storage class.
TEST_F(NumberEditorSQLiteTest, ABoundSetFromCodeClampsTheStoredNumber) {
    Edit->SetMaxValue(100);
    Bind("qty");
    TypeFresh("150");
    EXPECT_EQ(Edit->EditText(), "150") << "the typed text stays until it is formatted again";
    LeaveAndPost();
    EXPECT_EQ(Stored("qty"), "integer:100");
    EXPECT_EQ(Edit->Text(), "100");
}

// An emptied editor stores NULL, and Up on it steps from nothing to the increment.
TEST_F(NumberEditorSQLiteTest, AnEmptiedEditorStoresNullAndStepsFromTheIncrement) {
    Bind("price");
    TypeFresh("");
    LeaveAndPost();
    EXPECT_EQ(Stored("price"), "null:");

    Edit->SetIncrement(5);
    Edit->SetFocus();
    Pump();
    Key(ui::VK_UP);
    EXPECT_EQ(Query->State(), db::dsEdit) << "the step starts editing";
    LeaveAndPost();
    EXPECT_EQ(Stored("price"), "real:5.0");
}

// The calculator opened with Alt+Down takes the field's value; its result is what the file gets,
// and Esc leaves the stored value alone.
TEST_F(NumberEditorSQLiteTest, TheCalculatorsResultIsStoredAndEscLeavesTheFile) {
    Bind("price");
    AltKey(ui::VK_DOWN);
    ASSERT_TRUE(Edit->CalculatorOpen());
    EXPECT_EQ(Edit->PopupCalculator()->DisplayText(), "2,5");
    Type("*4");
    Key(ui::VK_RETURN);
    EXPECT_TRUE(Edit->CalculatorOpen()) << "the first Enter finishes the product";
    Key(ui::VK_RETURN);
    EXPECT_FALSE(Edit->CalculatorOpen());
    LeaveAndPost();
    EXPECT_EQ(Stored("price"), "real:10.0");

    Edit->SetFocus();
    Pump();
    AltKey(ui::VK_DOWN);
    Type("+1");
    Key(ui::VK_ESCAPE);
    EXPECT_FALSE(Edit->CalculatorOpen());
    LeaveAndPost();
    EXPECT_EQ(Stored("price"), "real:10.0");
}

}  // namespace
}  // namespace gridtest
