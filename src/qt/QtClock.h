// SPDX-License-Identifier: MIT
#pragma once

#include "PanelClock.h"

#include <QObject>

#include <unordered_map>

class QTimer;

/// The core's clock, timers and event pump on Qt's event loop.
class QtClock final : public PanelClock, public EventPump {
public:
    QtClock();
    ~QtClock() override;

    TimerId after(int ms, std::function<void()> fn) override;
    void cancel(TimerId id) override;
    std::chrono::steady_clock::time_point now() const override;
    std::chrono::sys_seconds utcNow() const override;
    void post(std::function<void()> fn) override;
    void pumpEvents(int maxWaitMs) override;

private:
    QObject m_context; ///< lives on the core's thread: posted calls run there
    std::unordered_map<TimerId, QTimer*> m_timers;
    TimerId m_last = 0;
};
