#include "app/settings/UsersFormUnit.h"

#include "app/data/DBModUnit.h"
#include "app/common/FormBuild.h"
#include "controls/editors/DBCtrlsEh_Editors.h"
#include "controls/grid/DBGridEh.h"
#include "framework/ui/Dialogs.h"

namespace app {

TUsersForm* UsersForm = nullptr;

namespace {

ui::TLabel* Label(ui::TWinControl* Parent, const char8_t* Text, int Left, int Top) {
    auto* l = rtl::Create<ui::TLabel>(Parent->Owner());
    l->SetCaption(T(Text));
    l->SetLeft(Left);
    l->SetTop(Top);
    l->SetParent(Parent);
    return l;
}

template <class TEditor>
TEditor* Bound(ui::TWinControl* Parent, const char* Name, const char* Field, int Left, int Top, int Width) {
    auto* e = rtl::Create<TEditor>(Parent->Owner());
    e->SetName(Name);
    e->SetBounds(Left, Top, Width, 21);
    e->SetParent(Parent);
    e->SetDataSource(DBMod->srcUsers.get());
    e->SetDataField(Field);
    return e;
}

}  // namespace

// Builds the users dialog over the data module's users source (DBMod must exist): the list, the
// user's name, password, position, access level and "Отключен" flag, and the buttons; only
// "Сохранить" keeps pending edits. Stays hidden until shown.
TUsersForm::TUsersForm(rtl::TComponent* Owner) : ui::TForm(Owner) {
    SetName("UsersForm");
    SetCaption(T(u8"Пользователи"));
    SetBorderStyle(ui::TFormBorderStyle::bsDialog);
    SetPosition(ui::poMainFormCenter);
    SetClientWidth(560);
    SetClientHeight(270);

    using namespace grid;
    grUsers = Make<TDBGridEh>(this, "grUsers", 8, 8, 220, 216);
    grUsers->SetFlat(true);
    grUsers->SetAutoFitColWidths(true);
    grUsers->SetReadOnly(true);
    grUsers->SetOptions({dgColLines, dgRowLines, dgTabs, dgRowSelect, dgAlwaysShowSelection, dgCancelOnExit});
    grUsers->Columns()->Add()->SetFieldName(u"user_name");
    grUsers->SetDataSource(DBMod->srcUsers.get());

    gbUser = Make<ui::TGroupBox>(this, "gbUser", 236, 8, 316, 216);
    gbUser->SetCaption(T(u8"Пользователь"));
    Label(gbUser, u8"ФИО пользователя", 12, 20);
    edUserName = Bound<editors::TDBEditEh>(gbUser, "edUserName", "user_name", 12, 36, 292);
    Label(gbUser, u8"Пароль", 12, 64);
    edPassword = Bound<editors::TDBEditEh>(gbUser, "edPassword", "password", 12, 80, 140);
    edPassword->SetPasswordChar('*');
    Label(gbUser, u8"Должность", 164, 64);
    edPosition = Bound<editors::TDBEditEh>(gbUser, "edPosition", "position", 164, 80, 140);
    Label(gbUser, u8"Уровень доступа", 12, 108);
    cbAccess = Bound<editors::TDBComboBoxEh>(gbUser, "cbAccess", "access", 12, 124, 180);
    const std::pair<const char8_t*, int> levels[] = {
        {u8"куратор", alCurator}, {u8"начальник отдела", alDepartmentHead}, {u8"администратор", alAdministrator}};
    for (const auto& [text, key] : levels) {
        cbAccess->Items()->Add(T(text));
        cbAccess->KeyItems()->Add(std::to_string(key));
    }
    chbActive = rtl::Create<editors::TDBCheckBoxEh>(this);
    chbActive->SetName("chbActive");
    chbActive->SetCaption(T(u8"Отключен"));
    chbActive->SetBounds(12, 160, 120, 17);
    chbActive->SetParent(gbUser);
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
    if (!ShowingErrors([] { DBMod->NewUser(); })) return;
    if (edUserName->CanFocus()) edUserName->SetFocus();
}

void TUsersForm::btnRemoveClick(rtl::TObject*) {
    VUdeVizov* q = DBMod->zUsers.get();
    if (!q->Active() || q->IsEmpty()) return;
    if (ui::MessageBox(T(u8"Вы действительно хотите удалить пользователя?"), T(u8"Удаление пользователя"),
                       ui::MB_YESNO | ui::MB_ICONWARNING) != ui::IDYES)
        return;
    ShowingErrors([q] { q->Delete(); });
}

void TUsersForm::btnOkClick(rtl::TObject*) {
    if (ShowingErrors([] { DBMod->PostIfEditing(DBMod->zUsers.get()); })) SetModalResult(ui::mrOk);
}

void TUsersForm::FormClose(rtl::TObject*, ui::TCloseAction&) {
    if (ModalResult() == ui::mrOk) return;
    // What the administrator left unsaved is dropped, not posted by the next operation on the list.
    VUdeVizov* q = DBMod->zUsers.get();
    if (q->Active() && (q->State() == db::dsEdit || q->State() == db::dsInsert)) q->Cancel();
}

}  // namespace app
