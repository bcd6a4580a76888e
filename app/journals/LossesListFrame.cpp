/*
 * Sets up the losses journal on the shared journal frame: a year edit from 2000, add and delete
 * buttons, no tabs, and a grid over the losses source.
 */
#include "app/journals/LossesListFrame.h"

#include "app/cards/LossesFormUnit.h"
#include "app/shell/FormServices.h"

namespace app {

TLossesListFrame::TLossesListFrame(rtl::TComponent* Owner) : TJournalFrame(Owner, {}, 2000, HelpLossesFrame) {
    SetName("LossesListFrame1");
    // No title sorts, and with clNone no row is recoloured.
    MakeGrid("grLosses", DBMod->srcLosses.get(),
             {{"num", u8"№ п/п"},
              {"reg_date", u8"Дата рег."},
              {"epmk_date", u8"Дата ЭПМК"},
              {"epmk_num", u8"№ прот."},
              {"source_name", u8"Источник вельмората"},
              {"units_count", u8"Кол-во дел"}},
             false, ui::clNone);
    grLosses = Grid;
}

void TLossesListFrame::NewRow() { DBMod->NewLoss(0); }

ui::TForm* TLossesListFrame::Card() const { return LossesForm; }

}  // namespace app
