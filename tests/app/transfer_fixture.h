// The transfer cards' fixture: the cards' database with, for the source "Завод" (1), three approved
// inventories not yet transferred (1, 3, 4), one transferred (5) and one sent back (6), and an
// approved inventory of the source "Собрание" (7); the transfers journal open; and the user's ways
// of marking rows in a grid.
#pragma once

#include "app/pickers/OpisSelectFormUnit.h"
#include "app/cards/TransferFormUnit.h"
#include "app/cards/TransferUndescribedFormUnit.h"
#include "card_fixture.h"
#include "controls/grid/DBGridEh.h"

namespace apptest {

class TransferFixture : public CardFixture {
public:
    void SetUp() override {
        CardFixture::SetUp();
        Raw(u8"INSERT INTO opisi (id, num, kind_id, source_id, units_count, result_id, transfered) VALUES "
            "(3, 3, 1, 1, 7, 1, 0), (4, 4, 1, 1, 5, 1, 0), (5, 5, 1, 1, 9, 1, 1), (6, 6, 1, 1, 4, 2, 0), "
            "(7, 7, 1, 2, 3, 1, 0);");
        LogInAs(1, u8"Администратор", alAdministrator);
        DBMod->SetYear(ThisYear);
        DBMod->zTransfer->Open();
    }

    // The ids of a query's rows, in order, joined with ",".
    static std::string Ids(db::TDataSet* Query) {
        std::string out;
        if (!Query->Active()) return "closed";
        for (Query->First(); !Query->Eof(); Query->Next())
            out += (out.empty() ? "" : ",") + std::to_string(Query->FieldByName("id")->AsInteger());
        Query->First();
        return out;
    }
    // A click on the Record-th row (from 0) of a grid with one title row; with Ctrl held, Ctrl is
    // let go in a step of its own, as the grid reads the keys when it handles the click.
    void ClickRow(grid::TDBGridEh* Grid, int Record, bool Ctrl) {
        const ui::TRect r = Grid->SingleCellRect(Grid->DataToGridCol(0), Grid->TitleRowCount() + Record);
        const ui::TPoint p = Grid->ClientToScreen(ui::Point((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
        if (Ctrl) {
            ui::KeyInput(ui::VK_CONTROL, true);
            Script.push_front([] { ui::KeyInput(ui::VK_CONTROL, false); });
        }
        ui::ResetDoubleClick();
        ui::MouseInput(ui::WM_LBUTTONDOWN, p);
        ui::MouseInput(ui::WM_LBUTTONUP, p);
    }
    void Locate(int Id) { ASSERT_TRUE(DBMod->zTransfer->Locate(u"id", rtl::Variant(Id), {})); }
};

}  // namespace apptest
