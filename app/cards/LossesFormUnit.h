// The loss card: documents of a source lost, as the expert commission recorded it (a row of
// zLosses).
#pragma once

#include "app/cards/CardForm.h"

namespace app {

inline constexpr int HelpLossesCard = 105;

class TLossesForm : public TCardForm {
    RTL_CLASS(TLossesForm, TCardForm)
public:
    explicit TLossesForm(rtl::TComponent* Owner);

    editors::TDBDateTimeEditEh* edRegDate;
    grid::TDBLookupComboboxEh* cbSource;
    editors::TDBDateTimeEditEh* edEpmkDate;
    editors::TDBNumberEditEh *edEpmkNum, *edUnitsCount;
    editors::TDBEditEh* edNotes;

    VUdeVizov* CardQuery() const override { return DBMod->zLosses.get(); }
};

extern TLossesForm* LossesForm;

}  // namespace app
