// SPDX-License-Identifier: MIT
#pragma once

#include "Desktop.h"

#include <memory>

/// The desktop of an X11 display, worked through XTest on a connection of its own. Returns
/// nullptr when the display cannot be opened or lacks the XTest or XKB extension.
std::unique_ptr<Desktop> createX11Desktop(const char* displayName);
