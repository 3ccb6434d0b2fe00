// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

/// Picks the window system before Qt opens one, so that a missing display ends the program
/// with a message instead of an abort: X11 where a display answers (delivery works there, under
/// Xwayland too), else Wayland, where the panel shows and previews. A platform the user named
/// in QT_QPA_PLATFORM is kept, and only checked when it is one of these two.
/// Returns what is missing, in a sentence for the user, or nothing when a display is there.
std::optional<std::string> chooseDisplay();

/// Closes the connection the X11 check opened; called once Qt has connected on its own.
void releaseDisplayProbe();
