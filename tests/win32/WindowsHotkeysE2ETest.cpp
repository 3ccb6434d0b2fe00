// SPDX-License-Identifier: MIT
// The Windows panel's hotkeys end to end under wine: pult.exe with the Berlin profile and a few
// hotkeys added, the EDIT client holding the keyboard, and the user's keys played into it as
// XTest key events on the X server wine.sh started. What the client was typed is read back from
// its log; every key message it was given, from its key journal.
#include "MetarServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "WineDesk.h"
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

const QString kLog = QStringLiteral("client.txt");
const QString kKeys = QStringLiteral("keys.txt");
const QString kTitle = QStringLiteral("Berlin Pult");
const QString kPanelTitles = QStringLiteral("Berlin Pult|Aktive RWY|Wind is|Get METAR");
// The client's input line: well away from the panel, which comes up centred.
const QPoint kLine{100, 620};
// Where the user clicks into the client's input line, right of what is typed there.
const QPoint kClientSpot = kLine + QPoint(400, 12);
const std::string kTegel = "Contact Tegel Tower on 124.52\n";
const std::string kTempelhof = "Contact Tempelhof Tower on 119.57\n";
// Two clicks on one spot within this long are a double-click (the system's default).
constexpr int kDoubleClickMs = 500;
const std::string kWindLanding = "Wind is 240° 15 kts, cleared to land RWY 26R\n";

/// The Berlin profile with hotkeys on TGL, on the landing button of the top row's westward set,
/// and on PC; an empty text where the profile is not as this test knows it.
QByteArray hotkeyProfile() {
    QFile f(QStringLiteral(PULT_BERLIN_PROFILE));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray text = f.readAll();
    const QByteArray tegel = "phrase = \"Contact Tegel Tower on 124.52\"";
    const QByteArray westLanding = "land = \"Wind is {dir}° {speed} kts, cleared to land RWY 26R\"";
    if (text.count(tegel) != 1 || text.count(westLanding) != 1)
        return {};
    text.replace(tegel, tegel + "\nhotkey = \"Ctrl+Alt+T\"");
    // The hotkey table of a runway set is a table of its own, after the set's keys.
    const qsizetype setEnd = text.indexOf("\n\n", text.indexOf(westLanding));
    text.insert(setEnd, "\n  [airport.west.hotkey]\n  land = \"Ctrl+Alt+L\"");
    return text + "\n[hotkey]\ncalibrate = \"Ctrl+Alt+P\"\n";
}

/// What the client's key journal holds: the characters it was typed, and the messages that are
/// no part of typing text (an Alt shortcut, the menu opened by Alt, the hotkey's own key, the
/// virtual key `hotkeyKey`, which the hotkey should have taken).
struct Journal {
    QString chars;
    QStringList stray;
};

Journal readJournal(const std::string& text, unsigned hotkeyKey) {
    Journal j;
    const QString hotkeyDown =
        QStringLiteral(" %1").arg(hotkeyKey, 2, 16, QLatin1Char('0')).toUpper();
    for (const QString& line : QString::fromStdString(text).split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(QStringLiteral("char ")))
            j.chars += QChar(char16_t(line.mid(5).toUInt(nullptr, 16)));
        else if (line.startsWith(QStringLiteral("syschar")) || line == QStringLiteral("keymenu") ||
                 line.endsWith(hotkeyDown))
            j.stray << line;
    }
    return j;
}

class WindowsHotkeys : public ::testing::Test {
  protected:
    static inline WineDesk* d = nullptr;
    static inline MetarServer* metar = nullptr;
    static inline QProcess* process = nullptr;
    static inline PanelWindow panel;
    static inline QString setupError;
    static inline bool calibrated = false;

    static void SetUpTestSuite() {
        d = new WineDesk;
        metar = new MetarServer;
        metar->reports = {{"EDDT", "EDDT 241350Z 24015KT 9999 FEW030 05/01 Q1013"},
                          {"EDDI", "EDDI 241350Z 27008KT 9999 SCT025 04/00 Q1012"},
                          {"EDDB", "EDDB 241350Z 22011KT 9999 FEW030 05/01 Q1011"}};
        setupError = setUp();
    }
    static QString setUp() {
        if (QString e = d->start(); !e.isEmpty())
            return e;
        if (!metar->start())
            return QStringLiteral("cannot listen on loopback");
        const QByteArray profile = hotkeyProfile();
        if (profile.isEmpty())
            return QStringLiteral("profiles/berlin.toml is not as this test knows it");
        const QString profilePath = d->dir.filePath(QStringLiteral("hotkeys.toml"));
        QFile f(profilePath);
        if (!f.open(QIODevice::WriteOnly) || f.write(profile) != profile.size())
            return QStringLiteral("cannot write the profile");
        f.close();
        if (QString e = d->startClient(kLog, kLine, 500, kKeys); !e.isEmpty())
            return e;
        // A copy of the program in a folder of its own, which it keeps its position file in.
        const QString programDir = d->dir.filePath(QStringLiteral("program"));
        QDir().mkpath(programDir);
        const QString copy = copyProgram(d->windowsProgram(QStringLiteral("pult.exe")), programDir);
        if (copy.isEmpty())
            return QStringLiteral("no pult.exe in the Windows build");
        process = &d->wine(copy, {QStringLiteral("--profile"), WineDesk::windowsPath(profilePath),
                                  QStringLiteral("--metar-url"), metar->urlTemplate()});
        panel = d->waitPanel(kPanelTitles);
        if (!panel.found())
            return QStringLiteral("the panel did not come up");
        return {};
    }
    static void TearDownTestSuite() {
        delete d;
        delete metar;
    }
    void SetUp() override { ASSERT_TRUE(setupError.isEmpty()) << setupError.toStdString(); }

    static QString title() { return d->title(panel.id); }
    static bool waitHeight(int twips, int timeoutMs = 30000) {
        return XSession::waitFor([&] { return d->clientHeight(panel) == twipsToPixels(twips); },
                                 timeoutMs);
    }

    /// The user presses or lets go of a key.
    static void key(KeySym sym, bool down) {
        XTestFakeKeyEvent(d->dpy, XKeysymToKeycode(d->dpy, sym), down ? True : False, CurrentTime);
        XSync(d->dpy, False);
    }
    /// The user presses the keys one after the other and lets them go in the other order.
    static void chord(std::initializer_list<KeySym> keys) {
        for (KeySym k : keys)
            key(k, true);
        for (auto it = std::rbegin(keys); it != std::rend(keys); ++it)
            key(*it, false);
    }

    /// The user clicks into the client's input line. A letter and Return typed there then reach
    /// the client's log; both logs are emptied for what comes next.
    static bool giveClientTheKeyboard() {
        d->clickAt(kClientSpot);
        d->empty(kLog);
        chord({XK_k});
        chord({XK_Return});
        const bool typed = XSession::waitFor([] { return d->contents(kLog) == "k\n"; }, 30000);
        d->empty(kLog);
        d->empty(kKeys);
        return typed;
    }

    /// PC by its hotkey with the pointer on the client's input line, then Return, both from the
    /// client: the place is taken and the Return stays out of the client.
    static void calibrate() {
        ASSERT_TRUE(giveClientTheKeyboard()) << "the client did not get the keyboard";
        const QPoint line = kLine + QPoint(3, 12); // the line's beginning
        ASSERT_TRUE(d->x.xdotool(
            {QStringLiteral("mousemove"), QString::number(line.x()), QString::number(line.y())}));
        chord({XK_Control_L, XK_Alt_L, XK_p});
        ASSERT_TRUE(waitHeight(kMessageHeightTwips)) << "the PC hotkey did not ask for the place";
        chord({XK_Return});
        ASSERT_TRUE(waitHeight(kCompactHeightTwips)) << "Return did not end the calibration";
        calibrated = true;
    }
    static void ensureCalibrated() {
        if (!calibrated)
            calibrate();
    }
};

TEST_F(WindowsHotkeys, PcAndReturnCalibrateFromTheClientAndTheHotkeyTypesItsPhraseThere) {
    calibrate();
    ASSERT_FALSE(HasFatalFailure());
    // Neither the hotkey's P nor the Return reached the client.
    EXPECT_EQ(d->contents(kLog), "");
    const Journal calibration = readJournal(d->contents(kKeys), 'P');
    EXPECT_EQ(calibration.chars, QString()) << calibration.chars.toStdString();
    EXPECT_EQ(calibration.stray, QStringList()) << calibration.stray.join(u',').toStdString();

    d->empty(kKeys);
    chord({XK_Control_L, XK_Alt_L, XK_t});
    EXPECT_TRUE(d->waitSize(kLog, kTegel.size()));
    EXPECT_EQ(d->contents(kLog), kTegel);
    // The pointer is back where the user left it.
    const QPoint line = kLine + QPoint(3, 12);
    EXPECT_TRUE(XSession::waitFor([&] { return d->x.pointer() == line; }, 10000))
        << "the pointer stayed at " << d->x.pointer().x() << "," << d->x.pointer().y();
}

TEST_F(WindowsHotkeys, APhrasePressedWhileTheCalibrationWaitsForReturnKeepsItsEnter) {
    ensureCalibrated();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(giveClientTheKeyboard()) << "the client did not get the keyboard";
    chord({XK_Control_L, XK_Alt_L, XK_p});
    ASSERT_TRUE(waitHeight(kMessageHeightTwips)) << "the PC hotkey did not ask for the place";
    chord({XK_Control_L, XK_Alt_L, XK_t});
    EXPECT_TRUE(d->waitSize(kLog, kTegel.size()));
    EXPECT_EQ(d->contents(kLog), kTegel);
    EXPECT_EQ(d->clientHeight(panel), twipsToPixels(kMessageHeightTwips))
        << "the phrase ended the calibration";
    // Once the delivery is over (the pointer is back), the user's Return still ends the
    // calibration, and stays out of the client.
    EXPECT_TRUE(XSession::waitFor([] { return d->x.pointer() == kClientSpot; }, 10000))
        << "the pointer stayed at " << d->x.pointer().x() << "," << d->x.pointer().y();
    chord({XK_Return});
    EXPECT_TRUE(waitHeight(kCompactHeightTwips)) << "Return did not end the calibration";
    chord({XK_Control_L, XK_Alt_L, XK_t});
    EXPECT_TRUE(d->waitSize(kLog, 2 * kTegel.size()));
    EXPECT_EQ(d->contents(kLog), kTegel + kTegel);
}

TEST_F(WindowsHotkeys, TheModifiersLetGoAtOnceOrHeldPastTheKeyGiveThePhraseAloneAfterThem) {
    ensureCalibrated();
    ASSERT_FALSE(HasFatalFailure());
    struct LetGo {
        KeySym key;
        int thenMs; ///< how long the other keys stay down after it
    };
    const struct {
        const char* what;
        int downMs; ///< how long all three keys stay down; T repeats after the X server's delay
        std::vector<LetGo> letGo;
    } cases[] = {
        {"let go at once", 0, {{XK_t, 0}, {XK_Alt_L, 0}, {XK_Control_L, 0}}},
        {"Ctrl and Alt held 300 ms, Alt let go first",
         0,
         {{XK_t, 300}, {XK_Alt_L, 0}, {XK_Control_L, 0}}},
        {"Ctrl and Alt held 300 ms, Ctrl let go first",
         0,
         {{XK_t, 300}, {XK_Control_L, 0}, {XK_Alt_L, 0}}},
        {"T held 300 ms after Ctrl and Alt", 0, {{XK_Alt_L, 0}, {XK_Control_L, 300}, {XK_t, 0}}},
        // The repeats are no presses of their own.
        {"all held 1.2 s", 1200, {{XK_t, 0}, {XK_Alt_L, 0}, {XK_Control_L, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(giveClientTheKeyboard()) << "the client did not get the keyboard";
        key(XK_Control_L, true);
        key(XK_Alt_L, true);
        key(XK_t, true);
        std::this_thread::sleep_for(std::chrono::milliseconds(c.downMs));
        bool waited = c.downMs > 0;
        for (const LetGo& g : c.letGo) {
            // Typed while a key is down, the phrase would reach the client under the user's
            // Ctrl and Alt, or among the repeats of the key.
            if (waited && &g == &c.letGo.back()) {
                EXPECT_EQ(d->contents(kLog), "") << "typed while the keys were held";
            }
            key(g.key, false);
            std::this_thread::sleep_for(std::chrono::milliseconds(g.thenMs));
            waited = waited || g.thenMs > 0;
        }
        EXPECT_TRUE(d->waitSize(kLog, kTegel.size()));
        EXPECT_EQ(d->contents(kLog), kTegel);
        const Journal j = readJournal(d->contents(kKeys), 'T');
        EXPECT_EQ(j.chars, QString::fromStdString(kTegel).replace(u'\n', u'\r'))
            << j.chars.toStdString();
        EXPECT_EQ(j.stray, QStringList()) << j.stray.join(u',').toStdString();
        // "TOF" clicked afterwards is typed after every press the hotkey made: nothing came
        // between, so the hotkey pressed once.
        d->click(panel, "Command27");
        d->waitSize(kLog, kTegel.size() + kTempelhof.size());
        EXPECT_EQ(d->contents(kLog), kTegel + kTempelhof);
    }
}

TEST_F(WindowsHotkeys, AGridButtonsHotkeyPreviewsWithTheBoxTickedAndTypesTheDegreeSignWithout) {
    ensureCalibrated();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(XSession::waitFor([] { return metar->served >= 3 && title() == kTitle; }, 60000))
        << "title: " << title().toStdString() << ", reports served: " << metar->served;
    // The wind rule runs just after the fetch ends, so the hotkey is pressed again until the
    // title shows the westward phrase.
    d->empty(kLog);
    ASSERT_TRUE(d->click(panel, "Check1"));
    const QString preview = QString::fromStdString(kWindLanding).chopped(1);
    const bool shown = XSession::waitFor(
        [&] {
            chord({XK_Control_L, XK_Alt_L, XK_l});
            return XSession::waitFor([&] { return title() == preview; }, 2000);
        },
        30000);
    EXPECT_TRUE(shown) << "title: " << title().toStdString();
    // The user's second click on the box, later than a double-click's.
    std::this_thread::sleep_for(std::chrono::milliseconds(kDoubleClickMs + 100));
    ASSERT_TRUE(d->click(panel, "Check1"));
    EXPECT_EQ(d->contents(kLog), "") << "a preview typed into the client";

    ASSERT_TRUE(giveClientTheKeyboard()) << "the client did not get the keyboard";
    chord({XK_Control_L, XK_Alt_L, XK_l});
    EXPECT_TRUE(d->waitSize(kLog, kWindLanding.size()));
    EXPECT_EQ(d->contents(kLog), kWindLanding);
    const Journal j = readJournal(d->contents(kKeys), 'L');
    EXPECT_EQ(j.stray, QStringList()) << j.stray.join(u',').toStdString();
}

} // namespace
