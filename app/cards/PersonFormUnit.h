// The personal-fund card: a source of kind 3 (a person's or a family's fund), with its holder,
// the contract of transfer, its fund inventories, inventories and transfers, and a page of notes.
#pragma once

#include "app/cards/FundCardForm.h"

namespace app {

inline constexpr int HelpPersonCard = 110;

class TPersonForm : public TFundCardForm {
    RTL_CLASS(TPersonForm, TFundCardForm)
public:
    explicit TPersonForm(rtl::TComponent* Owner);

    editors::TDBEditEh* edAddress;
    editors::TDBComboBoxEh* cbFundStatus;
    // The contract of transfer of the documents: its number and date.
    editors::TDBEditEh* edCode;
    editors::TDBDateTimeEditEh* edContractDate;
    ui::TTabSheet* tshExtra;
    editors::TDBEditEh* edStorage;
    ui::TGroupBox* gbNote;
    editors::TDBEditEh* edNote;

protected:
    int32_t OpisKind() const override { return 11; }
    bool CheckOnSave() const override { return true; }
};

extern TPersonForm* PersonForm;

}  // namespace app
