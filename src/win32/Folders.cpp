// SPDX-License-Identifier: MIT
#include "Folders.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

std::wstring programFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (n == 0)
            return {};
        // A name that does not fit is cut off and ends the buffer; a longer one is tried.
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        if (path.size() >= 32768)
            return {};
        path.resize(path.size() * 2);
    }
    const std::size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos)
        return {};
    // A drive's root keeps its separator: "C:" alone is the drive's current folder.
    return path.substr(0, slash == 2 && path[1] == L':' ? 3 : slash);
}

std::wstring configFolder() {
    PWSTR appData = nullptr;
    std::wstring folder;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DONT_VERIFY, nullptr,
                                         &appData)) &&
        appData && *appData)
        folder = std::wstring(appData) + L"\\berlin-pult";
    ::CoTaskMemFree(appData);
    return folder;
}
