// SPDX-License-Identifier: MIT
#pragma once

// A private headless Wayland compositor for tests: weston with a runtime folder and a socket of
// its own, started before any Qt object exists (so a test program can open its QApplication on
// it) and stopped when the session goes; it is told to end if the test process dies.

#include <QDir>
#include <QTemporaryDir>

#include <chrono>
#include <string>
#include <thread>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

class WestonSession {
public:
    WestonSession() = default;
    WestonSession(const WestonSession&) = delete;
    WestonSession& operator=(const WestonSession&) = delete;
    ~WestonSession() { stop(); }

    /// Starts weston and waits, at most `timeoutMs`, until it takes connections. On failure
    /// returns false and says why in `error`.
    bool start(std::string* error, int timeoutMs = 20000) {
        if (!m_dir.isValid()) {
            *error = "no temporary folder";
            return false;
        }
        const std::string dir = runtimeDir();
        const std::string log = dir + "/weston.log";
        m_pid = fork();
        if (m_pid < 0) {
            *error = "fork failed";
            return false;
        }
        if (m_pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
            ::unsetenv("DISPLAY");
            ::unsetenv("WAYLAND_DISPLAY");
            const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd >= 0) {
                ::dup2(fd, 1);
                ::dup2(fd, 2);
            }
            const std::string socket = "--socket=" + std::string(kSocket);
            ::execlp("weston", "weston", "--backend=headless-backend.so", socket.c_str(),
                     "--idle-time=0", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!answers()) {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                *error = "weston ended at start; see " + log;
                return false;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                *error = "weston did not take connections in time; see " + log;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    std::string runtimeDir() const { return QDir(m_dir.path()).absolutePath().toStdString(); }
    static constexpr const char* kSocket = "pult-test-wayland";

    /// Stops weston.
    void stop() {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (::waitpid(m_pid, nullptr, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, nullptr, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        m_pid = -1;
    }

private:
    bool answers() const {
        const std::string path = runtimeDir() + "/" + kSocket;
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        if (path.size() >= sizeof(addr.sun_path))
            return false;
        std::memcpy(addr.sun_path, path.c_str(), path.size());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
        ::close(fd);
        return ok;
    }

    QTemporaryDir m_dir;
    pid_t m_pid = -1;
};
