// SPDX-License-Identifier: MIT
#include "Alongside.h"
#include "BuiltinProfile.h"
#include "CloseOnSignal.h"
#include "CurlMetarSource.h"
#include "DesktopFactory.h"
#include "DisplayChoice.h"
#include "FontWarmUp.h"
#include "Form1.h"
#include "PanelOptions.h"
#include "PositionFilePolicy.h"
#include "QtClock.h"
#include "WindowHints.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>

#include <cstdio>
#include <cstdlib>
#include <variant>

namespace {

// Qt's own options that take a value; they and their values are Qt's, not the panel's.
constexpr std::string_view kQtOptionsWithValue[] = {
    "-platform", "-platformpluginpath", "-platformtheme", "-plugin",  "-qwindowgeometry",
    "-qwindowtitle", "-qwindowicon", "-display", "-geometry", "-title", "-style", "-stylesheet",
    "-session", "-name",
};

const char* const kQtHelp =
    "Qt's own options (see the Qt documentation): -platform NAME, -display NAME, -style NAME,\n"
    "-qwindowgeometry GEOMETRY, -reverse and others.\n";

std::string utf8(const QString& s) { return s.toStdString(); }

/// The configuration folder: the position file falls back to it, and profile.toml is read there.
QString configDir() { return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation); }

void setNames() {
    QCoreApplication::setApplicationName(QStringLiteral("berlin-pult"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PULT_VERSION));
}

} // namespace

int main(int argc, char** argv) {
    setNames();
    // Options, the profile and the weather settings are read and checked before any display is
    // asked for: what is wrong with them is said whether or not a window could open.
    OptionContext context;
    context.version = PULT_VERSION;
    if (const QString dir = configDir(); !dir.isEmpty())
        context.configProfilePath = utf8(QDir::toNativeSeparators(QDir(dir).filePath(
            QStringLiteral("profile.toml"))));
    context.toolkitOptionsWithValue.assign(std::begin(kQtOptionsWithValue),
                                           std::end(kQtOptionsWithValue));
    context.toolkitHelp = kQtHelp;
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    auto read = readStartOptions(args, context);
    if (const int* code = std::get_if<int>(&read))
        return *code;
    StartPlan plan = std::move(std::get<StartPlan>(read));

    // Qt aborts without a display; the user is told what is missing instead.
    if (const auto missing = chooseDisplay()) {
        std::fprintf(stderr, "pult: %s\n", missing->c_str());
        return 1;
    }
    // Read while Qt starts: the font configuration.
    Alongside fonts(readFontConfiguration);
    watchForNoDisplay();
    QApplication app(argc, argv);
    displayOpened();
    fonts.wait();
    setNames();
    QGuiApplication::setDesktopFileName(QStringLiteral(PULT_APP_ID));

    QtClock clock;
    CurlMetarSource metar(plan.metar, [&clock](std::function<void()> fn) { clock.post(std::move(fn)); });
    std::unique_ptr<Desktop> desktop = createDesktop();
    std::unique_ptr<HotkeySource> hotkeys = createHotkeys();
    const PositionFileChoice where =
        choosePositionFile(utf8(QCoreApplication::applicationDirPath()), utf8(configDir()));
    Form1 form(clock, metar, *desktop, std::move(plan.profile),
               {where.path, where.besidePath, where.whyNotBeside}, plan.commandLine, hotkeys.get());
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
