// SPDX-License-Identifier: MIT
#include "WindowHints.h"

// Elsewhere a Qt::Tool window is already kept out of the task bar.
void keepOutOfTaskbar(QWidget&) {}
