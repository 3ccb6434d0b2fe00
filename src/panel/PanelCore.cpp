// SPDX-License-Identifier: MIT
#include "PanelCore.h"

#include "ControlTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

int clientHeightTwips(PanelCore::HeightState h) {
    switch (h) {
    case PanelCore::HeightState::Compact:
        return kCompactHeightTwips;
    case PanelCore::HeightState::Message:
        return kMessageHeightTwips;
    case PanelCore::HeightState::Extra:
        return kExtraHeightTwips;
    }
    // Every enumerator returns inside the switch, so this line answers only for a value cast from
    // outside the enumeration.
    return kCompactHeightTwips;
}

} // namespace

// `m_phrases` and `m_bindings` are built from `m_profile`, not from the parameter, which has been
// moved from by then. This relies on the header declaring `m_profile` before both.
PanelCore::PanelCore(Collaborators with, Profile profile, PositionFileSetup positionFile,
                     std::string commandLineText)
    : commandLine(std::move(commandLineText)), m_view(with.view), m_clock(with.clock),
      m_pump(with.pump), m_metar(with.metar), m_desktop(with.desktop),
      m_profile(std::move(profile)), m_phrases(phraseButtons(m_profile)),
      m_positionFile(std::move(positionFile)), m_hotkeySource(with.hotkeys),
      m_bindings(hotkeyBindings(m_profile)) {
    // Station r, lender r and profile row r are the same airport; rows beyond `kMaxAirportRows`
    // are neither fetched nor lent to.
    std::vector<std::string> codes;
    for (std::size_t r = 0; r < m_profile.airports.size() && r < kMaxAirportRows; ++r) {
        codes.push_back(m_profile.airports[r].icao);
        m_lenders[r] = m_profile.airports[r].weatherFrom;
    }
    m_metar.setStations(std::move(codes));
    // The desktop's waits for the window system keep the window alive.
    m_desktop.whileWaiting = [this] { m_pump.pumpEvents(0); };
    // This only connects the callback; the keys themselves are registered at the end of
    // `Form_Load`.
    if (m_hotkeySource)
        m_hotkeySource->pressed = [this](std::size_t i) { hotkeyPressed(i); };
}

// The collaborators are held by reference or pointer and can outlive the panel, so each callback
// that captured `this` must be taken back here.
PanelCore::~PanelCore() {
    m_desktop.whileWaiting = {};
    if (m_hotkeySource) {
        m_hotkeySource->pressed = {};
        if (!m_bindings.empty())
            m_hotkeySource->releaseHotkeys();
    }
    // Zero means no timer was started. An id whose call has already run, as `m_timer3` keeps after
    // its tick, is ignored by `cancel`.
    for (PanelClock::TimerId id : {m_timer1, m_timer2, m_timer3, m_swallowOff})
        if (id)
            m_clock.cancel(id);
}

void PanelCore::Form_Load() {
    // The profile's texts stand in the controls before anything is shown.
    for (const PhraseButton& p : m_phrases)
        if (!p.caption.empty())
            m_view.setText(p.name, p.caption);
    for (std::size_t r = 0; r < m_profile.airports.size() && r < kEastLabels.size(); ++r) {
        m_view.setText(kEastLabels[r], m_profile.airports[r].east.label);
        m_view.setText(kWestLabels[r], m_profile.airports[r].west.label);
    }
    m_view.setCaption(m_profile.caption);

    // Read back before the start-up caption replaces it, so `savedCaption` holds the profile's
    // caption.
    savedCaption = m_view.caption();
    m_view.setCaption(m_profile.startupCaption);
    centre();
    setHeightState(HeightState::Compact);
    // Staying on top is the front end's: the window is made a topmost tool window.
    minuteCount = 0;
    inputLinePos = {20, 939};
    for (const auto& labels : {kEastLabels, kWestLabels})
        for (std::string_view name : labels)
            show(name, false);
    // The grid rows a profile does not give stay hidden for good.
    for (const GridColumn& c : gridColumns())
        for (std::size_t r = m_profile.airports.size(); r < kMaxAirportRows; ++r)
            for (std::string_view name : {c.east[r], c.west[r]})
                show(name, false);
    // Loading follows `centre()`, and the command line follows loading, so a place set by a later
    // step wins over an earlier one.
    laden();
    applyCommandLine();
    m_view.setFocus("Command1");

    // The timers run from the window's creation on: Timer3 ticks once, Timer2 runs the first
    // fetch, Timer1 counts the minutes.
    tickSeen = false;
    m_timer3 = m_clock.after(10, [this] { Timer3_Timer(); });
    m_timer2 = m_clock.after(2000, [this] {
        // The timer has fired, so its id is dropped before the handler runs and nothing is left to
        // cancel.
        m_timer2 = 0;
        Timer2_Timer();
    });
    startTimer1();
    sayNoDelivery();
    sayWherePlaceIsKept();
    registerHotkeys();
}

// The clock's timers are one-shot, so each tick arms the next. Arming comes before the handler, so
// a slow handler does not push the next minute back, and `m_timer1` names the pending call for the
// destructor.
void PanelCore::startTimer1() {
    m_timer1 = m_clock.after(60000, [this] {
        startTimer1();
        Timer1_Timer();
    });
}

void PanelCore::Form_Unload() {
    if (m_unloaded)
        return;
    // Set before the work below, so a second call made during it returns at once.
    m_unloaded = true;
    // Another program may take the same keys once the panel is gone.
    if (m_hotkeySource && !m_bindings.empty())
        m_hotkeySource->releaseHotkeys();
    m_view.repaint();
    speichern();
}

// Phrase buttons are looked up first, then the fixed handlers; a name found in neither, such as a
// check box's, does nothing.
void PanelCore::click(std::string_view control) {
    if (const PhraseButton* p = phraseOf(control))
        return phrasePress(*p);
    static constexpr struct {
        std::string_view name;
        void (PanelCore::*handler)();
    } kHandlers[] = {
        {"Command32", &PanelCore::Command32_Click}, {"Command33", &PanelCore::Command33_Click},
        {"Command34", &PanelCore::Command34_Click}, {"Command42", &PanelCore::Command42_Click},
        {"Command43", &PanelCore::Command43_Click}, {"Command44", &PanelCore::Command44_Click},
        {"Command45", &PanelCore::Command45_Click}, {"Command48", &PanelCore::Command48_Click},
    };
    for (const auto& h : kHandlers)
        if (h.name == control)
            return (this->*h.handler)();
}

void PanelCore::doubleClick(std::string_view control) {
    if (control == "Label10")
        Label10_DblClick();
    else if (control == "Label1")
        Label1_DblClick();
    else if (control == "Label9")
        Label9_DblClick();
}

// The pointer aims into `m_phrases` and stays valid because that vector is never resized; null
// means the control is no phrase button.
const PhraseButton* PanelCore::phraseOf(std::string_view control) const {
    const auto p = std::find_if(m_phrases.begin(), m_phrases.end(),
                                [&](const PhraseButton& b) { return b.name == control; });
    return p == m_phrases.end() ? nullptr : &*p;
}

void PanelCore::show(std::string_view control, bool visible) {
    if (visible) {
        // The set's transparent comparator lets a `string_view` be looked up without building a
        // string.
        if (const auto it = m_hidden.find(control); it != m_hidden.end())
            m_hidden.erase(it);
    } else {
        m_hidden.emplace(control);
    }
    m_view.setVisible(control, visible);
}

// A name never passed to `show` counts as shown, even if no such control exists.
bool PanelCore::isShown(std::string_view control) const { return !m_hidden.contains(control); }

void PanelCore::setHeightState(HeightState h) {
    m_height = h;
    m_view.setClientHeight(clientHeightTwips(h));
}

void PanelCore::cursorwech() { m_view.setFocus("Command19"); }

void PanelCore::showMessage(const std::string& text) {
    m_message = text;
    m_view.setText("Label2", text);
    // Only the compact window grows; after `Label10_DblClick` the height is `Extra` and stays so.
    if (m_height == HeightState::Compact)
        setHeightState(HeightState::Message);
}

std::string PanelCore::phraseText(const PhraseButton& phrase) const {
    return composePhrase(phrase, weather, m_profile.windWords);
}

// With Check1 ticked a press is a preview: the phrase goes to the window caption and nothing is
// delivered. Extra-row phrases leave the caption alone, and Command1 does not hand the focus to
// the sink.
void PanelCore::phrasePress(const PhraseButton& phrase) {
    if (!m_view.isChecked("Check1")) {
        deliverPhrase(phrase);
        return;
    }
    if (!phrase.extraRow)
        m_view.setCaption(phraseText(phrase));
    if (phrase.name != "Command1")
        cursorwech();
}

void PanelCore::Label10_DblClick() { setHeightState(HeightState::Extra); }
// The message text is kept; the next `showMessage` opens the line again.
void PanelCore::Command48_Click() { setHeightState(HeightState::Compact); }
