// SPDX-License-Identifier: MIT
// A client under the input line that takes the keyboard focus late, or never: the panel waits
// for the focus to leave it, and when it never does, types nothing anywhere and says so.
#include "PanelSession.h"
#include "PhraseCatalogue.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#ifndef PULT_BINARY
#error "PULT_BINARY must name the panel's executable"
#endif
#ifndef LATE_FOCUS_CLIENT
#error "LATE_FOCUS_CLIENT must name the stand-in client"
#endif

namespace {

const QString kOut = QStringLiteral("late.txt");

class LateFocusE2E : public ::testing::Test {
protected:
    PanelSession s;

    /// Starts the panel and, over the default input-line point, a client that takes the focus
    /// `focusAfterMs` after it was clicked (never when negative).
    void start(int focusAfterMs) {
        ASSERT_EQ(s.start(QStringLiteral(PULT_BINARY), {QStringLiteral("--metar-url"),
                                                         QStringLiteral("http://127.0.0.1:9/{icao}")})
                      .toStdString(),
                  "");
        const QString out = s.dir.filePath(kOut);
        s.x.spawn(QStringLiteral(LATE_FOCUS_CLIENT),
                  {QStringLiteral("late"), QStringLiteral("0"), QStringLiteral("900"), out,
                   QString::number(focusAfterMs)});
        ASSERT_TRUE(XSession::waitFor(
            [&] { return QFile::exists(out) && !s.x.windows(QStringLiteral("^late$")).isEmpty(); },
            20000));
    }
};

TEST_F(LateFocusE2E, AClientBusyWhenClickedGetsThePhraseOnceItTakesTheFocus) {
    start(600);
    const std::string expected = composePhrase(*findPhraseButton("Command26"), Weather{}) + "\n";
    ASSERT_TRUE(s.click("Command26"));
    s.waitSize(kOut, expected.size());
    EXPECT_EQ(s.contents(kOut), expected);
    const QPoint button = s.centre("Command26");
    EXPECT_TRUE(XSession::waitFor([&] { return s.x.pointer() == button; }, 5000));
}

TEST_F(LateFocusE2E, WhenTheFocusNeverLeavesThePanelNothingIsTypedAndTheMessageLineShows) {
    start(-1);
    Display* d = XOpenDisplay(s.x.display().toLocal8Bit().constData());
    ASSERT_NE(d, nullptr);
    // Keys that would reach the panel are seen here too.
    XSelectInput(d, Window(s.panel.toULong()), KeyPressMask);
    XSync(d, False);
    ASSERT_TRUE(s.click("Command26"));
    EXPECT_TRUE(XSession::waitFor(
        [&] { return s.clientHeight() == twipsToPixels(kMessageHeightTwips); }, 10000));
    const QPoint button = s.centre("Command26");
    EXPECT_TRUE(XSession::waitFor([&] { return s.x.pointer() == button; }, 5000));
    XSync(d, False);
    int keys = 0;
    XEvent e;
    while (XCheckTypedEvent(d, KeyPress, &e))
        ++keys;
    EXPECT_EQ(keys, 0);
    EXPECT_EQ(s.contents(kOut), "");
    XCloseDisplay(d);
}

} // namespace
