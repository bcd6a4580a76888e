/*
 * Sets up the nomenclatures journal: a year edit from 2000, no tabs, and a grid whose column
 * titles all re-sort the query, with rows sent back for rework tinted.
 */
#include "app/journals/NomenclatureListFrame.h"

#include "app/cards/NomenclatureFormUnit.h"
#include "app/shell/FormServices.h"

namespace app {

TNomenclatureListFrame::TNomenclatureListFrame(rtl::TComponent* Owner)
    : TJournalFrame(Owner, {}, 2000, HelpNomenclatureFrame) {
    SetName("NomenclatureListFrame1");
    // result_id shows its codes 1 and 2 as the two texts; a row with code 2 takes SentBackColor
    // through GridGetCellParams.
    MakeGrid("grNomenclature", DBMod->srcNomenclature.get(),
             {{"num", u8"№ п/п", true, true},
              {"reg_date", u8"Дата рег.", true, true},
              {"sent_date", u8"Дата отпр.", true, true},
              {"epmk_date", u8"Дата ЭПМК", true, true},
              {"epmk_num", u8"№ прот.", true, true},
              {"source_name", u8"Учреждение", true, true},
              {"result_id", u8"Результат", true, true, {u8"согласована", u8"отправлена на доработку"}}},
             true, SentBackColor);
    grNomenclature = Grid;
}

void TNomenclatureListFrame::NewRow() { DBMod->NewNomenclature(0); }

ui::TForm* TNomenclatureListFrame::Card() const { return NomenclatureForm; }

}  // namespace app
