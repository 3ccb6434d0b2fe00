// SPDX-License-Identifier: MIT
// Runs one fetch sequence over WinHTTP on this thread's message loop, as the panel's window
// does, and prints what each airport's transfer brought, one line each, in the order the
// reports came:
//   CODE body BYTES        the body, printable ASCII as it is, every other byte as \xNN
//   CODE failure WORDS     the failure, in the words the user sees
// then "finished". A handler that runs on another thread than the loop's prints "off-thread"
// first. With --end-on-input the source is destroyed as soon as a line arrives on
// standard input, and "ended" is printed instead.
//   winhttp_fetch_check.exe URL_TEMPLATE TIMEOUT_SECONDS [--end-on-input] [STATION...]
#include "WinHttpMetarSource.h"

#include <windows.h>

#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string escaped(const std::string& bytes) {
    std::string out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7f && b != '\\') {
            out += c;
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", b);
            out += hex;
        }
    }
    return out;
}

void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

/// Functions posted from any thread, run on the thread that made it, by its message loop.
class LoopQueue {
  public:
    LoopQueue() : m_thread(GetCurrentThreadId()) {
        MSG msg;
        // A thread has a message queue once it asked for messages.
        PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    }
    void post(std::function<void()> f) {
        {
            const std::lock_guard lock(m_mutex);
            m_queue.push_back(std::move(f));
        }
        PostThreadMessageW(m_thread, WM_APP, 0, 0);
    }
    /// Runs what was posted, until `done` holds after a run.
    void runUntil(const bool& done) {
        MSG msg;
        while (!done && GetMessageW(&msg, nullptr, 0, 0) > 0) {
            while (!done) {
                std::function<void()> f;
                {
                    const std::lock_guard lock(m_mutex);
                    if (m_queue.empty())
                        break;
                    f = std::move(m_queue.front());
                    m_queue.pop_front();
                }
                f();
            }
        }
    }

  private:
    DWORD m_thread;
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_queue;
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        say("usage: winhttp_fetch_check URL_TEMPLATE TIMEOUT_SECONDS [--end-on-input] "
            "[STATION...]");
        return 2;
    }
    bool endOnInput = false;
    std::vector<std::string> stations;
    for (int i = 3; i < argc; ++i) {
        if (std::string(argv[i]) == "--end-on-input")
            endOnInput = true;
        else
            stations.push_back(argv[i]);
    }
    LoopQueue loop;
    auto source = std::make_unique<WinHttpMetarSource>(
        MetarSettings{argv[1], std::atoi(argv[2])},
        [&loop](std::function<void()> f) { loop.post(std::move(f)); });
    if (!stations.empty())
        source->setStations(stations);
    const std::vector<std::string> codes =
        stations.empty() ? std::vector<std::string>(kAirportCodes.begin(), kAirportCodes.end())
                         : stations;

    bool done = false;
    if (endOnInput) {
        std::thread([&loop, &source, &done] {
            char line[64];
            if (std::fgets(line, sizeof line, stdin))
                loop.post([&source, &done] {
                    source.reset();
                    say("ended");
                    done = true;
                });
        }).detach();
    }
    const DWORD loopThread = GetCurrentThreadId();
    source->start(
        [&codes, loopThread](Airport a, const FetchResult& r) {
            if (GetCurrentThreadId() != loopThread)
                say("off-thread");
            const std::string& code = codes.at(static_cast<std::size_t>(a));
            if (r.body)
                say(code + " body " + escaped(*r.body));
            else
                say(code + " failure " + (r.failure ? describe(*r.failure) : "none"));
        },
        [&done, loopThread] {
            if (GetCurrentThreadId() != loopThread)
                say("off-thread");
            say("finished");
            done = true;
        });
    loop.runUntil(done);
    source.reset();
    // The input thread may still wait for a line that never comes.
    std::fflush(stdout);
    ExitProcess(0);
}
