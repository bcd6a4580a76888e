/*
 * Sets up the inventories journal: kind tabs from OpisKindTabs after "Все", a year edit from 1980,
 * and a sortable grid whose sent-back rows take SentBackColor; add opens OpisForm on a new
 * inventory.
 */
#include "app/journals/OpisListFrame.h"

#include "app/shell/FormServices.h"
#include "app/cards/OpisFormUnit.h"

namespace app {

TOpisListFrame::TOpisListFrame(rtl::TComponent* Owner)
    : TJournalFrame(Owner, {std::begin(OpisKindTabs), std::end(OpisKindTabs)}, 1980, HelpOpisiFrame) {
    SetName("OpisListFrame1");
    tcKinds->SetName("tcOpisKind");
    // num is hidden; kind_id and result_id show codes 1, 2, ... as their texts, and reg_date,
    // kind_id and result_id do not sort from their titles.
    MakeGrid("grOpisi", DBMod->srcOpisi.get(),
             {{"num", u8"№ п/п", false, true},
              {"reg_date", u8"Дата"},
              {"kind_id",
               u8"Вид",
               true,
               false,
               {u8"п/х", u8"лс", u8"лд", u8"кино", u8"фото", u8"фоно", u8"видео", u8"НТД", u8"МЧД", u8"Колл.", u8"ЛФ"}},
              {"epmk_date", u8"Дата ЭПМК", true, true},
              {"epmk_num", u8"№ протокола", true, true},
              {"source_name", u8"Источник", true, true},
              {"result_id", u8"Результат", true, false, {u8"утверждена", u8"отправлена на доработку"}}},
             true, SentBackColor);
    grOpisi = Grid;
}

void TOpisListFrame::NewRow() { DBMod->NewOpis(1, 0); }

ui::TForm* TOpisListFrame::Card() const { return OpisForm; }

}  // namespace app
