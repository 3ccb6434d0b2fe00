// SPDX-License-Identifier: MIT
// The Linux panel typing into a Windows program under wine (the EDIT client of the Windows
// build) on US, German and French layouts: every phrase of the catalogue, and phrases of many
// characters missing from the layout (Cyrillic, Hangul, CJK, emoji, ° ü ß), each exactly; one
// with more of them than wine can be given at once types nothing. Run through
// tests/win32/wine.sh, which makes the display and the wine prefix.
#include "BerlinWeather.h"
#include "PhraseCatalogue.h"
#include "PhraseProfile.h"
#include "Utf8Text.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <sstream>

#include "WineDesk.h"
#include <X11/XKBlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

#ifndef PULT_BINARY
#error "PULT_BINARY must name the panel's executable"
#endif
#ifndef PULT_BERLIN_PROFILE
#error "PULT_BERLIN_PROFILE must name profiles/berlin.toml"
#endif

namespace {

const QPoint kLine{100, 620};
const QString kPanelTitles = QStringLiteral("Berlin Pult|Aktive RWY");

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

/// How many lines of `got` equal those of `expected` at the same place.
std::size_t exactLines(const std::string& got, const std::string& expected) {
    const std::vector<std::string> g = lines(got), e = lines(expected);
    std::size_t n = 0;
    for (std::size_t i = 0; i < e.size() && i < g.size(); ++i)
        n += g[i] == e[i];
    return n;
}

class WineDeliveryE2E : public ::testing::Test {
  protected:
    WineDesk d;
    MetarServer metar;
    QStringList weather; ///< the panel's options for the loopback service

    void SetUp() override {
        const QString error = d.start();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        serveBerlinWeather(metar);
        ASSERT_TRUE(metar.start());
        weather = {QStringLiteral("--metar-url"), metar.urlTemplate()};
    }

    /// A Linux panel from a folder of its own, calibrated onto the client's line, with the
    /// extra row and every runway button in view. Returns its window.
    PanelWindow startPanel(const QStringList& args) {
        const QString folder = d.dir.filePath(QStringLiteral("panel%1").arg(m_panels++));
        QDir().mkpath(folder);
        const QString copy = copyProgram(QStringLiteral(PULT_BINARY), folder);
        m_error = "cannot copy the panel";
        if (copy.isEmpty())
            return {};
        m_panel = &d.x.spawn(copy, args);
        const PanelWindow p = d.waitPanel(kPanelTitles, {}, 30000);
        m_error = "the panel did not come up";
        if (!p.found() || !XSession::waitFor(
                              [&] { return d.title(p.id) == QLatin1String("Berlin Pult"); }, 30000))
            return {};
        m_error = "\"PC\" did not show the message line";
        d.click(p, "Command32");
        if (!XSession::waitFor(
                [&] { return d.clientHeight(p) == twipsToPixels(kMessageHeightTwips); }, 20000))
            return {};
        m_error = "Return did not calibrate";
        d.x.xdotool({QStringLiteral("mousemove"), QString::number(kLine.x() + 3),
                     QString::number(kLine.y() + 12)});
        d.x.xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        if (!XSession::waitFor(
                [&] { return d.clientHeight(p) == twipsToPixels(kCompactHeightTwips); }, 20000))
            return {};
        m_error = "the extra row did not open";
        d.openExtraRow(p);
        if (!XSession::waitFor(
                [&] { return d.clientHeight(p) == twipsToPixels(kExtraHeightTwips); }, 20000))
            return {};
        m_error = "\"A\" did not end its fetch";
        d.click(p, "Command44"); // "A": both runway sets
        XSession::waitFor([&] { return d.title(p.id) != QLatin1String("Berlin Pult"); }, 2000);
        if (!XSession::waitFor([&] { return d.title(p.id) == QLatin1String("Berlin Pult"); },
                               30000))
            return {};
        return p;
    }

    /// Closes the panel and waits until its window is gone (a later panel may get its id).
    void closePanel(const PanelWindow& p) {
        d.close(p.id);
        if (m_panel)
            m_panel->waitForFinished(10000);
        XSession::waitFor([&] { return !d.x.windows(kPanelTitles).contains(p.id); }, 10000);
    }

    /// Presses the button and waits until the client's log holds `expected` more bytes (or has
    /// stopped growing).
    void press(const PanelWindow& p, std::string_view button, const QString& log,
               std::string& expected, const std::string& adds) {
        expected += adds;
        d.click(p, button);
        d.waitSize(log, expected.size(), 5000);
    }

    std::string m_error;
    int m_panels = 0;
    QProcess* m_panel = nullptr;
};

class WineLayouts : public WineDeliveryE2E, public ::testing::WithParamInterface<const char*> {};

TEST_P(WineLayouts, EveryCharacterArrivesExactlyIntoAWindowUnderWine) {
    const QString layout = QString::fromLatin1(GetParam());
    ASSERT_EQ(
        d.x.run(QStringLiteral("setxkbmap"), {QStringLiteral("-layout"), layout}).toStdString(),
        "");
    const QString log = QStringLiteral("client-%1.txt").arg(layout);
    ASSERT_EQ(d.startClient(log, kLine, 700).toStdString(), "");

    // The whole catalogue, as the built-in profile has it without weather.
    PanelWindow panel = startPanel(weather);
    ASSERT_TRUE(panel.found()) << m_error;
    std::string expected;
    for (const PhraseButton& p : phraseButtons()) {
        if (p.name == "Command35")
            continue; // the test button lies outside every height the panel takes
        std::string adds;
        for (int i = 0; i < p.repeat; ++i)
            adds += composePhrase(p, kBerlinWeather) + "\n";
        press(panel, p.name, log, expected, adds);
    }
    const std::string catalogue = d.contents(log);
    EXPECT_EQ(catalogue, expected);
    const std::size_t catalogueTotal = lines(expected).size();
    const std::size_t catalogueExact = exactLines(catalogue, expected);
    EXPECT_EQ(catalogueTotal, 59u);
    closePanel(panel);

    // The stress phrases, on the contact buttons of a profile.
    const QString profile = writeProfileWithPhrases(
        QStringLiteral(PULT_BERLIN_PROFILE), d.dir.path(), QStringLiteral("stress.toml"),
        {{"Contact Tegel Tower on 124.52", kStressA},
         {"Contact Tempelhof Tower on 119.57", kStressB},
         {"Contact Schoenefeld Tower on 120.02", cjk150()}});
    ASSERT_FALSE(profile.isEmpty());
    d.empty(log);
    panel = startPanel(QStringList{QStringLiteral("--profile"), profile} + weather);
    ASSERT_TRUE(panel.found()) << m_error;
    expected.clear();
    press(panel, "Command26", log, expected, kStressA + "\n");
    press(panel, "Command27", log, expected, kStressB + "\n");
    press(panel, "Command26", log, expected, kStressA + "\n");
    // More characters than wine can be given at once: nothing of it, not even its Enter.
    d.click(panel, "Command28");
    press(panel, "Command27", log, expected, kStressB + "\n");
    const std::string stress = d.contents(log);
    EXPECT_EQ(stress, expected);
    std::printf("wine client, %s layout: catalogue %zu/%zu lines exact, stress set %zu/%zu\n",
                GetParam(), catalogueExact, catalogueTotal, exactLines(stress, expected),
                lines(expected).size());
    closePanel(panel);
}

/// The key presses the server has made since it was made, whoever reads them.
class KeyPresses {
  public:
    explicit KeyPresses(Display* dpy) : m_dpy(dpy) {
        int event = 0, error = 0;
        if (!XQueryExtension(m_dpy, "XInputExtension", &m_opcode, &event, &error))
            return;
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(bits, XI_RawKeyPress);
        XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits};
        XISelectEvents(m_dpy, DefaultRootWindow(m_dpy), &mask, 1);
        XSync(m_dpy, False);
    }
    std::size_t count() {
        XSync(m_dpy, False);
        while (XPending(m_dpy)) {
            XEvent e;
            XNextEvent(m_dpy, &e);
            if (e.type == GenericEvent && e.xcookie.extension == m_opcode)
                ++m_count;
        }
        return m_count;
    }

  private:
    Display* m_dpy;
    int m_opcode = 0;
    std::size_t m_count = 0;
};

TEST_F(WineDeliveryE2E, APanelKilledWhileItTypesLeavesTheNextOneAKeyboardThatTypesExactly) {
    const QString log = QStringLiteral("client.txt");
    ASSERT_EQ(d.startClient(log, kLine, 700).toStdString(), "");
    // Capitals (Shift on every other key) between twelve characters missing from the layout.
    const std::u32string missing = U"ÄÖÜäöüßéèêëñ";
    std::string longPhrase;
    for (std::size_t i = 0; i < 100; ++i) {
        longPhrase += char('A' + i % 26);
        appendUtf8(longPhrase, missing[i % missing.size()]);
    }
    QFile in(QStringLiteral(PULT_BERLIN_PROFILE));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    std::string text = in.readAll().toStdString();
    const std::string from = "Contact Tegel Tower on 124.52";
    text.replace(text.find(from), from.size(), longPhrase);
    const QString profile = d.dir.filePath(QStringLiteral("long.toml"));
    QFile out(profile);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(text.data(), qint64(text.size()));
    out.close();
    const QStringList args = QStringList{QStringLiteral("--profile"), profile} + weather;
    KeyPresses keys(d.dpy);
    const PhraseButton& land = *findPhraseButton("Command10");
    for (std::size_t after : {1u, 40u}) {
        SCOPED_TRACE("killed after " + std::to_string(after) + " keys");
        PanelWindow panel = startPanel(args);
        ASSERT_TRUE(panel.found()) << m_error;
        const std::size_t start = keys.count();
        d.click(panel, "Command26");
        ASSERT_TRUE(XSession::waitFor([&] { return keys.count() >= start + after; }, 20000));
        ::kill(pid_t(m_panel->processId()), SIGKILL);
        ASSERT_TRUE(m_panel->waitForFinished(10000));
        XSession::waitFor([&] { return !d.x.windows(kPanelTitles).contains(panel.id); }, 10000);
        // The rest of the killed phrase goes out with the next Enter; Escape clears the line
        // of the EDIT client only once it has all of it, so the next panel's line is compared.
        panel = startPanel(args);
        ASSERT_TRUE(panel.found()) << m_error;
        XkbStateRec st{};
        XkbGetState(d.dpy, XkbUseCoreKbd, &st);
        EXPECT_EQ(st.base_mods, 0u);
        EXPECT_EQ(st.locked_group, 0);
        d.empty(log);
        const std::string phrase = composePhrase(land, kBerlinWeather);
        d.click(panel, "Command10");
        d.waitSize(log, phrase.size() + 1, 5000);
        const std::vector<std::string> got = lines(d.contents(log));
        ASSERT_FALSE(got.empty());
        // The line holds what reached the client of the killed phrase, then the whole phrase.
        EXPECT_TRUE(got.back().size() >= phrase.size() &&
                    got.back().compare(got.back().size() - phrase.size(), phrase.size(), phrase) ==
                        0)
            << got.back();
        closePanel(panel);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, WineLayouts, ::testing::Values("us", "de", "fr"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
