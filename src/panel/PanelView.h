// SPDX-License-Identifier: MIT
#pragma once

#include "ControlTable.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// Where the window stands: its outer frame and its client area in screen pixels, and the
/// screens there are.
struct WindowPlace {
    PixelRect frame;
    PixelRect client;
    PixelRect screen;               ///< the screen the window is on
    std::vector<PixelRect> screens; ///< every screen
    /// The window's pixels to one pixel of the control table's places: its screen's DPI / 96
    /// where the window system scales the window to the screen, else 1.
    double scale = 1.0;
    /// False where the window system places the window itself and tells the program nothing
    /// of where (a Wayland compositor): the frame is then no place to come back to.
    bool known = true;
};

/// The panel window as the core sees it: controls by their names from the control table. One
/// implementation per front end; tests record the calls.
class PanelView {
public:
    virtual ~PanelView() = default;

    /// Sets the window's title (UTF-8) and shows it at once.
    virtual void setCaption(const std::string& text) = 0;
    /// The window's title as it is now.
    virtual std::string caption() const = 0;

    /// Shows or hides a control.
    virtual void setVisible(std::string_view control, bool visible) = 0;
    /// Sets a control's text: a button's or label's caption, a text box's content.
    virtual void setText(std::string_view control, const std::string& text) = 0;
    /// Draws a button's caption in the colour of stale weather, or in the normal one.
    virtual void setStale(std::string_view control, bool stale) = 0;
    /// Gives a control the keyboard focus within the window.
    virtual void setFocus(std::string_view control) = 0;
    /// True while the panel types for another window, until its keys have been read there and
    /// a moment after: a click on the window meanwhile must not take the keyboard from that
    /// window. A front end whose window system keeps such clicks away by other means (a
    /// pointer grab) leaves this alone.
    virtual void setDelivering(bool delivering) { (void)delivering; }
    /// Whether a check box is ticked.
    virtual bool isChecked(std::string_view control) const = 0;
    /// Plays a click on a control as the user's would (a button's press, a check box's toggle).
    virtual void click(std::string_view control) = 0;

    /// Sets the height of the client area in twips; the width never changes.
    virtual void setClientHeight(int twips) = 0;
    /// Moves the window so that its outer frame's top left corner is at (left, top), in pixels.
    virtual void moveFrameTo(int left, int top) = 0;
    /// Where the window and the screens are now.
    virtual WindowPlace place() const = 0;
    /// The window's native id (an X11 window, an HWND), to ask the desktop about the focus.
    virtual std::uintptr_t nativeWindow() const = 0;

    /// A weather tooltip in view is shown again with what the core says of it now.
    virtual void refreshToolTip() = 0;
    /// Redraws the whole window at once.
    virtual void repaint() = 0;
};
