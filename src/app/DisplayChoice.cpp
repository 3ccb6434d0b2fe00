// SPDX-License-Identifier: MIT
#include "DisplayChoice.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#if defined(__unix__) && !defined(__APPLE__)
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <utility>
#if defined(PULT_APP_X11)
#include <X11/Xlib.h>
#endif

namespace {

#if defined(PULT_APP_X11)
// The probe's connection stays open until Qt has its own: an X server with no other client
// resets when its last client leaves, and a connection made during the reset is refused, which
// would end the program in Qt's abort after all.
Display* g_probe = nullptr;
#endif

bool x11Answers() {
#if defined(PULT_APP_X11)
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    if (!g_probe)
        g_probe = XOpenDisplay(nullptr);
    return g_probe != nullptr;
#else
    return false;
#endif
}

/// Whether a compositor listens on the socket WAYLAND_DISPLAY names.
bool waylandAnswers() {
    const QByteArray name = qgetenv("WAYLAND_DISPLAY");
    if (name.isEmpty())
        return false;
    const QByteArray path =
        name.startsWith('/') ? name : qgetenv("XDG_RUNTIME_DIR") + '/' + name;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (std::size_t(path.size()) >= sizeof(addr.sun_path))
        return false;
    std::memcpy(addr.sun_path, path.constData(), std::size_t(path.size()));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return ok;
}

const char* const kNoDisplay =
    "no display to show the panel on: DISPLAY names no X server that answers, and "
    "WAYLAND_DISPLAY no Wayland compositor";

} // namespace

std::optional<std::string> chooseDisplay() {
    const QByteArray asked = qgetenv("QT_QPA_PLATFORM");
    const QByteArray first = asked.split(';').front().split(':').front();
    if (first == "xcb")
        return x11Answers() ? std::nullopt
                            : std::optional<std::string>("no display to show the panel on: "
                                                         "DISPLAY names no X server that answers");
    if (first == "wayland")
        return waylandAnswers() ? std::nullopt
                                : std::optional<std::string>(
                                      "no display to show the panel on: WAYLAND_DISPLAY names no "
                                      "Wayland compositor that answers");
    if (!asked.isEmpty())
        return std::nullopt; // offscreen, vnc and the like: Qt's own affair
    if (x11Answers())
        qputenv("QT_QPA_PLATFORM", "xcb");
    else if (waylandAnswers())
        qputenv("QT_QPA_PLATFORM", "wayland");
    else
        return std::string(kNoDisplay);
    return std::nullopt;
}

void releaseDisplayProbe() {
#if defined(PULT_APP_X11)
    if (g_probe)
        XCloseDisplay(std::exchange(g_probe, nullptr));
#endif
}

#else

std::optional<std::string> chooseDisplay() { return std::nullopt; }
void releaseDisplayProbe() {}

#endif
