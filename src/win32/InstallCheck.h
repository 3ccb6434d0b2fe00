// SPDX-License-Identifier: MIT
#pragma once

// Whether this program is the one its installer put in place. The installer writes its folder
// as InstallLocation under the current user's uninstall entry; a copy anywhere else (the
// portable program, or one copied out of the install folder) is not the installed one.

#include <string>

/// Where the installer registered its entry, under HKEY_CURRENT_USER.
inline constexpr wchar_t kUninstallKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\berlin-pult";
inline constexpr wchar_t kInstallLocationValue[] = L"InstallLocation";

/// The folder the installer registered, or empty when there is none.
std::wstring registeredInstallFolder();

/// Whether two paths name the same folder: made full, with either separator, without trailing
/// separators, short (8.3) names made long, compared without regard to case as Windows does.
bool sameFolder(const std::wstring& a, const std::wstring& b);

/// Whether the program in `programDir` is the installed one.
bool isInstalledIn(const std::wstring& programDir);
