// SPDX-License-Identifier: MIT
// The X11 backend against a real server and a real client: an xterm that writes what it is
// typed into a file.
#include "X11Desktop.h"
#include "KeyMapLedger.h"
#include "Utf8Text.h"
#include "XSession.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "X11KeyMap.h" // after Qt: Xlib defines Status and Bool

#include <csignal>
#include <tuple>

namespace {

class X11DesktopTest : public ::testing::Test {
  protected:
    static inline XSession* session = nullptr;
    static inline QTemporaryDir* dir = nullptr;
    static inline Display* dpy = nullptr; // the test's own view of the server
    static inline qint64 xtermPid = 0;
    static inline int xkbEventBase = 0;

    static void SetUpTestSuite() {
        session = new XSession;
        dir = new QTemporaryDir;
        QString error;
        if (!session->start(800, 600, /*windowManager=*/false, &error)) {
            ADD_FAILURE() << error.toStdString();
            return;
        }
        // Without a window manager the focus follows the pointer, so the keys go to the xterm.
        QProcess& xterm =
            session->spawn(QStringLiteral("xterm"),
                           {QStringLiteral("-u8"), QStringLiteral("-T"), QStringLiteral("typed"),
                            QStringLiteral("-geometry"), QStringLiteral("100x10+0+0"),
                            QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"),
                            QStringLiteral("exec cat >> '%1'").arg(out())});
        xtermPid = xterm.processId();
        dpy = XOpenDisplay(session->display().toLocal8Bit().constData());
        int opcode = 0, xkbError = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
        if (dpy && XkbQueryExtension(dpy, &opcode, &xkbEventBase, &xkbError, &major, &minor))
            XkbSelectEvents(dpy, XkbUseCoreKbd, XkbMapNotifyMask, XkbMapNotifyMask);
        const bool ready = XSession::waitFor(
            [] {
                return QFile::exists(out()) &&
                       !session->windows(QStringLiteral("^typed$")).isEmpty();
            },
            20000);
        if (!ready)
            ADD_FAILURE() << "the xterm did not come up";
        session->xdotool(
            {QStringLiteral("mousemove"), QStringLiteral("200"), QStringLiteral("60")});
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
        return typed(expected);
    }

    /// What reached the client once it has written as much as `expected` (or the time is up).
    static std::string typed(const std::string& expected) {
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

    std::vector<KeySym> keyMap() { return keyMapOf(dpy); }

    /// How many changes of the keyboard map the server has announced so far.
    static int mapChanges() {
        static int seen = 0;
        XSync(dpy, False);
        while (XPending(dpy)) {
            XEvent e;
            XNextEvent(dpy, &e);
            if (e.type == xkbEventBase &&
                reinterpret_cast<XkbAnyEvent*>(&e)->xkb_type == XkbMapNotify)
                ++seen;
        }
        return seen;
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
    EXPECT_EQ(typeLines(lines),
              lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n" + lines[3] + "\n");
}

TEST_F(X11DesktopTest, ControlCharactersAreNotTyped) {
    // A line after it says when the client has read all there is: what was left out never comes.
    for (const char* line : {"QNH 10\n12\t!", "end"}) {
        desktop->typeText(line);
        desktop->pressEnter();
    }
    desktop->waitProcessed();
    EXPECT_EQ(typed("QNH 1012!\nend\n"), "QNH 1012!\nend\n");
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

TEST_F(X11DesktopTest, SpareKeysKeepTheirCharactersForALateReaderAndTheMapIsPutBackAtTheEnd) {
    const std::vector<KeySym> before = keyMap();
    // The client reads its keys three seconds after they were sent.
    ASSERT_EQ(::kill(pid_t(xtermPid), SIGSTOP), 0);
    desktop->typeLines("Wind is 240° 15 kts", 1);
    desktop->typeLines("Gruß Q.V.", 1);
    desktop->waitProcessed();
    QTest::qWait(3000); // the client's lateness, not a wait for a result
    ASSERT_EQ(::kill(pid_t(xtermPid), SIGCONT), 0);
    EXPECT_EQ(typed("Wind is 240° 15 kts\nGruß Q.V.\n"), "Wind is 240° 15 kts\nGruß Q.V.\n");
    EXPECT_NE(keyMap(), before);
    desktop.reset();
    EXPECT_EQ(keyMap(), before);
}

TEST_F(X11DesktopTest, ThirtySixMissingCharactersInALongPhraseTakeOneMapChange) {
    // 24 Greek and 12 Cyrillic letters between ASCII ones: 200 characters, two characters on
    // each spare code.
    const std::string missing = "αβγδεζηθικλμνξοπρστυφχψωАБВГДЕЖЗИЙКЛ";
    std::string text;
    for (std::size_t i = 0, n = 0; n < 200; ++n) {
        if (n % 5 == 4 && i < missing.size()) {
            text += missing.substr(i, 2);
            i += 2;
        } else {
            text += char('a' + n % 26);
        }
    }
    // What the server announces for one change of the map, counted on one character.
    int changesBefore = mapChanges();
    EXPECT_EQ(typeLines({"é"}), "é\n");
    const int oneChange = mapChanges() - changesBefore;
    ASSERT_GT(oneChange, 0);

    QFile::resize(out(), 0);
    changesBefore = mapChanges();
    EXPECT_EQ(typeLines({text}), text + "\n");
    EXPECT_EQ(mapChanges() - changesBefore, oneChange);
}

TEST_F(X11DesktopTest, APhraseThatCannotBeTypedWholeIsNotTypedAtAllAndSaysWhy) {
    const std::vector<KeySym> before = keyMap();
    // More distinct characters than the spare codes of the server's map can hold at once.
    std::string many = "CJK ";
    for (char32_t i = 0; i < 160; ++i)
        appendUtf8(many, U'\u4E00' + i);
    desktop->typeLines(many, 1);
    desktop->waitProcessed();
    ASSERT_TRUE(desktop->deliveryProblem().has_value());
    EXPECT_NE(desktop->deliveryProblem()->find("160 characters"), std::string::npos)
        << *desktop->deliveryProblem();
    // The next delivery starts afresh; the client got only its line.
    ASSERT_TRUE(desktop->holdPointer());
    EXPECT_FALSE(desktop->deliveryProblem().has_value());
    desktop->releasePointer();
    desktop->setCursorPos({200, 60}); // back over the xterm, where the keys go
    EXPECT_EQ(typeLines({"Gruß"}), "Gruß\n");
    desktop.reset();
    EXPECT_EQ(keyMap(), before);
}

TEST_F(X11DesktopTest, KeysTakenForOthersWhileTheyMayBeUnreadAreNamed) {
    // 150 distinct characters, nearly all the spare keys; the next phrase needs three more.
    std::string many = "CJK ";
    for (char32_t i = 0; i < 150; ++i)
        appendUtf8(many, U'\u4E00' + i);
    EXPECT_EQ(typeLines({many}), many + "\n");
    EXPECT_FALSE(desktop->deliveryProblem().has_value());
    QFile::resize(out(), 0);
    // That one waits until the keys it takes have not been typed with for 5 s, and says that
    // a client later than that would read other characters.
    EXPECT_EQ(typeLines({"Ωψϑ"}), "Ωψϑ\n");
    ASSERT_TRUE(desktop->deliveryProblem().has_value());
    EXPECT_NE(desktop->deliveryProblem()->find("now type other characters"), std::string::npos)
        << *desktop->deliveryProblem();
    EXPECT_NE(desktop->deliveryProblem()->find("一"), std::string::npos)
        << *desktop->deliveryProblem();
}

TEST_F(X11DesktopTest, TheLedgerNamesACodeBeforeTheMapCarriesIt) {
    // A panel killed between the two leaves nothing bound that the next one does not know of:
    // the record of the binding comes first, the change of the map after it.
    const Window root = DefaultRootWindow(dpy);
    const Atom ledger = XInternAtom(dpy, "_BERLIN_PULT_SPARE_KEYS", False);
    XSelectInput(dpy, root, PropertyChangeMask);
    mapChanges(); // what came before
    EXPECT_EQ(typeLines({"ŧ"}), "ŧ\n");
    XSync(dpy, False);
    std::vector<std::string> order;
    while (XPending(dpy)) {
        XEvent e;
        XNextEvent(dpy, &e);
        if (e.type == PropertyNotify && e.xproperty.atom == ledger)
            order.push_back("ledger");
        else if (e.type == xkbEventBase &&
                 reinterpret_cast<XkbAnyEvent*>(&e)->xkb_type == XkbMapNotify &&
                 (order.empty() || order.back() != "map"))
            order.push_back("map");
    }
    XSelectInput(dpy, root, NoEventMask);
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.front(), "ledger");
}

TEST_F(X11DesktopTest, WhatAKilledPanelHeldIsLetGoOfByTheNextAsItStartsOrBeforeItsPress) {
    // The next panel may start after the kill, or run already: then it lets go of it before
    // the press waits for the user's modifier keys, which the dead panel's Shift is not.
    for (const bool startsAfter : {true, false}) {
        SCOPED_TRACE(startsAfter ? "started after the kill" : "running already");
        if (startsAfter)
            desktop.reset();
        // A panel killed while it typed: it had recorded Shift and a spare code down, the
        // fourth group locked away from the user's Caps Lock and first group; its owner name
        // has no owner.
        const Window root = DefaultRootWindow(dpy);
        const Atom gone = XInternAtom(dpy, "_BERLIN_PULT_PANEL_gone", False);
        const KeyCode shift = XKeysymToKeycode(dpy, XK_Shift_L);
        const std::string record = formatHeld({{std::uint32_t(gone), LockMask, 0, {93, shift}}});
        const Atom held = XInternAtom(dpy, "_BERLIN_PULT_HELD_KEYS", False);
        XChangeProperty(dpy, root, held, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(record.data()), int(record.size()));
        // Down while empty, so that it types nothing into the client; then it carried four
        // groups, so that the fourth could be locked.
        XTestFakeKeyEvent(dpy, shift, True, CurrentTime);
        XTestFakeKeyEvent(dpy, 93, True, CurrentTime);
        XSync(dpy, False);
        session->run(QStringLiteral("xmodmap"),
                     {QStringLiteral("-e"), QStringLiteral("keycode 93 = a A b B c C d D")});
        XkbLockGroup(dpy, XkbUseCoreKbd, 3);
        XSync(dpy, False);
        const auto state = [] {
            XkbStateRec st{};
            XkbGetState(dpy, XkbUseCoreKbd, &st);
            char keys[32] = {};
            XQueryKeymap(dpy, keys);
            int down = 0;
            for (char byte : keys)
                down += __builtin_popcount(static_cast<unsigned char>(byte));
            return std::tuple{unsigned(st.base_mods), unsigned(st.locked_mods),
                              int(st.locked_group), down};
        };
        ASSERT_EQ(state(), std::tuple(unsigned(ShiftMask), 0u, 3, 2));

        if (startsAfter)
            desktop = createX11Desktop(session->display().toLocal8Bit().constData());
        else
            desktop->releaseWhatTheGoneHeld();
        // The user's Caps Lock is back, nothing else is held, and the record is gone.
        EXPECT_EQ(state(), std::tuple(0u, unsigned(LockMask), 0, 0));
        Atom type = None;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(dpy, root, held, 0, 1024, False, AnyPropertyType, &type, &format, &n,
                           &after, &data);
        if (data)
            XFree(data);
        EXPECT_EQ(type, Atom(None));
        XkbLockModifiers(dpy, XkbUseCoreKbd, LockMask, 0);
        session->run(QStringLiteral("xmodmap"),
                     {QStringLiteral("-e"), QStringLiteral("keycode 93 =")});
        QFile::resize(out(), 0);
        EXPECT_EQ(typeLines({"Gruß Q.V."}), "Gruß Q.V.\n");
    }
}

TEST_F(X11DesktopTest, PressesDuringTheHoldReachNoWindowAndAreHandedBack) {
    const Window w = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 400, 300, 100, 100, 0, 0, 0);
    XSelectInput(dpy, w, ButtonPressMask);
    XMapRaised(dpy, w);
    ASSERT_TRUE(XSession::waitFor(
        [&] {
            XWindowAttributes a{};
            return XGetWindowAttributes(dpy, w, &a) && a.map_state == IsViewable;
        },
        5000));
    const auto pressesOnW = [&] {
        XSync(dpy, False);
        std::vector<PixelPoint> got;
        XEvent e;
        while (XCheckWindowEvent(dpy, w, ButtonPressMask, &e))
            got.push_back({e.xbutton.x_root, e.xbutton.y_root});
        return got;
    };

    ASSERT_TRUE(desktop->holdPointer());
    ASSERT_TRUE(
        session->xdotool({QStringLiteral("mousemove"), QStringLiteral("450"), QStringLiteral("350"),
                          QStringLiteral("click"), QStringLiteral("1")}));
    // The desktop's own click still reaches the window under the pointer.
    desktop->setCursorPos({420, 320});
    desktop->leftDown();
    desktop->leftUp();
    ASSERT_TRUE(session->xdotool({QStringLiteral("click"), QStringLiteral("1")}));
    EXPECT_EQ(desktop->releasePointer(), (std::vector<PixelPoint>{{450, 350}, {420, 320}}));
    EXPECT_EQ(pressesOnW(), (std::vector<PixelPoint>{{420, 320}}));

    // Without the hold a press goes where the pointer is.
    ASSERT_TRUE(session->xdotool({QStringLiteral("click"), QStringLiteral("1")}));
    EXPECT_EQ(pressesOnW(), (std::vector<PixelPoint>{{420, 320}}));
    EXPECT_TRUE(desktop->releasePointer().empty());
    XDestroyWindow(dpy, w);
    desktop->setCursorPos({200, 60}); // back over the xterm, where the keys go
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
