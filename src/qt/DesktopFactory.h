// SPDX-License-Identifier: MIT
#pragma once

#include "Desktop.h"
#include "HotkeySource.h"

#include <memory>

/// The desktop of the window system the program runs on: X11 when Qt runs on xcb, user32 on
/// Windows, and otherwise a stand-in that delivers nothing and says so once on standard error.
std::unique_ptr<Desktop> createDesktop();

/// The hotkeys of the same window system, their key events read in Qt's event loop: X11 grabs
/// when Qt runs on xcb, and otherwise a source that says hotkeys cannot work there.
std::unique_ptr<HotkeySource> createHotkeys();
