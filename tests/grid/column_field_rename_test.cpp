// A default column renamed to a field the dataset lacks leaves the grid in the middle of the
// writer: the rebuild drops the column, and the writer must be done with it by then.
#include <gtest/gtest.h>

#include "tests/grid/grid_user_input.h"

namespace gridtest {
namespace {

class ColumnFieldRenameTest : public GridUserInput<DBGridTypingTest> {};

TEST_F(ColumnFieldRenameTest, ADefaultColumnRenamedToAMissingFieldIsDroppedAndTheGridKeepsAColumnPerField) {
    // Each case rebuilds the layout from inside the writer.
    struct Case {
        bool fitted, ownFont;
    };
    for (const Case k : {Case{false, true}, Case{true, false}, Case{true, true}}) {
        const bool fitted = k.fitted, ownFont = k.ownFont;
        SCOPED_TRACE(std::string(fitted ? "fitted" : "plain") + (ownFont ? ", own font" : ""));
        Grid->SetDataSource(nullptr);
        Grid->SetAutoFitColWidths(fitted);
        Grid->SetDataSource(Src);
        ShowAndFocus();
        Pump();
        const int count = Grid->Columns()->Count();
        ASSERT_GT(count, 2);
        TColumnEh* column = Grid->Columns()->Items(1);
        ASSERT_TRUE(column->IsDefaultColumn());
        if (ownFont) {
            auto font = std::make_unique<ui::TFont>();
            font->Assign(column->Font());
            font->SetSize(font->Size() + 4);
            column->SetFont(font.get());
        }
        column->SetFieldName(u"no_such_field");
        Pump();
        ASSERT_EQ(Grid->Columns()->Count(), count);
        EXPECT_EQ(Grid->Columns()->Items(0)->Field(), F("id"));
        EXPECT_EQ(Grid->Columns()->Items(1)->Field(), F("name"));
        EXPECT_TRUE(Grid->Columns()->Items(1)->IsDefaultColumn());
    }
}

}  // namespace
}  // namespace gridtest
