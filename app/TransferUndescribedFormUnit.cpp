/*
 * Builds in code the card captioned "Карточка передачи неописанных документов". It is one group of
 * editors bound to DBMod's srcTransfer, with save and close buttons but no file buttons. The
 * editors come from the CardEditors.h helpers, and the source lookup stores the chosen source's
 * id. A save needs the source, the act date and number, and both counts.
 */
#include "app/TransferUndescribedFormUnit.h"

#include "app/CardEditors.h"

namespace app {

// The global that the Program unit table fills with this form and clears.
TTransferUndescribedForm* TransferUndescribedForm = nullptr;

TTransferUndescribedForm::TTransferUndescribedForm(rtl::TComponent* Owner)
    : TCardForm(Owner, u8"Карточка передачи неописанных документов", HelpTransferUndescribedCard) {
    SetName("TransferUndescribedForm");
    SetClientWidth(520);
    SetClientHeight(316);
    // Every editor on this card shares this source.
    db::TDataSource* src = DBMod->srcTransfer.get();

    gbMain = Make<ui::TGroupBox>(this, "gbMain", 8, 8, 504, 264);
    gbMain->SetCaption(T(u8"Основные сведения"));
    const int l = 10, e = 130;
    CardLabel(gbMain, u8"Источник", l, 20);
    cbSource = CardSourceLookup(gbMain, src, e, 20, 360);
    CardLabel(gbMain, u8"Дата передачи", l, 46);
    edReceiptDate = CardEditor<editors::TDBDateTimeEditEh>(gbMain, "edReceiptDate", src, "receipt_date", e, 46, 100);
    CardLabel(gbMain, u8"Дата акта", l, 72);
    edActDate = CardEditor<editors::TDBDateTimeEditEh>(gbMain, "edActDate", src, "act_date", e, 72, 100);
    CardLabel(gbMain, u8"Номер акта", 260, 72);
    edActNum = CardEditor<editors::TDBEditEh>(gbMain, "edActNum", src, "act_num", 370, 72, 120);
    CardLabel(gbMain, u8"Количество ед. хр.", l, 98);
    edUnitsCount = CardEditor<editors::TDBNumberEditEh>(gbMain, "edUnitsCount", src, "units_count", e, 98, 80);
    CardLabel(gbMain, u8"документов", 260, 98);
    edDocsCount = CardEditor<editors::TDBNumberEditEh>(gbMain, "edDocsCount", src, "docs_count", 370, 98, 80);
    CardLabel(gbMain, u8"Примечание", l, 124);
    edNote = CardEditor<editors::TDBEditEh>(gbMain, "edNote", src, "note", e, 124, 360);
    CardLabel(gbMain, u8"Состав документов", l, 150);
    edNoteDates = CardEditor<editors::TDBEditEh>(gbMain, "edNoteDates", src, "note_dates", e, 150, 360);
    // Several lines.
    edNoteDates->SetAutoSize(false);
    edNoteDates->SetWordWrap(true);
    edNoteDates->SetWantReturns(true);
    // From Top 150, a height of 100 reaches 250, which is inside gbMain's height of 264.
    edNoteDates->SetHeight(100);

    // The buttons sit at 282, below gbMain, which ends at 272. false makes no file buttons, so
    // btnFile stays null and FormShow skips them.
    MakeButtons(282, false);
}

bool TTransferUndescribedForm::CheckRequiredFields() {
    // Dates and counts are tested by value and texts by emptiness. The receipt date, the note and
    // the composition field are not required.
    return CheckRequired({
        {cbSource->Text().empty(), u8"Источник"},
        {edActDate->Value().IsNull(), u8"Дата акта"},
        {edActNum->Text().empty(), u8"Номер акта"},
        {edUnitsCount->Value().IsNull(), u8"Количество ед. хр."},
        {edDocsCount->Value().IsNull(), u8"Кол-во документов"},
    });
}

}  // namespace app
