// SPDX-License-Identifier: MIT
// The panel on a Wayland desktop without X11, under a private headless weston: it comes up
// through Qt's Wayland plugin, previews phrases and says on its message line that it cannot
// type into other windows there.
#include "DesktopFactory.h"
#include "BuiltinProfile.h"
#include "Form1.h"
#include "NullMetarSource.h"
#include "QtClock.h"
#include "ProcessOutput.h"
#include "ProgramCopy.h"
#include "WestonSession.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QString g_runtimeDir;

TEST(Wayland, ThePanelShowsPreviewsAndSaysItCannotDeliver) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("wayland"));
    ::testing::internal::CaptureStderr();
    std::unique_ptr<Desktop> desktop = createDesktop();
    ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(desktop->canDeliver());

    QTemporaryDir dir;
    QtClock clock;
    NullMetarSource metar;
    Form1 form(clock, metar, *desktop, builtinProfile(),
               {dir.filePath(QStringLiteral("pult-coor.txt")).toStdString()}, {});
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, 20000));
    EXPECT_TRUE(form.label("Label2")->isVisible());
    EXPECT_TRUE(form.label("Label2")->text().startsWith(u"Phrases cannot be typed"));

    QTest::mouseClick(form.findChild<QCheckBox*>(QStringLiteral("Check1")), Qt::LeftButton);
    QTest::mouseClick(form.button("Command26"), Qt::LeftButton);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Contact Tegel Tower on 124.52"));
    EXPECT_EQ(form.focusWidget(), form.button("Command19"));
    if (const QByteArray shot = qgetenv("PULT_WAYLAND_SHOT"); !shot.isEmpty())
        form.grab().save(QString::fromLocal8Bit(shot));
}

TEST(Wayland, AProfileWithHotkeysIsToldTheyDoNotWorkHere) {
    ::testing::internal::CaptureStderr();
    std::unique_ptr<Desktop> desktop = createDesktop();
    ::testing::internal::GetCapturedStderr();
    std::unique_ptr<HotkeySource> hotkeys = createHotkeys();
    ASSERT_TRUE(hotkeys->unavailable());
    Profile profile = builtinProfile();
    profile.contacts[0].hotkey = std::get<Hotkey>(parseHotkey("Ctrl+Alt+T"));
    QTemporaryDir dir;
    QtClock clock;
    NullMetarSource metar;
    Form1 form(clock, metar, *desktop, profile,
               {dir.filePath(QStringLiteral("pult-coor.txt")).toStdString()}, {}, hotkeys.get());
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, 20000));
    const QString said = form.label("Label2")->text();
    EXPECT_TRUE(said.startsWith(u"Phrases cannot be typed")) << said.toStdString();
    EXPECT_TRUE(said.endsWith(QString::fromStdString(*hotkeys->unavailable()))) << said.toStdString();
    // The button still works as a button.
    QTest::mouseClick(form.findChild<QCheckBox*>(QStringLiteral("Check1")), Qt::LeftButton);
    QTest::mouseClick(form.button("Command26"), Qt::LeftButton);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Contact Tegel Tower on 124.52"));
}

// Without X11, and where DISPLAY names an X server that is not there: X11 is tried first, and
// Wayland is what the panel comes up on.
TEST(Wayland, TheProgramComesUpWithoutX11) {
    for (const char* display : {static_cast<const char*>(nullptr), ":987"}) {
        SCOPED_TRACE(display ? display : "DISPLAY not set");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        if (display)
            env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), g_runtimeDir);
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), QString::fromLatin1(WestonSession::kSocket));
        // The client's side of the protocol, to see the window get its title.
        env.insert(QStringLiteral("WAYLAND_DEBUG"), QStringLiteral("client"));
        QTemporaryDir dir;
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        // A copy of its own: the place the panel keeps beside its program stays in this folder.
        const QString copy = copyProgram(QStringLiteral(PULT_BINARY), dir.path());
        ASSERT_FALSE(copy.isEmpty());
        QProcess pult;
        pult.setProcessEnvironment(env);
        pult.setWorkingDirectory(dir.path());
        pult.start(copy,
                   {QStringLiteral("--metar-url"), QStringLiteral("http://127.0.0.1:9/{icao}")});
        const QByteArray err = readErrorUntil(pult, "set_title(\"Aktive RWY's", 20000);
        const bool up = pult.state() == QProcess::Running;
        pult.terminate();
        // As long as the start may take on a busy machine; a panel that hangs never ends.
        if (!pult.waitForFinished(20000)) {
            pult.kill();
            pult.waitForFinished(5000);
        }
        EXPECT_TRUE(up) << "exit code " << pult.exitCode();
        EXPECT_TRUE(err.contains("set_title(\"Aktive RWY's")) << err.right(2000).toStdString();
        EXPECT_TRUE(err.contains("xdg_toplevel")); // a window of its own, through the plugin
        // Closed by the signal as by its close button, it saves no place: the compositor has told
        // it none.
        EXPECT_EQ(pult.exitCode(), 0);
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("pult-coor.txt"))));
        EXPECT_FALSE(
            QFile::exists(dir.filePath(QStringLiteral("config/berlin-pult/pult-coor.txt"))));
    }
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    WestonSession weston;
    std::string error;
    if (!weston.start(&error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    g_runtimeDir = QString::fromStdString(weston.runtimeDir());
    qputenv("XDG_RUNTIME_DIR", weston.runtimeDir().c_str());
    qputenv("WAYLAND_DISPLAY", WestonSession::kSocket);
    qputenv("QT_QPA_PLATFORM", "wayland");
    qunsetenv("DISPLAY");
    int result = 0;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    return result;
}
