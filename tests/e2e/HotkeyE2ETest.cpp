// SPDX-License-Identifier: MIT
// Hotkeys end to end: the panel on a private X server with openbox, the keyboard focus in an
// xterm client, and the user's chords played through XTest. Another program (this test)
// holds one of the panel's hotkeys before the panel starts.
#include "BuiltinProfile.h"
#include "MetarServer.h"
#include "PanelSession.h"
#include "ProfileText.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#ifndef PULT_BINARY
#error "PULT_BINARY must name the panel's executable"
#endif

namespace {

const QString kClient = QStringLiteral("client.txt");
const QString kErrors = QStringLiteral("errors.txt");
const QString kSecond = QStringLiteral("second.txt");
const std::string kTegel = "Contact Tegel Tower on 124.52\n";
const std::string kTakeoff = "Wind is 240° 15 kts, cleared for take-off RWY 26L\n";

/// The built-in profile with hotkeys on the Tegel contact, the UNICOM contact, Tegel's
/// westward take-off and "PC".
std::string hotkeyProfile() {
    std::string text(builtinProfileText());
    text = withLinesAfter(text, "phrase = \"Contact Tegel Tower on 124.52\"", "hotkey = \"Ctrl+Alt+T\"\n");
    text = withLinesAfter(text, "phrase = \"Radar service is terminated", "hotkey = \"Ctrl+Alt+L\"\n");
    text = withLinesAfter(text, "takeoff = \"Wind is {dir}° {speed} kts, cleared for take-off RWY 26L\"",
                          "  hotkey = { takeoff = \"Ctrl+Alt+KP_1\" }\n");
    return withLinesBefore(text, "[[contact]]", "[hotkey]\ncalibrate = \"Ctrl+Alt+P\"\n\n");
}

Display* g_grabber = nullptr;
bool g_refused = false;
int noteRefusal(Display*, XErrorEvent* e) {
    g_refused = g_refused || e->error_code == BadAccess;
    return 0;
}

/// Grabs the key `code` with `mods` on the root window for the test's own connection, as
/// another program would; returns whether the server allowed it.
bool grabCodeAsAnotherProgram(int code, unsigned mods) {
    g_refused = false;
    XErrorHandler previous = XSetErrorHandler(noteRefusal);
    XGrabKey(g_grabber, code, mods, DefaultRootWindow(g_grabber), False, GrabModeAsync,
             GrabModeAsync);
    XSync(g_grabber, False);
    XSetErrorHandler(previous);
    return !g_refused;
}
bool grabAsAnotherProgram(KeySym keysym, unsigned mods) {
    return grabCodeAsAnotherProgram(XKeysymToKeycode(g_grabber, keysym), mods);
}
/// Whether another program can take the key `code` with `mods` now; it is given back at once.
bool codeFree(int code, unsigned mods) {
    if (!grabCodeAsAnotherProgram(code, mods))
        return false;
    XUngrabKey(g_grabber, code, mods, DefaultRootWindow(g_grabber));
    XSync(g_grabber, False);
    return true;
}

class HotkeyE2E : public ::testing::Test {
protected:
    static inline PanelSession* s = nullptr;
    static inline MetarServer* metar = nullptr;
    static inline Display* user = nullptr; // plays the user's keys
    static inline QString setupError;

    static void SetUpTestSuite() {
        s = new PanelSession;
        metar = new MetarServer;
        metar->reports = {{"EDDB", "EDDB 211350Z 24015KT 9999 FEW030 05/01 Q1011"}};
        setupError = setUp();
    }
    static QString setUp() {
        if (!metar->start())
            return QStringLiteral("cannot listen on loopback");
        QString error;
        if (!s->x.start(1280, 1024, /*windowManager=*/true, &error))
            return error;
        g_grabber = XOpenDisplay(s->x.display().toUtf8().constData());
        user = XOpenDisplay(s->x.display().toUtf8().constData());
        if (!g_grabber || !user)
            return QStringLiteral("cannot open the display");
        if (!grabAsAnotherProgram(XK_l, ControlMask | Mod1Mask))
            return QStringLiteral("the test could not take Ctrl+Alt+L first");
        QFile profile(s->dir.filePath(QStringLiteral("hotkeys.toml")));
        if (!profile.open(QIODevice::WriteOnly) ||
            profile.write(QByteArray::fromStdString(hotkeyProfile())) < 0)
            return QStringLiteral("cannot write the profile");
        profile.close();
        if (QString e = s->start(QStringLiteral(PULT_BINARY),
                                 {QStringLiteral("--profile"), profile.fileName(),
                                  QStringLiteral("--metar-url"), metar->urlTemplate()},
                                 kErrors);
            !e.isEmpty())
            return e;
        // The client covers the default input-line point (20, 939).
        if (QString e = s->startClient(QStringLiteral("client"), QStringLiteral("100x6+0+900"),
                                       kClient);
            !e.isEmpty())
            return e;
        // The second covers the point a calibration will teach, (140, 712).
        if (QString e = s->startClient(QStringLiteral("second"), QStringLiteral("60x5+100+650"),
                                       kSecond);
            !e.isEmpty())
            return e;
        if (!XSession::waitFor([&] { return s->title() == QStringLiteral("Berlin Pult"); }, 30000))
            return QStringLiteral("the first fetch did not end: ") + s->title();
        // The user works in the client: the keyboard is there, not on the panel.
        if (!s->clickAt({400, 960}))
            return QStringLiteral("cannot click the client");
        return {};
    }
    static void TearDownTestSuite() {
        if (user)
            XCloseDisplay(std::exchange(user, nullptr));
        if (g_grabber)
            XCloseDisplay(std::exchange(g_grabber, nullptr));
        delete s;
        delete metar;
    }
    void SetUp() override {
        ASSERT_TRUE(setupError.isEmpty()) << setupError.toStdString();
        s->empty(kClient);
    }

    static void key(KeySym sym, bool down) {
        XTestFakeKeyEvent(user, XKeysymToKeycode(user, sym), down ? True : False, CurrentTime);
        XSync(user, False);
    }
    /// Presses the keys in order and lets go of them in the reverse order.
    static void chord(std::initializer_list<KeySym> keys) {
        for (KeySym k : keys)
            key(k, true);
        for (auto k = std::rbegin(keys); k != std::rend(keys); ++k)
            key(*k, false);
    }
    static bool arrived(const std::string& text) {
        return s->waitSize(kClient, text.size()) && s->contents(kClient) == text;
    }
};

TEST_F(HotkeyE2E, AHotkeyTypesItsPhraseIntoTheWindowWithTheKeyboard) {
    chord({XK_Control_L, XK_Alt_L, XK_t});
    EXPECT_TRUE(arrived(kTegel)) << s->contents(kClient);
    // A keypad key, with Num Lock off as Xvfb starts: the key is the same either way.
    chord({XK_Control_L, XK_Alt_L, XK_KP_1});
    EXPECT_TRUE(arrived(kTegel + kTakeoff)) << s->contents(kClient);
}

TEST_F(HotkeyE2E, ModifiersHeldPastTheKeyTypeNothingUntilLetGo) {
    key(XK_Control_L, true);
    key(XK_Alt_L, true);
    key(XK_t, true);
    key(XK_t, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the user is slow to let go
    EXPECT_EQ(s->contents(kClient), "") << "typed while Ctrl+Alt were still held";
    key(XK_Alt_L, false);
    key(XK_Control_L, false);
    EXPECT_TRUE(arrived(kTegel)) << s->contents(kClient);
    // Nothing more came of the held keys: the next phrase follows the first directly.
    chord({XK_Control_L, XK_Alt_L, XK_t});
    EXPECT_TRUE(arrived(kTegel + kTegel)) << s->contents(kClient);
}

TEST_F(HotkeyE2E, AHotkeyAnotherProgramHoldsIsNamedOnceAndTheOthersWork) {
    const std::string errors = s->contents(kErrors);
    const std::string named = "the hotkey Ctrl+Alt+L is held by another program";
    const std::size_t first = errors.find(named);
    ASSERT_NE(first, std::string::npos) << errors;
    EXPECT_EQ(errors.find(named, first + 1), std::string::npos) << errors;
    EXPECT_EQ(errors.find("Ctrl+Alt+T"), std::string::npos) << errors;
    // The message line says it too; it stays in view.
    EXPECT_EQ(s->clientHeight(), twipsToPixels(kMessageHeightTwips));
    // The key goes to the program that holds it; the panel types nothing for it.
    chord({XK_Control_L, XK_Alt_L, XK_l});
    chord({XK_Control_L, XK_Alt_L, XK_t});
    EXPECT_TRUE(arrived(kTegel)) << s->contents(kClient);
}

TEST_F(HotkeyE2E, AHotkeyFollowsItsKeyToAnotherKeyCode) {
    // T and Z change places, as a change of layout would move them.
    const int t = XKeysymToKeycode(user, XK_t), z = XKeysymToKeycode(user, XK_z);
    const auto swap = [&](int forT, int forZ) {
        return s->x.run(QStringLiteral("xmodmap"),
                        {QStringLiteral("-e"), QStringLiteral("keycode %1 = t T").arg(forT),
                         QStringLiteral("-e"), QStringLiteral("keycode %1 = z Z").arg(forZ)}) ==
               QString();
    };
    ASSERT_TRUE(swap(z, t));
    // The panel takes the new key code before it gives back the old one: once the old one is
    // free, the hotkey is on the key that says T. Only the old one is tried, so the trial never
    // stands in the panel's way.
    ASSERT_TRUE(XSession::waitFor([&] { return codeFree(t, ControlMask | Mod1Mask); }, 5000));
    XTestFakeKeyEvent(user, XKeysymToKeycode(user, XK_Control_L), True, CurrentTime);
    XTestFakeKeyEvent(user, XKeysymToKeycode(user, XK_Alt_L), True, CurrentTime);
    XTestFakeKeyEvent(user, z, True, CurrentTime); // the key that says T now
    XTestFakeKeyEvent(user, z, False, CurrentTime);
    XTestFakeKeyEvent(user, XKeysymToKeycode(user, XK_Alt_L), False, CurrentTime);
    XTestFakeKeyEvent(user, XKeysymToKeycode(user, XK_Control_L), False, CurrentTime);
    XSync(user, False);
    EXPECT_TRUE(arrived(kTegel)) << s->contents(kClient);
    ASSERT_TRUE(swap(t, z));
    ASSERT_TRUE(XSession::waitFor([&] { return codeFree(z, ControlMask | Mod1Mask); }, 5000));
}

TEST_F(HotkeyE2E, PCByHotkeyEndsWithAReturnThatReachesNoClient) {
    s->empty(kSecond);
    // The message line out of view first (the extra row opened and closed), so that it shows
    // when the calibration asks for the pointer; the panel holds Return by then.
    ASSERT_TRUE(s->clickAt(s->centre("Label10"), 2));
    ASSERT_TRUE(XSession::waitFor(
        [&] { return s->clientHeight() == twipsToPixels(kExtraHeightTwips); }, 5000));
    ASSERT_TRUE(s->click("Command48"));
    ASSERT_TRUE(XSession::waitFor(
        [&] { return s->clientHeight() == twipsToPixels(kCompactHeightTwips); }, 5000));
    ASSERT_TRUE(s->clickAt({400, 960})); // the keyboard back in the first client
    chord({XK_Control_L, XK_Alt_L, XK_p});
    ASSERT_TRUE(XSession::waitFor(
        [&] { return s->clientHeight() == twipsToPixels(kMessageHeightTwips); }, 5000));
    // The pointer onto the second client's line, the keyboard still in the first.
    ASSERT_TRUE(s->x.xdotool({QStringLiteral("mousemove"), QStringLiteral("140"),
                              QStringLiteral("712")}));
    ASSERT_TRUE(XSession::waitFor([&] { return s->x.pointer() == QPoint(140, 712); }, 5000));
    chord({XK_Return});
    ASSERT_TRUE(XSession::waitFor(
        [&] { return s->clientHeight() == twipsToPixels(kCompactHeightTwips); }, 5000));
    chord({XK_Control_L, XK_Alt_L, XK_t});
    EXPECT_TRUE(s->waitSize(kSecond, kTegel.size()));
    EXPECT_EQ(s->contents(kSecond), kTegel);
    // The Return went to no client, and Return is the clients' again.
    EXPECT_EQ(s->contents(kClient), "");
    chord({XK_Return});
    EXPECT_TRUE(s->waitSize(kSecond, kTegel.size() + 1));
    EXPECT_EQ(s->contents(kSecond), kTegel + "\n");
}

// Last: it ends the panel.
TEST_F(HotkeyE2E, AfterThePanelEndsAnotherProgramCanTakeItsKeys) {
    EXPECT_FALSE(grabAsAnotherProgram(XK_t, ControlMask | Mod1Mask)) << "the panel holds it";
    s->process->terminate();
    ASSERT_TRUE(s->process->waitForFinished(10000));
    EXPECT_TRUE(grabAsAnotherProgram(XK_t, ControlMask | Mod1Mask));
    EXPECT_TRUE(grabAsAnotherProgram(XK_KP_1, ControlMask | Mod1Mask));
}

} // namespace
