// The services the data module asks of the user interface, given by the program's own windows:
// message boxes, the file-open dialog, the desktop's opener, the server-setup dialog; and the help
// pages.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/data/AppServices.h"
#include "framework/ui/Forms.h"
#include "framework/ui/ImgList.h"

namespace app {

class TOpenerWatch;

class TFormServices : public IAppServices {
public:
    TFormServices();
    ~TFormServices() override;
    TFormServices(const TFormServices&) = delete;
    TFormServices& operator=(const TFormServices&) = delete;
    // Through the application's message box; a question asks Yes/No.
    bool MessageBox(const AnsiString& Text, const AnsiString& Caption, TMsgIcon Icon) override;
    // Through the framework's file-open dialog; FileName comes back as a file-system (UTF-8) path.
    bool OpenFileDialog(const AnsiString& Filter, std::string& FileName) override;
    // Starts "xdg-open" on the path and goes on without waiting; an error box when it cannot start,
    // and when it ends with a failure later (no program for the file's type, say), which the loop's
    // timer sees. What the opener prints goes nowhere.
    bool OpenWithDesktop(const std::string& Path) override;
    // The openers started and not yet seen to end.
    std::vector<int> RunningOpeners() const;
    // Shows the server-setup dialog modally; it lives only while it is shown.
    bool ServerSetup() override;

private:
    std::unique_ptr<TOpenerWatch> FOpeners;
};

// The images of the main window's commands and of the file column's title, 16 by 16: 0 an
// attached file, 1 inventories, 2 transfers, 3 users, 4 local normative acts, 5 losses, 6 events.
ui::TImageList* MakeCommandImages(rtl::TComponent* Owner);
inline constexpr int ImageFile = 0;

// Starts Argv[0], found on PATH, with the given arguments (no shell) and returns at once
// (SpawnDetached). False when it could not be started.
bool StartProcess(const std::vector<std::string>& Argv);

// The folder the program's executable lies in.
std::string ProgramFolder();

// The system's temporary folder as a full path.
std::string GetTempDirectory();
// Whether Path lies on a network file system (NFS, SMB and the like) or is named as a share ("//").
bool IsNetworkPath(const std::string& Path);
// The help folder to read, found before the data module exists: Folder itself on a local disk,
// whether it exists or not. On a network share: none (empty) when the share holds no help, else
// its copy TempCopy, copied there unless a copy of that name is there already; the share's own
// folder when the copy cannot be made.
std::string PlaceHelp(const std::string& Folder, const std::string& TempCopy, bool Network);

// Help pages: "<topic>.html" in a "help" folder beside the program (placed by PlaceHelp), opened
// with the desktop's program. The pages themselves are not part of the program.
class THelpService {
public:
    explicit THelpService(IAppServices& Services);
    // An empty Folder: the program has no help.
    THelpService(IAppServices& Services, std::string Folder);
    // Opens the topic's page; a missing page, or no help at all, gives an error box. False when
    // not shown.
    bool ShowTopic(int Topic);
    std::string PageOf(int Topic) const;
    const std::string& Folder() const noexcept { return FFolder; }

private:
    IAppServices& FServices;
    std::string FFolder;
};

// The program's help; set while the program runs.
extern THelpService* HelpService;
// Help topics of the forms.
inline constexpr int HelpMainForm = 101;
inline constexpr int HelpContents = 1000;
inline constexpr int HelpLogin = 1100;
inline constexpr int HelpOpisiFrame = 107;
inline constexpr int HelpDocsFrame = 100;
inline constexpr int HelpChangesFrame = 102;
inline constexpr int HelpEventsFrame = 104;
inline constexpr int HelpLossesFrame = 105;
inline constexpr int HelpNomenclatureFrame = 106;
inline constexpr int HelpOtherFrame = 109;
inline constexpr int HelpSourcesFrame = 111;
inline constexpr int HelpTransferFrame = 116;
inline constexpr int HelpOpisCard = 107;

}  // namespace app
