// SPDX-License-Identifier: MIT
#include "QtClock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

QtClock::QtClock() = default;

QtClock::~QtClock() {
    for (auto& [id, timer] : m_timers)
        delete timer;
}

PanelClock::TimerId QtClock::after(int ms, std::function<void()> fn) {
    const TimerId id = ++m_last;
    auto* timer = new QTimer(&m_context);
    timer->setSingleShot(true);
    // A coarse timer may fire up to a twentieth late; the panel's waits are short and exact.
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, &m_context, [this, id, fn = std::move(fn)] {
        const auto it = m_timers.find(id);
        if (it == m_timers.end())
            return;
        it->second->deleteLater();
        m_timers.erase(it);
        fn();
    });
    m_timers.emplace(id, timer);
    timer->start(std::max(0, ms));
    return id;
}

void QtClock::cancel(TimerId id) {
    const auto it = m_timers.find(id);
    if (it == m_timers.end())
        return;
    it->second->stop();
    it->second->deleteLater();
    m_timers.erase(it);
}

std::chrono::steady_clock::time_point QtClock::now() const {
    return std::chrono::steady_clock::now();
}

std::chrono::sys_seconds QtClock::utcNow() const {
    return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
}

void QtClock::post(std::function<void()> fn) {
    // Queued to an object of the core's thread: safe from any thread.
    QMetaObject::invokeMethod(&m_context, std::move(fn), Qt::QueuedConnection);
}

void QtClock::pumpEvents(int maxWaitMs) {
    if (maxWaitMs <= 0) {
        QCoreApplication::processEvents();
        return;
    }
    // Sleeps until an event comes, and this timer's is one.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    wake.start(maxWaitMs);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}
