// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

/// Picks the window system before Qt opens one: X11 where DISPLAY names one (delivery works
/// there, under Xwayland too), with Wayland to fall back on where WAYLAND_DISPLAY names a
/// compositor as well, else Wayland, where the panel shows and previews. A platform the user
/// named in QT_QPA_PLATFORM is kept. Nothing is opened to check: Qt's own connection is the
/// check, and watchForNoDisplay() turns its failure into a message.
/// Returns what is missing, in a sentence for the user, where neither variable names anything.
std::optional<std::string> chooseDisplay();

/// Until displayOpened(), a failure of Qt to open any window system ends the program with
/// exit code 1 and a sentence on what is missing, instead of Qt's abort.
void watchForNoDisplay();
void displayOpened();
