/*
 * Implements the form-side services of the program: message boxes, the open-file dialog and the
 * server setup dialog. It also launches files with the desktop opener and holds the pictures
 * behind the command images. An opener runs as a separate process. TOpenerWatch polls it on a
 * timer and reports an opener that exits with a failure status after OpenWithDesktop has already
 * returned true. The help service picks its folder once at construction: the program's "help"
 * folder, or, on a network disk, a copy in the temporary folder. Each topic is then opened as a
 * page from that folder through the same desktop opener.
 */
#include "app/shell/FormServices.h"

#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iterator>

#include "app/common/FormBuild.h"
#include "app/shell/SQLSetupFrmUnit.h"
#include "framework/rtl/Ownership.h"
#include "framework/rtl/Timers.h"
#include "framework/ui/Dialogs.h"
#include "framework/ui/Graphics.h"

namespace app {

bool TFormServices::MessageBox(const AnsiString& Text, const AnsiString& Caption, TMsgIcon Icon) {
    // Every icon but Question keeps a lone OK button, and a value outside the enum adds no icon at
    // all.
    unsigned flags = ui::MB_OK;
    switch (Icon) {
        case TMsgIcon::Information: flags |= ui::MB_ICONINFORMATION; break;
        case TMsgIcon::Warning: flags |= ui::MB_ICONWARNING; break;
        case TMsgIcon::Error: flags |= ui::MB_ICONERROR; break;
        // A question replaces the flags outright, since it needs Yes and No instead of OK.
        case TMsgIcon::Question: flags = ui::MB_YESNO | ui::MB_ICONQUESTION; break;
    }
    const int answer = ui::MessageBox(Text, Caption, flags);
    // Only a question's answer carries meaning; every other box returns true whatever was pressed.
    return Icon == TMsgIcon::Question ? answer == ui::IDYES : true;
}

bool TFormServices::OpenFileDialog(const AnsiString& Filter, std::string& FileName) {
    // The dialog has no owner, and the owned pointer frees it on each return.
    rtl::TOwnedPtr<ui::TOpenDialog> dialog(rtl::Create<ui::TOpenDialog>(nullptr));
    dialog->SetFilter(Filter);
    dialog->SetOptions({ui::ofHideReadOnly, ui::ofFileMustExist, ui::ofEnableSizing});
    if (!dialog->Execute()) return false;
    // FileName is written only when the user chose a file. The dialog's text is converted to UTF-8
    // for the caller.
    FileName = rtl::AnsiToUTF8(dialog->FileName());
    return true;
}

namespace {

void ReportNoOpener(IAppServices& Services, const std::string& Path) {
    Services.MessageBox(T(u8"Не удается запустить программу для открытия файла: ") + rtl::UTF8ToAnsi(Path),
                        T(u8"Ошибка"), TMsgIcon::Error);
}

}  // namespace

// The openers the program started, looked at from the loop's timer until each has ended: one that
// ends with a failure is told the user. Without openers running, no timer runs.
class TOpenerWatch {
public:
    explicit TOpenerWatch(IAppServices& Services) : FServices(Services) {}
    // Timer id 1 is keyed on this object, so killing it here stops any poll that would reach a
    // destroyed watch.
    ~TOpenerWatch() { rtl::KillTimer(this, 1); }
    TOpenerWatch(const TOpenerWatch&) = delete;
    TOpenerWatch& operator=(const TOpenerWatch&) = delete;

    void Watch(int Pid, const std::string& Path) {
        FRunning.push_back({Pid, Path});
        // Only the first opener in an empty list starts the timer; later ones join the poll that
        // is already running.
        if (FRunning.size() == 1) rtl::SetTimer(this, 1, PollInterval, [this] { Poll(); });
    }
    std::vector<int> Pids() const {
        std::vector<int> out;
        for (const auto& o : FRunning) out.push_back(o.Pid);
        return out;
    }

private:
    static constexpr uint32_t PollInterval = 200;
    struct TOpener {
        int Pid;
        std::string Path;
    };
    void Poll() {
        std::vector<std::string> failed;
        // With WNOHANG, waitpid returns 0 while the child still runs, and that opener is kept. Any
        // other result drops it, including -1 when the process can no longer be waited for, which
        // is not reported.
        std::erase_if(FRunning, [&](const TOpener& o) {
            int status = 0;
            const pid_t ended = ::waitpid(o.Pid, &status, WNOHANG);
            if (ended == 0) return false;
            // Ended on its own with a failure; one ended by a signal was stopped by someone.
            if (ended == o.Pid && WIFEXITED(status) && WEXITSTATUS(status) != 0) failed.push_back(o.Path);
            return true;
        });
        // The timer is killed as soon as the list empties, so no poll runs while nothing is open.
        if (FRunning.empty()) rtl::KillTimer(this, 1);
        // The messages come after the list has been trimmed. For example, with openers 101 and 102
        // where 101 exited with status 1, the list keeps only 102, the timer keeps running, and
        // one message names 101's path.
        for (const std::string& path : failed) ReportNoOpener(FServices, path);
    }
    IAppServices& FServices;
    std::vector<TOpener> FRunning;
};

// The watch keeps a reference to the services object that owns it and reports through that
// object's own message box.
TFormServices::TFormServices() : FOpeners(std::make_unique<TOpenerWatch>(*this)) {}

TFormServices::~TFormServices() = default;

bool TFormServices::OpenWithDesktop(const std::string& Path) {
    // The file is handed to "xdg-open" as a single argument.
    const int pid = SpawnQuiet({"xdg-open", Path});
    // A positive pid only means the opener started. The true result does not wait for it, and a
    // later failure arrives from the watch.
    if (pid > 0) {
        FOpeners->Watch(pid, Path);
        return true;
    }
    // When the opener cannot even be started, the user is told at once and the call returns false.
    ReportNoOpener(*this, Path);
    return false;
}

std::vector<int> TFormServices::RunningOpeners() const { return FOpeners->Pids(); }

bool TFormServices::ServerSetup() {
    rtl::TOwnedPtr<TSQLSetupFrm> form(rtl::Create<TSQLSetupFrm>(nullptr));
    SQLSetupFrm = form.get();
    int result = ui::mrNone;
    // The global pointer is reset in the finally part, so it is null again even when ShowModal
    // throws. Only OK counts as a completed setup.
    rtl::TryFinally([&] { result = form->ShowModal(); }, [&] { SQLSetupFrm = nullptr; });
    return result == ui::mrOk;
}

// ---------------------------------------------------------------------------------------------
// The commands' images, drawn for this program: one character a pixel, '.' transparent.

namespace {

constexpr int ImageSize = 16;

// Each picture is 16 strings of 16 characters. Every character is looked up in PaletteColor, and
// its index in this table is its index in the image list.
const char* const CommandPictures[][ImageSize] = {
    // 0: an attached file (the title of a file column)
    {
        "................",
        "..kkkkkkkk......",
        "..kwwwwwwkk.....",
        "..kwwwwwwkwk....",
        "..kwwwwwwkkkk...",
        "..kwwwwwwwwwk...",
        "..kwggggggwwk...",
        "..kwwwwwwwwwk...",
        "..kwggggggwwk...",
        "..kwwwwwwwwwk...",
        "..kwggggggwwk...",
        "..kwwwwwwwwwk...",
        "..kwggggwwwwk...",
        "..kwwwwwwwwwk...",
        "..kkkkkkkkkkk...",
        "................",
    },
    // 1: inventories, a numbered list
    {
        "................",
        ".kkkkkkkkkkkkk..",
        ".kwwwwwwwwwwwk..",
        ".kwbbwggggggwk..",
        ".kwbbwwwwwwwwk..",
        ".kwwwwwwwwwwwk..",
        ".kwbbwggggggwk..",
        ".kwbbwwwwwwwwk..",
        ".kwwwwwwwwwwwk..",
        ".kwbbwggggggwk..",
        ".kwbbwwwwwwwwk..",
        ".kwwwwwwwwwwwk..",
        ".kwbbwggggwwwk..",
        ".kwbbwwwwwwwwk..",
        ".kkkkkkkkkkkkk..",
        "................",
    },
    // 2: transfers, documents coming into a folder
    {
        "..........GG....",
        "..........GG....",
        "..........GG....",
        "........GGGGGG..",
        ".........GGGG...",
        "..kkkk....GG....",
        ".kyyyyk.........",
        "kkkkkkkkkkkkkkk.",
        "kyyyyyyyyyyyyyk.",
        "kyyyyyyyyyyyyyk.",
        "kyyyyyyyyyyyyyk.",
        "kyyyyyyyyyyyyyk.",
        "kyyyyyyyyyyyyyk.",
        "kYYYYYYYYYYYYYk.",
        "kkkkkkkkkkkkkkk.",
        "................",
    },
    // 3: users
    {
        "................",
        "...kkk..........",
        "..ksssk...kkk...",
        "..ksssk..ksssk..",
        "..ksssk..ksssk..",
        "...kkk...ksssk..",
        ".kkbbbkk..kkk...",
        "kbbbbbbbk.kGGk..",
        "kbbbbbbbkkGGGGk.",
        "kbbbbbbbkGGGGGGk",
        "kbbbbbbbkGGGGGGk",
        "kbbbbbbbkGGGGGGk",
        "kkkkkkkkkkkkkkkk",
        "................",
        "................",
        "................",
    },
    // 4: local normative acts, a document with its seal
    {
        "................",
        ".kkkkkkkkkkk....",
        ".kwwwwwwwwwk....",
        ".kwgggggggwk....",
        ".kwwwwwwwwwk....",
        ".kwgggggggwk....",
        ".kwwwwwwwwwk....",
        ".kwgggggggwk....",
        ".kwwwwwwwrrrr...",
        ".kwggggwrrwwrr..",
        ".kwwwwwrrwrrwrr.",
        ".kwwwwwrrwrrwrr.",
        ".kkkkkkkrrwwrr..",
        "........rrrr....",
        ".........rr.....",
        "................",
    },
    // 5: losses, a document crossed out
    {
        "................",
        ".kkkkkkkkkkk....",
        ".kwwwwwwwwwk....",
        ".kwgggggggwk....",
        ".kwwwwwwwwwk....",
        ".kwgggggggwk....",
        ".kwwwwwwwwwk....",
        ".kwggggrrwwk.rr.",
        ".kwwwwwwrrwkrr..",
        ".kwgggggwrrrr...",
        ".kwwwwwwwwrr....",
        ".kwgggggwrrrr...",
        ".kwwwwwwrrwkrr..",
        ".kkkkkkrrkkk.rr.",
        "................",
        "................",
    },
    // 6: events, a calendar page
    {
        "................",
        "..k..k..k..k....",
        "kkkkkkkkkkkkkkk.",
        "krrrrrrrrrrrrrk.",
        "krrrrrrrrrrrrrk.",
        "kkkkkkkkkkkkkkk.",
        "kwwwwwwwwwwwwwk.",
        "kwggwggwggwggwk.",
        "kwwwwwwwwwwwwwk.",
        "kwggwggwbbwggwk.",
        "kwwwwwwwbbwwwwk.",
        "kwggwggwggwggwk.",
        "kwwwwwwwwwwwwwk.",
        "kkkkkkkkkkkkkkk.",
        "................",
        "................",
    },
};

ui::TColor PaletteColor(char C) {
    switch (C) {
        case 'k': return static_cast<ui::TColor>(ui::RGB(64, 64, 64));     // outline
        case 'w': return static_cast<ui::TColor>(ui::RGB(255, 255, 255));  // paper
        case 'g': return static_cast<ui::TColor>(ui::RGB(150, 150, 150));  // lines of text
        case 'y': return static_cast<ui::TColor>(ui::RGB(240, 196, 72));   // folder
        case 'Y': return static_cast<ui::TColor>(ui::RGB(192, 144, 32));   // folder's shade
        case 'G': return static_cast<ui::TColor>(ui::RGB(32, 150, 64));    // arrow, second person
        case 'b': return static_cast<ui::TColor>(ui::RGB(48, 96, 192));    // marks, first person
        case 's': return static_cast<ui::TColor>(ui::RGB(240, 200, 160));  // faces
        case 'r': return static_cast<ui::TColor>(ui::RGB(208, 48, 48));    // seal, cross, calendar head
        // Any character not listed, '.' included, becomes fuchsia, the mask colour that AddMasked
        // turns transparent.
        default: return ui::clFuchsia;
    }
}

}  // namespace

ui::TImageList* MakeCommandImages(rtl::TComponent* Owner) {
    auto* list = rtl::Create<ui::TImageList>(Owner);
    list->SetSize(ImageSize, ImageSize);
    constexpr int count = static_cast<int>(std::size(CommandPictures));
    ui::TBitmap strip;
    // All pictures go side by side on one strip. For the 7 pictures here that is 112×16 pixels,
    // and a pixel at column 5 of picture 3 lands at x 53.
    strip.SetSize(ImageSize * count, ImageSize);
    for (int i = 0; i < count; ++i)
        for (int y = 0; y < ImageSize; ++y)
            for (int x = 0; x < ImageSize; ++x)
                strip.Canvas()->SetPixel(i * ImageSize + x, y, PaletteColor(CommandPictures[i][y][x]));
    // The list's 16-pixel size cuts the strip into its pictures. The strip is a local and is freed
    // on return, and the list belongs to Owner.
    list->AddMasked(&strip, ui::clFuchsia);
    return list;
}

bool StartProcess(const std::vector<std::string>& Argv) { return SpawnDetached(Argv); }

std::string ProgramFolder() {
    std::error_code ec;
    // "/proc/self/exe" links to the running program's file. If that cannot be read, the current
    // folder is used instead.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path().string() : exe.parent_path().string();
}

// ---------------------------------------------------------------------------------------------
// Help

std::string GetTempDirectory() {
    std::error_code ec;
    std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
    // When the system cannot name a temporary folder, "/tmp" is used.
    if (ec) temp = "/tmp";
    const std::filesystem::path full = std::filesystem::weakly_canonical(std::filesystem::absolute(temp, ec), ec);
    // If making the path absolute and canonical fails or gives nothing, the folder is returned as
    // first found.
    return (ec || full.empty() ? temp : full).string();
}

bool IsNetworkPath(const std::string& Path) {
    // A share's name as a path, "//server/share".
    if (Path.size() > 2 && Path[0] == '/' && Path[1] == '/' && Path[2] != '/') return true;
    struct statfs fs {};
    // A path that statfs cannot examine is treated as local.
    if (::statfs(Path.c_str(), &fs) != 0) return false;
    // The file systems of remote disks, by the magic numbers the kernel reports for them.
    static constexpr unsigned long Remote[] = {
        0x6969,      // NFS
        0x517B,      // SMB
        0xFF534D42,  // CIFS
        0xFE534D42,  // SMB2
        0x564C,      // NCP
        0x5346414F,  // AFS
        0x73757245,  // Coda
        0x01021997,  // 9P
        0x00C36400,  // Ceph
    };
    // Only the low 32 bits are compared, so a magic with its top bit set, such as CIFS's, matches
    // whether f_type held it sign-extended or not.
    const auto type = static_cast<unsigned long>(fs.f_type) & 0xFFFFFFFFul;
    return std::find(std::begin(Remote), std::end(Remote), type) != std::end(Remote);
}

std::string PlaceHelp(const std::string& Folder, const std::string& TempCopy, bool Network) {
    namespace fs = std::filesystem;
    // A local help folder is used in place and is not checked here; a missing page is caught later
    // by ShowTopic.
    if (!Network) return Folder;
    std::error_code ec;
    // An empty result means no help, and ShowTopic reports it as not installed.
    if (!fs::is_directory(Folder, ec)) return {};
    // An existing copy is taken as it is and is never refreshed from the source folder.
    if (fs::exists(TempCopy, ec)) return TempCopy;
    // Copied under a name of its own and then renamed: a copy cut short is never taken for whole.
    const std::string part = TempCopy + ".part-" + std::to_string(::getpid());
    // This clears a part folder left behind by an earlier run that had the same process id.
    fs::remove_all(part, ec);
    fs::copy(Folder, part, fs::copy_options::recursive, ec);
    if (!ec) fs::rename(part, TempCopy, ec);
    if (!ec) return TempCopy;
    std::error_code ignored;
    fs::remove_all(part, ignored);
    // Another program may have put its copy in place meanwhile.
    return fs::is_directory(TempCopy, ignored) ? TempCopy : Folder;
}

namespace {
// The help copy's name in the temporary folder: the program's own, so that programs do not share it.
std::string HelpCopyName() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // When the program's own name cannot be read, a fixed name is used, so the copy name is never
    // just "-help".
    return (ec || exe.stem().empty() ? std::string("velmorat") : exe.stem().string()) + "-help";
}
}  // namespace

// The folder is decided once, when the service is built, and a later change of disk or of the copy
// is not noticed.
THelpService::THelpService(IAppServices& Services)
    : THelpService(Services, PlaceHelp(ProgramFolder() + "/help", GetTempDirectory() + "/" + HelpCopyName(),
                                       IsNetworkPath(ProgramFolder()))) {}

THelpService::THelpService(IAppServices& Services, std::string Folder)
    : FServices(Services), FFolder(std::move(Folder)) {}

// Topic 118 gives Folder + "/118.html".
std::string THelpService::PageOf(int Topic) const { return FFolder + "/" + std::to_string(Topic) + ".html"; }

// Nothing in this file creates the service, so the pointer stays null until other code sets it.
THelpService* HelpService = nullptr;

bool THelpService::ShowTopic(int Topic) {
    if (FFolder.empty()) {
        FServices.MessageBox(T(u8"Справка не установлена: файл справки не найден."), T(u8"Справка"), TMsgIcon::Error);
        return false;
    }
    const std::string page = PageOf(Topic);
    std::error_code ec;
    // A page is checked before it is opened, so a missing topic is named with its full path
    // instead of being left to the opener.
    if (!std::filesystem::is_regular_file(page, ec)) {
        FServices.MessageBox(T(u8"Страница справки не найдена: ") + rtl::UTF8ToAnsi(page), T(u8"Справка"),
                             TMsgIcon::Error);
        return false;
    }
    // The result is true as soon as the opener starts; an opener failure later on is reported by
    // the watch.
    return FServices.OpenWithDesktop(page);
}

}  // namespace app
