// The card of a transfer of undescribed documents (a row of zTransfer with is_described 0).
#pragma once

#include "app/cards/CardForm.h"

namespace app {

inline constexpr int HelpTransferUndescribedCard = 117;

class TTransferUndescribedForm : public TCardForm {
    RTL_CLASS(TTransferUndescribedForm, TCardForm)
public:
    explicit TTransferUndescribedForm(rtl::TComponent* Owner);

    ui::TGroupBox* gbMain;
    grid::TDBLookupComboboxEh* cbSource;
    editors::TDBDateTimeEditEh *edReceiptDate, *edActDate;
    editors::TDBEditEh* edActNum;
    editors::TDBNumberEditEh *edUnitsCount, *edDocsCount;
    editors::TDBEditEh *edNote, *edNoteDates;

    VUdeVizov* CardQuery() const override { return DBMod->zTransfer.get(); }
    bool CheckRequiredFields() override;
};

extern TTransferUndescribedForm* TransferUndescribedForm;

}  // namespace app
