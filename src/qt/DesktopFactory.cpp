// SPDX-License-Identifier: MIT
#include "DesktopFactory.h"

#include <QGuiApplication>

#include <cstdio>

#if defined(_WIN32)
#include "WindowsDesktop.h"
#elif defined(PULT_HAVE_X11)
#include "X11Desktop.h"
#include <X11/Xlib.h>
#endif

namespace {

/// Delivers nothing: for window systems the panel cannot work.
class NoDesktop final : public Desktop {
public:
    NoDesktop() {
        std::fputs("pult: delivery needs X11 or Windows; phrases can only be previewed here\n",
                   stderr);
    }
    bool canDeliver() const override { return false; }
    PixelPoint cursorPos() override { return m_cursor; }
    void setCursorPos(PixelPoint p) override { m_cursor = p; }
    void leftDown() override {}
    void leftUp() override {}
    void typeText(std::string_view) override {}
    void pressEnter() override {}
    void waitProcessed() override {}
    bool keyboardFocusIn(std::uintptr_t) override { return false; }

private:
    PixelPoint m_cursor;
};

} // namespace

std::unique_ptr<Desktop> createDesktop() {
    const QString platform = QGuiApplication::platformName();
#if defined(_WIN32)
    if (platform == QLatin1String("windows"))
        return createWindowsDesktop();
#elif defined(PULT_HAVE_X11)
    if (platform == QLatin1String("xcb")) {
        // A connection of our own to the display Qt is on, so waiting for our notices never
        // takes events from Qt's. It opens at the first delivery; whether the server can take
        // synthetic input at all is asked on Qt's connection now.
        Display* qt = nullptr;
        if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
            qt = x11->display();
        int opcode = 0, event = 0, error = 0;
        if (qt && XQueryExtension(qt, "XTEST", &opcode, &event, &error))
            return createX11Desktop(DisplayString(qt));
    }
#endif
    (void)platform;
    return std::make_unique<NoDesktop>();
}
