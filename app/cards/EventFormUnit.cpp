/*
 * Builds the event card by hand on the shared card. A curator lookup sits above a group holding
 * the event's kind, date, source, subject, a multi-line description and the plan, all bound to
 * srcEvents, with the save, cancel and file buttons below.
 */
#include "app/cards/EventFormUnit.h"

#include "app/common/FormBuild.h"
#include "data/components/Uni.h"
#include "controls/editors/DBCtrlsEh_Editors.h"

namespace app {

TEventForm* EventForm = nullptr;

// Each kind's text with the code written to kind_id; all nine fit the drop-down, which is set to 9
// rows below.
const TComboItem EventKinds[9] = {
    {u8"консультация", 1}, {u8"комплексная проверка", 2}, {u8"контрольная проверка", 3}, {u8"тематическая проверка", 4},
    {u8"семинар", 5},      {u8"сверка наличия", 6},       {u8"ознакомление", 7},         {u8"письмо", 8},
    {u8"другое", 9}};

// Codes written to plan: 0 for out of plan, 101 to 104 for the quarters and 1 to 12 for the
// months, each month indented under its quarter. The drop-down shows 10 of the 17 rows at once.
const TComboItem EventPlans[17] = {{u8"вне плана", 0},      {u8"1-ый квартал", 101}, {u8"  январь", 1},
                                   {u8"  февраль", 2},      {u8"  март", 3},         {u8"2-ой квартал", 102},
                                   {u8"  апрель", 4},       {u8"  май", 5},          {u8"  июнь", 6},
                                   {u8"3-ий квартал", 103}, {u8"  июль", 7},         {u8"  август", 8},
                                   {u8"  сентябрь", 9},     {u8"4-ый квартал", 104}, {u8"  октябрь", 10},
                                   {u8"  ноябрь", 11},      {u8"  декабрь", 12}};

TEventForm::TEventForm(rtl::TComponent* Owner)
    : TCardForm(Owner, u8"Карточка мероприятия", HelpEventCard, ui::poMainFormCenter) {
    SetName("EventForm");
    SetClientWidth(480);
    SetClientHeight(310);
    FCardSource = DBMod->srcEvents.get();
    // Placed on the card itself above the group; its list comes from srcUsers, keyed by user_id
    // and showing user_name.
    cbCurator =
        AddLookup(this, "cbCurator", "curator_id", u8"Куратор", {.LabelLeft = 8, .Left = 140, .Top = 8, .Width = 200},
                  DBMod->srcUsers.get(), "user_id", "user_name");
    gbEvent = AddGroup("gbEvent", u8"Мероприятие", 8, 36, 464, 232);
    const int l = 10, e = 130;
    cbKind = AddCombo(gbEvent, "cbKind", "kind_id", u8"Вид", {.LabelLeft = l, .Left = e, .Top = 20, .Width = 200},
                      EventKinds);
    cbKind->DropDownBox()->Rows = 9;
    edDateHeld = AddEditor<editors::TDBDateTimeEditEh>(gbEvent, "edDateHeld", "date_held", u8"Дата",
                                                       {.LabelLeft = 340, .Left = 370, .Top = 20, .Width = 84});
    cbSource = AddSourceLookup(gbEvent, u8"Источник", {.LabelLeft = l, .Left = e, .Top = 46, .Width = 324});
    edSubject = AddEditor<editors::TDBEditEh>(gbEvent, "edSubject", "subject", u8"Тема",
                                              {.LabelLeft = l, .Left = e, .Top = 72, .Width = 324});
    // The label is placed separately, so the editor below is given nullptr for its label.
    CardLabel(gbEvent, u8"Описание", l, 98);
    edDescription = AddEditor<editors::TDBEditEh>(gbEvent, "edDescription", "description", nullptr,
                                                  {.LabelLeft = l, .Left = e, .Top = 98, .Width = 324});
    // Auto-size is turned off so the 90 height holds; the box then runs from 98 to 188 and the
    // plan goes at 196.
    edDescription->SetAutoSize(false);
    edDescription->SetWordWrap(true);
    edDescription->SetHeight(90);
    edDescription->SetWantReturns(true);
    cbPlan = AddCombo(gbEvent, "cbPlan", "plan", u8"План", {.LabelLeft = l, .Left = e, .Top = 196, .Width = 150},
                      EventPlans);
    cbPlan->DropDownBox()->Rows = 10;
    // Placed below the group, which ends at 36 + 232 = 268. The caption set next replaces the one
    // MakeButtons gives btnCancel.
    MakeButtons(276, true);
    btnCancel->SetCaption(T(u8"Отмена"));
}

}  // namespace app
