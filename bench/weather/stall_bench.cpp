// SPDX-License-Identifier: MIT
// The longest stall of the panel's event loop during weather fetches: the worst lateness of a
// 5 ms timer on the thread the fetch sequence reports to, while the service hangs (the Tegel
// transfer runs into the timeout, as long as the run), beside the same figure with the service
// answering at once, fetch after fetch, for as long.
//
// usage: weather_stall_bench [seconds]
#include "CurlMetarSource.h"
#include "LoopbackHttpServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

using Response = LoopbackHttpServer::Response;

struct Figure {
    double worstLateMs = 0;
    double worstAtMs = 0;
    long ticks = 0;
    int fetches = 0;
    int reports = 0; ///< airports whose transfer brought a body
};

/// Runs fetch sequences for `seconds`, one after the other, and measures a 5 ms timer.
Figure measure(bool hang, int seconds) {
    LoopbackHttpServer server;
    const QByteArray path = "/network/metar.asp?id=";
    server.setResponse(path + "EDDT", hang ? Response::hanging()
                                           : Response(200, "EDDT 211350Z 26010KT 9999 Q1013"));
    server.setResponse(path + "EDDI", Response(200, "EDDI 211350Z 27011KT 9999 Q1012"));
    server.setResponse(path + "EDDB", Response(200, "METAR EDDB 211350Z 25012KT 9999 Q1011"));

    CurlMetarSource source(
        MetarSettings{server.url(QString::fromLatin1(path) + "{icao}").toStdString(), seconds},
        [](std::function<void()> f) {
            QMetaObject::invokeMethod(qApp, std::move(f), Qt::QueuedConnection);
        });

    Figure f;
    QElapsedTimer clock;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(5);
    qint64 last = 0;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (const double late = double(now - last) / 1e6 - 5.0; late > f.worstLateMs) {
            f.worstLateMs = late;
            f.worstAtMs = double(now) / 1e6;
        }
        last = now;
        ++f.ticks;
    });

    QEventLoop loop;
    std::function<void()> next = [&] {
        if (clock.elapsed() >= seconds * 1000LL) {
            loop.quit();
            return;
        }
        ++f.fetches;
        source.start([&](Airport, const FetchResult& r) { f.reports += r.body.has_value(); },
                     [&] { QTimer::singleShot(0, &loop, next); });
    };
    clock.start();
    probe.start();
    QTimer::singleShot(0, &loop, next);
    loop.exec();
    return f;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;

    const Figure hanging = measure(true, seconds);
    const Figure answering = measure(false, seconds);
    std::printf("worst lateness of a 5 ms timer over %d s of fetches\n", seconds);
    std::printf("  service hangs (%d s timeout): %7.2f ms  (%ld ticks, %d fetch, %d reports, worst "
                "at %.0f ms)\n",
                seconds, hanging.worstLateMs, hanging.ticks, hanging.fetches, hanging.reports,
                hanging.worstAtMs);
    std::printf("  service answers at once:      %7.2f ms  (%ld ticks, %d fetches, %d reports)\n",
                answering.worstLateMs, answering.ticks, answering.fetches, answering.reports);
    std::printf("  ratio hanging / answering:    %7.2f\n",
                hanging.worstLateMs / std::max(answering.worstLateMs, 0.001));
    return 0;
}
