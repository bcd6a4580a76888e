/*
 * Builds the local-normative-act card by hand on the shared card. Its editors, bound to
 * srcDocsApp, sit in a label column and an editor column, the kind box takes its items from
 * DocKinds, and the save, close and file buttons go below.
 */
#include "app/cards/DocsFormUnit.h"
#include "data/components/Uni.h"
#include "controls/editors/DBCtrlsEh_Editors.h"

namespace app {

TDocsForm* DocsForm = nullptr;

// The text the kind box shows for each kind, with the code it writes to kind_id.
const TComboItem DocKinds[5] = {{u8"Инструкция по делопроизводству", 1},
                                {u8"Положение об архиве", 2},
                                {u8"Положение об ЭК", 3},
                                {u8"Приказ об образовании ЭК", 4},
                                {u8"Приказ об ответственных", 5}};

TDocsForm::TDocsForm(rtl::TComponent* Owner)
    : TCardForm(Owner, u8"Карточка регистрации локально-нормативных актов", HelpDocsCard, ui::poMainFormCenter) {
    SetName("DocsForm");
    SetClientWidth(470);
    SetClientHeight(200);
    // Must come before any editor is added, because AddEditor binds each editor to FCardSource.
    FCardSource = DBMod->srcDocsApp.get();
    // l is the label column and e the editor column; rows go down by 26 from 8, and the approval
    // date shares the registration date's row on the right.
    const int l = 8, e = 130;
    cbKind = AddCombo(this, "cbKind", "kind_id", u8"Вид документа", {.LabelLeft = l, .Left = e, .Top = 8, .Width = 330},
                      DocKinds);
    cbSource = AddSourceLookup(this, u8"Учреждение", {.LabelLeft = l, .Left = e, .Top = 34, .Width = 330});
    edRegDate = AddEditor<editors::TDBDateTimeEditEh>(this, "edRegDate", "reg_date", u8"Дата регистрации",
                                                      {.LabelLeft = l, .Left = e, .Top = 60, .Width = 100});
    edApprovalDate =
        AddEditor<editors::TDBDateTimeEditEh>(this, "edApprovalDate", "approval_date", u8"Дата согласования",
                                              {.LabelLeft = 250, .Left = 360, .Top = 60, .Width = 100});
    edDocNum = AddEditor<editors::TDBEditEh>(this, "edDocNum", "doc_num", u8"№ документа",
                                             {.LabelLeft = l, .Left = e, .Top = 86, .Width = 100});
    edNotes = AddEditor<editors::TDBEditEh>(this, "edNotes", "notes", u8"Примечание",
                                            {.LabelLeft = l, .Left = e, .Top = 112, .Width = 330});
    // Set at 164 in a client area 200 high. No editor is passed to Require, so the default
    // required check has nothing to look at.
    MakeButtons(164, true);
}

}  // namespace app
