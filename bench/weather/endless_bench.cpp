// SPDX-License-Identifier: MIT
// A weather service that never ends its answer: the memory growth over a fetch round (and as
// long again after it), the time from the fetch until the third airport's request reaches the
// service and the longest stall of the event loop the sequence reports to, with Tegel's answer
// an endless chunked body of 1-byte chunks, or endless header lines, beside the same round
// against a service that answers at once. Memory is the process's resident size, sampled every
// millisecond (the loopback service runs in the process too; it queues at most 16 KiB).
//
// usage: weather_endless_bench [rounds] [timeout seconds]
#include "BenchStats.h"
#include "CurlMetarSource.h"
#include "LoopbackHttpServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using Response = LoopbackHttpServer::Response;

double residentMb() {
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? double(fields[1].toLongLong()) * double(sysconf(_SC_PAGESIZE)) / 1e6
                             : 0;
}

struct Figure {
    double growthMb = 0; ///< peak resident size during the round, above the size before it
    double thirdMs = -1; ///< from the fetch until the third request arrived; -1: never
    double stallMs = 0;  ///< the longest time between two ticks of a 1 ms timer
    std::string tegel;   ///< how Tegel's transfer ended
};

Figure measure(const Response& eddt, int timeoutSeconds) {
    LoopbackHttpServer server;
    const QByteArray path = "/network/metar.asp?id=";
    server.setResponse(path + "EDDT", eddt);
    server.setResponse(path + "EDDI", Response(200, "EDDI 211350Z 27011KT 9999 Q1012"));
    server.setResponse(path + "EDDB", Response(200, "METAR EDDB 211350Z 25012KT 9999 Q1011"));

    CurlMetarSource source(
        MetarSettings{server.url(QString::fromLatin1(path) + "{icao}").toStdString(),
                      timeoutSeconds},
        [](std::function<void()> f) {
            QMetaObject::invokeMethod(qApp, std::move(f), Qt::QueuedConnection);
        });
    QCoreApplication::processEvents();

    Figure f;
    const double before = residentMb();
    double peak = before;
    QElapsedTimer clock;
    QEventLoop loop;
    bool ended = false;
    qint64 endedAt = 0, lastTick = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        f.stallMs = std::max(f.stallMs, double(now - lastTick) / 1e6);
        lastTick = now;
        peak = std::max(peak, residentMb());
        if (f.thirdMs < 0 && server.requests().size() >= 3)
            f.thirdMs = double(now) / 1e6;
        if (ended && endedAt == 0)
            endedAt = clock.elapsed();
        // Memory is watched for as long again after the round; past twice the deadline the
        // round has failed.
        if ((endedAt > 0 && clock.elapsed() >= 2 * endedAt + 100) ||
            clock.elapsed() > 2000LL * timeoutSeconds + 5000)
            loop.quit();
    });
    probe.start();
    clock.start();
    source.start(
        [&](Airport a, const FetchResult& r) {
            if (a == Airport::EDDT)
                f.tegel = r.body ? "a body" : describe(*r.failure);
        },
        [&] { ended = true; });
    loop.exec();
    f.growthMb = peak - before;
    return f;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int timeout = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;

    const struct {
        const char* name;
        Response eddt;
    } services[] = {
        {"answers at once", Response(200, "EDDT 211350Z 26010KT 9999 Q1013")},
        {"endless 1-byte chunks", Response::endlessChunks()},
        {"endless headers", Response::endlessHeaders()},
    };
    std::printf("median of %d rounds, transfer deadline %d s\n", rounds, timeout);
    std::printf("  %-22s %11s %14s %11s %11s %11s %11s\n", "Tegel's service", "RSS growth",
                "third request", "stall", "RSS ratio", "time ratio", "stall ratio");
    double refGrowth = 0, refMs = 0, refStall = 0;
    for (const auto& s : services) {
        std::vector<double> growth, ms, stall;
        int never = 0;
        std::string tegel;
        for (int r = 0; r < rounds; ++r) {
            const Figure f = measure(s.eddt, timeout);
            tegel = f.tegel;
            growth.push_back(f.growthMb);
            ms.push_back(f.thirdMs);
            stall.push_back(f.stallMs);
            never += f.thirdMs < 0;
        }
        const double g = median(growth), t = median(ms), st = median(stall);
        if (refMs == 0) {
            refGrowth = g;
            refMs = t;
            refStall = st;
        }
        // Less than a megabyte is within the noise of the allocator; ratios are against 1 MB then.
        std::printf("  %-22s %8.2f MB %11.1f ms %8.1f ms %11.2f %11.1f %11.1f  Tegel: %s%s\n",
                    s.name, g, t, st, std::max(g, 1.0) / std::max(refGrowth, 1.0),
                    t / std::max(refMs, 0.001), st / std::max(refStall, 0.001), tegel.c_str(),
                    never ? "  (the third request never came in some rounds)" : "");
    }
    return 0;
}
