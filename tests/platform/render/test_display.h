// An X server for GL tests: a private Xvfb started for this process (Mesa's software GL under
// it is the same on every machine), or else the display in DISPLAY. Tests skip when neither
// can be had. Header-only so other test folders that take screenshots can use it too.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

extern char** environ;

namespace velmor_test {

class TestDisplay {
public:
    // Empty when DISPLAY now names a usable server, else why not.
    static const std::string& Ensure() {
        static TestDisplay display;
        return display.problem_;
    }

    ~TestDisplay() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }

private:
    TestDisplay() {
        if (StartXvfb()) return;
        const char* existing = std::getenv("DISPLAY");
        if (existing && *existing) return;
        problem_ = "no X server: Xvfb could not be started (" + xvfbError_ + ") and DISPLAY is not set";
    }

    bool StartXvfb() {
        int fds[2];
        if (pipe(fds) != 0) {
            xvfbError_ = "no pipe";
            return false;
        }
        // Xvfb picks a free display itself and writes its number to the pipe once it listens.
        std::string fdArg = std::to_string(fds[1]);
        const char* argv[] = {"Xvfb",        "-displayfd", fdArg.c_str(), "-screen",  "0",
                              "1024x768x24", "-nolisten",  "tcp",         "-noreset", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        int rc = posix_spawnp(&pid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (rc != 0) {
            close(fds[0]);
            xvfbError_ = "not installed";
            return false;
        }
        pid_ = pid;
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        while (poll(&p, 1, 20000) > 0) {
            char c = 0;
            if (read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        close(fds[0]);
        if (number.empty()) {
            xvfbError_ = "it did not report a display";
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
            return false;
        }
        setenv("DISPLAY", (":" + number).c_str(), 1);
        return true;
    }

    pid_t pid_ = -1;
    std::string problem_, xvfbError_;
};

}  // namespace velmor_test
