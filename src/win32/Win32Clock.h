// SPDX-License-Identifier: MIT
#pragma once

#include "PanelClock.h"

#include <windows.h>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>

/// The core's clock, timers and event pump on the thread's Win32 message loop. Timers are kept
/// here and run when they are due by the clock's own waits, which sleep exactly until the next
/// one; a coarse window timer stands behind them for the loops Windows runs itself (a window
/// being dragged), and no timer ever runs before its time.
class Win32Clock final : public PanelClock, public EventPump {
  public:
    /// Decides about a message before it is dispatched: true when it has been dealt with (a key
    /// swallowed, Return turned into a press) and must not be dispatched.
    using MessageFilter = std::function<bool(MSG&)>;

    Win32Clock();
    ~Win32Clock() override;
    Win32Clock(const Win32Clock&) = delete;
    Win32Clock& operator=(const Win32Clock&) = delete;

    TimerId after(int ms, std::function<void()> fn) override;
    void cancel(TimerId id) override;
    std::chrono::steady_clock::time_point now() const override;
    std::chrono::sys_seconds utcNow() const override;
    void post(std::function<void()> fn) override;
    void pumpEvents(int maxWaitMs) override;

    /// Every message this clock's loops take from the queue goes through the filter first.
    void setMessageFilter(MessageFilter filter) { m_filter = std::move(filter); }
    /// While held, waits end on the millisecond asked for, not on the next 15.6 ms tick of the
    /// system clock. That costs the whole machine power, so it is held only while a delivery
    /// runs, whose keys are timed in milliseconds.
    void holdFineTimer(bool hold);
    /// Runs the message loop until WM_QUIT has been taken (by it, or by a handler's wait
    /// meanwhile); returns its exit code.
    int run();
    /// Whether WM_QUIT has been taken from the queue.
    bool quitting() const { return m_quit; }

  private:
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    /// Dispatches every message in the queue; true when there was one.
    bool drainMessages();
    /// Runs the timers that are due; true when one ran.
    bool runDue();
    /// Runs the calls posted from any thread; true when one ran.
    bool runPosted();
    /// Milliseconds until the next timer is due (rounded up), or INFINITE.
    DWORD msToNextTimer() const;
    /// Waits up to `ms` for a message to arrive.
    void waitForMessage(DWORD ms);
    void armBackstop();

    using Clock = std::chrono::steady_clock;
    struct Timer {
        Clock::time_point due;
        std::function<void()> fn;
    };
    HWND m_window = nullptr; ///< message-only: posted calls and the backstop timer go here
    std::map<TimerId, Timer> m_timers;
    TimerId m_last = 0;
    std::mutex m_postedMutex;
    std::deque<std::function<void()>> m_posted;
    bool m_postPending = false; ///< a wake-up message is in the queue (guarded by the mutex)
    MessageFilter m_filter;
    bool m_quit = false;
    int m_quitCode = 0;
    bool m_periodSet = false;
};
