// SPDX-License-Identifier: MIT
// What a weather tooltip costs: every phrase button's and direction button's tooltip text,
// built as the panel builds it when the pointer rests on a button, a thousand times over, beside
// composing the same buttons' phrases alone. The panel has fetched real reports over loopback,
// one airport borrowing, one with gusts, so every part of the texts is built.
//
// usage: weather_tooltip_bench [rounds]   (runs on the offscreen platform)
#include "BenchStats.h"
#include "Form1.h"
#include "LoopbackHttpServer.h"
#include "NullDesktop.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using Response = LoopbackHttpServer::Response;
constexpr int kRepeats = 1000;

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;

    LoopbackHttpServer server;
    const QByteArray path = "/metar?ids=";
    server.setResponse(path + "EDDT", Response(200, ""));
    server.setResponse(path + "EDDI", Response(200, "METAR EDDI 211350Z 27011KT 9999 Q1012="));
    server.setResponse(path + "EDDB",
                       Response(200, "METAR EDDB 211350Z 24015G27KT 9999 SCT025 08/03 Q1008="));
    QTemporaryDir dir;
    NullDesktop desktop;
    Form1 form(desktop, MetarSettings{server.url(QString::fromLatin1(path) + "{icao}"), 10},
               dir.filePath(QStringLiteral("pult-coor.txt")), QString());
    form.Timer1.stop();
    form.Timer2.stop();
    form.getmetar();
    if (!QTest::qWaitFor([&] { return !form.metarBusy(); }, 30000)) {
        std::fprintf(stderr, "the fetch did not end\n");
        return 1;
    }

    std::vector<std::string_view> tipped;
    for (const PhraseButton& p : phraseButtons())
        tipped.push_back(p.name);
    for (std::string_view name : {"Command42", "Command43", "Command44"})
        tipped.push_back(name);

    std::vector<double> phraseMs, tooltipMs;
    qsizetype sink = 0; // keeps the work from being optimised away
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < kRepeats; ++i)
            for (const PhraseButton& p : phraseButtons())
                sink += qsizetype(composePhrase(p, form.weather).size());
        phraseMs.push_back(double(t.nsecsElapsed()) / 1e6);

        t.start();
        for (int i = 0; i < kRepeats; ++i)
            for (std::string_view name : tipped)
                sink += form.weatherToolTip(name).size();
        tooltipMs.push_back(double(t.nsecsElapsed()) / 1e6);
    }

    const double phrases = median(phraseMs), tooltips = median(tooltipMs);
    const double perTooltipUs = tooltips * 1000.0 / (double(kRepeats) * double(tipped.size()));
    std::printf("all tooltips (%zu buttons) and all phrases (%zu), %d times each, median of %d rounds\n",
                tipped.size(), phraseButtons().size(), kRepeats, rounds);
    std::printf("  phrases alone:          %8.2f ms\n", phrases);
    std::printf("  tooltips:               %8.2f ms\n", tooltips);
    std::printf("  ratio tooltips/phrases: %8.2f\n", tooltips / phrases);
    std::printf("  per tooltip:            %8.2f us\n", perTooltipUs);
    std::printf("  (checksum %lld)\n", static_cast<long long>(sink % 1000));
    return 0;
}
