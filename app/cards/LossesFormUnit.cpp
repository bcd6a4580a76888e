/*
 * Builds the loss card over the data module's losses source: registration date, source, commission
 * date and protocol number, number of files and a free note. Every editor but the note is declared
 * required, each with the title it carries on the form.
 */
#include "app/cards/LossesFormUnit.h"
#include "data/components/Uni.h"
#include "controls/grid/DBLookupEh.h"
#include "controls/editors/DBCtrlsEh_Editors.h"

namespace app {

TLossesForm* LossesForm = nullptr;

TLossesForm::TLossesForm(rtl::TComponent* Owner)
    : TCardForm(Owner, u8"Карточка утрат документов", HelpLossesCard, ui::poMainFormCenter) {
    SetName("LossesForm");
    SetClientWidth(470);
    SetClientHeight(212);
    FCardSource = DBMod->srcLosses.get();
    // One label column and one editor column for all rows; the rows run 26 apart from 8 down to
    // 86.
    const int l = 8, e = 130;
    edRegDate = AddEditor<editors::TDBDateTimeEditEh>(this, "edRegDate", "reg_date", u8"Дата регистрации",
                                                      {.LabelLeft = l, .Left = e, .Top = 8, .Width = 100});
    cbSource = AddSourceLookup(this, u8"Источник", {.LabelLeft = l, .Left = e, .Top = 34, .Width = 330});
    edEpmkDate = AddEditor<editors::TDBDateTimeEditEh>(this, "edEpmkDate", "epmk_date", u8"Дата ЭПМК",
                                                       {.LabelLeft = l, .Left = e, .Top = 60, .Width = 100});
    edEpmkNum = AddEditor<editors::TDBNumberEditEh>(this, "edEpmkNum", "epmk_num", u8"№ протокола",
                                                    {.LabelLeft = 250, .Left = 360, .Top = 60, .Width = 100});
    edUnitsCount = AddEditor<editors::TDBNumberEditEh>(this, "edUnitsCount", "units_count", u8"Количество дел",
                                                       {.LabelLeft = l, .Left = e, .Top = 86, .Width = 100});
    // The note's long title stands on its own row as a label at 114. The editor under it starts at
    // the label column and spans 454 of the 470 pixels.
    CardLabel(this, u8"Примечание (номера дел, уточнения по дате)", l, 114);
    edNotes = AddEditor<editors::TDBEditEh>(this, "edNotes", "notes", nullptr,
                                            {.LabelLeft = l, .Left = l, .Top = 136, .Width = 454});
    // The five required editors, each paired with the title to use for it.
    Require(cbSource, u8"Источник");
    Require(edRegDate, u8"Дата регистрации");
    Require(edEpmkDate, u8"Дата ЭПМК");
    Require(edEpmkNum, u8"№ протокола");
    Require(edUnitsCount, u8"Количество дел");
    // The buttons sit at 176, below the note editor at 136.
    MakeButtons(176, true);
}

}  // namespace app
