// SPDX-License-Identifier: MIT
#include "DesktopFactory.h"
#include "Form1.h"
#include "MetarSettings.h"
#include "PositionFilePath.h"
#include "WindowHints.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QNetworkProxyFactory>

#include <cstdio>
#include <cstring>

namespace {

struct Options {
    MetarSettings metar;
    QString commandLine;
};

/// Parses the options; prints help, the version or an error and ends the program where asked.
Options parseOptions(const QCoreApplication& app) {
    Options o;
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("A panel of buttons that types standard controller phrases."));
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption metarUrl(
        QStringLiteral("metar-url"),
        QStringLiteral("Address of the METAR service; {icao} stands for the airport code "
                       "(default: %1).")
            .arg(o.metar.urlTemplate),
        QStringLiteral("TEMPLATE"), o.metar.urlTemplate);
    QCommandLineOption metarTimeout(
        QStringLiteral("metar-timeout"),
        QStringLiteral("Upper bound of one METAR transfer in seconds (default: %1).")
            .arg(o.metar.timeoutSeconds),
        QStringLiteral("SECONDS"), QString::number(o.metar.timeoutSeconds));
    parser.addOption(metarUrl);
    parser.addOption(metarTimeout);
    parser.addPositionalArgument(QStringLiteral("argument"),
                                 QStringLiteral("\"1\" starts the panel at its preset place."),
                                 QStringLiteral("[argument]"));
    parser.process(app);

    o.metar.urlTemplate = parser.value(metarUrl);
    bool ok = false;
    const int timeout = parser.value(metarTimeout).toInt(&ok);
    if (!ok || timeout <= 0) {
        std::fprintf(stderr, "pult: --metar-timeout needs a whole number of seconds above 0\n");
        std::exit(2);
    }
    o.metar.timeoutSeconds = timeout;
    o.commandLine = parser.positionalArguments().join(u' ');
    return o;
}

/// Help and version need no window system, so they are answered before one is opened.
bool asksForHelpOrVersion(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        for (const char* flag : {"-h", "--help", "-?", "--help-all", "-v", "--version"})
            if (std::strcmp(argv[i], flag) == 0)
                return true;
    return false;
}

void setNames() {
    QCoreApplication::setApplicationName(QStringLiteral("berlin-pult"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PULT_VERSION));
}

} // namespace

int main(int argc, char** argv) {
    if (asksForHelpOrVersion(argc, argv)) {
        QCoreApplication app(argc, argv);
        setNames();
        parseOptions(app); // prints and ends the program
        return 0;
    }

    QApplication app(argc, argv);
    setNames();
    QGuiApplication::setDesktopFileName(QStringLiteral(PULT_APP_ID));
    const Options options = parseOptions(app);

    // Behind a proxy the weather comes through it, as it does for the user's browser.
    QNetworkProxyFactory::setUseSystemConfiguration(true);

    std::unique_ptr<Desktop> desktop = createDesktop();
    Form1 form(*desktop, options.metar, positionFilePath(), options.commandLine);
    QObject::connect(&form, &Form1::unloaded, &app, &QCoreApplication::quit);
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        keepOutOfTaskbar(form);
    form.show();
    return app.exec();
}
