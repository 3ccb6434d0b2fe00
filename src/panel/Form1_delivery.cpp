// SPDX-License-Identifier: MIT
// The delivery side of the window: typing a phrase into the controller client, and calibration.
#include "Form1.h"

#include "DeliveryQueue.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>

#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The pause between putting the pointer on the input line and clicking there, so the client
// sees the pointer arrive before the button goes down.
constexpr auto kClickPause = 10ms;

// Upper bound of the wait for the keyboard focus to leave the panel after the click. Window
// managers hand the focus to the clicked window asynchronously, often later than one Timer3
// tick, and keys sent before that land in the panel. When nothing under the input line takes
// the focus, the keys go, after this wait, wherever the focus is.
constexpr int kFocusWaitMs = 500;

// Upper bound of the Timer3 wait, in case the timer never ticks.
constexpr int kTickWaitMs = 1000;

// Said where the user looks, at start and at each press that cannot be delivered: a user who
// started the panel from a menu never sees standard error.
const char* const kNoDelivery = "Phrases cannot be typed into other windows on this desktop "
                                "(that needs X11 or Windows); previews in the title still work.";

const char* const kCalibrationRequest =
    "Bitte Mouse auf Pro-Controller Eingabe Zeile (am Anfang) plazieren, dann RETURN drücken!";

/// Processes pending window events for about `ms` milliseconds, sleeping while there are none.
void pumpFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

struct Form1::DeliveryState {
    DeliveryQueue queue;
};
void Form1::DeliveryStateDeleter::operator()(DeliveryState* s) const { delete s; }

void Form1::initDelivery() {
    m_deliveryState.reset(new DeliveryState);
    Timer3.setInterval(10);
    connect(&Timer3, &QTimer::timeout, this, [this] { Timer3_Timer(); });
    Timer3.start();
}

bool Form1::delivering() const { return m_deliveryState->queue.running(); }

void Form1::deliver(const std::string& phrase, int repeat) {
    // A press that comes while a delivery waits for its click is delivered after it, in order;
    // started inside it, it would take the pointer's place at the input line as the place to
    // return to.
    std::optional<DeliveryRequest> request = m_deliveryState->queue.offer({phrase, repeat});
    while (request) {
        deliverOnce(request->phrase, request->repeat);
        request = m_deliveryState->queue.next();
    }
}

void Form1::deliverOnce(const std::string& phrase, int repeat) {
    if (!m_desktop.canDeliver()) {
        sayNoDelivery();
        cursorwech();
        return;
    }
    retmouse();
    clickpcline();
    for (int i = 0; i < repeat; ++i) {
        m_desktop.typeText(phrase);
        m_desktop.pressEnter();
        m_desktop.waitProcessed();
    }
    m_desktop.setCursorPos(savedCursorPos);
    cursorwech();
}

void Form1::sayNoDelivery() {
    if (!m_desktop.canDeliver())
        showMessage(QString::fromUtf8(kNoDelivery));
}

void Form1::retmouse() {
    cursorPos = m_desktop.cursorPos();
    savedCursorPos = cursorPos;
}

void Form1::clickpcline() {
    m_desktop.setCursorPos(inputLinePos);
    std::this_thread::sleep_for(kClickPause);
    m_desktop.leftDown();
    m_desktop.leftUp();
    tickSeen = false;
    Timer3.start();
    QElapsedTimer waited;
    waited.start();
    while (!tickSeen && waited.elapsed() < kTickWaitMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Then until the click has taken the focus away from the panel.
    waited.restart();
    while (m_desktop.keyboardFocusIn(std::uintptr_t(internalWinId())) &&
           waited.elapsed() < kFocusWaitMs)
        pumpFor(2);
}

void Form1::Timer3_Timer() {
    tickSeen = true;
    Timer3.stop();
}

void Form1::Command32_Click() {
    label("Label2")->setText(QString::fromUtf8(kCalibrationRequest));
    setHeightState(HeightState::Message);
    button("Command34")->setFocus();
}

void Form1::Command34_Click() {
    cursorPos = m_desktop.cursorPos();
    inputLinePos = cursorPos;
    label("Label2")->clear();
    setHeightState(HeightState::Compact);
}
