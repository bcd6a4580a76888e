// The users dialog: the users of the program with their password, position, access level and
// whether they are disabled. Only "Сохранить" posts the row; every other way out cancels it.
#pragma once

#include "controls/grid/DBGridEh_Options.h"
#include "framework/ui/Forms.h"
#include "framework/ui/StdCtrls.h"

namespace editors {
class TDBCheckBoxEh;
class TDBComboBoxEh;
class TDBEditEh;
}  // namespace editors

namespace app {

// The users dialog's help topic.
inline constexpr int HelpUsers = 118;

class TUsersForm : public ui::TForm {
    RTL_CLASS(TUsersForm, ui::TForm)
public:
    explicit TUsersForm(rtl::TComponent* Owner);

    grid::TDBGridEh* grUsers;
    ui::TGroupBox* gbUser;
    editors::TDBEditEh *edUserName, *edPassword, *edPosition;
    editors::TDBComboBoxEh* cbAccess;
    editors::TDBCheckBoxEh* chbActive;
    ui::TButton *btnAdd, *btnRemove, *btnOk, *btnClose;

    // A new user, its name ready to be typed over.
    void btnAddClick(rtl::TObject* Sender);
    // The selected user deleted once the administrator confirms.
    void btnRemoveClick(rtl::TObject* Sender);
    // Posts the row and closes with OK; a failed post keeps the dialog open with its edits.
    void btnOkClick(rtl::TObject* Sender);

private:
    void FormClose(rtl::TObject* Sender, ui::TCloseAction& Action);
};

extern TUsersForm* UsersForm;

}  // namespace app
