// A record-view grid's editor after the record changed under it without a field notice: it shows
// the record as it now is.
#include <gtest/gtest.h>

#include "tests/grid/record_view_fixture.h"

namespace gridtest {
namespace {

// An edit made through another control and cancelled there (a navigator's Cancel).
TEST_F(RecordViewTest, AnEditCancelledElsewhereLeavesTheEditorShowingTheStoredText) {
    Grid->SetCol(Grid->FixedCols() + 1);
    View->SetRecNo(3);
    Pump();
    Grid->ShowEditor();
    Pump();
    ASSERT_TRUE(Grid->EditorMode());
    const AnsiString stored = Cyr("Опись 3");
    ASSERT_EQ(Grid->InplaceEditor()->Text(), stored);
    View->Edit();
    View->FieldByName(u"name")->SetAsString("x");
    Pump();
    ASSERT_EQ(Grid->InplaceEditor()->Text(), "x");
    View->Cancel();
    Pump();
    EXPECT_EQ(Grid->InplaceEditor()->Text(), stored);
    EXPECT_EQ(View->FieldByName(u"name")->AsString(), stored);
    // Leaving the cell writes nothing back.
    ui::KeyPressInput(ui::VK_DOWN, 0);
    Pump();
    View->SetRecNo(3);
    EXPECT_EQ(View->FieldByName(u"name")->AsString(), stored);
    EXPECT_EQ(View->State(), db::dsBrowse);
}

}  // namespace
}  // namespace gridtest
