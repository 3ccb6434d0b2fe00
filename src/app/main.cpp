// SPDX-License-Identifier: MIT
#include "Alongside.h"
#include "BuiltinProfile.h"
#include "CloseOnSignal.h"
#include "DesktopFactory.h"
#include "DisplayChoice.h"
#include "FontWarmUp.h"
#include "Form1.h"
#include "MetarSettings.h"
#include "PositionFilePath.h"
#include "ProfileFile.h"
#include "WindowHints.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QStandardPaths>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

struct Options {
    MetarSettings metar;
    QString commandLine;
    Profile profile;
};

/// Exit code for a profile that cannot be used, and for bad options.
constexpr int kBadInput = 2;

/// The profile.toml of the configuration folder, the folder the position file falls back to.
QString configProfilePath() {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    return dir.isEmpty() ? QString() : QDir(dir).filePath(QStringLiteral("profile.toml"));
}

/// A path as the profile reader opens it.
std::string filePath(const QString& path) {
#ifdef _WIN32
    return QDir::toNativeSeparators(path).toStdString();
#else
    return QFile::encodeName(path).toStdString();
#endif
}

/// What the fetch would make of a profile's METAR address, said at its place in the file.
std::optional<std::string> metarUrlProblem(const std::string& urlTemplate) {
    if (const auto problem =
            metarSettingsProblem(QString::fromStdString(urlTemplate), kMinMetarTimeout))
        return problem->toStdString();
    return std::nullopt;
}

/// The profile at `path`, or its errors printed and the program ended.
Profile loadProfileOrExit(const QString& path) {
    ProfileFileResult r = readProfileFile(filePath(path), metarUrlProblem);
    if (!r.profile) {
        for (const std::string& e : r.errors)
            std::fprintf(stderr, "%s\n", e.c_str());
        std::exit(kBadInput);
    }
    return std::move(*r.profile);
}

/// Parses the options; prints help, the version or an error and ends the program where asked.
Options parseOptions(const QCoreApplication& app, const Profile& profile = builtinProfile()) {
    Options o;
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("A panel of buttons that types standard controller phrases."));
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption metarUrl(
        QStringLiteral("metar-url"),
        QStringLiteral("Address of the METAR service; {icao} stands for the airport code "
                       "(default: the profile's; built in: %1).")
            .arg(QString::fromStdString(profile.metarUrl)),
        QStringLiteral("TEMPLATE"));
    QCommandLineOption metarTimeout(
        QStringLiteral("metar-timeout"),
        QStringLiteral("Upper bound of one METAR transfer in seconds (default: the profile's; "
                       "built in: %1).")
            .arg(profile.metarTimeoutSeconds),
        QStringLiteral("SECONDS"));
    QCommandLineOption profileFile(
        QStringLiteral("profile"),
        QStringLiteral("Read the airports, runways and phrases from FILE (default: %1 if it "
                       "exists, else the built-in Berlin profile).")
            .arg(QDir::toNativeSeparators(configProfilePath())),
        QStringLiteral("FILE"));
    QCommandLineOption printProfile(
        QStringLiteral("print-profile"),
        QStringLiteral("Write the built-in profile, every key explained, to standard output."));
    QCommandLineOption checkProfile(
        QStringLiteral("check-profile"),
        QStringLiteral("Check the profile FILE: print \"FILE: ok\" or every error, and exit "
                       "with 0 or %1.")
            .arg(kBadInput),
        QStringLiteral("FILE"));
    parser.addOption(metarUrl);
    parser.addOption(metarTimeout);
    parser.addOption(profileFile);
    parser.addOption(printProfile);
    parser.addOption(checkProfile);
    parser.addPositionalArgument(QStringLiteral("argument"),
                                 QStringLiteral("\"1\" starts the panel at its preset place."),
                                 QStringLiteral("[argument]"));
    parser.process(app);

    if (parser.isSet(printProfile)) {
        const std::string_view text = builtinProfileText();
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::exit(std::fflush(stdout) == 0 ? 0 : 1);
    }
    if (parser.isSet(checkProfile)) {
        const QString file = parser.value(checkProfile);
        const ProfileFileResult r = readProfileFile(filePath(file), metarUrlProblem);
        for (const std::string& e : r.errors)
            std::fprintf(stderr, "%s\n", e.c_str());
        if (r.profile)
            std::printf("%s: ok\n", qPrintable(QDir::toNativeSeparators(file)));
        std::exit(r.profile ? 0 : kBadInput);
    }

    // The options override the profile's weather settings.
    o.profile = profile;
    o.metar.urlTemplate = parser.isSet(metarUrl) ? parser.value(metarUrl)
                                                 : QString::fromStdString(o.profile.metarUrl);
    o.metar.timeoutSeconds = o.profile.metarTimeoutSeconds;
    if (parser.isSet(metarTimeout)) {
        bool ok = false;
        const int timeout = parser.value(metarTimeout).toInt(&ok);
        o.metar.timeoutSeconds = ok ? timeout : 0; // not a number: out of bounds, refused below
    }
    // A setting that can never fetch must not fail in silence at every round.
    if (const auto problem = metarSettingsProblem(o.metar.urlTemplate, o.metar.timeoutSeconds)) {
        std::fprintf(stderr, "pult: %s\n", qUtf8Printable(*problem));
        std::exit(kBadInput);
    }
    o.commandLine = parser.positionalArguments().join(u' ');
    return o;
}

/// Help, version and the profile options need no window system, so they are answered before
/// one is opened.
bool needsNoDisplay(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        for (const char* flag : {"-h", "--help", "-?", "--help-all", "-v", "--version",
                                 "--print-profile", "--check-profile"})
            if (std::strcmp(argv[i], flag) == 0)
                return true;
        if (std::strncmp(argv[i], "--check-profile=", 16) == 0)
            return true;
    }
    return false;
}

/// The profile of --profile FILE, else the configuration folder's profile.toml; nothing where
/// the built-in one is used. Read before the window system is asked for anything, so that a bad
/// profile is reported, and nothing of it used, even where no window could open.
std::optional<Profile> chooseProfileFile(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--profile") == 0 && i + 1 < argc)
            return loadProfileOrExit(QString::fromLocal8Bit(argv[i + 1]));
        if (std::strncmp(argv[i], "--profile=", 10) == 0)
            return loadProfileOrExit(QString::fromLocal8Bit(argv[i] + 10));
    }
    if (const QString path = configProfilePath(); !path.isEmpty() && QFileInfo::exists(path))
        return loadProfileOrExit(path);
    return std::nullopt;
}

void setNames() {
    QCoreApplication::setApplicationName(QStringLiteral("berlin-pult"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PULT_VERSION));
}

} // namespace

int main(int argc, char** argv) {
    if (needsNoDisplay(argc, argv)) {
        QCoreApplication app(argc, argv);
        setNames();
        parseOptions(app); // prints and ends the program
        return 0;
    }

    setNames();
    const std::optional<Profile> fileProfile = chooseProfileFile(argc, argv);
    // Qt aborts without a display; the user is told what is missing instead.
    if (const auto missing = chooseDisplay()) {
        std::fprintf(stderr, "pult: %s\n", missing->c_str());
        return 1;
    }
    // Read while Qt starts: the font configuration, and the built-in profile where no file
    // replaces it (it cannot be wrong: the tests read the same text).
    Alongside fonts(readFontConfiguration);
    Alongside builtin(fileProfile ? std::function<void()>() : [] { builtinProfile(); });
    watchForNoDisplay();
    QApplication app(argc, argv);
    displayOpened();
    fonts.wait();
    builtin.wait();
    setNames();
    QGuiApplication::setDesktopFileName(QStringLiteral(PULT_APP_ID));
    const Options options = parseOptions(app, fileProfile ? *fileProfile : builtinProfile());

    std::unique_ptr<Desktop> desktop = createDesktop();
    QString unsafeBeside;
    const QString positionFile = positionFilePath(&unsafeBeside);
    Form1 form(*desktop, options.metar, positionFile, options.commandLine, options.profile);
    // Said once: why the file beside the program is not used, and where the place goes instead.
    if (!unsafeBeside.isEmpty()) {
        std::fprintf(stderr, "pult: %s %s; the panel's place is kept in %s\n",
                     qUtf8Printable(QDir::toNativeSeparators(positionFileBesideProgram())),
                     qUtf8Printable(unsafeBeside),
                     qUtf8Printable(QDir::toNativeSeparators(positionFile)));
        if (form.label("Label2")->text().isEmpty())
            form.showMessage(QStringLiteral("pult-coor.txt %1; the place is saved in the "
                                            "config folder.")
                                 .arg(unsafeBeside));
    }
    QObject::connect(&form, &Form1::unloaded, &app, &QCoreApplication::quit);
    closeOnSignal(form);
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        keepOutOfTaskbar(form);
    form.show();
    const int code = app.exec();
    // Qt's Wayland plugin can hang for good in its teardown: its event thread waits on a read
    // that the main thread prepared and will never make, while the main thread waits for that
    // thread to end. On a busy machine that happens to one close in a few. The panel has saved
    // all it keeps when the window closed, so on Wayland it ends here, before that teardown.
    if (QGuiApplication::platformName() == QLatin1String("wayland")) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}
