// Where the program reads its help: beside the program on a local disk, from a network share
// through a copy in the temporary folder, and nowhere when the share holds none.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/shell/FormServices.h"
#include "scripted_files.h"

namespace apptest {
namespace {

namespace fs = std::filesystem;
using app::PlaceHelp;

struct TToldServices : ScriptedFiles<app::IAppServices> {
    std::vector<std::string> Told;
    bool MessageBox(const rtl::AnsiString& Text, const rtl::AnsiString&, app::TMsgIcon) override {
        Told.push_back(rtl::AnsiToUTF8(Text));
        return true;
    }
};

struct TScratchFolder {
    fs::path Path = fs::temp_directory_path() / ("help-place-" + std::to_string(::getpid()));
    TScratchFolder() {
        fs::remove_all(Path);
        fs::create_directories(Path / "temp");
    }
    ~TScratchFolder() {
        std::error_code ec;
        fs::remove_all(Path, ec);
    }
};

void Write(const fs::path& File, const std::string& Text) {
    fs::create_directories(File.parent_path());
    std::ofstream(File) << Text;
}

std::string Read(const fs::path& File) {
    std::ifstream in(File);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(HelpPlace, ALocalFolderIsReadInPlaceAShareThroughOneCopy) {
    TScratchFolder dir;
    const std::string share = (dir.Path / "share" / "help").string();
    const std::string copy = (dir.Path / "temp" / "velmorat-help").string();

    // On a local disk the folder beside the program is the help, there or not; on a share that
    // holds none there is no help, and nothing is made in the temporary folder.
    EXPECT_EQ(PlaceHelp(share, copy, false), share);
    EXPECT_EQ(PlaceHelp(share, copy, true), "");
    EXPECT_FALSE(fs::exists(copy));

    Write(fs::path(share) / "1000.html", "contents");
    Write(fs::path(share) / "img" / "logo.png", "picture");
    EXPECT_EQ(PlaceHelp(share, copy, false), share);
    EXPECT_FALSE(fs::exists(copy));

    // The share's help is read through its copy, made whole the first time and used as it stands
    // afterwards.
    EXPECT_EQ(PlaceHelp(share, copy, true), copy);
    EXPECT_EQ(Read(fs::path(copy) / "1000.html"), "contents");
    EXPECT_EQ(Read(fs::path(copy) / "img" / "logo.png"), "picture");
    Write(fs::path(share) / "1000.html", "newer");
    EXPECT_EQ(PlaceHelp(share, copy, true), copy);
    EXPECT_EQ(Read(fs::path(copy) / "1000.html"), "contents");
    // Nothing half-made is left beside the copy.
    const auto entries = std::distance(fs::directory_iterator(dir.Path / "temp"), fs::directory_iterator());
    EXPECT_EQ(entries, 1);
}

// A program without help tells so when a topic is asked for (F1, "Помощь") and opens nothing.
TEST(HelpPlace, WithoutHelpATopicIsToldNotOpened) {
    TToldServices services;
    app::THelpService help(services, "");
    EXPECT_FALSE(help.ShowTopic(app::HelpContents));
    EXPECT_FALSE(help.ShowTopic(app::HelpMainForm));
    EXPECT_EQ(services.Opened, std::vector<std::string>{});
    EXPECT_EQ(services.Told, std::vector<std::string>(2, "Справка не установлена: файл справки не найден."));
}

TEST(HelpPlace, ASharesNameOrARemoteFileSystemIsANetworkPath) {
    EXPECT_TRUE(app::IsNetworkPath("//server/share/velmorat"));
    // The kernel's own file systems are never remote.
    EXPECT_FALSE(app::IsNetworkPath("/proc"));
    EXPECT_FALSE(app::IsNetworkPath("/proc/self"));
    EXPECT_FALSE(app::IsNetworkPath("///proc"));
    // A path that does not exist is not told to be remote.
    EXPECT_FALSE(app::IsNetworkPath("/proc/no such folder"));
}

}  // namespace
}  // namespace apptest
