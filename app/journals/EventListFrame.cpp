/*
 * Sets up the events journal on TJournalFrame with nine kind captions: a grid over srcEvents with
 * number, date, institution and subject, plus overrides that add an event row and return EventForm
 * as the card.
 */
#include "app/journals/EventListFrame.h"

#include "app/cards/EventFormUnit.h"
#include "app/shell/FormServices.h"

namespace app {

TEventListFrame::TEventListFrame(rtl::TComponent* Owner)
    : TJournalFrame(Owner,
                    {u8"Консультации", u8"Комплексные", u8"Контрольные", u8"Тематические", u8"Семинары",
                     u8"Сверки наличия", u8"Ознакомления", u8"Письма", u8"Другое"},
                    2000, HelpEventsFrame) {
    SetName("EventListFrame1");
    // The inherited add button and kind tabs are renamed for this journal, as in the acts journal.
    btnAdd->SetName("btnAddEvent");
    tcKinds->SetName("tcEventKind");
    MakeGrid("grEvents", DBMod->srcEvents.get(),
             {{"num", u8"№ п/п", true, true},
              {"date_held", u8"Дата", true, true},
              {"source_name", u8"Учреждение", true, true},
              {"subject", u8"Тема", true, true}},
             true, ui::clNone);
    grEvents = Grid;
}

void TEventListFrame::NewRow() { DBMod->NewEvent(0); }

ui::TForm* TEventListFrame::Card() const { return EventForm; }

}  // namespace app
