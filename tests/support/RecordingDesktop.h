// SPDX-License-Identifier: MIT
#pragma once

#include "Desktop.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

/// A desktop that writes down every operation, one line each, for tests of the delivery
/// sequence. `onOp` runs after each one is recorded, so a test can act in the middle.
class RecordingDesktop final : public Desktop {
public:
    std::vector<std::string> ops;
    PixelPoint cursor{300, 40};
    /// How many more focus queries find the focus still in the panel.
    int focusStaysFor = 0;
    /// How many more focus queries that find it outside the panel find it short of the clicked
    /// window (with no window or the window manager's); recorded only then.
    int focusElsewhereFor = 0;
    /// The presses the next releasePointer() hands back, as if made while the pointer was held.
    std::vector<PixelPoint> held;
    std::function<void(const std::string&)> onOp;
    /// What deliveryProblem() says once the pointer is held, and once the lines are typed.
    std::optional<std::string> problemWhenHeld, problemWhenTyped;

    PixelPoint cursorPos() override {
        const PixelPoint read = cursor; // what onOp does comes after the read
        record("cursorPos");
        return read;
    }
    void setCursorPos(PixelPoint p) override {
        cursor = p;
        record("setCursorPos " + std::to_string(p.x) + "," + std::to_string(p.y));
    }
    bool movePointerFrom(PixelPoint from, PixelPoint to) override {
        if (cursor != from) {
            record("pointerMoved");
            return false;
        }
        setCursorPos(to);
        return true;
    }
    void leftDown() override { record("leftDown"); }
    void leftUp() override { record("leftUp"); }
    void typeText(std::string_view utf8) override { record("type " + std::string(utf8)); }
    void pressEnter() override { record("enter"); }
    void typeLines(std::string_view utf8, int times) override {
        if (problemWhenTyped) {
            m_problem = problemWhenTyped;
            record("refused " + std::string(utf8) + " x" + std::to_string(times));
            return;
        }
        record("lines " + std::string(utf8) + " x" + std::to_string(times));
    }
    void waitProcessed() override { record("waitProcessed"); }
    bool keyboardFocusIn(std::uintptr_t) override {
        const bool in = focusStaysFor > 0;
        if (in)
            --focusStaysFor;
        record(in ? "focusIn" : "focusOut");
        return in;
    }
    bool keyboardFocusAt(PixelPoint) override {
        if (focusElsewhereFor <= 0)
            return true;
        --focusElsewhereFor;
        record("focusElsewhere");
        return false;
    }
    bool holdPointer() override {
        m_problem = problemWhenHeld;
        record("hold");
        return true;
    }
    /// What releaseWhatTheGoneHeld() lets go of, in the test's terms.
    std::function<void()> onReleaseGone;
    void releaseWhatTheGoneHeld() override {
        if (onReleaseGone)
            onReleaseGone();
    }
    std::optional<std::string> deliveryProblem() const override { return m_problem; }
    void passPress(PixelPoint p) override {
        record("pass " + std::to_string(p.x) + "," + std::to_string(p.y));
    }
    std::vector<PixelPoint> releasePointer() override {
        record("release");
        return std::exchange(held, {});
    }

private:
    std::optional<std::string> m_problem;
    void record(std::string op) {
        ops.push_back(std::move(op));
        if (onOp)
            onOp(ops.back());
    }
};
