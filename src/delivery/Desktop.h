// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string_view>

/// A screen position in pixels.
struct PixelPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const PixelPoint&) const = default;
};

/// The few window-system operations the panel needs to work another program's window
/// the way a user would. One implementation per window system; tests record the calls.
class Desktop {
public:
    virtual ~Desktop() = default;

    /// Whether this desktop can deliver at all (false for the stand-in without a window system).
    virtual bool canDeliver() const { return true; }

    /// The pointer's position in screen pixels.
    virtual PixelPoint cursorPos() = 0;

    /// Moves the pointer to a position in screen pixels.
    virtual void setCursorPos(PixelPoint p) = 0;

    /// Presses the left button at the pointer's position.
    virtual void leftDown() = 0;

    /// Releases the left button at the pointer's position.
    virtual void leftUp() = 0;

    /// Types a UTF-8 text, every character as itself, into the window holding the keyboard focus.
    /// Control characters are not typed.
    virtual void typeText(std::string_view utf8) = 0;

    /// Presses and releases Enter in the window holding the keyboard focus.
    virtual void pressEnter() = 0;

    /// Returns once the keys sent so far have been processed by the window system.
    virtual void waitProcessed() = 0;

    /// Whether the keyboard focus is in the given top-level window (its native id: an X11 window
    /// or an HWND) or one of its children. The focus reaches a clicked window asynchronously;
    /// the delivery asks this until the focus has left the panel before it types.
    virtual bool keyboardFocusIn(std::uintptr_t nativeWindow) = 0;
};
