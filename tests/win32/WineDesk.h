// SPDX-License-Identifier: MIT
#pragma once

// Windows programs under wine on the X server that tests/win32/wine.sh started for this process
// (DISPLAY, with the prefix in WINEPREFIX and wine in PULT_WINE), with openbox on it, beside the
// EDIT-control client of the Windows build; the user is played with xdotool. Serves the
// end-to-end test and the figures of the Windows panel, and finds a Linux panel on the same
// display the same way. Include it after any other Qt header: Xlib's macros clash with Qt's
// names.

#include "ControlTable.h"
#include "ProgramCopy.h"
#include "XSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <string>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

/// A panel window on the display, the Windows one or the Linux one.
struct PanelWindow {
    QString id;          ///< the X window
    QPoint clientOffset; ///< where the client area begins inside the X window
    int frameHeight = 0; ///< the X window's height beyond its client area
    bool found() const { return !id.isEmpty(); }
};

class WineDesk {
public:
    XSession x;
    QTemporaryDir dir;
    Display* dpy = nullptr;

    WineDesk() = default;
    WineDesk(const WineDesk&) = delete;
    WineDesk& operator=(const WineDesk&) = delete;
    ~WineDesk() {
        x.stop();
        if (dpy)
            XCloseDisplay(dpy);
    }

    /// Takes the display and wine from the environment, starts openbox. Returns an error text,
    /// empty on success.
    QString start() {
        const QString display = qEnvironmentVariable("DISPLAY");
        m_wine = qEnvironmentVariable("PULT_WINE");
        m_windowsDir = qEnvironmentVariable("PULT_WINDOWS_DIR");
        if (display.isEmpty() || m_wine.isEmpty() || m_windowsDir.isEmpty())
            return QStringLiteral("run me through tests/win32/wine.sh with WORK_DIR (and "
                                  "PULT_WINDOWS_DIR set to the Windows build)");
        if (!dir.isValid())
            return QStringLiteral("no temporary folder");
        QString error;
        if (!x.attach(display, /*windowManager=*/true, &error))
            return error;
        dpy = XOpenDisplay(display.toLocal8Bit().constData());
        return dpy ? QString() : QStringLiteral("cannot open ") + display;
    }

    /// A program of the Windows build.
    QString windowsProgram(const QString& name) const { return QDir(m_windowsDir).filePath(name); }

    /// A host path as the Windows programs see it (drive Z: is the root).
    static QString windowsPath(const QString& path) {
        return QStringLiteral("Z:") + QString(path).replace(u'/', u'\\');
    }

    /// Starts a Windows program under wine; it is stopped with the session.
    QProcess& wine(const QString& program, const QStringList& args) {
        return x.spawn(m_wine, QStringList{program} + args);
    }

    struct Outcome {
        int exitCode = -1; ///< -1 when it did not end by itself in time
        QByteArray out, err;
    };
    /// Runs a Windows program under wine to its end (bounded), reading what it prints.
    Outcome run(const QString& program, const QStringList& args, int timeoutMs = 120000) {
        QProcess p;
        p.setProcessEnvironment(x.environment());
        p.start(m_wine, QStringList{program} + args);
        Outcome r;
        if (!p.waitForFinished(timeoutMs)) {
            p.kill();
            p.waitForFinished(5000);
            return r;
        }
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = p.readAllStandardOutput();
        r.err = p.readAllStandardError();
        return r;
    }

    /// Starts the EDIT client, its input line at `line`, logging to the file `log` of the
    /// session's folder (and every key message it is given to the file `keys`, where named);
    /// returns an error text, empty once the client is in place.
    QString startClient(const QString& log, QPoint line, int width = 400,
                        const QString& keys = {}) {
        const QString path = dir.filePath(log);
        QStringList args{windowsPath(path), QString::number(line.x()), QString::number(line.y()),
                         QString::number(width), log};
        if (!keys.isEmpty())
            args << windowsPath(dir.filePath(keys));
        QProcess& p = wine(windowsProgram(QStringLiteral("edit_client.exe")), args);
        if (!XSession::waitFor([&] { return QFile::exists(path) || p.state() == QProcess::NotRunning; },
                               120000) ||
            !QFile::exists(path))
            return QStringLiteral("the EDIT client did not come up");
        return {};
    }

    std::string contents(const QString& name) {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    }
    void empty(const QString& name) { QFile::resize(dir.filePath(name), 0); }

    /// Waits until the file holds at least `bytes` bytes, for as long as it keeps growing: a
    /// long burst of keys takes many times longer on a busy machine, so only a stall of
    /// `stallMs` ends the wait.
    bool waitSize(const QString& name, std::size_t bytes, int stallMs = 30000) {
        qint64 last = -1;
        for (;;) {
            const qint64 size = QFileInfo(dir.filePath(name)).size();
            if (std::size_t(std::max<qint64>(size, 0)) >= bytes)
                return true;
            if (size == last)
                return false;
            last = size;
            XSession::waitFor([&] { return QFileInfo(dir.filePath(name)).size() != last; }, stallMs);
        }
    }

    /// The visible panel whose title matches, once it is up (bounded): the window that carries
    /// the title and is wider than a group leader.
    PanelWindow waitPanel(const QString& titlePattern, const QStringList& besides = {},
                          int timeoutMs = 120000) {
        PanelWindow panel;
        XSession::waitFor(
            [&] {
                for (const QString& w : x.windows(titlePattern))
                    if (!besides.contains(w) && x.geometry(w).width() > 100 && viewable(w)) {
                        panel = measure(w);
                        return true;
                    }
                return false;
            },
            timeoutMs);
        return panel;
    }

    /// Where the panel's client area lies in its X window: a frame of equal sides with the
    /// caption on top (none on Linux, where the window manager's frame is a window of its own).
    /// The frame is less high than the step between two of the panel's heights, so the client
    /// height is the greatest of them that fits.
    PanelWindow measure(const QString& w) {
        const QRect g = x.geometry(w);
        int client = 0;
        for (int twips : {kCompactHeightTwips, kMessageHeightTwips, kExtraHeightTwips})
            if (twipsToPixels(twips) <= g.height())
                client = twipsToPixels(twips);
        const int side = (g.width() - twipsToPixels(kClientWidthTwips)) / 2;
        const int frame = g.height() - client;
        return {w, {side, frame - side}, frame};
    }

    bool viewable(const QString& w) {
        XWindowAttributes a{};
        return XGetWindowAttributes(dpy, Window(w.toULong()), &a) && a.map_state == IsViewable;
    }

    /// The window's title as the program set it, UTF-8 (xdotool's getwindowname would give it in
    /// the locale's encoding).
    QString title(const QString& w) {
        const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
        const Atom netName = XInternAtom(dpy, "_NET_WM_NAME", False);
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        QString name;
        if (XGetWindowProperty(dpy, Window(w.toULong()), netName, 0, 4096, False, utf8, &type,
                               &format, &items, &after, &data) == Success &&
            data && type == utf8)
            name = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(items));
        if (data)
            XFree(data);
        return name;
    }

    QRect clientRect(const PanelWindow& p) {
        const QRect g = x.geometry(p.id);
        return {g.topLeft() + p.clientOffset, QSize(twipsToPixels(kClientWidthTwips),
                                                   g.height() - p.frameHeight)};
    }
    int clientHeight(const PanelWindow& p) { return clientRect(p).height(); }

    /// The screen point at the middle of a control of the panel.
    QPoint centre(const PanelWindow& p, std::string_view control) {
        const PixelRect c = controlPixels(findControl(control)->rect);
        return clientRect(p).topLeft() + QPoint(c.x + c.width / 2, c.y + c.height / 2);
    }

    bool click(const PanelWindow& p, std::string_view control) { return clickAt(centre(p, control)); }
    bool clickAt(QPoint at, int repeat = 1) {
        return x.xdotool({QStringLiteral("mousemove"), QString::number(at.x()),
                          QString::number(at.y()), QStringLiteral("click"),
                          QStringLiteral("--repeat"), QString::number(repeat),
                          QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("1")});
    }
    /// The double-click on the top left spot, which brings the extra row into view.
    bool openExtraRow(const PanelWindow& p) { return clickAt(clientRect(p).topLeft() + QPoint(5, 5), 2); }

    /// Asks the window to close, as the close box of a window manager's frame does.
    void close(const QString& w) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = Window(w.toULong());
        e.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = long(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(dpy, e.xclient.window, False, NoEventMask, &e);
        XFlush(dpy);
    }

private:
    QString m_wine, m_windowsDir;
};
