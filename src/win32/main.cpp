// SPDX-License-Identifier: MIT
#include "PanelOptions.h"
#include "PositionFilePolicy.h"
#include "WideText.h"
#include "Win32Clock.h"
#include "Win32Form.h"
#include "WindowsDesktop.h"

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <string>
#include <variant>
#include <vector>

namespace {

// Until the program fetches over WinHTTP: every airport's transfer fails, and the panel runs
// on the weather it has (none).
class NoMetarSource final : public MetarSource {
public:
    bool isBusy() const override { return false; }
    void setStations(std::vector<std::string> codes) override { m_stations = std::move(codes); }
    bool start(ReportHandler onReport, std::function<void()> onFinished) override {
        for (std::size_t i = 0; i < m_stations.size(); ++i)
            onReport(static_cast<Airport>(i),
                     {std::nullopt, FetchFailure{FetchFailure::Kind::NetworkError}});
        onFinished();
        return true;
    }

private:
    std::vector<std::string> m_stations{"EDDT", "EDDI", "EDDB"};
};

std::wstring programDir() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    return path.substr(0, path.find_last_of(L"\\/"));
}

/// %APPDATA%\berlin-pult: the profile is read there, and the position file falls back to it.
std::wstring configDir() {
    wchar_t appData[MAX_PATH];
    if (SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData) != S_OK)
        return {};
    return std::wstring(appData) + L"\\berlin-pult";
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // Before any window: the panel's places are pixels of each screen's own DPI.
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(utf8(argv[i]));
    LocalFree(argv);

    const std::wstring config = configDir();
    OptionContext context;
    context.version = PULT_VERSION;
    if (!config.empty())
        context.configProfilePath = utf8(config + L"\\profile.toml");
    auto read = readStartOptions(args, context);
    if (const int* code = std::get_if<int>(&read))
        return *code;
    StartPlan plan = std::move(std::get<StartPlan>(read));

    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);

    Win32Clock clock;
    NoMetarSource metar;
    std::unique_ptr<Desktop> desktop = createWindowsDesktop();
    const PositionFileChoice where = choosePositionFile(utf8(programDir()), utf8(config));
    Win32Form form(clock, metar, *desktop, std::move(plan.profile),
                   {where.path, where.besidePath, where.whyNotBeside}, plan.commandLine);
    form.onUnloaded = [] { PostQuitMessage(0); };
    form.show();
    return clock.run();
}
