// SPDX-License-Identifier: MIT
#pragma once

#include "Desktop.h"

/// A desktop that does nothing, for tests that never deliver.
class NullDesktop final : public Desktop {
public:
    PixelPoint cursorPos() override { return {}; }
    void setCursorPos(PixelPoint) override {}
    void leftDown() override {}
    void leftUp() override {}
    void typeText(std::string_view) override {}
    void pressEnter() override {}
    void waitProcessed() override {}
    bool keyboardFocusIn(std::uintptr_t) override { return false; }
};
