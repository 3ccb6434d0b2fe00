// SPDX-License-Identifier: MIT
#include "Console.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::wstring wide(std::string_view utf8) {
    if (utf8.empty())
        return {};
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring w(std::size_t(n > 0 ? n : 0), L'\0');
    if (n > 0)
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), w.data(), n);
    return w;
}

/// A handle the program was given that leads somewhere: a file, a pipe, a device or a console.
bool leadsSomewhere(HANDLE h) {
    return h && h != INVALID_HANDLE_VALUE && ::GetFileType(h) != FILE_TYPE_UNKNOWN;
}

bool isConsole(HANDLE h) {
    DWORD mode = 0;
    return ::GetConsoleMode(h, &mode) != 0;
}

/// The starting console's screen, for one standard stream; the C library's stream with it, for
/// what is printed later with printf.
HANDLE openConsoleFor(DWORD which, FILE* stream) {
    const HANDLE h = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                   nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return nullptr;
    ::SetStdHandle(which, h);
    if (!_wfreopen(L"CONOUT$", L"w", stream))
        std::clearerr(stream);
    return h;
}

} // namespace

Console::Console() {
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    const HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
    if (leadsSomewhere(out))
        m_out = {out, isConsole(out)};
    if (leadsSomewhere(err))
        m_err = {err, isConsole(err)};
    if (m_out.handle && m_err.handle)
        return;
    // Started from a console without redirection: the words belong there. Started from the
    // desktop there is none, and they go nowhere. A program that was given its parent's console
    // already (wine does so) is told that access is denied.
    if (!::AttachConsole(ATTACH_PARENT_PROCESS) && ::GetLastError() != ERROR_ACCESS_DENIED)
        return;
    if (!m_out.handle)
        if (const HANDLE h = openConsoleFor(STD_OUTPUT_HANDLE, stdout))
            m_out = {h, true};
    if (!m_err.handle)
        if (const HANDLE h = openConsoleFor(STD_ERROR_HANDLE, stderr))
            m_err = {h, true};
}

bool Console::write(const Stream& to, std::string_view text) {
    if (!to.handle)
        return true; // nowhere to go, which is no failure of the program's
    const HANDLE h = static_cast<HANDLE>(to.handle);
    if (to.console) {
        const std::wstring w = wide(text);
        // In pieces, as consoles take only so much at once; never between the halves of a
        // character beyond the first plane.
        constexpr std::size_t kPiece = 8192;
        for (std::size_t at = 0; at < w.size();) {
            std::size_t n = std::min(kPiece, w.size() - at);
            if (at + n < w.size() && IS_HIGH_SURROGATE(w[at + n - 1]))
                --n;
            DWORD written = 0;
            if (!::WriteConsoleW(h, w.data() + at, DWORD(n), &written, nullptr) || written == 0)
                return false;
            at += written;
        }
        return true;
    }
    while (!text.empty()) {
        DWORD written = 0;
        if (!::WriteFile(h, text.data(), DWORD(std::min<std::size_t>(text.size(), 1 << 20)),
                         &written, nullptr) ||
            written == 0)
            return false;
        text.remove_prefix(written);
    }
    return true;
}

bool Console::writeOut(std::string_view text) const { return write(m_out, text); }
bool Console::writeErr(std::string_view text) const { return write(m_err, text); }
bool Console::errorsAreSeen() const { return m_err.handle != nullptr; }

void showStartError(std::string_view text) {
    ::MessageBoxW(nullptr, wide(text).c_str(), L"berlin-pult", MB_OK | MB_ICONERROR | MB_TOPMOST);
}
