// The connect dialog base: remembered logins and servers, the server list and the captions.
#include <cstdlib>
#include <filesystem>
#include <map>

#include "data/access/CRServerEnumerator.h"
#include "data/access/DBAccess.h"
#include "data/store/DAConsts.h"
#include "framework/rtl/IniFiles.h"
#include "framework/rtl/Ownership.h"
#include "framework/rtl/SysUtils.h"
#include "framework/rtl/Text.h"

namespace daccess {

// Runs a login dialog through a host-installed hook and remembers each application's user name and
// server, plus a most-recent-first server history, in one ini file under the user's configuration
// folder. Execute loads the saved login, blanks the password unless it may be kept, and calls
// DefConnectDialogRunHook. On success it saves the history and the login; on failure or an
// exception it restores the old user name, password and server. TKeyStore maps registry-style key
// paths onto ini sections and falls back to the former maker-name path for reading. Captions come
// from a numbered string table chosen by the label set.
TConnectDialogRunHook DefConnectDialogRunHook;
TConnectDialogRunHook AltConnectDialogRunHook;
std::function<AnsiString()> ApplicationTitleHook;

namespace {

// The maker's former name, under which older installations kept their keys.
constexpr const char* SMakerName = "Ostrevik";
constexpr const char* SFormerMakerName = "Halvemont";

// Without an installed hook the title is empty, so ConnectKey ends in "Connect\\" and every
// application shares one login entry.
AnsiString ApplicationTitle() { return ApplicationTitleHook ? ApplicationTitleHook() : AnsiString(); }

// Searches a lowercased copy but copies slices from the original, so unmatched text keeps its
// case; e.g. Text "A\\FOO\\x", From "foo", To "Bar" gives "A\\Bar\\x".
AnsiString ReplaceIgnoringCase(const AnsiString& Text, const AnsiString& From, const AnsiString& To) {
    const AnsiString lower = rtl::AnsiLowerCase(Text);
    const AnsiString from = rtl::AnsiLowerCase(From);
    AnsiString out;
    size_t pos = 0;
    for (size_t hit; (hit = lower.find(from, pos)) != AnsiString::npos; pos = hit + from.size())
        out += Text.substr(pos, hit - pos) + To;
    return out + Text.substr(pos);
}

// The connect dialog's settings store: key paths are sections of one ini file, values its entries. A key
// that cannot be read or written is skipped, as an unopened key would be.
class TKeyStore {
public:
    // A file that cannot be opened leaves FIni null; every method then behaves as for a missing
    // key or a skipped write.
    TKeyStore() {
        try {
            FIni.reset(rtl::Create<rtl::TIniFile>(ConnectRegistryFileName()));
        } catch (const rtl::Exception&) {
            FIni.reset();
        }
    }
    // The path that holds the key for reading: the key itself, else the one under the former
    // maker name; empty when neither exists.
    AnsiString OpenRead(const AnsiString& Key) {
        if (!FIni) return {};
        if (KeyExists(Key)) return Key;
        // If Key does not contain the current maker name, the replacement returns Key unchanged
        // and the second lookup is skipped.
        const AnsiString former = ReplaceIgnoringCase(Key, SMakerName, SFormerMakerName);
        if (former != Key && KeyExists(former)) return former;
        return {};
    }
    bool ValueExists(const AnsiString& Key, const AnsiString& Name) { return FIni && FIni->ValueExists(Key, Name); }
    AnsiString Read(const AnsiString& Key, const AnsiString& Name) {
        return FIni ? FIni->ReadString(Key, Name, {}) : AnsiString();
    }
    void Write(const AnsiString& Key, const AnsiString& Name, const AnsiString& Value) {
        if (!FIni) return;
        try {
            // The folder is created first, with errors ignored through ec; a write that still
            // fails is caught below.
            std::error_code ec;
            std::filesystem::create_directories(std::filesystem::path(rtl::AnsiToUTF8(FIni->FileName())).parent_path(),
                                                ec);
            FIni->WriteString(Key, Name, Value);
        } catch (const rtl::Exception&) {
            // Not writable: the login is simply not remembered.
        }
    }

private:
    // As in a registry, a key exists while a key below it does, even one that holds no values.
    bool KeyExists(const AnsiString& Key) {
        if (FIni->SectionExists(Key)) return true;
        // The trailing backslash makes "A\\B" exist through a section "a\\b\\c" but not through
        // "a\\bc"; the comparison ignores case.
        const AnsiString prefix = rtl::AnsiLowerCase(Key + "\\");
        rtl::TOwnedPtr<rtl::TStringList> sections(rtl::Create<rtl::TStringList>());
        FIni->ReadSections(sections.get());
        for (int i = 0; i < sections->Count(); ++i)
            if (rtl::AnsiLowerCase(sections->Strings(i)).starts_with(prefix)) return true;
        return false;
    }

    rtl::TOwnedPtr<rtl::TIniFile> FIni;
};

// A value name "X" and number 3 give "X 3"; history entries are numbered from 1.
AnsiString HistoryValueName(const AnsiString& ServerValueName, int Number) {
    return ServerValueName + " " + rtl::IntToStr(Number);
}

}  // namespace

// XDG_CONFIG_HOME wins, then HOME/.config, then the current folder; an empty variable counts as
// unset.
AnsiString ConnectRegistryFileName() {
    std::filesystem::path folder;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        folder = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        folder = std::filesystem::path(home) / ".config";
    else
        folder = ".";
    return rtl::UTF8ToAnsi((folder / "velmorat" / "registry.ini").string());
}

// Ids come in groups of one hundred per label set; offsets 0 to 5 are the caption, user-name
// label, password label, server label, connect button and cancel button. An unknown id gives an
// empty string.
WideString ConnectDialogString(int Id) {
    static const std::map<int, const char16_t*> table = {
        {0, u"\u0421\u043e\u0435\u0434\u0438\u043d\u0435\u043d\u0438\u0435"},
        {1, u"\u0418\u043c\u044f"},
        {2, u"\u041f\u0430\u0440\u043e\u043b\u044c"},
        {3, u"\u0421\u0435\u0440\u0432\u0435\u0440"},
        {4, u"\u0421\u043e\u0435\u0434\u0438\u043d\u0438\u0442\u044c"},
        {5, u"\u041e\u0442\u043c\u0435\u043d\u0430"},
        {100, u"Connect"},
        {101, u"User Name"},
        {102, u"Password"},
        {103, u"Server"},
        {104, u"Connect"},
        {105, u"Cancel"},
        {200, u"Connexion"},
        {201, u"Utilisateur"},
        {202, u"Mot de passe"},
        {203, u"Serveur"},
        {204, u"Connecter"},
        {205, u"Annuler"},
        {300, u"Verbinden"},
        {301, u"Benutzername"},
        {302, u"Passwort"},
        {303, u"Server"},
        {304, u"Verbinden"},
        {305, u"Abbrechen"},
        {400, u"Connessione"},
        {401, u"Nome utente"},
        {402, u"Password"},
        {403, u"Server"},
        {404, u"Connetti"},
        {405, u"Annulla"},
        {500, u"Po\u0142\u0105czenie"},
        {501, u"U\u017cytkownik"},
        {502, u"Has\u0142o"},
        {503, u"Serwer"},
        {504, u"Po\u0142\u0105cz"},
        {505, u"Anuluj"},
        {600, u"Conex\u00e3o"},
        {601, u"Usu\u00e1rio"},
        {602, u"Senha"},
        {603, u"Servidor"},
        {604, u"Conectar"},
        {605, u"Cancelar"},
        {700, u"Conexi\u00f3n"},
        {701, u"Usuario"},
        {702, u"Contrase\u00f1a"},
        {703, u"Servidor"},
        {704, u"Conectar"},
        {705, u"Cancelar"},
    };
    auto it = table.find(Id);
    // The dialog's buffer holds 50 characters.
    return it == table.end() ? WideString() : WideString(it->second).substr(0, 50);
}

// The dialog starts with the English captions.
TCustomConnectDialog::TCustomConnectDialog(rtl::TComponent* Owner) : TComponent(Owner) { SetLabelSet(lsEnglish); }

// Frees the owned enumerator.
TCustomConnectDialog::~TCustomConnectDialog() { SetServerEnumerator(nullptr); }

void TCustomConnectDialog::Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    // Forgets a connection that is being destroyed, so later calls do not touch a freed object.
    if (Operation == rtl::opRemove && AComponent == FConnection) FConnection = nullptr;
}

void TCustomConnectDialog::SetConnection(TCustomDAConnection* Value) {
    if (Value == FConnection) return;
    // A connection that keeps this dialog as its own still needs to hear when it goes.
    if (FConnection && FConnection->ConnectDialog() != this) RemoveFreeNotification(FConnection);
    FConnection = Value;
    if (Value) FreeNotification(Value);
}

const TCRServerEnumeratorClass& TCustomConnectDialog::ServerEnumeratorClass() const {
    rtl::AssertFail(store::SMustBeOverrided, DBAccessUnit, __LINE__);
}

void TCustomConnectDialog::SetServerEnumerator(TCRServerEnumerator* Value) {
    if (Value == FServerEnumerator) return;
    // The dialog owns its enumerator, so the one it replaces is freed here.
    rtl::TObject::Free(FServerEnumerator);
    FServerEnumerator = Value;
}

void TCustomConnectDialog::SetLabelSet(TLabelSet Value) {
    FLabelSet = Value;
    // Indexed by the order of TLabelSet; a base of -1 leaves the current captions as they are. A
    // base of 300 reads ids 300 to 305.
    static const int bases[] = {-1, 100, 200, 300, 400, 500, 600, 0, 700};
    const int base = bases[static_cast<int>(Value)];
    if (base < 0) return;
    Caption = ConnectDialogString(base);
    UsernameLabel = ConnectDialogString(base + 1);
    PasswordLabel = ConnectDialogString(base + 2);
    ServerLabel = ConnectDialogString(base + 3);
    ConnectButton = ConnectDialogString(base + 4);
    CancelButton = ConnectDialogString(base + 5);
}

AnsiString TCustomConnectDialog::ConnectKey() const { return KeyPath() + "Connect\\" + ApplicationTitle(); }

// The list is cleared only when a key was found, so with no saved history the caller's list stays
// as it is. Entries are read from number 1 up to the first missing number.
void TCustomConnectDialog::LoadServerHistory(rtl::TStrings* List) {
    TKeyStore store;
    const AnsiString key = store.OpenRead(ServerListKey());
    if (key.empty()) return;
    List->Clear();
    for (int i = 1;; ++i) {
        const AnsiString name = HistoryValueName(ServerValueName(), i);
        if (!store.ValueExists(key, name)) break;
        List->Add(store.Read(key, name));
    }
}

// The current server is written as entry 1, and the others keep their order from 2 on, with
// case-insensitive duplicates of it dropped. History [B, A, C] with server A gives A, B, C. The
// history may be read from the former-name key, but it is written under the current one.
void TCustomConnectDialog::SaveServerHistory() {
    if (!FConnection || FConnection->Server().empty()) return;
    const AnsiString server = FConnection->Server();
    rtl::TOwnedPtr<rtl::TStringList> history(rtl::Create<rtl::TStringList>());
    LoadServerHistory(history.get());
    TKeyStore store;
    const AnsiString key = ServerListKey();
    store.Write(key, HistoryValueName(ServerValueName(), 1), server);
    int number = 2;
    for (int i = 0; i < history->Count(); ++i)
        if (!rtl::AnsiSameText(history->Strings(i), server))
            store.Write(key, HistoryValueName(ServerValueName(), number++), history->Strings(i));
}

// Both values are written even when empty, so a cleared server is remembered as empty.
void TCustomConnectDialog::SaveLogInfo(const AnsiString& Key) {
    TKeyStore store;
    store.Write(Key, "Username", FConnection->Username());
    store.Write(Key, ServerValueName(), FConnection->Server());
}

// Only stored values overwrite the connection's settings; missing ones leave them unchanged.
void TCustomConnectDialog::LoadLogInfo(const AnsiString& Key) {
    TKeyStore store;
    if (store.ValueExists(Key, "Username")) FConnection->SetUsername(store.Read(Key, "Username"));
    if (store.ValueExists(Key, ServerValueName())) FConnection->SetServer(store.Read(Key, ServerValueName()));
}

// The enumerator is made again when its class differs from the one required. The history is used
// when UseServerHistory is set or when the enumerator finds no servers.
void TCustomConnectDialog::GetServerList(rtl::TStrings* List) {
    if (!FUseServerHistory) {
        const TCRServerEnumeratorClass& cls = ServerEnumeratorClass();
        if (!FServerEnumerator || FServerEnumerator->ClassType() != &cls) SetServerEnumerator(cls.Create());
        FServerEnumerator->GetServerList(List);
        if (List->Count() > 0) return;
    }
    LoadServerHistory(List);
}

bool TCustomConnectDialog::Execute() {
    // Throws before any connection setting changes.
    if (!FConnection) throw rtl::Exception(SConnectionNotDefined);
    TCustomDAConnection* conn = FConnection;
    const AnsiString oldUsername = conn->Username();
    const AnsiString oldPassword = conn->Password();
    const AnsiString oldServer = conn->Server();
    // This system has no design environment: the dialog always runs as at run time.
    bool result = false;
    // The finally part also runs when the hook or saving throws; result is then still false unless
    // the hook returned, so the old values are restored.
    rtl::TryFinally(
        [&] {
            if (FStoreLogInfo) {
                TKeyStore store;
                const AnsiString key = store.OpenRead(ConnectKey());
                if (!key.empty()) LoadLogInfo(key);
                // A kept password belongs to the user it was saved with only.
                if (!FSavePassword || !rtl::AnsiSameText(conn->Username(), oldUsername)) conn->SetPassword({});
            }
            // With no hook installed, result stays false and the connection is restored.
            if (DefConnectDialogRunHook) result = DefConnectDialogRunHook(this);
            // Nothing is saved for a refused login.
            if (result && FStoreLogInfo) {
                SaveServerHistory();
                SaveLogInfo(ConnectKey());
            }
        },
        [&] {
            // A refused or failed login leaves the connection as it was.
            if (result) return;
            conn->SetUsername(oldUsername);
            conn->SetPassword(oldPassword);
            conn->SetServer(oldServer);
        });
    return result;
}

}  // namespace daccess
