// SPDX-License-Identifier: MIT
// The Windows backend against a real Win32 EDIT control: the whole phrase catalogue is typed
// through it and read back unit for unit; the pointer and the left button are checked on a
// BUTTON control. Built with MinGW and run under wine by tests/win32/wine.sh.
//
// The check works the desktop from the windows' own thread, as the panel does. Under wine that
// matters: each pointer move goes out to the X server and comes back as a crossing event to the
// thread that owns the window under the pointer. The thread that moved the pointer knows its
// own moves and drops the events of earlier ones; another thread would take a late one for a
// new place, and the pointer would seem to jump back.
#include "PhraseCatalogue.h"
#include "WindowsDesktop.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

using namespace std::chrono_literals;

HWND g_main = nullptr, g_edit = nullptr, g_button = nullptr, g_other = nullptr;
int g_clicks = 0;
int g_failures = 0;

void fail(const char* what) {
    std::printf("FAIL: %s\n", what);
    ++g_failures;
}

LRESULT CALLBACK wndProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_COMMAND && HIWORD(w) == BN_CLICKED && HWND(l) == g_button)
        ++g_clicks;
    if (msg == WM_DESTROY)
        PostQuitMessage(0);
    return DefWindowProcW(h, msg, w, l);
}

/// Handles the messages that are waiting for the windows.
void pumpMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

/// Handles the windows' messages until `done`, at most `bound`.
template <class F> bool waitFor(F done, std::chrono::milliseconds bound = 10s) {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        pumpMessages();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

/// Handles the windows' messages until `done`, for as long as `progress` keeps changing: a long
/// burst of keys takes many times longer on a busy machine, so only a stall of `stall` ends it.
template <class F, class P> bool waitWhileProgressing(F done, P progress, std::chrono::milliseconds stall) {
    auto last = progress();
    auto lastChange = std::chrono::steady_clock::now();
    while (!done()) {
        if (const auto now = progress(); now != last) {
            last = now;
            lastChange = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - lastChange > stall) {
            return false;
        }
        pumpMessages();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

POINT centreOf(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

std::wstring widen(const std::string& utf8) {
    // Independent of the backend's own conversion.
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), int(utf8.size()),
                                      nullptr, 0);
    std::wstring w(std::size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), int(utf8.size()), w.data(), n);
    return w;
}

std::wstring editText() {
    const int n = int(SendMessageW(g_edit, WM_GETTEXTLENGTH, 0, 0));
    std::wstring w(std::size_t(n) + 1, L'\0');
    SendMessageW(g_edit, WM_GETTEXT, WPARAM(n + 1), LPARAM(w.data()));
    w.resize(std::size_t(n));
    return w;
}

void check() {
    std::unique_ptr<Desktop> desktop = createWindowsDesktop();

    // One left click on the button is one click.
    const POINT b = centreOf(g_button);
    desktop->setCursorPos({b.x, b.y});
    desktop->leftDown();
    desktop->leftUp();
    if (!waitFor([] { return g_clicks == 1; })) {
        std::printf("the button took %d clicks\n", g_clicks);
        fail("the button did not take exactly one click");
    }

    // A click into the edit control gives it the focus; the window is in the foreground.
    const POINT e = centreOf(g_edit);
    desktop->setCursorPos({e.x, e.y});
    desktop->leftDown();
    desktop->leftUp();
    if (!waitFor([] {
            GUITHREADINFO gti{};
            gti.cbSize = sizeof gti;
            return GetGUIThreadInfo(GetWindowThreadProcessId(g_main, nullptr), &gti) &&
                   gti.hwndFocus == g_edit;
        }))
        fail("the click did not put the focus into the edit control");
    if (!waitFor([&] { return desktop->keyboardFocusIn(std::uintptr_t(g_main)); }))
        fail("the window holding the focus is not seen as holding it");
    if (desktop->keyboardFocusIn(std::uintptr_t(GetDesktopWindow())))
        fail("another window is taken for the focused one");

    // Keys go to the foreground window: a point is typed into only when the top-level window
    // there is that window and holds the focus. A click that missed would leave the keys to
    // whatever it activated, the desktop included.
    const POINT o = centreOf(g_other);
    if (!desktop->keyboardFocusAt({e.x, e.y}))
        fail("the focused edit control is not seen as holding the focus under its point");
    if (desktop->keyboardFocusAt({b.x, b.y}) != true)
        fail("a control of the focused window is not seen as within it");
    if (desktop->keyboardFocusAt({o.x, o.y}))
        fail("a window in the background is taken for the one holding the focus");
    SetFocus(nullptr);
    if (desktop->keyboardFocusAt({e.x, e.y}))
        fail("a foreground window without the focus is taken for holding it");
    SetFocus(g_edit);

    // A modifier key held when the keys are about to go out types nothing, and says so; let go,
    // the same text is typed.
    INPUT ctrl[2]{};
    ctrl[0].type = ctrl[1].type = INPUT_KEYBOARD;
    ctrl[0].ki.wVk = ctrl[1].ki.wVk = VK_CONTROL;
    ctrl[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(1, &ctrl[0], sizeof(INPUT));
    waitFor([] { return (GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0; });
    desktop->holdPointer();
    desktop->typeLines("held", 1);
    if (!desktop->deliveryProblem())
        fail("typing with Ctrl held is not refused");
    SendInput(1, &ctrl[1], sizeof(INPUT));
    waitFor([] { return (GetAsyncKeyState(VK_CONTROL) & 0x8000) == 0; });
    desktop->holdPointer();
    if (desktop->deliveryProblem())
        fail("a refusal outlives the delivery it was said for");

    // The pointer goes where it is told, and says where it is.
    for (PixelPoint p : {PixelPoint{123, 45}, PixelPoint{20, 300}, PixelPoint{400, 200}}) {
        desktop->setCursorPos(p);
        const PixelPoint got = desktop->cursorPos();
        if (got != p) {
            std::printf("pointer put at %d,%d is at %d,%d\n", int(p.x), int(p.y), int(got.x), int(got.y));
            fail("the pointer is not where it was put");
        }
        POINT q{};
        GetCursorPos(&q);
        if (q.x != p.x || q.y != p.y)
            fail("GetCursorPos disagrees with the backend");
    }

    // The whole catalogue, each phrase and Enter as often as its button sends it, in one
    // burst per button, with the weather filled in.
    const Weather weather{{{"260", "12", "1013"}, {"270", "08", "1012"}, {"240", "15", "1011"}}};
    std::wstring expected;
    for (const PhraseButton& p : phraseButtons()) {
        const std::string phrase = composePhrase(p, weather);
        desktop->typeLines(phrase, p.repeat);
        desktop->waitProcessed();
        for (int i = 0; i < p.repeat; ++i)
            expected += widen(phrase) + L"\r\n";
    }
    // Control characters from outside are not typed.
    desktop->typeText("QNH 10\n12\t!");
    desktop->pressEnter();
    desktop->waitProcessed();
    expected += L"QNH 1012!\r\n";

    waitWhileProgressing([&] { return editText().size() >= expected.size(); },
                         [] { return SendMessageW(g_edit, WM_GETTEXTLENGTH, 0, 0); }, 30s);
    const std::wstring got = editText();
    std::size_t i = 0;
    while (i < got.size() && i < expected.size() && got[i] == expected[i])
        ++i;
    if (got.size() != expected.size() || i != got.size()) {
        std::printf("FAIL: typed text differs at unit %zu of %zu (got %zu units): got U+%04X, "
                    "expected U+%04X\n",
                    i, expected.size(), got.size(), i < got.size() ? unsigned(got[i]) : 0u,
                    i < expected.size() ? unsigned(expected[i]) : 0u);
        ++g_failures;
    } else {
        std::printf("typed %zu UTF-16 units exactly\n", expected.size());
    }
}

} // namespace

int main() {
    const HINSTANCE inst = GetModuleHandleW(nullptr);
    WNDCLASSW wc{};
    wc.lpfnWndProc = wndProc;
    wc.hInstance = inst;
    wc.lpszClassName = L"pult_windows_check";
    wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
    RegisterClassW(&wc);
    g_main = CreateWindowExW(0, wc.lpszClassName, L"check", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                             900, 600, nullptr, nullptr, inst, nullptr);
    g_button = CreateWindowExW(0, L"BUTTON", L"press", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10,
                               10, 120, 40, g_main, nullptr, inst, nullptr);
    g_edit = CreateWindowExW(0, L"EDIT", L"",
                             WS_CHILD | WS_VISIBLE | WS_BORDER | ES_MULTILINE | ES_AUTOVSCROLL |
                                 ES_WANTRETURN | WS_VSCROLL,
                             10, 60, 860, 480, g_main, nullptr, inst, nullptr);
    SendMessageW(g_edit, EM_SETLIMITTEXT, 0, 0);
    g_other = CreateWindowExW(0, wc.lpszClassName, L"other", WS_POPUP | WS_VISIBLE | WS_BORDER, 600,
                              610, 200, 150, nullptr, nullptr, inst, nullptr);
    ShowWindow(g_main, SW_SHOW);
    SetForegroundWindow(g_main);

    check();
    DestroyWindow(g_main);
    pumpMessages();
    std::printf(g_failures ? "windows check: FAILED\n" : "windows check: ok\n");
    std::fflush(stdout);
    return g_failures ? 1 : 0;
}
