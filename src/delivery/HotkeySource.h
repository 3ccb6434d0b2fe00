// SPDX-License-Identifier: MIT
#pragma once

#include "Hotkey.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

/// The window system's side of the panel's hotkeys: it registers key combinations that reach
/// the panel whichever window has the keyboard, and tells whether the user still holds them.
/// One implementation per window system; tests use a recording one.
class HotkeySource {
public:
    virtual ~HotkeySource() = default;

    /// Why hotkeys cannot work on this desktop, in words for the message line; nothing where
    /// they can.
    virtual std::optional<std::string> unavailable() const { return std::nullopt; }

    /// Registers `hotkeys` in place of those registered before. From then on `pressed` is
    /// called with a hotkey's index once per press (a key held down and repeating is one
    /// press). Returns the indices of those the window system refused, because another
    /// program holds them already or the keyboard has no key for them (`hasKeysFor`).
    virtual std::vector<std::size_t> registerHotkeys(const std::vector<Hotkey>& hotkeys) = 0;

    /// Whether this keyboard has the keys `hotkey` needs, its modifiers included: a hotkey
    /// refused for want of one is held by no other program.
    virtual bool hasKeysFor(const Hotkey&) { return true; }

    /// Who holds the hotkeys that were refused, in words for the message line, where the
    /// window system knows more than that some program does.
    virtual std::string heldBy() const { return "another program"; }

    /// Gives every hotkey back to the window system.
    virtual void releaseHotkeys() = 0;

    /// Whether the user still holds the key of `hotkey`, or any modifier key at all; for a
    /// hotkey without a key (`Hotkey{}`), whether any modifier key is held.
    virtual bool held(const Hotkey& hotkey) = 0;

    /// Set by the panel: called with the index of the hotkey the user pressed.
    std::function<void(std::size_t)> pressed;
};
