// SPDX-License-Identifier: MIT
#include "Console.h"
#include "Folders.h"
#include "InstallCheck.h"
#include "PanelOptions.h"
#include "PositionFilePolicy.h"

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <variant>
#include <vector>

namespace {

std::string utf8(const std::wstring& w) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(n > 0 ? n : 0, '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

std::string utf8(const wchar_t* w) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
    std::string s(n > 0 ? n - 1 : 0, '\0');
    if (n > 1)
        WideCharToMultiByte(CP_UTF8, 0, w, -1, s.data(), n, nullptr, nullptr);
    return s;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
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
    [[maybe_unused]] StartPlan plan = std::move(std::get<StartPlan>(read));
    const std::wstring program = programFolder();
    [[maybe_unused]] const PositionFileChoice where =
        choosePositionFile(utf8(program), utf8(config), isInstalledIn(program));
    return 0;
}
