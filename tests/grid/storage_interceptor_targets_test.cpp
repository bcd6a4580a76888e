// Storage interceptors around targets at their edges: a column collection without columns, a
// target that is no form, and a maximised form brought back to its normal state.
#include <gtest/gtest.h>

#include "controls/grid/DBGridEh_Setup.h"
#include "tests/grid/dbgrid_fixture.h"

namespace gridtest {
namespace {

using InterceptorTargetsTest = DBGridTest;

// A column collection made with no owner and no columns: ColumnsIndex gives the empty string, and
// SetColumnsIndex with a stored list of two names neither throws nor adds columns, so the count
// stays at 0.
TEST_F(InterceptorTargetsTest, AColumnCollectionWithoutColumnsReadsAsAnEmptyOrderAndTakesAnyStoredOne) {
    rtl::TOwnedPtr<TDBGridColumnsEh> columns(rtl::Create<TDBGridColumnsEh>(nullptr, TDBGridColumnEh::StaticClass()));
    auto ic = CreatePropertyInterceptor(columns.get());
    auto* cols = dynamic_cast<TColumnsEhPropertyInterceptor*>(ic.get());
    ASSERT_NE(cols, nullptr);
    EXPECT_EQ(cols->ColumnsIndex(), "");
    EXPECT_NO_THROW(cols->SetColumnsIndex("\"id\",\"name\""));
    EXPECT_EQ(columns->Count(), 0);
}

// A quote inside a field name is doubled, so the stored order reads back to the same columns.
TEST_F(InterceptorTargetsTest, AFieldNameWithQuotesKeepsItsPlaceInTheStoredOrder) {
    Bind({u"id", u"name", u"born"});
    Col(0)->SetFieldName(u"say \"hi\"");
    Col(2)->SetFieldName(u"\"");
    auto ic = CreatePropertyInterceptor(Grid->Columns());
    auto* cols = dynamic_cast<TColumnsEhPropertyInterceptor*>(ic.get());
    ASSERT_NE(cols, nullptr);
    // Each name is written in double quotes, with commas between names. A quote inside a name is
    // doubled, so say "hi" is stored as "say ""hi""", and a name of one quote is stored as four
    // quotes: open, doubled quote, close.
    const AnsiString stored = cols->ColumnsIndex();
    EXPECT_EQ(stored, "\"say \"\"hi\"\"\",\"name\",\"\"\"\"");
    // Moving column 0 to index 2 shifts the other two down, so "name" comes first; the stored
    // string then puts all three back by name.
    Col(0)->SetIndex(2);
    ASSERT_EQ(Col(0)->FieldName(), u"name");
    cols->SetColumnsIndex(stored);
    EXPECT_EQ(Col(0)->FieldName(), u"say \"hi\"");
    EXPECT_EQ(Col(1)->FieldName(), u"name");
    EXPECT_EQ(Col(2)->FieldName(), u"\"");
}

// A form interceptor wrapped around the grid, which is not a form. Its bounds read as 0, and
// AfterRestore after the setters leaves the grid's bounds as they were.
TEST_F(InterceptorTargetsTest, TheFormInterceptorAroundAnotherObjectAnswersZeroAndRestoresNothing) {
    rtl::TOwnedPtr<TFormStoragePropertyInterceptor> f(rtl::Create<TFormStoragePropertyInterceptor>(Grid));
    EXPECT_EQ(f->Left(), 0);
    EXPECT_EQ(f->Top(), 0);
    EXPECT_EQ(f->Width(), 0);
    EXPECT_EQ(f->Height(), 0);
    const TRect before = Grid->BoundsRect();
    f->SetPixelsPerInch(ui::ScreenPixelsPerInch);
    f->SetLeft(1);
    f->SetWidth(50);
    f->AfterRestore();
    EXPECT_EQ(Grid->BoundsRect(), before);
}

TEST_F(InterceptorTargetsTest, AMaximisedFormRestoredAsNormalTakesTheStoredBounds) {
    Form->SetBounds(20, 30, 400, 300);
    Form->SetWindowState(ui::wsMaximized);
    auto ic = CreatePropertyInterceptor(Form);
    auto* f = static_cast<TFormStoragePropertyInterceptor*>(ic.get());
    EXPECT_EQ(f->WindowState(), ui::wsMaximized);
    f->SetWindowState(ui::wsNormal);
    f->SetPixelsPerInch(ui::ScreenPixelsPerInch);
    f->SetLeft(60);
    f->SetTop(70);
    f->SetWidth(320);
    f->SetHeight(240);
    f->AfterRestore();
    EXPECT_EQ(Form->WindowState(), ui::wsNormal);
    // TRect holds left, top, right and bottom: left 60 plus width 320 gives 380, and top 70 plus
    // height 240 gives 310.
    EXPECT_EQ(Form->BoundsRect(), (TRect{60, 70, 380, 310}));
}

}  // namespace
}  // namespace gridtest
