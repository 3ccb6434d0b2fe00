// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

/// Time and one-shot timers on the core's thread, from the front end's event loop.
class PanelClock {
public:
    using TimerId = std::uint64_t;

    virtual ~PanelClock() = default;

    /// Calls `fn` once on the core's thread after `ms` milliseconds (precisely, not up to a
    /// twentieth later as coarse timers do). Returns a non-zero id for cancel().
    virtual TimerId after(int ms, std::function<void()> fn) = 0;
    /// Cancels a call that has not been made; an id already called or cancelled is ignored.
    virtual void cancel(TimerId id) = 0;
    /// A monotonic clock for waits and their bounds.
    virtual std::chrono::steady_clock::time_point now() const = 0;
    /// The time of day in UTC, against which the reports' ages are read.
    virtual std::chrono::sys_seconds utcNow() const = 0;
    /// Calls `fn` on the core's thread soon. The one call that may come from any thread: how a
    /// worker hands its result over.
    virtual void post(std::function<void()> fn) = 0;
};

/// The front end's event loop, run from inside a handler that has to wait.
class EventPump {
public:
    virtual ~EventPump() = default;

    /// Processes the window events that are pending (timer ticks, paints, clicks); when none is,
    /// waits up to `maxWaitMs` for one. Handlers may run inside, a press's among them.
    virtual void pumpEvents(int maxWaitMs) = 0;
};
