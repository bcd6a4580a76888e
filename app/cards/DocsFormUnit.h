// The card of a local normative act: an instruction, regulation or order of a source registered
// and approved (a row of zDocsApp).
#pragma once

#include "app/cards/CardForm.h"

namespace app {

inline constexpr int HelpDocsCard = 100;

class TDocsForm : public TCardForm {
    RTL_CLASS(TDocsForm, TCardForm)
public:
    explicit TDocsForm(rtl::TComponent* Owner);

    editors::TDBComboBoxEh* cbKind;
    grid::TDBLookupComboboxEh* cbSource;
    editors::TDBDateTimeEditEh *edRegDate, *edApprovalDate;
    editors::TDBEditEh *edDocNum, *edNotes;

    VUdeVizov* CardQuery() const override { return DBMod->zDocsApp.get(); }
};

// The kinds of local normative acts with their codes.
extern const TComboItem DocKinds[5];

extern TDocsForm* DocsForm;

}  // namespace app
