// SPDX-License-Identifier: MIT
// The fetch sequence over WinHTTP, run under wine by the Windows check program against real HTTP
// and TLS servers on loopback: it must take and refuse what the libcurl source takes and
// refuses, in the same words. Each start of wine costs a second or more, so every run of the
// check fetches up to three scripted answers at once, one per station code.
#include "FetchFailure.h"
#include "LoopbackHttpServer.h"
#include "LoopbackTls.h"

#include <QProcess>
#include <QSslServer>
#include <QTcpServer>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#ifndef PULT_TLS_DIR
#error "PULT_TLS_DIR must name the folder of the loopback certificate"
#endif

namespace {

using Response = LoopbackHttpServer::Response;
using Kind = FetchFailure::Kind;

constexpr std::size_t kCap = 64 * 1024;
constexpr int kRunBoundMs = 120000;

// gzip of "METAR EDDB 211420Z 09030G45KT 0800 +TSRA ... RMK ..." (188 bytes).
const QByteArray kGzipReport = QByteArray::fromBase64(
    "H4sIAAAAAAACAzXLzwuCMBwF8H/l3Tv0nTnSo+byIPZjDYJuy00UyokbRP99A+n2Hu/zWqEKCVFVJRLG0oQeoJx2VKe8"
    "UaCMCBt1kwXK5kTEcRR3YvxQgmVbtseV8pygRHs5g/iKa/nnO8i2QRgsFusDXB/z6GOZ3RLgg56Mx2AXC+/ipAMG/epX"
    "Z9G59xx/3ho8nfnC2M4Z6xEcND7jZH7pSIqTvAAAAA==");

const QByteArray kReport = "EDDI 211350Z 27011KT Q1012 \xc2\xb0";

/// What the check printed for one station: the body's bytes, or the failure's words.
struct Outcome {
    std::optional<std::string> body;
    std::string failure;
    bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& o, std::ostream* os) {
    if (o.body)
        *os << "body \"" << *o.body << '"';
    else
        *os << "failure \"" << o.failure << '"';
}

Outcome body(std::string bytes) {
    return {std::move(bytes), {}};
}
Outcome failure(FetchFailure f) {
    return {std::nullopt, describe(f)};
}

/// The check's "\xNN" escapes back into bytes.
std::string unescaped(const QByteArray& text) {
    std::string out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
            out += char(text.mid(i + 2, 2).toInt(nullptr, 16));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

/// The environment of this test without any proxy: the loopback services are asked directly.
QProcessEnvironment directEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY"})
        env.remove(name);
    return env;
}

/// One run of the check under wine, with what it printed.
struct CheckRun {
    std::vector<std::pair<std::string, Outcome>> reports; ///< in the order they came
    QByteArrayList lines;
    bool finished = false;
    bool ended = false;
    int exitCode = -1;
};

class WinHttpSourceTest : public ::testing::Test {
  protected:
    LoopbackHttpServer server;

    static void SetUpTestSuite() {
        if (qEnvironmentVariableIsEmpty("PULT_WINE") ||
            qEnvironmentVariableIsEmpty("PULT_WINDOWS_DIR"))
            GTEST_SKIP() << "runs under tests/win32/wine.sh with, which names wine and the build";
    }

    std::string urlTemplate() const { return server.url(QStringLiteral("/{icao}")).toStdString(); }

    /// Runs the check for `stations` (the built-in ones when none) until it ends; `whileRunning`
    /// is called as it runs, and may write to its input.
    static CheckRun runCheck(const std::string& urlTemplate, int timeout,
                             const QStringList& stations = {}, bool endOnInput = false,
                             const std::function<void(QProcess&)>& whileRunning = {},
                             const QProcessEnvironment& env = directEnvironment()) {
        QProcess wine;
        wine.setProcessEnvironment(env);
        QStringList args{qEnvironmentVariable("PULT_WINDOWS_DIR") + "/winhttp_fetch_check.exe",
                         QString::fromStdString(urlTemplate), QString::number(timeout)};
        if (endOnInput)
            args << "--end-on-input";
        wine.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        wine.start(qEnvironmentVariable("PULT_WINE"), args + stations);
        CheckRun run;
        if (!wine.waitForStarted(kRunBoundMs)) {
            ADD_FAILURE() << "wine did not start";
            return run;
        }
        if (whileRunning)
            whileRunning(wine);
        // The loopback servers answer on this thread: wait with its events running.
        const bool ended =
            QTest::qWaitFor([&] { return wine.state() == QProcess::NotRunning; }, kRunBoundMs);
        if (!ended) {
            wine.kill();
            wine.waitForFinished(10000);
            ADD_FAILURE() << "the check did not end within its bound";
        }
        run.exitCode = wine.exitCode();
        for (QByteArray line : wine.readAllStandardOutput().split('\n')) {
            // Lines end in CRLF on Windows; a body's own blanks stay.
            if (line.endsWith('\r'))
                line.chop(1);
            if (line.isEmpty())
                continue;
            run.lines << line;
            if (line == "finished")
                run.finished = true;
            else if (line == "ended")
                run.ended = true;
            else if (const auto parts = line.split(' '); parts.size() >= 2 && parts[1] == "body")
                run.reports.push_back(
                    {parts[0].toStdString(), body(unescaped(line.mid(parts[0].size() + 6)))});
            else if (parts.size() >= 2 && parts[1] == "failure")
                run.reports.push_back(
                    {parts[0].toStdString(),
                     {std::nullopt, line.mid(parts[0].size() + 9).toStdString()}});
        }
        return run;
    }

    static Response redirectTo(const QByteArray& where) {
        Response r{302, "moved"};
        r.headers = {{"Location", where}};
        return r;
    }
};

TEST_F(WinHttpSourceTest, ThreeReportsInOrderAskedForPlainAndSigned) {
    const QByteArray path = "/network/metar.asp?id=";
    for (const char* code : {"EDDT", "EDDI", "EDDB"})
        server.setResponse(path + code,
                           {200, QByteArray(code) + " 211350Z 26010KT Q1013 \xc2\xb0"});
    const CheckRun run =
        runCheck(server.url(QString::fromLatin1(path) + "{icao}").toStdString(), 10);
    ASSERT_TRUE(run.finished) << run.lines.join('\n').toStdString();
    EXPECT_FALSE(run.lines.contains("off-thread"));
    EXPECT_EQ(server.requests(), (QList<QByteArray>{path + "EDDT", path + "EDDI", path + "EDDB"}));
    ASSERT_EQ(run.reports.size(), 3u);
    EXPECT_EQ(run.reports[0], (std::pair<std::string, Outcome>{
                                  "EDDT", body("EDDT 211350Z 26010KT Q1013 \xc2\xb0")}));
    EXPECT_EQ(run.reports[1].first, "EDDI");
    EXPECT_EQ(run.reports[2], (std::pair<std::string, Outcome>{
                                  "EDDB", body("EDDB 211350Z 26010KT Q1013 \xc2\xb0")}));
    for (const QByteArray& head : server.requestHeads()) {
        const QByteArray h = head.toLower() + "\r\n";
        EXPECT_TRUE(h.contains("\r\naccept-encoding: identity\r\n")) << h.toStdString();
        EXPECT_TRUE(h.contains("\r\naccept: text/plain, */*;q=0.5\r\n")) << h.toStdString();
        EXPECT_TRUE(h.contains("\r\nuser-agent: berlin-pult/" PULT_VERSION "\r\n"))
            << h.toStdString();
    }
}

TEST_F(WinHttpSourceTest, AHostileOrFailingServiceBringsItsReasonAsOnLinux) {
    const QByteArray big(kCap + 1, 'Q');
    const QByteArray atCap(kCap, 'Q');
    Response bigNoLength{200, big};
    bigNoLength.omitLength = true;
    Response atCapNoLength{200, atCap};
    atCapNoLength.omitLength = true;
    Response cut{200, kReport};
    cut.cutAfter = kReport.size() / 2;
    Response gzip{200, kGzipReport};
    gzip.headers = {{"Content-Encoding", "gzip"}};
    Response manyLines{200, kReport};
    for (int i = 0; i < 2000; ++i)
        manyLines.headers.append({"X-Filler-" + QByteArray::number(i), QByteArray(40, 'a')});
    const QByteArray ok = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n";
    auto withLengths = [&](const QByteArray& lengths) {
        return Response::raw(ok + lengths + "\r\n" + kReport, /*keepOpen=*/true);
    };
    const QByteArray n = QByteArray::number(kReport.size());
    const std::string report = kReport.toStdString();
    for (int hop = 0; hop < 4; ++hop)
        server.setResponse("/hop/" + QByteArray::number(hop),
                           redirectTo("/hop/" + QByteArray::number(hop + 1)));
    server.setResponse("/hop/4", redirectTo("/moved"));
    server.setResponse("/moved", {200, kReport});

    struct Case {
        const char* station; ///< a path of its own on the server
        Response answer;
        Outcome outcome;
        int timeout = 10;
    };
    const Case cases[] = {
        {"report", {200, kReport}, body(report)},
        {"blanks-around", {200, " " + kReport + " "}, body(" " + report + " ")},
        {"server-error", {500, kReport}, failure({Kind::HttpStatus, 500})},
        {"not-found", {404, kReport}, failure({Kind::HttpStatus, 404})},
        {"no-content", {204, ""}, body("")},
        // Bounded as a whole: neither a silent service nor one that drips outlives the timeout.
        {"hang", Response::hanging(), failure({Kind::TimedOut, 2}), 2},
        {"drip", Response::dripping(100), failure({Kind::TimedOut, 2}), 2},
        {"slow-in-time", Response(200, kReport).delayed(300), body(report), 2},
        {"over-cap-announced", {200, big}, failure({Kind::TooLarge})},
        {"over-cap-streamed", bigNoLength, failure({Kind::TooLarge})},
        {"at-cap", atCapNoLength, body(atCap.toStdString())},
        // Neither waits for the deadline, however long it is.
        {"endless-chunks", Response::endlessChunks(), failure({Kind::TooLarge}), 3600},
        {"over-cap-never-sent", Response::raw(ok + "Content-Length: 10000000\r\n\r\n", true),
         failure({Kind::TooLarge}), 3600},
        {"headers-over-cap", manyLines, failure({Kind::TooLarge}), 3600},
        // wine's WinHTTP reads headers without a cap of its own before the program sees any:
        // the deadline ends them (Windows' stops at its header cap, as too large).
        {"endless-headers", Response::endlessHeaders(), failure({Kind::TimedOut, 2}), 2},
        {"cut-short", cut, failure({Kind::CutShort})},
        {"longer-announced", Response::raw(ok + "Content-Length: 500\r\n\r\n" + kReport),
         failure({Kind::CutShort})},
        // The rest is no part of this answer, nor of the next.
        {"shorter-announced", withLengths("Content-Length: 4\r\n"), body("EDDI")},
        {"two-lengths", withLengths("Content-Length: " + n + "\r\nContent-Length: 4\r\n"),
         failure({Kind::NetworkError})},
        {"same-length-twice",
         withLengths("Content-Length: " + n + "\r\nContent-Length: " + n + "\r\n"), body(report)},
        // WinHTTP tells a connection closed unanswered no other way than an answer it cannot
        // read.
        {"closed-unanswered", Response::raw(""), failure({Kind::NotHttp})},
        {"no-http", Response::raw("EDDI 211350Z 27011KT Q1012\r\n\r\n"), failure({Kind::NotHttp})},
        // Asked for a plain body, a compressed one is taken as it came, not decoded.
        {"gzip", gzip, body(kGzipReport.toStdString())},
        {"redirect", redirectTo("/moved"), body(report)},
        {"redirect-absolute", redirectTo(server.url("/moved").toLatin1()), body(report)},
        {"redirect-relative", redirectTo("moved"), body(report)},
        {"redirect-scheme-relative",
         redirectTo("//127.0.0.1:" + QByteArray::number(server.port()) + "/moved"), body(report)},
        {"five-redirects", redirectTo("/hop/1"), body(report)},
        {"six-redirects", redirectTo("/hop/0"), failure({Kind::TooManyRedirects, 5})},
        {"redirect-to-file", redirectTo("file:///etc/hostname"),
         failure({Kind::RedirectRefused, 302, "file"})},
        {"redirect-to-ftp", redirectTo("FTP://127.0.0.1/x"),
         failure({Kind::RedirectRefused, 302, "ftp"})},
        {"redirect-to-data", redirectTo("data:text/plain," + kReport),
         failure({Kind::RedirectRefused, 302, "data"})},
        {"redirect-nowhere", {302, "moved"}, failure({Kind::HttpStatus, 302})},
        // Only a proxy asks for its password; this one stands in the service's place.
        {"proxy-password", {407, "Proxy Authentication Required"},
         failure({Kind::ProxyStatus, 407})},
    };
    for (const auto& c : cases)
        server.setResponse(QByteArray("/") + c.station, c.answer);

    // Up to three cases of one timeout per run, in the order of the table.
    std::vector<std::vector<const Case*>> runs;
    for (const auto& c : cases) {
        if (runs.empty() || runs.back().size() == 3 || runs.back().front()->timeout != c.timeout)
            runs.emplace_back();
        runs.back().push_back(&c);
    }
    for (const auto& batch : runs) {
        QStringList stations;
        for (const Case* c : batch)
            stations << c->station;
        SCOPED_TRACE(stations.join(' ').toStdString());
        server.clearRequests();
        const CheckRun run = runCheck(urlTemplate(), batch.front()->timeout, stations);
        ASSERT_TRUE(run.finished) << run.lines.join('\n').toStdString();
        ASSERT_EQ(run.reports.size(), batch.size()) << run.lines.join('\n').toStdString();
        for (std::size_t i = 0; i < batch.size(); ++i) {
            SCOPED_TRACE(batch[i]->station);
            EXPECT_EQ(run.reports[i].first, batch[i]->station);
            EXPECT_EQ(run.reports[i].second, batch[i]->outcome);
        }
        for (const QByteArray& head : server.requestHeads())
            EXPECT_TRUE((head.toLower() + "\r\n").contains("\r\naccept-encoding: identity\r\n"));
    }
}

TEST_F(WinHttpSourceTest, RefusedConnectionsAndTlsFailuresAreToldApart) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();

    QSslServer tlsServer;
    ASSERT_TRUE(listenWithUntrustedCertificate(tlsServer, QStringLiteral(PULT_TLS_DIR)));
    int handshakes = 0;
    qint64 received = 0;
    QObject::connect(&tlsServer, &QSslServer::startedEncryptionHandshake, [&] { ++handshakes; });
    QObject::connect(&tlsServer, &QSslServer::pendingConnectionAvailable, [&] {
        while (QTcpSocket* socket = tlsServer.nextPendingConnection())
            QObject::connect(socket, &QIODevice::readyRead, socket,
                             [&, socket] { received += socket->readAll().size(); });
    });

    const struct {
        std::string url;
        Outcome outcome;
    } cases[] = {
        {"http://127.0.0.1:" + std::to_string(port) + "/{icao}",
         failure({Kind::ConnectionRefused})},
        // a TLS handshake with a server that speaks plain HTTP
        {"https://127.0.0.1:" + std::to_string(server.port()) + "/{icao}",
         failure({Kind::SecureChannelFailed})},
        // no name service knows it
        {"http://weather.invalid/{icao}", failure({Kind::NameNotFound})},
        {"https://127.0.0.1:" + std::to_string(tlsServer.serverPort()) + "/{icao}",
         failure({Kind::UntrustedCertificate})},
        {"file:///etc/hostname?{icao}", failure({Kind::RefusedAddress})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const CheckRun run = runCheck(c.url, 10, {"EDDT", "EDDB"});
        ASSERT_TRUE(run.finished) << run.lines.join('\n').toStdString();
        ASSERT_EQ(run.reports.size(), 2u) << run.lines.join('\n').toStdString();
        for (const auto& [station, outcome] : run.reports)
            EXPECT_EQ(outcome, c.outcome);
    }
    // The untrusted service was met, its certificate looked at, and no request sent to it.
    EXPECT_GE(handshakes, 2);
    EXPECT_EQ(received, 0);
}

TEST_F(WinHttpSourceTest, TheProxyOfTheEnvironmentCarriesTheRequests) {
    QProcessEnvironment env = directEnvironment();
    env.insert("http_proxy", server.url(QString()));
    env.remove("no_proxy");
    env.remove("NO_PROXY");
    // Only the proxy knows this host; a request in absolute form names it, with or without
    // its port.
    for (const QByteArray host : {"http://weather.invalid", "http://weather.invalid:80"})
        for (const char* code : {"EDDT", "EDDB"})
            server.setResponse(host + "/metar/" + code, {200, QByteArray(code) + " via proxy"});
    const CheckRun run =
        runCheck("http://weather.invalid/metar/{icao}", 10, {"EDDT", "EDDB"}, false, {}, env);
    ASSERT_TRUE(run.finished) << run.lines.join('\n').toStdString();
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_TRUE(server.requests()[1].endsWith("/metar/EDDB"));
    ASSERT_EQ(run.reports.size(), 2u);
    EXPECT_EQ(run.reports[1].second, body("EDDB via proxy"));
}

TEST_F(WinHttpSourceTest, AProxyThatDoesNotOpenTheWaySaysSo) {
    QProcessEnvironment env = directEnvironment();
    env.insert("http_proxy", server.url(QString()));
    env.remove("no_proxy");
    env.remove("NO_PROXY");
    Response wantsPassword{407, "Proxy Authentication Required"};
    wantsPassword.headers = {{"Proxy-Authenticate", "Basic realm=\"proxy\""}};
    // Asked in absolute form, with or without the port.
    for (const QByteArray target : {"http://weather.invalid/EDDT", "http://weather.invalid:80/EDDT"})
        server.setResponse(target, wantsPassword);
    server.setResponse("weather.invalid:443", wantsPassword);
    // Asked to CONNECT, wine's WinHTTP tells no status, only that no secure channel came about.
    const struct {
        const char* url;
        Outcome outcome;
    } cases[] = {
        {"http://weather.invalid/{icao}", failure({Kind::ProxyStatus, 407})},
        {"https://weather.invalid/{icao}", failure({Kind::ProxyTunnelFailed})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        server.clearRequests();
        const CheckRun run = runCheck(c.url, 10, {"EDDT"}, false, {}, env);
        ASSERT_TRUE(run.finished) << run.lines.join('\n').toStdString();
        ASSERT_EQ(run.reports.size(), 1u) << run.lines.join('\n').toStdString();
        EXPECT_EQ(run.reports[0].second, c.outcome);
        EXPECT_FALSE(server.requests().isEmpty()); // the proxy was asked
    }
}

TEST_F(WinHttpSourceTest, DestroyedMidTransferCallsNothingAndWaitsForNoDeadline) {
    server.setResponse("/EDDT", Response::hanging());
    const CheckRun run =
        runCheck(urlTemplate(), 3600, {}, /*endOnInput=*/true, [&](QProcess& wine) {
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return server.requests().size() == 1; }, kRunBoundMs));
            wine.write("end\n");
        });
    EXPECT_TRUE(run.ended) << run.lines.join('\n').toStdString();
    EXPECT_FALSE(run.finished);
    EXPECT_TRUE(run.reports.empty()) << run.lines.join('\n').toStdString();
    EXPECT_EQ(run.exitCode, 0);
}

} // namespace
