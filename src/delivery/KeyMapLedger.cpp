// SPDX-License-Identifier: MIT
#include "KeyMapLedger.h"

#include "TextKeys.h"

#include <algorithm>
#include <charconv>
#include <initializer_list>

namespace {

// Turns the records panels leave on a display into lines of text and back, and decides which spare
// key carries which character. Both readers go through one line splitter, then check each line's
// numbers before anything becomes an entry. The slot half is plain bookkeeping with no X calls: a
// bind assigns characters and marks codes dirty, the caller writes the symbols of those codes to
// the map and clears the marks, and after typing it reports the time back. Those times decide when
// a key may change its character, so typing left unreported could lose its key too soon.
void appendHex(std::string& out, std::uint32_t v) {
    char buf[16];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, 16);
    out.append(buf, r.ptr);
}

// `head` must not be empty: each tail number brings its own leading space, and numberLines()
// rejects a line that starts with one.
void appendLine(std::string& out, std::initializer_list<std::uint32_t> head, const auto& tail) {
    bool first = true;
    for (std::uint32_t v : head) {
        if (!first)
            out += ' ';
        first = false;
        appendHex(out, v);
    }
    for (auto v : tail) {
        out += ' ';
        appendHex(out, std::uint32_t(v));
    }
    out += '\n';
}

/// Each line of the text as its numbers; a line that is not hexadecimal numbers between single
/// spaces comes out empty.
std::vector<std::vector<std::uint32_t>> numberLines(std::string_view text) {
    std::vector<std::vector<std::uint32_t>> lines;
    while (!text.empty()) {
        // Without a newline, find() gives npos and min() turns it into the text's length, so an
        // unterminated last line is still read.
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        std::vector<std::uint32_t> numbers;
        bool ok = true;
        while (ok && !line.empty()) {
            const std::size_t sp = std::min(line.find(' '), line.size());
            std::uint32_t v = 0;
            const auto r = std::from_chars(line.data(), line.data() + sp, v, 16);
            // The number must fill the whole field: "1g" stops early, a double space gives an
            // empty field, and a value above 32 bits sets an error. Any of these voids the whole
            // line, not just the one number.
            ok = sp > 0 && r.ec == std::errc() && r.ptr == line.data() + sp;
            numbers.push_back(v);
            line.remove_prefix(std::min(sp + 1, line.size()));
        }
        lines.push_back(ok ? std::move(numbers) : std::vector<std::uint32_t>{});
    }
    return lines;
}

// X key codes lie in 8 to 255. The upper bound also keeps code / 8 inside the 32-byte key state
// array that held codes are looked up in.
bool isKeyCode(std::uint32_t v) {
    return v >= 8 && v <= 255;
}

} // namespace

std::string formatLedger(const std::vector<LedgerEntry>& entries) {
    std::string out;
    for (const LedgerEntry& e : entries)
        appendLine(out, {e.owner, std::uint32_t(e.code)}, e.syms);
    return out;
}

std::vector<LedgerEntry> parseLedger(std::string_view text) {
    std::vector<LedgerEntry> out;
    for (const std::vector<std::uint32_t>& numbers : numberLines(text)) {
        // The guard keeps the unsigned subtraction from wrapping on a short line.
        const std::size_t syms = numbers.size() >= 2 ? numbers.size() - 2 : 0;
        // At least one full group and at most four: "1a3 5d 10020ac 0" gives owner 0x1a3, code 93
        // and two symbols, while a line with three symbols is dropped. The size test comes first
        // so that the indexing after it stays in range.
        const bool ok = numbers.size() >= 4 && syms % SpareSlots::kLevels == 0 &&
                        syms <= std::size_t(SpareSlots::kGroups * SpareSlots::kLevels) &&
                        numbers[0] != 0 && isKeyCode(numbers[1]);
        if (ok)
            out.push_back({numbers[0], int(numbers[1]), {numbers.begin() + 2, numbers.end()}});
    }
    return out;
}

std::string formatHeld(const std::vector<HeldEntry>& entries) {
    std::string out;
    for (const HeldEntry& e : entries)
        appendLine(out, {e.owner, e.clearedLocks, std::uint32_t(e.group)}, e.codes);
    return out;
}

std::vector<HeldEntry> parseHeld(std::string_view text) {
    std::vector<HeldEntry> out;
    for (const std::vector<std::uint32_t>& numbers : numberLines(text)) {
        // The codes may be missing, the first three numbers may not. "1a3 2 1 24 32" reads as lock
        // mask 2, group 1 and codes 36 and 50.
        const bool ok = numbers.size() >= 3 && numbers[0] != 0 && numbers[1] <= 0xff &&
                        numbers[2] < std::uint32_t(SpareSlots::kGroups) &&
                        std::all_of(numbers.begin() + 3, numbers.end(), isKeyCode);
        if (ok)
            out.push_back({numbers[0], unsigned(numbers[1]), int(numbers[2]),
                           std::vector<int>(numbers.begin() + 3, numbers.end())});
    }
    return out;
}

// Slots are added group by group, level 0 first, and bind() takes the first free one, so the
// unshifted level fills before the shifted one.
void SpareSlots::addCode(int code) {
    m_codes.push_back(code);
    for (int g = 0; g < kGroups; ++g)
        for (int l = 0; l < kLevels; ++l)
            m_slots.push_back({{code, g, l}});
}

void SpareSlots::touch(int code) {
    if (std::find(m_dirty.begin(), m_dirty.end(), code) == m_dirty.end())
        m_dirty.push_back(code);
}

bool SpareSlots::within(const Slot& s, Reach reach) const {
    if (s.key.group >= reach.groups)
        return false;
    // What counts is the code's position among those held, not its number; dropping an earlier
    // code moves the later ones up.
    const auto at = std::find(m_codes.begin(), m_codes.end(), s.key.code);
    return std::size_t(at - m_codes.begin()) < reach.codes;
}

SpareSlots::Outcome SpareSlots::bind(std::u32string_view chars, const std::vector<int>& freeCodes,
                                     Clock::time_point now, Reach reach) {
    if (chars.size() > capacity(freeCodes.size(), reach))
        return Outcome::TooMany;
    // All work is done on a copy that replaces this object only at the end, so returning early
    // leaves no half-bound text behind.
    SpareSlots next = *this;
    next.m_rebound.clear();
    std::size_t takenCodes = 0;
    const auto needed = [&](char32_t c) { return chars.find(c) != std::u32string_view::npos; };
    for (char32_t c : chars) {
        // A character bound earlier keeps its key. One whose key lies outside `reach` gets a
        // second key inside it.
        if (next.keyFor(c, reach))
            continue;
        // The first group of the codes held, then the first group of a new code: a phrase with
        // a few missing characters needs no group switch and holds few codes. Then the other
        // groups, then the key typed with longest ago, if that is long enough ago.
        const auto freeIn = [&](bool firstGroup) {
            return std::find_if(next.m_slots.begin(), next.m_slots.end(), [&](const Slot& s) {
                return s.c == 0 && (s.key.group == 0) == firstGroup && next.within(s, reach);
            });
        };
        // With nothing held, free codes 93 and 97 and full reach, five characters land on 93
        // (two), 97 (two), then the second group of 93.
        auto slot = freeIn(true);
        if (slot == next.m_slots.end() && takenCodes < freeCodes.size() &&
            next.m_codes.size() < reach.codes) {
            next.addCode(freeCodes[takenCodes++]);
            // Searched again because adding slots may have moved the vector's storage.
            slot = freeIn(true);
        }
        if (slot == next.m_slots.end())
            slot = freeIn(false);
        if (slot == next.m_slots.end()) {
            auto oldest = next.m_slots.end();
            // Keys of characters in this same text are passed over, or binding one would take away
            // another.
            for (auto it = next.m_slots.begin(); it != next.m_slots.end(); ++it)
                if (!needed(it->c) && next.within(*it, reach) &&
                    (oldest == next.m_slots.end() || it->lastTyped < oldest->lastTyped))
                    oldest = it;
            if (oldest == next.m_slots.end())
                return Outcome::TooMany;
            // If the longest unused key is still too fresh, so are the other candidates. With a
            // delay of 5 s, a key last typed at 10 s makes a call at 12 s wait until 15 s.
            if (oldest->lastTyped + m_readDelay > now) {
                m_waitUntil = oldest->lastTyped + m_readDelay;
                return Outcome::Wait;
            }
            slot = oldest;
            if (oldest->lastTyped + m_unreadFor > now)
                next.m_rebound += oldest->c;
        }
        slot->c = c;
        // A key just bound is as good as typed with: a text refused after binding it may
        // still come back for it, and it is not taken away before it is read.
        slot->lastTyped = now;
        next.touch(slot->key.code);
    }
    next.m_waitUntil = m_waitUntil;
    *this = std::move(next);
    return Outcome::Bound;
}

// Times only move forward, so a late report of an earlier moment cannot shorten a key's
// protection.
void SpareSlots::typed(std::u32string_view chars, Clock::time_point when) {
    for (Slot& s : m_slots)
        if (s.c && chars.find(s.c) != std::u32string_view::npos)
            s.lastTyped = std::max(s.lastTyped, when);
}

// `c` must not be 0, which marks a free slot and would match one.
std::optional<SpareSlots::Key> SpareSlots::keyFor(char32_t c, Reach reach) const {
    for (const Slot& s : m_slots)
        if (s.c == c && within(s, reach))
            return s.key;
    return std::nullopt;
}

std::vector<std::uint32_t> SpareSlots::symsOf(int code) const {
    std::vector<std::uint32_t> syms;
    int groups = 0;
    for (const Slot& s : m_slots)
        if (s.key.code == code && s.c)
            groups = std::max(groups, s.key.group + 1);
    // Sized up to the highest group in use, with 0 for gaps: characters at group 0 level 0 and
    // group 1 level 1 give four entries, the middle two 0.
    syms.assign(std::size_t(groups * kLevels), 0);
    for (const Slot& s : m_slots)
        if (s.key.code == code && s.c && s.key.group < groups)
            syms[std::size_t(s.key.group * kLevels + s.key.level)] = keysymFor(s.c);
    return syms;
}

// The code leaves the dirty list too, so the next write does not touch it. This changes the vector
// codes() refers to, so a caller dropping codes in a loop must walk a copy.
void SpareSlots::dropCode(int code) {
    m_codes.erase(std::remove(m_codes.begin(), m_codes.end(), code), m_codes.end());
    m_slots.erase(std::remove_if(m_slots.begin(), m_slots.end(),
                                 [&](const Slot& s) { return s.key.code == code; }),
                  m_slots.end());
    m_dirty.erase(std::remove(m_dirty.begin(), m_dirty.end(), code), m_dirty.end());
}

// The codes stay held, only their characters go; symsOf() then returns nothing for them, which the
// caller writes as an emptied key.
void SpareSlots::freeAll() {
    for (Slot& s : m_slots)
        if (s.c) {
            s.c = 0;
            touch(s.key.code);
        }
}
