// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

    /// Moves the pointer to a position in screen pixels, and returns once it is there.
    virtual void setCursorPos(PixelPoint p) = 0;

    /// Moves the pointer to `to` only if it still stands at `from`, and returns whether it did.
    /// A pointer found elsewhere was moved by the user, who is on the way to another press;
    /// where the window system can, the test and the move are one step that no move of the
    /// user's comes between.
    virtual bool movePointerFrom(PixelPoint from, PixelPoint to) {
        if (cursorPos() != from)
            return false;
        setCursorPos(to);
        return true;
    }

    /// Presses the left button at the pointer's position.
    virtual void leftDown() = 0;

    /// Releases the left button at the pointer's position.
    virtual void leftUp() = 0;

    /// Types a UTF-8 text, every character as itself, into the window holding the keyboard focus.
    /// Control characters are not typed.
    virtual void typeText(std::string_view utf8) = 0;

    /// Presses and releases Enter in the window holding the keyboard focus.
    virtual void pressEnter() = 0;

    /// Types a UTF-8 text and Enter, `times` times in a row, as one burst of keys with nothing
    /// between the lines.
    virtual void typeLines(std::string_view utf8, int times) {
        for (int i = 0; i < times; ++i) {
            typeText(utf8);
            pressEnter();
        }
    }

    /// Returns once the keys sent so far have been processed by the window system.
    virtual void waitProcessed() = 0;

    /// Whether the keyboard focus is in the given top-level window (its native id: an X11 window
    /// or an HWND) or one of its children. The focus reaches a clicked window asynchronously;
    /// the delivery asks this until the focus has left the panel before it types.
    virtual bool keyboardFocusIn(std::uintptr_t nativeWindow) = 0;

    /// Whether the keyboard focus is in the top-level window at that screen point (the window a
    /// click there went to) or one of its children. Focus that has left the panel may still be
    /// on its way, with no window or the window manager's own holding it for a moment. Where the
    /// window system cannot tell, true, and keyboardFocusIn() alone decides.
    virtual bool keyboardFocusAt(PixelPoint) { return true; }

    /// Lets go of the keys, locks and group that a panel which is gone (killed while it typed)
    /// left held on the display, so that they are not taken for keys the user holds.
    virtual void releaseWhatTheGoneHeld() {}

    /// Keeps the user's button presses from reaching any window (and the window manager) until
    /// releasePointer(), so that a press made while the panel types neither moves the keyboard
    /// focus nor lands anywhere; the desktop's own clicks still go where the pointer is.
    /// Returns whether the presses are held (false where the window system keeps a burst of
    /// synthetic input whole by itself).
    virtual bool holdPointer() { return false; }

    /// Ends holdPointer(). Returns where the left button was pressed meanwhile, in order. A
    /// press on another panel of the display has been handed on to it already.
    virtual std::vector<PixelPoint> releasePointer() { return {}; }

    /// Hands a press the hold kept back to the window at `p`, when that is another panel's;
    /// for presses releasePointer() returned at a place other than where they were made.
    virtual void passPress(PixelPoint) {}

    /// Why the delivery under way types nothing, in words for the message line; nothing while
    /// it can type. Asked after holdPointer() (another program may have the display's turn to
    /// type for too long) and after typeLines(): a text that cannot be typed whole, every
    /// character as itself, is not typed at all. holdPointer() starts afresh.
    virtual std::optional<std::string> deliveryProblem() const { return std::nullopt; }

    /// Called while the desktop waits for the window system, so that the caller's event loop
    /// keeps running through a long burst of keys.
    std::function<void()> whileWaiting;
};
