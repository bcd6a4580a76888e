/*
 * Builds the card of a zOther row: one group with the document-kind lookup over srcDocKind, the
 * registration date, a note and the source, and the card's buttons beneath; each showing opens
 * zDocKind for the kind lookup's list.
 */
#include "app/cards/OtherFormUnit.h"
#include "data/components/Uni.h"
#include "controls/editors/DBCtrlsEh_Editors.h"

namespace app {

TOtherForm* OtherForm = nullptr;

TOtherForm::TOtherForm(rtl::TComponent* Owner)
    : TCardForm(Owner, u8"Карточка документов", HelpOtherCard, ui::poMainFormCenter) {
    SetName("OtherForm");
    SetClientWidth(470);
    SetClientHeight(180);
    FCardSource = DBMod->srcOther.get();
    gbDocument = AddGroup("gbDocument", u8"Документ", 8, 8, 454, 130);
    // Labels sit at x 10 and editors at x 130; rows step down 26 pixels, from top 20 to 98.
    const int l = 10, e = 130;
    cbKind =
        AddLookup(gbDocument, "cbKind", "kind_id", u8"Вид документа",
                  {.LabelLeft = l, .Left = e, .Top = 20, .Width = 310}, DBMod->srcDocKind.get(), "id", "dockind_name");
    edRegDate = AddEditor<editors::TDBDateTimeEditEh>(gbDocument, "edRegDate", "reg_date", u8"Дата регистрации",
                                                      {.LabelLeft = l, .Left = e, .Top = 46, .Width = 100});
    edNotes = AddEditor<editors::TDBEditEh>(gbDocument, "edNotes", "notes", u8"Примечание",
                                            {.LabelLeft = l, .Left = e, .Top = 72, .Width = 310});
    cbSource = AddSourceLookup(gbDocument, u8"Источник", {.LabelLeft = l, .Left = e, .Top = 98, .Width = 310});
    // At 146, the buttons clear the group's bottom edge, 8 + 130 = 138.
    MakeButtons(146, true);
}

void TOtherForm::CardShow() { DBMod->OpenWaiting(DBMod->zDocKind.get()); }

}  // namespace app
