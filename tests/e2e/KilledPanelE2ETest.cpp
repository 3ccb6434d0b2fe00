// SPDX-License-Identifier: MIT
// A panel killed (SIGKILL) while it types leaves the keyboard as the user had it: once the
// next panel has started, no modifier, group or key is held, and that panel types exactly.
// The kill falls after a given number of the first one's keys have reached the server, from
// the first key to the middle of a long phrase of capitals and characters missing from the
// layout (which take Shift and the further groups of the spare codes).
#include "PanelSession.h"
#include "PhraseProfile.h"
#include "Utf8Text.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

#ifndef PULT_BINARY
#error "PULT_BINARY must name the panel's executable"
#endif
#ifndef PULT_NORTH_PROFILE
#error "PULT_NORTH_PROFILE must name tests/support/north.toml"
#endif

namespace {

const QString kOut = QStringLiteral("client.txt");
const QStringList kNoWeather{QStringLiteral("--metar-url"),
                             QStringLiteral("http://127.0.0.1:9/{icao}")};
const std::string kGerman = "Gruß, 240° über";
const QString kTitles = QStringLiteral("Nord Pult|Aktive RWY");

/// 100 capitals, each before one of 100 distinct CJK characters: Shift on every other key,
/// and more missing characters than the first group of the spare codes holds.
std::string longPhrase() {
    std::string s;
    for (char32_t i = 0; i < 100; ++i) {
        s += char('A' + i % 26);
        appendUtf8(s, U'\u4E00' + i * 5);
    }
    return s;
}

QString writeProfile(const QString& dir) {
    return writeProfileWithPhrases(QStringLiteral(PULT_NORTH_PROFILE), dir,
                                   QStringLiteral("kill.toml"),
                                   {{"Contact Hamburg Tower on 121.280", longPhrase()},
                                    {"Contact Hamburg Ground on 121.805", kGerman}});
}

/// The keyboard as the server has it: modifiers held or locked, the locked group, keys down.
struct KeyboardState {
    unsigned baseMods = 0, lockedMods = 0;
    int group = 0;
    int keysDown = 0;
    bool clean() const { return baseMods == 0 && lockedMods == 0 && group == 0 && keysDown == 0; }
};

class KilledPanelE2E : public ::testing::Test {
  protected:
    PanelSession s;
    Display* dpy = nullptr;
    int xiOpcode = 0, xkbEvent = 0;
    std::size_t presses = 0, mapChanges = 0;

    void SetUp() override {
        QString error;
        ASSERT_TRUE(s.x.start(1280, 1024, true, &error)) << error.toStdString();
        dpy = XOpenDisplay(s.x.display().toLocal8Bit().constData());
        ASSERT_NE(dpy, nullptr);
        int event = 0, err = 0;
        ASSERT_TRUE(XQueryExtension(dpy, "XInputExtension", &xiOpcode, &event, &err));
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(bits, XI_RawKeyPress);
        XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits};
        XISelectEvents(dpy, DefaultRootWindow(dpy), &mask, 1);
        int xkbOpcode = 0, xkbError = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
        ASSERT_TRUE(XkbQueryExtension(dpy, &xkbOpcode, &xkbEvent, &xkbError, &major, &minor));
        XkbSelectEvents(dpy, XkbUseCoreKbd, XkbMapNotifyMask, XkbMapNotifyMask);
        XSync(dpy, False);
    }
    void TearDown() override {
        if (dpy)
            XCloseDisplay(dpy);
    }

    /// The key presses the server has made so far, whoever reads them, and the changes of the
    /// keyboard map.
    std::size_t keyPresses() {
        XSync(dpy, False);
        while (XPending(dpy)) {
            XEvent e;
            XNextEvent(dpy, &e);
            if (e.type == GenericEvent && e.xcookie.extension == xiOpcode)
                ++presses;
            else if (e.type == xkbEvent)
                ++mapChanges;
        }
        return presses;
    }

    KeyboardState keyboard() {
        KeyboardState k;
        XkbStateRec st{};
        XkbGetState(dpy, XkbUseCoreKbd, &st);
        k.baseMods = st.base_mods;
        k.lockedMods = st.locked_mods;
        k.group = st.locked_group;
        char keys[32] = {};
        XQueryKeymap(dpy, keys);
        for (char byte : keys)
            k.keysDown += __builtin_popcount(static_cast<unsigned char>(byte));
        return k;
    }

    /// Starts the copy of the panel that start() made again, and finds its window.
    bool startAgain(const QStringList& args) {
        const QString copy =
            QDir(s.dir.path()).filePath(QFileInfo(QStringLiteral(PULT_BINARY)).fileName());
        s.process = &s.x.spawn(copy, args);
        return XSession::waitFor(
            [&] {
                // Framed by openbox first: until then it is not yet where it will be, and a
                // click by its place would miss it by the title bar.
                for (const QString& w : s.x.windows(kTitles))
                    if (s.x.geometry(w).width() > 100 && s.x.managed(w)) {
                        s.panel = w;
                        return true;
                    }
                return false;
            },
            20000);
    }

    void press(QPoint p) {
        XTestFakeMotionEvent(dpy, -1, p.x(), p.y(), CurrentTime);
        XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
        XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
        XFlush(dpy);
    }
};

TEST_F(KilledPanelE2E, TheNextPanelLetsGoOfWhatAKilledOneHeldAndTypesExactly) {
    const QString profile = writeProfile(s.dir.path());
    ASSERT_FALSE(profile.isEmpty());
    const QStringList args = QStringList{QStringLiteral("--profile"), profile} + kNoWeather;
    ASSERT_EQ(s.start(QStringLiteral(PULT_BINARY), args).toStdString(), "");
    ASSERT_EQ(
        s.startClient(QStringLiteral("client"), QStringLiteral("100x6+0+900"), kOut).toStdString(),
        "");
    const QString before = s.x.run(QStringLiteral("xmodmap"), {QStringLiteral("-pke")});
    // Killed once this many of its keys have been made: none, as soon as it has changed the
    // map for them; its first, early, in the middle.
    for (std::size_t after : {0u, 1u, 8u, 40u, 120u, 200u}) {
        SCOPED_TRACE("killed after " + std::to_string(after) + " keys");
        s.empty(kOut);
        const std::size_t start = keyPresses(), changes = mapChanges;
        press(s.centre("Command26"));
        ASSERT_TRUE(XSession::waitFor(
            [&] { return keyPresses() >= start + after && mapChanges > changes; }, 20000));
        ::kill(pid_t(s.process->processId()), SIGKILL);
        ASSERT_TRUE(s.process->waitForFinished(10000));
        const KeyboardState left = keyboard();
        std::printf("killed after %zu keys: modifiers held %#x, locked %#x, group %d, keys down "
                    "%d\n",
                    after, left.baseMods, left.lockedMods, left.group, left.keysDown);

        // The next panel lets go of it all as it starts, before it is ever pressed.
        const QString gone = s.panel;
        ASSERT_TRUE(XSession::waitFor([&] { return !s.x.windows(kTitles).contains(gone); }, 10000));
        ASSERT_TRUE(startAgain(args));
        EXPECT_TRUE(XSession::waitFor([&] { return keyboard().clean(); }, 10000))
            << "modifiers " << keyboard().baseMods << ", locks " << keyboard().lockedMods
            << ", group " << keyboard().group << ", keys down " << keyboard().keysDown;
        // Settled once its first fetch is over.
        ASSERT_TRUE(
            XSession::waitFor([&] { return s.title() == QStringLiteral("Nord Pult"); }, 20000));
        // What reached the client of the killed phrase waits in its line; Ctrl+U clears it.
        const QString client = s.x.windows(QStringLiteral("^client$")).value(0);
        s.clickAt(s.x.geometry(client).center());
        ASSERT_TRUE(XSession::waitFor(
            [&] {
                return s.x.windowName(
                           s.x.run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")})
                               .trimmed()) == QStringLiteral("client");
            },
            10000));
        s.x.xdotool({QStringLiteral("key"), QStringLiteral("ctrl+u")});
        s.empty(kOut);
        ASSERT_TRUE(s.click("Command28"));
        s.waitSize(kOut, kGerman.size() + 1);
        EXPECT_EQ(s.contents(kOut), kGerman + "\n");
    }
    s.x.xdotool({QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")});
    ::kill(pid_t(s.process->processId()), SIGTERM);
    ASSERT_TRUE(s.process->waitForFinished(10000));
    EXPECT_EQ(s.x.run(QStringLiteral("xmodmap"), {QStringLiteral("-pke")}).toStdString(),
              before.toStdString());
}

} // namespace
