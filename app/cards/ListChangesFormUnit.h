// The card of a change to list No. 1: the expert commission's decision to include a source in the
// list of organisations or to exclude it (a row of zChanges). Saving it moves the source.
#pragma once

#include "app/cards/CardForm.h"

namespace app {

inline constexpr int HelpListChangesCard = 102;

class TListChangesForm : public TCardForm {
    RTL_CLASS(TListChangesForm, TCardForm)
public:
    explicit TListChangesForm(rtl::TComponent* Owner);

    ui::TGroupBox* gbDecision;
    editors::TDBDateTimeEditEh* edEpmkDate;
    editors::TDBNumberEditEh* edEmpkNum;
    editors::TDBComboBoxEh* cbDecision;
    grid::TDBLookupComboboxEh* cbSource;
    editors::TDBEditEh *edReason, *edNotes, *edFundNum;
    editors::TDBDateTimeEditEh* edDocumentDate;
    editors::TDBEditEh *edDocumentNum, *edDocumentNote;

    VUdeVizov* CardQuery() const override { return DBMod->zChanges.get(); }
};

// The commission's decisions with their codes.
inline constexpr int DecisionInclude = 1, DecisionExclude = 2;
extern const TComboItem Decisions[2];

// A new change of the source with the decision, in the card; true when it was saved (the source
// has then moved).
bool ChangeSourceInList(int32_t Decision, int32_t SourceId);

extern TListChangesForm* ListChangesForm;

}  // namespace app
