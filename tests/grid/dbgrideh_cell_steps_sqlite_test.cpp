// Cell values stepped and toggled by the user in a grid over a table of a SQLite file: double
// clicks on numbers and coded cells, clicks and the space bar on check boxes over a text field,
// and the texts coded cells show. What the file holds is read back through the plain engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/ui/Messages.h"
#include "tests/grid/grid_sqlite_fixture.h"
#include "tests/grid/grid_user_input.h"

namespace gridtest {
namespace {

class GridCellStepsSQLiteTest : public GridUserInput<GridSQLiteFileTest> {
protected:
    void SetUp() override {
        GridUserInput<GridSQLiteFileTest>::SetUp();
        CreateFile(
            "CREATE TABLE marks (id INTEGER PRIMARY KEY, qty INTEGER, flag VARCHAR(2), kind INTEGER);"
            "INSERT INTO marks VALUES (1, NULL, '1', 1), (2, 5, 'Y', 0), (3, 2, '', 7), (4, 0, '2', NULL);");
        OpenQuery("SELECT id, qty, flag, kind FROM marks ORDER BY id");
        CreateGrid(400, {u"qty", u"flag", u"kind"});
        TColumnEh* flag = Grid->Columns()->Items(1);
        flag->KeyList()->SetText("1;Y;\n0");
        flag->SetCheckboxes(true);
        TColumnEh* kind = Grid->Columns()->Items(2);
        kind->KeyList()->SetText("0\n1");
        kind->PickList()->SetText("No\nYes");
    }
    void Key(uint16_t K, char C = 0) {
        ui::KeyPressInput(K, C);
        Pump();
    }
    std::string Stored(const char* Column, int Id) {
        const std::vector<std::string> v = litetest::ReadColumn(
            File, std::string("SELECT ") + Column + " FROM marks WHERE id = " + std::to_string(Id));
        return v.empty() ? "?" : v.front();
    }
    void DoubleClickEditor(bool Shift) {
        TDBGridInplaceEdit* e = Grid->DBInplaceEdit();
        ASSERT_NE(e, nullptr);
        const TPoint p = At(e, 4, e->Height() / 2);
        if (Shift) ui::KeyInput(ui::VK_SHIFT, true);
        ui::ResetDoubleClick();
        for (int i = 0; i < 2; ++i) {
            ui::MouseInput(ui::WM_LBUTTONDOWN, p);
            ui::MouseInput(ui::WM_LBUTTONUP, p);
            Pump();
        }
        if (Shift) ui::KeyInput(ui::VK_SHIFT, false);
        Pump();
    }
    std::vector<std::string> PaintedTexts() {
        auto* surface = static_cast<ui::TRecordingSurface*>(Form->Surface());
        surface->Clear();
        Grid->Invalidate();
        Pump();
        Grid->UpdateWindow();
        std::vector<std::string> texts;
        for (const ui::TDrawRecord* r : surface->OfKind(ui::TDrawOp::Text)) texts.push_back(r->Text);
        return texts;
    }
};

// A double click steps a number up, or down with Shift; an empty number counts from zero either way.
TEST_F(GridCellStepsSQLiteTest, ADoubleClickStepsTheNumberAndTheStepIsStored) {
    Grid->Columns()->Items(0)->SetDblClickNextVal(true);
    BindAndShow(true);
    struct Case {
        int Id;
        bool Shift;
        const char* Stored;
    } cases[] = {{1, false, "0"}, {2, true, "4"}, {3, false, "3"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Id);
        Query->Locate(u"id", Variant(c.Id), {});
        Pump();
        Key(ui::VK_F2);
        DoubleClickEditor(c.Shift);
        EXPECT_EQ(Grid->DBInplaceEdit()->Text(), c.Stored) << "the editor shows the stepped value";
        Key(c.Id == 3 ? ui::VK_UP : ui::VK_DOWN);
        EXPECT_EQ(Stored("qty", c.Id), c.Stored);
    }
    // Shift on an empty number also gives zero.
    litetest::RawExec(File, "UPDATE marks SET qty = NULL WHERE id = 4");
    Query->Refresh();
    Query->Locate(u"id", Variant(4), {});
    Pump();
    Key(ui::VK_F2);
    DoubleClickEditor(true);
    Key(ui::VK_UP);
    EXPECT_EQ(Stored("qty", 4), "0");
}

// Codes y, 1 and the empty text check the box (the first entry ends with a semicolon), 0 clears it
// and any other code greys it. Unchecking stores the second entry's code, checking the first's.
TEST_F(GridCellStepsSQLiteTest, ACheckBoxOverCodedTextStoresTheEntrysFirstCode) {
    BindAndShow(true);
    TColumnEh* flag = Grid->Columns()->Items(1);
    const ui::TCheckBoxState expected[] = {ui::cbChecked, ui::cbChecked, ui::cbChecked, ui::cbGrayed};
    for (int id = 1; id <= 4; ++id) {
        Query->Locate(u"id", Variant(id), {});
        EXPECT_EQ(flag->CheckboxState(), expected[id - 1]) << id;
    }
    Query->First();
    Pump();
    for (int id = 1; id <= 4; ++id) {
        SCOPED_TRACE(id);
        Click(InCell(Grid->DataToGridCol(1), id - 1));
        const bool wasChecked = expected[id - 1] == ui::cbChecked;
        EXPECT_EQ(flag->CheckboxState(), wasChecked ? ui::cbUnchecked : ui::cbChecked);
        Key(id == 4 ? ui::VK_UP : ui::VK_DOWN);
        EXPECT_EQ(Stored("flag", id), wasChecked ? "0" : "1");
    }
    // The space bar toggles the current one back.
    Query->First();
    Pump();
    Grid->SetCol(Grid->DataToGridCol(1));
    Key(ui::VK_SPACE, ' ');
    Key(ui::VK_DOWN);
    EXPECT_EQ(Stored("flag", 1), "1");
}

// A grid with editing off shows its check boxes without letting them change: a click, the space
// bar and Del leave the file and the record alone until editing is on again.
TEST_F(GridCellStepsSQLiteTest, WithoutEditingACheckBoxKeepsItsStoredValue) {
    Grid->SetOptions(Grid->Options() - TDBGridOptions{dgEditing});
    BindAndShow(true);
    TColumnEh* flag = Grid->Columns()->Items(1);
    Query->First();
    Pump();
    Click(InCell(Grid->DataToGridCol(1), 0));
    ASSERT_EQ(Grid->CurrentColumn(), flag);
    Key(ui::VK_SPACE, ' ');
    Key(ui::VK_DELETE);
    EXPECT_EQ(Query->State(), db::dsBrowse);
    EXPECT_EQ(flag->CheckboxState(), ui::cbChecked);
    EXPECT_FALSE(flag->CanModifyField(false));
    Key(ui::VK_DOWN);
    EXPECT_EQ(Stored("flag", 1), "1");

    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgEditing});
    Key(ui::VK_UP);
    Click(InCell(Grid->DataToGridCol(1), 0));
    Key(ui::VK_DOWN);
    EXPECT_EQ(Stored("flag", 1), "0");
}

// A coded cell shows the text of its code, the text at NotInKeyListIndex for a code in no entry
// (nothing without one), and a double click steps the stored code round the list.
TEST_F(GridCellStepsSQLiteTest, ACodedCellShowsItsTextAndStepsTheStoredCode) {
    TColumnEh* kind = Grid->Columns()->Items(2);
    kind->SetDblClickNextVal(true);
    BindAndShow(true);
    std::vector<std::string> texts = PaintedTexts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Yes"), 1);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "No"), 1);
    kind->SetNotInKeyListIndex(0);
    texts = PaintedTexts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "No"), 3) << "7 and the empty code show entry 0";

    Grid->SetCol(Grid->DataToGridCol(2));
    Key(ui::VK_F2);
    DoubleClickEditor(false);  // 1 -> wraps to 0
    Key(ui::VK_DOWN);
    EXPECT_EQ(Stored("kind", 1), "0");
    Key(ui::VK_F2);
    DoubleClickEditor(true);  // 0 -> back wraps to 1
    Key(ui::VK_DOWN);
    EXPECT_EQ(Stored("kind", 2), "1");
    Key(ui::VK_F2);
    DoubleClickEditor(false);  // 7 is in no entry: forward starts at 0
    Key(ui::VK_UP);
    EXPECT_EQ(Stored("kind", 3), "0");
}

}  // namespace
}  // namespace gridtest
