// SPDX-License-Identifier: MIT
// The panel typing into xterm on US, German and French layouts: every phrase of the catalogue,
// and phrases of many characters missing from the layout (Cyrillic, Hangul, CJK, emoji, ° ü ß),
// 150 distinct CJK characters among them, each exactly.
#include "BerlinWeather.h"
#include "PanelSession.h"
#include "PhraseProfile.h"
#include "PhraseCatalogue.h"
#include "Utf8Text.h"

#include <gtest/gtest.h>

#ifndef PULT_BINARY
#error "PULT_BINARY must name the panel's executable"
#endif
#ifndef PULT_BERLIN_PROFILE
#error "PULT_BERLIN_PROFILE must name profiles/berlin.toml"
#endif

namespace {

const QString kOut = QStringLiteral("client.txt");

/// Shows the extra row and both runway sets; returns whether they are in view.
bool showAll(PanelSession& s) {
    if (!XSession::waitFor([&] { return s.title() == QStringLiteral("Berlin Pult"); }, 20000))
        return false;
    s.clickAt(s.x.geometry(s.panel).topLeft() + QPoint(3, 8), 2);
    if (!XSession::waitFor([&] { return s.clientHeight() == twipsToPixels(kExtraHeightTwips); },
                           10000))
        return false;
    s.click("Command44"); // "A", whose fetch fails at once
    XSession::waitFor([&] { return s.title() != QStringLiteral("Berlin Pult"); }, 2000);
    return XSession::waitFor([&] { return s.title() == QStringLiteral("Berlin Pult"); }, 20000);
}

class LayoutsE2E : public ::testing::TestWithParam<const char*> {};

TEST_P(LayoutsE2E, EveryCharacterArrivesExactlyIntoXterm) {
    PanelSession s;
    QString error;
    ASSERT_TRUE(s.x.start(1280, 1024, true, &error)) << error.toStdString();
    ASSERT_EQ(
        s.x.run(QStringLiteral("setxkbmap"), {QStringLiteral("-layout"), GetParam()}).toStdString(),
        "");
    // The stress phrases on the contact buttons of the built-in profile.
    const QString profile = writeProfileWithPhrases(
        QStringLiteral(PULT_BERLIN_PROFILE), s.dir.path(), QStringLiteral("stress.toml"),
        {{"Contact Tegel Tower on 124.52", kStressA},
         {"Contact Tempelhof Tower on 119.57", kStressB},
         {"Contact Schoenefeld Tower on 120.02", cjk150()}});
    ASSERT_FALSE(profile.isEmpty());

    MetarServer metar;
    serveBerlinWeather(metar);
    ASSERT_TRUE(metar.start());
    ASSERT_EQ(s.start(QStringLiteral(PULT_BINARY),
                      {QStringLiteral("--profile"), profile, QStringLiteral("--metar-url"),
                       metar.urlTemplate()})
                  .toStdString(),
              "");
    ASSERT_EQ(
        s.startClient(QStringLiteral("client"), QStringLiteral("100x6+0+900"), kOut).toStdString(),
        "");
    ASSERT_TRUE(showAll(s));
    const std::pair<const char*, std::string> stress[] = {{"Command26", kStressA},
                                                          {"Command27", kStressB},
                                                          {"Command28", cjk150()},
                                                          {"Command26", kStressA}};
    std::string expected;
    for (const PhraseButton& p : phraseButtons()) {
        if (p.name == "Command35" || p.name == "Command26" || p.name == "Command27" ||
            p.name == "Command28")
            continue; // the test button lies outside every height; the contacts come below
        for (int i = 0; i < p.repeat; ++i)
            expected += composePhrase(p, kBerlinWeather) + "\n";
        s.click(p.name);
        s.waitSize(kOut, expected.size());
    }
    for (const auto& [button, phrase] : stress) {
        expected += phrase + "\n";
        s.click(button);
        s.waitSize(kOut, expected.size());
    }
    EXPECT_EQ(s.contents(kOut), expected);
}

INSTANTIATE_TEST_SUITE_P(Layouts, LayoutsE2E, ::testing::Values("us", "de", "fr"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
