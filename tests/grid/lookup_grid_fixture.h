// The lookup list grid alone on a form, over a memory list keyed by id; each suite gives the list
// and the fields it shows.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "controls/grid/DBLookupGridsEh.h"
#include "tests/grid/tree_dataset.h"
#include "tests/support/editorform_fixture.h"

namespace gridtest {

class LookupGridFormTest : public editorstest::EditorFormTest {
protected:
    // Opens the list and places the grid over it on the shown form.
    void PlaceGrid(std::unique_ptr<memdstest::TFixture> ListData, const char* ListField) {
        List = std::move(ListData);
        List->DS->Open();
        Form->Show();
        Src = rtl::Create<db::TDataSource>(Form);
        Src->SetDataSet(List->DS.get());
        Grid = rtl::Create<grid::TDBLookupGridEh>(Form);
        Grid->SetName("LookupGrid");
        Grid->SetBounds(10, 10, 240, 100);
        Grid->SetParent(Form);
        Grid->SetListSource(Src);
        Grid->SetListField(ListField);
        Grid->SetKeyField("id");
    }
    // A flat record view of the nodes "N1" .. "N<Nodes>" on the shown form, and a lookup grid of
    // its own over it, keyed and listed by name, Rows rows high.
    std::pair<TTreeDataSet*, grid::TDBLookupGridEh*> PlaceOverRecordView(int Nodes, int Rows) {
        auto* view = rtl::Create<TTreeDataSet>(Form);
        view->Tree = false;
        std::vector<std::vector<rtl::Variant>> rows;
        for (int i = 1; i <= Nodes; ++i) rows.push_back(TreeNode(("N" + std::to_string(i)).c_str(), 1, 0, 0, "1"));
        OpenOnNodes(view, rows);
        Form->Show();
        auto* src = rtl::Create<db::TDataSource>(Form);
        src->SetDataSet(view);
        auto* lookup = rtl::Create<grid::TDBLookupGridEh>(Form);
        lookup->SetBounds(10, 10, 200, 100);
        lookup->SetParent(Form);
        lookup->SetKeyField("name");
        lookup->SetListField("name");
        lookup->SetListSource(src);
        lookup->SetListRowCount(Rows);
        return {view, lookup};
    }
    // The form goes before the list its grid reads.
    void TearDown() override {
        if (Form) Form->Free();
        Form = nullptr;
        List.reset();
        EditorFormTest::TearDown();
    }

    std::unique_ptr<memdstest::TFixture> List;
    db::TDataSource* Src = nullptr;
    grid::TDBLookupGridEh* Grid = nullptr;
};

}  // namespace gridtest
