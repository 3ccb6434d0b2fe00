// SPDX-License-Identifier: MIT
#pragma once

#include "AirportWeather.h"
#include "DeliveryQueue.h"
#include "Desktop.h"
#include "HotkeySource.h"
#include "MetarFields.h"
#include "MetarSource.h"
#include "PanelClock.h"
#include "PanelView.h"
#include "PhraseCatalogue.h"
#include "Profile.h"
#include "WeatherGlance.h"

#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

/// Where the position file is kept, and why not beside the program when it is not.
struct PositionFileSetup {
    std::string path{};
    std::string besidePath{};   ///< the file beside the program
    std::string whyNotBeside{}; ///< empty when `path` is that file
};

/// The panel: the program's state, its procedures and every handler. It decides everything the
/// panel does and talks to the window, the clock, the network and the desktop only through
/// their interfaces; a front end builds the controls, forwards their events here and fills in
/// the interfaces.
class PanelCore {
public:
    /// The three client heights the window takes at run time.
    enum class HeightState { Compact, Message, Extra };

    struct Collaborators {
        PanelView& view;
        PanelClock& clock;
        EventPump& pump;
        MetarSource& metar;
        Desktop& desktop;
        HotkeySource* hotkeys = nullptr; ///< none: the panel has no hotkeys
    };

    PanelCore(Collaborators with, Profile profile, PositionFileSetup positionFile,
              std::string commandLine);
    ~PanelCore();
    PanelCore(const PanelCore&) = delete;
    PanelCore& operator=(const PanelCore&) = delete;

    const Profile& profile() const { return m_profile; }

    /// The window has been built and is about to be shown: start-up, then the timers.
    void Form_Load();
    /// The window is closing: the place is saved. Runs once, however often it is called.
    void Form_Unload();
    /// Another panel already shows its window (its outer frame, in pixels): a second copy
    /// started after it, which read the same place, is moved off it so as not to hide it.
    void keepClearOf(const PixelRect& other);

    /// A click on the button (or check box) of that name.
    void click(std::string_view control);
    /// A double-click on the label of that name.
    void doubleClick(std::string_view control);
    /// A mouse press anywhere in the panel, before it acts.
    void panelPressed() { ++m_panelPresses; }
    /// Whether keys that reach the panel now must act on nothing (while it delivers).
    bool keysSwallowed() const { return m_swallowKeys; }
    /// The tooltip the control shows now, from the weather of this moment: what a phrase
    /// button would type, what the direction buttons know of each report. Empty where the
    /// control's own tooltip stands.
    std::string toolTip(std::string_view control) const;

    // The program's state.
    Weather weather;
    std::string savedCaption;
    PixelPoint inputLinePos{20, 939};
    PixelPoint cursorPos;
    PixelPoint savedCursorPos;
    int minuteCount = 0;
    bool tickSeen = false;
    std::string commandLine;

    HeightState heightState() const { return m_height; }
    void setHeightState(HeightState h);
    /// Whether the core has the control shown (every control is, until hidden).
    bool isShown(std::string_view control) const;

    /// Gives the keyboard focus to the out-of-view focus sink Command19.
    void cursorwech();
    /// Tells the user something on the message line Label2 and brings that line into view.
    void showMessage(const std::string& text);
    /// The message line's text.
    const std::string& message() const { return m_message; }

    /// A phrase press.
    void phrasePress(const PhraseButton& phrase);

    // Hotkeys (PanelCore_hotkeys.cpp).
    /// The hotkeys the profile gives, in the order they are registered.
    const std::vector<HotkeyBinding>& hotkeys() const { return m_bindings; }
    /// The user pressed the hotkey of that index: its button is pressed.
    void hotkeyPressed(std::size_t index);

    // Weather (PanelCore_weather.cpp).
    /// Fetches the reports; `then` runs when the sequence has ended, or at once when a fetch is
    /// already running.
    void getmetar(std::function<void()> then = {});
    void coma();
    void comb();
    void comc();
    void windRule();
    void Timer1_Timer();
    void Timer2_Timer();
    void Command33_Click();
    void Command42_Click();
    void Command43_Click();
    void Command44_Click();
    bool metarBusy() const { return m_metar.isBusy(); }
    /// Marks the captions of the buttons whose phrases read stale weather, and brings a
    /// tooltip in view up to date.
    void showWeatherAge();

    // Delivery and calibration (PanelCore_delivery.cpp).
    /// Types the phrase as a press composes it now, unless it would type a value not known
    /// yet: then nothing is typed, and the message line says what is missing.
    void deliverPhrase(const PhraseButton& phrase);
    /// Types `phrase` and Enter `repeat` times into the controller client's input line; a
    /// press that comes meanwhile is delivered after it.
    void deliver(const std::string& phrase, int repeat);
    void retmouse();
    void clickpcline();
    void Timer3_Timer();
    void Command32_Click();
    void Command34_Click();
    bool delivering() const { return m_queue.running(); }

    // Placement (PanelCore_placement.cpp).
    void laden();
    void speichern();
    void Label1_DblClick();
    void Label9_DblClick();
    void Command45_Click();
    /// Top and Left of the outer frame, in twips.
    int twipsTop() const;
    int twipsLeft() const;

    void Label10_DblClick();
    void Command48_Click();

private:
    void centre();
    void moveTwips(double top, double left);
    void applyCommandLine();
    void show(std::string_view control, bool visible);
    void startTimer1();
    bool rowInProfile(std::size_t row) const { return row < m_profile.airports.size(); }
    const PhraseButton* phraseOf(std::string_view control) const;
    /// What a press of `phrase` types now: the one composition for typing, preview and tooltip.
    std::string phraseText(const PhraseButton& phrase) const;

    void onReport(Airport airport, const FetchResult& result);
    void showView(bool eastward, bool westward);
    void directionButton(void (PanelCore::*view)());
    AirportGlance glance(std::size_t airport) const;
    std::vector<AirportGlance> glances() const;

    void deliverOnce(const DeliveryRequest& request);
    void registerHotkeys();
    /// Waits for the user to let go of the hotkey's keys, or of every modifier key for a press
    /// by mouse; why nothing may be typed when they are still held after a while.
    std::optional<std::string> keysStillHeld(const std::optional<Hotkey>& hotkey);
    std::optional<Hotkey> hotkeyOf(std::string_view control) const;
    std::string weatherToolTip(std::string_view control) const;
    bool focusTakenByInputLine();
    /// Presses the button under a press the hold kept back; whether it was on this panel.
    bool pressHeld(PixelPoint p);
    void pumpUntil(std::chrono::steady_clock::time_point until);
    void sayNoDelivery();
    void sayWherePlaceIsKept();

    PanelView& m_view;
    PanelClock& m_clock;
    EventPump& m_pump;
    MetarSource& m_metar;
    Desktop& m_desktop;
    Profile m_profile;
    std::vector<PhraseButton> m_phrases; ///< the profile's phrase buttons; never resized
    PositionFileSetup m_positionFile;

    HeightState m_height = HeightState::Compact;
    std::set<std::string, std::less<>> m_hidden;
    std::string m_message;
    bool m_unloaded = false;

    PanelClock::TimerId m_timer1 = 0;
    PanelClock::TimerId m_timer2 = 0;
    PanelClock::TimerId m_timer3 = 0;

    // Weather.
    WeatherOrigins m_origins{};
    WeatherLenders m_lenders{};
    std::array<std::optional<AirportWeather>, 3> m_roundReports; ///< of the running round
    std::array<std::optional<ReceivedReport>, 3> m_reports;
    std::array<std::string, 3> m_failures; ///< of each airport's last transfer; empty after a report

    // Delivery.
    DeliveryQueue m_queue; ///< presses that come during a delivery wait here, in order
    bool m_swallowKeys = false;
    PanelClock::TimerId m_swallowOff = 0;
    unsigned m_panelPresses = 0;
    PixelPoint m_pointerAt; ///< where the delivery last saw or put the pointer

    // Hotkeys.
    HotkeySource* m_hotkeySource = nullptr;
    std::vector<HotkeyBinding> m_bindings;
    std::optional<Hotkey> m_pressHotkey;  ///< the hotkey of the press being handled
    bool m_calibrationKeyTaken = false;   ///< Return is registered for the calibration's end
    std::vector<Hotkey> m_reportedTaken;  ///< refused hotkeys the user has been told of
};
