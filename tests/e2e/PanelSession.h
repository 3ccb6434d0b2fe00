// SPDX-License-Identifier: MIT
#pragma once

// The real panel on a private X server with openbox, beside xterm clients that write what
// they are typed into files; a user is played with xdotool.

#include "ControlTable.h"
#include "ProgramCopy.h"
#include "XSession.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <string>

class PanelSession {
public:
    XSession x;
    QTemporaryDir dir;
    QString panel; // the panel's window id
    QProcess* process = nullptr; // the panel's

    /// Starts the server, openbox and the panel (a copy of it in a folder of its own, so no
    /// saved position from another run moves it). Returns an error text, empty on success.
    /// Its standard error goes to the file `errorName` in the session's folder when one is named.
    QString start(const QString& pultPath, const QStringList& pultArgs,
                  const QString& errorName = {}) {
        QString error;
        // A server the test started itself (Xwayland, say) is used as it is.
        if (x.display().isEmpty() && !x.start(1280, 1024, /*windowManager=*/true, &error))
            return error;
        const QString copy = copyProgram(pultPath, dir.path());
        if (copy.isEmpty())
            return QStringLiteral("cannot copy ") + pultPath;
        process = &x.spawn(copy, pultArgs, true, nullptr,
                           errorName.isEmpty() ? QString() : dir.filePath(errorName));
        if (!XSession::waitFor([&] { return !(panel = findPanel()).isEmpty(); }, 20000))
            return QStringLiteral("the panel did not come up");
        return {};
    }

    /// Starts an xterm titled `title` at `geometry` whose input goes to the file `name`.
    QString startClient(const QString& title, const QString& geometry, const QString& name) {
        const QString out = dir.filePath(name);
        x.spawn(QStringLiteral("xterm"),
                {QStringLiteral("-u8"), QStringLiteral("-T"), title, QStringLiteral("-geometry"),
                 geometry, QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"),
                 QStringLiteral("exec cat >> '%1'").arg(out)});
        if (!XSession::waitFor(
                [&] {
                    return QFile::exists(out) &&
                           !x.windows(QStringLiteral("^%1$").arg(title)).isEmpty();
                },
                20000))
            return QStringLiteral("the client %1 did not come up").arg(title);
        return {};
    }

    std::string contents(const QString& name) {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    }
    void empty(const QString& name) { QFile::resize(dir.filePath(name), 0); }

    /// Waits until the file holds at least `bytes` bytes.
    bool waitSize(const QString& name, std::size_t bytes, int timeoutMs = 10000) {
        return XSession::waitFor([&] { return contents(name).size() >= bytes; }, timeoutMs);
    }

    /// The screen point at the middle of a control of the panel.
    QPoint centre(std::string_view control) {
        const ControlSpec* c = findControl(control);
        const QRect g = x.geometry(panel);
        return {g.x() + twipsToPixels(c->rect.left) + twipsToPixels(c->rect.width) / 2,
                g.y() + twipsToPixels(c->rect.top) + twipsToPixels(c->rect.height) / 2};
    }

    bool click(std::string_view control) { return clickAt(centre(control)); }
    bool clickAt(QPoint p, int repeat = 1) {
        return x.xdotool({QStringLiteral("mousemove"), QString::number(p.x()),
                          QString::number(p.y()), QStringLiteral("click"),
                          QStringLiteral("--repeat"), QString::number(repeat),
                          QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("1")});
    }

    QString title() { return x.windowName(panel); }
    int clientHeight() { return x.geometry(panel).height(); }

private:
    QString findPanel() {
        // The visible panel, not the 1x1 group leader Qt makes beside it.
        // Framed by the window manager first: until then it is not yet where it will be.
        for (const QString& w : x.windows(QStringLiteral("Berlin Pult|Aktive RWY")))
            if (x.geometry(w).width() > 100 && (!x.hasWindowManager() || x.managed(w)))
                return w;
        return {};
    }
};
