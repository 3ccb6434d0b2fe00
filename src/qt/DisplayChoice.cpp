// SPDX-License-Identifier: MIT
#include "DisplayChoice.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace {

// Settles which platform Qt will try and what the user is told if none opens. chooseDisplay sets
// QT_QPA_PLATFORM and the sentence in g_missing, so it must run before Qt's application object is
// created. watchForNoDisplay then installs onQtMessage, which passes ordinary messages on but ends
// the program with that sentence on a fatal one, until displayOpened puts the former handler back.
const char* const kNoDisplay =
    "no display to show the panel on: DISPLAY names no X server that answers, and "
    "WAYLAND_DISPLAY no Wayland compositor";
const char* const kNoX11 =
    "no display to show the panel on: DISPLAY names no X server that answers";
const char* const kNoWayland =
    "no display to show the panel on: WAYLAND_DISPLAY names no Wayland compositor that answers";

/// What to say should no platform open; set by chooseDisplay().
const char* g_missing = kNoDisplay;
QtMessageHandler g_previous = nullptr;

/// The first platform Qt tries, of a list such as "xcb;wayland" or "xcb:option".
QByteArray firstPlatform(const QByteArray& platforms) {
    return platforms.split(';').front().split(':').front();
}

void onQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
        if (g_previous)
            g_previous(type, context, text);
        else
            std::fprintf(stderr, "%s\n", qUtf8Printable(qFormatLogMessage(type, context, text)));
        return;
    }
    // Qt ends the program after a fatal message; here it ends with the user's sentence instead.
    std::fprintf(stderr, "%s\npult: %s\n", qUtf8Printable(text), g_missing);
    // _Exit runs no destructors or exit handlers and need not flush streams, so the message is
    // flushed first.
    std::fflush(stderr);
    std::_Exit(1);
}

} // namespace

std::optional<std::string> chooseDisplay() {
    const QByteArray asked = qgetenv("QT_QPA_PLATFORM");
    if (!asked.isEmpty()) {
        const QByteArray first = firstPlatform(asked);
        // Only a single named platform can be blamed by name: "xcb:option" gives the X11 sentence,
        // while "wayland;xcb" gives the general one.
        const bool alone = !asked.contains(';');
        g_missing = alone && first == "xcb"       ? kNoX11
                    : alone && first == "wayland" ? kNoWayland
                                                  : kNoDisplay;
        return std::nullopt;
    }
    const bool x11 = !qEnvironmentVariableIsEmpty("DISPLAY");
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (!x11 && !wayland)
        return std::string(kNoDisplay);
    // With both variables set, Qt tries X11 first and then Wayland; a variable that is set but
    // empty counts as missing.
    qputenv("QT_QPA_PLATFORM", x11 && wayland ? "xcb;wayland" : x11 ? "xcb" : "wayland");
    g_missing = x11 && wayland ? kNoDisplay : x11 ? kNoX11 : kNoWayland;
    return std::nullopt;
}

void watchForNoDisplay() {
    g_previous = qInstallMessageHandler(onQtMessage);
}

void displayOpened() {
    qInstallMessageHandler(g_previous);
}
