// The event card: a consultation, inspection, seminar or letter held with a source by its curator
// (a row of zEvents).
#pragma once

#include "app/cards/CardForm.h"

namespace app {

inline constexpr int HelpEventCard = 104;

class TEventForm : public TCardForm {
    RTL_CLASS(TEventForm, TCardForm)
public:
    explicit TEventForm(rtl::TComponent* Owner);

    grid::TDBLookupComboboxEh* cbCurator;
    ui::TGroupBox* gbEvent;
    editors::TDBComboBoxEh* cbKind;
    editors::TDBDateTimeEditEh* edDateHeld;
    grid::TDBLookupComboboxEh* cbSource;
    editors::TDBEditEh *edDescription, *edSubject;
    editors::TDBComboBoxEh* cbPlan;

    VUdeVizov* CardQuery() const override { return DBMod->zEvents.get(); }
};

// The kinds of events and the plan's quarters and months, with their codes.
extern const TComboItem EventKinds[9];
extern const TComboItem EventPlans[17];

extern TEventForm* EventForm;

}  // namespace app
