// SPDX-License-Identifier: MIT
// Time from a hotkey's press to the phrase's last character in the client, beside a mouse
// click on the same button in the same run, for a short phrase and a long one. The user's
// keys and clicks are played through XTest, so that no helper program's start is timed; the
// end is the moment the client's file holds the whole phrase. Runs its own Xvfb with openbox
// and an xterm whose input goes to a file.
//   hotkey_bench [runs]
#include "BenchStats.h"
#include "BuiltinProfile.h"
#include "PanelSession.h"
#include "ProfileText.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <thread>

#ifndef PULT_BINARY
#error "PULT_BINARY must name the panel's executable"
#endif

namespace {

using Clock = std::chrono::steady_clock;
const QString kOut = QStringLiteral("client.txt");

struct Case {
    const char* name;
    std::string_view control; // the button
    KeySym key;               // its hotkey is Ctrl+Alt+key
    std::string phrase;
};

std::string profileText() {
    std::string text(builtinProfileText());
    text = withLinesAfter(text, "phrase = \"Contact Tegel Tower on 124.52\"", "hotkey = \"Ctrl+Alt+T\"\n");
    return withLinesAfter(text, "phrase = \"Radar service is terminated", "hotkey = \"Ctrl+Alt+U\"\n");
}

/// Milliseconds until the client's file holds `bytes` bytes (a negative figure: never, in 10 s).
double untilWritten(PanelSession& s, Clock::time_point t0, std::size_t bytes) {
    const QString path = s.dir.filePath(kOut);
    while (Clock::now() - t0 < std::chrono::seconds(10)) {
        if (std::size_t(QFileInfo(path).size()) >= bytes)
            return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return -1;
}

void key(Display* d, KeySym sym, bool down) {
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, sym), down, CurrentTime);
    XFlush(d);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    PanelSession s;
    QString error;
    if (!s.x.start(1280, 1024, true, &error)) {
        std::fprintf(stderr, "hotkey_bench: %s\n", qPrintable(error));
        return 1;
    }
    QFile profile(s.dir.filePath(QStringLiteral("hotkeys.toml")));
    if (!profile.open(QIODevice::WriteOnly))
        return 1;
    profile.write(QByteArray::fromStdString(profileText()));
    profile.close();
    // No weather service: the phrases read no weather, and a refused fetch is over at once.
    error = s.start(QStringLiteral(PULT_BINARY),
                    {QStringLiteral("--profile"), profile.fileName(), QStringLiteral("--metar-url"),
                     QStringLiteral("http://127.0.0.1:9/{icao}")});
    if (error.isEmpty())
        error = s.startClient(QStringLiteral("client"), QStringLiteral("120x6+0+900"), kOut);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "hotkey_bench: %s\n", qPrintable(error));
        return 1;
    }
    Display* user = XOpenDisplay(s.x.display().toUtf8().constData());
    if (!user)
        return 1;
    // The first fetch (two seconds after start) is over before anything is timed.
    XSession::waitFor([&] { return s.title() == QStringLiteral("Berlin Pult"); }, 20000);
    s.clickAt({600, 960});

    const Case cases[] = {
        {"TGL (30 chars)", "Command26", XK_t, "Contact Tegel Tower on 124.52\n"},
        {"UNI (107 chars)", "Command31", XK_u,
         "Radar service is terminated, no further ATC is available, switch to UNICOM and resume "
         "own navigation, bye\n"},
    };
    std::printf("%-16s %10s %10s %8s\n", "phrase", "hotkey ms", "click ms", "ratio");
    bool wrong = false;
    for (const Case& c : cases) {
        std::vector<double> byKey, byClick;
        const QPoint button = s.centre(c.control);
        for (int r = 0; r < runs; ++r) {
            s.empty(kOut);
            key(user, XK_Control_L, true);
            key(user, XK_Alt_L, true);
            auto t0 = Clock::now(); // the user's action: the key that completes the chord
            key(user, c.key, true);
            key(user, c.key, false);
            key(user, XK_Alt_L, false);
            key(user, XK_Control_L, false);
            byKey.push_back(untilWritten(s, t0, c.phrase.size()));
            wrong |= s.contents(kOut) != c.phrase;

            s.empty(kOut);
            XTestFakeMotionEvent(user, -1, button.x(), button.y(), CurrentTime);
            XSync(user, False);
            XSession::waitFor([&] { return s.x.pointer() == button; }, 2000);
            t0 = Clock::now();
            XTestFakeButtonEvent(user, 1, True, CurrentTime);
            XTestFakeButtonEvent(user, 1, False, CurrentTime);
            XFlush(user);
            byClick.push_back(untilWritten(s, t0, c.phrase.size()));
            wrong |= s.contents(kOut) != c.phrase;
        }
        const double k = median(byKey), m = median(byClick);
        std::printf("%-16s %10.1f %10.1f %8.2f\n", c.name, k, m, m > 0 ? k / m : 0.0);
    }
    std::printf("ratio = hotkey time / click time (medians of %d); %s\n", runs,
                wrong ? "SOME PHRASES ARRIVED WRONG" : "every phrase arrived exactly");
    std::fflush(stdout);
    XCloseDisplay(user);
    s.process->terminate();
    s.process->waitForFinished(10000);
    return wrong ? 1 : 0;
}
