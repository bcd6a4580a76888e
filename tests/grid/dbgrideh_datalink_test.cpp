// The grid's data link (field map, write-back) and its selected-record list; the title tree the
// grid builds from its columns.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "dbgrid_fixture.h"
#include "title_shape.h"

namespace gridtest {
namespace {

using DataLinkTest = DBGridTest;

// With the sparse map on, a name that matches no field still takes a slot with index -1 and no
// field, so slot 2 stays lined up with the third column; reads outside 0..2 give null.
TEST_F(DataLinkTest, SparseMapGivesMinusOneWhileTheStrictMapRaises) {
    Bind({u"id", u"nothing", u"city"});
    TGridDataLinkEh* link = Grid->DataLink();
    ASSERT_TRUE(link->Active());
    EXPECT_TRUE(link->SparseMap());
    ASSERT_EQ(link->FieldMappingCount(), 3);
    EXPECT_EQ(link->MappedField(0), F("id"));
    EXPECT_EQ(link->MappedFieldIndex(1), -1);
    EXPECT_EQ(link->MappedField(1), nullptr);
    EXPECT_EQ(link->MappedField(2), F("city"));
    EXPECT_EQ(link->MappedField(3), nullptr);
    EXPECT_EQ(link->MappedField(-1), nullptr);
    EXPECT_FALSE(link->UsesDefaultFields());
    EXPECT_EQ(Col(1)->Field(), nullptr);

    // Clearing frees the map's storage as well as its entries, so the capacity falls back to 0.
    link->ClearFieldMapping();
    EXPECT_EQ(link->FieldMappingCapacity(), 0);
    // Under the strict map the unknown name throws before any slot is added; ADD_FAILURE marks the
    // case where it did not throw.
    link->SetSparseMap(false);
    try {
        link->AddFieldMapping(u"nothing");
        ADD_FAILURE();
    } catch (const db::EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Field 'nothing' not found");
    }
    // Duplicate names are each kept; after nine additions the capacity stands at 16, above the
    // count.
    for (int i = 0; i < 9; ++i) link->AddFieldMapping(u"name");
    EXPECT_EQ(link->FieldMappingCount(), 9);
    EXPECT_EQ(link->FieldMappingCapacity(), 16);
}

TEST_F(DataLinkTest, EditTextIsWrittenOnUpdateDataOnlyWhenFlagged) {
    Bind({u"id", u"name"});
    Grid->SetCol(Grid->DataToGridCol(1));
    People.DS->First();
    People.DS->Edit();
    // Setting FEditText directly leaves the link's modified flag down, so the post below finds no
    // pending text to write.
    Grid->FEditText = "Zed";
    People.DS->Post();
    EXPECT_EQ(Grid->Writes, 0);
    EXPECT_EQ(F("name")->AsString(), Cyr("Анна"));

    People.DS->Edit();
    // The flag alone decides whether posting hands the grid's text to the field.
    Grid->DataLink()->FlagModified();
    People.DS->Post();
    // Written once, though the write asked for the record again.
    EXPECT_EQ(Grid->Writes, 1);
    // Writing the text clears the flag again.
    EXPECT_FALSE(Grid->DataLink()->Modified());
    EXPECT_EQ(F("name")->AsString(), "Zed");

    // Reset without a pending edit cancels the dataset's edit.
    People.DS->Edit();
    // The value set straight on the field is dropped with the cancel, so the posted "Zed" comes
    // back.
    F("name")->SetAsString("Y");
    Grid->DataLink()->Reset();
    EXPECT_EQ(People.DS->State(), db::dsBrowse);
    EXPECT_EQ(F("name")->AsString(), "Zed");
}

TEST_F(DataLinkTest, FocusingAFieldMakesItsColumnCurrentAndShowsTheEditor) {
    Bind({u"id", u"name", u"born"});
    Form->Show();
    Pump();
    // The request starts at the field, not at the grid, yet it is the grid's column bound to
    // "born" that becomes current.
    F("born")->FocusControl();
    Pump();
    EXPECT_EQ(Grid->CurrentColumn(), Col(2));
    // The grid took the focus and shows its cell editor, which holds it now.
    ASSERT_NE(Grid->InplaceEditor(), nullptr);
    EXPECT_TRUE(Grid->InplaceEditor()->Focused());
}

TEST_F(DataLinkTest, FocusingAFieldLeavesTheColumnAsAKeyWould) {
    Bind({u"id", u"name", u"born"});
    Form->Show();
    Pump();
    std::vector<std::string> events;
    Grid->OnColExit = [&](rtl::TObject*) { events.push_back("exit " + std::to_string(Grid->CurrentDataCol())); };
    Grid->OnColEnter = [&](rtl::TObject*) { events.push_back("enter " + std::to_string(Grid->CurrentDataCol())); };
    // Events are cleared after moving to column 1, so only the moves caused by FocusControl below
    // are recorded.
    Grid->SetCol(Grid->DataToGridCol(1));
    events.clear();
    // Text typed into the cell and not yet written goes to the field before the column changes.
    People.DS->Edit();
    Grid->SetEditText("Zed");
    Grid->DataLink()->FlagModified();
    F("born")->FocusControl();
    // Exactly one exit and one enter, in that order, carrying the data column before and after the
    // move.
    EXPECT_EQ(events, (std::vector<std::string>{"exit 1", "enter 2"}));
    EXPECT_EQ(F("name")->AsString(), "Zed");
}

TEST_F(DataLinkTest, SelectingInAnEmptyDatasetChangesNothing) {
    Bind({u"id"});
    // The store is emptied and the dataset reopened so that it reads no rows and has no current
    // record.
    People.Store->SetRows({});
    People.DS->Close();
    People.DS->Open();
    ASSERT_TRUE(People.DS->IsEmpty());
    int changes = 0;
    Grid->OnSelectionChanged = [&](rtl::TObject*) { ++changes; };
    // With no current record, the call adds no bookmark, leaves the selection type alone and fires
    // no change.
    Grid->SelectedRecords()->SetCurrentRowSelected(true);
    EXPECT_EQ(Grid->SelectedRecords()->Count(), 0);
    EXPECT_EQ(Grid->SelectionType(), gstNon);
    EXPECT_EQ(changes, 0);
    // The handler captures the local counter by reference, so it is removed before the counter
    // goes out of scope.
    Grid->OnSelectionChanged = nullptr;
}

TEST_F(DataLinkTest, SelectingRecordsSwitchesTheSelectionToRecords) {
    Bind({u"id"});
    People.DS->First();
    const db::TBookmark blockTop = People.DS->GetBookmark();
    TDBGridEhSelectionRect* block = Grid->Selection()->Rect();
    People.DS->Next();
    // The two calls build a cell block over column 0 that starts at the first record, making the
    // selection a rectangle.
    block->Select(0, blockTop, false);
    block->Select(0, People.DS->GetBookmark(), true);
    People.DS->First();
    ASSERT_EQ(Grid->SelectionType(), gstRectangle);
    // Selecting a record while a cell block is active replaces the block with a record selection.
    Grid->SelectedRecords()->SetCurrentRowSelected(true);
    EXPECT_FALSE(block->CellSelected(0, blockTop)) << "the block of cells is gone";
    People.DS->Last();
    Grid->SelectedRecords()->SetCurrentRowSelected(true);
    EXPECT_EQ(Grid->SelectedRecords()->Count(), 2);
    EXPECT_EQ(Grid->SelectionType(), gstRecordBookmarks);
    Grid->DataLink()->SetBufferCount(3);
    const TGridRect r = Grid->SelectedRecords()->SelectionGridRect();
    EXPECT_EQ(r.Top, 1);
    EXPECT_EQ(r.Bottom, 3);
    // Multiselect is switched on first so that switching it off is a real change, and that change
    // clears the selected records.
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgMultiSelect});
    Grid->SetOptions(Grid->Options() - TDBGridOptions{dgMultiSelect});
    EXPECT_EQ(Grid->SelectedRecords()->Count(), 0);
    EXPECT_EQ(Grid->SelectionType(), gstNon);
}

TEST_F(DataLinkTest, GridBuildsItsTitleTreeFromColumnCaptions) {
    Bind({u"id", u"name", u"born", u"cid"});
    const char* captions[] = {"A|B", "A|K", "D|X", "D|Y"};
    for (int i = 0; i < 4; ++i) Col(i)->Title()->SetCaption(captions[i]);
    Col(0)->SetWidth(40);
    Col(1)->SetWidth(30);
    Col(3)->SetVisible(false);
    Col(1)->Title()->SetSortMarker(smDownEh);
    Grid->SetUseMultiTitle(true);
    // Each caption is split at '|' into levels, and columns whose leading parts match share one
    // node.
    EXPECT_EQ(Shape(Grid->TitleRoot()), "A[B,K],D[X,Y]");
    ASSERT_EQ(Grid->LeafFieldArr().size(), 4u);
    EXPECT_EQ(Grid->LeafFieldArr()[1]->LeafColumn, Col(1));
    // The sort marker on column 1 indents its leaf by 16; the unsorted column gets no indent.
    EXPECT_EQ(Grid->LeafFieldArr()[1]->MarkerIndent, 16);
    EXPECT_EQ(Grid->LeafFieldArr()[0]->MarkerIndent, 0);
    EXPECT_EQ(Grid->LeafFieldArr()[3]->CellWidth, -1);
    // The parent's width is the sum of its shown leaves plus one for the line between them; the
    // hidden column adds nothing.
    EXPECT_EQ(Grid->TitleRoot()->FirstChild->CellWidth, 40 + 1 + 30);
    // Without column lines a hidden column is 0 wide and lines add nothing.
    Grid->SetOptions(Grid->Options() - TDBGridOptions{dgColLines});
    EXPECT_EQ(Grid->LeafFieldArr()[3]->CellWidth, 0);
    EXPECT_EQ(Grid->TitleRoot()->FirstChild->CellWidth, 70);
    // The application's captions keep every level.
    Col(0)->Title()->SetCaption("A||B");
    Col(1)->Title()->SetCaption("A|C");
    Col(2)->Title()->SetCaption("A|B|X");
    Col(3)->Title()->SetCaption("B|Y");
    // The layout change rebuilds the tree from the new captions.
    Grid->LinkLayoutChanged();
    // The two B nodes under A stay apart: in "A||B" the B follows an empty level, while in "A|B|X"
    // B is the second level itself.
    EXPECT_EQ(Shape(Grid->TitleRoot()), "A[B,C,B[X]],B[Y]");
}

}  // namespace
}  // namespace gridtest
