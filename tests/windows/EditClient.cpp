// SPDX-License-Identifier: MIT
// A stand-in for the controller client under wine: a top-level window holding one single-line
// EDIT control, its input line. Each Enter appends the line (UTF-8) and "\n" to the log file and
// clears the line, so a test reads back exactly what was typed, line by line.
//   edit_client.exe LOG X Y [WIDTH [TITLE [KEYS]]]
// The input line's top left corner is put at the screen point X, Y; the window is WIDTH pixels
// wide (400 unless given) and titled TITLE ("client" unless given). The log is created once the
// window is in place and shown: a test waits for the file, then calibrates onto the line.
// With KEYS, every key and character message the client is given is written to that file too,
// one a line ("keydown 54", "char 0074", "syschar 0074", "keymenu"): what a line cannot show,
// a key that reached the client and typed nothing, a shortcut, the window's menu opened by Alt.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

constexpr int kLineHeight = 24;

HWND g_edit = nullptr;
WNDPROC g_editProc = nullptr;
std::wstring g_log;
std::wstring g_keys;

std::string utf8(const std::wstring& w) {
    if (w.empty())
        return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(std::size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

/// Appends `bytes` to the log and closes it again, so that a reader on the host sees each line
/// as soon as it is written.
bool appendTo(const std::wstring& file, const std::string& bytes) {
    const HANDLE f = CreateFileW(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const BOOL ok = bytes.empty() || WriteFile(f, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(f);
    return ok && written == bytes.size();
}

bool appendToLog(const std::string& bytes) {
    return appendTo(g_log, bytes);
}

/// Writes a key or character message to the key journal, when there is one.
void journal(UINT msg, WPARAM w) {
    if (g_keys.empty())
        return;
    const char* what = msg == WM_KEYDOWN      ? "keydown"
                       : msg == WM_SYSKEYDOWN ? "syskeydown"
                       : msg == WM_CHAR       ? "char"
                       : msg == WM_SYSCHAR    ? "syschar"
                       : msg == WM_SYSCOMMAND && (w & 0xFFF0) == SC_KEYMENU ? "keymenu"
                                                                           : nullptr;
    if (!what)
        return;
    char line[32];
    if (msg == WM_SYSCOMMAND)
        std::snprintf(line, sizeof line, "%s\n", what);
    else if (msg == WM_CHAR || msg == WM_SYSCHAR)
        std::snprintf(line, sizeof line, "%s %04X\n", what, unsigned(w));
    else
        std::snprintf(line, sizeof line, "%s %02X\n", what, unsigned(w));
    appendTo(g_keys, line);
}

std::wstring lineText() {
    const int n = GetWindowTextLengthW(g_edit);
    std::wstring w(std::size_t(n) + 1, L'\0');
    w.resize(std::size_t(GetWindowTextW(g_edit, w.data(), n + 1)));
    return w;
}

LRESULT CALLBACK editProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    journal(msg, w);
    // Enter arrives as the character CR, whether typed as the key or as a Unicode key; a
    // single-line EDIT would only beep at it.
    if (msg == WM_CHAR && w == L'\r') {
        const std::wstring line = lineText();
        SetWindowTextW(g_edit, L"");
        appendToLog(utf8(line) + "\n");
        return 0;
    }
    return CallWindowProcW(g_editProc, h, msg, w, l);
}

LRESULT CALLBACK windowProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    // Alt let go alone opens the window's menu, which the line's own window procedure hands up.
    if (msg == WM_SYSCOMMAND)
        journal(msg, w);
    switch (msg) {
    case WM_SETFOCUS:
        // Whatever activates the window gives its line the keyboard focus.
        SetFocus(g_edit);
        return 0;
    case WM_SIZE:
        MoveWindow(g_edit, 0, 0, LOWORD(l), HIWORD(l), TRUE);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(h, msg, w, l);
}

void pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

/// Moves `window` until its input line's corner stands at (x, y): the window manager may place
/// a new window elsewhere first. Bounded; the test checks the place itself.
void placeLine(HWND window, int x, int y) {
    const DWORD end = GetTickCount() + 10000;
    int settled = 0;
    while (settled < 5 && GetTickCount() < end) {
        pump();
        POINT corner{0, 0};
        ClientToScreen(g_edit, &corner);
        if (corner.x == x && corner.y == y) {
            ++settled;
        } else {
            settled = 0;
            RECT r{};
            GetWindowRect(window, &r);
            SetWindowPos(window, nullptr, r.left + x - corner.x, r.top + y - corner.y, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

} // namespace

int WINAPI wWinMain(HINSTANCE inst, HINSTANCE, PWSTR, int) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 4)
        return 2;
    g_log = argv[1];
    const int x = _wtoi(argv[2]), y = _wtoi(argv[3]);
    const int width = argc > 4 ? _wtoi(argv[4]) : 400;
    const std::wstring title = argc > 5 ? argv[5] : L"client";
    if (argc > 6)
        g_keys = argv[6];
    LocalFree(argv);

    WNDCLASSW wc{};
    wc.lpfnWndProc = windowProc;
    wc.hInstance = inst;
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32513)); // IDC_IBEAM
    wc.lpszClassName = L"pult_edit_client";
    wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
    RegisterClassW(&wc);
    // A popup with a border: no caption for the window manager to put a frame around, so the
    // window is where it was put.
    const HWND window = CreateWindowExW(0, wc.lpszClassName, title.c_str(), WS_POPUP | WS_BORDER,
                                        x, y, width, kLineHeight, nullptr, nullptr, inst, nullptr);
    g_edit = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, width,
                             kLineHeight, window, nullptr, inst, nullptr);
    SendMessageW(g_edit, EM_SETLIMITTEXT, 0, 0);
    g_editProc = WNDPROC(SetWindowLongPtrW(g_edit, GWLP_WNDPROC, LONG_PTR(editProc)));
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    placeLine(window, x, y);
    if ((!g_keys.empty() && !appendTo(g_keys, "")) || !appendToLog(""))
        return 1;

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
