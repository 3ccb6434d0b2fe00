// SPDX-License-Identifier: MIT
// The Windows panel end to end under wine: pult.exe with its reports from a loopback METAR
// service, and the EDIT client of the Windows build standing in for the controller client, on
// the X server wine.sh started, with openbox. The user is played with xdotool; what the client
// was typed is read back from its log, the title from the window's property.
#include "MetarServer.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "WineDesk.h"
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

const QString kLog = QStringLiteral("client.txt");
const QString kTitle = QStringLiteral("Berlin Pult");
const QString kPanelTitles = QStringLiteral("Berlin Pult|Aktive RWY|Wind is|Get METAR");
// The client's input line: well away from the panel, which comes up centred.
const QPoint kLine{100, 620};
const QString kWindLanding = QString::fromUtf8("Wind is 240° 15 kts, cleared to land RWY 26R");
const std::string kCapp = "Contact Berlin approach on 119.62 !!!\n";
const std::string kTegel = "Contact Tegel Tower on 124.52\n";
const std::string kTempelhof = "Contact Tempelhof Tower on 119.57\n";

/// The place a window's Top or Left takes in the position file: twips as the runtime prints a
/// single-precision value, a blank for the sign and one after.
QByteArray positionLine(int pixels) {
    return " " + QByteArray::number(pixels * 15) + " \r\n";
}

class WindowsPanel : public ::testing::Test {
protected:
    static inline WineDesk* d = nullptr;
    static inline MetarServer* metar = nullptr;
    static inline QProcess* process = nullptr;
    static inline PanelWindow panel;
    static inline QString setupError;
    static inline QString programDir;

    static void SetUpTestSuite() {
        d = new WineDesk;
        metar = new MetarServer;
        metar->reports = {{"EDDT", "EDDT 241350Z 24015KT 9999 FEW030 05/01 Q1013"},
                          {"EDDI", "EDDI 241350Z 27008KT 9999 SCT025 04/00 Q1012"},
                          {"EDDB", "EDDB 241350Z 22011KT 9999 FEW030 05/01 Q1011"}};
        setupError = setUp();
    }
    static QString setUp() {
        if (QString e = d->start(); !e.isEmpty())
            return e;
        if (!metar->start())
            return QStringLiteral("cannot listen on loopback");
        if (QString e = d->startClient(kLog, kLine, 500); !e.isEmpty())
            return e;
        // A copy of the program in a folder of its own, which it keeps its position file in.
        programDir = d->dir.filePath(QStringLiteral("program"));
        QDir().mkpath(programDir);
        const QString copy = copyProgram(d->windowsProgram(QStringLiteral("pult.exe")), programDir);
        if (copy.isEmpty())
            return QStringLiteral("no pult.exe in the Windows build");
        process = &d->wine(copy, {QStringLiteral("--metar-url"), metar->urlTemplate()});
        panel = d->waitPanel(kPanelTitles);
        if (!panel.found())
            return QStringLiteral("the panel did not come up");
        return {};
    }
    static void TearDownTestSuite() {
        delete d;
        delete metar;
    }
    void SetUp() override { ASSERT_TRUE(setupError.isEmpty()) << setupError.toStdString(); }

    static QString title() { return d->title(panel.id); }
    static bool waitTitle(const QString& t, int timeoutMs = 30000) {
        return XSession::waitFor([&] { return title() == t; }, timeoutMs);
    }
    static bool waitHeight(int twips, int timeoutMs = 30000) {
        return XSession::waitFor([&] { return d->clientHeight(panel) == twipsToPixels(twips); },
                                 timeoutMs);
    }

    /// Presses a phrase button and returns what reached the client for it.
    static std::string press(std::string_view button, std::size_t expectedBytes) {
        d->empty(kLog);
        d->click(panel, button);
        d->waitSize(kLog, expectedBytes);
        return d->contents(kLog);
    }
};

TEST_F(WindowsPanel, ComesUpCentredAndAfterTheFirstFetchShowsTheWestwardRunwaysFor240Degrees) {
    // Centred as a window of the design height would be; the compact one sits above the middle.
    const QRect g = d->x.geometry(panel.id);
    const int designHeight = panel.frameHeight + twipsToPixels(kDesignClientHeightTwips);
    EXPECT_NEAR(g.x(), (DisplayWidth(d->dpy, 0) - g.width()) / 2, 1);
    EXPECT_NEAR(g.y(), (DisplayHeight(d->dpy, 0) - designHeight) / 2, 1);
    // Above ordinary windows, as the window manager was told.
    EXPECT_TRUE(d->x.run(QStringLiteral("xprop"), {QStringLiteral("-id"), panel.id,
                                                   QStringLiteral("_NET_WM_STATE")})
                    .contains(QStringLiteral("_NET_WM_STATE_ABOVE")));

    ASSERT_TRUE(XSession::waitFor([] { return metar->served >= 3 && title() == kTitle; }, 60000))
        << "title: " << title().toStdString() << ", reports served: " << metar->served;

    // A preview shows the phrase in the title, the degree sign included. The wind rule runs
    // just after the fetch ends, so the press is repeated until it shows the wind.
    ASSERT_TRUE(d->click(panel, "Check1"));
    const bool shown = XSession::waitFor(
        [] {
            d->click(panel, "Command10");
            return waitTitle(kWindLanding, 2000);
        },
        30000);
    EXPECT_TRUE(shown) << "title: " << title().toStdString();

    // The eastward buttons are hidden: a click on their places previews nothing. The
    // double-click that opens the extra row is handled after those clicks, so once the row is
    // in view they have been.
    for (const char* east : {"Command7", "Command25", "Command13"})
        d->click(panel, east);
    d->openExtraRow(panel);
    EXPECT_TRUE(waitHeight(kExtraHeightTwips));
    EXPECT_EQ(title(), kWindLanding);

    // With the box ticked an extra-row button sends nothing, and leaves the title.
    d->click(panel, "Command51");
    d->click(panel, "Command48");
    EXPECT_TRUE(waitHeight(kCompactHeightTwips)) << "\"Back\" did not close the extra row";
    EXPECT_EQ(title(), kWindLanding);

    d->click(panel, "Check1");
    EXPECT_EQ(d->contents(kLog), "");
}

TEST_F(WindowsPanel, PcAndReturnCalibrateOntoTheClientAndEachPressTypesItsPhraseExactly) {
    ASSERT_TRUE(d->click(panel, "Command32"));
    ASSERT_TRUE(waitHeight(kMessageHeightTwips)) << "\"PC\" did not show the message line";
    // The user puts the pointer on the input line, without clicking, and presses Return.
    const QPoint line = kLine + QPoint(3, 12); // the line's beginning
    ASSERT_TRUE(d->x.xdotool({QStringLiteral("mousemove"), QString::number(line.x()),
                              QString::number(line.y())}));
    ASSERT_TRUE(d->x.xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
    ASSERT_TRUE(waitHeight(kCompactHeightTwips)) << "Return did not calibrate";

    const struct {
        const char* button;
        std::string typed;
    } rows[] = {
        {"Command26", kTegel},
        {"Command10", kWindLanding.toStdString() + "\n"},
        {"Command14", "Wind is 220° 11 kts, cleared for take-off RWY 25L\n"},
        {"Command20", "taxi to RWY 25L via taxiway E, cross RWY 25R, QNH 1011\n"},
        {"Command31", "Radar service is terminated, no further ATC is available, switch to "
                      "UNICOM and resume own navigation, bye\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.button);
        EXPECT_EQ(press(row.button, row.typed.size()), row.typed);
        // The pointer comes back to the button.
        const QPoint button = d->centre(panel, row.button);
        EXPECT_TRUE(XSession::waitFor([&] { return d->x.pointer() == button; }, 10000))
            << "the pointer stayed at " << d->x.pointer().x() << "," << d->x.pointer().y();
    }
}

TEST_F(WindowsPanel, TenTimesCappTypesTenLinesAndAPressMeanwhileWaitsItsTurn) {
    ASSERT_TRUE(d->openExtraRow(panel));
    ASSERT_TRUE(waitHeight(kExtraHeightTwips));

    const std::string greeting = "Guten Tag! Wie geht's ? Ich bin jetzt online. / Gruß Q.V.\n";
    EXPECT_EQ(press("Command51", greeting.size()), greeting);

    std::string ten;
    for (int i = 0; i < 10; ++i)
        ten += kCapp;
    EXPECT_EQ(press("Command47", ten.size()), ten);

    // "TGL" pressed from a connection of the test's own while "10 X CAPP" is under way: a few
    // milliseconds after the release that starts it (while the panel clicks the client's
    // line), and once its first line has arrived (while the panel types). It is typed after
    // the ten lines, whole. "TOF" pressed afterwards marks the end: nothing came between.
    Display* user = XOpenDisplay(d->x.display().toLocal8Bit().constData());
    ASSERT_NE(user, nullptr);
    const auto pressAt = [&](QPoint p) {
        XTestFakeMotionEvent(user, -1, p.x(), p.y(), CurrentTime);
        XTestFakeButtonEvent(user, 1, True, CurrentTime);
        XTestFakeButtonEvent(user, 1, False, CurrentTime);
        XSync(user, False);
    };
    for (const bool whileTyping : {false, true}) {
        SCOPED_TRACE(whileTyping ? "second press while the lines are typed"
                                 : "second press 5 ms after the first");
        d->empty(kLog);
        pressAt(d->centre(panel, "Command47"));
        if (whileTyping)
            EXPECT_TRUE(d->waitSize(kLog, kCapp.size()));
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        pressAt(d->centre(panel, "Command26"));
        d->waitSize(kLog, ten.size() + kTegel.size());
        d->click(panel, "Command27");
        d->waitSize(kLog, ten.size() + kTegel.size() + kTempelhof.size());
        EXPECT_EQ(d->contents(kLog), ten + kTegel + kTempelhof);
    }
    XCloseDisplay(user);

    ASSERT_TRUE(d->click(panel, "Command48"));
    EXPECT_TRUE(waitHeight(kCompactHeightTwips)) << "\"Back\" did not close the extra row";
}

// The user's presses from a connection of the test's own, timed by the test.
struct User {
    Display* dpy = XOpenDisplay(qgetenv("DISPLAY").constData());
    ~User() {
        if (dpy)
            XCloseDisplay(dpy);
    }
    void clickAt(QPoint p) const {
        XTestFakeMotionEvent(dpy, -1, p.x(), p.y(), CurrentTime);
        XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
        XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
        XSync(dpy, False);
    }
    void key(KeySym sym, bool down) const {
        XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, sym), down ? True : False, CurrentTime);
        XSync(dpy, False);
    }
};

const std::string kSchoenefeld = "Contact Schoenefeld Tower on 120.02\n";

TEST_F(WindowsPanel, APressOnAnotherButtonJustAfterAPhraseArrivedIsTypedOnceAfterIt) {
    const User user;
    ASSERT_NE(user.dpy, nullptr);
    for (const int afterMs : {0, 300}) {
        SCOPED_TRACE("\"TOF\" pressed " + std::to_string(afterMs) + " ms after \"TGL\" arrived");
        d->empty(kLog);
        user.clickAt(d->centre(panel, "Command26"));
        ASSERT_TRUE(d->waitSize(kLog, kTegel.size()));
        std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
        user.clickAt(d->centre(panel, "Command27"));
        d->waitSize(kLog, kTegel.size() + kTempelhof.size());
        // "SXF" once both are in marks the end: nothing came between.
        d->click(panel, "Command28");
        d->waitSize(kLog, kTegel.size() + kTempelhof.size() + kSchoenefeld.size());
        EXPECT_EQ(d->contents(kLog), kTegel + kTempelhof + kSchoenefeld);
    }
}

TEST_F(WindowsPanel, CtrlHeldThroughAClickIsWaitedForAndPastTwoSecondsNothingIsTyped) {
    // With Ctrl down, the phrase's Enter would reach the client as Ctrl+Enter.
    const User user;
    ASSERT_NE(user.dpy, nullptr);
    for (const int heldMs : {300, 2600}) {
        SCOPED_TRACE("Ctrl held " + std::to_string(heldMs) + " ms");
        d->empty(kLog);
        user.key(XK_Control_L, true);
        user.clickAt(d->centre(panel, "Command26"));
        std::this_thread::sleep_for(std::chrono::milliseconds(heldMs));
        EXPECT_EQ(d->contents(kLog), "") << "typed while Ctrl was held";
        user.key(XK_Control_L, false);
        const std::string typed = heldMs < 2000 ? kTegel : "";
        d->waitSize(kLog, typed.size());
        d->click(panel, "Command27");
        d->waitSize(kLog, typed.size() + kTempelhof.size());
        EXPECT_EQ(d->contents(kLog), typed + kTempelhof);
    }
}

TEST_F(WindowsPanel, AClickThatMissesTheClientTypesNothing) {
    // The client moved off the input line: the click there activates no client, and the keys
    // would go to whatever has the foreground.
    const QStringList client = d->x.windows(QStringLiteral("^client\\.txt$"));
    ASSERT_EQ(client.size(), 1);
    const QPoint at = d->x.geometry(client[0]).topLeft();
    const auto moveClient = [&](QPoint to) {
        d->x.xdotool({QStringLiteral("windowmove"), client[0], QString::number(to.x()),
                      QString::number(to.y())});
        return XSession::waitFor([&] { return d->x.geometry(client[0]).topLeft() == to; }, 10000);
    };
    ASSERT_TRUE(moveClient(QPoint(at.x(), 20)));
    d->empty(kLog);
    d->click(panel, "Command26");
    // Given up once the focus has not come, the message line says so.
    EXPECT_TRUE(waitHeight(kMessageHeightTwips, 10000)) << "nothing was said";
    ASSERT_TRUE(moveClient(at));
    d->click(panel, "Command27");
    d->waitSize(kLog, kTempelhof.size());
    EXPECT_EQ(d->contents(kLog), kTempelhof);
}

TEST_F(WindowsPanel, WritesItsPlaceOnCloseAndComesUpThereOnTheNextStart) {
    const QString file = QDir(programDir).filePath(QStringLiteral("pult-coor.txt"));
    ASSERT_FALSE(QFile::exists(file));
    const QRect g = d->x.geometry(panel.id);
    d->close(panel.id);
    ASSERT_TRUE(XSession::waitFor([] { return process->state() == QProcess::NotRunning; }, 60000))
        << "the panel did not end when its window was closed";
    EXPECT_EQ(process->exitCode(), 0);
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << "no position file";
    EXPECT_EQ(written.readAll(), positionLine(g.y()) + positionLine(g.x()));
    written.close();

    // Another place, as the user's own file gives it: Top 300, Left 200 pixels.
    const QByteArray place = positionLine(300) + positionLine(200);
    ASSERT_TRUE(written.open(QIODevice::WriteOnly | QIODevice::Truncate));
    written.write(place);
    written.close();
    process = &d->wine(QDir(programDir).filePath(QStringLiteral("pult.exe")),
                       {QStringLiteral("--metar-url"), metar->urlTemplate()});
    panel = d->waitPanel(kPanelTitles);
    ASSERT_TRUE(panel.found()) << "the panel did not come up again";
    EXPECT_EQ(d->x.geometry(panel.id).topLeft(), QPoint(200, 300));
    d->close(panel.id);
    ASSERT_TRUE(XSession::waitFor([] { return process->state() == QProcess::NotRunning; }, 60000));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), place);
}

TEST(WindowsPanelOptions, ABadProfileEndsTheProgramWithCode2AndSaysWhereItIsWrong) {
    WineDesk d;
    ASSERT_EQ(d.start(), QString());
    const QString bad = d.dir.filePath(QStringLiteral("bad.toml"));
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("# a profile\nname = \"Berlin\"\nstale_minutes = = 3\n");
    f.close();
    const WineDesk::Outcome r = d.run(d.windowsProgram(QStringLiteral("pult.exe")),
                                      {QStringLiteral("--profile"), WineDesk::windowsPath(bad)});
    EXPECT_EQ(r.exitCode, 2);
    const QString said = QString::fromUtf8(r.err + r.out);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("bad\\.toml:3:\\d+: ")).match(said).hasMatch())
        << said.toStdString();
    // No window was opened for it.
    EXPECT_TRUE(d.x.windows(kPanelTitles).isEmpty());
}

} // namespace
