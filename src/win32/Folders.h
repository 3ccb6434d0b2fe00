// SPDX-License-Identifier: MIT
#pragma once

// The two folders the program reads and keeps its files in.

#include <string>

/// The folder pult.exe is in, without a trailing separator but a drive root's ("C:\\"); empty
/// when Windows does not say.
std::wstring programFolder();

/// The user's configuration folder, %APPDATA%\berlin-pult (it may not exist yet); empty when
/// the user has no roaming application-data folder.
std::wstring configFolder();
