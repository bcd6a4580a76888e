/*
 * A dialog that points the shared database connection, DBMod->zServer, at a database file and
 * opens it. The constructor lays out the controls and wires the handlers. Each show copies the
 * connection's settings into the fields. Entering the database box writes the server fields back
 * and relists the working folder's ".sdb" files. OK writes the fields again, opens or installs the
 * named file through the data module, and closes the dialog only once the connection is up.
 */
#include "app/shell/SQLSetupFrmUnit.h"

#include <algorithm>
#include <filesystem>

#include "app/data/DBModUnit.h"
#include "app/common/FormBuild.h"
#include "framework/rtl/SysUtils.h"
#include "data/components/Uni.h"

namespace app {

// Stays null until start-up creates the dialog.
TSQLSetupFrm* SQLSetupFrm = nullptr;

namespace {

// Serves both as the list's first item and as the box's starting text; btnOkClick refuses it as a
// name.
const char8_t* const DatabasePrompt = u8"введите название базы данных";

// Shared by two cases: a folder listing that fails, and an existing file that will not open.
void ConnectionMessage() {
    DBMod->Services().MessageBox(T(u8"Не удается подключиться к базе данных, проверьте запущен ли сервер, а также его "
                                   u8"параметры, указанные здесь"),
                                 T(u8"Ошибка соединения"), TMsgIcon::Warning);
}

// The file a database name stands for: relative names lie in the working folder.
std::filesystem::path DatabaseFile(const AnsiString& Name) {
    // The ANSI name is converted to UTF-8 so the path holds the right characters. For example,
    // "a.sdb" becomes AppDir/"a.sdb", while an absolute name is kept as it is.
    std::filesystem::path file(rtl::AnsiToUTF8(Name));
    return file.is_relative() ? std::filesystem::path(AppDir) / file : file;
}

}  // namespace

// Fixed dialog-unit layout. The password field gets no hint and is left out of the SetShowHint
// loop below.
TSQLSetupFrm::TSQLSetupFrm(rtl::TComponent* Owner) : ui::TForm(Owner) {
    SetHelpContext(HelpServerSetup);
    SetName("SQLSetupFrm");
    SetCaption(T(u8"Настройте параметры MySQL"));
    SetBorderStyle(ui::TFormBorderStyle::bsDialog);
    SetPosition(ui::poScreenCenter);
    SetClientWidth(326);
    SetClientHeight(187);
    lblHost = Make<ui::TLabel>(this, "lblHost", 16, 16, 120, 13);
    lblHost->SetCaption(T(u8"Сервер"));
    edHost = Make<ui::TEdit>(this, "edHost", 140, 12, 170, 21);
    edHost->SetText("localhost");
    edHost->SetHint(T(u8"DNS-имя или IP-адрес сервера MySQL"));
    lblUser = Make<ui::TLabel>(this, "lblUser", 16, 48, 120, 13);
    lblUser->SetCaption(T(u8"Пользователь"));
    edUser = Make<ui::TEdit>(this, "edUser", 140, 44, 170, 21);
    edUser->SetText("root");
    edUser->SetHint(T(u8"Пользователь с правами доступа к нужной базе данных"));
    lblPass = Make<ui::TLabel>(this, "lblPass", 16, 80, 120, 13);
    lblPass->SetCaption(T(u8"Пароль"));
    edPass = Make<ui::TEdit>(this, "edPass", 140, 76, 170, 21);
    edPass->SetPasswordChar('*');
    lblDatabase = Make<ui::TLabel>(this, "lblDatabase", 16, 112, 120, 13);
    lblDatabase->SetCaption(T(u8"База данных"));
    cbDatabase = Make<ui::TComboBox>(this, "cbDatabase", 140, 108, 170, 21);
    cbDatabase->Items()->Add(T(DatabasePrompt));
    cbDatabase->SetText(T(DatabasePrompt));
    cbDatabase->SetHint(T(u8"Укажите название базы данных (если не существует, то будет создана)"));
    cbDatabase->OnEnter = [this](rtl::TObject* Sender) { cbDatabaseEnter(Sender); };
    for (ui::TControl* c : {static_cast<ui::TControl*>(edHost), static_cast<ui::TControl*>(edUser),
                            static_cast<ui::TControl*>(cbDatabase)})
        c->SetShowHint(true);
    btnOk = Make<ui::TButton>(this, "btnOk", 235, 150, 75, 25);
    btnOk->SetCaption(T(u8"ОК"));
    btnOk->OnClick = [this](rtl::TObject* Sender) { btnOkClick(Sender); };
    OnShow = [this](rtl::TObject* Sender) { FormShow(Sender); };
}

// Runs on every show. When the connection has no database name, the box keeps whatever text it
// had, at first the prompt.
void TSQLSetupFrm::FormShow(rtl::TObject*) {
    TUniConnection* c = DBMod->zServer.get();
    edHost->SetText(c->Server());
    edUser->SetText(c->Username());
    edPass->SetText(c->Password());
    // A database of the working folder shows as its file name, the way the list names it.
    const std::filesystem::path file = DatabaseFile(c->Database());
    // The comparison is on path text. A stored "x.sdb" or AppDir/"x.sdb" shows as "x.sdb", and a
    // file in any other folder shows its stored name unchanged.
    if (!c->Database().empty() && file.parent_path() == std::filesystem::path(AppDir))
        cbDatabase->SetText(rtl::UTF8ToAnsi(file.filename().string()));
    else if (!c->Database().empty())
        cbDatabase->SetText(c->Database());
}

void TSQLSetupFrm::cbDatabaseEnter(rtl::TObject*) {
    TUniConnection* c = DBMod->zServer.get();
    c->SetServer(edHost->Text());
    c->SetUsername(edUser->Text());
    c->SetPassword(edPass->Text());
    // The database name stays: with a file database an unnamed connection would open an empty
    // temporary one on the next read, and the list below needs no connection.
    const AnsiString text = cbDatabase->Text();
    std::vector<AnsiString> names;
    std::error_code ec;
    // The error_code overloads stop the walk on the first error instead of throwing. The extension
    // match is exact, so ".SDB" is not listed.
    for (std::filesystem::directory_iterator it(AppDir, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".sdb" && it->is_regular_file())
            names.push_back(rtl::UTF8ToAnsi(it->path().filename().string()));
    // The list is left as it was, and the failure is reported as a connection problem.
    if (ec) {
        ConnectionMessage();
        return;
    }
    // Sorted case-insensitively. The rebuilt list no longer holds the prompt item.
    std::sort(names.begin(), names.end(),
              [](const AnsiString& a, const AnsiString& b) { return rtl::AnsiCompareText(a, b) < 0; });
    cbDatabase->Items()->Clear();
    for (const AnsiString& n : names) cbDatabase->Items()->Add(n);
    // Clear may change the box's text, so the text saved before is put back.
    cbDatabase->SetText(text);
}

void TSQLSetupFrm::btnOkClick(rtl::TObject*) {
    const AnsiString name = rtl::Trim(cbDatabase->Text());
    if (name.empty() || name == T(DatabasePrompt)) {
        DBMod->Services().MessageBox(T(u8"Необходимо указать название базы данных"), T(u8"Внимание"),
                                     TMsgIcon::Warning);
        return;
    }
    TUniConnection* c = DBMod->zServer.get();
    c->SetServer(edHost->Text());
    c->SetUsername(edUser->Text());
    c->SetPassword(edPass->Text());
    std::error_code ec;
    // With the error_code overload, a missing file sets ec, so existed is false. A zero-length
    // file also counts as not existing, so a failure on it goes down the install path.
    const bool existed = std::filesystem::file_size(DatabaseFile(name), ec) > 0 && !ec;
    try {
        // A false return leaves the dialog open without a message from here.
        if (!DBMod->OpenOrInstallDatabase(name)) return;
    } catch (const rtl::Exception& e) {
        // An existing file that will not open is a connection failure; a failed install reports
        // its own error (the half-made file is gone).
        if (existed)
            ConnectionMessage();
        else
            ui::Application()->ShowException(e);
        return;
    }
    // OK is set only when the connection reports itself connected.
    if (c->Connected()) SetModalResult(ui::mrOk);
}

}  // namespace app
