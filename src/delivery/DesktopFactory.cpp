// SPDX-License-Identifier: MIT
#include "DesktopFactory.h"

#include <cstdio>

namespace {

/// Delivers nothing: for window systems the panel cannot work.
class NoDesktop final : public Desktop {
public:
    NoDesktop() {
        std::fputs("pult: delivery needs X11 or Windows; phrases can only be previewed here\n",
                   stderr);
    }
    // Overrides the default of true, so that a caller can tell the empty methods below from a real
    // delivery.
    bool canDeliver() const override { return false; }
    PixelPoint cursorPos() override { return m_cursor; }
    // Moves no real pointer: the point is only stored, so that cursorPos() gives back the last one
    // set, or 0, 0 before that.
    void setCursorPos(PixelPoint p) override { m_cursor = p; }
    void leftDown() override {}
    void leftUp() override {}
    void typeText(std::string_view) override {}
    void pressEnter() override {}
    void waitProcessed() override {}

private:
    PixelPoint m_cursor;
};

} // namespace

std::unique_ptr<Desktop> createDesktop() { return std::make_unique<NoDesktop>(); }
