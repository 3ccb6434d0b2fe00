// SPDX-License-Identifier: MIT
#include "PanelOptions.h"

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <variant>
#include <vector>

namespace {

std::string utf8(const wchar_t* w) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
    std::string s(n > 0 ? n - 1 : 0, '\0');
    if (n > 1)
        WideCharToMultiByte(CP_UTF8, 0, w, -1, s.data(), n, nullptr, nullptr);
    return s;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(utf8(argv[i]));
    LocalFree(argv);
    OptionContext context;
    context.version = PULT_VERSION;
    auto read = readStartOptions(args, context);
    if (const int* code = std::get_if<int>(&read))
        return *code;
    return 0;
}
