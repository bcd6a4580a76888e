#include "app/cards/TransferUndescribedFormUnit.h"

#include "app/common/FormBuild.h"

namespace app {

TTransferUndescribedForm* TransferUndescribedForm = nullptr;

TTransferUndescribedForm::TTransferUndescribedForm(rtl::TComponent* Owner)
    : TCardForm(Owner, u8"Карточка передачи неописанных документов", HelpTransferUndescribedCard) {
    SetName("TransferUndescribedForm");
    SetClientWidth(520);
    SetClientHeight(316);
    FCardSource = DBMod->srcTransfer.get();

    gbMain = AddGroup("gbMain", u8"Основные сведения", 8, 8, 504, 264);
    const int l = 10, e = 130;
    cbSource = AddSourceLookup(gbMain, u8"Источник", l, e, 20, 360);
    edReceiptDate = AddEditor<editors::TDBDateTimeEditEh>(gbMain, "edReceiptDate", "receipt_date", u8"Дата передачи", l,
                                                          e, 46, 100);
    edActDate = AddEditor<editors::TDBDateTimeEditEh>(gbMain, "edActDate", "act_date", u8"Дата акта", l, e, 72, 100);
    edActNum = AddEditor<editors::TDBEditEh>(gbMain, "edActNum", "act_num", u8"Номер акта", 260, 370, 72, 120);
    edUnitsCount = AddEditor<editors::TDBNumberEditEh>(gbMain, "edUnitsCount", "units_count", u8"Количество ед. хр.", l,
                                                       e, 98, 80);
    edDocsCount =
        AddEditor<editors::TDBNumberEditEh>(gbMain, "edDocsCount", "docs_count", u8"документов", 260, 370, 98, 80);
    edNote = AddEditor<editors::TDBEditEh>(gbMain, "edNote", "note", u8"Примечание", l, e, 124, 360);
    edNoteDates =
        AddEditor<editors::TDBEditEh>(gbMain, "edNoteDates", "note_dates", u8"Состав документов", l, e, 150, 360);
    // Several lines.
    edNoteDates->SetAutoSize(false);
    edNoteDates->SetWordWrap(true);
    edNoteDates->SetWantReturns(true);
    edNoteDates->SetHeight(100);

    MakeButtons(282, false);
}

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
