// The card of other documents: work with a source of a kind from the vocabulary (a row of zOther).
#pragma once

#include "app/cards/CardForm.h"

namespace app {

inline constexpr int HelpOtherCard = 109;

class TOtherForm : public TCardForm {
    RTL_CLASS(TOtherForm, TCardForm)
public:
    explicit TOtherForm(rtl::TComponent* Owner);

    ui::TGroupBox* gbDocument;
    grid::TDBLookupComboboxEh* cbKind;
    editors::TDBDateTimeEditEh* edRegDate;
    editors::TDBEditEh* edNotes;
    grid::TDBLookupComboboxEh* cbSource;

    VUdeVizov* CardQuery() const override { return DBMod->zOther.get(); }

protected:
    // The kinds' vocabulary is open while the card shows.
    void CardShow() override;
};

extern TOtherForm* OtherForm;

}  // namespace app
