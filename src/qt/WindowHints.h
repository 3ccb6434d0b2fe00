// SPDX-License-Identifier: MIT
#pragma once

class QWidget;

/// Asks the window manager to keep the panel out of the task bar and the pager. Call after the
/// native window exists and before it is first shown.
void keepOutOfTaskbar(QWidget& window);
