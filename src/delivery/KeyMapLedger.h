// SPDX-License-Identifier: MIT
#pragma once

// The spare key codes of a display are shared by every program on it. What a panel binds it
// records on the display, so that a panel that starts later knows which codes are taken and can
// put back those of a panel that was killed; and it rebinds one of its own codes only once the
// keys typed with it are certainly read. Both rules are kept here, apart from the X calls.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// One key code a panel bound: who bound it (an atom whose selection the panel owns while it
/// runs, so that it has no owner once the panel is gone), the code, and the symbols written to
/// it, group by group with two levels each.
struct LedgerEntry {
    std::uint32_t owner = 0;
    int code = 0;
    std::vector<std::uint32_t> syms;
    bool operator==(const LedgerEntry&) const = default;
};

/// The ledger as text, one entry a line: "owner code sym sym ...", numbers in hexadecimal.
std::string formatLedger(const std::vector<LedgerEntry>& entries);

/// Reads a ledger; a damaged line (another program may write the property) is left out.
std::vector<LedgerEntry> parseLedger(std::string_view text);

/// What a panel may hold on the display while it types, recorded before its first key so that
/// the panel after it can let go should it be killed in the middle: the locks it cleared (the
/// modifier mask) and the layout group it locked away from, to be put back, and the key codes
/// it presses (Shift among them), to be released where they are still down.
struct HeldEntry {
    std::uint32_t owner = 0;
    unsigned clearedLocks = 0;
    int group = 0;
    std::vector<int> codes;
    bool operator==(const HeldEntry&) const = default;
};

/// As text, one entry a line: "owner locks group code code ...", numbers in hexadecimal.
std::string formatHeld(const std::vector<HeldEntry>& entries);

/// Reads the entries back; a damaged line is left out.
std::vector<HeldEntry> parseHeld(std::string_view text);

/// The characters one panel has bound on the spare key codes it holds: up to four groups of
/// two levels (without and with Shift) on each code. A character's key keeps it until the keys
/// typed with it are certainly read: a client looks a key up in the map of the moment it reads
/// the key, and one that is busy reads seconds late. So a key is bound again only once nothing
/// has been typed with it for `readDelay`, the one used longest ago first; until then a text
/// that needs it waits.
class SpareSlots {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kGroups = 4;
    static constexpr int kLevels = 2;

    struct Key {
        int code = 0;
        int group = 0;
        int level = 0;
        bool operator==(const Key&) const = default;
    };

    /// The keys a client reads: the first `groups` groups of the first `codes` codes held.
    /// Some clients read only the first group of a key, or give only so many codes a name of
    /// their own (in the order of the codes); for them a character needs a key in that reach.
    struct Reach {
        int groups = kGroups;
        std::size_t codes = 256;
    };

    enum class Outcome {
        Bound,   // every character has a key
        Wait,    // keys are needed that are still being read: try again at waitUntil()
        TooMany, // more characters than this panel can ever hold at once
    };

    /// `unreadFor`: how long after a key was typed with a client that is stopped or very busy
    /// may still not have read it; a key bound again sooner is reported by rebound().
    explicit SpareSlots(Clock::duration readDelay,
                        Clock::duration unreadFor = std::chrono::minutes(1))
        : m_readDelay(readDelay), m_unreadFor(unreadFor) {}

    /// Gives every character of `chars` (each once, none on the map) a key within `reach`,
    /// taking codes from `freeCodes` (empty codes no one holds, the preferred first) only when
    /// the codes held have no free key in the first group. Nothing changes unless the outcome
    /// is Bound.
    Outcome bind(std::u32string_view chars, const std::vector<int>& freeCodes,
                 Clock::time_point now, Reach reach);
    Outcome bind(std::u32string_view chars, const std::vector<int>& freeCodes,
                 Clock::time_point now) {
        return bind(chars, freeCodes, now, Reach{});
    }

    /// The characters whose keys the last bind() that was Bound gave to others while they may
    /// still be unread: typed with less than `unreadFor` ago.
    const std::u32string& rebound() const { return m_rebound; }

    /// When the Wait of the last bind() can end.
    Clock::time_point waitUntil() const { return m_waitUntil; }

    /// Notes that keys were typed with these characters' keys at `when`.
    void typed(std::u32string_view chars, Clock::time_point when);

    /// The key of the character within the reach, if it has one.
    std::optional<Key> keyFor(char32_t c, Reach reach) const;
    std::optional<Key> keyFor(char32_t c) const { return keyFor(c, Reach{}); }

    /// The symbols the code should carry (two a group, as many groups as are used; empty when
    /// none), each character as its keysym.
    std::vector<std::uint32_t> symsOf(int code) const;

    /// The codes held, and those whose symbols changed since markWritten().
    const std::vector<int>& codes() const { return m_codes; }
    const std::vector<int>& dirty() const { return m_dirty; }
    void markWritten() { m_dirty.clear(); }

    /// Frees every key, to put the codes back: they are all dirty then, with no symbols.
    void freeAll();

    /// Lets go of a code: someone else has bound it since, or it was put back.
    void dropCode(int code);

    /// How many characters the panel could hold at most within the reach with `freeCodes` more
    /// codes.
    std::size_t capacity(std::size_t freeCodes, Reach reach) const {
        return std::min(m_codes.size() + freeCodes, reach.codes) * std::size_t(reach.groups) *
               kLevels;
    }
    std::size_t capacity(std::size_t freeCodes) const { return capacity(freeCodes, Reach{}); }

  private:
    struct Slot {
        Key key;
        char32_t c = 0; // 0: free
        Clock::time_point lastTyped{};
    };
    void addCode(int code);
    void touch(int code);
    bool within(const Slot& s, Reach reach) const;

    Clock::duration m_readDelay, m_unreadFor;
    std::u32string m_rebound;
    std::vector<int> m_codes;
    std::vector<Slot> m_slots;
    std::vector<int> m_dirty;
    Clock::time_point m_waitUntil{};
};
