#include "app/cards/CollectionFormUnit.h"

namespace app {

TCollectionForm* CollectionForm = nullptr;

TCollectionForm::TCollectionForm(rtl::TComponent* Owner)
    : TFundCardForm(Owner, {u8"Карточка коллекции", HelpCollectionCard, u8"Коллекция", u8"Описи фонда", u8"Название",
                            u8"Состав документов", true}) {
    SetName("CollectionForm");
    edName = AddText("edName", "source_name", u8"Название", 20);
    edFullName = AddText("edFullName", "source_fullname", u8"Полное название коллекции", 46);
    edFundNum = AddText("edFundNum", "fund_num", u8"№ фонда", 72, 100);
    AddOwnership(98);
    AddFormRecieve(124);
    AddRubric(150);
    edOriginNote = AddText("edOriginNote", "origin_note", u8"Образование", 176, 170);
    edOriginDate =
        AddEditor<editors::TDBDateTimeEditEh>(gbMain, "edOriginDate", "origin_date", u8"от", 366, 390, 176, 90);
    edOriginNum = AddEditor<editors::TDBEditEh>(gbMain, "edOriginNum", "origin_num", u8"№", 488, 506, 176, 64);
    Require(edName, u8"Название");
    Require(edFullName, u8"Полное название коллекции");
    Require(cbFormRecieve, u8"Форма приёма");
}

}  // namespace app
