// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

/// The modifiers a hotkey can hold, as bits.
enum HotkeyModifier : unsigned {
    kCtrl = 1u << 0,
    kAlt = 1u << 1,
    kShift = 1u << 2,
    kSuper = 1u << 3,
};

/// A key a hotkey can end in, with what each window system calls it.
struct HotkeyKey {
    std::string_view name;      ///< as a profile writes it: "T", "5", "F5", "KP_1", "Page_Up"
    std::uint32_t x11Keysym;    ///< the X11 keysym the key produces without modifiers
    std::uint16_t windowsKey;   ///< the Windows virtual-key code
    bool typesCharacter = false; ///< a letter, digit or blank: typed text, were it not for Ctrl
};

/// One hotkey: modifiers and the key, e.g. Ctrl+Alt+T.
struct Hotkey {
    unsigned modifiers = 0; ///< HotkeyModifier bits
    const HotkeyKey* key = nullptr;
    /// As people write it: modifiers in the order Ctrl, Alt, Shift, Super, then the key.
    std::string text() const;
    bool operator==(const Hotkey& other) const {
        return modifiers == other.modifiers && key == other.key;
    }
};

/// The hotkey written in `text` ("Ctrl+Alt+T", "ctrl+shift+f5", "Super+KP_1"), or what is
/// wrong with it in a sentence: an unknown modifier or key name, no key, a key twice, a key
/// without a modifier (F13 to F24 alone are allowed: no keyboard types with them), or Shift
/// alone before a key that types (it would take that capital letter from every program).
std::variant<Hotkey, std::string> parseHotkey(std::string_view text);

/// The key of that name, ignoring case; nullptr when there is none.
const HotkeyKey* findHotkeyKey(std::string_view name);
