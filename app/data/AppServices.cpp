#include "app/data/AppServices.h"

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace app {

bool TDesktopServices::MessageBox(const AnsiString&, const AnsiString&, TMsgIcon) { return false; }

bool TDesktopServices::OpenFileDialog(const AnsiString&, std::string&) { return false; }

bool TDesktopServices::OpenWithDesktop(const std::string& Path) { return SpawnDetached({"xdg-open", Path}); }

int Spawn(const std::vector<std::string>& Argv) {
    if (Argv.empty()) return -1;
    std::vector<char*> args;
    for (const std::string& a : Argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    return ::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) == 0 ? pid : -1;
}

int SpawnQuiet(const std::vector<std::string>& Argv) {
    if (Argv.empty()) return -1;
    std::vector<char*> args;
    for (const std::string& a : Argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawnattr_t attr;
    if (::posix_spawnattr_init(&attr) != 0) return -1;
    // The terminal's signals and the program's end leave the opener be.
    ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    posix_spawn_file_actions_t files;
    if (::posix_spawn_file_actions_init(&files) != 0) {
        ::posix_spawnattr_destroy(&attr);
        return -1;
    }
    for (int fd : {0, 1, 2})
        ::posix_spawn_file_actions_addopen(&files, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    pid_t pid = 0;
    const bool started = ::posix_spawnp(&pid, args[0], &files, &attr, args.data(), environ) == 0;
    ::posix_spawn_file_actions_destroy(&files);
    ::posix_spawnattr_destroy(&attr);
    return started ? pid : -1;
}

bool SpawnDetached(const std::vector<std::string>& Argv) {
    if (Argv.empty()) return false;
    // Everything the child needs is made before the fork: between fork and exec it only spawns.
    std::vector<char*> args;
    for (const std::string& a : Argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawnattr_t attr;
    if (::posix_spawnattr_init(&attr) != 0) return false;
    // In a session of its own: the terminal's signals and the program's end leave the viewer be.
    ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    // A go-between starts the viewer and ends at once: the viewer is then no child of ours, nothing
    // waits for it (outside a full desktop xdg-open runs the viewer in its own foreground) and init
    // reaps it. Only the go-between is waited for, and it ends at once.
    const pid_t between = ::fork();
    if (between == 0) {
        pid_t viewer = 0;
        ::_exit(::posix_spawnp(&viewer, args[0], nullptr, &attr, args.data(), environ) == 0 ? 0 : 127);
    }
    ::posix_spawnattr_destroy(&attr);
    if (between < 0) return false;
    int status = 0;
    while (::waitpid(between, &status, 0) < 0)
        if (errno != EINTR) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace app
