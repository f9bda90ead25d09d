#include "engine/platform/UrlLauncher.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "engine/base/Log.h"

namespace Engine {
namespace {

// Double fork: the browser is reparented to init, so nothing waits on it and no zombie is left.
// Everything the children need is prepared before fork.
void LaunchDetached(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
    pid_t child = fork();
    if (child < 0) {
        Log::Errorf("cannot start {}: {}", args[0], std::strerror(errno));
        if (devNull >= 0) close(devNull);
        return;
    }
    if (child == 0) {
        if (fork() == 0) {
            setsid();
            // Standard output may carry the trace; the browser must not write into it.
            if (devNull >= 0) {
                dup2(devNull, STDIN_FILENO);
                dup2(devNull, STDOUT_FILENO);
            }
            execvp(argv[0], argv.data());
            _exit(127);
        }
        _exit(0);
    }
    if (devNull >= 0) close(devNull);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

void LaunchUrl(const std::string& url) {
    LaunchDetached({"xdg-open", url});
}

}  // namespace Engine
