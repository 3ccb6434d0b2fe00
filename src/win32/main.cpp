// SPDX-License-Identifier: MIT
#include "Console.h"
#include "Dpi.h"
#include "Folders.h"
#include "InstallCheck.h"
#include "PanelOptions.h"
#include "PositionFilePolicy.h"
#include "WideText.h"
#include "Win32Clock.h"
#include "Win32Form.h"
#include "WinHttpMetarSource.h"
#include "WindowsDesktop.h"

#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <string>
#include <variant>
#include <vector>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // Before any window: the panel's places are pixels of each screen's own DPI. (The manifest
    // says so too; where it has, this call changes nothing.)
    becomeDpiAware();
    const Console console;
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(utf8(argv[i]));
    LocalFree(argv);
    OptionContext context;
    context.version = PULT_VERSION;
    const std::wstring config = configFolder();
    if (!config.empty())
        context.configProfilePath = utf8(config + L"\\profile.toml");
    // An error that ends the program before its window opens is shown in a box where no console
    // or file would show it.
    std::string startError;
    context.out = [&console](std::string_view text) { return console.writeOut(text); };
    context.err = [&](std::string_view text) {
        startError += text;
        return console.writeErr(text);
    };
    auto read = readStartOptions(args, context);
    if (const int* code = std::get_if<int>(&read)) {
        if (*code != 0 && !startError.empty() && !console.errorsAreSeen())
            showStartError(startError);
        return *code;
    }
    StartPlan plan = std::move(std::get<StartPlan>(read));
    const std::wstring program = programFolder();
    const PositionFileChoice where =
        choosePositionFile(utf8(program), utf8(config), isInstalledIn(program));

    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                        ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    Win32Clock clock;
    WinHttpMetarSource metar(plan.metar,
                             [&clock](std::function<void()> fn) { clock.post(std::move(fn)); });
    std::unique_ptr<Desktop> desktop = createWindowsDesktop();
    Win32Form form(clock, metar, *desktop, std::move(plan.profile),
                   {where.path, where.besidePath, where.whyNotBeside}, plan.commandLine);
    form.onUnloaded = [] { PostQuitMessage(0); };
    form.show();
    return clock.run();
}
