// SPDX-License-Identifier: MIT
// The spare key codes the panel binds for characters missing from the keyboard map stay bound
// while it runs, and the map is put back however the panel ends.
#include "MetarServer.h"
#include "PanelSession.h"
#include "PhraseCatalogue.h"

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

#include <X11/Xlib.h>

#include "X11KeyMap.h" // after Qt: Xlib defines Status and Bool

#ifndef PULT_BINARY
#error "PULT_BINARY must name the panel's executable"
#endif

namespace {

/// Asks the window to close, as the window manager's close button does.
void askToClose(Display* d, Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &e);
    XFlush(d);
}

class KeyboardMapE2E : public ::testing::TestWithParam<const char*> {};

TEST_P(KeyboardMapE2E, IsPutBackWhenThePanelEnds) {
    MetarServer metar;
    metar.reports = {{"EDDT", "EDDT 211350Z 26012KT 9999 FEW030 05/01 Q1013"}};
    ASSERT_TRUE(metar.start());
    PanelSession s;
    ASSERT_EQ(s.start(QStringLiteral(PULT_BINARY), {QStringLiteral("--metar-url"), metar.urlTemplate()})
                  .toStdString(),
              "");
    const QString out = QStringLiteral("client.txt");
    ASSERT_EQ(s.startClient(QStringLiteral("client"), QStringLiteral("100x6+0+900"), out)
                  .toStdString(),
              "");
    Display* d = XOpenDisplay(s.x.display().toLocal8Bit().constData());
    ASSERT_NE(d, nullptr);
    const std::vector<KeySym> before = keyMapOf(d);

    // "L" once the wind is known: "Wind is 260° 12 kts, ...", with a degree sign the US map
    // lacks.
    ASSERT_TRUE(XSession::waitFor(
        [&] { return metar.served >= 3 && !s.title().startsWith(u"Aktive RWY"); }, 20000));
    const std::string expected =
        composePhrase(*findPhraseButton("Command10"), Weather{{{"260", "12", "1013"}}}) + "\n";
    ASSERT_TRUE(s.click("Command10"));
    s.waitSize(out, expected.size());
    EXPECT_EQ(s.contents(out), expected);
    EXPECT_NE(keyMapOf(d), before);

    const std::string how = GetParam();
    if (how == "close")
        askToClose(d, Window(s.panel.toULong()));
    else
        ::kill(pid_t(s.process->processId()), how == "SIGTERM" ? SIGTERM : SIGINT);
    ASSERT_TRUE(s.process->waitForFinished(10000));
    EXPECT_EQ(s.process->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(keyMapOf(d), before);
    XCloseDisplay(d);
}

INSTANTIATE_TEST_SUITE_P(Ends, KeyboardMapE2E, ::testing::Values("SIGTERM", "SIGINT", "close"));

} // namespace
