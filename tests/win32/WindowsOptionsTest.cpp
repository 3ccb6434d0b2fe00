// SPDX-License-Identifier: MIT
// The Windows program's options under wine, with its standard output and error redirected to
// files, beside the Linux program's answers to the same options; and the resources pult.exe
// carries. Runs under tests/win32/wine.sh (mode "with"): wine in $PULT_WINE, the Windows build
// in $PULT_WINDOWS_DIR.
#include "BuiltinProfile.h"
#include "ProcessOutput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#ifndef PULT_BINARY
#error "PULT_BINARY must name the Linux panel's executable"
#endif
#ifndef PULT_VERSION
#error "PULT_VERSION must give the project's version"
#endif

namespace {

using Outcome = ProgramOutcome;

QByteArray builtin() {
    return QByteArray(builtinProfileText().data(), qsizetype(builtinProfileText().size()));
}

/// Wine can take a while to start on a busy machine.
constexpr int kWineBoundMs = 120000;

class WindowsOptions : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (qEnvironmentVariableIsEmpty("PULT_WINE") ||
            qEnvironmentVariableIsEmpty("PULT_WINDOWS_DIR"))
            GTEST_SKIP() << "runs under tests/win32/wine.sh with";
    }
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("PULT_WINE"))
            GTEST_SKIP();
        windowsDir = qEnvironmentVariable("PULT_WINDOWS_DIR");
        ASSERT_TRUE(QFileInfo::exists(windowsDir + QStringLiteral("/pult.exe")));
    }
    void TearDown() override {
        if (!appDataProfile.isEmpty())
            QFile::remove(appDataProfile);
    }

    /// The Windows program, its output and errors redirected to files.
    Outcome runWindows(const QStringList& args) {
        QProcess p;
        p.setStandardOutputFile(dir.filePath(QStringLiteral("out.txt")));
        p.setStandardErrorFile(dir.filePath(QStringLiteral("err.txt")));
        Outcome r = runToEnd(p, qEnvironmentVariable("PULT_WINE"),
                             QStringList{windowsDir + QStringLiteral("/pult.exe")} + args,
                             kWineBoundMs);
        r.out = contents(dir.filePath(QStringLiteral("out.txt")));
        r.err = contents(dir.filePath(QStringLiteral("err.txt")));
        return r;
    }
    /// The Linux program, with a configuration folder of its own and no display.
    Outcome runLinux(const QStringList& args) {
        QProcess p;
        p.setProcessEnvironment(withoutDisplay(dir.filePath(QStringLiteral("config"))));
        return runToEnd(p, QStringLiteral(PULT_BINARY), args, 30000);
    }
    static QByteArray contents(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString file(const QString& name, const QByteArray& content) {
        return writeFileFor(dir.filePath(name), content);
    }
    /// A path of this machine as the Windows program sees it under wine (drive Z: is /).
    static QString onZ(const QString& path) {
        return QStringLiteral("Z:") + QString(path).replace(QLatin1Char('/'), QLatin1Char('\\'));
    }
    /// The user's roaming application-data folder in the prefix: the host's path, and the
    /// Windows program's.
    static std::pair<QString, QString> appData() {
        const QDir users(qEnvironmentVariable("WINEPREFIX") + QStringLiteral("/drive_c/users"));
        for (const QString& user : users.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QString roaming = users.filePath(user + QStringLiteral("/AppData/Roaming"));
            if (user != QLatin1String("Public") && QFileInfo(roaming).isDir())
                return {roaming, QStringLiteral("C:\\users\\%1\\AppData\\Roaming").arg(user)};
        }
        return {};
    }
    static QByteArray withoutBlanks(QByteArray text) {
        text.replace(' ', "").replace('\n', "");
        return text;
    }

    QTemporaryDir dir;
    QString windowsDir;
    QString appDataProfile; // removed after the test
};

TEST_F(WindowsOptions, AnswerAsTheLinuxProgramDoes) {
    QByteArray broken = builtin();
    broken.replace("repeat = 10 ", "repeat = 12 ");
    broken.replace("icao = \"EDDI\"", "icao = \"Tempelhof\"");
    const QString bad = file(QStringLiteral("bad.toml"), broken);
    const QString good = file(QStringLiteral("gr\u00fc\u00df.toml"), builtin());
    const struct {
        QStringList args; // {bad} and {good} stand for the files, as each program spells them
        int exitCode;
    } cases[] = {
        {{"--version"}, 0},
        {{"-v"}, 0},
        {{"--print-profile"}, 0},
        {{"--check-profile", "{good}"}, 0},
        {{"--check-profile", "{bad}"}, 2},
        {{"--check-profile={bad}"}, 2},
        {{"--profile", "{bad}"}, 2},
        {{"--bogus"}, 2},
        {{"--version=1"}, 2},
        {{"--profile"}, 2},
        {{"--metar-timeout", "0"}, 2},
        {{"--metar-url", "ftp://example.org/{icao}"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const auto spelled = [&](bool windows) {
            QStringList args;
            for (QString a : c.args)
                args << a.replace(QStringLiteral("{bad}"), windows ? onZ(bad) : bad)
                            .replace(QStringLiteral("{good}"), windows ? onZ(good) : good);
            return args;
        };
        const Outcome linux = runLinux(spelled(false));
        Outcome windows = runWindows(spelled(true));
        EXPECT_EQ(linux.exitCode, c.exitCode) << linux.err.toStdString();
        EXPECT_EQ(windows.exitCode, c.exitCode) << windows.err.toStdString();
        // The same words, the files' names aside.
        for (QByteArray* text : {&windows.out, &windows.err}) {
            text->replace(onZ(bad).toUtf8(), bad.toUtf8());
            text->replace(onZ(good).toUtf8(), good.toUtf8());
        }
        EXPECT_EQ(windows.out.toStdString(), linux.out.toStdString());
        EXPECT_EQ(windows.err.toStdString(), linux.err.toStdString());
        EXPECT_EQ(c.exitCode == 0, !windows.out.isEmpty());
        EXPECT_EQ(c.exitCode != 0, !windows.err.isEmpty());
    }
    // Single-dash options are the window toolkit's on Linux; Windows has none of them.
    const Outcome dash = runWindows({QStringLiteral("-x")});
    EXPECT_EQ(dash.exitCode, 2);
    EXPECT_EQ(dash.err, "pult: unknown option '-x' (see pult --help)\n");
    // Byte for byte, "°" and "ü" included.
    EXPECT_EQ(runWindows({QStringLiteral("--print-profile")}).out, builtin());
    EXPECT_EQ(runWindows({QStringLiteral("--version")}).out,
              QByteArray("berlin-pult " PULT_VERSION "\n"));
}

TEST_F(WindowsOptions, HelpIsTheLinuxHelpWithTheWindowsProfileFolder) {
    const auto [roaming, roamingOnWindows] = appData();
    ASSERT_FALSE(roaming.isEmpty()) << "no AppData\\Roaming in the prefix";
    const Outcome windows = runWindows({QStringLiteral("--help")});
    const Outcome linux = runLinux({QStringLiteral("--help")});
    ASSERT_EQ(windows.exitCode, 0);
    EXPECT_EQ(windows.err, "");
    // The default profile's path differs, and with it where the lines of that entry break.
    const QByteArray windowsPath =
        (roamingOnWindows + QStringLiteral("\\berlin-pult\\profile.toml")).toUtf8();
    const QByteArray linuxPath = dir.filePath(QStringLiteral("config/berlin-pult/profile.toml")).toUtf8();
    QByteArray w = withoutBlanks(windows.out), l = withoutBlanks(linux.out);
    ASSERT_TRUE(w.contains("(default:" + windowsPath + "ifitexists")) << windows.out.toStdString();
    ASSERT_TRUE(l.contains("(default:" + linuxPath + "ifitexists")) << linux.out.toStdString();
    EXPECT_EQ(w.replace(windowsPath, "PROFILE").toStdString(),
              l.replace(linuxPath, "PROFILE").toStdString());
    // Outside that entry, line for line.
    const auto otherLines = [](const QByteArray& help) {
        QList<QByteArray> lines;
        bool inEntry = false;
        for (const QByteArray& line : help.split('\n')) {
            inEntry = line.contains("--profile <FILE>") ||
                      (inEntry && !line.contains("--print-profile"));
            if (!inEntry)
                lines << line;
        }
        return lines;
    };
    EXPECT_EQ(otherLines(windows.out), otherLines(linux.out));
}

TEST_F(WindowsOptions, TheProfileInAppDataIsReadWhenNoneIsGiven) {
    const auto [roaming, roamingOnWindows] = appData();
    ASSERT_FALSE(roaming.isEmpty()) << "no AppData\\Roaming in the prefix";
    QByteArray broken = builtin();
    broken.replace("repeat = 10 ", "repeat = 12 ");
    appDataProfile = roaming + QStringLiteral("/berlin-pult/profile.toml");
    ASSERT_FALSE(QFileInfo::exists(appDataProfile)) << "left by another run";
    writeFileFor(appDataProfile, broken);
    // Read before any window would open, so a bad one ends the program with its place.
    const QString inAppData = roamingOnWindows + QStringLiteral("\\berlin-pult\\profile.toml");
    Outcome r = runWindows({});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.startsWith((inAppData + QStringLiteral(":")).toUtf8())) << r.err.toStdString();
    const QRegularExpression place(QStringLiteral("^%1:\\d+:\\d+: 'repeat' must be a whole number")
                                       .arg(QRegularExpression::escape(inAppData)));
    EXPECT_TRUE(place.match(QString::fromUtf8(r.err)).hasMatch()) << r.err.toStdString();

    // A profile given on the command line wins: the one in AppData is not read, and the next
    // check, of the weather settings, is the one that fails.
    const QString good = file(QStringLiteral("good.toml"), builtin());
    r = runWindows({QStringLiteral("--profile"), onZ(good), QStringLiteral("--metar-timeout"),
                    QStringLiteral("0")});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_FALSE(r.err.contains("profile.toml")) << r.err.toStdString();
    EXPECT_TRUE(r.err.startsWith("pult: ")) << r.err.toStdString();
}

/// What a tool of this machine prints about pult.exe.
QByteArray toolOutput(const QString& tool, const QStringList& args) {
    QProcess p;
    const Outcome r = runToEnd(p, tool, args, 60000);
    EXPECT_EQ(r.exitCode, 0) << tool.toStdString() << " failed: " << r.err.toStdString();
    return r.out;
}

QByteArray utf16(const char* ascii) {
    QByteArray out;
    for (const char* c = ascii; *c; ++c)
        out.append(*c).append('\0');
    return out;
}

TEST_F(WindowsOptions, TheProgramCarriesItsIconManifestAndVersion) {
    const QString exe = windowsDir + QStringLiteral("/pult.exe");
    const QByteArray list = toolOutput(QStringLiteral("wrestool"), {QStringLiteral("-l"), exe});
    EXPECT_TRUE(list.contains("--type=14 --name=1 ")) << list.toStdString(); // the icon group
    EXPECT_TRUE(list.contains("--type=16 --name=1 ")) << list.toStdString(); // the version
    EXPECT_TRUE(list.contains("--type=24 --name=1 ")) << list.toStdString(); // the manifest
    EXPECT_TRUE(toolOutput(QStringLiteral("x86_64-w64-mingw32-objdump"), {QStringLiteral("-p"), exe})
                    .contains("Resource Directory [.rsrc]"));

    // Every size a shell asks for, drawn from the SVG.
    const QString ico = dir.filePath(QStringLiteral("pult.ico"));
    toolOutput(QStringLiteral("wrestool"), {QStringLiteral("-x"), QStringLiteral("--type=14"),
                                            QStringLiteral("--name=1"), QStringLiteral("-o"), ico, exe});
    const QByteArray sizes = toolOutput(QStringLiteral("icotool"), {QStringLiteral("-l"), ico});
    for (const char* size : {"16", "24", "32", "48", "64", "256"})
        EXPECT_TRUE(sizes.contains(QByteArray("--width=") + size + " --height=" + size))
            << size << "\n" << sizes.toStdString();

    const QByteArray manifest = toolOutput(
        QStringLiteral("wrestool"),
        {QStringLiteral("-x"), QStringLiteral("--raw"), QStringLiteral("--type=24"),
         QStringLiteral("--name=1"), exe});
    for (const char* part : {"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
                             "level=\"asInvoker\"", ">PerMonitorV2, PerMonitor<", ">true/pm<"})
        EXPECT_TRUE(manifest.contains(part)) << part << "\n" << manifest.toStdString();

    const QByteArray version = toolOutput(
        QStringLiteral("wrestool"),
        {QStringLiteral("-x"), QStringLiteral("--raw"), QStringLiteral("--type=16"),
         QStringLiteral("--name=1"), exe});
    for (const char* text : {"ProductName", "berlin-pult", "FileVersion", PULT_VERSION,
                             "CompanyName", "The berlin-pult developers", "LegalCopyright"})
        EXPECT_TRUE(version.contains(utf16(text))) << text;
}

} // namespace
