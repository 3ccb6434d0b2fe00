// SPDX-License-Identifier: MIT
// The Windows panel under wine beside the Linux panel, in one run on one display, both typing
// into the same wine EDIT client: press (the release of an XTest click on the button) to the
// last character in the client's log, for "10 X CAPP" and for the longest phrase, as the ratio
// Windows / Linux; start-up to the first frame of each (the first time a part of the window
// that never changes shows as it does once a start has settled); the size of pult.exe.
//
// It needs the wine prefix and display of tests/win32/wine.sh:
//   tests/win32/wine.sh prefix /tmp/pult-wine
//   tests/win32/wine.sh with /tmp/pult-wine build/windows_delivery_bench [runs]
// (PULT_WINDOWS_DIR names the Windows build; it defaults to this build's.)
#include "BenchStats.h"
#include "PhraseCatalogue.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>
#include <vector>

#include "WineDesk.h"
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#ifndef PULT_BINARY
#error "PULT_BINARY must name the Linux panel's executable"
#endif
#ifndef PULT_WINDOWS_DIR
#error "PULT_WINDOWS_DIR must name the Windows build"
#endif

namespace {

using Clock = std::chrono::steady_clock;
const QString kLog = QStringLiteral("client.txt");
const QPoint kLine{100, 620};
// A closed port: each fetch fails at once, and nothing but the presses happens meanwhile.
const QString kNoService = QStringLiteral("http://127.0.0.1:9/{icao}");

double msBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

/// Waits until the log holds `bytes` bytes, or has not grown for five seconds; returns when it
/// last grew.
Clock::time_point waitDelivered(WineDesk& d, std::size_t bytes) {
    const QString path = d.dir.filePath(kLog);
    qint64 size = -1;
    Clock::time_point last = Clock::now();
    for (;;) {
        const auto now = Clock::now();
        const qint64 got = QFileInfo(path).size();
        if (got != size) {
            size = got;
            last = now;
        }
        if (size >= 0 && std::size_t(size) >= bytes)
            return last;
        if (now - last > std::chrono::seconds(5))
            return last;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

/// Presses the point on the bench's own connection; returns the moment of the release, when
/// the button acts.
Clock::time_point press(Display* dpy, QPoint p) {
    XTestFakeMotionEvent(dpy, -1, p.x(), p.y(), CurrentTime);
    XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
    XSync(dpy, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto t0 = Clock::now();
    XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
    XFlush(dpy);
    return t0;
}

/// A panel ready to deliver: up, past its first fetch, calibrated onto the client's line, the
/// extra row in view. Returns an error text, empty on success.
QString prepare(WineDesk& d, const PanelWindow& p) {
    if (!p.found())
        return QStringLiteral("the panel did not come up");
    if (!XSession::waitFor([&] { return d.title(p.id) == QLatin1String("Berlin Pult"); }, 60000))
        return QStringLiteral("the first fetch did not end: ") + d.title(p.id);
    d.click(p, "Command32");
    if (!XSession::waitFor([&] { return d.clientHeight(p) == twipsToPixels(kMessageHeightTwips); },
                           20000))
        return QStringLiteral("\"PC\" did not show the message line");
    d.x.xdotool({QStringLiteral("mousemove"), QString::number(kLine.x() + 3),
                 QString::number(kLine.y() + 12)});
    d.x.xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    if (!XSession::waitFor([&] { return d.clientHeight(p) == twipsToPixels(kCompactHeightTwips); },
                           20000))
        return QStringLiteral("Return did not calibrate");
    d.openExtraRow(p);
    if (!XSession::waitFor([&] { return d.clientHeight(p) == twipsToPixels(kExtraHeightTwips); },
                           20000))
        return QStringLiteral("the extra row did not open");
    return {};
}

/// The pixels of the contact column, which look the same from the first frame on whatever the
/// panel does; empty while the window cannot be read.
QByteArray contactColumn(WineDesk& d, const PanelWindow& p) {
    const QRect client = d.clientRect(p);
    const PixelRect first = controlPixels(findControl("Command26")->rect);
    const PixelRect last = controlPixels(findControl("Command31")->rect);
    const QRect area(client.x() + first.x, client.y() + first.y, last.x + last.width - first.x,
                     last.y + last.height - first.y);
    XImage* img = XGetImage(d.dpy, DefaultRootWindow(d.dpy), area.x(), area.y(),
                            unsigned(area.width()), unsigned(area.height()), AllPlanes, ZPixmap);
    if (!img)
        return {};
    QByteArray pixels;
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x) {
            const unsigned long px = XGetPixel(img, x, y) & 0xffffff;
            pixels.append(reinterpret_cast<const char*>(&px), 3);
        }
    XDestroyImage(img);
    return pixels;
}

int ignoreErrors(Display*, XErrorEvent*) {
    return 0;
}

struct Panel {
    explicit Panel(const char* name) : name(name) {}
    const char* name;
    PanelWindow window;
    QProcess* process = nullptr;
    QByteArray settled; // its contact column
    std::vector<double> ms[2];
    std::size_t wrong = 0;
    std::vector<double> startMs;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    if (qEnvironmentVariableIsEmpty("PULT_WINDOWS_DIR"))
        qputenv("PULT_WINDOWS_DIR", PULT_WINDOWS_DIR);
    WineDesk d;
    if (const QString e = d.start(); !e.isEmpty()) {
        std::fprintf(stderr, "windows_delivery_bench: %s\n", qPrintable(e));
        return 1;
    }
    XSetErrorHandler(ignoreErrors);
    const QString pultExe = d.windowsProgram(QStringLiteral("pult.exe"));
    if (const QString e = d.startClient(kLog, kLine, 600); !e.isEmpty()) {
        std::fprintf(stderr, "windows_delivery_bench: %s\n", qPrintable(e));
        return 1;
    }

    // Both panels at once, pressed in turn, so that the machine's load falls on both alike: the
    // Windows one at the top left (its position file says so), the Linux one centred below it.
    const QString winDir = d.dir.filePath(QStringLiteral("windows"));
    const QString linDir = d.dir.filePath(QStringLiteral("linux"));
    QDir().mkpath(winDir);
    QDir().mkpath(linDir);
    const QString winCopy = copyProgram(pultExe, winDir);
    const QString linCopy = copyProgram(QStringLiteral(PULT_BINARY), linDir);
    {
        QFile place(QDir(winDir).filePath(QStringLiteral("pult-coor.txt")));
        if (winCopy.isEmpty() || linCopy.isEmpty() || !place.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "windows_delivery_bench: cannot copy the panels\n");
            return 1;
        }
        place.write(" 0 \r\n 0 \r\n");
    }
    Panel panels[2] = {Panel("pult.exe (wine)"), Panel("pult (Linux)")};
    panels[0].process = &d.wine(winCopy, {QStringLiteral("--metar-url"), kNoService});
    panels[0].window = d.waitPanel(QStringLiteral("Berlin Pult|Aktive RWY"));
    QString error = prepare(d, panels[0].window);
    if (error.isEmpty()) {
        panels[1].process = &d.x.spawn(linCopy, {QStringLiteral("--metar-url"), kNoService});
        // The Windows panel's window carries the same title; the Linux one is the other.
        panels[1].window = d.waitPanel(QStringLiteral("Berlin Pult|Aktive RWY"), {panels[0].window.id});
        error = prepare(d, panels[1].window);
    }
    if (!error.isEmpty()) {
        std::fprintf(stderr, "windows_delivery_bench: %s\n", qPrintable(error));
        return 1;
    }

    // The longest phrase of the catalogue without weather (the panels have none), and 10 X CAPP.
    const Weather none{};
    const PhraseButton* longest = nullptr;
    for (const PhraseButton& p : phraseButtons())
        if (p.name != "Command35" && p.repeat == 1 &&
            (!longest || composePhrase(p, none).size() > composePhrase(*longest, none).size()))
            longest = &p;
    const PhraseButton* rows[2] = {findPhraseButton("Command47"), longest};
    std::string expected[2];
    for (int r = 0; r < 2; ++r)
        for (int i = 0; i < rows[r]->repeat; ++i)
            expected[r] += composePhrase(*rows[r], none) + "\n";

    // One press of each beforehand: the first delivery of a panel pays for what it loads once.
    for (Panel& p : panels)
        for (const PhraseButton* row : rows) {
            d.empty(kLog);
            press(d.dpy, d.centre(p.window, row->name));
            waitDelivered(d, 1);
            XSession::waitFor([] { return false; }, 1000);
        }
    for (int run = 0; run < runs; ++run)
        for (int r = 0; r < 2; ++r)
            for (Panel& p : panels) {
                d.empty(kLog);
                const auto t0 = press(d.dpy, d.centre(p.window, rows[r]->name));
                const auto end = waitDelivered(d, expected[r].size());
                p.ms[r].push_back(msBetween(t0, end));
                if (d.contents(kLog) != expected[r])
                    ++p.wrong;
                // The panel puts the pointer back and is done before the next press.
                XSession::waitFor([] { return false; }, 300);
            }

    for (Panel& p : panels) {
        d.close(p.window.id);
        XSession::waitFor([&] { return p.process->state() == QProcess::NotRunning; }, 30000);
    }

    // Start-up: each started afresh in a folder of its own (centred), with the pointer away so
    // that no button shows it hovering above.
    d.x.xdotool({QStringLiteral("mousemove"), QStringLiteral("1000"), QStringLiteral("10")});
    const auto launch = [&](Panel& p, const QString& folder) -> QProcess& {
        const bool windows = &p == &panels[0];
        const QString copy =
            copyProgram(windows ? pultExe : QStringLiteral(PULT_BINARY), folder);
        const QStringList args{QStringLiteral("--metar-url"), kNoService};
        return windows ? d.wine(copy, args) : d.x.spawn(copy, args);
    };
    const auto findWindow = [&](PanelWindow& w) {
        if (!w.found())
            for (const QString& id : d.x.windows(QStringLiteral("Berlin Pult|Aktive RWY")))
                if (d.x.geometry(id).width() > 100 && d.viewable(id))
                    w = d.measure(id);
        return w.found();
    };
    const auto end = [&](QProcess& proc, const PanelWindow& w) {
        proc.kill();
        proc.waitForFinished(10000);
        XSession::waitFor([&] { return !w.found() || !d.viewable(w.id); }, 10000);
    };
    // What a start shows once settled: one start of each beforehand, not timed, until its
    // contact column has not changed for a second.
    for (Panel& p : panels) {
        QTemporaryDir fresh;
        QProcess& proc = launch(p, fresh.path());
        PanelWindow w;
        QByteArray last;
        auto since = Clock::now();
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        while (Clock::now() < deadline) {
            const QByteArray now = findWindow(w) ? contactColumn(d, w) : QByteArray();
            if (now != last) {
                last = now;
                since = Clock::now();
            } else if (!now.isEmpty() && Clock::now() - since > std::chrono::seconds(1)) {
                p.settled = now;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        end(proc, w);
    }
    int startFailures = 0;
    for (int run = 0; run < runs; ++run)
        for (int k = 0; k < 2; ++k) {
            Panel& p = panels[(run + k) % 2];
            QTemporaryDir fresh;
            const auto t0 = Clock::now();
            QProcess& proc = launch(p, fresh.path());
            std::optional<Clock::time_point> shown;
            const auto deadline = t0 + std::chrono::seconds(60);
            PanelWindow w;
            while (!shown && !p.settled.isEmpty() && Clock::now() < deadline) {
                if (findWindow(w) && contactColumn(d, w) == p.settled)
                    shown = Clock::now();
                else
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            if (shown)
                p.startMs.push_back(msBetween(t0, *shown));
            else
                ++startFailures;
            end(proc, w);
        }

    std::printf("delivery into the wine EDIT client: press (the release of an XTest click) to the "
                "last character in the client's log, median of %d runs\n",
                runs);
    std::printf("%-10s %6s %14s %14s %8s\n", "button", "chars", "pult.exe ms", "pult ms", "ratio");
    for (int r = 0; r < 2; ++r) {
        const double w = median(panels[0].ms[r]), l = median(panels[1].ms[r]);
        std::printf("%-10s %6zu %14.1f %14.1f %8.2f\n", std::string(rows[r]->name).c_str(),
                    expected[r].size(), w, l, l > 0 ? w / l : 0.0);
    }
    std::printf("presses that did not type their text exactly: pult.exe %zu, pult %zu\n",
                panels[0].wrong, panels[1].wrong);
    for (const Panel& p : panels)
        std::printf("%s: the longer text (10 X CAPP) takes longer than the longest phrase: %s\n",
                    p.name, median(p.ms[0]) > median(p.ms[1]) ? "yes" : "NO");
    const double ws = median(panels[0].startMs), ls = median(panels[1].startMs);
    std::printf("start-up to the first frame: pult.exe (wine) %.1f ms, pult (Linux) %.1f ms, "
                "ratio %.2f (median of %zu and %zu starts; %d showed no frame)\n",
                ws, ls, ls > 0 ? ws / ls : 0.0, panels[0].startMs.size(), panels[1].startMs.size(),
                startFailures);
    std::printf("size of pult.exe: %lld bytes (%.1f MiB)\n", QFileInfo(pultExe).size(),
                double(QFileInfo(pultExe).size()) / (1024.0 * 1024.0));
    return panels[0].wrong || panels[1].wrong || startFailures ? 1 : 0;
}
