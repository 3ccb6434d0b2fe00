// SPDX-License-Identifier: MIT
// A stand-in client that is slow to take the keyboard focus: the window manager never gives it
// the focus (its hints say it takes no input from the manager); when it is clicked it is busy
// for a while, reading nothing, and then takes the focus itself, or never does. What it is
// typed goes to a file, one UTF-8 character per key.
//   late_focus_client TITLE X Y FILE FOCUS_AFTER_MS   (FOCUS_AFTER_MS < 0: never)
#include "Utf8Text.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    if (argc != 6)
        return 2;
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return 1;
    const int focusAfterMs = std::atoi(argv[5]);
    std::FILE* out = std::fopen(argv[4], "a");
    if (!out)
        return 1;
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), std::atoi(argv[2]),
                                         std::atoi(argv[3]), 400, 60, 0, 0, 0xFFFFFF);
    XStoreName(d, w, argv[1]);
    XWMHints hints{};
    hints.flags = InputHint;
    hints.input = False;
    XSetWMHints(d, w, &hints);
    XSizeHints size{};
    size.flags = USPosition;
    XSetWMNormalHints(d, w, &size);
    XSelectInput(d, w, ButtonPressMask | KeyPressMask);
    XMapWindow(d, w);
    XFlush(d);
    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == MappingNotify) {
            XRefreshKeyboardMapping(&e.xmapping);
        } else if (e.type == ButtonPress && focusAfterMs >= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(focusAfterMs)); // busy
            XSetInputFocus(d, w, RevertToPointerRoot, CurrentTime);
            XFlush(d);
        } else if (e.type == KeyPress) {
            KeySym sym = NoSymbol;
            char buf[8];
            XLookupString(&e.xkey, buf, sizeof buf, &sym, nullptr);
            std::string s;
            if (sym == XK_Return)
                s = "\n";
            else if ((sym >= 0x20 && sym <= 0x7E) || (sym >= 0xA0 && sym <= 0xFF))
                appendUtf8(s, char32_t(sym));
            else if ((sym & 0xFF000000) == 0x01000000)
                appendUtf8(s, char32_t(sym & 0x00FFFFFF));
            std::fputs(s.c_str(), out);
            std::fflush(out);
        }
    }
}
