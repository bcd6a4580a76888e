/*
 * Builds in code the card for a transfer of undescribed documents, with no inventory list. Like
 * the described card, it edits zTransfer's current row through srcTransfer. Unlike that card, it
 * refuses to save until the source, the act's date and number, and both counts are filled in.
 */
#include "app/cards/TransferUndescribedFormUnit.h"

#include "app/common/FormBuild.h"
#include "data/components/Uni.h"
#include "controls/grid/DBLookupEh.h"
#include "controls/editors/DBCtrlsEh_Editors.h"

namespace app {

TTransferUndescribedForm* TransferUndescribedForm = nullptr;

TTransferUndescribedForm::TTransferUndescribedForm(rtl::TComponent* Owner)
    : TCardForm(Owner, u8"Карточка передачи неописанных документов", HelpTransferUndescribedCard) {
    SetName("TransferUndescribedForm");
    SetClientWidth(520);
    SetClientHeight(316);
    // The same row as the described card, zTransfer's current one, which CardQuery also answers.
    FCardSource = DBMod->srcTransfer.get();

    gbMain = AddGroup("gbMain", u8"Основные сведения", 8, 8, 504, 264);
    // l and e are the x positions of the left captions and editors; the right-hand pairs use fixed
    // positions.
    const int l = 10, e = 130;
    cbSource = AddSourceLookup(gbMain, u8"Источник", {.LabelLeft = l, .Left = e, .Top = 20, .Width = 360});
    edReceiptDate = AddEditor<editors::TDBDateTimeEditEh>(gbMain, "edReceiptDate", "receipt_date", u8"Дата передачи",
                                                          {.LabelLeft = l, .Left = e, .Top = 46, .Width = 100});
    edActDate = AddEditor<editors::TDBDateTimeEditEh>(gbMain, "edActDate", "act_date", u8"Дата акта",
                                                      {.LabelLeft = l, .Left = e, .Top = 72, .Width = 100});
    edActNum = AddEditor<editors::TDBEditEh>(gbMain, "edActNum", "act_num", u8"Номер акта",
                                             {.LabelLeft = 260, .Left = 370, .Top = 72, .Width = 120});
    edUnitsCount = AddEditor<editors::TDBNumberEditEh>(gbMain, "edUnitsCount", "units_count", u8"Количество ед. хр.",
                                                       {.LabelLeft = l, .Left = e, .Top = 98, .Width = 80});
    edDocsCount = AddEditor<editors::TDBNumberEditEh>(gbMain, "edDocsCount", "docs_count", u8"документов",
                                                      {.LabelLeft = 260, .Left = 370, .Top = 98, .Width = 80});
    edNote = AddEditor<editors::TDBEditEh>(gbMain, "edNote", "note", u8"Примечание",
                                           {.LabelLeft = l, .Left = e, .Top = 124, .Width = 360});
    // The note_dates column, shown by the described card on one line, is edited here over several
    // lines.
    edNoteDates = AddEditor<editors::TDBEditEh>(gbMain, "edNoteDates", "note_dates", u8"Состав документов",
                                                {.LabelLeft = l, .Left = e, .Top = 150, .Width = 360});
    // Several lines.
    edNoteDates->SetAutoSize(false);
    edNoteDates->SetWordWrap(true);
    edNoteDates->SetWantReturns(true);
    // The editor starts 150 into the group and ends at 250, inside the group's height of 264.
    edNoteDates->SetHeight(100);

    MakeButtons(282, false);
}

// Each pair is a test that is true when the value is missing, with the caption that names it. The
// source is judged by its shown text rather than its key, and the act number by text because it is
// a text field. The receipt date and both notes may stay empty.
bool TTransferUndescribedForm::CheckRequiredFields() {
    return CheckRequired({
        {cbSource->Text().empty(), u8"Источник"},
        {edActDate->Value().IsNull(), u8"Дата акта"},
        {edActNum->Text().empty(), u8"Номер акта"},
        {edUnitsCount->Value().IsNull(), u8"Количество ед. хр."},
        {edDocsCount->Value().IsNull(), u8"Кол-во документов"},
    });
}

}  // namespace app
