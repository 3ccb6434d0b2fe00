// SPDX-License-Identifier: MIT
#pragma once

#include "HotkeySource.h"
#include "PanelClock.h"

#include <windows.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

/// The panel's hotkeys on Win32: each is registered on the panel's window with its index as the
/// id, and the window system posts WM_HOTKEY to that window whichever window has the keyboard.
/// The window hands the message to `hotkeyMessage`; what a press does is the core's to decide.
class Win32Hotkeys final : public HotkeySource {
  public:
    /// Hotkeys are registered on `window`, a window of the calling thread (the window system
    /// refuses a window of another thread); `clock` times the watch for a pressed key's release.
    Win32Hotkeys(HWND window, PanelClock& clock);
    /// Gives back what is still registered, so that another program may take the keys at once.
    ~Win32Hotkeys() override;
    Win32Hotkeys(const Win32Hotkeys&) = delete;
    Win32Hotkeys& operator=(const Win32Hotkeys&) = delete;

    std::vector<std::size_t> registerHotkeys(const std::vector<Hotkey>& hotkeys) override;
    void releaseHotkeys() override;
    bool held(const Hotkey& hotkey) override;
    std::string heldBy() const override { return m_heldBy; }
    /// Who is said to hold the hotkeys Windows refuses (another panel that runs, say).
    void setHeldBy(std::string who) { m_heldBy = std::move(who); }

    /// A WM_HOTKEY of the window, posted at the tick `time` (GetMessageTime): calls `pressed`
    /// with the index of the hotkey it names, once per press. One that names no registered
    /// hotkey (posted before the hotkeys were replaced, or one of the system's own ids), or
    /// repeats a press whose key has not been let go in between, is ignored.
    void hotkeyMessage(WPARAM id, LPARAM keys, DWORD time);

  private:
    /// A key combination as RegisterHotKey takes it.
    struct Keys {
        UINT modifiers = 0; ///< MOD_ALT, MOD_CONTROL, MOD_SHIFT, MOD_WIN
        UINT key = 0;       ///< the virtual key
        bool operator==(const Keys&) const = default;
    };
    /// A press whose key has been let go, and the tick that was seen: the key's WM_HOTKEYs
    /// posted before then are its repeats.
    struct Released {
        Keys keys;
        DWORD seen = 0;
    };

    /// Looks at the keys of the presses until each is let go.
    void watchReleases();

    HWND m_window;
    std::string m_heldBy = "another program";
    PanelClock& m_clock;
    std::vector<std::optional<Keys>> m_registered; ///< by index, which is the id; none: refused
    std::vector<Keys> m_down;                      ///< pressed, their key not yet seen let go
    std::vector<Released> m_released; ///< the last press of each combination that was let go
    PanelClock::TimerId m_watch = 0;
};
