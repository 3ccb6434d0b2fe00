// SPDX-License-Identifier: MIT
// The X11 backend against a real server and a real client: an xterm that writes what it is
// typed into a file.
#include "X11Desktop.h"
#include "XSession.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace {

class X11DesktopTest : public ::testing::Test {
protected:
    static inline XSession* session = nullptr;
    static inline QTemporaryDir* dir = nullptr;
    static inline Display* dpy = nullptr; // the test's own view of the server

    static void SetUpTestSuite() {
        session = new XSession;
        dir = new QTemporaryDir;
        QString error;
        if (!session->start(800, 600, /*windowManager=*/false, &error)) {
            ADD_FAILURE() << error.toStdString();
            return;
        }
        // Without a window manager the focus follows the pointer, so the keys go to the xterm.
        session->spawn(QStringLiteral("xterm"),
                       {QStringLiteral("-u8"), QStringLiteral("-T"), QStringLiteral("typed"),
                        QStringLiteral("-geometry"), QStringLiteral("100x10+0+0"),
                        QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"),
                        QStringLiteral("exec cat >> '%1'").arg(out())});
        dpy = XOpenDisplay(session->display().toLocal8Bit().constData());
        const bool ready = XSession::waitFor(
            [] { return QFile::exists(out()) && !session->windows(QStringLiteral("^typed$")).isEmpty(); },
            20000);
        if (!ready)
            ADD_FAILURE() << "the xterm did not come up";
        session->xdotool({QStringLiteral("mousemove"), QStringLiteral("200"), QStringLiteral("60")});
    }
    static void TearDownTestSuite() {
        if (dpy)
            XCloseDisplay(dpy);
        delete session;
        delete dir;
    }
    static QString out() { return dir->filePath(QStringLiteral("typed.txt")); }

    std::unique_ptr<Desktop> desktop;

    void SetUp() override {
        ASSERT_NE(dpy, nullptr);
        desktop = createX11Desktop(session->display().toLocal8Bit().constData());
        ASSERT_NE(desktop, nullptr);
        QFile::resize(out(), 0);
    }

    /// Types the lines, each with Enter, and returns what reached the client once it has
    /// written as many lines (or the time is up).
    std::string typeLines(const std::vector<std::string>& lines) {
        std::string expected;
        for (const std::string& l : lines) {
            desktop->typeText(l);
            desktop->pressEnter();
            desktop->waitProcessed();
            expected += l + "\n";
        }
        std::string got;
        XSession::waitFor(
            [&] {
                QFile f(out());
                got = f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
                return got.size() >= expected.size();
            },
            10000);
        return got;
    }

    std::vector<KeySym> keyMap() {
        int min = 0, max = 0, per = 0;
        XDisplayKeycodes(dpy, &min, &max);
        KeySym* syms = XGetKeyboardMapping(dpy, KeyCode(min), max - min + 1, &per);
        std::vector<KeySym> v(syms, syms + (max - min + 1) * per);
        XFree(syms);
        return v;
    }

    unsigned lockedMods() {
        XkbStateRec st{};
        XkbGetState(dpy, XkbUseCoreKbd, &st);
        return st.locked_mods;
    }
};

TEST_F(X11DesktopTest, CharactersOffTheKeyboardMapArriveExactlyWithoutAnyDelay) {
    // The US map of the server has none of these; 48 Greek and Cyrillic letters are more
    // than there are spare key codes, so that text goes in pieces.
    const std::vector<std::string> lines{
        "Wind is 240° 15 kts, cleared to land RWY 25L",
        "Guten Tag! Wie geht's ? Ich bin jetzt online. / Gruß Q.V.",
        "Grüße, Übermaß, 10°, €, ©",
        "αβγδεζηθικλμνξοπρστυφχψω АБВГДЕЖЗИЙКЛМНОПРСТУФХЦ",
    };
    EXPECT_EQ(typeLines(lines), lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n" + lines[3] + "\n");
}

TEST_F(X11DesktopTest, ControlCharactersAreNotTyped) {
    EXPECT_EQ(typeLines({"QNH 10\n12\t!"}), "QNH 1012!\n");
}

TEST_F(X11DesktopTest, CapsLockAndAHeldShiftChangeNoLetter) {
    ASSERT_TRUE(session->xdotool({QStringLiteral("key"), QStringLiteral("Caps_Lock")}));
    ASSERT_TRUE(XSession::waitFor([&] { return (lockedMods() & LockMask) != 0; }, 5000));
    EXPECT_EQ(typeLines({"Gruß Q.V. abc ü"}), "Gruß Q.V. abc ü\n");
    // The lock is the user's: it is on again afterwards.
    EXPECT_NE(lockedMods() & LockMask, 0u);
    ASSERT_TRUE(session->xdotool({QStringLiteral("key"), QStringLiteral("Caps_Lock")}));
    ASSERT_TRUE(XSession::waitFor([&] { return (lockedMods() & LockMask) == 0; }, 5000));

    QFile::resize(out(), 0);
    ASSERT_TRUE(session->xdotool({QStringLiteral("keydown"), QStringLiteral("Shift_L")}));
    EXPECT_EQ(typeLines({"set transponder to mode <standby>"}),
              "set transponder to mode <standby>\n");
    session->xdotool({QStringLiteral("keyup"), QStringLiteral("Shift_L")});
}

TEST_F(X11DesktopTest, TheKeyboardMapIsPutBackAfterTyping) {
    const std::vector<KeySym> before = keyMap();
    EXPECT_EQ(typeLines({"° ß ü"}), "° ß ü\n");
    EXPECT_NE(keyMap(), before); // the spare codes still carry the characters for a while
    EXPECT_TRUE(XSession::waitFor([&] { return keyMap() == before; }, 10000));
    desktop.reset();
    EXPECT_EQ(keyMap(), before);
}

TEST_F(X11DesktopTest, MovesThePointerAndTellsWhereItIs) {
    desktop->setCursorPos({123, 45});
    desktop->waitProcessed();
    EXPECT_EQ(desktop->cursorPos(), (PixelPoint{123, 45}));
    EXPECT_EQ(session->pointer(), QPoint(123, 45));
    desktop->setCursorPos({200, 60});
    desktop->waitProcessed();
}

} // namespace
