// The nomenclature card: a source's nomenclature of files, sent to the expert commission and
// agreed or sent back for rework (a row of zNomenclature).
#pragma once

#include <array>

#include "app/cards/CardForm.h"

namespace app {

inline constexpr int HelpNomenclatureCard = 106;

class TNomenclatureForm : public TCardForm {
    RTL_CLASS(TNomenclatureForm, TCardForm)
public:
    explicit TNomenclatureForm(rtl::TComponent* Owner);

    grid::TDBLookupComboboxEh* cbCurator;
    ui::TGroupBox* gbNomenclature;
    editors::TDBDateTimeEditEh* edRegDate;
    grid::TDBLookupComboboxEh* cbSource;
    editors::TDBNumberEditEh *edUnitsTotal, *edPermanentCount, *edTransferCount;
    editors::TDBDateTimeEditEh* edSentDate;
    editors::TDBComboBoxEh* cbPlan;
    grid::TDBLookupComboboxEh* cbEPMK;
    editors::TDBComboBoxEh* cbResult;
    editors::TDBEditEh* edEpmkNum;
    editors::TDBDateTimeEditEh *edEpmkDate, *edReworkDate, *edReturnDate;

    VUdeVizov* CardQuery() const override { return DBMod->zNomenclature.get(); }
};

// The plan of a nomenclature: the events' list, its first line "outside the commission's plan".
extern const std::array<TComboItem, 17> NomenclaturePlans;
extern const TComboItem NomenclatureResults[2];

extern TNomenclatureForm* NomenclatureForm;

}  // namespace app
