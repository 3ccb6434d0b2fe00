// SPDX-License-Identifier: MIT
#include "Win32Hotkeys.h"

#include <algorithm>

namespace {

// The ids an application may give its hotkeys; the system's own are negative.
constexpr std::size_t kIdCount = 0xC000;

// The modifier part of WM_HOTKEY's lParam.
constexpr UINT kModifierKeys = MOD_ALT | MOD_CONTROL | MOD_SHIFT | MOD_WIN;

// How often a pressed hotkey's key is looked at until it is let go: far quicker than anyone
// presses a key twice.
constexpr int kReleaseWatchMs = 10;

bool down(UINT virtualKey) {
    return (GetAsyncKeyState(int(virtualKey)) & 0x8000) != 0;
}

UINT modifierFlags(const Hotkey& hotkey) {
    UINT flags = 0;
    if (hotkey.modifiers & kCtrl)
        flags |= MOD_CONTROL;
    if (hotkey.modifiers & kAlt)
        flags |= MOD_ALT;
    if (hotkey.modifiers & kShift)
        flags |= MOD_SHIFT;
    if (hotkey.modifiers & kSuper)
        flags |= MOD_WIN;
    return flags;
}

} // namespace

Win32Hotkeys::Win32Hotkeys(HWND window, PanelClock& clock) : m_window(window), m_clock(clock) {}

Win32Hotkeys::~Win32Hotkeys() {
    releaseHotkeys();
    if (m_watch)
        m_clock.cancel(m_watch);
}

std::vector<std::size_t> Win32Hotkeys::registerHotkeys(const std::vector<Hotkey>& hotkeys) {
    // A hotkey registered again under the same window and id would be kept beside the old one,
    // not in its place.
    releaseHotkeys();
    std::vector<std::size_t> refused;
    m_registered.assign(hotkeys.size(), std::nullopt);
    for (std::size_t i = 0; i < hotkeys.size(); ++i) {
        const Hotkey& h = hotkeys[i];
        const Keys keys{modifierFlags(h), h.key ? UINT(h.key->windowsKey) : 0};
        if (i < kIdCount && h.key &&
            RegisterHotKey(m_window, int(i), keys.modifiers | MOD_NOREPEAT, keys.key))
            m_registered[i] = keys;
        else
            refused.push_back(i);
    }
    return refused;
}

void Win32Hotkeys::releaseHotkeys() {
    for (std::size_t i = 0; i < m_registered.size(); ++i)
        if (m_registered[i])
            UnregisterHotKey(m_window, int(i));
    m_registered.clear();
}

bool Win32Hotkeys::held(const Hotkey& hotkey) {
    if (hotkey.key && down(hotkey.key->windowsKey))
        return true;
    // Either Shift, Ctrl or Alt key; the two Windows keys have no common code.
    for (UINT modifier : {VK_SHIFT, VK_CONTROL, VK_MENU, VK_LWIN, VK_RWIN})
        if (down(modifier))
            return true;
    return false;
}

void Win32Hotkeys::hotkeyMessage(WPARAM id, LPARAM keys, DWORD time) {
    // The id alone could name a hotkey that has since taken that index; the keys say which.
    if (id >= m_registered.size() || !m_registered[id])
        return;
    const Keys pressedKeys = *m_registered[id];
    if ((LOWORD(keys) & kModifierKeys) != pressedKeys.modifiers || HIWORD(keys) != pressedKeys.key)
        return;
    // MOD_NOREPEAT is not honoured everywhere: wine posts a WM_HOTKEY for each repeat of a held
    // key. A press counts once until its key has been seen let go; the repeats posted before
    // then are still repeats when they are taken later, as they are after a wait that took no
    // messages. (A press made in such a wait, after a release no one saw, is lost with them:
    // better than typing a phrase twice.) Kept across a new registration, which a press may
    // make while its key is down.
    if (std::find(m_down.begin(), m_down.end(), pressedKeys) != m_down.end())
        return;
    const auto last = std::find_if(m_released.begin(), m_released.end(),
                                   [&](const Released& r) { return r.keys == pressedKeys; });
    if (last != m_released.end()) {
        if (LONG(time - last->seen) < 0)
            return;
        m_released.erase(last);
    }
    m_down.push_back(pressedKeys);
    if (!m_watch)
        watchReleases();
    if (pressed)
        pressed(std::size_t(id));
}

void Win32Hotkeys::watchReleases() {
    m_watch = m_clock.after(kReleaseWatchMs, [this] {
        m_watch = 0;
        const DWORD now = GetTickCount();
        for (auto it = m_down.begin(); it != m_down.end();) {
            if (down(it->key)) {
                ++it;
                continue;
            }
            std::erase_if(m_released, [&](const Released& r) { return r.keys == *it; });
            m_released.push_back({*it, now});
            it = m_down.erase(it);
        }
        if (!m_down.empty())
            watchReleases();
    });
}
