// SPDX-License-Identifier: MIT
// What a started program says: on standard error while it runs, or all of it once it ended.
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

/// How a program that was run to its end ended, and what it wrote.
struct ProgramOutcome {
    int exitCode = -1; ///< -1 when it crashed or did not end
    QByteArray out, err;
};

/// Runs `p` (its environment and redirections already set) until it ends, within `timeoutMs`;
/// one that does not end is killed and fails the test.
inline ProgramOutcome runToEnd(QProcess& p, const QString& program, const QStringList& args,
                               int timeoutMs) {
    p.start(program, args);
    ProgramOutcome r;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(5000);
        ADD_FAILURE() << program.toStdString() << " did not end";
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

/// Writes a file for a program to read, with the folders it is in; gives its path.
inline QString writeFileFor(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    EXPECT_EQ(f.write(content), content.size());
    return path;
}

/// The environment in which the Linux panel cannot open a window (asking for one makes it
/// fail at once), with `configHome` as its configuration folder.
inline QProcessEnvironment withoutDisplay(const QString& configHome) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    return env;
}

/// Reads `p`'s standard error until it holds `needle`, the program ends or `timeoutMs` pass;
/// returns all that was read.
inline QByteArray readErrorUntil(QProcess& p, const QByteArray& needle, int timeoutMs) {
    QByteArray err;
    const QDeadlineTimer deadline(timeoutMs);
    while (!err.contains(needle) && p.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        p.waitForReadyRead(100);
        err += p.readAllStandardError();
    }
    return err;
}
