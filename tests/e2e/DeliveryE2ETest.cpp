// SPDX-License-Identifier: MIT
// The panel end to end: a private X server with openbox, weather from a loopback METAR
// service, and xterm clients standing in for the controller client. The user is played with
// xdotool; what the clients were typed is read back from their files.
#include "MetarServer.h"
#include "PanelSession.h"
#include "PhraseCatalogue.h"

#include <QThread>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#ifndef PULT_BINARY
#error "PULT_BINARY must name the panel's executable"
#endif

namespace {

const Weather kWeather{{{"260", "12", "1013"}, {"270", "08", "1012"}, {"240", "15", "1011"}}};

const QString kFirst = QStringLiteral("first.txt");
const QString kSecond = QStringLiteral("second.txt");

class DeliveryE2E : public ::testing::Test {
protected:
    static inline PanelSession* s = nullptr;
    static inline MetarServer* metar = nullptr;
    static inline QString setupError;

    static void SetUpTestSuite() {
        s = new PanelSession;
        metar = new MetarServer;
        metar->reports = {{"EDDT", "EDDT 211350Z 26012KT 9999 FEW030 05/01 Q1013"},
                          {"EDDI", "EDDI 211350Z 27008KT 9999 SCT025 04/00 Q1012"},
                          {"EDDB", "EDDB 211350Z 24015KT 9999 FEW030 05/01 Q1011"}};
        setupError = setUp();
    }
    static QString setUp() {
        if (!metar->start())
            return QStringLiteral("cannot listen on loopback");
        if (QString e = s->start(QStringLiteral(PULT_BINARY),
                                 {QStringLiteral("--metar-url"), metar->urlTemplate()});
            !e.isEmpty())
            return e;
        // The first client covers the default input-line point (20, 939), the second the
        // point the calibration will teach, (140, 712).
        if (QString e = s->startClient(QStringLiteral("first"), QStringLiteral("100x6+0+900"),
                                       kFirst);
            !e.isEmpty())
            return e;
        if (QString e = s->startClient(QStringLiteral("second"), QStringLiteral("60x5+100+650"),
                                       kSecond);
            !e.isEmpty())
            return e;
        // The first fetch, two seconds after start, has ended when all three reports were
        // served and the start-up message has left the title.
        if (!XSession::waitFor(
                [] { return metar->served >= 3 && !s->title().startsWith(u"Aktive RWY"); }, 30000))
            return QStringLiteral("the first fetch did not end; title: ") + s->title();
        // The weather is in once a wind phrase shown in the title carries it.
        if (!s->click("Check1"))
            return QStringLiteral("xdotool failed");
        const QString wind = QString::fromUtf8("Wind is 260° 12 kts");
        const bool weatherIn = XSession::waitFor(
            [&] {
                s->click("Command10");
                XSession::waitFor([&] { return s->title().startsWith(u"Wind is"); }, 1000);
                return s->title().startsWith(wind);
            },
            30000);
        s->click("Check1");
        if (!weatherIn)
            return QStringLiteral("the weather never reached the panel; title: ") + s->title();
        // All runway buttons ("A"), and the extra row (a double-click on the top left spot).
        s->click("Command44");
        if (!XSession::waitFor(
                [] { return metar->served >= 6 && !s->title().startsWith(u"Get METAR"); }, 30000))
            return QStringLiteral("the fetch of \"A\" did not end");
        const QPoint g = s->x.geometry(s->panel).topLeft();
        s->clickAt(g + QPoint(3, 8), 2);
        if (!XSession::waitFor([&] { return s->clientHeight() == twipsToPixels(kExtraHeightTwips); },
                               10000))
            return QStringLiteral("the extra row did not come into view");
        return {};
    }
    static void TearDownTestSuite() {
        delete s;
        delete metar;
    }
    void SetUp() override { ASSERT_TRUE(setupError.isEmpty()) << setupError.toStdString(); }

    /// Presses a phrase button and returns what reached the first client for it.
    static std::string press(const PhraseButton& p, std::string* expected) {
        const std::string phrase = composePhrase(p, kWeather);
        expected->clear();
        for (int i = 0; i < p.repeat; ++i)
            *expected += phrase + "\n";
        s->empty(kFirst);
        s->click(p.name);
        s->waitSize(kFirst, expected->size());
        return s->contents(kFirst);
    }
};

TEST_F(DeliveryE2E, EveryPhraseButtonTypesItsPhraseExactlyAndThePointerComesBack) {
    int pressed = 0;
    for (const PhraseButton& p : phraseButtons()) {
        if (p.name == "Command35")
            continue; // the test button lies outside every height the panel takes
        SCOPED_TRACE(std::string(p.name));
        std::string expected;
        EXPECT_EQ(press(p, &expected), expected);
        const QPoint button = s->centre(p.name);
        EXPECT_TRUE(XSession::waitFor([&] { return s->x.pointer() == button; }, 5000))
            << "the pointer stayed at " << s->x.pointer().x() << "," << s->x.pointer().y();
        ++pressed;
    }
    EXPECT_EQ(pressed, 41);
    EXPECT_EQ(s->contents(kSecond), "");
}

TEST_F(DeliveryE2E, TenTimesTmsGivesTenLinesAfterOneClick) {
    std::string expected;
    const std::string got = press(*findPhraseButton("Command46"), &expected);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(std::count(got.begin(), got.end(), '\n'), 10);
    // Nothing more comes after the tenth.
    QThread::msleep(300);
    EXPECT_EQ(s->contents(kFirst), expected);
}

TEST_F(DeliveryE2E, ASecondPressWhileTenLinesAreTypedWaitsItsTurnAndTakesNoFocus) {
    // The user's presses come from a connection of the test's own, timed from the release
    // that starts "10 X CAPP".
    Display* user = XOpenDisplay(s->x.display().toLocal8Bit().constData());
    ASSERT_NE(user, nullptr);
    const auto pressAt = [&](QPoint p, bool release) {
        XTestFakeMotionEvent(user, -1, p.x(), p.y(), CurrentTime);
        XTestFakeButtonEvent(user, 1, True, CurrentTime);
        if (release)
            XTestFakeButtonEvent(user, 1, False, CurrentTime);
        XSync(user, False);
    };
    const PhraseButton& capp = *findPhraseButton("Command47");
    const PhraseButton& tgl = *findPhraseButton("Command26");
    std::string expected;
    for (int i = 0; i < capp.repeat; ++i)
        expected += composePhrase(capp, kWeather) + "\n";
    expected += composePhrase(tgl, kWeather) + "\n";
    for (const int afterMs : {3, 15}) {
        SCOPED_TRACE("second press " + std::to_string(afterMs) + " ms after the first");
        s->empty(kFirst);
        pressAt(s->centre("Command47"), false);
        const auto released = std::chrono::steady_clock::now();
        XTestFakeButtonEvent(user, 1, False, CurrentTime);
        XFlush(user);
        std::this_thread::sleep_until(released + std::chrono::milliseconds(afterMs));
        pressAt(s->centre("Command26"), true);
        s->waitSize(kFirst, expected.size());
        QThread::msleep(300); // nothing more comes: no key pressed anything in the panel
        EXPECT_EQ(s->contents(kFirst), expected);
    }
    XCloseDisplay(user);
}

TEST_F(DeliveryE2E, AfterCalibrationTheNextPhraseGoesToTheClientUnderThePointer) {
    s->empty(kFirst);
    s->empty(kSecond);
    ASSERT_TRUE(s->click("Command32"));
    ASSERT_TRUE(XSession::waitFor(
        [&] { return s->clientHeight() == twipsToPixels(kMessageHeightTwips); }, 5000));
    // The user puts the pointer on the input line, without clicking, and presses Return.
    ASSERT_TRUE(s->x.xdotool({QStringLiteral("mousemove"), QStringLiteral("140"),
                              QStringLiteral("712")}));
    ASSERT_TRUE(s->x.xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
    ASSERT_TRUE(XSession::waitFor(
        [&] { return s->clientHeight() == twipsToPixels(kCompactHeightTwips); }, 5000));

    ASSERT_TRUE(s->click("Command29"));
    const std::string expected = "Contact Berlin Approach on 119.62\n";
    s->waitSize(kSecond, expected.size());
    EXPECT_EQ(s->contents(kSecond), expected);
    EXPECT_EQ(s->contents(kFirst), "");
}

TEST_F(DeliveryE2E, APressOnAnotherButtonRightAfterTheFirstIsTypedOnceAfterIt) {
    // The user moves on to the next button as soon as the first is let go, while the panel
    // has the pointer on the input line or is about to put it back. Each phrase arrives once,
    // in order; "SXF" pressed once both are in marks the end: nothing came between.
    Display* user = XOpenDisplay(s->x.display().toLocal8Bit().constData());
    ASSERT_NE(user, nullptr);
    const auto click = [&](QPoint p) {
        XTestFakeMotionEvent(user, -1, p.x(), p.y(), CurrentTime);
        XTestFakeButtonEvent(user, 1, True, CurrentTime);
        XTestFakeButtonEvent(user, 1, False, CurrentTime);
        XSync(user, False);
    };
    const std::string tgl = composePhrase(*findPhraseButton("Command26"), kWeather) + "\n";
    const std::string tof = composePhrase(*findPhraseButton("Command27"), kWeather) + "\n";
    const std::string sxf = composePhrase(*findPhraseButton("Command28"), kWeather) + "\n";
    // Into the client the input line is in now, whichever the calibration made it.
    const auto typed = [] { return s->contents(kFirst) + s->contents(kSecond); };
    const auto waitTyped = [&](std::size_t bytes) {
        return XSession::waitFor([&] { return typed().size() >= bytes; }, 10000);
    };
    for (const int afterMs : {0, 10, 20, 50}) {
        SCOPED_TRACE("second press " + std::to_string(afterMs) + " ms after the first");
        s->empty(kFirst);
        s->empty(kSecond);
        click(s->centre("Command26"));
        std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
        click(s->centre("Command27"));
        waitTyped(tgl.size() + tof.size());
        ASSERT_TRUE(
            XSession::waitFor([&] { return s->x.pointer() == s->centre("Command27"); }, 5000))
            << "the pointer is at " << s->x.pointer().x() << "," << s->x.pointer().y();
        click(s->centre("Command28"));
        waitTyped(tgl.size() + tof.size() + sxf.size());
        EXPECT_EQ(typed(), tgl + tof + sxf);
    }
    XCloseDisplay(user);
}

} // namespace
