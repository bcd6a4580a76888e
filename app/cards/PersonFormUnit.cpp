/*
 * Lays out the personal-fund card on its fund-card base: the main group's fields from the holder's
 * name down to the transfer contract, an extra page with the storage and a multi-line note, and
 * the three fields a save requires.
 */
#include "app/cards/PersonFormUnit.h"
#include "controls/editors/DBCtrlsEh_Editors.h"

namespace app {

TPersonForm* PersonForm = nullptr;

namespace {

// The fund status combo stores 1 for a personal fund and 2 for a family one.
const TComboItem FundStatuses[] = {{u8"личный", 1}, {u8"семейный", 2}};

}  // namespace

TPersonForm::TPersonForm(rtl::TComponent* Owner)
    : TFundCardForm(Owner, {u8"Карточка личных фондов", HelpPersonCard, u8"Фонд личного происхождения",
                            u8"Описи в фонде", u8"Название описи", u8"Состав док-ов", false}) {
    SetName("PersonForm");
    edName = AddText("edName", "source_name", u8"ФИО держателя", 20);
    edFullName = AddText("edFullName", "source_fullname", u8"Название л/ф", 46);
    // The full name grows to 60 pixels high, so the next row starts at 112: 46 + 60 + 6.
    MakeMultiLine(edFullName, 60);
    edFundNum = AddText("edFundNum", "fund_num", u8"№ фонда", 112, 100);
    AddOwnership(138);
    AddFormRecieve(164);
    AddRubric(190);
    edOriginNote = AddText("edOriginNote", "origin_note", u8"Образование л/ф", 216, 170);
    // The number and date of origin share row 216 with the narrowed origin note.
    edOriginNum = AddEditor<editors::TDBEditEh>(gbMain, "edOriginNum", "origin_num", u8"№",
                                                {.LabelLeft = 366, .Left = 384, .Top = 216, .Width = 64});
    edOriginDate = AddEditor<editors::TDBDateTimeEditEh>(gbMain, "edOriginDate", "origin_date", u8"от",
                                                         {.LabelLeft = 456, .Left = 480, .Top = 216, .Width = 90});
    edAddress = AddText("edAddress", "address", u8"Адрес держателя", 242);
    cbFundStatus = AddCombo(gbMain, "cbFundStatus", "fund_status_id", u8"Статус фонда",
                            {.LabelLeft = LabelLeft, .Left = EditLeft, .Top = 268, .Width = 150}, FundStatuses);
    CardLabel(gbMain, u8"Договор о передаче документов", LabelLeft, 294);
    // The contract number starts 18 pixels right of EditLeft, after its "№" label.
    edCode = AddEditor<editors::TDBEditEh>(gbMain, "edCode", "code", u8"№",
                                           {.LabelLeft = EditLeft, .Left = EditLeft + 18, .Top = 294, .Width = 120});
    // Its own column: the storage of page 3 is another value.
    edContractDate = AddEditor<editors::TDBDateTimeEditEh>(gbMain, "edContractDate", "contract_date", u8"от",
                                                           {.LabelLeft = 340, .Left = 364, .Top = 294, .Width = 90});

    tshExtra = CardPage(PageControl1, "tshExtra", u8"Дополнительно");
    // On the page itself, whose face the theme draws: the label lets it show through.
    CardLabel(tshExtra, u8"Хранилище", 10, 10);
    // No caption: the label placed at the same top 10 serves it.
    edStorage = AddEditor<editors::TDBEditEh>(tshExtra, "edStorage", "storage", nullptr,
                                              {.Left = 100, .Top = 10, .Width = 300});
    gbNote = AddGroup("gbNote", u8"Примечание", 6, 40, 584, 318);
    // Moved onto the extra page, under the storage row.
    gbNote->SetParent(tshExtra);
    edNote = AddEditor<editors::TDBEditEh>(gbNote, "edNote", "note", nullptr, {.Left = 10, .Top = 20, .Width = 564});
    // Height 286 fits the group: 20 + 286 = 306, under its height of 318.
    MakeMultiLine(edNote, 286);

    // Only these three fields are required; each text repeats the field's caption.
    Require(edName, u8"ФИО держателя");
    Require(edFullName, u8"Название л/ф");
    Require(cbFormRecieve, u8"Форма приёма");
}

}  // namespace app
