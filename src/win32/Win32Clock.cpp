// SPDX-License-Identifier: MIT
#include "Win32Clock.h"

#include <timeapi.h>

#include <algorithm>

namespace {

// Runs timers, posted calls and window messages on one thread's message loop. run and pumpEvents
// alternate between running due timers and draining the queue, then sleep until a message or the
// next timer; posted calls arrive as a message to the hidden window, whose procedure runs them.
// Only the posted queue and its flag are guarded by a mutex, so timers belong to the window's
// thread.
constexpr UINT kPostedMessage = WM_APP + 1;
constexpr UINT_PTR kBackstopTimer = 1;
constexpr wchar_t kClassName[] = L"BerlinPultClock";

} // namespace

Win32Clock::Win32Clock() {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = windowProc;
    wc.hInstance = instance;
    wc.lpszClassName = kClassName;
    RegisterClassExW(&wc); // fails harmlessly when a clock before this one registered it
    m_window = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance,
                               nullptr);
    // Messages sent during creation come before this pointer is set; windowProc finds null and
    // leaves them to DefWindowProcW.
    SetWindowLongPtrW(m_window, GWLP_USERDATA, LONG_PTR(this));
}

Win32Clock::~Win32Clock() {
    if (m_window) {
        SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
        DestroyWindow(m_window);
    }
    holdFineTimer(false);
}

void Win32Clock::holdFineTimer(bool hold) {
    // m_periodSet records a successful request, so repeated holds add nothing and each
    // timeBeginPeriod is matched by one timeEndPeriod.
    if (hold && !m_periodSet)
        m_periodSet = timeBeginPeriod(1) == TIMERR_NOERROR;
    else if (!hold && m_periodSet) {
        timeEndPeriod(1);
        m_periodSet = false;
    }
}

LRESULT CALLBACK Win32Clock::windowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = reinterpret_cast<Win32Clock*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self && msg == kPostedMessage) {
        self->runPosted();
        return 0;
    }
    if (self && msg == WM_TIMER && wp == kBackstopTimer) {
        self->runDue();
        // runDue re-arms only when a timer ran; a tick that found nothing due still needs the
        // remaining time set.
        self->armBackstop();
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

PanelClock::TimerId Win32Clock::after(int ms, std::function<void()> fn) {
    const TimerId id = ++m_last;
    m_timers.emplace(
        id, Timer{Clock::now() + std::chrono::milliseconds(std::max(0, ms)), std::move(fn)});
    armBackstop();
    return id;
}

void Win32Clock::cancel(TimerId id) {
    if (m_timers.erase(id))
        armBackstop();
}

std::chrono::steady_clock::time_point Win32Clock::now() const {
    return Clock::now();
}

std::chrono::sys_seconds Win32Clock::utcNow() const {
    return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
}

// If PostMessageW fails, the flag stays false and the call stays queued, so the next post tries
// the wake-up again.
void Win32Clock::post(std::function<void()> fn) {
    std::lock_guard lock(m_postedMutex);
    m_posted.push_back(std::move(fn));
    // One wake-up in the queue serves every call posted before it is handled.
    if (!m_postPending)
        m_postPending = PostMessageW(m_window, kPostedMessage, 0, 0) != FALSE;
}

bool Win32Clock::runPosted() {
    std::deque<std::function<void()>> calls;
    {
        // The calls are taken out under the lock but run without it, so one may post again without
        // deadlock. Clearing the flag here makes such a post send its own wake-up.
        std::lock_guard lock(m_postedMutex);
        calls.swap(m_posted);
        m_postPending = false;
    }
    for (auto& fn : calls)
        fn();
    return !calls.empty();
}

bool Win32Clock::runDue() {
    bool ran = false;
    for (;;) {
        // The earliest due timer first; one that a handler adds or cancels meanwhile counts.
        const auto now = Clock::now();
        auto due = m_timers.end();
        for (auto it = m_timers.begin(); it != m_timers.end(); ++it)
            if (it->second.due <= now &&
                (due == m_timers.end() || it->second.due < due->second.due))
                due = it;
        if (due == m_timers.end())
            break;
        // Moved out and erased before it runs: the handler may change m_timers or pump events
        // itself without this timer running twice.
        auto fn = std::move(due->second.fn);
        m_timers.erase(due);
        fn();
        ran = true;
    }
    if (ran)
        armBackstop();
    return ran;
}

DWORD Win32Clock::msToNextTimer() const {
    if (m_timers.empty())
        return INFINITE;
    auto next = Clock::time_point::max();
    for (const auto& [id, t] : m_timers)
        next = std::min(next, t.due);
    // Rounded up, as 0.3 ms cut to 0 would make the waits spin until the timer is due.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now()).count();
    // An overdue timer gives 0, and the upper bound keeps a distant one from reading as INFINITE.
    return DWORD(std::clamp<long long>(left, 0, 0x7fffffff));
}

void Win32Clock::armBackstop() {
    const DWORD ms = msToNextTimer();
    if (ms == INFINITE)
        KillTimer(m_window, kBackstopTimer);
    else
        SetTimer(m_window, kBackstopTimer, std::max<DWORD>(ms, USER_TIMER_MINIMUM), nullptr);
}

bool Win32Clock::drainMessages() {
    bool any = false;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        any = true;
        if (msg.message == WM_QUIT) {
            // Perhaps taken deep inside a handler's wait, which goes on as before: the loop
            // ends once the handler is done.
            m_quit = true;
            m_quitCode = int(msg.wParam);
            continue;
        }
        if (m_filter && m_filter(msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return any;
}

void Win32Clock::waitForMessage(DWORD ms) {
    // MWMO_INPUTAVAILABLE also ends the wait for input already seen but still queued, which would
    // otherwise be slept on.
    MsgWaitForMultipleObjectsEx(0, nullptr, ms, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

void Win32Clock::pumpEvents(int maxWaitMs) {
    const bool timers = runDue();
    const bool messages = drainMessages();
    if (timers || messages || maxWaitMs <= 0)
        return;
    // INFINITE is the largest DWORD, so without timers maxWaitMs decides; with 50 asked for and a
    // timer due in 20, the wait is 20.
    waitForMessage(std::min<DWORD>(DWORD(maxWaitMs), msToNextTimer()));
    runDue();
    drainMessages();
}

int Win32Clock::run() {
    while (!m_quit) {
        runDue();
        drainMessages();
        if (!m_quit)
            waitForMessage(msToNextTimer());
    }
    return m_quitCode;
}
