// A column title copied from another, its font following the grid's title font until one is
// given, the title image re-laying the grid out, and the drop-down box copied from another box.
#include <gtest/gtest.h>

#include "controls/grid/DBLookupGridsEh.h"
#include "framework/rtl/Exceptions.h"
#include "tests/grid/dbgrid_fixture.h"

namespace gridtest {
namespace {

using ColumnTitleTest = DBGridTest;

// Only what the source was given travels among alignment, colour, caption and font; the rest is
// copied as the source reports it.
TEST_F(ColumnTitleTest, CopyingATitleTakesOnlyTheGivenLooksAndEveryOtherSetting) {
    Bind({u"id", u"name", u"born"});
    TColumnTitleEh* src = Col(0)->Title();
    TColumnTitleEh* dst = Col(1)->Title();
    src->SetColor(ui::clRed);
    src->SetHint("h");
    src->SetImageIndex(3);
    src->SetTitleButton(true);
    src->SetEndEllipsis(true);
    src->SetToolTips(true);
    src->SetOrientation(tohVertical);
    dst->SetCaption("Kept");
    dst->SetAlignment(db::taRightJustify);
    dst->Font()->SetHeight(-20);

    dst->Assign(src);
    EXPECT_EQ(dst->Color(), ui::clRed);
    EXPECT_EQ(dst->Caption(), "Kept") << "the source's caption is only derived";
    EXPECT_EQ(dst->Alignment(), db::taRightJustify);
    EXPECT_EQ(dst->Font()->Height(), -20);
    EXPECT_EQ(dst->Hint(), "h");
    EXPECT_EQ(dst->ImageIndex(), 3);
    EXPECT_TRUE(dst->TitleButton());
    EXPECT_TRUE(dst->EndEllipsis());
    EXPECT_TRUE(dst->ToolTips());
    EXPECT_EQ(dst->Orientation(), tohVertical);

    src->SetCaption("Given");
    Col(2)->Title()->Assign(src);
    EXPECT_EQ(Col(2)->Title()->Caption(), "Given");
    EXPECT_FALSE(Col(2)->AssignedValues().Contains(cvTitleFont));

    auto* notATitle = rtl::Create<db::TDataSource>(Form);
    EXPECT_THROW(dst->Assign(notATitle), rtl::Exception);
}

TEST_F(ColumnTitleTest, AnUngivenFontFollowsTheGridsTitleFontWithoutBecomingGiven) {
    Bind({u"id", u"name"});
    TColumnTitleEh* t = Col(1)->Title();
    Grid->TitleFont()->SetColor(ui::clRed);
    Grid->TitleFont()->SetName("Liberation Serif");
    EXPECT_EQ(t->Font()->Color(), ui::clRed);
    EXPECT_EQ(t->Font()->Name(), "Liberation Serif");
    EXPECT_FALSE(Col(1)->AssignedValues().Contains(cvTitleFont));

    ui::TFont given;
    given.SetColor(ui::clBlue);
    t->SetFont(&given);
    EXPECT_TRUE(Col(1)->AssignedValues().Contains(cvTitleFont));
    Grid->TitleFont()->SetColor(ui::clGreen);
    EXPECT_EQ(t->Font()->Color(), ui::clBlue) << "a given font stays";
    t->RestoreDefaults();
    EXPECT_EQ(t->Font()->Color(), ui::clGreen);
    EXPECT_FALSE(Col(1)->AssignedValues().Contains(cvTitleFont));

    // A font given that looks like the grid's is given all the same: it no longer follows.
    ui::TFont same;
    same.Assign(Grid->TitleFont());
    t->SetFont(&same);
    EXPECT_TRUE(Col(1)->AssignedValues().Contains(cvTitleFont));
    Grid->TitleFont()->SetColor(ui::clMaroon);
    EXPECT_EQ(t->Font()->Color(), ui::clGreen);
    // Copied onto a title that looks the same, it is that title's own too.
    Grid->TitleFont()->SetColor(ui::clGreen);
    ASSERT_EQ(Col(0)->Title()->Font()->Color(), ui::clGreen);
    Col(0)->Title()->Assign(t);
    EXPECT_TRUE(Col(0)->AssignedValues().Contains(cvTitleFont));
}

TEST_F(ColumnTitleTest, TheTitleImageReLaysTheShownGridOut) {
    Bind({u"id", u"name"});
    Form->Show();
    Pump();
    Grid->UpdateWindow();
    ASSERT_FALSE(Grid->NeedsPaint());
    Col(1)->Title()->SetImageIndex(0);
    EXPECT_TRUE(Grid->NeedsPaint());
}

// Everything the box keeps, and the drop-down grid's settings, go to the copy.
TEST_F(ColumnTitleTest, CopyingADropDownBoxTakesItsValuesAndItsGridsSettings) {
    Bind({u"id", u"name", u"city"});
    auto* list = rtl::Create<db::TDataSource>(Form);
    TColumnDropDownBoxEh* src = Col(0)->DropDownBox();
    EXPECT_EQ(src->Options(), TDBLookupGridEhOptions{dlgColLinesEh});
    src->Align = editors::daRight;
    src->AutoDrop = true;
    src->AutoFitColWidths = false;
    src->Rows = 3;
    src->Width = 250;
    src->Sizable = true;
    src->ShowTitles = true;
    src->UseMultiTitle = true;
    src->SetListSource(list);
    src->SetOptions({dlgRowLinesEh});
    src->ColumnDefValues()->SetEndEllipsis(true);
    src->Columns()->Add()->SetFieldName(u"city");

    TColumnDropDownBoxEh* dst = Col(1)->DropDownBox();
    dst->Assign(src);
    EXPECT_EQ(dst->Align, editors::daRight);
    EXPECT_TRUE(dst->AutoDrop);
    EXPECT_FALSE(dst->AutoFitColWidths);
    EXPECT_EQ(dst->Rows, 3);
    EXPECT_EQ(dst->Width, 250);
    EXPECT_TRUE(dst->Sizable);
    EXPECT_TRUE(dst->ShowTitles);
    EXPECT_TRUE(dst->UseMultiTitle);
    EXPECT_EQ(dst->ListSource(), list);
    EXPECT_EQ(dst->Options(), TDBLookupGridEhOptions{dlgRowLinesEh});
    EXPECT_TRUE(dst->ColumnDefValues()->EndEllipsis());
    ASSERT_EQ(dst->Columns()->Count(), 1);
    EXPECT_EQ(dst->Columns()->Items(0)->FieldName(), u"city");

    // The grid lets go of a list source that is freed.
    list->Free();
    EXPECT_EQ(src->ListSource(), nullptr);
    EXPECT_EQ(dst->ListSource(), nullptr);

    EXPECT_THROW(dst->Assign(Col(0)->Title()), rtl::Exception);
}

}  // namespace
}  // namespace gridtest
