/*
 * Builds the collection card on the shared fund card. The base receives the collection's texts and
 * builds the pages and buttons, and this constructor fills the main group with the collection's
 * editors and names its three required fields.
 */
#include "app/cards/CollectionFormUnit.h"
#include "controls/editors/DBCtrlsEh_Editors.h"

namespace app {

TCollectionForm* CollectionForm = nullptr;

TCollectionForm::TCollectionForm(rtl::TComponent* Owner)
    : TFundCardForm(Owner, {u8"Карточка коллекции", HelpCollectionCard, u8"Коллекция", u8"Описи фонда", u8"Название",
                            u8"Состав документов", true}) {
    SetName("CollectionForm");
    edName = AddText("edName", "source_name", u8"Название", 20);
    edFullName = AddText("edFullName", "source_fullname", u8"Полное название коллекции", 46);
    // A long name, on several lines as on the personal-fund card.
    MakeMultiLine(edFullName, 60);
    // The full name at 46 is 60 high and ends at 106, so the fund number goes at 112; from there
    // the rows step down by 26.
    edFundNum = AddText("edFundNum", "fund_num", u8"№ фонда", 112, 100);
    AddOwnership(138);
    AddFormRecieve(164);
    AddRubric(190);
    edOriginNote = AddText("edOriginNote", "origin_note", u8"Образование", 216, 170);
    edOriginDate = AddEditor<editors::TDBDateTimeEditEh>(gbMain, "edOriginDate", "origin_date", u8"от",
                                                         {.LabelLeft = 366, .Left = 390, .Top = 216, .Width = 90});
    edOriginNum = AddEditor<editors::TDBEditEh>(gbMain, "edOriginNum", "origin_num", u8"№",
                                                {.LabelLeft = 488, .Left = 506, .Top = 216, .Width = 64});
    // Required values are named in this order in the missing-fields message; cbFormRecieve exists
    // only after the AddFormRecieve call above.
    Require(edName, u8"Название");
    Require(edFullName, u8"Полное название коллекции");
    Require(cbFormRecieve, u8"Форма приёма");
}

}  // namespace app
