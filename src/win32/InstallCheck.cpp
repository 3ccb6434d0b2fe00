// SPDX-License-Identifier: MIT
#include "InstallCheck.h"

#include <windows.h>

namespace {

std::wstring normalised(const std::wstring& path) {
    if (path.empty())
        return {};
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetFullPathNameW(path.c_str(), DWORD(full.size()), full.data(), nullptr);
        if (n == 0)
            return {};
        if (n < full.size()) {
            full.resize(n);
            break;
        }
        full.resize(n);
    }
    // Only for a folder that exists; a registered folder that is gone names nothing anyway.
    std::wstring longName(full.size() + MAX_PATH, L'\0');
    const DWORD n = ::GetLongPathNameW(full.c_str(), longName.data(), DWORD(longName.size()));
    if (n > 0 && n < longName.size()) {
        longName.resize(n);
        full = longName;
    }
    for (wchar_t& c : full)
        if (c == L'/')
            c = L'\\';
    // "C:\" keeps its separator: without it, it would be the drive's current folder.
    while (full.size() > 3 && full.back() == L'\\')
        full.pop_back();
    return full;
}

} // namespace

std::wstring registeredInstallFolder() {
    DWORD bytes = 0;
    if (::RegGetValueW(HKEY_CURRENT_USER, kUninstallKey, kInstallLocationValue, RRF_RT_REG_SZ,
                       nullptr, nullptr, &bytes) != ERROR_SUCCESS ||
        bytes < sizeof(wchar_t))
        return {};
    std::wstring value(bytes / sizeof(wchar_t), L'\0');
    if (::RegGetValueW(HKEY_CURRENT_USER, kUninstallKey, kInstallLocationValue, RRF_RT_REG_SZ,
                       nullptr, value.data(), &bytes) != ERROR_SUCCESS)
        return {};
    value.resize(bytes / sizeof(wchar_t));
    while (!value.empty() && value.back() == L'\0')
        value.pop_back();
    // The installer may write the folder in quotes, as it does for the uninstaller's command.
    if (value.size() >= 2 && value.front() == L'"' && value.back() == L'"')
        value = value.substr(1, value.size() - 2);
    return value;
}

bool sameFolder(const std::wstring& a, const std::wstring& b) {
    const std::wstring na = normalised(a), nb = normalised(b);
    return !na.empty() && !nb.empty() &&
           ::CompareStringOrdinal(na.c_str(), int(na.size()), nb.c_str(), int(nb.size()), TRUE) ==
               CSTR_EQUAL;
}

bool isInstalledIn(const std::wstring& programDir) {
    const std::wstring registered = registeredInstallFolder();
    return !registered.empty() && sameFolder(registered, programDir);
}
