#include "app/cards/OtherFormUnit.h"

namespace app {

TOtherForm* OtherForm = nullptr;

TOtherForm::TOtherForm(rtl::TComponent* Owner)
    : TCardForm(Owner, u8"Карточка документов", HelpOtherCard, ui::poMainFormCenter) {
    SetName("OtherForm");
    SetClientWidth(470);
    SetClientHeight(180);
    FCardSource = DBMod->srcOther.get();
    gbDocument = AddGroup("gbDocument", u8"Документ", 8, 8, 454, 130);
    const int l = 10, e = 130;
    cbKind = AddLookup(gbDocument, "cbKind", "kind_id", u8"Вид документа", l, e, 20, 310, DBMod->srcDocKind.get(), "id",
                       "dockind_name");
    edRegDate =
        AddEditor<editors::TDBDateTimeEditEh>(gbDocument, "edRegDate", "reg_date", u8"Дата регистрации", l, e, 46, 100);
    edNotes = AddEditor<editors::TDBEditEh>(gbDocument, "edNotes", "notes", u8"Примечание", l, e, 72, 310);
    cbSource = AddSourceLookup(gbDocument, u8"Источник", l, e, 98, 310);
    MakeButtons(146, true);
}

void TOtherForm::CardShow() {
    if (!DBMod->zDocKind->Active()) DBMod->zDocKind->Open();
}

}  // namespace app
