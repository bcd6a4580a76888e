/*
 * Builds and runs the users dialog. Every editor, the check box and the grid go through the data
 * module's users source, so the row picked in the grid is the row the editors show and change. Add
 * goes through DBMod's NewUser, and Remove deletes from the users query after a question. Failures
 * from either are caught by ShowingErrors and do not escape. Save closes with OK only when the
 * post succeeded, and the close handler cancels a pending edit on every other way out.
 */
#include "app/settings/UsersFormUnit.h"

#include "app/data/DBModUnit.h"
#include "app/cards/CardEditors.h"
#include "app/common/FormBuild.h"
#include "controls/editors/DBCtrlsEh_Editors.h"
#include "controls/grid/DBGridEh.h"
#include "framework/ui/Dialogs.h"
#include "data/components/Uni.h"

namespace app {

// Nothing in this file sets it, so it stays null until other code creates the dialog.
TUsersForm* UsersForm = nullptr;

// Builds the users dialog over the data module's users source (DBMod must exist): the list, the
// user's name, password, position, access level and "Отключен" flag, and the buttons; only
// "Сохранить" keeps pending edits. Stays hidden until shown.
TUsersForm::TUsersForm(rtl::TComponent* Owner) : ui::TForm(Owner) {
    SetHelpContext(HelpUsers);
    SetName("UsersForm");
    SetCaption(T(u8"Пользователи"));
    SetBorderStyle(ui::TFormBorderStyle::bsDialog);
    SetPosition(ui::poMainFormCenter);
    SetClientWidth(560);
    SetClientHeight(270);

    using namespace grid;
    // The grid is read-only with row selection, so it only picks the row and all typing goes
    // through the editors on the right.
    grUsers = Make<TDBGridEh>(this, "grUsers", 8, 8, 220, 216);
    grUsers->SetFlat(true);
    grUsers->SetAutoFitColWidths(true);
    grUsers->SetReadOnly(true);
    grUsers->SetOptions({dgColLines, dgRowLines, dgTabs, dgRowSelect, dgAlwaysShowSelection, dgCancelOnExit});
    grUsers->Columns()->Add()->SetFieldName(u"user_name");
    grUsers->SetDataSource(DBMod->srcUsers.get());

    gbUser = Make<ui::TGroupBox>(this, "gbUser", 236, 8, 316, 216);
    gbUser->SetCaption(T(u8"Пользователь"));
    MakeLabel(gbUser, T(u8"ФИО пользователя"), 12, 20);
    edUserName = CardEditor<editors::TDBEditEh>(gbUser, "edUserName", DBMod->srcUsers.get(), "user_name", 12, 36, 292);
    MakeLabel(gbUser, T(u8"Пароль"), 12, 64);
    edPassword = CardEditor<editors::TDBEditEh>(gbUser, "edPassword", DBMod->srcUsers.get(), "password", 12, 80, 140);
    edPassword->SetPasswordChar('*');
    MakeLabel(gbUser, T(u8"Должность"), 164, 64);
    edPosition = CardEditor<editors::TDBEditEh>(gbUser, "edPosition", DBMod->srcUsers.get(), "position", 164, 80, 140);
    MakeLabel(gbUser, T(u8"Уровень доступа"), 12, 108);
    // Each caption is paired with the access value it stands for, in the order the combo lists
    // them.
    const TComboItem levels[] = {
        {u8"куратор", alCurator}, {u8"начальник отдела", alDepartmentHead}, {u8"администратор", alAdministrator}};
    cbAccess = CardCombo(gbUser, "cbAccess", DBMod->srcUsers.get(), "access", 12, 124, 180, levels);
    chbActive = Make<editors::TDBCheckBoxEh>(this, gbUser, "chbActive", 12, 160, 120, 17);
    chbActive->SetCaption(T(u8"Отключен"));
    chbActive->SetDataSource(DBMod->srcUsers.get());
    chbActive->SetDataField("active");
    // Ticked is a disabled user: active 0.
    chbActive->SetValueChecked("0");
    chbActive->SetValueUnchecked("1");

    btnAdd = Make<ui::TButton>(this, "btnAdd", 8, 236, 90, 25);
    btnAdd->SetCaption(T(u8"Добавить"));
    btnAdd->OnClick = [this](rtl::TObject* Sender) { btnAddClick(Sender); };
    btnRemove = Make<ui::TButton>(this, "btnRemove", 104, 236, 90, 25);
    btnRemove->SetCaption(T(u8"Удалить"));
    btnRemove->OnClick = [this](rtl::TObject* Sender) { btnRemoveClick(Sender); };
    // No modal result of its own: the dialog closes with OK only once the row is posted.
    btnOk = Make<ui::TButton>(this, "btnOk", 366, 236, 90, 25);
    btnOk->SetCaption(T(u8"Сохранить"));
    btnOk->OnClick = [this](rtl::TObject* Sender) { btnOkClick(Sender); };
    btnClose = Make<ui::TButton>(this, "btnClose", 462, 236, 90, 25);
    btnClose->SetCaption(T(u8"Закрыть"));
    btnClose->SetCancel(true);
    btnClose->SetModalResult(ui::mrCancel);
    OnClose = [this](rtl::TObject* Sender, ui::TCloseAction& Action) { FormClose(Sender, Action); };
}

void TUsersForm::btnAddClick(rtl::TObject*) {
    // ShowingErrors yields false when the call failed, and then the focus is not moved to the name
    // of a row that was never added.
    if (!ShowingErrors([] { DBMod->NewUser(); })) return;
    if (edUserName->CanFocus()) edUserName->SetFocus();
}

void TUsersForm::btnRemoveClick(rtl::TObject*) {
    VUdeVizov* q = DBMod->zUsers.get();
    // On a closed or empty query there is no current user, so the question is not asked.
    if (!q->Active() || q->IsEmpty()) return;
    if (ui::MessageBox(T(u8"Вы действительно хотите удалить пользователя?"), T(u8"Удаление пользователя"),
                       ui::MB_YESNO | ui::MB_ICONWARNING) != ui::IDYES)
        return;
    // A failed delete is shown, and the row stays in the list.
    ShowingErrors([q] { q->Delete(); });
}

void TUsersForm::btnOkClick(rtl::TObject*) {
    // The modal result is set only after the post has gone through; otherwise the dialog stays
    // open with the row still being edited.
    if (ShowingErrors([] { DBMod->PostIfEditing(DBMod->zUsers.get()); })) SetModalResult(ui::mrOk);
}

void TUsersForm::FormClose(rtl::TObject*, ui::TCloseAction&) {
    // After a successful Save there is nothing left to cancel. "Закрыть", Esc and the close box
    // leave another modal result and go on to the cancel.
    if (ModalResult() == ui::mrOk) return;
    // What the administrator left unsaved is dropped, not posted by the next operation on the list.
    VUdeVizov* q = DBMod->zUsers.get();
    if (IsEditing(q)) q->Cancel();
}

}  // namespace app
