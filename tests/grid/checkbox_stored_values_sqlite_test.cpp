// What a data-aware check box leaves in a SQLite file, read back through the plain engine as
// another client would: the first accepted text for a text column, a Boolean for a Boolean one,
// NULL for the grayed state, and nothing at all when Esc took the click back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/editors/DBCtrlsEh_Editors.h"
#include "tests/grid/grid_sqlite_fixture.h"

namespace gridtest {
namespace {

// The SQLite file holds row 1 with done 'y' and ok 1, and row 2 with both columns NULL. A query
// and its source feed a check box, and an edit takes the focus away from it.
class CheckBoxSQLiteTest : public GridSQLiteFileTest {
protected:
    void SetUp() override {
        GridSQLiteFileTest::SetUp();
        CreateFile(
            "CREATE TABLE tasks (id INTEGER PRIMARY KEY, done VARCHAR(5), ok BOOLEAN);"
            "INSERT INTO tasks VALUES (1, 'y', 1), (2, NULL, NULL);");
        // Ordering by id makes row 1 the current record once the query opens.
        OpenQuery("SELECT id, done, ok FROM tasks ORDER BY id");
        CreateSource();
        Box = rtl::Create<editors::TDBCheckBoxEh>(Form);
        Box->SetCaption("&Done");
        Box->SetBounds(10, 10, 120, 20);
        Box->SetParent(Form);
        Other = rtl::Create<ui::TEdit>(Form);
        Other->SetBounds(10, 50, 120, 24);
        Other->SetParent(Form);
        Form->Show();
        Pump();
        // The focus starts on Other, so the box is focused only by a test.
        Other->SetFocus();
        Pump();
    }
    // Each value argument holds texts separated by ';'.
    void Bind(const char* Field, const char* Checked, const char* Unchecked) {
        Box->SetValueChecked(Checked);
        Box->SetValueUnchecked(Unchecked);
        Box->SetDataSource(Src);
        Box->SetDataField(Field);
    }
    void ClickBox() {
        const ui::TPoint at = Box->ClientToScreen(ui::TPoint{5, 10});
        ui::MouseInput(ui::WM_LBUTTONDOWN, at);
        Pump();
        ui::MouseInput(ui::WM_LBUTTONUP, at);
        Pump();
        // This reset keeps a following click from counting as a double click.
        ui::ResetDoubleClick();
    }
    // Leaving the box writes its state to the field, and Post then writes the record to the file.
    void LeaveAndPost() {
        Other->SetFocus();
        Pump();
        Query->Post();
    }
    // The column is read through a separate connection, and a NULL comes back as "<null>".
    std::vector<std::string> Stored(const char* Column) {
        return litetest::ReadColumn(File, std::string("SELECT ") + Column + " FROM tasks ORDER BY id");
    }

    editors::TDBCheckBoxEh* Box = nullptr;
    ui::TEdit* Other = nullptr;
};

TEST_F(CheckBoxSQLiteTest, ATextColumnGetsTheFirstAcceptedTextAndGrayedStoresNull) {
    // The first unchecked text is " No ", and the file later receives "No" without its spaces.
    Bind("done", "Yes;Y;1", " No ;N;0");
    // The stored 'y' matches the checked text "Y".
    EXPECT_EQ(Box->State(), ui::cbChecked) << "y is one of the checked texts";
    ClickBox();
    ASSERT_EQ(Box->State(), ui::cbUnchecked);
    EXPECT_EQ(Stored("done"), (std::vector<std::string>{"y", "<null>"})) << "nothing written before leaving";
    LeaveAndPost();
    EXPECT_EQ(Stored("done"), (std::vector<std::string>{"No", "<null>"}));

    Box->SetAllowGrayed(true);
    // Setting the state in code and posting stores the first checked text, "Yes". The grayed state
    // stores NULL.
    Box->SetChecked(true);
    Query->Post();
    EXPECT_EQ(Stored("done"), (std::vector<std::string>{"Yes", "<null>"}));
    Box->SetState(ui::cbGrayed);
    Query->Post();
    EXPECT_EQ(Stored("done"), (std::vector<std::string>{"<null>", "<null>"}));
}

TEST_F(CheckBoxSQLiteTest, ABooleanColumnIsWrittenAsABooleanWhateverTheTexts) {
    // On a Boolean column the lists' texts play no part in what is stored: unchecking writes the
    // integer 0.
    Bind("ok", "Y;True", "N;False");
    EXPECT_EQ(Box->State(), ui::cbChecked);
    ClickBox();
    LeaveAndPost();
    const litetest::TRawValue v = litetest::RawValue(File, "SELECT ok FROM tasks WHERE id = 1");
    EXPECT_EQ(v.Type, SQLITE_INTEGER);
    EXPECT_EQ(v.Bytes, "0");
    // Row 2's NULL matches neither list, so the box shows grayed.
    Query->Next();
    EXPECT_EQ(Box->State(), ui::cbGrayed) << "NULL is in neither list";
}

TEST_F(CheckBoxSQLiteTest, EscTakesTheClickBackAndTheFileKeepsItsValue) {
    Bind("done", "Yes;Y;1", "No;N;0");
    ClickBox();
    ASSERT_EQ(Box->State(), ui::cbUnchecked);
    // Esc after the click restores the checked state. The record is posted only if it is still
    // being edited.
    ui::KeyPressInput(ui::VK_ESCAPE, '\x1B');
    Pump();
    EXPECT_EQ(Box->State(), ui::cbChecked);
    Other->SetFocus();
    Pump();
    if (Query->State() != db::dsBrowse) Query->Post();
    EXPECT_EQ(Stored("done"), (std::vector<std::string>{"y", "<null>"}));
}

// A text in neither list shows grayed, and merely passing through the box does not overwrite it.
TEST_F(CheckBoxSQLiteTest, AnUnknownTextSurvivesAVisitAndAClickStoresTheCheckedText) {
    // The value is changed behind the query, and Refresh then lets the query see 'maybe' in row 2.
    litetest::RawExec(File, "UPDATE tasks SET done = 'maybe' WHERE id = 2");
    Query->Refresh();
    Bind("done", "Yes;Y;1", "No;N;0");
    Query->Last();
    ASSERT_EQ(Box->State(), ui::cbGrayed);
    Box->SetFocus();
    Pump();
    Other->SetFocus();
    Pump();
    // Only focusing the box and then leaving it keeps 'maybe' in the file.
    if (Query->State() != db::dsBrowse) Query->Post();
    EXPECT_EQ(Stored("done"), (std::vector<std::string>{"y", "maybe"}));
    // A click on the grayed box checks it, and posting stores "Yes".
    ClickBox();
    EXPECT_EQ(Box->State(), ui::cbChecked) << "grayed goes to checked";
    LeaveAndPost();
    EXPECT_EQ(Stored("done"), (std::vector<std::string>{"y", "Yes"}));
}

}  // namespace
}  // namespace gridtest
