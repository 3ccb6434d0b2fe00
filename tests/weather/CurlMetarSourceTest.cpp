// SPDX-License-Identifier: MIT
// The fetch sequence over libcurl against real HTTP and TLS servers on loopback, with the Qt
// event loop as the caller's thread.
#include "CurlMetarSource.h"
#include "LoopbackHttpServer.h"
#include "LoopbackTls.h"

#include <QCoreApplication>
#include <QSslServer>
#include <QTcpServer>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#ifndef PULT_TLS_DIR
#error "PULT_TLS_DIR must name the folder of the loopback certificate"
#endif

// Readable failures: a failure is printed as the words the user sees.
void PrintTo(const FetchFailure& f, std::ostream* os) {
    *os << describe(f);
}

namespace {

using Response = LoopbackHttpServer::Response;
using Kind = FetchFailure::Kind;

// The station code is appended to this, and the result serves twice: as the key an answer is
// registered under and as the request target the tests expect to see.
const QByteArray kPath = "/network/metar.asp?id=";

// gzip of "METAR EDDB 211420Z 09030G45KT 0800 +TSRA ... RMK ..." (188 bytes).
const QByteArray kGzipReport =
    "H4sIAAAAAAACAzXLzwuCMBwF8H/l3Tv0nTnSo+byIPZjDYJuy00UyokbRP99A+n2Hu/zWqEKCVFVJRLG0oQeoJx2VKe8"
    "UaCMCBt1kwXK5kTEcRR3YvxQgmVbtseV8pygRHs5g/iKa/nnO8i2QRgsFusDXB/z6GOZ3RLgg56Mx2AXC+/ipAMG/epX"
    "Z9G59xx/3ho8nfnC2M4Z6xEcND7jZH7pSIqTvAAAAA==";

// The three reports differ in wind and pressure as well as in station, so a body that lands in the
// wrong airport's slot fails the comparison.
const std::string kEddt = "EDDT 211350Z 26010KT Q1013";
const std::string kEddi = "EDDI 211350Z 27011KT Q1012";
const std::string kEddb = "EDDB 211350Z 25012KT Q1011";

/// Results come back through the Qt event loop, as in the panel.
void postToQt(std::function<void()> f) {
    // A queued call runs when the application object's thread next works through its events, even
    // if it was posted from that same thread. A test that does not spin the event loop therefore
    // sees no handler run.
    QMetaObject::invokeMethod(qApp, std::move(f), Qt::QueuedConnection);
}

// What one sequence delivered. The arrays are indexed by the number behind Airport, so slot 1 is
// EDDI; a slot with neither body nor failure means that no result came for that airport.
struct Round {
    std::array<std::optional<std::string>, 3> bodies;
    std::array<std::optional<FetchFailure>, 3> failures;
    std::vector<Airport> order;
    bool offThread = false; ///< a handler ran on another thread than the caller's
    bool finished = false;
};

/// An environment variable set for as long as this lives.
class ScopedEnv {
  public:
    // A null `value` removes the variable for the lifetime of the object instead of setting it
    // empty.
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        // The old text is copied into a string before the change, because the pointer from getenv
        // may no longer be valid after setenv or unsetenv.
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // A variable that did not exist before is removed again, not left behind empty, so later tests
    // in the same process see the environment they would have seen without this one.
    ~ScopedEnv() {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

  private:
    // Just the pointer is kept, and the destructor reads it again, so the name must outlive the
    // object. String literals do.
    const char* m_name;
    std::optional<std::string> m_old;
};

// GoogleTest builds a new fixture for each test, so registered answers and recorded requests do
// not carry over from one test to the next.
class CurlMetarSourceTest : public ::testing::Test {
  protected:
    // The sources are locals of the test bodies and are destroyed before this member, so the
    // server is still there while a source shuts down.
    LoopbackHttpServer server;

    // The placeholder stays in the text as it is; the source puts a station code in its place for
    // each request, which then matches the keys made by answer().
    std::string urlTemplate() const {
        return server.url(QString::fromLatin1(kPath) + QStringLiteral("{icao}")).toStdString();
    }
    // Long enough for a loaded machine; the hanging answers wait this long.
    MetarSettings settings(int timeout = 3) const { return {urlTemplate(), timeout}; }
    // Registers the answer for one station under the exact target the source will ask for, for
    // example "/network/metar.asp?id=EDDT".
    void answer(const char* code, Response r) { server.setResponse(kPath + code, std::move(r)); }
    // Sets all three stations, so a test that wants one of them to misbehave calls answer() for it
    // afterwards; the other way round the special answer would be replaced.
    void answerAll() {
        answer("EDDT", {200, QByteArray::fromStdString(kEddt)});
        answer("EDDI", {200, QByteArray::fromStdString(kEddi)});
        answer("EDDB", {200, QByteArray::fromStdString(kEddb)});
    }
    // Starts the sequence and spins the Qt event loop until the finish handler has run. The result
    // is false when the start was refused or nothing finished within 15 seconds. The handlers hold
    // `round` by reference, so it must stay alive until then.
    static bool run(MetarSource& source, Round& round) {
        const auto caller = std::this_thread::get_id();
        const bool started = source.start(
            [&round, caller](Airport a, const FetchResult& result) {
                // Comparing the two flags for inequality demands exactly one of body and failure.
                // An empty body still counts as a body: the 204 answer further down gives "" and
                // no failure.
                EXPECT_NE(result.body.has_value(), result.failure.has_value());
                round.bodies[static_cast<std::size_t>(a)] = result.body;
                round.failures[static_cast<std::size_t>(a)] = result.failure;
                round.order.push_back(a);
                // The flag is accumulated, so a single call on a foreign thread is remembered even
                // if the later ones come on the right one.
                round.offThread |= std::this_thread::get_id() != caller;
            },
            [&round] { round.finished = true; });
        // A refused start returns at once, since no finish handler would ever end the wait.
        return started && QTest::qWaitFor([&] { return round.finished; }, 15000);
    }
};

// The plain good case: requests, results and their order must agree, the handlers must run on the
// thread that called start(), and the source must be free again afterwards.
TEST_F(CurlMetarSourceTest, ThreeGetsInOrderOnTheCallersThread) {
    answerAll();
    CurlMetarSource source(settings(), postToQt);
    Round round;
    ASSERT_TRUE(run(source, round));
    EXPECT_EQ(server.requests(),
              (QList<QByteArray>{kPath + "EDDT", kPath + "EDDI", kPath + "EDDB"}));
    EXPECT_EQ(round.order, (std::vector<Airport>{Airport::EDDT, Airport::EDDI, Airport::EDDB}));
    EXPECT_EQ(round.bodies[1], kEddi);
    EXPECT_FALSE(round.offThread);
    EXPECT_FALSE(source.isBusy());

    // A plain body is asked for, and the program says who it is.
    const QByteArray head = server.requestHeads().first().toLower() + "\r\n";
    // Names are compared in lower case because HTTP header names ignore case. The line break in
    // front ties each match to the start of a line, and the one appended to the head lets its last
    // header match as well.
    EXPECT_TRUE(head.contains("\r\naccept-encoding: identity\r\n")) << head.toStdString();
    EXPECT_TRUE(head.contains("\r\naccept: text/plain, */*;q=0.5\r\n")) << head.toStdString();
    // No line break closes this pattern, so more text may follow the version. As the head was
    // lowered, the version matches only when it is written without capitals.
    EXPECT_TRUE(head.contains("\r\nuser-agent: berlin-pult/" PULT_VERSION)) << head.toStdString();

    // The next round asks again, of the stations set meanwhile.
    source.setStations({"EDDB"});
    Round second;
    ASSERT_TRUE(run(source, second));
    // A result is labelled with its row, not with the station asked for: the single station EDDB
    // takes the first row, so it is reported as Airport::EDDT and its body lands in slot 0.
    EXPECT_EQ(second.order, std::vector<Airport>{Airport::EDDT});
    EXPECT_EQ(second.bodies[0], kEddb);
}

// The first answer is held back for 400 ms, which leaves time to try a second start while the
// first sequence is certainly under way.
TEST_F(CurlMetarSourceTest, ABusySequenceRefusesASecondStartWithoutRequests) {
    answerAll();
    answer("EDDT", Response(200, QByteArray::fromStdString(kEddt)).delayed(400));
    CurlMetarSource source(settings(), postToQt);
    Round round;
    ASSERT_TRUE(source.start([](Airport, const FetchResult&) {},
                             [&round] { round.finished = true; }));
    // Waiting for the server to see the request proves that the transfer has really begun, rather
    // than merely been scheduled, before the second start is tried.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests().size() == 1; }, 5000));
    EXPECT_TRUE(source.isBusy());
    bool secondFinished = false;
    EXPECT_FALSE(source.start({}, [&] { secondFinished = true; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return round.finished; }, 5000));
    // Looked at only after the first sequence has ended, so a finish call made late on behalf of
    // the refused start would be noticed too.
    EXPECT_FALSE(secondFinished);
    // Three requests belong to the first sequence; any more would mean that the refused start had
    // sent something.
    EXPECT_EQ(server.requests().size(), 3);
}

// EDDI, the middle station, gets the bad answer in each row. The good ones on either side show
// that the sequence got as far as the fault and went on past it.
TEST_F(CurlMetarSourceTest, AHostileOrFailingServiceBringsItsReasonAndTheSequenceMovesOn) {
    const QByteArray report = QByteArray::fromStdString(kEddi);
    // One byte over the cap here and exactly the cap in the next line, so the table pins down both
    // sides of the limit.
    const QByteArray big(CurlMetarSource::kMaxBodyBytes + 1, 'Q');
    const QByteArray atCap(CurlMetarSource::kMaxBodyBytes, 'Q');
    auto redirectTo = [](const QByteArray& where) {
        Response r{302, "moved"};
        r.headers = {{"Location", where}};
        return r;
    };
    const Response slow = Response(200, report).delayed(300);
    // Without an announced length the source cannot refuse the body in advance; it has to count
    // what arrives.
    Response bigNoLength{200, big};
    bigNoLength.omitLength = true;
    Response atCapNoLength{200, atCap};
    atCapNoLength.omitLength = true;
    Response cutPlain{200, report};
    // The report has 26 bytes, so the cut comes after 13, just behind "EDDI 211350Z ". That
    // beginning looks like a report without wind, which is why a short body must be a failure and
    // not a result.
    cutPlain.cutAfter = report.size() / 2;
    // A compressed report cut half-way: what came decodes to a wind, without the rest.
    Response cutGzip{200, QByteArray::fromBase64(kGzipReport)};
    cutGzip.headers = {{"Content-Encoding", "gzip"}};
    cutGzip.cutAfter = cutGzip.body.size() / 2;
    // The status and body are good, so the size of the header is the one thing that can make this
    // answer fail.
    Response longLine{200, report};
    longLine.headers = {{"X-Filler", QByteArray(1024 * 1024, 'a')}};
    // Ends after a complete header line but without the blank line, so that a row can add more
    // headers. Each row that uses it has to supply the blank line itself.
    const QByteArray ok = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n";
    // `lengths` must bring its own line ends. The connection stays open, so the source has to find
    // the end of the body from the length: "Content-Length: 4" with the report gives "EDDI", and
    // the rest is dropped.
    auto withLengths = [&](const QByteArray& lengths, const QByteArray& body) {
        return Response::raw(ok + lengths + "\r\n" + body, /*keepOpen=*/true);
    };
    const QByteArray n = QByteArray::number(report.size());
    // One row per kind of answer, with exactly one of `body` and `failure` set. The timeout of 3
    // is also the number a TimedOut failure must carry. Rows with 3600 must end by other means,
    // because run() gives up after 15 seconds.
    const struct {
        const char* name;
        Response eddi;
        std::optional<std::string> body;
        std::optional<FetchFailure> failure;
        int timeout = 3;
    } cases[] = {
        {"server error", {500, report}, std::nullopt, FetchFailure{Kind::HttpStatus, 500}},
        {"not found", {404, report}, std::nullopt, FetchFailure{Kind::HttpStatus, 404}},
        {"hang past the timeout", Response::hanging(), std::nullopt,
         FetchFailure{Kind::TimedOut, 3}},
        // Neither waits for the deadline, however long it is.
        {"endless headers", Response::endlessHeaders(), std::nullopt,
         FetchFailure{Kind::TooLarge}, 3600},
        {"endless 1-byte chunks", Response::endlessChunks(), std::nullopt,
         FetchFailure{Kind::TooLarge}, 3600},
        {"a header line of 1 MB", longLine, std::nullopt, FetchFailure{Kind::TooLarge}, 3600},
        {"over the cap, announced", {200, big}, std::nullopt, FetchFailure{Kind::TooLarge}},
        {"over the cap, streamed", bigNoLength, std::nullopt, FetchFailure{Kind::TooLarge}},
        // Given up on the announcement, not when the body is in.
        {"over the cap, announced and never sent",
         Response::raw(ok + "Content-Length: 10000000\r\n\r\n", /*keepOpen=*/true),
         std::nullopt, FetchFailure{Kind::TooLarge}, 3600},
        {"exactly the cap", atCapNoLength, atCap.toStdString(), std::nullopt},
        {"cut short", cutPlain, std::nullopt, FetchFailure{Kind::CutShort}},
        {"compressed and cut short", cutGzip, std::nullopt, FetchFailure{Kind::CutShort}},
        {"longer announced than sent", Response::raw(ok + "Content-Length: 500\r\n\r\n" + report),
         std::nullopt, FetchFailure{Kind::CutShort}},
        // The rest is no part of this answer, nor of the next.
        {"shorter announced than sent", withLengths("Content-Length: 4\r\n", report), "EDDI",
         std::nullopt},
        {"two different lengths",
         withLengths("Content-Length: " + n + "\r\nContent-Length: 4\r\n", report), std::nullopt,
         FetchFailure{Kind::NetworkError}},
        {"two different lengths in one header", withLengths("Content-Length: 4, " + n + "\r\n", report),
         std::nullopt, FetchFailure{Kind::NetworkError}},
        {"the same length twice", withLengths("Content-Length: " + n + "\r\nContent-Length: " + n + "\r\n", report),
         kEddi, std::nullopt},
        {"closed without an answer", Response::raw(""), std::nullopt,
         FetchFailure{Kind::NoAnswer}},
        {"no HTTP at all", Response::raw("EDDI 211350Z 27011KT Q1012\r\n\r\n"), std::nullopt,
         FetchFailure{Kind::NotHttp}},
        {"slow but in time", slow, kEddi, std::nullopt},
        {"no content", {204, ""}, "", std::nullopt},
        {"redirect on the same scheme", redirectTo("/moved/EDDI"), kEddi, std::nullopt},
        {"redirect to a file", redirectTo("file:///etc/hostname"), std::nullopt,
         FetchFailure{Kind::RedirectRefused, 302, "file"}},
        {"redirect to ftp", redirectTo("FTP://127.0.0.1/EDDI"), std::nullopt,
         FetchFailure{Kind::RedirectRefused, 302, "ftp"}},
        {"redirect to data", redirectTo("data:text/plain," + report), std::nullopt,
         FetchFailure{Kind::RedirectRefused, 302, "data"}},
        {"redirect without a place", {302, "moved"}, std::nullopt,
         FetchFailure{Kind::HttpStatus, 302}},
        {"five redirects", redirectTo("/hop/1"), kEddi, std::nullopt},
        {"six redirects", redirectTo("/hop/0"), std::nullopt,
         FetchFailure{Kind::TooManyRedirects, 5}},
        // Only a proxy asks for its password; this one stands in the service's place.
        {"a proxy's password asked for", {407, "Proxy Authentication Required"}, std::nullopt,
         FetchFailure{Kind::ProxyStatus, 407}},
    };
    // Builds the chain 0, 1, 2, 3, 4 and then /moved/EDDI. Entering at /hop/1 makes five
    // redirects, counting the one that leads there: 1, 2, 3, 4, moved. Entering at /hop/0 makes
    // six, one more than is followed.
    for (int hop = 0; hop < 4; ++hop)
        server.setResponse("/hop/" + QByteArray::number(hop),
                           redirectTo("/hop/" + QByteArray::number(hop + 1)));
    server.setResponse("/hop/4", redirectTo("/moved/EDDI"));
    server.setResponse("/moved/EDDI", {200, report});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The record is emptied for each row, since the check of the last request below must not
        // be met by a request from the row before.
        server.clearRequests();
        answerAll();
        // Must follow answerAll(), which has just put the good EDDI answer back.
        answer("EDDI", c.eddi);
        CurlMetarSource source(settings(c.timeout), postToQt);
        Round round;
        ASSERT_TRUE(run(source, round));
        EXPECT_EQ(round.bodies[1], c.body);
        // The comparison covers the whole failure, so the status number and the refused scheme
        // must match as well as the kind; "FTP" in the redirect has to come back as "ftp".
        EXPECT_EQ(round.failures[1], c.failure);
        // Whatever EDDI's service did, the way is free for the next airports.
        EXPECT_EQ(round.bodies[0], kEddt);
        EXPECT_EQ(round.bodies[2], kEddb);
        // That EDDB was the last request also shows that EDDI was not tried again after the
        // sequence had moved on.
        EXPECT_EQ(server.requests().last(), kPath + "EDDB");
    }
}

TEST_F(CurlMetarSourceTest, AnAbandonedEndlessAnswerHasItsConnectionClosed) {
    // Reading on after the transfer was given up would grow without bound.
    for (const Response& endless : {Response::endlessHeaders(), Response::endlessChunks()}) {
        SCOPED_TRACE(endless.endless == Response::Endless::Headers ? "headers" : "chunks");
        answerAll();
        answer("EDDI", endless);
        // With the longest timeout the settings know, the deadline cannot be what closes the
        // connection.
        CurlMetarSource source(settings(kMaxMetarTimeout), postToQt);
        Round round;
        ASSERT_TRUE(run(source, round));
        ASSERT_TRUE(round.failures[1].has_value());
        // The server notices the closed connection some time after the client has let go, so the
        // count is polled instead of read once.
        EXPECT_TRUE(QTest::qWaitFor([&] { return server.streaming() == 0; }, 10000));
    }
}

// Here no station can be reached, so the sequence must still report three failures and then
// finish, without stopping at the first.
TEST_F(CurlMetarSourceTest, RefusedConnectionsTlsFailuresAndUnusableAddressesEndTheSequence) {
    // Listening on port 0 lets the system choose a free port. Closing the server again leaves a
    // port number on which nothing listens, which is what makes the connection be refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    // Read before close(), because a server that is not listening reports port 0.
    const quint16 port = closed.serverPort();
    closed.close();
    answerAll();
    const struct {
        std::string url;
        Kind kind;
    } cases[] = {
        {"http://127.0.0.1:" + std::to_string(port) + "/m?id={icao}", Kind::ConnectionRefused},
        // a TLS handshake with a server that speaks plain HTTP
        {"https://127.0.0.1:" + std::to_string(server.port()) + "/network/metar.asp?id={icao}",
         Kind::SecureChannelFailed},
        // no name service knows it
        {"http://weather.invalid/m?id={icao}", Kind::NameNotFound},
        {"file:///etc/hostname?{icao}", Kind::RefusedAddress},
        {"not a url {icao}", Kind::RefusedAddress},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        CurlMetarSource source({c.url, 3}, postToQt);
        Round round;
        ASSERT_TRUE(run(source, round));
        EXPECT_EQ(round.order.size(), 3u);
        // The expected failure has nothing but its kind set, so a stray status or detail text
        // would fail the comparison too.
        for (const auto& failure : round.failures)
            EXPECT_EQ(failure, FetchFailure{c.kind});
    }
}

TEST_F(CurlMetarSourceTest, AServiceWhoseCertificateIsNotTrustedIsToldApart) {
    // This server lives on the test's own thread. Its handshakes make progress while run() spins
    // the event loop, so waiting in any other way would stall both sides.
    QSslServer tlsServer;
    ASSERT_TRUE(listenWithUntrustedCertificate(tlsServer, QStringLiteral(PULT_TLS_DIR)));
    int handshakes = 0;
    QObject::connect(&tlsServer, &QSslServer::startedEncryptionHandshake, [&] { ++handshakes; });

    CurlMetarSource source(
        {"https://127.0.0.1:" + std::to_string(tlsServer.serverPort()) + "/{icao}", 3}, postToQt);
    Round round;
    ASSERT_TRUE(run(source, round));
    // One handshake for each airport: the failure really comes from the TLS exchange, and a first
    // refusal does not keep the later stations from being tried.
    EXPECT_EQ(handshakes, 3);
    for (const auto& failure : round.failures) {
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(describe(*failure), "the service's certificate is not trusted");
    }
}

// The loopback server plays the proxy. The host in the address cannot be resolved, so an answer
// can come only by way of the proxy.
TEST_F(CurlMetarSourceTest, TheProxyOfTheEnvironmentCarriesTheRequests) {
    // The converted text lives just until the end of this statement. That is enough, as the
    // constructor passes it straight to setenv, which makes its own copy.
    const ScopedEnv proxy("http_proxy", server.url(QString()).toLatin1().constData());
    // An exception list inherited from the machine could send the request around the proxy.
    // libcurl reads this variable in both spellings, so both are removed.
    const ScopedEnv none("no_proxy", nullptr);
    const ScopedEnv noneUpper("NO_PROXY", nullptr);
    // Only the proxy knows this host; a request in absolute form names it.
    const QByteArray target = "http://weather.invalid/metar/";
    // A proxy is sent the full address as the request target, so the answers are registered under
    // the whole URL and not under a path.
    for (const char* code : {"EDDT", "EDDI", "EDDB"})
        server.setResponse(target + code, {200, QByteArray(code) + " 211350Z 26010KT Q1013"});
    CurlMetarSource source({target.toStdString() + "{icao}", 3}, postToQt);
    Round round;
    ASSERT_TRUE(run(source, round));
    EXPECT_EQ(server.requests(),
              (QList<QByteArray>{target + "EDDT", target + "EDDI", target + "EDDB"}));
    EXPECT_EQ(round.bodies[2], "EDDB 211350Z 26010KT Q1013");
}

// For https the proxy is first asked to open a tunnel with CONNECT, for http it gets the request
// itself. A refusal shows up at a different point in each, but the user must be told about the
// proxy in both.
TEST_F(CurlMetarSourceTest, AProxyThatDoesNotOpenTheWaySaysSo) {
    const QByteArray proxy = server.url(QString()).toLatin1();
    const ScopedEnv httpsProxy("https_proxy", proxy.constData());
    const ScopedEnv httpProxy("http_proxy", proxy.constData());
    const ScopedEnv none("no_proxy", nullptr);
    const ScopedEnv noneUpper("NO_PROXY", nullptr);
    Response wantsPassword{407, "Proxy Authentication Required"};
    wantsPassword.headers = {{"Proxy-Authenticate", "Basic realm=\"proxy\""}};
    const struct {
        const char* name;
        std::string url;
        // A CONNECT names host and port, "weather.invalid:443", and no path; a plain request names
        // the full address with the station in it.
        QByteArray target; ///< what the proxy is asked for
        Response answer;
        const char* said;
    } cases[] = {
        {"password for CONNECT", "https://weather.invalid/{icao}", "weather.invalid:443",
         wantsPassword, "the proxy wants a password (HTTP 407)"},
        {"password for a plain request", "http://weather.invalid/{icao}",
         "http://weather.invalid/EDDT", wantsPassword, "the proxy wants a password (HTTP 407)"},
        {"an error on CONNECT", "https://weather.invalid/{icao}", "weather.invalid:443",
         {500, "no way"}, "the proxy did not connect to the service (HTTP 500)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Two rows share the CONNECT target and differ in the answer, so nothing of an earlier row
        // may remain registered.
        server.clearResponses();
        server.setResponse(c.target, c.answer);
        CurlMetarSource source({c.url, 3}, postToQt);
        Round round;
        ASSERT_TRUE(run(source, round));
        // Just the first airport is examined, because the plain row registers an answer for EDDT's
        // address alone.
        ASSERT_TRUE(round.failures[0].has_value());
        EXPECT_EQ(describe(*round.failures[0]), c.said);
    }
}

// Leaving the inner block destroys the source while the server still owes it an answer. A
// destructor that sat out the timeout would hold the test for all of kMaxMetarTimeout.
TEST_F(CurlMetarSourceTest, DestroyedMidTransferCallsNothingAndWaitsForNoDeadline) {
    answer("EDDT", Response::hanging());
    bool called = false;
    {
        CurlMetarSource source(settings(kMaxMetarTimeout), postToQt);
        source.start([&](Airport, const FetchResult&) { called = true; }, [&] { called = true; });
        // Makes sure that the request is on its way, so that the destructor meets a running
        // transfer and not an idle source.
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests().size() == 1; }, 5000));
    }
    // Gives anything the source had already queued its chance to run; without this the check below
    // could pass merely because the event loop was never turned.
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

// Catches the functions the source posts instead of running them, and runs them once it is gone.
// They must then notice that by themselves and call neither handler.
TEST_F(CurlMetarSourceTest, AResultPostedBeforeTheSourceWentDoesNothing) {
    answerAll();
    bool called = false;
    // Declared outside the block, with the mutex, because the source refers to both up to the end
    // of its destructor.
    std::vector<std::function<void()>> posted;
    std::mutex mutex;
    {
        CurlMetarSource source(settings(), [&](std::function<void()> f) {
            // The push may come from another thread while the test polls the list, so both sides
            // take the lock.
            const std::lock_guard lock(mutex);
            posted.push_back(std::move(f));
        });
        source.start([&](Airport, const FetchResult&) { called = true; }, [&] { called = true; });
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const std::lock_guard lock(mutex);
                return !posted.empty();
            },
            5000));
    }
    // Walks the list without the lock, which relies on the source posting nothing more once its
    // destructor has returned.
    for (auto& f : posted)
        f();
    EXPECT_FALSE(called);
}

} // namespace
