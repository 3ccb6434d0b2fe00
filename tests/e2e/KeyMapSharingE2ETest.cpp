// SPDX-License-Identifier: MIT
// The keyboard map is the display's, not the panel's: a client that reads its keys late gets
// every character right however many the panel binds meanwhile; a panel that was killed leaves
// codes that the next one puts back and types with exactly; two panels take turns; Xwayland
// takes the characters too. Each case leaves the map as it found it (`xmodmap -pke`).
#include "MetarServer.h"
#include "PanelSession.h"
#include "PhraseCatalogue.h"
#include "PhraseProfile.h"
#include "Utf8Text.h"

#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>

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
const QString kPanelTitles = QStringLiteral("Berlin Pult|Aktive RWY|Nord Pult");

// The scripts profile's contact phrases: 24 Greek and 23 Cyrillic letters, ° ß ü, and 150
// distinct CJK characters; 200 characters missing from the US map in all, more than the 152
// keys of the spare codes, so the last phrase needs keys that were typed with before.
const std::string kGreek = "Greek αβγδεζηθικλμνξοπρστυφχψω";
const std::string kCyrillic = "Cyrillic АБВГДЕЖЗИЙКЛМНОПРСТУФХЦ";
const std::string kGerman = "Gruß, 240° über";

/// The test profile (Hamburg and Bremen) with those contact phrases on Command26 to Command29.
QString writeScriptsProfile(const QString& dir) {
    return writeProfileWithPhrases(QStringLiteral(PULT_NORTH_PROFILE), dir,
                                   QStringLiteral("scripts.toml"),
                                   {{"Contact Hamburg Tower on 121.280", kGreek},
                                    {"Contact Bremen Tower on 118.505", kCyrillic},
                                    {"Contact Hamburg Ground on 121.805", kGerman},
                                    {"Contact Hamburg Radar on 120.600", cjk150()}});
}

/// Puts the panel that starts from `dir` at that place (in twips), clear of the other one.
void placeAt(const QString& dir, int topTwips, int leftTwips) {
    QFile f(QDir(dir).filePath(QStringLiteral("pult-coor.txt")));
    if (f.open(QIODevice::WriteOnly))
        f.write(QStringLiteral("%1\n%2\n").arg(topTwips).arg(leftTwips).toUtf8());
}

const QStringList kNoWeather{QStringLiteral("--metar-url"),
                             QStringLiteral("http://127.0.0.1:9/{icao}")};

/// The wind the weather service below gives Tegel: a landing there types "260° 12 kts".
const AirportWeather kTegelWeather{"260", "12", "1013"};

/// A weather service on loopback that knows Tegel's wind; a phrase without its wind types
/// nothing. It lives as long as the test program.
QStringList tegelWeather() {
    static MetarServer* const server = [] {
        auto* m = new MetarServer;
        m->reports = {{"EDDT", "EDDT 211350Z 26012KT 9999 FEW030 05/01 Q1013"}};
        m->start();
        return m;
    }();
    return {QStringLiteral("--metar-url"), server->urlTemplate()};
}

/// Whether the panel of that window has ended its first fetch, and so knows the wind.
bool weatherIn(PanelSession& s, const QString& window) {
    return XSession::waitFor(
        [&] {
            const QString title = s.x.windowName(window);
            return !title.isEmpty() && !title.startsWith(u"Aktive RWY");
        },
        20000);
}

/// A further panel on the session's display, from a folder of its own.
struct ExtraPanel {
    QTemporaryDir dir;
    QProcess* process = nullptr;
    QString window;

    QString start(PanelSession& s, const QStringList& args, int topTwips, int leftTwips) {
        const QString copy = copyProgram(QStringLiteral(PULT_BINARY), dir.path());
        if (copy.isEmpty())
            return QStringLiteral("cannot copy the panel");
        placeAt(dir.path(), topTwips, leftTwips);
        process = &s.x.spawn(copy, args);
        const bool up = XSession::waitFor([&] { return !(window = find(s)).isEmpty(); }, 20000);
        return up ? QString() : QStringLiteral("the further panel did not come up");
    }

    /// Its window on the screen, found by its process (a killed panel's window id may come
    /// back for it), not the 1x1 group leader beside it nor one it has replaced.
    QString find(PanelSession& s) {
        const QString pid = QString::number(process->processId());
        for (const QString& w :
             s.x.run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--all"),
                                                 QStringLiteral("--pid"), pid,
                                                 QStringLiteral("--name"), kPanelTitles})
                 .split(u'\n', Qt::SkipEmptyParts))
            if (s.x.run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), w})
                    .contains(QStringLiteral("IsViewable")) &&
                s.x.geometry(w).width() > 100)
                return w;
        return {};
    }
};

/// The screen point at the middle of a control of the panel whose window that is.
QPoint centreOn(PanelSession& s, const QString& window, std::string_view control) {
    const ControlSpec* c = findControl(control);
    const QRect g = s.x.geometry(window);
    return {g.x() + twipsToPixels(c->rect.left) + twipsToPixels(c->rect.width) / 2,
            g.y() + twipsToPixels(c->rect.top) + twipsToPixels(c->rect.height) / 2};
}

/// Asks the window to close, as the window manager's close button does, and waits for the
/// program to end.
bool closePanel(PanelSession& s, const QString& window, QProcess& process) {
    Display* d = XOpenDisplay(s.x.display().toLocal8Bit().constData());
    if (!d)
        return false;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = Window(window.toULong());
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, e.xclient.window, False, NoEventMask, &e);
    XCloseDisplay(d);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit;
}

/// Shows the panel's extra row (by a double-click on its top left spot), where "Hi,online" is.
bool showExtraRow(PanelSession& s, const QString& window) {
    s.clickAt(s.x.geometry(window).topLeft() + QPoint(3, 8), 2);
    return XSession::waitFor(
        [&] { return s.x.geometry(window).height() == twipsToPixels(kExtraHeightTwips); }, 10000);
}

/// Counts the key presses the server sees, whichever client they go to (or none reads).
class KeyCounter {
public:
    explicit KeyCounter(const QString& display)
        : m_dpy(XOpenDisplay(display.toLocal8Bit().constData())) {
        int event = 0, error = 0;
        if (!m_dpy || !XQueryExtension(m_dpy, "XInputExtension", &m_opcode, &event, &error))
            return;
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(bits, XI_RawKeyPress);
        XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits};
        XISelectEvents(m_dpy, DefaultRootWindow(m_dpy), &mask, 1);
        XSync(m_dpy, False);
    }
    ~KeyCounter() {
        if (m_dpy)
            XCloseDisplay(m_dpy);
    }
    bool ok() const { return m_dpy && m_opcode; }
    /// Every key press the server has made so far (the round trip brings them all in).
    std::size_t count() {
        XSync(m_dpy, False);
        while (XPending(m_dpy)) {
            XEvent e;
            XNextEvent(m_dpy, &e);
            if (e.type == GenericEvent && e.xcookie.extension == m_opcode)
                ++m_count;
        }
        return m_count;
    }

private:
    Display* m_dpy;
    int m_opcode = 0;
    std::size_t m_count = 0;
};

std::string builtIn(const char* button) {
    return composePhrase(*findPhraseButton(button), Weather{kTegelWeather}) + "\n";
}

struct Case {
    const char* name;
    bool xwayland;
    // Runs the case on a display with a client on the default input line; the panels it
    // starts are closed by the time it returns.
    std::function<void(PanelSession&)> run;
};

/// The panel with the scripts profile, and the client on its input line.
void startScriptsPanel(PanelSession& s) {
    const QString profile = writeScriptsProfile(s.dir.path());
    ASSERT_FALSE(profile.isEmpty());
    ASSERT_EQ(s.start(QStringLiteral(PULT_BINARY),
                      QStringList{QStringLiteral("--profile"), profile} + kNoWeather)
                  .toStdString(),
              "");
    ASSERT_EQ(s.startClient(QStringLiteral("client"), QStringLiteral("100x6+0+900"), kOut)
                  .toStdString(),
              "");
}

void lateReader(PanelSession& s) {
    startScriptsPanel(s);
    if (::testing::Test::HasFatalFailure())
        return;
    ASSERT_EQ(s.startClient(QStringLiteral("other"), QStringLiteral("40x10+700+600"),
                            QStringLiteral("other.txt"))
                  .toStdString(),
              "");
    // The window manager gives a new window the focus once it is mapped; not in the middle of
    // a delivery.
    const auto focused = [&] {
        return s.x.windowName(
            s.x.run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}).trimmed());
    };
    ASSERT_TRUE(XSession::waitFor([&] { return focused() == QStringLiteral("other"); }, 20000));
    const qint64 client = s.x.run(QStringLiteral("xdotool"),
                                  {QStringLiteral("search"), QStringLiteral("--name"),
                                   QStringLiteral("^client$"), QStringLiteral("getwindowpid")})
                              .trimmed()
                              .toLongLong();
    ASSERT_GT(client, 0);
    // The client reads nothing for three seconds while four phrases are pressed, each once the
    // one before has gone out whole: its keys (one press a character at least, and Enter) and
    // the pointer back on the button. A press that falls into the panel's own click is another
    // matter. The last one needs keys the first ones were typed with.
    KeyCounter keys(s.x.display());
    ASSERT_TRUE(keys.ok());
    ASSERT_EQ(::kill(pid_t(client), SIGSTOP), 0);
    const QDeadlineTimer late(3000);
    std::string expected;
    for (const auto& [button, phrase] :
         {std::pair{"Command26", kGreek}, {"Command27", kCyrillic}, {"Command28", kGerman}}) {
        const std::size_t before = keys.count();
        const QPoint on = s.centre(button);
        ASSERT_TRUE(s.click(button));
        const std::size_t least = codePointCount(phrase) + 1;
        ASSERT_TRUE(XSession::waitFor(
            [&] { return keys.count() >= before + least && s.x.pointer() == on; }, 20000))
            << button;
        expected += phrase + "\n";
    }
    ASSERT_TRUE(s.click("Command29"));
    expected += cjk150() + "\n";
    // That one waits seconds for keys to be read. A press on another window meanwhile reaches
    // no window and moves no focus.
    QTest::qWait(300);
    ASSERT_TRUE(s.clickAt(s.x.geometry(s.x.windows(QStringLiteral("^other$")).value(0)).center()));
    QTest::qWait(int(late.remainingTime())); // the client's lateness, not a wait for a result
    ASSERT_EQ(::kill(pid_t(client), SIGCONT), 0);
    s.waitSize(kOut, expected.size(), 30000);
    EXPECT_EQ(s.contents(kOut), expected);
    EXPECT_EQ(s.contents(QStringLiteral("other.txt")), "");
    EXPECT_EQ(focused(), QStringLiteral("client"));
    EXPECT_TRUE(closePanel(s, s.panel, *s.process));
}

void killedThenFresh(PanelSession& s) {
    startScriptsPanel(s);
    if (::testing::Test::HasFatalFailure())
        return;
    ASSERT_TRUE(s.click("Command26"));
    ASSERT_TRUE(s.click("Command28"));
    const std::string scripts = kGreek + "\n" + kGerman + "\n";
    s.waitSize(kOut, scripts.size());
    ASSERT_EQ(s.contents(kOut), scripts);
    ::kill(pid_t(s.process->processId()), SIGKILL);
    ASSERT_TRUE(s.process->waitForFinished(10000));
    s.empty(kOut);

    ExtraPanel fresh;
    ASSERT_EQ(fresh.start(s, tegelWeather(), 1500, 9000).toStdString(), "");
    ASSERT_TRUE(weatherIn(s, fresh.window));
    ASSERT_TRUE(showExtraRow(s, fresh.window));
    const std::string expected = builtIn("Command10") + builtIn("Command51");
    ASSERT_NE(expected.find("°"), std::string::npos);
    ASSERT_NE(expected.find("ß"), std::string::npos);
    ASSERT_TRUE(s.clickAt(centreOn(s, fresh.window, "Command10")));
    s.waitSize(kOut, builtIn("Command10").size());
    ASSERT_TRUE(s.clickAt(centreOn(s, fresh.window, "Command51")));
    s.waitSize(kOut, expected.size());
    EXPECT_EQ(s.contents(kOut), expected);
    EXPECT_TRUE(closePanel(s, fresh.window, *fresh.process));
}

void twoPanels(PanelSession& s) {
    placeAt(s.dir.path(), 150, 150);
    ASSERT_EQ(s.start(QStringLiteral(PULT_BINARY), kNoWeather).toStdString(), "");
    ASSERT_EQ(s.startClient(QStringLiteral("client"), QStringLiteral("100x6+0+900"), kOut)
                  .toStdString(),
              "");
    ExtraPanel other;
    ASSERT_EQ(other.start(s, tegelWeather(), 150, 10500).toStdString(), "");
    ASSERT_TRUE(weatherIn(s, other.window));
    ASSERT_TRUE(showExtraRow(s, s.panel));
    Display* d = XOpenDisplay(s.x.display().toLocal8Bit().constData());
    ASSERT_NE(d, nullptr);
    const auto press = [&](QPoint p) {
        XTestFakeMotionEvent(d, -1, p.x(), p.y(), CurrentTime);
        XTestFakeButtonEvent(d, 1, True, CurrentTime);
        XTestFakeButtonEvent(d, 1, False, CurrentTime);
        XFlush(d);
    };
    // Each panel binds its own codes for ° and ß, on one map, one after the other. The second
    // press comes while the first panel types: its hold hands the press on when it is done.
    // (Pressed in the very moment of the first panel's click on the input line, it would
    // reach the window manager, which moves the focus to the second panel; the click is made
    // again then, unless the window manager gets to it only after the keys have started.)
    KeyCounter keys(s.x.display());
    ASSERT_TRUE(keys.ok());
    const QPoint onOther = centreOn(s, other.window, "Command10");
    const QPoint onFirst = s.centre("Command51");
    const std::size_t before = keys.count();
    press(onOther);
    const QDeadlineTimer bound(20000);
    while (keys.count() == before && !bound.hasExpired())
        QThread::usleep(200);
    press(onFirst);
    XCloseDisplay(d);
    const std::string a = builtIn("Command10"), b = builtIn("Command51");
    s.waitSize(kOut, a.size() + b.size(), 20000);
    const std::string got = s.contents(kOut);
    EXPECT_TRUE(got == a + b || got == b + a) << got;
    EXPECT_TRUE(closePanel(s, other.window, *other.process));
    EXPECT_TRUE(closePanel(s, s.panel, *s.process));
}

void usLayoutUnderXwayland(PanelSession& s) {
    ASSERT_EQ(s.start(QStringLiteral(PULT_BINARY), tegelWeather()).toStdString(), "");
    ASSERT_EQ(s.startClient(QStringLiteral("client"), QStringLiteral("100x6+0+900"), kOut)
                  .toStdString(),
              "");
    ASSERT_TRUE(weatherIn(s, s.panel));
    ASSERT_TRUE(showExtraRow(s, s.panel));
    const std::string expected = builtIn("Command10") + builtIn("Command51");
    ASSERT_TRUE(s.click("Command10"));
    s.waitSize(kOut, builtIn("Command10").size());
    ASSERT_TRUE(s.click("Command51"));
    s.waitSize(kOut, expected.size());
    EXPECT_EQ(s.contents(kOut), expected);
    EXPECT_TRUE(closePanel(s, s.panel, *s.process));
}

const Case kCases[] = {
    {"LateReaderOfTwoHundredMissingCharacters", false, lateReader},
    {"KilledPanelThenAFreshOne", false, killedThenFresh},
    {"TwoPanelsOneAfterTheOther", false, twoPanels},
    {"UsLayoutUnderXwayland", true, usLayoutUnderXwayland},
};

class KeyMapSharingE2E : public ::testing::TestWithParam<Case> {};

TEST_P(KeyMapSharingE2E, EveryCharacterArrivesAndTheMapIsLeftAsFound) {
    const Case& c = GetParam();
    PanelSession s;
    // The server first, to read its map before any panel runs; start() then finds it up.
    QString error;
    ASSERT_TRUE(c.xwayland ? s.x.startXwayland(1280, 1024, true, &error)
                           : s.x.start(1280, 1024, true, &error))
        << error.toStdString();
    const QString before = s.x.run(QStringLiteral("xmodmap"), {QStringLiteral("-pke")});
    ASSERT_TRUE(before.contains(QStringLiteral("keycode")));
    c.run(s);
    EXPECT_EQ(s.x.run(QStringLiteral("xmodmap"), {QStringLiteral("-pke")}).toStdString(),
              before.toStdString());
}

INSTANTIATE_TEST_SUITE_P(Cases, KeyMapSharingE2E, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
