// SPDX-License-Identifier: MIT
// The panel started with a profile of another airport set types that profile's phrases, filled
// with its own airports' weather and said in its own words, into a client under a real X server.
#include "MetarServer.h"
#include "PanelSession.h"

#include <gtest/gtest.h>

#ifndef PULT_BINARY
#error "PULT_BINARY must name the panel's executable"
#endif
#ifndef PULT_NORTH_PROFILE
#error "PULT_NORTH_PROFILE must name tests/support/north.toml"
#endif
#ifndef PULT_GUSTS_PROFILE
#error "PULT_GUSTS_PROFILE must name tests/support/gusts.toml"
#endif

namespace {

TEST(ProfileE2E, APhraseOfTheProfileArrivesExactly) {
    PanelSession s;
    MetarServer metar;
    // Hamburg takes off eastward; the Bremen wind picks the view, 090 lies outside its westerly
    // sector of 200 to 020.
    metar.reports = {{"EDDH", "EDDH 211350Z 07014KT 9999 FEW030 05/01 Q1009"},
                     {"EDDW", "EDDW 211350Z 09006KT 9999 FEW030 05/01 Q1010"}};
    ASSERT_TRUE(metar.start());
    const QString e = s.start(QStringLiteral(PULT_BINARY),
                              {QStringLiteral("--profile"), QStringLiteral(PULT_NORTH_PROFILE),
                               QStringLiteral("--metar-url"), metar.urlTemplate()});
    ASSERT_TRUE(e.isEmpty()) << e.toStdString();
    ASSERT_TRUE(s.startClient(QStringLiteral("client"), QStringLiteral("100x6+0+900"),
                              QStringLiteral("client.txt"))
                    .isEmpty());
    // The first fetch has ended when both reports were served and the design caption is back.
    ASSERT_TRUE(XSession::waitFor([&] { return metar.served >= 2 && s.title() == "Nord Pult"; },
                                  30000))
        << s.title().toStdString();
    EXPECT_EQ(metar.served, 2); // two airports, nothing fetched for the hidden third row

    ASSERT_TRUE(s.click("Command13"));
    const std::string expected = "EDDH wind 070° 14 kts, RWY 05 cleared for take-off\n";
    s.waitSize(QStringLiteral("client.txt"), expected.size());
    EXPECT_EQ(s.contents(QStringLiteral("client.txt")), expected);
}

TEST(ProfileE2E, AGustingWindArrivesInTheProfilesWords) {
    PanelSession s;
    MetarServer metar;
    // 240 lies in the westerly sector: the 25C set is in view.
    metar.reports = {{"EDDF", "EDDF 211350Z 24015G25KT 210V270 9999 FEW030 05/01 Q1009"}};
    ASSERT_TRUE(metar.start());
    const QString e = s.start(QStringLiteral(PULT_BINARY),
                              {QStringLiteral("--profile"), QStringLiteral(PULT_GUSTS_PROFILE),
                               QStringLiteral("--metar-url"), metar.urlTemplate()});
    ASSERT_TRUE(e.isEmpty()) << e.toStdString();
    ASSERT_TRUE(s.startClient(QStringLiteral("client"), QStringLiteral("100x6+0+900"),
                              QStringLiteral("client.txt"))
                    .isEmpty());
    ASSERT_TRUE(
        XSession::waitFor([&] { return metar.served >= 1 && s.title() == "Wind Pult"; }, 30000))
        << s.title().toStdString();

    ASSERT_TRUE(s.click("Command16"));
    const std::string expected = "EDDF Wind 240° 15 kts, Böen 25 kts, RWY 25C frei zum Start, "
                                 "Grüße\n";
    s.waitSize(QStringLiteral("client.txt"), expected.size());
    EXPECT_EQ(s.contents(QStringLiteral("client.txt")), expected);
}

} // namespace
