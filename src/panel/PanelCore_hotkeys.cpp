// SPDX-License-Identifier: MIT
// Hotkeys: a key combination pressed in any window presses its button on the panel.
#include "PanelCore.h"

#include <algorithm>
#include <cstdio>

namespace {

using std::chrono::milliseconds;

// How long a delivery waits for the user to let go of a hotkey's keys, or of the modifier keys
// held through a click. A chord is released within a few hundred milliseconds; keys held longer
// are held for another reason, and the phrase typed then would mix with them.
constexpr milliseconds kReleaseWait{2000};

// How often the keys are asked about meanwhile.
constexpr int kReleasePollMs = 5;

// What the calibration's Return is registered as while a hotkey started it: the user's hands
// are on the keyboard and the focus stays in the client, where the Return would otherwise go.
const Hotkey kCalibrationReturn{0, findHotkeyKey("Return")};

} // namespace

void PanelCore::registerHotkeys() {
    if (!m_hotkeySource || m_bindings.empty())
        return;
    // Said at start, beside what else the message line says then (that phrases cannot be
    // typed on this desktop, say).
    const auto say = [this](const std::string& text) {
        showMessage(m_message.empty() ? text : m_message + " " + text);
    };
    if (const auto why = m_hotkeySource->unavailable()) {
        say(*why);
        return;
    }
    std::vector<Hotkey> keys;
    for (const HotkeyBinding& b : m_bindings)
        keys.push_back(b.hotkey);
    if (m_calibrationKeyTaken)
        keys.push_back(kCalibrationReturn);
    std::vector<std::string> newlyTaken, newlyMissing;
    std::size_t refused = 0;
    for (std::size_t i : m_hotkeySource->registerHotkeys(keys)) {
        if (i >= m_bindings.size())
            continue; // Return held by another program: the calibration takes it on the panel
        ++refused;
        const Hotkey& h = m_bindings[i].hotkey;
        if (std::find(m_reportedTaken.begin(), m_reportedTaken.end(), h) != m_reportedTaken.end())
            continue;
        m_reportedTaken.push_back(h);
        const bool missing = !m_hotkeySource->hasKeysFor(h);
        (missing ? newlyMissing : newlyTaken).push_back(h.text());
        if (missing)
            std::fprintf(stderr,
                         "pult: the hotkey %s has no key on this keyboard; it does nothing\n",
                         h.text().c_str());
        else
            std::fprintf(stderr, "pult: the hotkey %s is held by %s; it does nothing\n",
                         h.text().c_str(), m_hotkeySource->heldBy().c_str());
    }
    // "The hotkey X has no key on this keyboard and does nothing here; the hotkeys Y and Z are
    // held by another program and do nothing here; the other hotkeys work." The others work
    // only where some do: a second copy of the panel is refused them all.
    std::string said;
    const auto add = [&](const std::vector<std::string>& names, const char* one, const char* many) {
        if (names.empty())
            return;
        const bool single = names.size() == 1;
        said += std::string(said.empty() ? "The hotkey" : "; the hotkey") + (single ? " " : "s ") +
                inWords(names) + (single ? one : many) +
                (single ? " and does nothing here" : " and do nothing here");
    };
    add(newlyMissing, " has no key on this keyboard", " have no key on this keyboard");
    const std::string holder = " held by " + m_hotkeySource->heldBy();
    add(newlyTaken, (" is" + holder).c_str(), (" are" + holder).c_str());
    if (!said.empty())
        say(said + (refused < m_bindings.size() ? "; the other hotkeys work." : "."));
}

void PanelCore::hotkeyPressed(std::size_t index) {
    if (index == m_bindings.size() && m_calibrationKeyTaken) {
        Command34_Click();
        return;
    }
    if (index >= m_bindings.size() || m_unloaded)
        return;
    const HotkeyBinding& b = m_bindings[index];
    // A button the view hides is one the user cannot see: the runways of the other direction.
    if (!isShown(b.name)) {
        showMessage(b.hotkey.text() +
                    " belongs to a button out of view (the runways of the other direction); "
                    "nothing was typed.");
        return;
    }
    // Return is taken before the message line asks for it.
    if (b.name == "Command32" && !m_calibrationKeyTaken) {
        m_calibrationKeyTaken = true;
        registerHotkeys();
    }
    m_pressHotkey = b.hotkey;
    click(b.name);
    m_pressHotkey.reset();
}

std::optional<std::string> PanelCore::keysStillHeld(const std::optional<Hotkey>& hotkey) {
    if (!m_hotkeySource)
        return std::nullopt;
    const Hotkey keys = hotkey.value_or(Hotkey{}); // without a key: the modifier keys alone
    const auto deadline = m_clock.now() + kReleaseWait;
    while (m_hotkeySource->held(keys)) {
        if (m_clock.now() >= deadline)
            return hotkey ? "Nothing was typed: " + hotkey->text() +
                                " or another modifier key was still held 2 s after the press. "
                                "Let go of the keys and press it again."
                          : std::string("Nothing was typed: Ctrl, Alt, Shift or another "
                                        "modifier key was still held 2 s after the press. Let "
                                        "go of the keys and press the button again.");
        pumpUntil(std::min(deadline, m_clock.now() + milliseconds(kReleasePollMs)));
    }
    return std::nullopt;
}

std::optional<Hotkey> PanelCore::hotkeyOf(std::string_view control) const {
    for (const HotkeyBinding& b : m_bindings)
        if (b.name == control)
            return b.hotkey;
    return std::nullopt;
}
