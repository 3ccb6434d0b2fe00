// SPDX-License-Identifier: MIT
#pragma once

// Watches a delivery from the outside, on a connection of its own in a thread of its own: when
// the server saw each button press and key press (raw input events, seen whatever grabs
// there are), when the client window got the keyboard focus, and how late the panel's event
// loop answers a _NET_WM_PING sent every 5 ms. Include it after any Qt header: Xlib's macros
// (Status, Bool, KeyPress ...) clash with Qt's names.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <poll.h>
#include <thread>
#include <vector>

class DeliveryWatch {
public:
    using Clock = std::chrono::steady_clock;
    enum class Kind { Button, Key, Focus };
    struct Event {
        Clock::time_point t;
        Kind kind;
    };
    struct Pong {
        Clock::time_point sent;
        double lateMs;
    };

    ~DeliveryWatch() { stop(); }

    bool start(const char* display, Window panel, Window client) {
        m_dpy = XOpenDisplay(display);
        if (!m_dpy)
            return false;
        int opcode = 0, ev = 0, err = 0;
        if (!XQueryExtension(m_dpy, "XInputExtension", &opcode, &ev, &err))
            return false;
        m_xiOpcode = opcode;
        const Window root = DefaultRootWindow(m_dpy);
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(bits, XI_RawButtonPress);
        XISetMask(bits, XI_RawKeyPress);
        XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits};
        XISelectEvents(m_dpy, root, &mask, 1);
        // Ping answers go to those who select StructureNotify on the root window.
        XSelectInput(m_dpy, root, StructureNotifyMask);
        XSelectInput(m_dpy, client, FocusChangeMask);
        m_panel = panel;
        m_client = client;
        m_protocols = XInternAtom(m_dpy, "WM_PROTOCOLS", False);
        m_ping = XInternAtom(m_dpy, "_NET_WM_PING", False);
        XSync(m_dpy, False);
        m_thread = std::thread([this] { run(); });
        return true;
    }

    void stop() {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_dpy)
            XCloseDisplay(m_dpy);
        m_dpy = nullptr;
    }

    std::vector<Event> events() {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    std::vector<Pong> pongs() {
        std::lock_guard lock(m_mutex);
        return m_pongs;
    }

private:
    void run() {
        using namespace std::chrono_literals;
        const Window root = DefaultRootWindow(m_dpy);
        auto nextPing = Clock::now();
        while (!m_stop) {
            if (Clock::now() >= nextPing && m_outstanding == 0) {
                XEvent e{};
                e.xclient.type = ClientMessage;
                e.xclient.window = m_panel;
                e.xclient.message_type = m_protocols;
                e.xclient.format = 32;
                e.xclient.data.l[0] = long(m_ping);
                e.xclient.data.l[1] = long(++m_serial);
                e.xclient.data.l[2] = long(m_panel);
                XSendEvent(m_dpy, m_panel, False, NoEventMask, &e);
                XFlush(m_dpy);
                m_sent = Clock::now();
                m_outstanding = m_serial;
                nextPing = m_sent + 5ms;
            }
            pollfd pfd{ConnectionNumber(m_dpy), POLLIN, 0};
            if (!XPending(m_dpy))
                poll(&pfd, 1, 1);
            while (XPending(m_dpy)) {
                XEvent e;
                XNextEvent(m_dpy, &e);
                const auto now = Clock::now();
                std::lock_guard lock(m_mutex);
                if (e.type == GenericEvent && e.xcookie.extension == m_xiOpcode &&
                    XGetEventData(m_dpy, &e.xcookie)) {
                    if (e.xcookie.evtype == XI_RawButtonPress)
                        m_events.push_back({now, Kind::Button});
                    else if (e.xcookie.evtype == XI_RawKeyPress)
                        m_events.push_back({now, Kind::Key});
                    XFreeEventData(m_dpy, &e.xcookie);
                } else if (e.type == FocusIn && e.xfocus.window == m_client &&
                           e.xfocus.detail != NotifyPointer) {
                    m_events.push_back({now, Kind::Focus});
                } else if (e.type == ClientMessage && e.xclient.window == root &&
                           Atom(e.xclient.data.l[0]) == m_ping &&
                           (unsigned long)(e.xclient.data.l[1]) == m_outstanding) {
                    m_pongs.push_back(
                        {m_sent, std::chrono::duration<double, std::milli>(now - m_sent).count()});
                    m_outstanding = 0;
                }
            }
            // An answer lost for good would stop the pings; send the next one after a second.
            if (m_outstanding && Clock::now() - m_sent > 1s)
                m_outstanding = 0;
        }
    }

    Display* m_dpy = nullptr;
    int m_xiOpcode = 0;
    Window m_panel = 0, m_client = 0;
    Atom m_protocols = 0, m_ping = 0;
    unsigned long m_serial = 0, m_outstanding = 0;
    Clock::time_point m_sent;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<Event> m_events;
    std::vector<Pong> m_pongs;
};
