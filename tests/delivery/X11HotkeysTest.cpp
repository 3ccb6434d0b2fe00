// SPDX-License-Identifier: MIT
// The X11 hotkey grabs against a real server: which hotkeys it refuses, and why.
#include "X11Hotkeys.h"
#include "Hotkey.h"
#include "XSession.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <variant>

namespace {

Hotkey hotkey(const char* text) {
    return std::get<Hotkey>(parseHotkey(text));
}

bool g_refused = false;
int noteRefusal(Display*, XErrorEvent* e) {
    g_refused = g_refused || e->error_code == BadAccess;
    return 0;
}

TEST(X11Hotkeys, AKeyTheKeyboardLacksIsToldFromOneAnotherProgramHolds) {
    XSession x;
    QString error;
    ASSERT_TRUE(x.start(640, 480, /*windowManager=*/false, &error)) << error.toStdString();
    const QByteArray name = x.display().toLocal8Bit();
    // Another program holds Ctrl+Alt+L before the panel asks.
    Display* other = XOpenDisplay(name.constData());
    ASSERT_TRUE(other);
    const XErrorHandler previous = XSetErrorHandler(noteRefusal);
    XGrabKey(other, XKeysymToKeycode(other, XK_l), ControlMask | Mod1Mask, DefaultRootWindow(other),
             False, GrabModeAsync, GrabModeAsync);
    XSync(other, False);
    XSetErrorHandler(previous);
    ASSERT_FALSE(g_refused);

    const auto grabs = createX11Hotkeys(name.constData());
    ASSERT_FALSE(grabs->unavailable());
    // The server's keyboard has F1 to F12 only.
    ASSERT_EQ(XKeysymToKeycode(other, XK_F13), 0);
    const std::vector<Hotkey> keys = {hotkey("Ctrl+Alt+F13"), hotkey("Ctrl+Alt+L"),
                                      hotkey("Ctrl+Alt+T")};
    EXPECT_EQ(grabs->registerHotkeys(keys), (std::vector<std::size_t>{0, 1}));
    EXPECT_FALSE(grabs->hasKeysFor(keys[0]));
    EXPECT_TRUE(grabs->hasKeysFor(keys[1]));
    EXPECT_TRUE(grabs->hasKeysFor(keys[2]));

    // With F13 on a key of its own, the keyboard has it.
    ASSERT_EQ(x.run(QStringLiteral("xmodmap"),
                    {QStringLiteral("-e"), QStringLiteral("keycode 191 = F13")}),
              QString());
    // The grabs learn of the new map as the panel has them do, from the server's notice.
    EXPECT_TRUE(XSession::waitFor(
        [&] {
            grabs->dispatch();
            return grabs->hasKeysFor(keys[0]);
        },
        5000));
    XCloseDisplay(other);
}

} // namespace
