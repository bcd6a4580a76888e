/*
 * Sets up the local-acts journal on TJournalFrame with five kind captions: a grid over srcDocsApp,
 * renamed base controls, and overrides that add an act row and return DocsForm as the card.
 */
#include "app/journals/DocsListFrame.h"

#include "app/cards/DocsFormUnit.h"
#include "app/shell/FormServices.h"

namespace app {

TDocsListFrame::TDocsListFrame(rtl::TComponent* Owner)
    : TJournalFrame(Owner,
                    {u8"Инструкция по делопр-ву", u8"Положение об архиве", u8"Положение об ЭК",
                     u8"Приказ об образовании ЭК", u8"Приказ об ответственных"},
                    2000, HelpDocsFrame) {
    SetName("DocsListFrame1");
    // The inherited add button and kind tabs get names of their own for this journal.
    btnAdd->SetName("btnAddDoc");
    tcKinds->SetName("tcDocKind");
    // The kind_id column's five pick-list captions run in the same order as the kind captions
    // given to the base, worded differently only in the first.
    MakeGrid("grDocs", DBMod->srcDocsApp.get(),
             {{"num", u8"№ п/п", true, true},
              {"reg_date", u8"Дата рег.", true, true},
              {"approval_date", u8"Дата утверждения", true, true},
              {"doc_num", u8"№ док."},
              {"source_name", u8"Источник вельмората", true, true},
              {"kind_id",
               u8"Вид документа",
               true,
               true,
               {u8"Инструкция по ДП", u8"Положение об архиве", u8"Положение об ЭК", u8"Приказ об образовании ЭК",
                u8"Приказ об ответственных"}}},
             true, ui::clNone);
    grDocs = Grid;
}

void TDocsListFrame::NewRow() { DBMod->NewDocApproval(0); }

ui::TForm* TDocsListFrame::Card() const { return DocsForm; }

}  // namespace app
