// SPDX-License-Identifier: MIT
#include "DesktopFactory.h"

#include <QGuiApplication>
#include <QSocketNotifier>

#include <cstdio>

#if defined(_WIN32)
#include "WindowsDesktop.h"
#elif defined(PULT_HAVE_X11)
#include "X11Desktop.h"
#include "X11Hotkeys.h"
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

/// No hotkeys: for window systems that keep the keyboard from other programs.
class NoHotkeys final : public HotkeySource {
public:
    std::optional<std::string> unavailable() const override {
        return std::string("Hotkeys work only on X11 or Windows; on this desktop press the "
                           "buttons.");
    }
    std::vector<std::size_t> registerHotkeys(const std::vector<Hotkey>&) override { return {}; }
    void releaseHotkeys() override {}
    bool held(const Hotkey&) override { return false; }
};

#if defined(PULT_HAVE_X11) && !defined(_WIN32)
/// The X11 grabs, their connection read whenever it has something.
class QtX11Hotkeys final : public HotkeySource {
public:
    explicit QtX11Hotkeys(std::unique_ptr<X11Hotkeys> grabs) : m_grabs(std::move(grabs)) {
        m_grabs->pressed = [this](std::size_t i) {
            if (pressed)
                pressed(i);
        };
        if (m_grabs->fd() >= 0) {
            m_notifier = std::make_unique<QSocketNotifier>(m_grabs->fd(), QSocketNotifier::Read);
            QObject::connect(m_notifier.get(), &QSocketNotifier::activated,
                             [this] { m_grabs->dispatch(); });
        }
    }
    std::optional<std::string> unavailable() const override { return m_grabs->unavailable(); }
    std::vector<std::size_t> registerHotkeys(const std::vector<Hotkey>& keys) override {
        auto refused = m_grabs->registerHotkeys(keys);
        // Events read while the grabs were answered wait in the connection's queue, where the
        // notifier does not see them.
        QMetaObject::invokeMethod(
            m_notifier.get(), [this] { m_grabs->dispatch(); }, Qt::QueuedConnection);
        return refused;
    }
    bool hasKeysFor(const Hotkey& h) override { return m_grabs->hasKeysFor(h); }
    void releaseHotkeys() override { m_grabs->releaseHotkeys(); }
    bool held(const Hotkey& h) override {
        const bool down = m_grabs->held(h);
        m_grabs->dispatch(); // a key release may have come meanwhile
        return down;
    }

private:
    std::unique_ptr<X11Hotkeys> m_grabs;
    std::unique_ptr<QSocketNotifier> m_notifier;
};
#endif

} // namespace

std::unique_ptr<HotkeySource> createHotkeys() {
#if defined(PULT_HAVE_X11) && !defined(_WIN32)
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        Display* qt = nullptr;
        if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
            qt = x11->display();
        if (qt)
            return std::make_unique<QtX11Hotkeys>(createX11Hotkeys(DisplayString(qt)));
    }
#endif
    return std::make_unique<NoHotkeys>();
}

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
