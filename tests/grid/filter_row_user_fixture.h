// The filter row over the people, shown and focused, driven as a user drives it, with a filter
// center of its own and the applies counted.
#pragma once

#include "controls/grid/DBGridEh_Setup.h"
#include "controls/grid/DBGridEh_Style.h"
#include "tests/grid/grid_user_input.h"

namespace gridtest {

class FilterRowUserFixture : public DBGridUserTest {
protected:
    void SetUp() override {
        DBGridUserTest::SetUp();
        Bind({u"id", u"name", u"born", u"flag"});
        Grid->STFilter()->SetVisible(true);
        Grid->OnApplyFilter = [this](rtl::TObject*) { ++Applied; };
        SavedCenter = CurrentGridCenter();
        SetCurrentGridCenter(&Center);
        Grid->SetCenter(&Center);
        ShowAndFocus();
    }
    void TearDown() override {
        DBGridUserTest::TearDown();
        SetCurrentGridCenter(SavedCenter);
    }
    TPoint InFilterCell(int DataCol) {
        const TRect r = Grid->SingleCellRect(Grid->DataToGridCol(DataCol), Grid->TitleRowCount() - 1);
        return {r.Left + 4, (r.Top + r.Bottom) / 2};
    }
    // The flag column lists the flags of the people in its drop-down.
    void ListFlags() {
        auto* flags = rtl::Create<db::TDataSource>(Form);
        flags->SetDataSet(People.DS.get());
        Col(3)->STFilter()->SetListSource(flags);
        for (int i = 0; i < 4; ++i) Col(i)->SetWidth(60);
        Pump();
    }
    TInplaceFilterEditEh* Editor() { return Grid->FilterEditor(); }

    int Applied = 0;
    TDBGridEhCenter Center;
    TDBGridEhCenter* SavedCenter = nullptr;
};

}  // namespace gridtest
