// SPDX-License-Identifier: MIT
#include "DesktopFactory.h"
#include "Form1.h"
#include "MetarSettings.h"
#include "PositionFilePath.h"
#include "WindowHints.h"

#include <QApplication>
#include <QCommandLineParser>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("berlin-pult"));
    QApplication::setApplicationVersion(QStringLiteral(PULT_VERSION));

    MetarSettings metar;
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("A panel of buttons that types standard controller phrases."));
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption metarUrl(
        QStringLiteral("metar-url"),
        QStringLiteral("Address of the METAR service; {icao} stands for the airport code "
                       "(default: %1).")
            .arg(metar.urlTemplate),
        QStringLiteral("TEMPLATE"), metar.urlTemplate);
    QCommandLineOption metarTimeout(
        QStringLiteral("metar-timeout"),
        QStringLiteral("Upper bound of one METAR transfer in seconds (default: %1).")
            .arg(metar.timeoutSeconds),
        QStringLiteral("SECONDS"), QString::number(metar.timeoutSeconds));
    parser.addOption(metarUrl);
    parser.addOption(metarTimeout);
    parser.addPositionalArgument(QStringLiteral("argument"),
                                 QStringLiteral("\"1\" starts the panel at its preset place."),
                                 QStringLiteral("[argument]"));
    parser.process(app);

    metar.urlTemplate = parser.value(metarUrl);
    bool ok = false;
    const int timeout = parser.value(metarTimeout).toInt(&ok);
    if (ok && timeout > 0)
        metar.timeoutSeconds = timeout;

    std::unique_ptr<Desktop> desktop = createDesktop();
    Form1 form(*desktop, metar, positionFilePath(), parser.positionalArguments().join(u' '));
    QObject::connect(&form, &Form1::unloaded, &app, &QCoreApplication::quit);
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        keepOutOfTaskbar(form);
    form.show();
    return app.exec();
}
