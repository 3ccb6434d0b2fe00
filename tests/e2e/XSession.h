// SPDX-License-Identifier: MIT
#pragma once

// A private X server for tests and benchmarks: Xvfb on a display it picks itself, optionally
// openbox, and the clients a test starts. Everything it started is stopped when it goes, also
// when a test fails half-way; children are told to end if this process dies.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <list>
#include <memory>

#include <csignal>
#include <sys/prctl.h>

class XSession {
public:
    XSession() = default;
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;
    ~XSession() { stop(); }

    /// Starts the server with a screen of that size, and openbox when asked. On failure
    /// returns false and says why in `error`.
    bool start(int width, int height, bool windowManager, QString* error) {
        // -noreset: the short-lived helpers the tests run (xdotool, xprop) come and go, and a
        // server whose last client leaves would reset under the program being started.
        QProcess& xvfb = spawn(QStringLiteral("Xvfb"),
                               {QStringLiteral("-noreset"), QStringLiteral("-displayfd"),
                                QStringLiteral("1"),
                                QStringLiteral("-screen"), QStringLiteral("0"),
                                QStringLiteral("%1x%2x24").arg(width).arg(height),
                                QStringLiteral("-nolisten"), QStringLiteral("tcp")},
                               /*withDisplay=*/false);
        return startedServer(xvfb, windowManager, error);
    }

    /// Starts a headless weston with an output of that size and, as this session's X server,
    /// a rootful Xwayland on it (the X server of a Wayland desktop), and openbox when asked.
    bool startXwayland(int width, int height, bool windowManager, QString* error) {
        if (!m_waylandDir.isValid()) {
            *error = QStringLiteral("no temporary folder");
            return false;
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_waylandDir.path());
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        const QString socket = QStringLiteral("pult-xwayland");
        QProcess& weston = spawn(QStringLiteral("weston"),
                                 {QStringLiteral("--backend=headless-backend.so"),
                                  QStringLiteral("--socket=") + socket,
                                  QStringLiteral("--idle-time=0"),
                                  QStringLiteral("--width=%1").arg(width),
                                  QStringLiteral("--height=%1").arg(height)},
                                 /*withDisplay=*/false, &env);
        if (!waitFor([&] { return QFile::exists(m_waylandDir.filePath(socket)) ||
                                  weston.state() == QProcess::NotRunning; },
                     20000) ||
            weston.state() == QProcess::NotRunning) {
            *error = QStringLiteral("weston did not start");
            return false;
        }
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), socket);
        QProcess& xwayland =
            spawn(QStringLiteral("Xwayland"),
                  {QStringLiteral("-noreset"), QStringLiteral("-displayfd"), QStringLiteral("1")},
                  /*withDisplay=*/false, &env);
        return startedServer(xwayland, windowManager, error);
    }

    /// Uses the X server that already runs on `display` (one a wrapper started for this
    /// process), with openbox started on it when asked; stops only what it started.
    bool attach(const QString& display, bool windowManager, QString* error) {
        m_display = display;
        return !windowManager || startWindowManager(error);
    }

    QString display() const { return m_display; }

    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM")); // the test itself may run offscreen
        return env;
    }

    /// Starts a program on this display; it is stopped with the session.
    /// Its standard error goes to `errorFile` when one is named, else to the test's.
    QProcess& spawn(const QString& program, const QStringList& args, bool withDisplay = true,
                    const QProcessEnvironment* env = nullptr, const QString& errorFile = {}) {
        auto p = std::make_unique<QProcess>();
        p->setProgram(program);
        p->setArguments(args);
        if (env)
            p->setProcessEnvironment(*env);
        else if (withDisplay)
            p->setProcessEnvironment(environment());
        p->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        if (errorFile.isEmpty())
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        else
            p->setStandardErrorFile(errorFile);
        p->start();
        m_processes.push_back(std::move(p));
        return *m_processes.back();
    }

    /// Runs a short command on this display and returns its standard output.
    QString run(const QString& program, const QStringList& args, int timeoutMs = 10000) {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(program, args);
        if (!p.waitForFinished(timeoutMs)) {
            p.kill();
            p.waitForFinished(1000);
            return {};
        }
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    /// Processes events until `done` holds or the time is up; returns whether it held.
    static bool waitFor(const std::function<bool()>& done, int timeoutMs) {
        const QDeadlineTimer deadline(timeoutMs);
        while (!done()) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(10);
        }
        return true;
    }

    /// The windows whose name matches the pattern.
    QStringList windows(const QString& namePattern) {
        return run(QStringLiteral("xdotool"),
                   {QStringLiteral("search"), QStringLiteral("--name"), namePattern})
            .split(u'\n', Qt::SkipEmptyParts);
    }

    /// A window's place on the screen, inside its frame.
    QRect geometry(const QString& window) {
        const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
        auto field = [&](const char* name) {
            const QRegularExpression re(QString::fromLatin1(name) + QStringLiteral(":\\s*(-?\\d+)"));
            return re.match(info).captured(1).toInt();
        };
        return {field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
                field("Height")};
    }

    /// Whether openbox runs on the server.
    bool hasWindowManager() const { return m_windowManager; }

    /// Whether the window manager has taken the window on: put into a frame of its own, so
    /// that its place no longer moves by the frame's title bar.
    bool managed(const QString& window) {
        const QString tree = run(QStringLiteral("xwininfo"),
                                 {QStringLiteral("-children"), QStringLiteral("-id"), window});
        const qsizetype at = tree.indexOf(QStringLiteral("Parent window id:"));
        return at >= 0 && !tree.mid(at, tree.indexOf(u'\n', at) - at).contains(u"root window");
    }

    QString windowName(const QString& window) {
        QString name = run(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), window});
        if (name.endsWith(u'\n'))
            name.chop(1);
        return name;
    }

    /// Runs xdotool with these arguments; returns whether it succeeded.
    bool xdotool(const QStringList& args) {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(QStringLiteral("xdotool"), args);
        return p.waitForFinished(10000) && p.exitCode() == 0;
    }

    QPoint pointer() {
        const QString out = run(QStringLiteral("xdotool"),
                                {QStringLiteral("getmouselocation"), QStringLiteral("--shell")});
        const auto value = [&](const char* key) {
            const QRegularExpression re(QString::fromLatin1(key) + QStringLiteral("=(-?\\d+)"));
            return re.match(out).captured(1).toInt();
        };
        return {value("X"), value("Y")};
    }

    /// Stops everything, the server last.
    void stop() {
        for (auto it = m_processes.rbegin(); it != m_processes.rend(); ++it) {
            QProcess& p = **it;
            if (p.state() == QProcess::NotRunning)
                continue;
            p.terminate();
            if (!p.waitForFinished(3000)) {
                p.kill();
                p.waitForFinished(3000);
            }
        }
        m_processes.clear();
    }

private:
    /// Waits for the server started as `server` to name its display, then starts openbox.
    bool startedServer(QProcess& server, bool windowManager, QString* error) {
        QByteArray number;
        const bool up = waitFor(
            [&] {
                number += server.readAllStandardOutput();
                return number.contains('\n') || server.state() == QProcess::NotRunning;
            },
            20000);
        if (!up || !number.contains('\n')) {
            *error = server.program() + QStringLiteral(" did not start: ") +
                     server.readAllStandardError();
            return false;
        }
        m_display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
        return !windowManager || startWindowManager(error);
    }

    bool startWindowManager(QString* error) {
        m_windowManager = true;
        spawn(QStringLiteral("openbox"), {});
        // openbox is in charge once it has announced itself on the root window.
        if (!waitFor([&] { return run(QStringLiteral("xprop"), {QStringLiteral("-root"),
                                      QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                                      .contains(QStringLiteral("window id")); },
                     20000)) {
            *error = QStringLiteral("openbox did not start");
            return false;
        }
        return true;
    }

    QTemporaryDir m_waylandDir;
    QString m_display;
    bool m_windowManager = false;
    std::list<std::unique_ptr<QProcess>> m_processes;
};
