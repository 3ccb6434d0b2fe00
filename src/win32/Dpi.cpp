// SPDX-License-Identifier: MIT
#include "Dpi.h"

namespace {

// Looks up user32.dll's newer scale functions by name and falls back to older calls where one is
// absent. Each caller keeps its result in a local static, so a name is looked up once and a null
// pointer selects the fallback from then on. windowDpi falls back on systemDpi, which ends at 96
// when the screen tells nothing.
template <class Fn> Fn user32Call(const char* name) {
    static const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    return user32 ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(user32, name)))
                  : nullptr;
}

} // namespace

void becomeDpiAware() {
    using Fn = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
    static const auto set = user32Call<Fn>("SetProcessDpiAwarenessContext");
    if (set)
        set(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
}

UINT systemDpi() {
    using Fn = UINT(WINAPI*)();
    static const auto get = user32Call<Fn>("GetDpiForSystem");
    if (get)
        return get();
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
    if (screen)
        ReleaseDC(nullptr, screen);
    return dpi > 0 ? UINT(dpi) : 96;
}

UINT windowDpi(HWND window) {
    using Fn = UINT(WINAPI*)(HWND);
    static const auto get = user32Call<Fn>("GetDpiForWindow");
    // A null window, an absent call and a returned zero all end in the system's scale.
    const UINT dpi = get && window ? get(window) : 0;
    return dpi ? dpi : systemDpi();
}

void adjustWindowRectForDpi(RECT& rect, DWORD style, DWORD exStyle, UINT dpi) {
    using Fn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
    static const auto adjust = user32Call<Fn>("AdjustWindowRectExForDpi");
    if (!adjust || !adjust(&rect, style, FALSE, exStyle, dpi))
        AdjustWindowRectEx(&rect, style, FALSE, exStyle);
}
