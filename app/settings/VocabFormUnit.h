// The vocabularies dialog: the kinds of other documents and the expert commissions. A row is posted
// as the focus leaves its name's editor and by "Сохранить"; every other way out cancels the edits.
#pragma once

#include "app/data/DBModUnit.h"
#include "controls/grid/DBGridEh_Options.h"
#include "framework/ui/ComCtrls.h"
#include "framework/ui/Forms.h"
#include "framework/ui/StdCtrls.h"

namespace editors {
class TDBEditEh;
}

namespace app {

// The vocabularies dialog's help topic.
inline constexpr int HelpVocab = 119;

class TVocabForm : public ui::TForm {
    RTL_CLASS(TVocabForm, ui::TForm)
public:
    explicit TVocabForm(rtl::TComponent* Owner);

    ui::TPageControl* PageControl1;
    ui::TTabSheet *tshDocKinds, *tshEPMK;
    grid::TDBGridEh *grDocKinds, *grEPMK;
    editors::TDBEditEh *edDocKind, *edComissionName;
    ui::TButton *btnAdd, *btnRemove, *btnOk, *btnClose;

    // The kinds of documents are read afresh; the commissions are open since start-up.
    void FormShow(rtl::TObject* Sender);
    // A new row on the page shown, its editor focused.
    void btnAddClick(rtl::TObject* Sender);
    // The page's current row deleted once the user confirms.
    void btnRemoveClick(rtl::TObject* Sender);
    void edDocKindExit(rtl::TObject* Sender);
    void edComissionNameExit(rtl::TObject* Sender);
    // Posts both vocabularies and closes with OK; a failed post keeps the dialog open.
    void btnOkClick(rtl::TObject* Sender);

    // The query of the page shown.
    VUdeVizov* PageQuery() const;

private:
    void PostOnExit(VUdeVizov* Query);
    void FormClose(rtl::TObject* Sender, ui::TCloseAction& Action);
};

extern TVocabForm* VocabForm;

}  // namespace app
