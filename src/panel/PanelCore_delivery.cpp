// SPDX-License-Identifier: MIT
// The delivery side of the panel: typing a phrase into the controller client, and calibration.
#include "PanelCore.h"

#include "ControlTable.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Upper bound of the wait for the keyboard focus to reach the clicked window. Window managers
// hand the focus over asynchronously, often later than one Timer3 tick, and a client busy when
// it is clicked may take it only much later. Keys sent while the focus is still in the panel
// would land in the panel, so after this wait nothing is typed.
constexpr milliseconds kFocusWait{2000};

// How often the focus is asked about while it is on its way.
constexpr int kFocusPollMs = 2;

// Upper bound of the Timer3 wait, in case the timer never ticks.
constexpr milliseconds kTickWait{1000};

// How long after the last delivery keys reaching the panel are still swallowed: keys typed for
// the client that the window system hands to the panel arrive a moment after they were sent.
constexpr int kSwallowAfterMs = 100;

// How many times the click on the input line is made again when the user's press on the panel
// took the focus back from it: the hold lets go for the panel's own click, and a press that
// falls into that moment reaches the window manager after the click.
constexpr int kClickAttempts = 3;

// How often the pointer is read again when the user moved it just as the panel took it to the
// input line.
constexpr int kPointerTakes = 3;

// Said where the user looks, at start and at each press that cannot be delivered: a user who
// started the panel from a menu never sees standard error.
const char* const kNoDelivery = "Phrases cannot be typed into other windows on this desktop "
                                "(that needs X11 or Windows); previews in the title still work.";

const char* const kCalibrationRequest =
    "Bitte Mouse auf Pro-Controller Eingabe Zeile (am Anfang) plazieren, dann RETURN drücken!";
const char* const kFocusNotTaken =
    "Nothing was typed: the input line did not take the keyboard focus (point at it again "
    "with PC).";

} // namespace

void PanelCore::deliverPhrase(const PhraseButton& phrase) {
    // A clearance without its wind or QNH would be a wrong one: none of it is typed.
    if (const std::string missing = missingValues(phrase, weather, m_profile.windWords);
        !missing.empty()) {
        m_pressHotkey.reset();
        showMessage(missing + ": nothing was typed");
        cursorwech();
        return;
    }
    deliver(phraseText(phrase), phrase.repeat);
}

void PanelCore::deliver(const std::string& phrase, int repeat) {
    // A press that comes while a delivery runs is delivered after it, in order; started inside
    // it, it would take the pointer's place at the input line as the place to return to.
    std::optional<DeliveryRequest> request =
        m_queue.offer({phrase, repeat, std::exchange(m_pressHotkey, std::nullopt)});
    if (!request)
        return;
    m_swallowKeys = true;
    m_view.setDelivering(true);
    if (m_swallowOff)
        m_clock.cancel(std::exchange(m_swallowOff, 0));
    while (request) {
        deliverOnce(*request);
        request = m_queue.next();
    }
    m_swallowOff = m_clock.after(kSwallowAfterMs, [this] {
        m_swallowOff = 0;
        m_swallowKeys = false;
        m_view.setDelivering(false);
    });
}

void PanelCore::deliverOnce(const DeliveryRequest& request) {
    if (!m_desktop.canDeliver()) {
        sayNoDelivery();
        cursorwech();
        return;
    }
    // Keys the user still holds would reach the client along with the phrase: Ctrl and Alt
    // would turn its letters into the client's shortcuts, and Enter into another key. A press
    // by mouse waits for them as a hotkey's does. What a killed panel left held is no key of
    // the user's: it is let go of first, or the press would wait for it in vain.
    m_desktop.releaseWhatTheGoneHeld();
    if (const auto held = keysStillHeld(request.hotkey)) {
        showMessage(*held);
        cursorwech();
        return;
    }
    const std::string& phrase = request.phrase;
    const int repeat = request.repeat;
    // From here on the user's presses reach no window: a click on the panel would take the
    // keyboard focus from the client in the middle of the phrase. They are played on the
    // panel's buttons once this delivery is done, and so wait their turn.
    m_desktop.holdPointer();
    retmouse();
    // The desktop may find it cannot type now (another program's turn on the display), or
    // cannot type this text whole; then nothing of it is typed, and the user is told why.
    const std::optional<std::string> problem = m_desktop.deliveryProblem();
    const bool clicked = !problem; // the pointer goes to the input line
    if (problem) {
        showMessage(*problem);
    } else if (focusTakenByInputLine()) {
        // Return, taken from every window while the calibration waits for it, would take the
        // phrase's Enter too: it is given back while the panel types.
        const bool returnTaken = std::exchange(m_calibrationKeyTaken, false);
        if (returnTaken)
            registerHotkeys();
        m_desktop.typeLines(phrase, repeat);
        m_desktop.waitProcessed();
        if (returnTaken) {
            m_calibrationKeyTaken = true;
            registerHotkeys();
        }
        if (const auto typedNothing = m_desktop.deliveryProblem())
            showMessage(*typedNothing);
    } else {
        showMessage(kFocusNotTaken);
    }
    // Back where it was taken from, unless the user has moved it meanwhile: put back over the
    // button just pressed, it would turn the user's next press into another one of that.
    if (clicked)
        m_desktop.movePointerFrom(inputLinePos, savedCursorPos);
    const std::vector<PixelPoint> held = m_desktop.releasePointer();
    cursorwech();
    for (PixelPoint p : held) {
        // A press made while the panel had the pointer on the input line was made where the
        // user last saw it: the place the pointer was taken from.
        if (clicked && p == inputLinePos) {
            if (!pressHeld(savedCursorPos))
                m_desktop.passPress(savedCursorPos);
        } else {
            pressHeld(p);
        }
    }
}

bool PanelCore::pressHeld(PixelPoint p) {
    // The button under the press, as the window shows it now: a press outside the client area,
    // or on a hidden control, presses nothing.
    const WindowPlace w = m_view.place();
    if (!PixelRect{0, 0, w.client.width, w.client.height}.contains(p.x - w.client.x,
                                                                   p.y - w.client.y))
        return false;
    const int x = int(std::floor((p.x - w.client.x) / w.scale));
    const int y = int(std::floor((p.y - w.client.y) / w.scale));
    for (const ControlSpec& c : controlTable()) {
        if (c.kind != ControlKind::Button && c.kind != ControlKind::CheckBox)
            continue;
        if (isShown(c.name) && controlPixels(c.rect).contains(x, y)) {
            m_view.click(c.name);
            return true;
        }
    }
    return true;
}

void PanelCore::pumpUntil(Clock::time_point until) {
    for (auto now = m_clock.now(); now < until; now = m_clock.now())
        m_pump.pumpEvents(int(std::chrono::ceil<milliseconds>(until - now).count()));
}

bool PanelCore::focusTakenByInputLine() {
    // Typed only once the focus is in the window that was clicked: on its way from the panel
    // it may be with no window or with the window manager for a moment, and keys sent then are
    // lost.
    const auto taken = [this] {
        return !m_desktop.keyboardFocusIn(m_view.nativeWindow()) &&
               m_desktop.keyboardFocusAt(inputLinePos);
    };
    for (int attempt = 1;; ++attempt) {
        const unsigned pressesBefore = m_panelPresses;
        clickpcline();
        const auto deadline = m_clock.now() + kFocusWait;
        bool clickAgain = false;
        while (!clickAgain && !taken()) {
            if (m_clock.now() >= deadline)
                return false;
            pumpUntil(m_clock.now() + milliseconds(kFocusPollMs));
            // A press of the user's on the panel right after the click: the window manager
            // gave the panel the focus back. That press waits its turn in the queue; the click
            // is made again.
            clickAgain = attempt < kClickAttempts && m_panelPresses != pressesBefore &&
                         m_desktop.keyboardFocusIn(m_view.nativeWindow());
        }
        if (!clickAgain)
            return true;
    }
}

void PanelCore::sayNoDelivery() {
    if (!m_desktop.canDeliver())
        showMessage(kNoDelivery);
}

void PanelCore::retmouse() {
    cursorPos = m_desktop.cursorPos();
    savedCursorPos = cursorPos;
    m_pointerAt = cursorPos;
}

void PanelCore::clickpcline() {
    // The pause before the click only has to let the pointer arrive: the move returns once the
    // window system reports it there. The pointer is taken from where the panel last saw it; a
    // user who moved it since is on the way to another press, and it comes back there.
    bool taken = false;
    for (int i = 0; i < kPointerTakes && !taken; ++i) {
        if (i > 0)
            retmouse();
        taken = m_desktop.movePointerFrom(m_pointerAt, inputLinePos);
    }
    if (!taken)
        m_desktop.setCursorPos(inputLinePos);
    m_pointerAt = inputLinePos;
    m_desktop.leftDown();
    m_desktop.leftUp();
    tickSeen = false;
    if (m_timer3)
        m_clock.cancel(m_timer3);
    m_timer3 = m_clock.after(10, [this] { Timer3_Timer(); });
    const auto deadline = m_clock.now() + kTickWait;
    while (!tickSeen && m_clock.now() < deadline)
        m_pump.pumpEvents(int(std::chrono::ceil<milliseconds>(deadline - m_clock.now()).count()));
}

void PanelCore::Timer3_Timer() {
    tickSeen = true;
    m_timer3 = 0; // a one-shot: it does not tick again until enabled
}

void PanelCore::Command32_Click() {
    m_message = kCalibrationRequest;
    m_view.setText("Label2", m_message);
    setHeightState(HeightState::Message);
    m_view.setFocus("Command34");
}

void PanelCore::Command34_Click() {
    cursorPos = m_desktop.cursorPos();
    inputLinePos = cursorPos;
    if (m_calibrationKeyTaken) {
        m_calibrationKeyTaken = false;
        registerHotkeys();
    }
    m_message.clear();
    m_view.setText("Label2", m_message);
    setHeightState(HeightState::Compact);
}
