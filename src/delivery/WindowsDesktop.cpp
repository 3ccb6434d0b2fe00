// SPDX-License-Identifier: MIT
// Typing on Windows. Each UTF-16 unit goes as a KEYEVENTF_UNICODE key, which the receiving
// window gets as that very character whatever the keyboard layout, Shift or Caps Lock; so no
// character can be missing and no letter changes case.
#include "WindowsDesktop.h"

#include "TextKeys.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Upper bound of the wait for the window with the focus to come back to its message loop.
constexpr UINT kProcessedTimeoutMs = 1000;
// Upper bound of the wait for the focused window to have read its keys and repainted: a window
// that never validates what it paints would otherwise hold the panel.
constexpr auto kPaintedTimeout = 2000ms;

// Upper bound of the wait for the pointer to be reported where it was put. A pointer held at
// the edge of a clipping rectangle never gets there; under wine on a busy machine the report
// can take a few hundred milliseconds.
constexpr auto kPointerMoveTimeout = 1000ms;

INPUT key(WORD vk, WORD scan, DWORD flags) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.wScan = scan;
    in.ki.dwFlags = flags;
    return in;
}

void sendAll(std::vector<INPUT>& inputs) {
    std::size_t done = 0;
    // SendInput may take fewer than asked when another thread's input interleaves.
    for (int tries = 0; done < inputs.size() && tries < 100; ++tries) {
        const UINT n = SendInput(UINT(inputs.size() - done), inputs.data() + done, sizeof(INPUT));
        if (n == 0)
            std::this_thread::sleep_for(1ms);
        done += n;
    }
}

bool modifierHeld() {
    for (int vk : {VK_SHIFT, VK_CONTROL, VK_MENU, VK_LWIN, VK_RWIN})
        if (GetAsyncKeyState(vk) & 0x8000)
            return true;
    return false;
}

class WindowsDesktop final : public Desktop {
public:
    PixelPoint cursorPos() override {
        POINT p{};
        GetCursorPos(&p);
        return {std::int32_t(p.x), std::int32_t(p.y)};
    }

    void setCursorPos(PixelPoint p) override {
        SetCursorPos(p.x, p.y);
        // Windows moves the pointer at once; wine, and remote sessions, may report the new
        // place a moment later, and a click sent before then would land at the old one.
        const auto deadline = std::chrono::steady_clock::now() + kPointerMoveTimeout;
        while (cursorPos() != p && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
    }

    void leftDown() override { mouse(MOUSEEVENTF_LEFTDOWN); }
    void leftUp() override { mouse(MOUSEEVENTF_LEFTUP); }

    void typeText(std::string_view utf8) override { sendLines(utf8, 1, false); }

    void pressEnter() override { sendLines({}, 1, true); }

    void typeLines(std::string_view utf8, int times) override { sendLines(utf8, times, true); }

    void waitProcessed() override {
        // Windows cannot tell when another thread has read its input. A message sent to it
        // returns once its thread is back in its message loop, before its queued keys are
        // read; a window is painted only once its thread has read all of its input. So a
        // pixel of the focused window is marked for repainting, and the wait ends once the
        // window has painted it.
        HWND fg = GetForegroundWindow();
        if (!fg)
            return;
        SendMessageTimeoutW(fg, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kProcessedTimeoutMs, nullptr);
        HWND target = fg;
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        if (GetGUIThreadInfo(GetWindowThreadProcessId(fg, nullptr), &info) && info.hwndFocus)
            target = info.hwndFocus;
        RECT pixel{0, 0, 1, 1};
        if (!InvalidateRect(target, &pixel, FALSE))
            return;
        const auto deadline = std::chrono::steady_clock::now() + kPaintedTimeout;
        while (GetUpdateRect(target, nullptr, FALSE) &&
               std::chrono::steady_clock::now() < deadline) {
            if (whileWaiting)
                whileWaiting();
            std::this_thread::sleep_for(1ms);
        }
    }

    bool keyboardFocusIn(std::uintptr_t nativeWindow) override {
        HWND own = reinterpret_cast<HWND>(nativeWindow);
        HWND fg = GetForegroundWindow();
        return fg && (fg == own || GetAncestor(fg, GA_ROOT) == own);
    }

    bool keyboardFocusAt(PixelPoint p) override {
        // A click that missed the client activates whatever lies there, the desktop itself
        // included; keys go to the foreground window. So only the top-level window under the
        // point, in the foreground and with one of its own windows holding the focus, is typed
        // into.
        HWND at = WindowFromPoint(POINT{p.x, p.y});
        HWND fg = GetForegroundWindow();
        if (!at || !fg || GetAncestor(at, GA_ROOT) != fg)
            return false;
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        return GetGUIThreadInfo(GetWindowThreadProcessId(fg, nullptr), &info) && info.hwndFocus &&
               (info.hwndFocus == fg || GetAncestor(info.hwndFocus, GA_ROOT) == fg);
    }

    bool holdPointer() override {
        m_problem.reset();
        return false;
    }

    std::optional<std::string> deliveryProblem() const override { return m_problem; }

  private:
    std::optional<std::string> m_problem;

    /// Sends the text `lines` times, each with Enter after it when `enter`, as one SendInput
    /// batch, which Windows keeps whole: no other input comes between its keys.
    void sendLines(std::string_view utf8, int lines, bool enter) {
        if (lines <= 0)
            return;
        const std::u16string units = utf16Units(utf8);
        std::vector<INPUT> inputs;
        inputs.reserve(std::size_t(lines) * (units.size() + 1) * 2);
        for (int i = 0; i < lines; ++i) {
            for (char16_t u : units) {
                inputs.push_back(key(0, WORD(u), KEYEVENTF_UNICODE));
                inputs.push_back(key(0, WORD(u), KEYEVENTF_UNICODE | KEYEVENTF_KEYUP));
            }
            if (enter) {
                inputs.push_back(key(VK_RETURN, 0, 0));
                inputs.push_back(key(VK_RETURN, 0, KEYEVENTF_KEYUP));
            }
        }
        if (inputs.empty())
            return;
        // The panel waited for the user's modifier keys before it clicked; one pressed since
        // would turn the characters and Enter into shortcuts.
        if (modifierHeld()) {
            m_problem = "Nothing was typed: Ctrl, Alt, Shift or the Windows key was pressed as "
                        "the phrase was about to be typed. Let go of it and press the button "
                        "again.";
            return;
        }
        sendAll(inputs);
    }

    static void mouse(DWORD flags) {
        INPUT in{};
        in.type = INPUT_MOUSE;
        in.mi.dwFlags = flags;
        SendInput(1, &in, sizeof(INPUT));
    }
};

} // namespace

std::unique_ptr<Desktop> createWindowsDesktop() { return std::make_unique<WindowsDesktop>(); }
