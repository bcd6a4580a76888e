/*
 * Builds the login dialog and runs one sign-in attempt per OK. Each showing refills the names from
 * the data module, presets the last user and empties the password. OK, or Enter in the password,
 * asks DBMod to check the name and password together. A match closes with OK and stores the name.
 * A mismatch tells the user, clears the password and keeps the dialog open. "Выход" closes with
 * Cancel without checking anything.
 */
#include "app/shell/AuthFormUnit.h"

#include "app/data/DBModUnit.h"
#include "app/common/FormBuild.h"
#include "app/shell/FormServices.h"

namespace app {

TAuthForm* AuthForm = nullptr;

TAuthForm::TAuthForm(rtl::TComponent* Owner) : ui::TForm(Owner) {
    SetName("AuthForm");
    SetCaption(T(u8"Вход в программу"));
    SetBorderStyle(ui::TFormBorderStyle::bsDialog);
    SetPosition(ui::poScreenCenter);
    SetHelpContext(HelpLogin);
    // A margin like the one at the left round the controls, and no more.
    SetClientWidth(296);
    SetClientHeight(125);
    lblUsername = Make<ui::TLabel>(this, "lblUsername", 16, 20, 90, 13);
    lblUsername->SetCaption(T(u8"Пользователь"));
    cbUsername = Make<ui::TComboBox>(this, "cbUsername", 110, 16, 170, 21);
    lblPassword = Make<ui::TLabel>(this, "lblPassword", 16, 52, 90, 13);
    lblPassword->SetCaption(T(u8"Пароль"));
    edPassword = Make<ui::TEdit>(this, "edPassword", 110, 48, 170, 21);
    edPassword->SetPasswordChar('*');
    edPassword->OnKeyPress = [this](rtl::TObject* Sender, char& Key) { edPasswordKeyPress(Sender, Key); };
    btnOk = Make<ui::TButton>(this, "btnOk", 124, 88, 75, 25);
    btnOk->SetCaption("OK");
    btnOk->OnClick = [this](rtl::TObject* Sender) { btnOkClick(Sender); };
    btnCancel = Make<ui::TButton>(this, "btnCancel", 205, 88, 75, 25);
    btnCancel->SetCaption(T(u8"Выход"));
    btnCancel->SetCancel(true);
    btnCancel->SetModalResult(ui::mrCancel);
    OnShow = [this](rtl::TObject* Sender) { FormShow(Sender); };
}

void TAuthForm::FormShow(rtl::TObject*) {
    const AnsiString last = DBMod->LastUser();
    std::vector<AnsiString> names;
    std::vector<int32_t> ids;
    // The ids come back with the names, but only the names are put in the list.
    DBMod->LoadNameList(0, AnsiString(), names, ids);
    cbUsername->Items()->Clear();
    for (const AnsiString& n : names) cbUsername->Items()->Add(n);
    // The name is set as the box's text, not picked from the list, so a remembered name still
    // appears even if the list does not hold it.
    cbUsername->SetText(last);
    edPassword->Clear();
    // Focus starts in the password because the name is usually preset.
    SetActiveControl(edPassword);
}

void TAuthForm::btnOkClick(rtl::TObject*) {
    const AnsiString name = cbUsername->Text();
    if (DBMod->CheckLogin(name, edPassword->Text())) {
        // The user is in before the name is remembered: a settings file that cannot take it is
        // told, and keeps nobody out.
        SetModalResult(ui::mrOk);
        DBMod->RememberUser(name);
        return;
    }
    DBMod->Services().MessageBox(T(u8"Пароль не верен, попробуйте еще раз"), T(u8"Авторизация"), TMsgIcon::Information);
    edPassword->Clear();
    if (edPassword->CanFocus()) edPassword->SetFocus();
}

void TAuthForm::edPasswordKeyPress(rtl::TObject* Sender, char& Key) {
    if (Key != '\r') return;
    // Zeroing the key keeps the edit from handling the Enter itself once OK has been run for it.
    Key = 0;
    btnOkClick(Sender);
}

}  // namespace app
