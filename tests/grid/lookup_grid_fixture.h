// The lookup list grid alone on a form, over a memory list keyed by id; each suite gives the list
// and the fields it shows.
#pragma once

#include <memory>
#include <utility>

#include "controls/grid/DBLookupGridsEh.h"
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
