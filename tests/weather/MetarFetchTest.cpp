// SPDX-License-Identifier: MIT
// The fetch sequence against a real HTTP server on loopback.
#include "LoopbackHttpServer.h"
#include "MetarFetch.h"

#include <QTcpServer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using Response = LoopbackHttpServer::Response;

const QByteArray kPath = "/network/metar.asp?id=";

struct Round {
    std::array<std::optional<QByteArray>, 3> bodies;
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
    void answerAll() {
        answer("EDDT", {200, "EDDT 211350Z 26010KT Q1013"});
        answer("EDDI", {200, "EDDI 211350Z 27011KT Q1012"});
        answer("EDDB", {200, "EDDB 211350Z 25012KT Q1011"});
    }
    static bool run(MetarFetch& fetch, Round& round) {
        const bool started = fetch.start(
            [&round](Airport a, const std::optional<QByteArray>& body) {
                round.bodies[static_cast<std::size_t>(a)] = body;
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
    answer("EDDT", Response(200, "EDDT 211350Z 26010KT Q1013").delayed(400));
    MetarFetch fetch(settings());
    Round round;
    ASSERT_TRUE(fetch.start([](Airport, const std::optional<QByteArray>&) {},
                            [&round] { round.finished = true; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests().size() == 1; }, 5000));
    EXPECT_TRUE(fetch.isBusy());
    bool secondFinished = false;
    EXPECT_FALSE(fetch.start({}, [&] { secondFinished = true; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return round.finished; }, 5000));
    EXPECT_FALSE(secondFinished);
    EXPECT_EQ(server.requests().size(), 3);
}

TEST_F(MetarFetchTest, AFailedTransferBringsNoBodyAndTheSequenceMovesOn) {
    const QByteArray report = "EDDI 211350Z 27011KT Q1012";
    const QByteArray big(MetarFetch::kMaxBodyBytes + 1, 'Q');
    const QByteArray atCap(MetarFetch::kMaxBodyBytes, 'Q');
    Response redirect{302, "moved"};
    redirect.headers = {{"Location", "/moved/EDDI"}};
    const Response hang = Response::hanging();
    const Response slow = Response(200, report).delayed(300);
    Response bigNoLength{200, big};
    bigNoLength.omitLength = true;
    Response atCapNoLength{200, atCap};
    atCapNoLength.omitLength = true;
    const struct {
        const char* name;
        Response eddi;
        std::optional<QByteArray> body;
    } cases[] = {
        {"server error", {500, report}, std::nullopt},
        {"not found", {404, report}, std::nullopt},
        {"hang past the timeout", hang, std::nullopt},
        {"over the cap, announced", {200, big}, std::nullopt},
        {"over the cap, streamed", bigNoLength, std::nullopt},
        {"exactly the cap", atCapNoLength, atCap},
        {"slow but in time", slow, report},
        {"no content", {204, ""}, QByteArray()},
        {"redirect on the same scheme", redirect, report},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        answerAll();
        answer("EDDI", c.eddi);
        server.setResponse("/moved/EDDI", {200, report});
        MetarFetch fetch(settings());
        Round round;
        ASSERT_TRUE(run(fetch, round));
        EXPECT_EQ(round.bodies[1], c.body);
        EXPECT_EQ(round.bodies[0], QByteArray("EDDT 211350Z 26010KT Q1013"));
        EXPECT_EQ(round.bodies[2], QByteArray("EDDB 211350Z 25012KT Q1011"));
        EXPECT_EQ(server.requests().last(), kPath + "EDDB");
    }
}

TEST_F(MetarFetchTest, RefusedConnectionsTlsFailuresAndUnusableAddressesEndTheSequence) {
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
        EXPECT_EQ(round.order.size(), 3u);
        for (const auto& body : round.bodies)
            EXPECT_FALSE(body.has_value());
    }
}

TEST_F(MetarFetchTest, DestroyedMidTransferCallsNothing) {
    answer("EDDT", Response::hanging());
    bool called = false;
    {
        MetarFetch fetch(settings());
        fetch.start([&](Airport, const std::optional<QByteArray>&) { called = true; },
                    [&] { called = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests().size() == 1; }, 5000));
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

} // namespace
