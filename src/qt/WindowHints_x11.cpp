// SPDX-License-Identifier: MIT
#include "WindowHints.h"

#include <QGuiApplication>
#include <QWidget>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

void keepOutOfTaskbar(QWidget& window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->display())
        return;
    Display* dpy = x11->display();
    // Qt keeps the state atoms it does not manage itself when it maps the window, so setting
    // them on the unmapped window is enough, and nothing races with the window manager.
    // All three in one round trip.
    char* names[] = {const_cast<char*>("_NET_WM_STATE"),
                     const_cast<char*>("_NET_WM_STATE_SKIP_TASKBAR"),
                     const_cast<char*>("_NET_WM_STATE_SKIP_PAGER")};
    Atom atoms[3] = {};
    if (!XInternAtoms(dpy, names, 3, False, atoms))
        return;
    XChangeProperty(dpy, Window(window.winId()), atoms[0], XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(atoms + 1), 2);
    XFlush(dpy);
}
