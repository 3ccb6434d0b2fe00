// SPDX-License-Identifier: MIT
#include "Hotkey.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

// Turns the text of a hotkey into modifier bits and a pointer into one table of keys, and back
// into text. parseHotkey cuts the text at each '+', looks the parts up without regard to case, and
// returns either the hotkey or a phrase saying what is wrong. The table is built on first use and
// not changed afterwards, so a key has one address and Hotkey's comparison can compare pointers
// instead of names. Hotkey::text takes its names from the same tables, so its output for a parsed
// hotkey parses back to an equal one.
constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::string_view kDigits = "0123456789";
constexpr std::array<std::string_view, 24> kFunctionKeys{
    "F1",  "F2",  "F3",  "F4",  "F5",  "F6",  "F7",  "F8",  "F9",  "F10", "F11", "F12",
    "F13", "F14", "F15", "F16", "F17", "F18", "F19", "F20", "F21", "F22", "F23", "F24"};
constexpr std::array<std::string_view, 10> kKeypadDigits{"KP_0", "KP_1", "KP_2", "KP_3", "KP_4",
                                                         "KP_5", "KP_6", "KP_7", "KP_8", "KP_9"};

// Keysyms are those of the X protocol's keysym encoding (Latin-1 keys are their own code, the
// function block lies at 0xFF00); virtual-key codes are Windows' numbers for the same keys.
// Only keys that sit in one place on every layout: punctuation moves between layouts.
constexpr HotkeyKey kNamedKeys[] = {
    {"KP_Multiply", 0xFFAA, 0x6A}, {"KP_Add", 0xFFAB, 0x6B},     {"KP_Subtract", 0xFFAD, 0x6D},
    {"KP_Decimal", 0xFFAE, 0x6E},  {"KP_Divide", 0xFFAF, 0x6F},  {"KP_Enter", 0xFF8D, 0x0D},
    {"Space", 0x0020, 0x20, true}, {"Tab", 0xFF09, 0x09},        {"Return", 0xFF0D, 0x0D},
    {"Escape", 0xFF1B, 0x1B},      {"BackSpace", 0xFF08, 0x08},  {"Insert", 0xFF63, 0x2D},
    {"Delete", 0xFFFF, 0x2E},      {"Home", 0xFF50, 0x24},       {"End", 0xFF57, 0x23},
    {"Page_Up", 0xFF55, 0x21},     {"Page_Down", 0xFF56, 0x22},  {"Left", 0xFF51, 0x25},
    {"Up", 0xFF52, 0x26},          {"Right", 0xFF53, 0x27},      {"Down", 0xFF54, 0x28},
    {"Pause", 0xFF13, 0x13},       {"Print", 0xFF61, 0x2C},
};

// Built once, on the first call. The names are views of constants with static lifetime, so the
// entries own no text. Pointers into this vector are handed out, so nothing may be added to it
// later.
const std::vector<HotkeyKey>& keys() {
    static const std::vector<HotkeyKey> all = [] {
        std::vector<HotkeyKey> v;
        // The keysym is the small letter's, which the key gives without Shift, while Windows
        // numbers the key by its capital: i = 19 gives "T", 0x74 and 0x54.
        for (std::size_t i = 0; i < kLetters.size(); ++i)
            v.push_back({kLetters.substr(i, 1), std::uint32_t('a' + i), std::uint16_t('A' + i),
                         true});
        for (std::size_t i = 0; i < kDigits.size(); ++i)
            v.push_back({kDigits.substr(i, 1), std::uint32_t('0' + i), std::uint16_t('0' + i),
                         true});
        // Both systems number the function keys in one run: F5 has i = 4, hence 0xFFC2 and 0x74.
        for (std::size_t i = 0; i < kFunctionKeys.size(); ++i)
            v.push_back({kFunctionKeys[i], std::uint32_t(0xFFBE + i), std::uint16_t(0x70 + i)});
        // These leave typesCharacter false, so Shift+KP_1 passes the last check of parseHotkey
        // while Shift+1 does not.
        for (std::size_t i = 0; i < kKeypadDigits.size(); ++i)
            v.push_back({kKeypadDigits[i], std::uint32_t(0xFFB0 + i), std::uint16_t(0x60 + i)});
        v.insert(v.end(), std::begin(kNamedKeys), std::end(kNamedKeys));
        return v;
    }();
    return all;
}

// Folds ASCII letters only, whatever the locale; other bytes must match exactly. The sizes are
// compared first because std::equal would otherwise read past a shorter `b`.
bool sameIgnoringCase(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

struct ModifierName {
    std::string_view name;
    HotkeyModifier bit;
};
constexpr ModifierName kModifiers[] = {
    {"Ctrl", kCtrl}, {"Alt", kAlt}, {"Shift", kShift}, {"Super", kSuper}};

// Comparing the digits as text is right only because the size check leaves exactly two of them:
// "F12" fails since "12" sorts before "13", and "F5" is already too short.
bool freeOfModifiers(const HotkeyKey& key) {
    // F13 to F24 exist only on keyboards (or key remappings) made for shortcuts.
    return key.name.size() == 3 && key.name[0] == 'F' &&
           (key.name.substr(1) >= "13" && key.name.substr(1) <= "24");
}

} // namespace

// The pointer leads into the shared table and is the same for every spelling of a name, "t" or
// "T".
const HotkeyKey* findHotkeyKey(std::string_view name) {
    for (const HotkeyKey& k : keys())
        if (sameIgnoringCase(k.name, name))
            return &k;
    return nullptr;
}

// Follows the order of kModifiers, not the order of writing: "shift+ctrl+f5" comes back as
// "Ctrl+Shift+F5". Without a key the text ends in '+' or is empty.
std::string Hotkey::text() const {
    std::string out;
    for (const ModifierName& m : kModifiers)
        if (modifiers & m.bit)
            out += std::string(m.name) + '+';
    if (key)
        out += key->name;
    return out;
}

// A fault is worded to follow the hotkey's name or text, so it starts with a verb and has no
// subject.
std::variant<Hotkey, std::string> parseHotkey(std::string_view text) {
    Hotkey hotkey;
    std::size_t start = 0;
    while (true) {
        // After a final '+', `start` equals the size of the text, which substr still accepts:
        // "Ctrl+" gives an empty last part, "Ctrl++T" an empty middle one.
        const std::size_t plus = text.find('+', start);
        const std::string_view part =
            text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start);
        const bool last = plus == std::string_view::npos;
        if (part.empty())
            return std::string(last ? "ends without a key after '+'" : "has an empty part between '+'");
        const auto* modifier = std::find_if(std::begin(kModifiers), std::end(kModifiers),
                                            [&](const ModifierName& m) { return sameIgnoringCase(m.name, part); });
        if (!last) {
            if (modifier == std::end(kModifiers))
                return "has the unknown modifier '" + std::string(part) +
                       "' (there are Ctrl, Alt, Shift and Super)";
            if (hotkey.modifiers & modifier->bit)
                return "names " + std::string(modifier->name) + " twice";
            hotkey.modifiers |= modifier->bit;
            start = plus + 1;
            continue;
        }
        if (modifier != std::end(kModifiers))
            return "ends in the modifier " + std::string(modifier->name) + " and names no key";
        hotkey.key = findHotkeyKey(part);
        if (!hotkey.key)
            return "names the unknown key '" + std::string(part) +
                   "' (there are A to Z, 0 to 9, F1 to F24, KP_0 to KP_9, KP_Add, KP_Subtract, "
                   "KP_Multiply, KP_Divide, KP_Decimal, KP_Enter, Space, Tab, Return, Escape, "
                   "BackSpace, Insert, Delete, Home, End, Page_Up, Page_Down, Left, Up, Right, "
                   "Down, Pause and Print)";
        break;
    }
    // The loop is left only after a successful lookup, so the key is not null here.
    if (hotkey.modifiers == 0 && !freeOfModifiers(*hotkey.key))
        return "needs a modifier (Ctrl, Alt, Shift or Super) before " + std::string(hotkey.key->name) +
               "; only F13 to F24 work alone";
    // Tests for Shift as the only modifier: Ctrl+Shift+T passes, and so does Shift+F5, whose key
    // types nothing.
    if (hotkey.modifiers == kShift && hotkey.key->typesCharacter)
        return "would take Shift+" + std::string(hotkey.key->name) +
               " from every program, where it types a character; add Ctrl, Alt or Super";
    return hotkey;
}
