// The desktop's opener, started for a help page or an attached file, is looked back at from the
// loop's timer: one that runs but fails (it finds no program for the file's type) is told the user
// in the program's words, as a missing opener is, and what it prints stays out of the program's
// error output.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "framework/rtl/Timers.h"
#include "program_fixture.h"

namespace apptest {
namespace {

namespace fs = std::filesystem;

class DesktopOpenerTest : public ProgramFixture {
public:
    void SetUp() override {
        ProgramFixture::SetUp();
        const char* path = std::getenv("PATH");
        SavedPath = path ? path : "";
        fs::create_directories(Dir / "bin");
        ::setenv("PATH", ((Dir / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
    }
    void TearDown() override {
        ::setenv("PATH", SavedPath.c_str(), 1);
        ProgramFixture::TearDown();
    }
    // An opener that prints one line to its error output and ends with Code.
    void Opener(int Code) {
        const fs::path script = Dir / "bin" / "xdg-open";
        std::ofstream(script) << "#!/bin/sh\necho \"xdg-open: no method available for opening '$1'\" >&2\nexit " << Code
                              << "\n";
        fs::permissions(script, fs::perms::owner_all);
    }
    // Waits, without reaping it, for the one opener running to end, then lets the loop's timers
    // look at it.
    void OpenerEnds() {
        const std::vector<int> running = Services.RunningOpeners();
        ASSERT_EQ(running.size(), 1u);
        siginfo_t info{};
        ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(running[0]), &info, WEXITED | WNOWAIT), 0);
        Clock.Advance(1000);
        rtl::ProcessTimers();
        EXPECT_EQ(Services.RunningOpeners(), std::vector<int>{});
    }
    std::string SavedPath;
};

TEST_F(DesktopOpenerTest, AnOpenerThatFailsIsToldAsAMissingOneIs) {
    fs::create_directories(Dir / "help");
    std::ofstream(Dir / "help" / "1000.html") << "<html></html>";
    std::ofstream(Dir / "a.pdf") << "pdf";
    THelpService help(Services, (Dir / "help").string());
    const struct {
        const char* What;
        std::string Path;
        std::function<bool()> Open;
    } roads[] = {
        {"help", (Dir / "help" / "1000.html").string(), [&] { return help.ShowTopic(1000); }},
        {"an attached file", (Dir / "a.pdf").string(),
         [&] { return Services.OpenWithDesktop((Dir / "a.pdf").string()); }},
    };
    // The program's own error output, kept aside while the openers run.
    const fs::path errors = Dir / "stderr.txt";
    const int saved = ::dup(2);
    const int file = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(file, 0);
    ::dup2(file, 2);
    for (const auto& road : roads)
        for (int code : {0, 3}) {
            SCOPED_TRACE(std::string(road.What) + " " + std::to_string(code));
            Opener(code);
            Messages.clear();
            std::optional<TExpectError> told;
            if (code) told.emplace("Не удается запустить программу для открытия файла");
            EXPECT_TRUE(road.Open());
            OpenerEnds();
            told.reset();
            if (code) {
                ASSERT_EQ(Messages.size(), 1u);
                EXPECT_EQ(Messages[0].Text, U(u8"Не удается запустить программу для открытия файла: ") + road.Path);
                EXPECT_EQ(Messages[0].Flags & 0xF0, ui::MB_ICONERROR);
            } else {
                EXPECT_EQ(MessageTexts(), std::vector<std::string>{});
            }
        }
    ::dup2(saved, 2);
    ::close(saved);
    ::close(file);
    std::ifstream in(errors);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "");
}

}  // namespace
}  // namespace apptest
