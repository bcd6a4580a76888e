/*
 * Builds the nomenclature card over the data module's nomenclature source, together with the two
 * lists its combos offer. The curator look-up stands above the group. Inside the group the editors
 * run in two columns, and seven of them are declared required. The plan list is the events' plan
 * list with only its first line retitled.
 */
#include "app/cards/NomenclatureFormUnit.h"

#include <algorithm>

#include "app/cards/EventFormUnit.h"
#include "data/components/Uni.h"
#include "controls/grid/DBLookupEh.h"
#include "controls/editors/DBCtrlsEh_Editors.h"

namespace app {

TNomenclatureForm* NomenclatureForm = nullptr;

// Built once during static initialisation by an immediately run lambda. EventPlans is copied item
// by item, so each plan keeps the code it has among the events, and only the first item's text is
// replaced. EventPlans must have at most 17 items for the copy to fit.
const std::array<TComboItem, 17> NomenclaturePlans = [] {
    std::array<TComboItem, 17> plans;
    std::copy(std::begin(EventPlans), std::end(EventPlans), plans.begin());
    plans[0].Text = u8"вне плана ЭПМК";
    return plans;
}();

// The result codes stored in result_id: 1 agreed, 2 sent back for rework.
const TComboItem NomenclatureResults[2] = {{u8"согласовано", 1}, {u8"отправлено на доработку", 2}};

TNomenclatureForm::TNomenclatureForm(rtl::TComponent* Owner)
    : TCardForm(Owner, u8"Карточка номенклатуры", HelpNomenclatureCard, ui::poMainFormCenter) {
    SetName("NomenclatureForm");
    SetClientWidth(560);
    SetClientHeight(309);
    FCardSource = DBMod->srcNomenclature.get();
    cbCurator =
        AddLookup(this, "cbCurator", "curator_id", u8"Куратор", {.LabelLeft = 8, .Left = 140, .Top = 8, .Width = 200},
                  DBMod->srcUsers.get(), "user_id", "user_name");
    gbNomenclature = AddGroup("gbNomenclature", u8"Номенклатура", 8, 36, 544, 232);
    // Two columns inside the group: labels at l and l2, editors at e and e2. The second label at
    // 268 starts after a 100-wide editor in the first column, which ends at 250.
    const int l = 10, e = 150, l2 = 268, e2 = 420;
    edRegDate = AddEditor<editors::TDBDateTimeEditEh>(gbNomenclature, "edRegDate", "reg_date", u8"Дата регистрации",
                                                      {.LabelLeft = l, .Left = e, .Top = 20, .Width = 100});
    edUnitsTotal =
        AddEditor<editors::TDBNumberEditEh>(gbNomenclature, "edUnitsTotal", "units_total", u8"Кол-во дел всего",
                                            {.LabelLeft = l2, .Left = e2, .Top = 20, .Width = 100});
    // The institution look-up spans both columns, from 150 to 520, inside the 544-wide group.
    cbSource = AddSourceLookup(gbNomenclature, u8"Учреждение", {.LabelLeft = l, .Left = e, .Top = 46, .Width = 370});
    edPermanentCount =
        AddEditor<editors::TDBNumberEditEh>(gbNomenclature, "edPermanentCount", "permanent_count", u8"Из них дел п/х",
                                            {.LabelLeft = l, .Left = e, .Top = 72, .Width = 100});
    edTransferCount = AddEditor<editors::TDBNumberEditEh>(gbNomenclature, "edTransferCount", "transfer_count",
                                                          u8"в том числе для передачи",
                                                          {.LabelLeft = l2, .Left = e2, .Top = 72, .Width = 100});
    edSentDate = AddEditor<editors::TDBDateTimeEditEh>(gbNomenclature, "edSentDate", "sent_date", u8"Дата отправки",
                                                       {.LabelLeft = l, .Left = e, .Top = 98, .Width = 100});
    // The plan combo starts 60 left of the second editor column and is 160 wide, so it ends at 420
    // - 60 + 160 = 520, flush with the wide rows.
    cbPlan = AddCombo(gbNomenclature, "cbPlan", "plan", u8"План",
                      {.LabelLeft = l2, .Left = e2 - 60, .Top = 98, .Width = 160}, NomenclaturePlans);
    // The drop-down shows 12 of the 17 plans at a time.
    cbPlan->DropDownBox()->Rows = 12;
    cbPlan->DropDownBox()->AutoDrop = true;
    cbEPMK = AddLookup(gbNomenclature, "cbEPMK", "epmk_id", u8"Согласовано на",
                       {.LabelLeft = l, .Left = e, .Top = 124, .Width = 370}, DBMod->srcEPMK.get(), "id", "epmk_name");
    cbResult = AddCombo(gbNomenclature, "cbResult", "result_id", u8"Результат",
                        {.LabelLeft = l, .Left = e, .Top = 150, .Width = 200}, NomenclatureResults);
    edEpmkNum = AddEditor<editors::TDBEditEh>(gbNomenclature, "edEpmkNum", "epmk_num", u8"№ протокола",
                                              {.LabelLeft = l, .Left = e, .Top = 176, .Width = 100});
    edEpmkDate = AddEditor<editors::TDBDateTimeEditEh>(gbNomenclature, "edEpmkDate", "epmk_date", u8"Дата протокола",
                                                       {.LabelLeft = l2, .Left = e2, .Top = 176, .Width = 100});
    edReworkDate =
        AddEditor<editors::TDBDateTimeEditEh>(gbNomenclature, "edReworkDate", "rework_date", u8"На доработку",
                                              {.LabelLeft = l, .Left = e, .Top = 202, .Width = 100});
    edReturnDate = AddEditor<editors::TDBDateTimeEditEh>(gbNomenclature, "edReturnDate", "return_date", u8"Возврат",
                                                         {.LabelLeft = l2, .Left = e2, .Top = 202, .Width = 100});
    // Seven required fields. The curator, sent date, plan, both sub-counts and the rework and
    // return dates may stay empty.
    Require(cbSource, u8"Учреждение");
    Require(edRegDate, u8"Дата регистрации");
    Require(cbEPMK, u8"Согласовано на");
    Require(edEpmkDate, u8"Дата протокола");
    Require(edEpmkNum, u8"№ протокола");
    Require(edUnitsTotal, u8"Кол-во дел всего");
    Require(cbResult, u8"Результат");
    // The buttons sit at 276, just below the group, which ends at 36 + 232 = 268.
    MakeButtons(276, true);
}

}  // namespace app
