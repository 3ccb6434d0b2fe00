// SPDX-License-Identifier: MIT
// Time from a press on the panel to the last character in the client, beside `xdotool type`
// at its default 12 ms delay typing the same text into the same client in the same run; and
// the wrong characters of both. Runs its own Xvfb with openbox and an xterm.
//   delivery_bench [runs]
#include "PanelSession.h"
#include "PhraseCatalogue.h"
#include "TextKeys.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <vector>

#ifndef PULT_BINARY
#error "PULT_BINARY must name the panel's executable"
#endif

namespace {

const QString kOut = QStringLiteral("client.txt");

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

struct Result {
    double ms = 0;
    std::size_t wrong = 0;
};

/// Waits until the client's file holds `bytes` bytes, or has stopped growing for a second
/// after `settled` says the sender is done; returns the time of the last growth.
double waitDelivered(PanelSession& s, const QElapsedTimer& clock, std::size_t bytes,
                     const std::function<bool()>& senderDone) {
    const QString path = s.dir.filePath(kOut);
    qint64 size = -1;
    double last = 0;
    QElapsedTimer quiet;
    quiet.start();
    for (;;) {
        const qint64 now = QFileInfo(path).size();
        if (now != size) {
            size = now;
            last = double(clock.nsecsElapsed()) / 1e6;
            quiet.restart();
        }
        if (std::size_t(size) >= bytes)
            return last;
        if (senderDone() && quiet.elapsed() > 1000)
            return last;
        if (clock.elapsed() > 120000)
            return last;
        QCoreApplication::processEvents();
        QThread::usleep(500);
    }
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;

    PanelSession s;
    QString error = s.start(QStringLiteral(PULT_BINARY),
                            {QStringLiteral("--metar-url"), QStringLiteral("http://127.0.0.1:9/{icao}")});
    if (error.isEmpty())
        error = s.startClient(QStringLiteral("client"), QStringLiteral("100x6+0+900"), kOut);
    if (error.isEmpty() && !XSession::waitFor([&] { return !s.title().startsWith(u"Aktive RWY"); }, 30000))
        error = QStringLiteral("the first fetch did not end");
    if (!error.isEmpty()) {
        std::fprintf(stderr, "delivery_bench: %s\n", qPrintable(error));
        return 1;
    }
    // The extra row, by a double-click on the top left spot.
    s.clickAt(s.x.geometry(s.panel).topLeft() + QPoint(3, 8), 2);
    XSession::waitFor([&] { return s.clientHeight() == twipsToPixels(kExtraHeightTwips); }, 10000);

    // The longest phrase of the catalogue, before any weather is in.
    const Weather none{};
    const PhraseButton* longest = nullptr;
    for (const PhraseButton& p : phraseButtons())
        if (p.name != "Command35" &&
            (!longest || composePhrase(p, none).size() > composePhrase(*longest, none).size()))
            longest = &p;
    const PhraseButton* rows[] = {findPhraseButton("Command47"), longest,
                                  findPhraseButton("Command51")};

    std::printf("delivery: press to last character in xterm, median of %d runs\n", runs);
    std::printf("%-10s %6s %10s %10s %7s %9s %9s\n", "button", "chars", "panel ms", "xdotool ms",
                "ratio", "wrong pnl", "wrong xdo");
    for (const PhraseButton* p : rows) {
        const std::string phrase = composePhrase(*p, none);
        std::string expected;
        for (int i = 0; i < p->repeat; ++i)
            expected += phrase + "\n";
        std::vector<double> panelMs, xdoMs;
        std::size_t panelWrong = 0, xdoWrong = 0;
        for (int r = 0; r < runs; ++r) {
            // The panel: one press.
            s.empty(kOut);
            const QPoint button = s.centre(p->name);
            QElapsedTimer clock;
            clock.start();
            s.clickAt(button);
            panelMs.push_back(waitDelivered(s, clock, expected.size(), [] { return true; }));
            panelWrong += wrongCharacters(expected, s.contents(kOut));

            // The reference: xdotool types the same into the same client, which has the focus
            // after a click on it.
            s.clickAt({20, 939});
            XSession::waitFor([&] { return s.x.windowName(s.x.run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}).trimmed()) == QLatin1String("client"); }, 5000);
            s.empty(kOut);
            QProcess xdo;
            xdo.setProcessEnvironment(s.x.environment());
            clock.restart();
            xdo.start(QStringLiteral("xdotool"),
                      {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("12"),
                       QString::fromStdString(expected)});
            xdoMs.push_back(waitDelivered(s, clock, expected.size(), [&] {
                return xdo.state() == QProcess::NotRunning;
            }));
            xdo.waitForFinished(60000);
            xdoWrong += wrongCharacters(expected, s.contents(kOut));
        }
        const double pm = median(panelMs), xm = median(xdoMs);
        std::printf("%-10s %6zu %10.1f %10.1f %7.3f %9zu %9zu\n", std::string(p->name).c_str(),
                    characters(expected).size(), pm, xm,
                    xm > 0 ? pm / xm : 0.0, panelWrong, xdoWrong);
    }
    std::printf("ratio = panel time / xdotool time (aim: at most 0.1); wrong = characters that "
                "differ, are missing or extra, summed over all runs\n");
    return 0;
}
