// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <system_error>
#include <thread>

/// A piece of start-up work that needs nothing from Qt, run on a thread of its own while Qt
/// starts, so that the panel's first frame comes sooner. Where no thread can be had, the work
/// is left to whoever needs its result first. Empty work starts no thread.
class Alongside {
  public:
    explicit Alongside(std::function<void()> work) {
        if (!work)
            return;
        try {
            m_thread = std::thread(std::move(work));
        } catch (const std::system_error&) {
        }
    }
    ~Alongside() { wait(); }
    Alongside(const Alongside&) = delete;
    Alongside& operator=(const Alongside&) = delete;

    /// Returns once the work is done.
    void wait() {
        if (m_thread.joinable())
            m_thread.join();
    }

  private:
    std::thread m_thread;
};
