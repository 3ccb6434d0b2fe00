// SPDX-License-Identifier: MIT
#pragma once

// The screen scale calls of Windows 10, looked up when the program runs: pult.exe names none
// of them in its imports, so that it starts on Windows 7, 8 and 8.1 as well, where the scale is
// the whole system's (the manifest asks for it per monitor on 8.1).

#include <windows.h>

/// Makes the process aware of each monitor's own scale where Windows can (10, version 1703 on);
/// elsewhere the manifest has said what the system takes.
void becomeDpiAware();

/// The scale the system draws at, in dots per inch (96 is 100 %).
UINT systemDpi();

/// The scale of the monitor the window is on; the system's where Windows does not tell.
UINT windowDpi(HWND window);

/// The frame around a client area of `rect` at `dpi`; at the system's scale where Windows has
/// no call for another.
void adjustWindowRectForDpi(RECT& rect, DWORD style, DWORD exStyle, UINT dpi);
