// SPDX-License-Identifier: MIT
// Time from a press on the panel to the last character in the client, beside `xdotool type`
// at its default 12 ms delay typing the same text into the same client in the same run; the
// phases of a press (until the click on the input line, until the client has the focus, until
// the last key); the focus hand-over of the window manager and a raw burst of the same keys,
// which no delivery can beat; the wrong characters of both; 150 distinct characters missing
// from the layout beside 150 ASCII ones; and how late the panel's event loop answers while it
// delivers, beside the same with nothing to deliver. Runs its own Xvfb with openbox and an xterm.
//   delivery_bench [runs]
#include "BenchStats.h"
#include "PanelSession.h"
#include "PhraseCatalogue.h"
#include "TextKeys.h"
#include "Utf8Text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "DeliveryWatch.h"
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <thread>
#include <vector>

#ifndef PULT_BINARY
#error "PULT_BINARY must name the panel's executable"
#endif
#ifndef PULT_NORTH_PROFILE
#error "PULT_NORTH_PROFILE must name tests/support/north.toml"
#endif

namespace {

using Clock = DeliveryWatch::Clock;
const QString kOut = QStringLiteral("client.txt");

double msBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

/// The characters of a UTF-8 text, line ends included.
std::u32string characters(const std::string& s) {
    std::u32string out;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= s.size(); ++i)
        if (i == s.size() || s[i] == '\n') {
            out += typableCharacters(std::string_view(s).substr(start, i - start));
            if (i < s.size())
                out.push_back(U'\n');
            start = i + 1;
        }
    return out;
}

/// Characters that differ between what was meant and what arrived, position by position,
/// plus those missing or extra at the end.
std::size_t wrongCharacters(const std::string& expected, const std::string& got) {
    const std::u32string a = characters(expected), b = characters(got);
    std::size_t wrong = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        wrong += a[i] != b[i];
    return wrong;
}

/// Waits until the client's file holds `bytes` bytes, or has stopped growing for a second
/// after `senderDone` says the sender is done; returns when it last grew.
Clock::time_point waitDelivered(PanelSession& s, std::size_t bytes,
                                const std::function<bool()>& senderDone) {
    const QString path = s.dir.filePath(kOut);
    const auto start = Clock::now();
    qint64 size = -1;
    Clock::time_point last = start;
    for (;;) {
        const auto now = Clock::now();
        const qint64 got = QFileInfo(path).size();
        if (got != size) {
            size = got;
            last = now;
        }
        if (std::size_t(size) >= bytes)
            return last;
        if ((senderDone() && now - last > std::chrono::seconds(1)) ||
            now - start > std::chrono::seconds(120))
            return last;
        QThread::usleep(200);
    }
}

double worstPong(const std::vector<DeliveryWatch::Pong>& pongs, Clock::time_point from,
                 Clock::time_point to) {
    double worst = 0;
    for (const auto& p : pongs)
        if (p.sent >= from && p.sent <= to)
            worst = std::max(worst, p.lateMs);
    return worst;
}

struct Phases {
    double click = 0, focus = 0, firstKey = 0, lastKey = 0, handOver = 0;
};

/// The phases of the press that began at `t0` and ended at `end`, from the watch's events.
Phases phasesOf(const std::vector<DeliveryWatch::Event>& events, Clock::time_point t0,
                Clock::time_point end) {
    Phases p;
    std::optional<Clock::time_point> click, focus, firstKey, key;
    for (const auto& e : events) {
        if (e.t < t0 || e.t > end)
            continue;
        if (e.kind == DeliveryWatch::Kind::Button && !click)
            click = e.t;
        else if (e.kind == DeliveryWatch::Kind::Focus && click && !focus)
            focus = e.t;
        else if (e.kind == DeliveryWatch::Kind::Key) {
            key = e.t;
            if (!firstKey)
                firstKey = e.t;
        }
    }
    if (click)
        p.click = msBetween(t0, *click);
    if (focus)
        p.focus = msBetween(t0, *focus);
    if (key)
        p.lastKey = msBetween(t0, *key);
    if (firstKey)
        p.firstKey = msBetween(t0, *firstKey);
    if (click && focus)
        p.handOver = msBetween(*click, *focus);
    return p;
}

/// Presses the button at `p` on the bench's own connection; returns when it was released,
/// which is when the panel acts.
Clock::time_point press(Display* dpy, QPoint p) {
    XTestFakeMotionEvent(dpy, -1, p.x(), p.y(), CurrentTime);
    XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
    XSync(dpy, False);
    QThread::msleep(50);
    const auto t0 = Clock::now();
    XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
    XFlush(dpy);
    return t0;
}

/// The key that types a keysym on the map as it is now: code, group and level (1: Shift).
struct MapKey {
    KeyCode code = 0;
    int group = 0;
    bool shift = false;
};
std::optional<MapKey> keyOnMap(Display* dpy, KeySym sym) {
    int min = 0, max = 0;
    XDisplayKeycodes(dpy, &min, &max);
    for (int group = 0; group < 4; ++group)
        for (int level = 0; level < 2; ++level)
            for (int code = min; code <= max; ++code)
                if (XkbKeycodeToKeysym(dpy, KeyCode(code), group, level) == sym)
                    return MapKey{KeyCode(code), group, level == 1};
    return std::nullopt;
}

struct Burst {
    double ms = 0;
    std::size_t notOnMap = 0; // characters the map lacked, sent as 'x'
};

/// The fastest the client takes the text: the same characters, sent from our own connection as
/// one burst of XTest keys with no pause, to the client that has the focus; from the send to the
/// last character. Called right after the panel typed the text, so the characters missing from
/// the layout are still on the panel's spare keys, and the burst sends those very keys (in
/// their groups). A character no key carries goes as 'x', and is counted. The client's file is
/// emptied first.
Burst burstOf(Display* dpy, PanelSession& s, const std::string& text) {
    std::vector<MapKey> keys;
    std::string typed; // what the client gets
    Burst result;
    const KeyCode shiftCode = XKeysymToKeycode(dpy, XK_Shift_L);
    for (char32_t c : characters(text)) {
        const KeySym sym = c == U'\n' ? XK_Return : KeySym(keysymFor(c));
        std::optional<MapKey> key = keyOnMap(dpy, sym);
        if (!key) {
            key = keyOnMap(dpy, XK_x);
            c = U'x';
            ++result.notOnMap;
        }
        keys.push_back(*key);
        appendUtf8(typed, c);
    }
    s.empty(kOut);
    const auto t0 = Clock::now();
    int group = 0;
    for (const MapKey& k : keys) {
        if (k.group != group)
            XkbLockGroup(dpy, XkbUseCoreKbd, unsigned(group = k.group));
        if (k.shift)
            XTestFakeKeyEvent(dpy, shiftCode, True, CurrentTime);
        XTestFakeKeyEvent(dpy, k.code, True, CurrentTime);
        XTestFakeKeyEvent(dpy, k.code, False, CurrentTime);
        if (k.shift)
            XTestFakeKeyEvent(dpy, shiftCode, False, CurrentTime);
    }
    if (group)
        XkbLockGroup(dpy, XkbUseCoreKbd, 0);
    XFlush(dpy);
    result.ms = msBetween(t0, waitDelivered(s, typed.size(), [] { return true; }));
    return result;
}

/// Starts a panel (the program, or the probe) with a client and the extra row in view.
QString startPanel(PanelSession& s, const QString& binary, const QStringList& args) {
    QString error = s.start(binary, args);
    if (error.isEmpty())
        error = s.startClient(QStringLiteral("client"), QStringLiteral("100x6+0+900"), kOut);
    if (error.isEmpty() &&
        !XSession::waitFor([&] { return !s.title().startsWith(u"Aktive RWY"); }, 30000))
        error = QStringLiteral("the first fetch did not end");
    if (!error.isEmpty())
        return error;
    // The extra row, by a double-click on the top left spot.
    s.clickAt(s.x.geometry(s.panel).topLeft() + QPoint(3, 8), 2);
    XSession::waitFor([&] { return s.clientHeight() == twipsToPixels(kExtraHeightTwips); }, 10000);
    return {};
}

struct Lateness {
    double idle = 0, delivering = 0;
    int exact = 0, runs = 0; // presses whose phrase reached the client whole
};

/// The worst lateness of a 5 ms timer in the panel's own event loop, with nothing to deliver
/// and while 10 X CAPP is typed, from the probe: the panel's window and delivery with such a
/// timer beside them.
std::optional<Lateness> loopLateness(int runs, const std::string& expected) {
    PanelSession s;
    if (!startPanel(s, QStringLiteral(LOOP_PROBE), {s.dir.filePath(QStringLiteral("pos.txt"))})
             .isEmpty())
        return std::nullopt;
    Display* dpy = XOpenDisplay(s.x.display().toLocal8Bit().constData());
    if (!dpy)
        return std::nullopt;
    struct Late {
        double ms, at;
    };
    std::vector<Late> late;
    const auto collect = [&] {
        const QList<QByteArray> lines = s.process->readAllStandardOutput().split('\n');
        for (const QByteArray& l : lines) {
            const QList<QByteArray> w = l.split(' ');
            if (w.size() == 3 && w[0] == "late")
                late.push_back({w[1].toDouble(), w[2].toDouble()});
        }
    };
    const auto worst = [&](Clock::time_point from, Clock::time_point to) {
        const double a = std::chrono::duration<double, std::milli>(from.time_since_epoch()).count();
        const double b = std::chrono::duration<double, std::milli>(to.time_since_epoch()).count();
        double w = 0;
        for (const Late& l : late)
            if (l.at >= a && l.at <= b)
                w = std::max(w, l.ms);
        return w;
    };
    Lateness result;
    s.process->readAllStandardOutput();
    const auto idleFrom = Clock::now();
    XSession::waitFor([] { return false; }, 1500);
    collect();
    result.idle = worst(idleFrom, Clock::now());
    for (int r = 0; r < runs; ++r) {
        s.empty(kOut);
        const auto t0 = press(dpy, s.centre("Command47"));
        const auto end = waitDelivered(s, expected.size(), [] { return true; });
        XSession::waitFor([] { return false; }, 100);
        collect();
        ++result.runs;
        // A press that typed nothing would time an empty window.
        if (s.contents(kOut) != expected)
            continue;
        ++result.exact;
        result.delivering = std::max(result.delivering, worst(t0, end));
    }
    XCloseDisplay(dpy);
    return result;
}

/// A profile (the test set's Hamburg and Bremen) whose contact buttons type 150 ASCII
/// characters (Command26) and two sets of 150 distinct characters missing from the US map
/// (Command27, Command28); the phrases come back in `phrases`.
QString writeCliffProfile(const QString& dir, std::vector<std::string>& phrases) {
    QFile in(QStringLiteral(PULT_NORTH_PROFILE));
    if (!in.open(QIODevice::ReadOnly))
        return {};
    std::string text = in.readAll().toStdString();
    std::string ascii, first, second;
    for (int i = 0; i < 150; ++i) {
        ascii += char('a' + i % 26);
        appendUtf8(first, U'\u4E00' + char32_t(i));
        appendUtf8(second, U'\u4E00' + char32_t(150 + i));
    }
    phrases = {ascii, first, second};
    const std::string from[] = {"Contact Hamburg Tower on 121.280",
                                "Contact Bremen Tower on 118.505",
                                "Contact Hamburg Ground on 121.805"};
    for (int i = 0; i < 3; ++i)
        text.replace(text.find(from[i]), from[i].size(), phrases[std::size_t(i)]);
    const QString path = QDir(dir).filePath(QStringLiteral("cliff.toml"));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(text.data(), qint64(text.size())) < 0)
        return {};
    return path;
}

/// Press to last character of 150 distinct characters missing from the layout, each press
/// binding all of them anew (the two sets take turns, each pressed once its keys have been idle
/// for longer than the panel keeps a key for a late reader), against 150 ASCII characters.
void cliff(int runs) {
    PanelSession s;
    std::vector<std::string> phrases;
    const QString profile = writeCliffProfile(s.dir.path(), phrases);
    const QString error =
        profile.isEmpty()
            ? QStringLiteral("cannot write the profile")
            : startPanel(s, QStringLiteral(PULT_BINARY),
                         {QStringLiteral("--profile"), profile, QStringLiteral("--metar-url"),
                          QStringLiteral("http://127.0.0.1:9/{icao}")});
    Display* dpy = error.isEmpty() ? XOpenDisplay(s.x.display().toLocal8Bit().constData()) : nullptr;
    if (!dpy) {
        std::printf("cliff: %s\n", error.isEmpty() ? "no display" : qPrintable(error));
        return;
    }
    std::vector<double> asciiMs, missingMs;
    std::size_t asciiWrong = 0, missingWrong = 0;
    Clock::time_point lastMissing{};
    for (int r = 0; r < runs; ++r) {
        const std::string ascii = phrases[0] + "\n";
        // Pressed once the panel is done with the press before (it puts the pointer back and
        // lets go of it after the last key); one made earlier waits its turn.
        QThread::msleep(500);
        s.empty(kOut);
        auto t0 = press(dpy, s.centre("Command26"));
        asciiMs.push_back(msBetween(t0, waitDelivered(s, ascii.size(), [] { return true; })));
        asciiWrong += wrongCharacters(ascii, s.contents(kOut));

        // The other set's keys must have been idle for the panel's read delay (5 s), or it
        // waits for them and the figure would time that wait.
        if (r > 0)
            std::this_thread::sleep_until(lastMissing + std::chrono::milliseconds(5500));
        const std::string missing = phrases[std::size_t(1 + r % 2)] + "\n";
        s.empty(kOut);
        t0 = press(dpy, s.centre(r % 2 ? "Command28" : "Command27"));
        const auto end = waitDelivered(s, missing.size(), [] { return true; });
        lastMissing = end;
        missingMs.push_back(msBetween(t0, end));
        missingWrong += wrongCharacters(missing, s.contents(kOut));
    }
    XCloseDisplay(dpy);
    const double a = median(asciiMs), m = median(missingMs);
    std::printf("many missing characters: 150 distinct ones bound anew %.1f ms, 150 ASCII %.1f "
                "ms, ratio %.2f (median of %d); wrong characters %zu and %zu\n",
                m, a, a > 0 ? m / a : 0.0, runs, missingWrong, asciiWrong);
}

} // namespace

int main(int argc, char** argv) {
    XInitThreads();
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;

    PanelSession s;
    QString error =
        startPanel(s, QStringLiteral(PULT_BINARY),
                   {QStringLiteral("--metar-url"), QStringLiteral("http://127.0.0.1:9/{icao}")});
    const QByteArray display = s.x.display().toLocal8Bit();
    Display* dpy = error.isEmpty() ? XOpenDisplay(display.constData()) : nullptr;
    DeliveryWatch watch;
    if (error.isEmpty() &&
        (!dpy || !watch.start(display.constData(), Window(s.panel.toULong()),
                              Window(s.x.windows(QStringLiteral("^client$")).value(0).toULong()))))
        error = QStringLiteral("cannot watch the display");
    if (!error.isEmpty()) {
        std::fprintf(stderr, "delivery_bench: %s\n", qPrintable(error));
        return 1;
    }

    // The event loop with nothing to deliver.
    const auto idleFrom = Clock::now();
    QThread::msleep(1500);
    const double idleLate = worstPong(watch.pongs(), idleFrom, Clock::now());

    // The longest phrase of the catalogue, before any weather is in.
    const Weather none{};
    const PhraseButton* longest = nullptr;
    for (const PhraseButton& p : phraseButtons())
        if (p.name != "Command35" &&
            (!longest || composePhrase(p, none).size() > composePhrase(*longest, none).size()))
            longest = &p;
    const PhraseButton* rows[] = {findPhraseButton("Command47"), longest,
                                  findPhraseButton("Command51")};

    // One press beforehand, so that the first run does not pay for binding ° ü ß once.
    {
        s.empty(kOut);
        s.click("Command51");
        s.waitSize(kOut, composePhrase(*rows[2], none).size() + 1);
    }

    std::printf("delivery: press (the release of an XTest click) to the last character in "
                "xterm, median of %d runs\n",
                runs);
    std::printf("%-10s %5s %9s %9s %7s | %6s %6s %6s %6s | %6s | %9s %9s\n", "button", "chars",
                "panel ms", "xdo ms", "ratio", "click", "focus", "key 1", "last", "burst",
                "wrong pnl", "wrong xdo");
    std::vector<double> handOvers;
    double capLate = 0;
    for (const PhraseButton* p : rows) {
        const std::string phrase = composePhrase(*p, none);
        std::string expected;
        for (int i = 0; i < p->repeat; ++i)
            expected += phrase + "\n";
        std::vector<double> panelMs, xdoMs, click, focus, firstKey, lastKey, burst;
        std::size_t panelWrong = 0, xdoWrong = 0, burstNotOnMap = 0;
        for (int r = 0; r < runs; ++r) {
            // The panel: one press, played on our own connection; the button acts on release.
            s.empty(kOut);
            const auto t0 = press(dpy, s.centre(p->name));
            const auto end = waitDelivered(s, expected.size(), [] { return true; });
            panelMs.push_back(msBetween(t0, end));
            panelWrong += wrongCharacters(expected, s.contents(kOut));
            QThread::msleep(100); // the watch has seen everything up to the last character
            const Phases ph = phasesOf(watch.events(), t0, end);
            click.push_back(ph.click);
            focus.push_back(ph.focus);
            firstKey.push_back(ph.firstKey);
            lastKey.push_back(ph.lastKey);
            handOvers.push_back(ph.handOver);
            if (p->repeat > 1)
                capLate = std::max(capLate, worstPong(watch.pongs(), t0, end));

            // The reference: xdotool types the same into the same client, which has the focus
            // after a click on it.
            s.clickAt({20, 939});
            XSession::waitFor(
                [&] {
                    return s.x.windowName(s.x.run(QStringLiteral("xdotool"),
                                                  {QStringLiteral("getwindowfocus")})
                                              .trimmed()) == QLatin1String("client");
                },
                5000);
            s.empty(kOut);
            QProcess xdo;
            xdo.setProcessEnvironment(s.x.environment());
            const auto x0 = Clock::now();
            xdo.start(QStringLiteral("xdotool"),
                      {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("12"),
                       QString::fromStdString(expected)});
            const auto xend = waitDelivered(s, expected.size(),
                                            [&] { return xdo.state() == QProcess::NotRunning; });
            xdoMs.push_back(msBetween(x0, xend));
            xdo.waitForFinished(60000);
            xdoWrong += wrongCharacters(expected, s.contents(kOut));

            // The floor of the typing itself: the client still has the focus.
            const Burst b = burstOf(dpy, s, expected);
            burst.push_back(b.ms);
            burstNotOnMap += b.notOnMap;
        }
        const double pm = median(panelMs), xm = median(xdoMs);
        std::printf("%-10s %5zu %9.1f %9.1f %7.4f | %6.1f %6.1f %6.1f %6.1f | %6.1f | %9zu %9zu\n",
                    std::string(p->name).c_str(), characters(expected).size(), pm, xm,
                    xm > 0 ? pm / xm : 0.0, median(click), median(focus), median(firstKey),
                    median(lastKey), median(burst), panelWrong, xdoWrong);
        if (burstNotOnMap)
            std::printf("  (the burst sent %zu characters as 'x': no key carried them)\n",
                        burstNotOnMap);
    }
    XCloseDisplay(dpy);
    std::printf("ratio = panel time / xdotool time; click, focus, key 1, last = ms from the "
                "press until the click on the input line, the client's focus, the first and the "
                "last key; burst = ms for the same keys sent by the bench in one burst with no "
                "pause, the floor of the typing from key 1 on; wrong = characters that differ, "
                "are missing or extra, summed over all runs\n");
    std::printf("focus hand-over by the window manager (click to focus, the floor): median "
                "%.2f ms\n",
                median(handOvers));
    std::printf("window system: worst answer of the panel to a ping every 5 ms (through the X "
                "server), during 10 X CAPP %.1f ms, with nothing to deliver %.1f ms\n",
                capLate, idleLate);
    watch.stop();
    s.x.stop();

    std::string capp;
    for (int i = 0; i < rows[0]->repeat; ++i)
        capp += composePhrase(*rows[0], none) + "\n";
    cliff(runs);

    if (const auto loop = loopLateness(runs, capp); !loop)
        std::printf("event loop: the probe did not come up\n");
    else if (loop->exact == 0)
        std::printf("event loop: the probe typed 10 X CAPP whole in none of %d presses; no "
                    "figure\n",
                    loop->runs);
    else
        std::printf("event loop: worst lateness of a 5 ms timer in the panel, during 10 X CAPP "
                    "%.1f ms (of the %d of %d presses that typed it whole), with nothing to "
                    "deliver %.1f ms\n",
                    loop->delivering, loop->exact, loop->runs, loop->idle);
    return 0;
}
