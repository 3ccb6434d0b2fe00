// SPDX-License-Identifier: MIT
// The core speaks UTF-8; Windows' wide API speaks UTF-16. The two meet only here.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

// Converts between UTF-8 and UTF-16 in two passes: the first call measures, the second fills a
// string of that size. Empty input returns early, since the Windows calls fail on a length of
// zero; a failed measurement gives an empty string.
inline std::wstring wide(std::string_view utf8) {
    if (utf8.empty())
        return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring w(std::size_t(n > 0 ? n : 0), L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), w.data(), n);
    return w;
}

inline std::string utf8(std::wstring_view w) {
    if (w.empty())
        return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0, nullptr,
                                      nullptr);
    std::string s(std::size_t(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}
