// SPDX-License-Identifier: MIT
// Where pult.exe's words go when nothing is redirected: started from a console, onto that
// console; started from the desktop, an error that ends it before its window opens in a message
// box. pult.exe is the one beside this program; each run starts it with no standard handles, as
// a shell or Explorer starts a GUI program.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

constexpr DWORD kBoundMs = 120000; // many times what a loaded machine needs

std::wstring pultExe() {
    wchar_t self[MAX_PATH];
    const DWORD n = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self, n);
    return path.substr(0, path.find_last_of(L'\\') + 1) + L"pult.exe";
}

/// Starts pult.exe with `args` and no standard handles; the process, or nothing.
HANDLE startPult(const std::wstring& args) {
    std::wstring commandLine = L"\"" + pultExe() + L"\" " + args;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES; // all three left empty
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          nullptr, &si, &pi))
        return nullptr;
    ::CloseHandle(pi.hThread);
    return pi.hProcess;
}

DWORD exitCodeOf(HANDLE process) {
    DWORD code = 0xDEAD;
    if (::WaitForSingleObject(process, kBoundMs) != WAIT_OBJECT_0) {
        ::TerminateProcess(process, 0xDEAD);
        ADD_FAILURE() << "pult.exe did not end";
    }
    ::GetExitCodeProcess(process, &code);
    ::CloseHandle(process);
    return code;
}

/// The console's screen, row by row, each without its trailing blanks.
std::vector<std::wstring> screenRows(HANDLE screen) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    std::vector<std::wstring> rows;
    if (!::GetConsoleScreenBufferInfo(screen, &info))
        return rows;
    for (SHORT y = 0; y < info.dwSize.Y; ++y) {
        std::wstring row(std::size_t(info.dwSize.X), L' ');
        DWORD read = 0;
        ::ReadConsoleOutputCharacterW(screen, row.data(), DWORD(row.size()), COORD{0, y}, &read);
        row.resize(read);
        row.erase(row.find_last_not_of(L' ') + 1);
        if (!row.empty())
            rows.push_back(row);
    }
    return rows;
}

TEST(ConsoleCheck, StartedFromAConsoleItWritesThereWithEveryCharacter) {
    // A console of this program's own, as a shell window has, empty to begin with.
    ::FreeConsole();
    ASSERT_TRUE(::AllocConsole());
    const HANDLE screen = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(screen, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(screenRows(screen).empty());

    EXPECT_EQ(exitCodeOf(startPult(L"--version")), 0u);
    // An error, with characters beyond ASCII that a console's code page could not carry.
    EXPECT_EQ(exitCodeOf(startPult(L"--metar-url ftp://x/\u00b0\u00fc{icao}")), 2u);
    const std::vector<std::wstring> rows = screenRows(screen);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], L"berlin-pult " PULT_VERSION_W);
    EXPECT_NE(rows[1].find(L"\"ftp://x/\u00b0\u00fc{icao}\""), std::wstring::npos);
    EXPECT_EQ(rows[1].rfind(L"pult: ", 0), 0u);
    ::CloseHandle(screen);
    ::FreeConsole();
}

struct BoxSearch {
    HWND box = nullptr;
};

BOOL CALLBACK findBox(HWND window, LPARAM found) {
    wchar_t cls[64] = {}, title[64] = {};
    ::GetClassNameW(window, cls, 64);
    ::GetWindowTextW(window, title, 64);
    if (std::wstring(cls) == L"#32770" && std::wstring(title) == L"berlin-pult") {
        reinterpret_cast<BoxSearch*>(found)->box = window;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK collectText(HWND child, LPARAM texts) {
    wchar_t text[1024] = {};
    ::GetWindowTextW(child, text, 1024);
    *reinterpret_cast<std::wstring*>(texts) += std::wstring(text) + L"\n";
    return TRUE;
}

TEST(ConsoleCheck, StartedFromTheDesktopAnErrorIsShownInABox) {
    ::FreeConsole(); // nothing to attach to, as for a program started from Explorer
    const HANDLE process = startPult(L"--bogus");
    ASSERT_NE(process, nullptr);
    BoxSearch search;
    const ULONGLONG deadline = ::GetTickCount64() + kBoundMs;
    while (!search.box && ::GetTickCount64() < deadline &&
           ::WaitForSingleObject(process, 50) == WAIT_TIMEOUT)
        ::EnumWindows(findBox, reinterpret_cast<LPARAM>(&search));
    ASSERT_NE(search.box, nullptr) << "no message box";
    std::wstring texts;
    ::EnumChildWindows(search.box, collectText, reinterpret_cast<LPARAM>(&texts));
    EXPECT_NE(texts.find(L"pult: unknown option '--bogus' (see pult --help)"), std::wstring::npos);
    ::PostMessageW(search.box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(exitCodeOf(process), 2u);

    // What the options answer without an error needs no box: the program just ends.
    EXPECT_EQ(exitCodeOf(startPult(L"--version")), 0u);
}

} // namespace
