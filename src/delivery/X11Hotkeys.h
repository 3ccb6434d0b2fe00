// SPDX-License-Identifier: MIT
#pragma once

#include "HotkeySource.h"

#include <memory>

/// Hotkeys on an X11 display: passive key grabs on the root window, on a connection of their
/// own, so that they reach the panel whichever window has the keyboard. The caller watches
/// `fd()` and calls `dispatch()` when it can be read.
class X11Hotkeys : public HotkeySource {
public:
    /// The connection's descriptor; -1 when the display could not be opened.
    virtual int fd() const = 0;
    /// Handles the key events that have come, calling `pressed` for each hotkey press.
    virtual void dispatch() = 0;
};

/// Hotkeys on the display of that name (the default one for nullptr or "").
std::unique_ptr<X11Hotkeys> createX11Hotkeys(const char* displayName);
