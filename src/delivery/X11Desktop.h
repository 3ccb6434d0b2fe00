// SPDX-License-Identifier: MIT
#pragma once

#include "Desktop.h"

#include <memory>

/// The desktop of an X11 display, worked through XTest on a connection of its own. The
/// connection is opened at once; should the display refuse it, or lack the XTest
/// or XKB extension, the desktop does nothing.
std::unique_ptr<Desktop> createX11Desktop(const char* displayName);
