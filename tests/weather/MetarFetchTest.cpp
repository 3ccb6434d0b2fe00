// SPDX-License-Identifier: MIT
// The fetch sequence against a real HTTP server on loopback.
#include "LoopbackHttpServer.h"
#include "MetarFetch.h"
#include "PrintWeather.h"

#include <QTcpServer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using Response = LoopbackHttpServer::Response;

// Tests append the airport code to this both for the server's answers and for the requests they
// expect, while settings() appends {icao}. Both sides therefore meet on the same path, such as
// /network/metar.asp?id=EDDT.
const QByteArray kPath = "/network/metar.asp?id=";

// gzip of "METAR EDDB 211420Z 09030G45KT 0800 +TSRA ... RMK ..." (188 bytes).
const QByteArray kGzipReport =
    "H4sIAAAAAAACAzXLzwuCMBwF8H/l3Tv0nTnSo+byIPZjDYJuy00UyokbRP99A+n2Hu/zWqEKCVFVJRLG0oQeoJx2VKe8"
    "UaCMCBt1kwXK5kTEcRR3YvxQgmVbtseV8pygRHs5g/iKa/nnO8i2QRgsFusDXB/z6GOZ3RLgg56Mx2AXC+/ipAMG/epX"
    "Z9G59xx/3ho8nfnC2M4Z6xEcND7jZH7pSIqTvAAAAA==";

using Kind = FetchFailure::Kind;

// What one run() leaves behind. The arrays are indexed by the Airport value, so 0 is EDDT, 1 is
// EDDI and 2 is EDDB, while order keeps the sequence in which the results arrived.
struct Round {
    std::array<std::optional<QByteArray>, 3> bodies;
    std::array<std::optional<FetchFailure>, 3> failures;
    std::vector<Airport> order;
    bool finished = false;
};

class MetarFetchTest : public ::testing::Test {
protected:
    LoopbackHttpServer server;

    // Long enough for a loaded machine; the hanging answers wait this long.
    MetarSettings settings(int timeout = 3) {
        return {server.url(QString::fromLatin1(kPath) + QStringLiteral("{icao}")), timeout};
    }
    void answer(const char* code, Response r) { server.setResponse(kPath + code, std::move(r)); }
    // Gives the three airports a sound report. A test that wants one of them to misbehave calls
    // answer() afterwards, since the later answer for a path replaces the earlier one.
    void answerAll() {
        answer("EDDT", {200, "EDDT 211350Z 26010KT Q1013"});
        answer("EDDI", {200, "EDDI 211350Z 27011KT Q1012"});
        answer("EDDB", {200, "EDDB 211350Z 25012KT Q1011"});
    }
    // Starts the sequence and turns the event loop until the finished callback has come. It
    // returns false when the start is refused, without waiting, or when 15 s pass. Three airports
    // that run into the 3 s timeout need about 9 s, so that limit leaves room.
    static bool run(MetarFetch& fetch, Round& round) {
        const bool started = fetch.start(
            [&round](Airport a, const FetchResult& result) {
                // Comparing the two flags for inequality works as an exclusive or: a result
                // carries a body or a failure, not both and not neither.
                EXPECT_NE(result.body.has_value(), result.failure.has_value());
                round.bodies[static_cast<std::size_t>(a)] = result.body;
                round.failures[static_cast<std::size_t>(a)] = result.failure;
                round.order.push_back(a);
            },
            [&round] { round.finished = true; });
        return started && QTest::qWaitFor([&] { return round.finished; }, 15000);
    }
};

TEST_F(MetarFetchTest, ThreeGetsInOrderWithTheAirportInThePath) {
    answerAll();
    MetarFetch fetch(settings());
    Round round;
    ASSERT_TRUE(run(fetch, round));
    EXPECT_EQ(server.requests(),
              (QList<QByteArray>{kPath + "EDDT", kPath + "EDDI", kPath + "EDDB"}));
    EXPECT_EQ(round.order, (std::vector<Airport>{Airport::EDDT, Airport::EDDI, Airport::EDDB}));
    EXPECT_EQ(round.bodies[1], QByteArray("EDDI 211350Z 27011KT Q1012"));
    EXPECT_FALSE(fetch.isBusy());
}

TEST_F(MetarFetchTest, ABusySequenceRefusesASecondStartWithoutRequests) {
    answerAll();
    // The delay holds the first transfer open for 400 ms, so that the second start meets a busy
    // sequence.
    answer("EDDT", Response(200, "EDDT 211350Z 26010KT Q1013").delayed(400));
    MetarFetch fetch(settings());
    Round round;
    ASSERT_TRUE(fetch.start([](Airport, const FetchResult&) {},
                            [&round] { round.finished = true; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests().size() == 1; }, 5000));
    EXPECT_TRUE(fetch.isBusy());
    bool secondFinished = false;
    // A refused start returns false and does not run the finished callback it was given, neither
    // now nor when the running sequence ends.
    EXPECT_FALSE(fetch.start({}, [&] { secondFinished = true; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return round.finished; }, 5000));
    EXPECT_FALSE(secondFinished);
    // Three requests are the first sequence's own, so the refused start added none.
    EXPECT_EQ(server.requests().size(), 3);
}

// EDDI stands in the middle of the sequence, so breaking its answer shows both that EDDT's earlier
// result is left alone and that EDDB is still asked for.
TEST_F(MetarFetchTest, AFailedTransferBringsItsReasonAndTheSequenceMovesOn) {
    const QByteArray report = "EDDI 211350Z 27011KT Q1012";
    // One byte more than the cap fails and exactly the cap passes, so the limit is inclusive.
    const QByteArray big(MetarFetch::kMaxBodyBytes + 1, 'Q');
    const QByteArray atCap(MetarFetch::kMaxBodyBytes, 'Q');
    Response redirect{302, "moved"};
    redirect.headers = {{"Location", "/moved/EDDI"}};
    const Response hang = Response::hanging();
    const Response slow = Response(200, report).delayed(300);
    Response bigNoLength{200, big};
    // Without an announced length the size shows only as the bytes arrive, so this row reaches
    // TooLarge by another way than the announced one.
    bigNoLength.omitLength = true;
    Response atCapNoLength{200, atCap};
    atCapNoLength.omitLength = true;
    Response cutPlain{200, report};
    // The report has 26 bytes, so the cut comes after 13: station and time arrive, wind and
    // pressure do not.
    cutPlain.cutAfter = report.size() / 2;
    // A compressed report cut half-way: what came decodes to a wind, without the rest.
    Response cutGzip{200, QByteArray::fromBase64(kGzipReport)};
    cutGzip.headers = {{"Content-Encoding", "gzip"}};
    cutGzip.cutAfter = cutGzip.body.size() / 2;
    // A row expects a body or a failure and has nullopt for the other. The number in a failure is
    // the HTTP status for HttpStatus and the timeout in seconds for TimedOut, here the 3 from
    // settings().
    const struct {
        const char* name;
        Response eddi;
        // An empty QByteArray is a value and differs from nullopt: the 204 answer counts as a
        // success with nothing in it.
        std::optional<QByteArray> body;
        std::optional<FetchFailure> failure;
    } cases[] = {
        {"server error", {500, report}, std::nullopt, FetchFailure{Kind::HttpStatus, 500}},
        {"not found", {404, report}, std::nullopt, FetchFailure{Kind::HttpStatus, 404}},
        {"hang past the timeout", hang, std::nullopt, FetchFailure{Kind::TimedOut, 3}},
        {"endless headers", Response::endlessHeaders(), std::nullopt,
         FetchFailure{Kind::TimedOut, 3}},
        {"endless 1-byte chunks", Response::endlessChunks(), std::nullopt,
         FetchFailure{Kind::TooLarge}},
        {"over the cap, announced", {200, big}, std::nullopt, FetchFailure{Kind::TooLarge}},
        {"over the cap, streamed", bigNoLength, std::nullopt, FetchFailure{Kind::TooLarge}},
        {"cut short", cutPlain, std::nullopt, FetchFailure{Kind::CutShort}},
        {"compressed and cut short", cutGzip, std::nullopt, FetchFailure{Kind::CutShort}},
        {"exactly the cap", atCapNoLength, atCap, std::nullopt},
        {"slow but in time", slow, report, std::nullopt},
        {"no content", {204, ""}, QByteArray(), std::nullopt},
        {"redirect on the same scheme", redirect, report, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        answerAll();
        answer("EDDI", c.eddi);
        // The target of the redirect row. Its Location has no scheme or host, so it resolves
        // against the server's own address.
        server.setResponse("/moved/EDDI", {200, report});
        MetarFetch fetch(settings());
        Round round;
        ASSERT_TRUE(run(fetch, round));
        EXPECT_EQ(round.bodies[1], c.body);
        // 64 Ki chunks take a while to parse on a loaded machine; the deadline may come first.
        if (c.eddi.endless == Response::Endless::Chunks &&
            round.failures[1] == FetchFailure{Kind::TimedOut, 3}) {
            SUCCEED();
        } else {
            EXPECT_EQ(round.failures[1], c.failure);
        }
        // Whatever EDDI's service did, the way is free for the next airports.
        EXPECT_EQ(round.bodies[0], QByteArray("EDDT 211350Z 26010KT Q1013"));
        EXPECT_EQ(round.bodies[2], QByteArray("EDDB 211350Z 25012KT Q1011"));
        // EDDI takes two requests in the redirect row, so the count differs between rows while the
        // last request stays EDDB's.
        EXPECT_EQ(server.requests().last(), kPath + "EDDB");
    }
}

TEST_F(MetarFetchTest, AnAbandonedEndlessAnswerHasItsConnectionCut) {
#if !defined(__linux__)
    GTEST_SKIP() << "connections are cut only where the process can list its sockets";
#endif
    // Qt's network thread would otherwise go on reading endless header lines at full speed,
    // growing without bound, long after the transfer was given up.
    for (const Response& endless : {Response::endlessHeaders(), Response::endlessChunks()}) {
        SCOPED_TRACE(endless.endless == Response::Endless::Headers ? "headers" : "chunks");
        answerAll();
        answer("EDDI", endless);
        MetarFetch fetch(settings());
        Round round;
        ASSERT_TRUE(run(fetch, round));
        // The kind is left open, because the endless chunks may end as TooLarge or as TimedOut.
        ASSERT_TRUE(round.failures[1].has_value());
        // The fetch object is still alive here, so the cut has to come from giving up the transfer
        // and not from the destructor. The wait is needed because the server may notice the cut
        // after the sequence has ended.
        EXPECT_TRUE(QTest::qWaitFor([&] { return server.streaming() == 0; }, 10000));
    }
}

TEST_F(MetarFetchTest, RefusedConnectionsTlsFailuresAndUnusableAddressesEndTheSequence) {
    // Listening on port 0 lets the system choose a free port. Once the listener is closed nothing
    // accepts there, and a connection to that port is refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    answerAll();
    for (const QString& url : {QStringLiteral("http://127.0.0.1:%1/m?id={icao}").arg(port),
                               // a TLS handshake with a server that speaks plain HTTP
                               QStringLiteral("https://127.0.0.1:%1/network/metar.asp?id={icao}")
                                   .arg(server.port()),
                               QStringLiteral("file:///etc/hostname?{icao}"),
                               QStringLiteral("not a url {icao}")}) {
        SCOPED_TRACE(url.toStdString());
        MetarFetch fetch({url, 3});
        Round round;
        ASSERT_TRUE(run(fetch, round));
        // Even an address that cannot be used brings one result per airport, so the caller gets
        // its three callbacks in any case.
        EXPECT_EQ(round.order.size(), 3u);
        for (const auto& body : round.bodies)
            EXPECT_FALSE(body.has_value());
        // Has to hold before failures[0] is dereferenced below; a failed assertion leaves the test
        // here.
        for (const auto& failure : round.failures)
            ASSERT_TRUE(failure.has_value());
        // The prefix covers http and https. Those two addresses get as far as the network and fail
        // there, while the file address and the malformed one are turned down for what they are.
        const bool fetchable = url.startsWith(u"http");
        EXPECT_EQ(round.failures[0]->kind, fetchable ? Kind::NetworkError : Kind::RefusedAddress);
    }
}

TEST_F(MetarFetchTest, DestroyedMidTransferCallsNothing) {
    answer("EDDT", Response::hanging());
    // Lives outside the inner block, so a callback that came after the destructor would still
    // write to a valid variable and be noticed.
    bool called = false;
    {
        MetarFetch fetch(settings());
        fetch.start([&](Airport, const FetchResult&) { called = true; },
                    [&] { called = true; });
        // Waits until the server has the request, so that the object is destroyed with a transfer
        // under way and not before it began.
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests().size() == 1; }, 5000));
    }
    // Delivers events that may still be queued after the destruction; without this a late callback
    // would go unseen.
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

} // namespace
