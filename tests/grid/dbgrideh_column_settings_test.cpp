// A column's own settings: what a new column starts with, what copying one column into another
// carries, what restoring defaults lets go of, and which writes the grid sees.
#include <gtest/gtest.h>

#include <functional>

#include "controls/grid/DBLookupGridsEh.h"
#include "framework/rtl/Exceptions.h"
#include "tests/grid/dbgrid_fixture.h"
#include "tests/grid/grid_user_input.h"

namespace gridtest {
namespace {

using ColumnSettingsTest = DBGridTest;

TEST_F(ColumnSettingsTest, ANewColumnStartsWithItsPlainDefaults) {
    Grid->Font()->SetHeight(-14);
    Bind({u"id"});
    TColumnEh* c = Grid->Columns()->Add();
    // These values are the baseline that the Assign test departs from: 7 drop-down rows, auto
    // button style, -1 for NotInKeyListIndex, an increment of 1.0 and ShowImageAndText off.
    EXPECT_EQ(c->DropDownRows(), 7);
    EXPECT_EQ(c->ButtonStyle(), cbsAuto);
    EXPECT_TRUE(c->AutoFitColWidth());
    EXPECT_TRUE(c->Visible());
    EXPECT_EQ(c->NotInKeyListIndex(), -1);
    EXPECT_EQ(c->Increment(), 1.0);
    EXPECT_FALSE(c->ShowImageAndText());
    // A column made by Add is not a default column, even though its own settings are all
    // unassigned.
    EXPECT_FALSE(c->IsDefaultColumn());
    EXPECT_TRUE(c->AssignedValues().Empty());
    // With nothing assigned, FitWidth reports the same number as Width.
    EXPECT_EQ(c->FitWidth(), c->Width());
    EXPECT_EQ(c->Font()->Height(), -14);
    EXPECT_EQ(c->Title()->SortMarker(), smNoneEh);
    EXPECT_EQ(c->Title()->ImageIndex(), -1);
    EXPECT_FALSE(c->Title()->TitleButton());
    EXPECT_FALSE(c->LookupGridMade());
    // No field name is set, so the column reports the display name of its base collection item.
    EXPECT_EQ(c->DisplayName(), c->rtl::TCollectionItem::DisplayName());
    // Index 2 is past the last column here. The error message carries the index that was asked
    // for, and a negative index raises the same exception type.
    try {
        Grid->Columns()->Items(2);
        ADD_FAILURE() << "an index past the last column was taken";
    } catch (const rtl::EListError& e) {
        EXPECT_EQ(e.Message(), "List index out of bounds (2)");
    }
    EXPECT_THROW(Grid->Columns()->Items(-1), rtl::EListError);
}

// A dataset that makes its fields when it opens has none while closed: the column finds nothing
// and keeps nothing, and finds the field once the dataset is open.
TEST_F(ColumnSettingsTest, AClosedDatasetOfDefaultFieldsGivesNoFieldUntilOpen) {
    // The source is owned by the form, so the fixture frees it along with the form.
    auto* src = rtl::Create<db::TDataSource>(Form);
    src->SetDataSet(Cities.DS.get());
    TColumnEh* c = Grid->Columns()->Add();
    c->SetFieldName(u"CITY");
    Grid->SetDataSource(src);
    // This is the premise of the test: the dataset makes its fields only when it opens.
    ASSERT_TRUE(Cities.DS->DefaultFields());
    Cities.DS->Close();
    EXPECT_EQ(c->Field(), nullptr);
    // The cache is empty as well as the lookup, so after Open the column must find the field
    // afresh instead of reporting a remembered pointer.
    EXPECT_EQ(c->CachedField(), nullptr);
    Cities.DS->Open();
    ASSERT_NE(c->Field(), nullptr);
    EXPECT_EQ(c->Field(), Cities.DS->FindField(u"city"));
    EXPECT_EQ(c->FieldName(), u"city");
}

// Each row of the table names a setting, writes a non-default value into the source column and
// checks it on another column. All rows are written into the source first, the source is then
// copied once by Assign, and every check runs on the copy with the row's name in the failure text.
TEST_F(ColumnSettingsTest, AssignCarriesEverySettingOfTheSource) {
    Bind({u"id", u"name"});
    // The image list and the menu belong to the form. The lambdas capture them by reference, so
    // their checks compare pointer identity: the copy must point at these same objects.
    auto* images = ui::TCustomImageList::CreateSize(16, 16, Form);
    auto* menu = rtl::Create<ui::TPopupMenu>(Form);
    TColumnEh* src = Col(1);
    struct Setting {
        const char* Name;
        std::function<void(TColumnEh*)> Set;
        std::function<bool(TColumnEh*)> Holds;
    };
    // Each value differs from what a new column reports, for example 3 rows against 7, 2.5 against
    // 1.0, NotInKeyListIndex 0 against -1. A copy that kept its own defaults would therefore fail
    // the matching check.
    const Setting settings[] = {
        {"DropDownRows", [](TColumnEh* c) { c->SetDropDownRows(3); },
         [](TColumnEh* c) { return c->DropDownRows() == 3; }},
        {"ButtonStyle", [](TColumnEh* c) { c->SetButtonStyle(cbsEllipsis); },
         [](TColumnEh* c) { return c->ButtonStyle() == cbsEllipsis; }},
        {"PopupMenu", [&](TColumnEh* c) { c->SetPopupMenu(menu); },
         [&](TColumnEh* c) { return c->PopupMenu() == menu; }},
        {"AutoFitColWidth", [](TColumnEh* c) { c->SetAutoFitColWidth(false); },
         [](TColumnEh* c) { return !c->AutoFitColWidth(); }},
        {"FitWidth", [](TColumnEh* c) { c->SetFitWidth(77); }, [](TColumnEh* c) { return c->FitWidth() == 77; }},
        {"WordWrap", [](TColumnEh* c) { c->SetWordWrap(false); }, [](TColumnEh* c) { return !c->WordWrap(); }},
        {"EndEllipsis", [](TColumnEh* c) { c->SetEndEllipsis(true); }, [](TColumnEh* c) { return c->EndEllipsis(); }},
        {"DropDownWidth", [](TColumnEh* c) { c->SetDropDownWidth(-1); },
         [](TColumnEh* c) { return c->DropDownWidth() == -1; }},
        {"LookupDisplayFields", [](TColumnEh* c) { c->SetLookupDisplayFields(u"a;b"); },
         [](TColumnEh* c) { return c->LookupDisplayFields() == u"a;b"; }},
        {"AutoDropDown", [](TColumnEh* c) { c->SetAutoDropDown(true); },
         [](TColumnEh* c) { return c->AutoDropDown(); }},
        {"AlwaysShowEditButton", [](TColumnEh* c) { c->SetAlwaysShowEditButton(true); },
         [](TColumnEh* c) { return c->AlwaysShowEditButton(); }},
        {"Footer", [](TColumnEh* c) { c->Footer()->SetValueType(fvtSum); },
         [](TColumnEh* c) { return c->Footer()->ValueType() == fvtSum; }},
        {"KeyList", [](TColumnEh* c) { c->KeyList()->SetCommaText("1,2"); },
         [](TColumnEh* c) { return c->HasKeyList() && c->KeyList()->CommaText() == "1,2"; }},
        {"Checkboxes", [](TColumnEh* c) { c->SetCheckboxes(true); }, [](TColumnEh* c) { return c->Checkboxes(); }},
        {"Increment", [](TColumnEh* c) { c->SetIncrement(2.5); }, [](TColumnEh* c) { return c->Increment() == 2.5; }},
        {"ToolTips", [](TColumnEh* c) { c->SetToolTips(true); }, [](TColumnEh* c) { return c->ToolTips(); }},
        {"Footers", [](TColumnEh* c) { c->Footers()->Add()->SetValue("x"); },
         [](TColumnEh* c) { return c->Footers()->Count() == 1 && c->Footers()->Items(0)->Value() == "x"; }},
        {"Tag", [](TColumnEh* c) { c->SetTag(9); }, [](TColumnEh* c) { return c->Tag() == 9; }},
        {"Visible", [](TColumnEh* c) { c->SetVisible(false); }, [](TColumnEh* c) { return !c->Visible(); }},
        {"ImageList", [&](TColumnEh* c) { c->SetImageList(images); },
         [&](TColumnEh* c) { return c->ImageList() == images; }},
        {"NotInKeyListIndex", [](TColumnEh* c) { c->SetNotInKeyListIndex(0); },
         [](TColumnEh* c) { return c->NotInKeyListIndex() == 0; }},
        {"MinWidth", [](TColumnEh* c) { c->SetMinWidth(11); }, [](TColumnEh* c) { return c->MinWidth() == 11; }},
        {"MaxWidth", [](TColumnEh* c) { c->SetMaxWidth(500); }, [](TColumnEh* c) { return c->MaxWidth() == 500; }},
        {"DblClickNextVal", [](TColumnEh* c) { c->SetDblClickNextVal(true); },
         [](TColumnEh* c) { return c->DblClickNextVal(); }},
        {"DropDownSizing", [](TColumnEh* c) { c->SetDropDownSizing(true); },
         [](TColumnEh* c) { return c->DropDownSizing(); }},
        {"DropDownShowTitles", [](TColumnEh* c) { c->SetDropDownShowTitles(true); },
         [](TColumnEh* c) { return c->DropDownShowTitles(); }},
        {"OnGetCellParams", [](TColumnEh* c) { c->SetOnGetCellParams([](TColumnEh*, bool, TColCellParamsEh*) {}); },
         [](TColumnEh* c) { return static_cast<bool>(c->OnGetCellParams()); }},
        {"OnNotInList", [](TColumnEh* c) { c->OnNotInList = [](rtl::TObject*, const AnsiString&, bool&) {}; },
         [](TColumnEh* c) { return static_cast<bool>(c->OnNotInList); }},
        {"OnUpdateData", [](TColumnEh* c) { c->OnUpdateData = [](TColumnEh*, AnsiString&, Variant&, bool&, bool&) {}; },
         [](TColumnEh* c) { return static_cast<bool>(c->OnUpdateData); }},
        {"OnEditButtonClick", [](TColumnEh* c) { c->OnEditButtonClick = [](rtl::TObject*, bool&) {}; },
         [](TColumnEh* c) { return static_cast<bool>(c->OnEditButtonClick); }},
        {"OnEditButtonDown", [](TColumnEh* c) { c->OnEditButtonDown = [](rtl::TObject*, bool, bool&, bool&) {}; },
         [](TColumnEh* c) { return static_cast<bool>(c->OnEditButtonDown); }},
        {"EditButtons", [](TColumnEh* c) { c->EditButtons()->Add(); },
         [](TColumnEh* c) { return c->EditButtons()->Count() == 1; }},
        {"DropDownBox", [](TColumnEh* c) { c->DropDownBox()->Rows = 4; },
         [](TColumnEh* c) { return c->DropDownBox()->Rows == 4; }},
        {"MRUList", [](TColumnEh* c) { c->MRUList()->SetActive(true); },
         [](TColumnEh* c) { return c->MRUList()->Active(); }},
        {"DisplayFormat", [](TColumnEh* c) { c->SetDisplayFormat("0.0"); },
         [](TColumnEh* c) { return c->DisplayFormat() == "0.0"; }},
        {"EditMask", [](TColumnEh* c) { c->SetEditMask("999"); }, [](TColumnEh* c) { return c->EditMask() == "999"; }},
        {"ShowImageAndText", [](TColumnEh* c) { c->SetShowImageAndText(true); },
         [](TColumnEh* c) { return c->ShowImageAndText(); }},
        {"HideDuplicates", [](TColumnEh* c) { c->SetHideDuplicates(true); },
         [](TColumnEh* c) { return c->HideDuplicates(); }},
        {"Layout", [](TColumnEh* c) { c->SetLayout(editors::tlBottom); },
         [](TColumnEh* c) { return c->Layout() == editors::tlBottom; }},
        {"ReadOnly", [](TColumnEh* c) { c->SetReadOnly(true); }, [](TColumnEh* c) { return c->ReadOnly(); }},
        {"Alignment", [](TColumnEh* c) { c->SetAlignment(db::taCenter); },
         [](TColumnEh* c) { return c->Alignment() == db::taCenter; }},
        {"Width", [](TColumnEh* c) { c->SetWidth(123); }, [](TColumnEh* c) { return c->Width() == 123; }},
    };
    // The rows are applied in table order, so Width is written last, after any setting that might
    // affect it.
    for (const Setting& s : settings) s.Set(src);
    TColumnEh* copy = Grid->Columns()->Add();
    // The copy is added to the same grid before Assign, so both columns share the grid's defaults
    // and differ only in what Assign carries.
    copy->Assign(src);
    // The name is streamed into the failure message, so a dropped setting is reported by name
    // instead of only by a loop iteration.
    for (const Setting& s : settings) EXPECT_TRUE(s.Holds(copy)) << s.Name;
    EXPECT_EQ(copy->FieldName(), u"name");
}

// RestoreDefaults removes the pick list and key list outright, so HasPickList and HasKeyList turn
// false rather than the lists merely being emptied. It also puts the button style back to auto and
// clears every assigned mark.
TEST_F(ColumnSettingsTest, RestoringDefaultsDropsTheListsAndTheButtonStyle) {
    Bind({u"id"});
    TColumnEh* c = Col(0);
    c->PickList()->SetCommaText("a,b");
    c->KeyList()->SetCommaText("1,2");
    c->SetButtonStyle(cbsEllipsis);
    c->SetColor(ui::clRed);
    c->Title()->SetCaption("T");
    c->RestoreDefaults();
    EXPECT_FALSE(c->HasPickList());
    EXPECT_FALSE(c->HasKeyList());
    EXPECT_EQ(c->ButtonStyle(), cbsAuto);
    EXPECT_TRUE(c->AssignedValues().Empty());
    // With its caption released, the title falls back to the field name "id".
    EXPECT_EQ(c->Title()->Caption(), "id");
}

// The value a column would report anyway is not taken as given: it goes on following its source.
TEST_F(ColumnSettingsTest, WritingTheDerivedValueLeavesTheColumnFollowingItsSource) {
    // Each write below stores the value the column already reports, so no assigned mark appears.
    // Column 2 is bound to "city", and that is the lookup display value it follows.
    Bind({u"id", u"name", u"city"});
    Col(1)->SetWordWrap(true);
    EXPECT_FALSE(Col(1)->AssignedValues().Contains(cvWordWrap));
    Col(0)->SetTextEditing(true);
    EXPECT_FALSE(Col(0)->AssignedValues().Contains(cvTextEditing));
    Col(2)->SetLookupDisplayFields(u"city");
    EXPECT_FALSE(Col(2)->AssignedValues().Contains(cvLookupDisplayFields));
    // False differs from what column 1 reported, so this write is recorded as given.
    Col(1)->SetWordWrap(false);
    EXPECT_TRUE(Col(1)->AssignedValues().Contains(cvWordWrap));
}

// Which writes the grid hears of: a shown grid is repainted for some, not for the quiet ones.
TEST_F(ColumnSettingsTest, QuietSettingsDoNotRepaintTheGrid) {
    // The form is shown and the message queue pumped so that the grid has a window whose pending
    // paints can be queried.
    Bind({u"id", u"name"});
    Form->Show();
    Pump();
    struct Write {
        const char* Name;
        std::function<void(TColumnEh*)> Do;
        bool Repaints;
    };
    // The quiet writes come first and the repainting ones after. Every write goes to the same
    // column and stays in effect, so later rows run on a column already changed by earlier ones.
    const Write writes[] = {
        {"ToolTips", [](TColumnEh* c) { c->SetToolTips(true); }, false},
        {"AutoDropDown", [](TColumnEh* c) { c->SetAutoDropDown(true); }, false},
        {"DblClickNextVal", [](TColumnEh* c) { c->SetDblClickNextVal(true); }, false},
        {"DropDownSizing", [](TColumnEh* c) { c->SetDropDownSizing(true); }, false},
        {"DropDownShowTitles", [](TColumnEh* c) { c->SetDropDownShowTitles(true); }, false},
        {"Title.ToolTips", [](TColumnEh* c) { c->Title()->SetToolTips(true); }, false},
        {"Color", [](TColumnEh* c) { c->SetColor(ui::clRed); }, true},
        {"EndEllipsis", [](TColumnEh* c) { c->SetEndEllipsis(true); }, true},
        {"Layout", [](TColumnEh* c) { c->SetLayout(editors::tlCenter); }, true},
        {"HighlightRequired", [](TColumnEh* c) { c->SetHighlightRequired(true); }, true},
        {"Checkboxes", [](TColumnEh* c) { c->SetCheckboxes(true); }, true},
        {"HideDuplicates", [](TColumnEh* c) { c->SetHideDuplicates(true); }, true},
        {"KeyList", [](TColumnEh* c) { c->SetKeyList(nullptr); }, true},
        {"NotInKeyListIndex", [](TColumnEh* c) { c->SetNotInKeyListIndex(0); }, true},
        {"Title.Color", [](TColumnEh* c) { c->Title()->SetColor(ui::clRed); }, true},
        {"Title.Caption", [](TColumnEh* c) { c->Title()->SetCaption("C"); }, true},
        {"Title.Alignment", [](TColumnEh* c) { c->Title()->SetAlignment(db::taCenter); }, true},
    };
    // Before each write, messages are pumped and UpdateWindow flushes any pending paint. The
    // assert then proves the grid is clean, so a repaint left over from the previous row cannot be
    // charged to the next one.
    for (const Write& w : writes) {
        Pump();
        Grid->UpdateWindow();
        ASSERT_FALSE(Grid->NeedsPaint());
        w.Do(Col(1));
        EXPECT_EQ(Grid->NeedsPaint(), w.Repaints) << w.Name;
    }
}

// A bigger title font makes the title row taller: the whole layout follows a title font.
TEST_F(ColumnSettingsTest, ATitleFontReLaysTheGridOut) {
    Bind({u"id", u"name"});
    Form->Show();
    Pump();
    // Row 0 is the title row; its height is recorded while everything still follows the grid's
    // defaults.
    const int before = Grid->RowHeights(0);
    // A height of -30 asks for a larger font than the grid's, which makes the column's title font
    // an assigned value.
    Col(1)->Title()->Font()->SetHeight(-30);
    EXPECT_TRUE(Col(1)->AssignedValues().Contains(cvTitleFont));
    EXPECT_GT(Grid->RowHeights(0), before);
    // Restoring the title's defaults brings the row back to exactly its old height, so the layout
    // is recomputed in both directions.
    Col(1)->Title()->RestoreDefaults();
    EXPECT_EQ(Grid->RowHeights(0), before);
}

using ColumnUserTest = DBGridUserTest;

// A default column dragged elsewhere takes its field along: the dataset's order follows the grid.
TEST_F(ColumnUserTest, DraggingADefaultColumnMovesItsField) {
    // No Bind call is made here: the grid makes default columns from the source's fields.
    Grid->SetDataSource(Src);
    Grid->SetOptionsEh(Grid->OptionsEh() + TDBGridEhOptions{dghColumnMove});
    Form->Show();
    Pump();
    // These are the premises. Column 0 is a default column, and its field is first in the dataset.
    ASSERT_TRUE(Col(0)->IsDefaultColumn());
    ASSERT_EQ(F("id")->Index(), 0);
    // The lambda maps a data column to its grid column, takes that column's cell rectangle in the
    // title row, and returns the centre point of it.
    auto title = [&](int DataCol) {
        const TRect r = Grid->SingleCellRect(Grid->DataToGridCol(DataCol), 0);
        return TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    };
    const TPoint from = title(0), to = title(2);
    // Clearing the double-click state keeps the press below from being read as the second click of
    // a double click.
    ui::ResetDoubleClick();
    Mouse(ui::WM_LBUTTONDOWN, from);
    // A move of 4 pixels after the press starts the drag before the pointer heads to the target.
    Mouse(ui::WM_MOUSEMOVE, {from.X + 4, from.Y});
    // The drop point is the target title's horizontal centre, 30 pixels below the title's middle.
    Mouse(ui::WM_MOUSEMOVE, {to.X, to.Y + 30});
    Mouse(ui::WM_LBUTTONUP, {to.X, to.Y + 30});
    // The field itself moved to index 2, so the dataset's field order changed, not just the
    // grid's.
    EXPECT_EQ(F("id")->Index(), 2);
    EXPECT_EQ(Col(2)->Field(), F("id"));
    EXPECT_TRUE(Col(2)->IsDefaultColumn());
}

// The drop-down box copies another's columns only when they were given; otherwise it empties its own.
TEST_F(ColumnSettingsTest, AssigningADropDownBoxOfDefaultColumnsEmptiesTheTargets) {
    Bind({u"city", u"id", u"name"});
    // Column 0's box gets a given column, column 1's box gets only a default column, and column
    // 2's box gets a given column of its own.
    Col(0)->DropDownBox()->Columns()->Add()->SetFieldName(u"city");
    Col(1)->DropDownBox()->Columns()->AddDefaultColumn();
    Col(2)->DropDownBox()->Columns()->Add()->SetFieldName(u"cid");
    // The source box holds only default columns, so the target's own given column is dropped
    // rather than kept.
    Col(2)->DropDownBox()->Assign(Col(1)->DropDownBox());
    EXPECT_FALSE(Col(2)->DropDownBox()->Columns()->HasPersistentColumns());
    // From a box with given columns, the target takes a copy of them, here the single "city"
    // column.
    Col(2)->DropDownBox()->Assign(Col(0)->DropDownBox());
    ASSERT_TRUE(Col(2)->DropDownBox()->Columns()->HasPersistentColumns());
    EXPECT_EQ(Col(2)->DropDownBox()->Columns()->Items(0)->FieldName(), u"city");
}

// With multi-level titles a new caption is a new title tree.
TEST_F(ColumnSettingsTest, ACaptionWrittenUnderMultiLevelTitlesRebuildsTheTree) {
    Bind({u"id", u"name"});
    // A '|' splits a caption into levels, so "A|B" gives a parent "A" over a leaf "B"; both
    // columns share the parent "A".
    Col(0)->Title()->SetCaption("A|B");
    Col(1)->Title()->SetCaption("A|K");
    // Multi-level titles are turned on after the captions are written, so the tree is first built
    // from these two captions.
    Grid->SetUseMultiTitle(true);
    ASSERT_EQ(Grid->LeafFieldArr().size(), 2u);
    ASSERT_EQ(Grid->LeafFieldArr()[1]->ParentNode->Caption, "A");
    // Only the parent part changes. The leaf array still holds two entries, but the second one now
    // hangs under a new node "Q".
    Col(1)->Title()->SetCaption("Q|K");
    ASSERT_EQ(Grid->LeafFieldArr().size(), 2u);
    EXPECT_EQ(Grid->LeafFieldArr()[1]->ParentNode->Caption, "Q");
    EXPECT_EQ(Grid->LeafFieldArr()[1]->Caption, "K");
}

// The filter row's editor draws its text a pixel lower than a plain combo box does.
TEST_F(ColumnSettingsTest, TheFilterEditorsTextSitsOnePixelLowerWhereItIsDrawn) {
    auto* plain = rtl::Create<editors::TDBComboBoxEh>(Form);
    auto* filter = rtl::Create<TInplaceFilterEditEh>(Form);
    // The filter editor is handled through the combo box type, so both editors get identical
    // bounds and the same parent.
    for (editors::TDBComboBoxEh* e : std::initializer_list<editors::TDBComboBoxEh*>{plain, filter}) {
        e->SetBounds(10, 200, 120, 21);
        e->SetParent(Form);
    }
    Form->Show();
    Pump();
    ui::TRect a, b;
    // EM_GETRECT returns each editor's formatting rectangle, the area inside which its text is
    // drawn.
    plain->Perform(ui::EM_GETRECT, 0, reinterpret_cast<ui::LPARAM>(&a));
    filter->Perform(ui::EM_GETRECT, 0, reinterpret_cast<ui::LPARAM>(&b));
    EXPECT_EQ(b.Top, a.Top + 1);
    // The top moves down by one pixel and the bottom stays put, so the filter editor's text area
    // is one pixel shorter.
    EXPECT_EQ(b.Bottom, a.Bottom);
}

// Without a live link a default column has no field to write to: an alignment is dropped, a
// read-only switch is kept by the column.
TEST_F(ColumnSettingsTest, ADefaultColumnWithoutALinkDropsAlignmentAndKeepsReadOnly) {
    // The grid has no data source, so this default column has no field behind it.
    TColumnEh* c = Grid->Columns()->AddDefaultColumn();
    c->SetAlignment(db::taCenter);
    // The write does not take: the column still reports left alignment and records no mark for it.
    EXPECT_EQ(c->Alignment(), db::taLeftJustify);
    EXPECT_FALSE(c->AssignedValues().Contains(cvAlignment));
    c->SetReadOnly(true);
    // Read-only is kept by the column itself, so it reads back true and is marked as given.
    EXPECT_TRUE(c->ReadOnly());
    EXPECT_TRUE(c->AssignedValues().Contains(cvReadOnly));
}

// A field found later, under its own letter case, takes the footers' sums along.
TEST_F(ColumnSettingsTest, AFieldFoundLaterRebindsTheFooterSums) {
    // The name is set in upper case while the grid has no source; the footer and the extra footer
    // are given sum and average types.
    TColumnEh* c = Grid->Columns()->Add();
    c->SetFieldName(u"ID");
    c->Footer()->SetValueType(fvtSum);
    c->Footers()->Add()->SetValueType(fvtAvg);
    // A sum object exists before any field is found, and it carries the name exactly as written,
    // "ID".
    ASSERT_NE(c->Footer()->DBSum(), nullptr);
    EXPECT_EQ(c->Footer()->DBSum()->FieldName(), u"ID");
    Grid->SetDataSource(Src);
    // Clearing the cached reference forces a new lookup against the now-linked source. That lookup
    // matches "ID" to the field "id" and rewrites the name in the column and in both footers'
    // sums.
    c->ClearFieldReference();
    ASSERT_EQ(c->Field(), F("id"));
    EXPECT_EQ(c->FieldName(), u"id");
    EXPECT_EQ(c->Footer()->DBSum()->FieldName(), u"id");
    EXPECT_EQ(c->Footers()->Items(0)->DBSum()->FieldName(), u"id");
}

using ColumnEditorTest = DBGridTypingTest;

// The open editor follows a change of its column's settings at once.
TEST_F(ColumnEditorTest, TheOpenEditorFollowsItsColumnsButtons) {
    // F2 opens the in-place editor on the current cell. It starts with no button style, because
    // the column has none.
    ShowFocused({u"id", u"name"});
    GoTo(1);
    Key(ui::VK_F2);
    TDBGridInplaceEdit* e = Editor();
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->EditStyle(), cesNone);
    // The style changes while the editor is open. Editor() is fetched again, so the check reads
    // the live editor.
    Col(1)->SetButtonStyle(cbsEllipsis);
    EXPECT_EQ(Editor()->EditStyle(), cesEllipsis);
    // The width is taken before a visible button is added; a larger width afterwards shows the
    // open editor re-laid its buttons.
    const int before = Editor()->ButtonsWidth();
    Col(1)->EditButtons()->Add()->SetVisible(true);
    EXPECT_GT(Editor()->ButtonsWidth(), before);
}

}  // namespace
}  // namespace gridtest
