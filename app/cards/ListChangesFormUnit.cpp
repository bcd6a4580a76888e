/*
 * Builds the card for a change to list No. 1 over the data module's changes source, and lets a
 * caller start a new change for a given source and decision. ChangeSourceInList makes the row
 * first and only then shows the card, so the card is shown after the row exists.
 */
#include "app/cards/ListChangesFormUnit.h"
#include "data/components/Uni.h"
#include "controls/editors/DBCtrlsEh_Editors.h"

namespace app {

// The one card instance, null until it is created; ChangeSourceInList dereferences it without a
// check, so it must exist before that call.
TListChangesForm* ListChangesForm = nullptr;

// The decision combo's items: the text shown and the code stored in the decision field,
// DecisionInclude (1) or DecisionExclude (2).
const TComboItem Decisions[2] = {{u8"Включить в список", DecisionInclude}, {u8"Исключить из списка", DecisionExclude}};

TListChangesForm::TListChangesForm(rtl::TComponent* Owner)
    : TCardForm(Owner, u8"Карточка регистрации изменений в списке № 1", HelpListChangesCard, ui::poMainFormCenter) {
    SetName("ListChangesForm");
    SetClientWidth(520);
    SetClientHeight(270);
    FCardSource = DBMod->srcChanges.get();
    gbDecision = AddGroup("gbDecision", u8"Решение ЭПМК о включении/исключении из списка № 1", 8, 8, 504, 80);
    // l and e are the label and editor columns inside the decision group, which itself starts at
    // 8.
    const int l = 10, e = 130;
    edEpmkDate = AddEditor<editors::TDBDateTimeEditEh>(gbDecision, "edEpmkDate", "epmk_date", u8"Дата ЭПМК",
                                                       {.LabelLeft = l, .Left = e, .Top = 20, .Width = 100});
    edEmpkNum = AddEditor<editors::TDBNumberEditEh>(gbDecision, "edEmpkNum", "empk_num", u8"№ протокола",
                                                    {.LabelLeft = 260, .Left = 370, .Top = 20, .Width = 100});
    cbDecision = AddCombo(gbDecision, "cbDecision", "decision", u8"Решение ЭПМК",
                          {.LabelLeft = l, .Left = e, .Top = 46, .Width = 200}, Decisions);
    // The rows below the group line up with those inside it: 8 + 10 = 18 and 8 + 130 = 138. The
    // first row at 96 clears the group's bottom at 8 + 80 = 88, and each further row is 26 lower,
    // down to 96 + 104 = 200.
    const int top = 96, l1 = 18, e1 = 138;
    cbSource = AddSourceLookup(this, u8"Источник", {.LabelLeft = l1, .Left = e1, .Top = top, .Width = 366});
    edReason = AddEditor<editors::TDBEditEh>(this, "edReason", "reason", u8"Основание ",
                                             {.LabelLeft = l1, .Left = e1, .Top = top + 26, .Width = 366});
    edNotes = AddEditor<editors::TDBEditEh>(this, "edNotes", "notes", u8"Примечание",
                                            {.LabelLeft = l1, .Left = e1, .Top = top + 52, .Width = 366});
    edFundNum = AddEditor<editors::TDBEditEh>(this, "edFundNum", "fund_num", u8"№ фонда",
                                              {.LabelLeft = l1, .Left = e1, .Top = top + 78, .Width = 100});
    edDocumentDate =
        AddEditor<editors::TDBDateTimeEditEh>(this, "edDocumentDate", "document_date", u8"Дата документа",
                                              {.LabelLeft = l1, .Left = e1, .Top = top + 104, .Width = 100});
    // The document's number and note share the date's row: number label at 250, its editor at 266,
    // then the note at 354 with no label of its own.
    edDocumentNum = AddEditor<editors::TDBEditEh>(this, "edDocumentNum", "document_num", u8"№",
                                                  {.LabelLeft = 250, .Left = 266, .Top = top + 104, .Width = 80});
    edDocumentNote = AddEditor<editors::TDBEditEh>(this, "edDocumentNote", "document_note", nullptr,
                                                   {.Left = 354, .Top = top + 104, .Width = 150});
    // The buttons sit at 236, below the document row at 200 and within the client height of 270.
    MakeButtons(236, false);
}

// Appends the change row through the data module with the decision and source, then shows the
// card; the result is Edit's.
bool ChangeSourceInList(int32_t Decision, int32_t SourceId) {
    DBMod->NewChange(Decision, SourceId);
    return ListChangesForm->Edit();
}

}  // namespace app
