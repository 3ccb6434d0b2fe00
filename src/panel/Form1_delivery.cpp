// SPDX-License-Identifier: MIT
// The delivery side of the window: typing a phrase into the controller client, and calibration.
#include "Form1.h"

#include "DeliveryQueue.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>

namespace {

// Upper bound of the wait for the keyboard focus to leave the panel after the click. Window
// managers hand the focus to the clicked window asynchronously, often later than one Timer3
// tick, and a client busy when it is clicked may take it only much later. Keys sent while the
// focus is still in the panel would land in the panel, so after this wait nothing is typed.
constexpr int kFocusWaitMs = 2000;

// Upper bound of the Timer3 wait, in case the timer never ticks.
constexpr int kTickWaitMs = 1000;

// Said where the user looks, at start and at each press that cannot be delivered: a user who
// started the panel from a menu never sees standard error.
const char* const kNoDelivery = "Phrases cannot be typed into other windows on this desktop "
                                "(that needs X11 or Windows); previews in the title still work.";

// How long after the last delivery keys reaching the panel are still swallowed: keys typed for
// the client that the window system hands to the panel arrive a moment after they were sent.
constexpr int kSwallowAfterMs = 100;

const char* const kCalibrationRequest =
    "Bitte Mouse auf Pro-Controller Eingabe Zeile (am Anfang) plazieren, dann RETURN drücken!";
const char* const kFocusNotTaken =
    "Nothing was typed: the input line did not take the keyboard focus (point at it again "
    "with PC).";

/// Processes pending window events for about `ms` milliseconds, sleeping while there are none.
void pumpFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// How many times the click on the input line is made again when the user's press on the panel
// took the focus back from it: the hold lets go for the panel's own click, and a press that
// falls into that moment reaches the window manager after the click.
constexpr int kClickAttempts = 3;

/// Keeps keys from acting in the panel while it delivers: should the focus come back to the
/// panel mid-phrase, a typed space or Enter would press the button that holds the focus. Also
/// counts the presses that reach the panel meanwhile (they act as usual).
class KeySwallower : public QObject {
public:
    explicit KeySwallower(QWidget* panel) : m_panel(panel) {
        m_off.setSingleShot(true);
        m_off.setInterval(kSwallowAfterMs);
        m_off.callOnTimeout([this] { qApp->removeEventFilter(this); });
    }
    void on() {
        m_off.stop();
        qApp->removeEventFilter(this); // installed once only
        qApp->installEventFilter(this);
    }
    void offSoon() { m_off.start(); }
    unsigned presses() const { return m_presses; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
            return inPanel(o);
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (inPanel(o))
                ++m_presses;
            return false;
        default:
            return false;
        }
    }

private:
    bool inPanel(QObject* o) const {
        auto* w = qobject_cast<QWidget*>(o);
        return w && (w == m_panel || m_panel->isAncestorOf(w));
    }

    QWidget* m_panel;
    QTimer m_off;
    unsigned m_presses = 0;
};

} // namespace

struct Form1::DeliveryState {
    explicit DeliveryState(QWidget* panel) : swallower(panel) {}
    DeliveryQueue queue;
    KeySwallower swallower;
};
void Form1::DeliveryStateDeleter::operator()(DeliveryState* s) const { delete s; }

void Form1::initDelivery() {
    m_deliveryState.reset(new DeliveryState(this));
    // The desktop's waits for the window system keep the window alive.
    m_desktop.whileWaiting = [] { QCoreApplication::processEvents(); };
    Timer3.setInterval(10);
    // Ten milliseconds, not up to a twentieth more as a coarse timer may take.
    Timer3.setTimerType(Qt::PreciseTimer);
    connect(&Timer3, &QTimer::timeout, this, [this] { Timer3_Timer(); });
    Timer3.start();
}

bool Form1::delivering() const { return m_deliveryState->queue.running(); }

void Form1::deliver(const std::string& phrase, int repeat) {
    // A press that comes while a delivery runs is delivered after it, in order; started inside
    // it, it would take the pointer's place at the input line as the place to return to.
    std::optional<DeliveryRequest> request = m_deliveryState->queue.offer({phrase, repeat});
    if (!request)
        return;
    m_deliveryState->swallower.on();
    while (request) {
        deliverOnce(request->phrase, request->repeat);
        request = m_deliveryState->queue.next();
    }
    m_deliveryState->swallower.offSoon();
}

void Form1::deliverOnce(const std::string& phrase, int repeat) {
    if (!m_desktop.canDeliver()) {
        sayNoDelivery();
        cursorwech();
        return;
    }
    // From here on the user's presses reach no window: a click on the panel would take the
    // keyboard focus from the client in the middle of the phrase. They are played on the
    // panel's buttons once this delivery is done, and so wait their turn.
    m_desktop.holdPointer();
    retmouse();
    if (m_desktop.deliveryProblem()) {
        showMessage(QString::fromStdString(*m_desktop.deliveryProblem()));
    } else if (focusTakenByInputLine()) {
        m_desktop.typeLines(phrase, repeat);
        m_desktop.waitProcessed();
        if (m_desktop.deliveryProblem())
            showMessage(QString::fromStdString(*m_desktop.deliveryProblem()));
    } else {
        showMessage(QString::fromUtf8(kFocusNotTaken));
    }
    m_desktop.setCursorPos(savedCursorPos);
    const std::vector<PixelPoint> held = m_desktop.releasePointer();
    cursorwech();
    for (PixelPoint p : held)
        pressHeld(p);
}

void Form1::pressHeld(PixelPoint p) {
    const QPoint local = mapFromGlobal(QPoint(p.x, p.y));
    auto* b = qobject_cast<QAbstractButton*>(childAt(local));
    if (b && b->isVisible() && b->isEnabled())
        b->click();
}

bool Form1::focusTakenByInputLine() {
    // Typed only once the focus is in the window that was clicked: on its way from the panel
    // it may be with no window or with the window manager for a moment, and keys sent then are
    // lost.
    const auto taken = [this] {
        return !m_desktop.keyboardFocusIn(std::uintptr_t(internalWinId())) &&
               m_desktop.keyboardFocusAt(inputLinePos);
    };
    for (int attempt = 1;; ++attempt) {
        const unsigned pressesBefore = m_deliveryState->swallower.presses();
        clickpcline();
        QElapsedTimer waited;
        waited.start();
        bool clickAgain = false;
        while (!clickAgain && !taken()) {
            if (waited.elapsed() >= kFocusWaitMs)
                return false;
            pumpFor(2);
            // A press of the user's on the panel right after the click: the window manager
            // gave the panel the focus back. That press waits its turn in the queue; the click
            // is made again.
            clickAgain = attempt < kClickAttempts &&
                         m_deliveryState->swallower.presses() != pressesBefore &&
                         m_desktop.keyboardFocusIn(std::uintptr_t(internalWinId()));
        }
        if (!clickAgain)
            return true;
    }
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
    // The pause before the click only has to let the pointer arrive: setCursorPos returns once
    // the window system reports it there.
    m_desktop.setCursorPos(inputLinePos);
    m_desktop.leftDown();
    m_desktop.leftUp();
    tickSeen = false;
    Timer3.start();
    QElapsedTimer waited;
    waited.start();
    while (!tickSeen && waited.elapsed() < kTickWaitMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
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
