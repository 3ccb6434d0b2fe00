// SPDX-License-Identifier: MIT
// Start-up time until the window is mapped and until its first frame is on the screen, and
// resident memory once idle, of the panel (with its built-in profile, and with the same profile
// from a file) beside a bare Qt tool window, on a private Xvfb display. Memory is read twice:
// idle before the panel's first fetch (two seconds after it starts), and once that fetch has
// loaded the network part. Prints medians and their ratios.
//
// usage: startup_bench PANEL REFERENCE [runs]
#include "BenchStats.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

pid_t spawn(const std::vector<std::string>& argv, const std::string& display) {
    pid_t pid = fork();
    if (pid == 0) {
        setenv("DISPLAY", display.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        freopen("/dev/null", "w", stderr);
        execv(args[0], args.data());
        _exit(127);
    }
    return pid;
}

long rssKiB(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

std::string startXvfb(pid_t& xvfb) {
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    xvfb = fork();
    if (xvfb == 0) {
        close(fds[0]);
        freopen("/dev/null", "w", stderr);
        std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
               "-nolisten", "tcp", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    char buf[32] = {};
    ssize_t n = read(fds[0], buf, sizeof buf - 1);
    close(fds[0]);
    if (n <= 0)
        return {};
    std::string number(buf);
    number.erase(number.find_last_not_of("\n") + 1);
    return ":" + number;
}

struct Sample {
    double mappedMs;  // the window is mapped
    double paintedMs; // its first frame is on the screen
    long rss;         // idle, before the first fetch
    long rssFetched;  // idle again, after the first fetch
};

// The window may change its size between asking for its size and for its picture; the picture
// request then fails, and is simply asked again on the next round.
int ignoreErrors(Display*, XErrorEvent*) {
    return 0;
}

// Whether the window shows anything yet: a fresh window of ours is all black until the program
// has drawn its first frame into it.
bool painted(Display* dpy, Window w) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, w, &a) || a.map_state != IsViewable)
        return false;
    XImage* img =
        XGetImage(dpy, w, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
    if (!img)
        return false;
    bool any = false;
    for (int y = 0; y < a.height && !any; y += 2)
        for (int x = 0; x < a.width && !any; x += 2)
            any = (XGetPixel(img, x, y) & 0xffffff) != 0;
    XDestroyImage(img);
    return any;
}

// Starts the program, waits (bounded) for its top-level window to be mapped, lets it settle, and
// reads its resident memory.
bool measure(Display* dpy, const std::vector<std::string>& argv, const std::string& display,
             Sample& out) {
    XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
    XSync(dpy, True);
    const auto t0 = Clock::now();
    pid_t pid = spawn(argv, display);
    Window window = 0;
    bool shown = false;
    const auto deadline = t0 + std::chrono::seconds(20);
    auto ms = [&] { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); };
    while (!shown && Clock::now() < deadline) {
        while (!window && XPending(dpy)) {
            XEvent e;
            XNextEvent(dpy, &e);
            if (e.type == MapNotify && !e.xmap.override_redirect) {
                out.mappedMs = ms();
                window = e.xmap.window;
            }
        }
        if (window && painted(dpy, window)) {
            out.paintedMs = ms();
            shown = true;
        }
        if (!shown)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const bool mapped = shown;
    if (mapped) {
        // Past the first frame's timers, and well before the first fetch at two seconds.
        std::this_thread::sleep_until(t0 + std::chrono::milliseconds(1200));
        out.rss = rssKiB(pid);
        // The first fetch has been made, against a closed port: it ends at once.
        std::this_thread::sleep_until(t0 + std::chrono::milliseconds(3500));
        out.rssFetched = rssKiB(pid);
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return mapped && out.rss > 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s PANEL REFERENCE [runs]\n", argv[0]);
        return 2;
    }
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    pid_t xvfb = 0;
    const std::string display = startXvfb(xvfb);
    Display* dpy = display.empty() ? nullptr : XOpenDisplay(display.c_str());
    XSetErrorHandler(ignoreErrors);
    if (!dpy) {
        std::fprintf(stderr, "cannot start Xvfb\n");
        return 1;
    }
    const std::vector<std::string> panel{argv[1], "--metar-url", "http://127.0.0.1:9/{icao}"};
    const std::vector<std::string> reference{argv[2]};
    // The same Berlin set once more, from a file: what reading and checking a profile costs.
    char profile[] = "/tmp/startup-bench-XXXXXX.toml";
    const int profileFd = mkstemps(profile, 5);
    if (profileFd < 0)
        return 1;
    close(profileFd);
    const std::string print = "'" + std::string(argv[1]) + "' --print-profile > " + profile;
    if (std::system(print.c_str()) != 0)
        return 1;
    std::vector<std::string> panelWithFile = panel;
    panelWithFile.insert(panelWithFile.end(), {"--profile", profile});
    // The samples of one program, figure by figure.
    struct Series {
        const char* name;
        const std::vector<std::string>* command;
        std::vector<double> mapped{}, painted{}, rss{}, rssFetched{};
    };
    Series series[] = {{"the reference", &reference},
                       {"the panel", &panel},
                       {"the panel with a profile file", &panelWithFile}};
    const auto fail = [&](const char* what) {
        std::fprintf(stderr, "%s did not show its window\n", what);
        unlink(profile);
        XCloseDisplay(dpy);
        kill(xvfb, SIGTERM);
        waitpid(xvfb, nullptr, 0);
        return 1;
    };
    for (int i = 0; i < runs; ++i) {
        // Alternate them, and the order too, so that the machine's load falls on all alike.
        for (int k = 0; k < 3; ++k) {
            Series& one = series[(i + k) % 3];
            Sample s{};
            if (!measure(dpy, *one.command, display, s))
                return fail(one.name);
            one.mapped.push_back(s.mappedMs);
            one.painted.push_back(s.paintedMs);
            one.rss.push_back(double(s.rss));
            one.rssFetched.push_back(double(s.rssFetched));
        }
    }
    const Series& ref = series[0];
    const Series& pnl = series[1];
    const Series& file = series[2];
    unlink(profile);
    XCloseDisplay(dpy);
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);

    std::printf("runs: %d (medians)\n", runs);
    std::printf("start-up until mapped: panel %.1f ms, reference %.1f ms, ratio %.2f\n",
                median(pnl.mapped), median(ref.mapped), median(pnl.mapped) / median(ref.mapped));
    std::printf("start-up until first frame shown: panel %.1f ms, reference %.1f ms, ratio %.2f\n",
                median(pnl.painted), median(ref.painted),
                median(pnl.painted) / median(ref.painted));
    std::printf("start-up until first frame shown, profile from a file: panel %.1f ms, "
                "reference %.1f ms, ratio %.2f\n",
                median(file.painted), median(ref.painted),
                median(file.painted) / median(ref.painted));
    std::printf("start-up until mapped, profile from a file: ratio %.2f\n",
                median(file.mapped) / median(ref.mapped));
    std::printf("resident memory idle, before the first fetch: panel %.0f KiB, reference %.0f KiB, "
                "ratio %.2f\n",
                median(pnl.rss), median(ref.rss), median(pnl.rss) / median(ref.rss));
    std::printf("resident memory idle, after the first fetch: panel %.0f KiB, reference %.0f KiB, "
                "ratio %.2f\n",
                median(pnl.rssFetched), median(ref.rssFetched),
                median(pnl.rssFetched) / median(ref.rssFetched));
    return 0;
}
