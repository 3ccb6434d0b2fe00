// SPDX-License-Identifier: MIT
#pragma once

class QWidget;

/// Closes the window, as the user would, when the program is asked to end by SIGTERM, SIGINT or
/// SIGHUP, so that everything that ends with the window (the saved position, the keyboard map
/// put back) happens then too. Does nothing where there are no such signals.
void closeOnSignal(QWidget& window);
