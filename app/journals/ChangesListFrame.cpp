/*
 * Sets up the list-changes journal on TJournalFrame with an empty kind list: one grid over
 * srcChanges, plus overrides that add a change row and name ListChangesForm as the card.
 */
#include "app/journals/ChangesListFrame.h"

#include "app/cards/ListChangesFormUnit.h"
#include "app/shell/FormServices.h"

namespace app {

TChangesListFrame::TChangesListFrame(rtl::TComponent* Owner) : TJournalFrame(Owner, {}, 0, HelpChangesFrame) {
    SetName("ChangesListFrame1");
    MakeGrid("grChanges", DBMod->srcChanges.get(),
             {{"num", u8"№ п/п", true, true},
              {"epmk_date", u8"Дата ЭПМК", true, true},
              {"empk_num", u8"№ прот.", true, true},
              {"source_name", u8"Источник вельмората", true, true},
              {"decision", u8"Решение ЭПМК", true, true, {u8"Включить в список", u8"Исключить из списка"}}},
             true, ui::clNone);
    // MakeGrid leaves the new grid in Grid; grChanges keeps a typed handle to it.
    grChanges = Grid;
}

void TChangesListFrame::NewRow() { DBMod->NewChange(0, 0); }

ui::TForm* TChangesListFrame::Card() const { return ListChangesForm; }

}  // namespace app
