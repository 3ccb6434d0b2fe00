// SPDX-License-Identifier: MIT
#pragma once

#include "Desktop.h"

#include <memory>

/// The desktop of Windows, worked through user32: SendInput for the button and the keys,
/// GetCursorPos and SetCursorPos for the pointer.
std::unique_ptr<Desktop> createWindowsDesktop();
